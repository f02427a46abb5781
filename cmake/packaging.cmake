# Packages, made with CPack from an installed build (`cpack` in the build
# directory, or `cmake --build <dir> --target package`):
#
# - Windows (the cross build): planset-cli.exe statically linked, with a
#   short README and the licence notices of what is linked into it, as a ZIP
#   and as an NSIS installer (Debian's nsis provides makensis).
# - Linux: one Debian package of the whole program: the window program with
#   its desktop entry, help and icon, and planset-cli, their manual pages,
#   the copyright file and the changelog; the libraries it links found by
#   dpkg-shlibdeps, GDAL (loaded at run time, so no scan sees it) named here.
set(CPACK_PACKAGE_NAME planset)
set(CPACK_PACKAGE_VENDOR "Planset")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Registration files (MapInfo TAB) for scanned survey sheets")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Planset")
# The project has no mail address: the packages name their makers without one.
set(CPACK_PACKAGE_CONTACT "Planset developers")

set(PLANSET_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

if(WIN32)
  # ---- Windows: ZIP and NSIS installer of planset-cli ----------------------
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_FILE_NAME "planset-cli-${PROJECT_VERSION}-win64")
  set(CPACK_NSIS_DISPLAY_NAME "Planset command line ${PROJECT_VERSION}")
  set(CPACK_NSIS_PACKAGE_NAME "Planset command line")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/cli/windows/planset-cli.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/cli/windows/planset-cli.ico)

  # Beside the program: a short README in Russian and the licence notices of
  # what is linked into it (packaging/windows), as Windows text (CR LF; the
  # README and the notices in UTF-8 with its byte order mark), and the GNU
  # GPL 3 that the notices refer to.
  set(windows_docs ${PROJECT_BINARY_DIR}/packaging/windows)
  foreach(doc README.txt LICENSES.txt)
    configure_file(${PLANSET_PACKAGING_DIR}/windows/${doc} ${windows_docs}/${doc} @ONLY NEWLINE_STYLE CRLF)
  endforeach()
  set(gpl3 /usr/share/common-licenses/GPL-3)
  if(NOT EXISTS ${gpl3})
    message(FATAL_ERROR "${gpl3} is missing (Debian's base-files): the Windows packages need the GPL's text")
  endif()
  configure_file(${gpl3} ${windows_docs}/COPYING.GPL-3.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${windows_docs}/README.txt ${windows_docs}/LICENSES.txt ${windows_docs}/COPYING.GPL-3.txt
          DESTINATION . COMPONENT cli)

  # The installer puts its directory on the user's PATH, always (a silent
  # install with /S too), and a Start menu entry that opens a command prompt
  # there; the uninstaller takes both away. (CPack's own PATH option is not
  # used: it offers the choice on a page that a silent install never shows,
  # and adds a bin\ directory the program does not live in.) AddToPath and
  # un.RemoveFromPath are CPack's own functions; ADD_TO_PATH_ALL_USERS 0
  # makes them use the user's environment (HKCU\Environment).
  # (NSIS strings in single quotes and backticks: CPack's configuration
  # file does not keep double quotes.)
  set(CPACK_NSIS_MODIFY_PATH OFF)
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  StrCpy $ADD_TO_PATH_ALL_USERS '0'
  Push '$INSTDIR'
  Call AddToPath
]=])
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  StrCpy $ADD_TO_PATH_ALL_USERS '0'
  Push '$INSTDIR'
  Call un.RemoveFromPath
]=])
  set(CPACK_NSIS_CREATE_ICONS_EXTRA [=[
  SetOutPath '$INSTDIR'
  CreateShortCut '$SMPROGRAMS\$STARTMENU_FOLDER\Planset command prompt.lnk' '$SYSDIR\cmd.exe' `/k planset-cli.exe /?` '$INSTDIR\planset-cli.exe' 0
]=])
  set(CPACK_NSIS_DELETE_ICONS_EXTRA [=[
  Delete '$SMPROGRAMS\$MUI_TEMP\Planset command prompt.lnk'
]=])
  # ---- end of the Windows block --------------------------------------------
else()
  # ---- Linux: the Debian package -------------------------------------------
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Debian's format wants "name <mail>"; the project has none, so the field
  # holds the name alone (lintian: malformed maintainer address).
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Planset developers")
  # The extended description under the summary, its lines short enough for
  # lintian (at most 80 characters); CPack indents each by one blank.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Planset writes the MapInfo registration file beside each scanned survey\n"
      "sheet, shifts, retypes, exports and re-registers existing ones, and edits\n"
      "the zoom range of MapInfo workspaces. planset-cli does the same from the\n"
      "command line.")
  string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})

  # GDAL is loaded by its library's name when the first raster or index is
  # read (raster/gdal_reader.cpp, archive/gdal_api.cpp): the package depends
  # on the Debian package that holds that library, at the version its shlibs
  # file asks for.
  if(PLANSET_GDAL_TARGET STREQUAL "GDAL::GDAL")
    set(gdal_file "")
    foreach(cfg "" _NONE _RELEASE _RELWITHDEBINFO _DEBUG)
      get_target_property(loc GDAL::GDAL IMPORTED_LOCATION${cfg})
      if(loc AND NOT gdal_file)
        set(gdal_file ${loc})
      endif()
    endforeach()
    set(gdal_depends "")
    find_program(PLANSET_DPKG_QUERY dpkg-query)
    if(gdal_file AND PLANSET_DPKG_QUERY)
      file(REAL_PATH "${gdal_file}" gdal_real)
      execute_process(COMMAND ${PLANSET_DPKG_QUERY} -S "${gdal_real}"
                      OUTPUT_VARIABLE owner RESULT_VARIABLE rc ERROR_QUIET)
      if(rc EQUAL 0 AND owner MATCHES "^([^:,]+)")
        set(gdal_package ${CMAKE_MATCH_1})
        set(gdal_depends ${gdal_package})
        get_target_property(gdal_soname GDAL::GDAL IMPORTED_SONAME_NONE)
        file(GLOB shlibs /var/lib/dpkg/info/${gdal_package}.shlibs /var/lib/dpkg/info/${gdal_package}:*.shlibs)
        foreach(f IN LISTS shlibs)
          file(STRINGS ${f} lines)
          foreach(line IN LISTS lines)
            # "libgdal 32 libgdal32 (>= 3.6.2+dfsg)"
            if(line MATCHES "^libgdal [^ ]+ (.+)$")
              set(gdal_depends "${CMAKE_MATCH_1}")
            endif()
          endforeach()
        endforeach()
      endif()
    endif()
    if(gdal_depends)
      set(CPACK_DEBIAN_PACKAGE_DEPENDS "${gdal_depends}")
      message(STATUS "Debian package: depends on ${gdal_depends} (GDAL, loaded at run time)")
    else()
      message(WARNING "Debian package: the Debian package of GDAL's library (${gdal_file}) is "
                      "unknown: the package will not depend on it")
    endif()
  endif()

  # The package installs where the build was configured to (the window
  # program looks for its help there): scripts/package.sh configures with
  # CMAKE_INSTALL_PREFIX=/usr.
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

  # The copyright file and the changelog, compressed as Debian's policy
  # wants (no name or time in the gzip header).
  set(changelog ${PLANSET_PACKAGING_DIR}/debian/changelog)
  file(STRINGS ${changelog} top LIMIT_COUNT 1)
  if(NOT top MATCHES "^planset \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog begins with \"${top}\": "
                        "its first entry must be version ${PROJECT_VERSION}")
  endif()
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${CMAKE_COMMAND} -DINPUT=${changelog} -DOUTPUT=${PROJECT_BINARY_DIR}/packaging/changelog.gz
            -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${changelog} ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    VERBATIM)
  add_custom_target(planset_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PLANSET_PACKAGING_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # The manual pages, made at build time from the programs' own --help and
  # --version (cmake/manpage.cmake, help2man): PLANSET_MAN_PAGES=ON (the
  # package) needs help2man; AUTO makes them when help2man is there.
  set(PLANSET_MAN_PAGES AUTO CACHE STRING "Make the manual pages with help2man: ON, OFF or AUTO")
  find_program(PLANSET_HELP2MAN help2man)
  if(PLANSET_MAN_PAGES STREQUAL "ON" AND NOT PLANSET_HELP2MAN)
    message(FATAL_ERROR "PLANSET_MAN_PAGES=ON: help2man is missing (scripts/setup.sh installs it)")
  endif()
  if(PLANSET_HELP2MAN AND NOT PLANSET_MAN_PAGES STREQUAL "OFF")
    set(man_dir ${PROJECT_BINARY_DIR}/packaging/man)
    set(man_pages "")
    set(man_programs "planset-cli|the registration and the bulk tools of Planset from the command line|ON")
    if(TARGET planset)
      list(APPEND man_programs "planset|registration files (MapInfo TAB) for scanned survey sheets|OFF")
    endif()
    foreach(entry IN LISTS man_programs)
      string(REPLACE "|" ";" entry "${entry}")
      list(GET entry 0 program)
      list(GET entry 1 name)
      list(GET entry 2 commands)
      add_custom_command(
        OUTPUT ${man_dir}/${program}.1.gz
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${name}
                -DOUTPUT=${man_dir}/${program}.1.gz -DWORK=${man_dir} -DCOMMANDS=${commands}
                -P ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake
        DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake
        VERBATIM)
      list(APPEND man_pages ${man_dir}/${program}.1.gz)
    endforeach()
    add_custom_target(planset_man_pages ALL DEPENDS ${man_pages})
    install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  # ---- end of the Linux block ----------------------------------------------
endif()
include(CPack)
