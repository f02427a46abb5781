// What the window program sets up before its main window is created: the
// number formatting of the process and the toolkit's own texts in Russian.
#pragma once

#include <string>
#include <vector>

#include "core/file/file.h"

namespace planset::ui {

// The "." convention for the number conversions of the process: LC_NUMERIC
// "C" for the C library (UseDotNumberFormatting). Returns 3.75 formatted by
// this formatting, for the decimal-separator test of LoadSettings. Call after
// the application object is created (it sets the process's locale from the
// desktop).
//
// The toolkit's own locale stays the desktop's: the program's numbers never
// pass through it (ReadNumber, NumberText), and the toolkit's dialogs keep
// showing dates, sizes and file types in the desktop's language.
std::string UseProgramNumberFormatting();

// Where the toolkit's translation is looked for, in order: the program's
// directory, its "translations" subdirectory, the data directory beside the
// program (../share/planset), `installedDataDir` (the data directory the
// program was built for; may be empty) and the toolkit's own translation
// directory.
std::vector<std::string> TranslationDirectories(const std::string& installedDataDir);

// Loads the toolkit's Russian texts (kQtTranslationFileName) from the first
// of `directories` that holds them and installs them for the application,
// which owns the translator. Returns the file's path; empty when none was
// found or it could not be loaded, and the toolkit's texts then stay English.
std::string InstallQtTranslation(FileSystem& fs, const std::vector<std::string>& directories);

}  // namespace planset::ui
