# Writes the manual page of one program from its own --help and --version
# (help2man), so that the page says what the program says. For planset-cli
# each command's own help follows, under COMMANDS: every word that the top
# help lists at a line's start (two blanks, then a lower-case name) and that
# answers "NAME --help" with status 0 is a command.
#   cmake -DPROGRAM=<exe> -DNAME=<one line> -DOUTPUT=<file.1.gz> -DWORK=<dir>
#         [-DCOMMANDS=ON] -P cmake/manpage.cmake
foreach(var PROGRAM NAME OUTPUT WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "manpage.cmake: ${var} is not set")
  endif()
endforeach()
find_program(HELP2MAN help2man REQUIRED)
get_filename_component(base "${OUTPUT}" NAME_WE)
file(MAKE_DIRECTORY "${WORK}")
set(include_file "${WORK}/${base}.h2m")
set(include_option "")
# Every run in the C.UTF-8 locale, the same text on every build machine.
set(ENV{LC_ALL} C.UTF-8)

if(COMMANDS)
  execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE top RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help: status ${rc}")
  endif()
  string(REPLACE "\n" ";" lines "${top}")
  set(sections "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  ([a-z][a-z0-9-]*)( |$)")
      set(command "${CMAKE_MATCH_1}")
      execute_process(COMMAND "${PROGRAM}" ${command} --help
                      OUTPUT_VARIABLE help RESULT_VARIABLE rc ERROR_QUIET)
      if(rc EQUAL 0 AND help)
        # Shown as it is printed: no filling, backslashes and leading dots
        # and quotes kept from roff.
        string(REPLACE "\\" "\\e" help "${help}")
        string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
        string(APPEND sections ".SS ${command}\n.nf\n${help}.fi\n")
      endif()
    endif()
  endforeach()
  if(sections STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --help lists no command")
  endif()
  file(WRITE "${include_file}" "[COMMANDS]\n${sections}")
  set(include_option "--include=${include_file}")
endif()

execute_process(
  COMMAND "${HELP2MAN}" --no-info --section=1 --name=${NAME} ${include_option}
          --output=${WORK}/${base}.1 "${PROGRAM}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man ${PROGRAM}: status ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${WORK}/${base}.1 -DOUTPUT=${OUTPUT}
                        -P ${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip ${base}.1: status ${rc}")
endif()
