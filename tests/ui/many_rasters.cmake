# The directory of many rasters that the file selection window's test lists
# (frm_fil_dial_test.cpp, hundredThousandFilesListedByOneListing), made by
# the build machine for a test run under wine, where each file made by the
# test itself is a round trip through wine's server: 100,000 of them take
# many minutes there, and seconds here.
#
#   cmake -DDIR=<directory> -P many_rasters.cmake           # made afresh
#   cmake -DDIR=<directory> -DREMOVE=ON -P many_rasters.cmake
#
# Its contents are the test's own fixture: r100000.tif ... r199999.tif
# (empty), s0.pcx ... s49.pcx and the subdirectory "sub".
if(NOT DIR)
  message(FATAL_ERROR "DIR is not given")
endif()
file(REMOVE_RECURSE "${DIR}")
if(REMOVE)
  return()
endif()
file(MAKE_DIRECTORY "${DIR}/sub")
foreach(thousand RANGE 100 199)
  set(names)
  foreach(unit RANGE 0 999)
    # r<thousand><unit, three digits>.tif
    string(LENGTH "${unit}" digits)
    if(digits EQUAL 1)
      set(unit "00${unit}")
    elseif(digits EQUAL 2)
      set(unit "0${unit}")
    endif()
    list(APPEND names "${DIR}/r${thousand}${unit}.tif")
  endforeach()
  file(TOUCH ${names})
endforeach()
set(names)
foreach(i RANGE 0 49)
  list(APPEND names "${DIR}/s${i}.pcx")
endforeach()
file(TOUCH ${names})
