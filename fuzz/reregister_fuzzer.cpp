// The re-registration of a whole registration file in memory. The input's
// first byte gives the number of catalog lines (0 to 15) that follow it; the
// remaining lines are the registration file.
#include <string>
#include <vector>

#include "core/encoding.h"
#include "core/text.h"
#include "core/textfile.h"
#include "fuzz/fuzz_support.h"
#include "tools/catalog_index.h"
#include "tools/reregister.h"

using namespace planset;

namespace {

constexpr std::string_view kPlanLine = "CoordSys NonEarth Units \"m\"";

bool IsRasterLine7(std::string_view line) {
  return line.size() >= 7 && UpperCp1251(line.substr(line.size() - 7)) == "RASTER\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<std::string> all = SplitLines(fuzz::AsText(data + 1, size - 1));
  size_t n = std::min<size_t>(data[0] % 16, all.size());
  std::vector<std::string> catalogLines(all.begin(), all.begin() + n);
  std::vector<std::string> in(all.begin() + n, all.end());
  CatalogIndex catalog = CatalogIndex::FromLines(catalogLines);

  auto rewritten = [](const ReregisteredLines& r) {
    return r.report.outcome == FileOutcome::kRewritten;
  };
  auto tooShort = [](const ReregisteredLines& r) {
    return r.report.outcome == FileOutcome::kSkipped &&
           r.report.status.message() == "в файле меньше семи строк";
  };
  auto notRaster = [](const ReregisteredLines& r) {
    return r.report.outcome == FileOutcome::kSkipped && r.report.status.ok();
  };
  auto badPointLine = [](const ReregisteredLines& r) {
    return r.report.outcome == FileOutcome::kSkipped &&
           r.report.status.message() == "строку точки не разобрать";
  };
  auto catalogError = [](const ReregisteredLines& r) {
    return r.report.outcome == FileOutcome::kCatalogError;
  };

  ReregisteredLines out = ReregisterTabLines(in, catalog);
  if (in.size() < 7) {
    FUZZ_CHECK(tooShort(out));
    return 0;
  }
  if (!IsRasterLine7(in[6])) {
    FUZZ_CHECK(notRaster(out));
    return 0;
  }
  // Neither too short, nor no raster table, nor a read error.
  FUZZ_CHECK(rewritten(out) || badPointLine(out) || catalogError(out));

  // Lines 1 to 7 are copied first, then one line out for each line in.
  FUZZ_CHECK(out.lines.size() >= 7 && out.lines.size() <= in.size());
  for (size_t i = 0; i < 7; ++i) FUZZ_CHECK(out.lines[i] == in[i]);
  if (rewritten(out)) FUZZ_CHECK(out.lines.size() == in.size());

  // Each line either stays, becomes the plan coordinate system line, or is a
  // point with new coordinates: two blanks, "(", and the trimmed line from
  // its first blank on at the end.
  for (size_t i = 7; i < out.lines.size(); ++i) {
    const std::string& o = out.lines[i];
    if (o == in[i] || o == kPlanLine) continue;
    std::string_view t = Trim(in[i]);
    FUZZ_CHECK(t.find('(') != std::string_view::npos);
    size_t blank = t.find(' ');
    FUZZ_CHECK(blank != std::string_view::npos);
    FUZZ_CHECK(o.starts_with("  ("));
    FUZZ_CHECK(std::string_view(o).ends_with(t.substr(blank)));
  }

  // Without a catalog no point changes: only coordinate system lines do, and
  // a catalog format error cannot happen.
  ReregisteredLines plain = ReregisterTabLines(in, CatalogIndex());
  FUZZ_CHECK(!catalogError(plain));
  for (size_t i = 7; i < plain.lines.size(); ++i) {
    FUZZ_CHECK(plain.lines[i] == in[i] || plain.lines[i] == kPlanLine);
  }
  // The catalog can only stop a file that the empty catalog lets through.
  if (rewritten(out)) FUZZ_CHECK(rewritten(plain));
  if (rewritten(plain)) FUZZ_CHECK(rewritten(out) || catalogError(out) || badPointLine(out));
  return 0;
}
