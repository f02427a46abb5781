// The About box: the program's version, its licence, and where its help is.
// The main window and the raster type window show it in their own layouts.
#pragma once

#include <string>

#include "core/prompter.h"

namespace planset {

// The licence line's text after "Лицензия: ", fixed at build time
// (PLANSET_LICENCE in the top CMakeLists.txt).
const char* LicenceText();

// The line saying where the help is: "Справка: " and the help file's full
// path (`helpPath`, as FindHelpFile gives it) with the menu that opens it,
// or, when it was not found (empty), that the file is missing.
std::string HelpLocationLine(const std::string& helpPath);

// The main window's About text: the version line, then the licence line and
// the help line indented by 8 and 9 blanks, joined by CR alone.
std::string MainWindowAboutText(const std::string& helpPath);

// The raster type window's About text: the version, licence and help lines,
// joined by CR alone.
std::string RasterTypeAboutText(const std::string& helpPath);

// Shows `text` as the About box: "О программе!", information icon, OK.
void ShowAbout(Prompter& prompter, const std::string& text);

}  // namespace planset
