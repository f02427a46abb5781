// Prints how long the shift and the re-registration take over many
// registration files, and how long the lookups of the re-registration take
// by index and by scanning the catalog, to show that the run grows with the
// work and not with files times catalog lines.
//
//   planset_tools_bench [files]     (default 10000; the catalog has 4 lines a file)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/textfile.h"
#include "tools/catalog_index.h"
#include "tools/reregister.h"
#include "tools/shift.h"

namespace {

using planset::Answer;
using planset::Buttons;
using planset::Icon;

// Picks an answer from the buttons offered: kOk for a message with OK alone, kYes for the rest. No
// call waits for input, so the timings hold only the tools' own work.
class YesPrompter : public planset::Prompter {
 public:
  Answer Show(const std::string&, const std::string&, Icon, Buttons b) override {
    return b == Buttons::kOk ? Answer::kOk : Answer::kYes;
  }
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Builds one registration file for a square sheet of side 1000 whose lowest corner is (x, y). Each
// point is written with Y before X, and the points run (X2, Y), (X2, Y2), (X, Y2), (X, Y); the
// catalog loop in main lists its corners in the same order.
std::vector<std::string> SheetLines(double x, double y, const std::string& raster) {
  using planset::CoordText;
  std::string X = CoordText(x), Y = CoordText(y), X2 = CoordText(x + 1000), Y2 = CoordText(y + 1000);
  return {"!table",
          "!version 400",
          "!charset WindowsCyrillic",
          "",
          "Definition Table",
          "File \"" + raster + "\"",
          "Type \"RASTER\"",
          "(" + Y + "," + X2 + ") (0,0) Label \"Point 1\",",
          "(" + Y2 + "," + X2 + ") (11811,0) Label \"Point 2\",",
          "(" + Y2 + "," + X + ") (11811,11811) Label \"Point 3\",",
          "(" + Y + "," + X + ") (0,11811) Label \"Point 4\"",
          "CoordSys NonEarth Units \"m\"",
          "Units \"m\"",
          "  RasterStyle 4 1",
          "  RasterStyle 7 16777215"};
}

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 10000;
  // atoi gives 0 for text that is not a number, so such an argument takes the default just as zero
  // or a negative count does.
  if (files <= 0) files = 10000;
  namespace fs = std::filesystem;
  // The process id keeps the directories of runs going on at the same time apart.
  fs::path dir = fs::temp_directory_path() / ("planset-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);

  // The smallest square grid that holds all the sheets: 10000 files give side 100, and file 250
  // then lies at x = 6002000, y = 1450000.
  int side = 1;
  while (side * side < files) ++side;
  std::vector<std::string> paths;
  std::vector<std::string> catalog;
  for (int i = 0; i < files; ++i) {
    // Sheets are as wide as the grid step, so neighbours share corners and one coordinate pair can
    // stand in up to four catalog lines, under different raster names.
    double x = 6000000 + 1000.0 * (i / side);
    double y = 1400000 + 1000.0 * (i % side);
    std::string name = std::to_string(i) + ".tif";
    std::string path = (dir / (std::to_string(i) + ".TAB")).string();
    planset::LineWriter w;
    if (!w.Create(path).ok()) return 1;
    for (const auto& l : SheetLines(x, y, name)) w.WriteLine(l);
    if (!w.Close(false).ok()) return 1;
    paths.push_back(path);
    // After the shift by X 5, Y 7, the exported points with new columns.
    for (auto [px, py] : {std::pair{x + 1000, y}, {x + 1000, y + 1000}, {x, y + 1000}, {x, y}}) {
      using planset::NumberText;
      // The first pair must equal the corner after the shift, the second lies a further 100 and
      // 200 away. For file 0 the first line carries 6001005, 1400007 and then 6001105, 1400207.
      catalog.push_back(name + " " + NumberText(px + 5) + " " + NumberText(py + 7) + " " +
                        NumberText(px + 105) + " " + NumberText(py + 207));
    }
  }
  std::string katPath = (dir / "kat.txt").string();
  {
    planset::LineWriter w;
    if (!w.Create(katPath).ok()) return 1;
    for (const auto& l : catalog) w.WriteLine(l);
    if (!w.Close(false).ok()) return 1;
  }

  YesPrompter prompter;
  auto t0 = std::chrono::steady_clock::now();
  // The shift has to run before the re-registration: the old coordinates in the catalog are those
  // of the shifted files.
  planset::RunOutcome shift = planset::ShiftFiles(paths, planset::ShiftOffsets{5, 7}, prompter);
  double shiftSeconds = Seconds(t0);

  planset::ToolFlags flags;
  t0 = std::chrono::steady_clock::now();
  planset::RunOutcome rereg = planset::ReregisterFiles(paths, katPath, flags, prompter);
  double reregSeconds = Seconds(t0);

  // Lookups alone: every point of the run, by index and (for a sample) by
  // scanning the catalog from the top as the plain rule reads.
  auto index = planset::CatalogIndex::FromLines(catalog);
  // The clock starts after the index is built, so this measures parsing and lookup without the
  // cost of building.
  t0 = std::chrono::steady_clock::now();
  size_t found = 0;
  for (const auto& line : catalog) {
    auto p = planset::ParseCatalogLine(line);
    found += index.Find(p.oldX, p.oldY).kind == planset::CatalogMatch::Kind::kFound;
  }
  double indexSeconds = Seconds(t0);
  // A scan costs time in proportion to the catalog, so at most 400 points are scanned and the rest
  // is estimated.
  size_t sample = std::min<size_t>(catalog.size(), 400);
  t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < sample; ++i) {
    // The sample comes from the end of the catalog, the far side for a scan that starts at the
    // top.
    auto p = planset::ParseCatalogLine(catalog[catalog.size() - 1 - i]);
    found += planset::FindInCatalogLines(catalog, p.oldX, p.oldY).kind ==
             planset::CatalogMatch::Kind::kFound;
  }
  // Scales the sample to the whole catalog: with 40000 lines and 400 samples the measured time is
  // multiplied by 100.
  double scanSeconds = Seconds(t0) * static_cast<double>(catalog.size()) / static_cast<double>(sample);

  std::printf("files %d, catalog lines %zu\n", files, catalog.size());
  std::printf("shift:            %8.3f s  (rewritten %d)\n", shiftSeconds, shift.rewritten);
  std::printf("re-registration:  %8.3f s  (rewritten %d, skipped %d)\n", reregSeconds,
              rereg.rewritten, rereg.skipped);
  std::printf("lookups by index: %8.3f s for %zu points\n", indexSeconds, catalog.size());
  std::printf("lookups by scan:  %8.3f s for %zu points (estimated from %zu)\n", scanSeconds,
              catalog.size(), sample);
  // Sums the hits of both loops. Printing the sum also keeps the lookups from being dropped as
  // unused work.
  std::printf("(found %zu)\n", found);
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing, so leftover files do not
  // change the exit code.
  fs::remove_all(dir, ec);
  return 0;
}
