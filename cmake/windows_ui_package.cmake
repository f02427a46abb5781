# The Windows packages of the whole program, when the cross build has the
# window program (a Qt for Windows, PLANSET_WINDOWS_QT): the ZIP and the
# NSIS installer carry planset.exe with what it needs beside it
# (cmake/windows_ui_install.cmake) and planset-cli.exe.
#
# The installer puts a shortcut "Регистрация растров в MapInfo" in the Start
# menu and on the desktop of the user who installs. The program keeps its
# settings file in the folder it is started in, and a program folder under
# Program Files is not the user's to write: the shortcuts start it in the
# user's own %APPDATA%\planset (made by the installer), where its other
# files (directories.txt, raster.cfg) are kept too. The uninstaller removes
# the program's folder, the shortcuts and these files, and the folder in
# %APPDATA% when nothing else is left in it.
set(CPACK_PACKAGE_FILE_NAME "planset-${PROJECT_VERSION}-win64")
set(CPACK_NSIS_DISPLAY_NAME "Регистрация растров в MapInfo ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "Регистрация растров в MapInfo")
# The names are Cyrillic: the installer is a Unicode one.
set(CPACK_NSIS_DEFINES "Unicode true")
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/app/planset.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/app/planset.ico")
set(CPACK_NSIS_INSTALLED_ICON_NAME "planset.exe")

# The shortcuts are the installing user's ($SV_ALLUSERS tells the context
# the rest of the installer uses, restored after them). NSIS strings in
# single quotes: CPack's configuration file does not keep double quotes.
string(APPEND CPACK_NSIS_CREATE_ICONS_EXTRA [=[
  SetShellVarContext current
  CreateDirectory '$APPDATA\planset'
  CreateDirectory '$SMPROGRAMS\$STARTMENU_FOLDER'
  SetOutPath '$APPDATA\planset'
  CreateShortCut '$SMPROGRAMS\$STARTMENU_FOLDER\Регистрация растров в MapInfo.lnk' '$INSTDIR\planset.exe' '' '$INSTDIR\planset.ico'
  CreateShortCut '$DESKTOP\Регистрация растров в MapInfo.lnk' '$INSTDIR\planset.exe' '' '$INSTDIR\planset.ico'
  SetOutPath '$INSTDIR'
  StrCmp $SV_ALLUSERS 'AllUsers' 0 +2
  SetShellVarContext all
]=])
string(APPEND CPACK_NSIS_DELETE_ICONS_EXTRA [=[
  SetShellVarContext current
  Delete '$SMPROGRAMS\$MUI_TEMP\Регистрация растров в MapInfo.lnk'
  RMDir '$SMPROGRAMS\$MUI_TEMP'
  Delete '$DESKTOP\Регистрация растров в MapInfo.lnk'
  Delete '$APPDATA\planset\planset.cfg'
  Delete '$APPDATA\planset\directories.txt'
  Delete '$APPDATA\planset\raster.cfg'
  RMDir '$APPDATA\planset'
  UserInfo::GetAccountType
  Pop $0
  StrCmp $0 'Admin' +2 0
  StrCmp $0 'Power' 0 +2
  SetShellVarContext all
]=])
