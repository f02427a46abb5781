# gzip -9 -n of one file, as Debian wants its documentation compressed (no
# name or time stamp in the header: the same text gives the same bytes).
#   cmake -DINPUT=<file> -DOUTPUT=<file.gz> -P cmake/gzip_file.cmake
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND "${GZIP}" -9 -n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip ${INPUT}: status ${rc}")
endif()
