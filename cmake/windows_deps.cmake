# What a cross build for Windows takes from the build machine instead of
# find_package: the header-only CLI11 and googletest built from Debian's
# sources (libcli11-dev, googletest), both for the target system.
#
# The host's /usr/include is never put on the include path (its C library
# headers would shadow mingw-w64's): CLI11's directory is linked into the
# build tree and only that link is added.

set(PLANSET_CLI11_INCLUDE /usr/include CACHE PATH "Directory holding CLI/CLI.hpp")
set(PLANSET_GTEST_SOURCE /usr/src/googletest CACHE PATH "googletest source tree")

if(EXISTS ${PLANSET_CLI11_INCLUDE}/CLI/CLI.hpp AND NOT TARGET CLI11::CLI11)
  set(dir ${CMAKE_BINARY_DIR}/_deps/cli11)
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${PLANSET_CLI11_INCLUDE}/CLI ${dir}/CLI SYMBOLIC)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${dir})
endif()

if(PLANSET_BUILD_TESTS AND EXISTS ${PLANSET_GTEST_SOURCE}/CMakeLists.txt AND NOT TARGET GTest::gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${PLANSET_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL SYSTEM)
  # googletest 1.12 names its targets GTest::gtest, GTest::gtest_main and
  # GTest::gmock itself.
  foreach(t gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
  set(GTest_FOUND TRUE)
endif()
