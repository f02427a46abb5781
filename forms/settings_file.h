// The settings file "planset.cfg": scale, resolution and the corner of the
// next sheet, kept from one run of the program to the next.
//
// Four lines, each ending in CR LF: "Scale   =" and the scale text,
// "Dpi     =" and the resolution text, the X text, the Y text.
#pragma once

#include <string>

#include "core/file/file.h"
#include "core/prompter.h"
#include "core/status.h"
#include "registration/sheet_settings.h"

namespace planset {

// The settings file's path for a working directory: the directory and
// "planset.cfg" with one separator between them.
std::string DirProgFor(const std::string& workingDirectory);

enum class LoadOutcome {
  kReady,       // the settings are applied; show the window
  kEndProgram,  // the decimal separator is a comma: end at once, write nothing
};

// All of them on the file system `fs`.
//
// Start-up. `formatted375` is the number 3.75 formatted by the system's
// number formatting (the locale); a comma in it ends the program after a
// message. Otherwise reads the file at `dirProg` (recreating it with defaults
// when it is missing or has fewer than four lines) and applies scale,
// resolution and corner to `settings`. A file that can be neither read nor
// created does not stop the program: the defaults are applied all the same.
LoadOutcome LoadSettings(FileSystem& fs, SheetSettings& settings, const std::string& dirProg,
                         const std::string& formatted375, Prompter& prompter);

// Writes the current scale, resolution and corner to `dirProg`, replacing
// the file in one step. On failure the earlier file is unchanged and the
// Status tells why.
Status SaveSettings(FileSystem& fs, const SheetSettings& settings, const std::string& dirProg);

// SaveSettings at the end of the program; a failure is told to the operator.
void SaveSettingsOrReport(FileSystem& fs, const SheetSettings& settings, const std::string& dirProg,
                          Prompter& prompter);

}  // namespace planset
