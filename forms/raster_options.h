// The main window's raster switches, remembered for the operator across
// starts in the user's configuration directory (not in planset.cfg, which
// belongs to the working directory): control points at the raster's real
// corners, the corner from the sheet's name, and the name's pattern.
#pragma once

#include <string>

#include "core/file/file.h"
#include "core/status.h"

namespace planset::raster {

struct RasterWindowOptions {
  bool fitRaster = false;
  bool cornerFromName = false;
  std::string namePattern = "{x}-{y}";  // UTF-8
  // The questions before a press (raster/press_questions.h): a raster off
  // its sheet or of unknown size; a registration file already on disk.
  bool sizeCheck = false;
  bool askExisting = false;
  // After a press the corner moves on one sheet along this axis ('x' by Dx
  // or 'y' by Dy), as the command line's --step does.
  bool nextSheet = false;
  char nextSheetAxis = 'y';
  bool operator==(const RasterWindowOptions&) const = default;
};

// UserConfigDirectory()/raster.cfg; empty when there is no such directory.
std::string RasterOptionsPath();

// The options stored at `path`; the defaults for a file that is missing or
// cannot be read, and for each line that is missing or not understood.
RasterWindowOptions LoadRasterOptions(FileSystem& fs, const std::string& path);

// Writes the options to `path` (Windows-1251 lines "FitRaster=1",
// "CornerFromName=0", "NamePattern={x}-{y}", "SizeCheck=0", "AskExisting=0",
// "NextSheet=0", "NextSheetAxis=y") through the safe replace,
// creating its directory first. Fails with the reason of WriteLinesAtomically
// or MakeDirectories, or kInvalidInput for a pattern the code page cannot
// hold.
Status SaveRasterOptions(FileSystem& fs, const std::string& path,
                         const RasterWindowOptions& options);

}  // namespace planset::raster
