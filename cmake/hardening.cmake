# Release builds for Linux carry the hardening Debian builds its own
# packages with (dpkg-buildflags, hardening=+all): fortified C library calls,
# stack protector and stack clash protection, control-flow protection on
# x86, position-independent executables, and relocations read-only and bound
# at start (bind-now). scripts/package.sh builds the package in Release.
# The sanitizer build and the Windows cross build are left as they are.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT WIN32 AND NOT PLANSET_SANITIZE
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                      -fstack-clash-protection -Wformat -Werror=format-security)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
    add_compile_options(-fcf-protection)
  endif()
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  message(STATUS "Release build: hardening flags on (fortify, stack protector, PIE, relro, bind-now)")
endif()
