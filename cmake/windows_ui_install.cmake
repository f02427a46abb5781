# The window program for Windows as it is installed (app/CMakeLists.txt, a
# cross build with PLANSET_WINDOWS_QT): everything in one folder, as a
# Windows program is laid out -
#
#   planset.exe, Planset.html, planset.ico, qtbase_ru.qm
#   Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll and the mingw-w64 runtime DLLs
#   platforms/qwindows.dll, styles/qwindowsvistastyle.dll
#
# (the Qt looks for its plugins beside the program when its own prefix is
# not there). The ZIP and the installer (cmake/packaging.cmake) carry
# exactly this; the component is "gui".
install(TARGETS planset RUNTIME DESTINATION . COMPONENT gui)
install(FILES Planset.html planset.ico DESTINATION . COMPONENT gui)
if(PLANSET_QT_TRANSLATION)
  install(FILES ${PLANSET_QT_TRANSLATION} DESTINATION . COMPONENT gui)
endif()

set(planset_qt_bin "${PLANSET_WINDOWS_QT}/bin")
set(planset_qt_plugins "${PLANSET_WINDOWS_QT}/plugins")
install(FILES "${planset_qt_bin}/Qt6Core.dll" "${planset_qt_bin}/Qt6Gui.dll" "${planset_qt_bin}/Qt6Widgets.dll"
        DESTINATION . COMPONENT gui)
install(FILES "${planset_qt_plugins}/platforms/qwindows.dll" DESTINATION platforms COMPONENT gui)
install(FILES "${planset_qt_plugins}/styles/qwindowsvistastyle.dll" DESTINATION styles COMPONENT gui)

# The runtime DLLs of the compiler that built Qt and the program.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    find_file(path_${dll} ${dll} PATHS /usr/${PLANSET_MINGW_PREFIX}/lib /usr/${PLANSET_MINGW_PREFIX}/bin
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    set(path "${path_${dll}}")
  endif()
  if(NOT path OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${dll} of the mingw-w64 compiler not found")
  endif()
  install(FILES "${path}" DESTINATION . COMPONENT gui)
endforeach()
