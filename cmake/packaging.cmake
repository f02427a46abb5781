# Packages, made with CPack from an installed build (`cpack` in the build
# directory, or `cmake --build <dir> --target package`):
#
# - Windows (the cross build): planset-cli.exe alone, statically linked, as
#   a ZIP and as an NSIS installer (Debian's nsis provides makensis). The
#   installer offers to add its directory to PATH. A build with the window
#   program packs it too (cmake/windows_ui_package.cmake).
# - Linux: one Debian package of the whole program: the window program with
#   its desktop entry, help and icon, and planset-cli; the libraries it
#   needs found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME planset)
set(CPACK_PACKAGE_VENDOR "Planset")
set(CPACK_PACKAGE_CONTACT "Planset developers <planset@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Registration files (MapInfo TAB) for scanned survey sheets")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Planset")

if(WIN32)
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_FILE_NAME "planset-cli-${PROJECT_VERSION}-win64")
  set(CPACK_NSIS_DISPLAY_NAME "Planset command line ${PROJECT_VERSION}")
  set(CPACK_NSIS_PACKAGE_NAME "Planset command line")
  set(CPACK_NSIS_MODIFY_PATH ON)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  # --- The window program for Windows (a build with a Qt for Windows) ---
  if(TARGET planset)
    include(${CMAKE_CURRENT_LIST_DIR}/windows_ui_package.cmake)
  endif()
  # --- end of the window program's block ---
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGE_DESCRIPTION
      "Planset writes the MapInfo registration file beside each scanned survey sheet, "
      "shifts, retypes, exports and re-registers existing ones, and edits the zoom range "
      "of MapInfo workspaces. planset-cli does the same from the command line.")
  string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
  # The package installs where the build was configured to (the window
  # program looks for its help there): scripts/package.sh configures with
  # CMAKE_INSTALL_PREFIX=/usr.
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
endif()
include(CPack)
