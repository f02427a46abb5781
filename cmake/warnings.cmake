# The warnings of the project's own code, errors with PLANSET_WERROR, and the
# sanitizer build (PLANSET_SANITIZE). Included by the top CMakeLists.txt
# after the third-party targets it builds itself, so that they do not get
# these options.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
                      -Wold-style-cast)
  # g++ 12 reports overlapping copies inside libstdc++'s char_traits.h for
  # some plain std::string assignments and appends at -O2 (GCC bug 105329, a
  # false alarm: seen in core/numbers.cpp, cli/wildcards.cpp,
  # bench/runner/data.cpp); the check is off for g++ rather than the code
  # written around it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-restrict)
  endif()
  if(PLANSET_WERROR)
    add_compile_options(-Werror)
  endif()
endif()

# PLANSET_SANITIZE=thread: ThreadSanitizer instead (scripts/sanitize.sh
# --thread).
if(PLANSET_SANITIZE STREQUAL "thread")
  set(PLANSET_SANITIZERS -fsanitize=thread)
  add_compile_options(${PLANSET_SANITIZERS} -fno-omit-frame-pointer)
  add_link_options(${PLANSET_SANITIZERS})
elseif(PLANSET_SANITIZE)
  set(PLANSET_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_options(${PLANSET_SANITIZERS} -fno-omit-frame-pointer)
  add_link_options(${PLANSET_SANITIZERS})
endif()
