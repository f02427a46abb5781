# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads
# flavour, g++-mingw-w64-x86-64-posix, which std::thread needs):
#
#   cmake -S . -B build-win -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DPLANSET_BUILD_UI=OFF
#
# With a Qt 6 for Windows (scripts/qt-windows.sh prints its prefix) the
# window program is built too:
#
#   cmake ... -DPLANSET_WINDOWS_QT=$(scripts/qt-windows.sh)
#
# The programs are linked statically (the C and C++ runtimes and winpthread
# included), so that an .exe needs nothing beside it; those linked with Qt's
# DLLs use the runtime DLLs as Qt does (app/, tests/ui/). When wine is
# installed it is the emulator that runs the tests (ctest) of such a build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PLANSET_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${PLANSET_MINGW_PREFIX}-gcc-posix ${PLANSET_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${PLANSET_MINGW_PREFIX}-g++-posix ${PLANSET_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${PLANSET_MINGW_PREFIX}-windres)

# Libraries and headers come from the mingw-w64 tree (and, for a Qt 6 for
# Windows, from CMAKE_PREFIX_PATH); programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${PLANSET_MINGW_PREFIX})
# The Qt for Windows is one more root to find packages in; its tools (moc,
# uic, rcc) are the build machine's Qt of the same version.
if(NOT PLANSET_WINDOWS_QT AND DEFINED ENV{PLANSET_WINDOWS_QT})
  set(PLANSET_WINDOWS_QT "$ENV{PLANSET_WINDOWS_QT}")
endif()
if(PLANSET_WINDOWS_QT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${PLANSET_WINDOWS_QT})
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PLANSET_WINDOWS_QT)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(PLANSET_WINE NAMES wine wine-stable)
if(PLANSET_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PLANSET_WINE})
endif()
