/*
 * Finds a raster's georeferencing in a small text file beside it. FindWorldFile walks the names
 * that WorldFileCandidates derives from the raster's path, reads the start of each regular file
 * and hands it to ParseWorldFile. The first text that parses wins; a file that cannot be read or
 * parsed only moves the search on to the next name.
 */
#include "raster/world_file.h"

#include <cctype>

#include "core/fs.h"
#include "core/numbers.h"
#include "core/paths.h"

namespace planset::raster {
namespace {

std::string Cased(std::string s, bool upper) {
  for (char& c : s)
    c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                : std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::vector<std::string> WorldFileCandidates(const std::string& rasterPath) {
  const std::string_view name = FileNamePart(rasterPath);
  // The dot is sought in the name alone, so one in a directory's name is never taken for the
  // extension's.
  const size_t dot = name.rfind('.');
  const size_t nameAt = rasterPath.size() - name.size();
  const std::string stem =
      dot == std::string_view::npos ? rasterPath : rasterPath.substr(0, nameAt + dot);
  const std::string ext = dot == std::string_view::npos ? "" : std::string(name.substr(dot + 1));
  std::vector<std::string> exts;
  if (ext.size() >= 2)
    exts.push_back(std::string{ext.front(), ext.back()} +
                   (std::isupper(static_cast<unsigned char>(ext.back())) ? "W" : "w"));
  if (!ext.empty())
    exts.push_back(ext + (std::isupper(static_cast<unsigned char>(ext.back())) ? "W" : "w"));
  exts.push_back("wld");
  std::vector<std::string> out;
  // Drops repeats but keeps the first place of each: for "a.tif" the list is a.tfw, a.TFW, a.tifw,
  // a.TIFW, a.wld, a.WLD.
  auto add = [&](const std::string& e) {
    std::string p = stem + "." + e;
    for (const auto& o : out) {
      if (o == p) return;
    }
    out.push_back(std::move(p));
  };
  for (const auto& e : exts) {
    add(e);
    add(Cased(e, false));
    add(Cased(e, true));
  }
  return out;
}

std::optional<GeoReference> ParseWorldFile(std::string_view text) {
  std::vector<double> v;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    // The gap between the CR and LF of one line end comes out as an empty line and is skipped like
    // any blank one.
    if (!line.empty()) {
      if (!IsPlainNumber(line) || v.size() == 6) return std::nullopt;
      v.push_back(ReadNumber(line));
    }
    at = end + 1;
  }
  if (v.size() != 6) return std::nullopt;
  // A, D, B, E, C, F: pixel size along the easting, the two rotation terms,
  // the pixel size along the northing (negative), the centre of the
  // upper-left pixel.
  const double a = v[0], d = v[1], b = v[2], e = v[3], c = v[4], f = v[5];
  GeoReference g;
  // Half a step back along both pixel axes: with a = 2, e = -2, no rotation and centre (1001,
  // 4999) the corner is (1000, 5000).
  g.t = {c - a / 2 - b / 2, a, b, f - d / 2 - e / 2, d, e};
  g.source = "world file";
  return g;
}

std::optional<GeoReference> FindWorldFile(FileSystem& fs, const std::string& rasterPath) {
  for (const auto& candidate : WorldFileCandidates(rasterPath)) {
    if (!IsRegularFile(fs, candidate)) continue;
    Result<std::string> text = ReadFileStart(fs, candidate, 4096);
    if (!text.ok()) continue;
    if (auto g = ParseWorldFile(text.value())) return g;
  }
  return std::nullopt;
}

}  // namespace planset::raster
