// Files the tools would take for their own: a raster registration file or a
// workspace. No output of the system (a done list, a catalog, an index, the
// window program's settings) is ever written over one.
#pragma once

#include <string>
#include <vector>

#include "core/file/file.h"
#include "core/status.h"

namespace planset {

// Whether `file`, read from where it stands (its first 4096 bytes at
// most), is one the tools would take for a raster registration file (its
// first six lines pass the header test) or a workspace (its first line is
// "!Workspace", letter case and blanks aside). A layer the index wrote is
// neither.
bool LooksLikeToolFile(ReadableFile& file);

// For ReplaceOptions::existing: kInvalidInput for such a file, which is
// then left as it is.
Status NotOverAToolFile(ReadableFile& file);

// Writes a settings file of the window program (its lines, each followed by
// CR LF) in one safe replace, never over a file the tools would take for
// their own and never through another user's planted link (the file
// layer's rule): kInvalidInput, kIoError, the file unchanged.
Status WriteSettingsLines(FileSystem& fs, const std::string& path,
                          const std::vector<std::string>& lines);

}  // namespace planset
