// The catalog lines of a whole registration file in memory.
#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "core/textfile.h"
#include "fuzz/fuzz_support.h"
#include "tools/catalog_export.h"

using namespace planset;

namespace {

// The raster name the export writes for a header: the catalog line of a
// file with that header and the one point "(1,2)" is the name and " 2 1".
std::string NameFor(const std::vector<std::string>& in) {
  std::vector<std::string> probe(in.begin(), in.begin() + 7);
  probe.push_back("(1,2)");
  CatalogLinesResult r = CatalogLinesOf(probe);
  FUZZ_CHECK(r.kind == FilePointsKind::kPoints && r.lines.size() == 1);
  FUZZ_CHECK(r.lines[0].ends_with(" 2 1"));
  return r.lines[0].substr(0, r.lines[0].size() - 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> in = SplitLines(fuzz::AsText(data, size));
  CatalogLinesResult out = CatalogLinesOf(in);

  // The trimmed lines after line 7 that hold a "(": the control points.
  std::vector<std::string_view> points;
  for (size_t i = 7; i < in.size(); ++i) {
    std::string_view t = Trim(in[i]);
    if (t.find('(') != std::string_view::npos) points.push_back(t);
  }
  FUZZ_CHECK(out.lines.size() <= points.size());

  if (in.size() < 7 || Trim(in[5]).size() < 7) {
    FUZZ_CHECK(out.kind == FilePointsKind::kError && out.lines.empty());
    return 0;
  }
  if (!UpperEquals(Trim(in[6]), "TYPE \"RASTER\"")) {
    FUZZ_CHECK(out.kind == FilePointsKind::kNotRaster && out.lines.empty());
    return 0;
  }
  FUZZ_CHECK(out.kind != FilePointsKind::kNotRaster);
  if (out.kind == FilePointsKind::kPoints) FUZZ_CHECK(out.lines.size() == points.size());
  if (out.kind == FilePointsKind::kError) FUZZ_CHECK(out.lines.size() < points.size());

  // Line k: the name, a blank, the northing, a blank, the easting. The
  // easting is the point line's text from its second character up to its
  // first ","; the northing stands after that comma, trimmed, up to a ")".
  std::string name = NameFor(in);
  for (size_t k = 0; k < out.lines.size(); ++k) {
    std::string_view l = out.lines[k];
    std::string_view t = points[k];
    size_t comma = t.find(',');
    FUZZ_CHECK(comma != std::string_view::npos);
    std::string_view easting = comma >= 1 ? t.substr(1, comma - 1) : std::string_view();
    FUZZ_CHECK(l.starts_with(name + " "));
    FUZZ_CHECK(l.size() >= name.size() + 2 + easting.size());
    FUZZ_CHECK(l.ends_with(std::string(" ") + std::string(easting)));
    std::string_view northing =
        l.substr(name.size() + 1, l.size() - name.size() - 2 - easting.size());
    FUZZ_CHECK(Trim(northing) == northing);
    FUZZ_CHECK(northing.find(')') == std::string_view::npos);
    std::string_view after = Trim(t.substr(comma + 1));
    FUZZ_CHECK(after.starts_with(northing));
    FUZZ_CHECK(Trim(after.substr(northing.size())).starts_with(")"));
  }

  // Cutting the file after its last line keeps the catalog lines before.
  if (out.kind == FilePointsKind::kPoints && in.size() > 7) {
    std::vector<std::string> cut(in.begin(), in.end() - 1);
    CatalogLinesResult shorter = CatalogLinesOf(cut);
    FUZZ_CHECK(shorter.kind == FilePointsKind::kPoints);
    FUZZ_CHECK(shorter.lines.size() <= out.lines.size());
    FUZZ_CHECK(std::equal(shorter.lines.begin(), shorter.lines.end(), out.lines.begin()));
  }
  return 0;
}
