// The registration file (*.TAB) as the system writes it: a MapInfo table that
// pairs the four outer corners of a raster with ground coordinates.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/file/file.h"
#include "core/status.h"

namespace planset {

struct RegistrationFileData {
  std::string rasterName;  // UTF-8; the name of line 6, by RasterNameForFile
  double X = 0;            // corner northing
  double Y = 0;            // corner easting
  double Dx = 0;           // extent along X
  double Dy = 0;           // extent along Y
  double W = 0;            // raster width in pixels (columns)
  double H = 0;            // raster height in pixels (rows)
  bool transparent = true;
};

// The raster name of a registration file: the file-name part of `tabPath`
// cut before its last "." (a name without one stays whole), followed by the
// last four characters of the file type `pattern` (".tif" for "*.tif").
std::string RasterNameForFile(std::string_view tabPath, std::string_view pattern);

// The 13 lines (15 when transparent) of the file, as Windows-1251 bytes.
// kInvalidInput when the raster name holds a character that the code page
// cannot hold.
Result<std::vector<std::string>> RegistrationFileLines(const RegistrationFileData& data);

// Writes the file at `tabPath` (UTF-8), replacing a file of that name without
// a question. The file is written beside it first and moved into place when
// complete, so a failure leaves an earlier file as it was. Fails with
// kInvalidInput (name not representable), kReadOnly or kIoError.
// `warnings`, when given, receives what the replace noted (other hard links).
// `directorySync`, when given, takes the directory's sync after the rename
// apart (see WriteLinesAtomically): ok once the file holds its new content,
// `*directorySync` failed when it is not yet on the disk.
Status WriteRegistrationFile(FileSystem& fs, const std::string& tabPath,
                             const RegistrationFileData& data,
                             std::vector<std::string>* warnings = nullptr,
                             Status* directorySync = nullptr);

}  // namespace planset
