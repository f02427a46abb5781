# The sources follow the layout of .clang-format: clang-format changes
# nothing in any of them. Run only with the clang-format of Debian 12
# (version 14): other versions lay some constructs out otherwise, and the
# test is skipped there (exit 77).
#   cmake -DSOURCE_DIR=<top of the sources> -DCLANG_FORMAT=<program> -P code_format.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "SOURCE_DIR and CLANG_FORMAT are to be given")
endif()

execute_process(COMMAND ${CLANG_FORMAT} --version OUTPUT_VARIABLE version)
if(NOT version MATCHES "version 14\\.")
  message("skipped: ${version}")
  cmake_language(EXIT 77)
endif()

set(DIRS app archive bench cli core forms fuzz journal raster registration tabfile
         tests tools ui workspace)
set(files)
foreach(dir ${DIRS})
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
  list(APPEND files ${found})
endforeach()
list(SORT files)

execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
                WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message("${errors}")
  message(FATAL_ERROR "Not in the layout of .clang-format (scripts/format.sh lays them out)")
endif()
list(LENGTH files count)
message("${count} files in the layout of .clang-format")
