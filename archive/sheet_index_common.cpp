/*
 * Chooses the index format from the target's extension and joins a sheet's problems into its two
 * attribute texts, using no GDAL calls.
 */
#include <algorithm>
#include <cctype>

#include "archive/sheet_index.h"
#include "core/paths.h"

namespace planset::archive {

std::optional<IndexFormat> IndexFormatFor(const std::string& path) {
  // Only the file name is searched, so a dot in a directory's name is not taken for an extension.
  std::string_view name = FileNamePart(path);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (ext == "mif") return IndexFormat::kMif;
  if (ext == "tab") return IndexFormat::kTab;
  if (ext == "geojson" || ext == "json") return IndexFormat::kGeoJson;
  if (ext == "gpkg") return IndexFormat::kGeoPackage;
  return std::nullopt;
}

std::string ProblemLabelsOf(const ArchiveReport& report, size_t sheet) {
  std::string s;
  for (size_t k : report.problemsOfSheet[sheet]) {
    if (!s.empty()) s += "; ";
    s += ProblemLabel(report.problems[k].kind);
  }
  return s;
}

std::string ProblemCodesOf(const ArchiveReport& report, size_t sheet) {
  std::string s;
  // Same order as in ProblemLabelsOf, so labels and codes correspond.
  for (size_t k : report.problemsOfSheet[sheet]) {
    if (!s.empty()) s += ",";
    s += ProblemCode(report.problems[k].kind);
  }
  return s;
}

}  // namespace planset::archive
