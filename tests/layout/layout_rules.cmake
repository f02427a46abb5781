# The layout's rules, checked over the product's sources (not the tests,
# benchmarks or fuzz targets):
# 1. no header of the library (core/, tabfile/, registration/, raster/,
#    archive/, tools/, workspace/, journal/) includes the prompter: the
#    library asks no one;
# 2. FileSystem::Default() is named only by the fronts (app/, cli/) and the
#    file layer (core/file/): the others are handed their file system;
# 3. no file is touched beside the file layer: no open(, rename(, mkdtemp,
#    std::filesystem::remove, QFile, QFileInfo outside core/file/, and QDir
#    only in ui/ (its display of paths).
# Comments are not looked at; every product file is held to every rule.
#   cmake -DSOURCE_DIR=<top of the sources> -P layout_rules.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not given")
endif()

set(LIBRARY core tabfile registration raster archive tools workspace journal)
set(PRODUCT ${LIBRARY} forms ui app cli)

set(failures "")

# The lines of `file` that match `regex` once comments are taken off.
function(matching_lines file regex out)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "${regex}")
  set(found "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "//.*$" "" code "${line}")
    if(code MATCHES "${regex}")
      string(STRIP "${line}" line)
      list(APPEND found "${line}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

macro(fail file rule lines)
  string(APPEND failures "${file}: ${rule}: ${lines}\n")
endmacro()

foreach(dir IN LISTS PRODUCT)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${dir}/*.h" "${SOURCE_DIR}/${dir}/*.cpp")
  foreach(file IN LISTS sources)
    # 1. The prompter in a library header.
    if(dir IN_LIST LIBRARY AND file MATCHES "\\.h$" AND NOT file STREQUAL "core/prompter.h")
      matching_lines("${file}" "#include \"core/prompter\\.h\"" hits)
      if(hits)
        fail("${file}" "a library header includes the prompter" "${hits}")
      endif()
    endif()
    # 2. The platform's file system named outside the fronts and the layer.
    if(NOT dir STREQUAL "app" AND NOT dir STREQUAL "cli" AND NOT file MATCHES "^core/file/")
      matching_lines("${file}" "FileSystem::Default" hits)
      if(hits)
        fail("${file}" "FileSystem::Default() outside app/, cli/ and core/file/" "${hits}")
      endif()
    endif()
    # 3. Files touched beside the layer.
    if(NOT file MATCHES "^core/file/")
      matching_lines("${file}"
        "(::open\\(|[^A-Za-z_.>]rename\\(|mkdtemp|std::filesystem::remove|[^A-Za-z_]fs::remove|[^A-Za-z_]QFile[^A-Za-z_]|QFileInfo)"
        hits)
      if(hits)
        fail("${file}" "a file touched outside core/file/" "${hits}")
      endif()
      if(NOT dir STREQUAL "ui")
        matching_lines("${file}" "[^A-Za-z_]QDir[^A-Za-z_]" hits)
        if(hits)
          fail("${file}" "QDir outside ui/" "${hits}")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "The layout's rules are broken:\n${failures}")
endif()
message(STATUS "The layout's rules hold.")
