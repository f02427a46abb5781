// The catalog lookup on any catalog: CatalogIndex::Find gives the answer of
// the scan from the top (FindInCatalogLines) for every point asked, and a
// catalog line is taken apart by the number of its fields.
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/textfile.h"
#include "fuzz/fuzz_support.h"
#include "tools/catalog_index.h"

using namespace planset;
using Shape = CatalogLine::Shape;

namespace {

// The fields of a line: runs of characters other than blanks and tabs.
size_t FieldCount(std::string_view line) {
  size_t count = 0;
  bool in = false;
  for (char c : line) {
    bool sep = c == ' ' || c == '\t';
    if (!sep && !in) ++count;
    in = !sep;
  }
  return count;
}

void CheckShape(std::string_view line, const CatalogLine& c) {
  size_t fields = FieldCount(line);
  Shape expected = fields <= 1   ? Shape::kPassedOver
                   : fields <= 3 ? Shape::kShort
                   : fields == 4 ? Shape::kFourFields
                                 : Shape::kFull;
  FUZZ_CHECK(c.shape == expected);
  FUZZ_CHECK(!fuzz::SameBits(c.oldX, -0.0) && !fuzz::SameBits(c.oldY, -0.0));
  if (c.shape == Shape::kFull) {
    FUZZ_CHECK(!c.newX.empty() && !c.newY.empty());
    FUZZ_CHECK(c.newX.find_first_of(" \t") == std::string::npos);
    FUZZ_CHECK(c.newY.front() != ' ' && c.newY.back() != ' ');
  }
}

void CheckAgree(const CatalogIndex& index, const std::vector<std::string>& lines, double northing,
                double easting) {
  CatalogMatch fast = index.Find(northing, easting);
  CatalogMatch scan = FindInCatalogLines(lines, northing, easting);
  FUZZ_CHECK(fast.kind == scan.kind);
  FUZZ_CHECK(fast.newX == scan.newX);
  FUZZ_CHECK(fast.newY == scan.newY);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines = SplitLines(fuzz::AsText(data, size));
  CatalogIndex index = CatalogIndex::FromLines(lines);
  FUZZ_CHECK(index.lineCount() == lines.size());

  // The points asked: those the catalog's lines name (so that lines apply),
  // near misses, and the two zeros.
  std::vector<std::pair<double, double>> points = {{0.0, 0.0}, {-0.0, -0.0}, {0.0, -0.0}};
  for (size_t i = 0; i < lines.size() && i < 64; ++i) {
    CatalogLine c = ParseCatalogLine(lines[i]);
    CheckShape(lines[i], c);
    points.push_back({c.oldX, c.oldY});
    points.push_back({-c.oldX, c.oldY});
    points.push_back({c.oldX, c.oldY + 1});
    points.push_back({c.oldY, c.oldX});
    points.push_back({ReadNumber(lines[i]), c.oldY});
  }
  for (const auto& [n, e] : points) CheckAgree(index, lines, n, e);
  return 0;
}
