/*
 * Supplies the sheet map window with plain values: a report, a point, a width or a directory goes
 * in, and an index list, a number or a caption comes out. No state is kept between calls; the
 * legend is a constant table built once. ColourRank and MapLegend share one numbering, so a rank
 * changed in one has to change in the other. The remembered folder is UTF-8 in memory and
 * Windows-1251 on disk, with LoadSheetMapFolder and SaveSheetMapFolder converting in opposite
 * directions.
 */
#include "forms/sheet_map_form.h"

#include <algorithm>
#include <cmath>

#include "core/encoding.h"
#include "core/fs.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/textfile.h"
#include "core/user_config.h"
#include "tabfile/tool_file.h"

namespace planset::forms {

using archive::ProblemKind;

std::vector<size_t> SheetsToList(const archive::ArchiveReport& report, std::optional<size_t> sheet,
                                 std::optional<size_t> problem) {
  std::vector<size_t> out;
  auto add = [&](size_t s) {
    // An index beyond the report is dropped, and one already listed is not repeated. With sheet 4
    // selected and a problem on sheets 2 and 4, the result is 4, 2.
    if (s < report.sheets.size() && std::find(out.begin(), out.end(), s) == out.end())
      out.push_back(s);
  };
  if (sheet) add(*sheet);
  if (problem && *problem < report.problems.size()) {
    for (size_t s : report.problems[*problem].sheets) add(s);
  }
  return out;
}

std::string PointerText(double x, double y) {
  auto tenth = [](double v) { return NumberText(std::round(v * 10) / 10); };
  return "X=" + tenth(x) + " Y=" + tenth(y);
}

std::string MapTitle(const std::string& shownDirectory) {
  return shownDirectory.empty() ? std::string("Карта планшетов")
                                : "Карта планшетов - " + shownDirectory;
}

std::string CancelledText(const std::string& shownDirectory) {
  if (shownDirectory.empty()) return "Загрузка прервана. Карта пуста.";
  return "Загрузка прервана. На карте - архив " + shownDirectory + ".";
}

const std::vector<LegendEntry>& MapLegend() {
  static const std::vector<LegendEntry> legend = {
      {0, "без замечаний"},
      {1, "вне сетки или другой размер"},
      {2, "растр: нет, другой регистр имени, другой размер"},
      {3, "два планшета в одном месте"},
      {4, "пропуск в сетке"},
  };
  return legend;
}

int ColourRank(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::kOffGrid:
    case ProblemKind::kNonStandardExtent:
      return 1;
    case ProblemKind::kMissingRaster:
    case ProblemKind::kRasterCase:
    case ProblemKind::kRasterSize:
      return 2;
    case ProblemKind::kDuplicateCorner:
    case ProblemKind::kOverlap:
      return 3;
    case ProblemKind::kGap:
      return 4;
    // A kind without a case of its own lands here, so a newly added kind stays uncoloured until it
    // is given a rank.
    default:
      return 0;
  }
}

double ScaleBarMetres(double metresAcross) {
  // Written as a negation so that NaN returns 0 too and never reaches the logarithm.
  if (!(metresAcross > 0)) return 0;
  const double most = metresAcross / 5;
  // For 3000 m across, the limit is 600 and the power 100; 100, 200 and 500 fit, 1000 does not, so
  // the bar is 500 m.
  double power = std::pow(10.0, std::floor(std::log10(most)));
  double best = power;
  for (double k : {1.0, 2.0, 5.0, 10.0}) {
    // The small tolerance keeps a length that equals the limit except for rounding. The factor 10
    // helps when the logarithm came out just under a whole number.
    if (k * power <= most * (1 + 1e-12)) best = k * power;
  }
  return best;
}

std::string ScaleBarText(double metres) {
  if (metres >= 1000) return NumberText(metres / 1000) + " км";
  return NumberText(metres) + " м";
}

std::string SheetMapFolderPath() {
  const std::string dir = UserConfigDirectory();
  return dir.empty() ? std::string() : JoinPath(dir, "sheet_map.cfg");
}

std::string LoadSheetMapFolder(FileSystem& fs, const std::string& path) {
  if (path.empty() || !IsRegularFile(fs, path)) return {};
  Result<std::vector<std::string>> lines = ReadLines(fs, path);
  if (!lines.ok()) return {};
  for (const std::string& line : lines.value()) {
    // Searching backwards from position 0 tests the prefix only; 7 is the length of "Folder=". The
    // first matching line wins.
    if (line.rfind("Folder=", 0) == 0) return Cp1251ToUtf8(line.substr(7));
  }
  return {};
}

Status SaveSheetMapFolder(FileSystem& fs, const std::string& path, const std::string& folder) {
  if (path.empty())
    return Status::NotFound("нет каталога настроек (не заданы ни XDG_CONFIG_HOME, ни HOME)");
  // Converted before anything is touched: a folder name that fails to convert leaves no new
  // directory behind.
  Result<std::string> bytes = Utf8ToCp1251(folder);
  if (!bytes.ok()) return bytes.status();
  const std::string_view name = FileNamePart(path);
  // A bare file name has no directory to create. Otherwise the extra 1 drops the separator before
  // the name.
  if (name.size() < path.size()) {
    Status st = fs.MakeDirectories(path.substr(0, path.size() - name.size() - 1));
    if (!st.ok()) return st;
  }
  return WriteSettingsLines(fs, path, {"Folder=" + bytes.value()});
}

}  // namespace planset::forms
