/*
 * Keeps the raster switches as key=value lines, one switch to a line, and reads them back.
 * RasterOptionsPath gives the place in the user's directory, and the caller hands that path to the
 * load and the save. An empty path loads as the defaults but fails to save. The pattern is UTF-8
 * in memory and Windows-1251 in the file, so the two directions convert oppositely.
 */
#include "forms/raster_options.h"

#include <vector>

#include "core/encoding.h"
#include "core/fs.h"
#include "core/paths.h"
#include "core/textfile.h"
#include "core/user_config.h"
#include "tabfile/tool_file.h"

namespace planset::raster {

std::string RasterOptionsPath() {
  const std::string dir = UserConfigDirectory();
  return dir.empty() ? std::string() : JoinPath(dir, "raster.cfg");
}

RasterWindowOptions LoadRasterOptions(FileSystem& fs, const std::string& path) {
  RasterWindowOptions o;
  if (path.empty() || !IsRegularFile(fs, path)) return o;
  Result<std::vector<std::string>> lines = ReadLines(fs, path);
  if (!lines.ok()) return o;
  for (const std::string& line : lines.value()) {
    // The split is at the first '=', so "NamePattern=a=b" gives the value "a=b". Nothing is
    // trimmed: "FitRaster =1" has the key "FitRaster " and matches no switch.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    // A value other than 0 or 1 leaves the switch as it stood; of several accepted lines for one
    // key the last wins.
    if (key == "FitRaster" && (value == "0" || value == "1")) o.fitRaster = value == "1";
    if (key == "CornerFromName" && (value == "0" || value == "1")) o.cornerFromName = value == "1";
    if (key == "NamePattern" && !value.empty()) o.namePattern = Cp1251ToUtf8(value);
    if (key == "SizeCheck" && (value == "0" || value == "1")) o.sizeCheck = value == "1";
    if (key == "AskExisting" && (value == "0" || value == "1")) o.askExisting = value == "1";
    if (key == "NextSheet" && (value == "0" || value == "1")) o.nextSheet = value == "1";
    if (key == "NextSheetAxis" && (value == "x" || value == "y")) o.nextSheetAxis = value[0];
  }
  return o;
}

Status SaveRasterOptions(FileSystem& fs, const std::string& path, const RasterWindowOptions& o) {
  if (path.empty())
    return Status::NotFound("нет каталога настроек (не заданы ни XDG_CONFIG_HOME, ни HOME)");
  // Converted before the disk is touched, so a pattern outside the code page leaves neither a new
  // directory nor a changed file.
  Result<std::string> pattern = Utf8ToCp1251(o.namePattern);
  if (!pattern.ok()) return pattern.status();
  const std::string_view name = FileNamePart(path);
  // For "cfg/raster.cfg" the sizes are 14 and 10, so the first 3 characters, "cfg", are created. A
  // bare file name has no directory part, and the subtraction would wrap below zero.
  if (name.size() < path.size()) {
    Status st = fs.MakeDirectories(path.substr(0, path.size() - name.size() - 1));
    if (!st.ok()) return st;
  }
  return WriteSettingsLines(
      fs, path,
      {std::string("FitRaster=") + (o.fitRaster ? "1" : "0"),
       std::string("CornerFromName=") + (o.cornerFromName ? "1" : "0"),
       "NamePattern=" + pattern.value(), std::string("SizeCheck=") + (o.sizeCheck ? "1" : "0"),
       std::string("AskExisting=") + (o.askExisting ? "1" : "0"),
       std::string("NextSheet=") + (o.nextSheet ? "1" : "0"),
       std::string("NextSheetAxis=") + (o.nextSheetAxis == 'x' ? "x" : "y")});
}

}  // namespace planset::raster
