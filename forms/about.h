// The About box: who made the program and how to reach them. The main window
// and the raster type window show it in their own layouts.
#pragma once

#include <string>

#include "core/prompter.h"

namespace planset {

// The main window's About text: the version line, then the two contact lines
// indented by 8 and 9 blanks, joined by CR alone.
std::string MainWindowAboutText();

// The raster type window's About text: the version line and three contact
// lines, joined by CR alone.
std::string RasterTypeAboutText();

// Shows `text` as the About box: "О программе!", information icon, OK.
void ShowAbout(Prompter& prompter, const std::string& text);

}  // namespace planset
