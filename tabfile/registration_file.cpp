/*
 * Builds the lines of a registration file from a corner, an extent and a pixel size, and writes
 * them. WriteRegistrationFile calls the atomic writer only once RegistrationFileLines has
 * succeeded, so a name that cannot be encoded leaves the disk untouched. The caller fills in the
 * raster's name beforehand; RasterNameForFile derives one from the file's path.
 */
#include "tabfile/registration_file.h"

#include "core/encoding.h"
#include "core/fs.h"
#include "core/numbers.h"
#include "core/paths.h"

namespace planset {

std::string RasterNameForFile(std::string_view tabPath, std::string_view pattern) {
  std::string_view name = FileNamePart(tabPath);
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  // A pattern of four characters or fewer is taken whole; for a shorter one size() - 4 would wrap
  // around.
  std::string_view ext = pattern.size() > 4 ? pattern.substr(pattern.size() - 4) : pattern;
  return std::string(name) + std::string(ext);
}

Result<std::vector<std::string>> RegistrationFileLines(const RegistrationFileData& data) {
  auto name = Utf8ToCp1251(data.rasterName);
  if (!name.ok()) {
    return Status::InvalidInput("имя растра \"" + data.rasterName +
                                "\" не записать в Windows-1251: " + name.status().message());
  }
  const std::string y = CoordText(data.Y);
  const std::string x = CoordText(data.X);
  // Pixel row 0 is the upper edge, so it pairs with X + Dx. With X=6000000, Y=1400000 and both
  // extents 250, point 1 at pixel (0,0) is easting 1400000, northing 6000250, and point 3 at (W,H)
  // is 1400250, 6000000.
  const std::string top = CoordText(data.X + data.Dx);
  const std::string right = CoordText(data.Y + data.Dy);
  const std::string w = NumberText(data.W);
  const std::string h = NumberText(data.H);
  std::vector<std::string> lines = {
      "!table",
      "!version 400",
      "!charset WindowsCyrillic",
      "",
      "Definition Table",
      "File \"" + name.value() + "\"",
      "Type \"RASTER\"",
      "(" + y + "," + top + ") (0,0) Label \"Point 1\",",
      "(" + right + "," + top + ") (" + w + ",0) Label \"Point 2\",",
      "(" + right + "," + x + ") (" + w + "," + h + ") Label \"Point 3\",",
      "(" + y + "," + x + ") (0," + h + ") Label \"Point 4\"",
      "CoordSys NonEarth Units \"m\"",
      "Units \"m\"",
  };
  if (data.transparent) {
    lines.push_back("  RasterStyle 4 1");
    lines.push_back("  RasterStyle 7 16777215");
  }
  return lines;
}

Status WriteRegistrationFile(FileSystem& fs, const std::string& tabPath,
                             const RegistrationFileData& data, std::vector<std::string>* warnings,
                             Status* directorySync) {
  auto lines = RegistrationFileLines(data);
  if (!lines.ok()) return lines.status();
  return WriteLinesAtomically(fs, tabPath, lines.value(), {}, warnings, directorySync);
}

}  // namespace planset
