// The window program from its application object to the end of its event
// loop: one function, so that the program (app/main.cpp) and its start-up
// benchmark (bench/start_main.cpp) start the same way.
#pragma once

#include <functional>
#include <string>

namespace planset {
class FileSystem;
}

namespace planset::ui {

class FrmMain;

// Needs the application object (QApplication) made already. Leaves the
// image format plugins for after the main window's first paint
// (ImageFormatPluginsAfterFirstPaint). Sets the
// application's names and icon, the program's number formatting and the
// toolkit's Russian texts (looked for also in `dataDir`, the data directory
// the program was built for), makes the main window with the settings file
// of the working directory, its help directories (`helpDir`, the directory
// its help was installed to, last) and the
// remembered directories, loads the settings, installs the stop signals,
// calls `beforeShow` (may be empty) and shows the window. Returns the event
// loop's exit status; 0 without a window when LoadSettings ends the program.
int RunWindowProgram(FileSystem& files, const std::string& dataDir, const std::string& helpDir,
                     const std::function<void(FrmMain&)>& beforeShow = {});

}  // namespace planset::ui
