// The raster type change of a whole registration file in memory. The
// input's first byte chooses the type code (low three bits, 7 being no
// valid code) and the transparency (bit 3); the rest is the file.
#include <string>
#include <vector>

#include "core/text.h"
#include "core/textfile.h"
#include "fuzz/fuzz_support.h"
#include "tabfile/header_test.h"
#include "tools/raster_type.h"

using namespace planset;

namespace {

void CheckReplaceExtension(std::string_view line, std::string_view ext) {
  std::string out = ReplaceRasterExtension(line, ext);
  // Idempotent: a name that has the extension keeps it.
  FUZZ_CHECK(ReplaceRasterExtension(out, ext) == out);
  if (out == line) return;
  // Only the extension inside the quotes changes: what stands before its dot
  // and from the closing quote on is kept.
  size_t close = line.rfind('"');
  FUZZ_CHECK(close != std::string_view::npos);
  std::string_view tail = line.substr(close);
  FUZZ_CHECK(std::string_view(out).ends_with(tail));
  std::string_view head = std::string_view(out).substr(0, out.size() - tail.size() - ext.size());
  FUZZ_CHECK(std::string_view(out).substr(head.size(), ext.size()) == ext);
  FUZZ_CHECK(!head.empty() && head.back() == '.');
  FUZZ_CHECK(line.starts_with(head));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  RasterTypeChoice choice;
  choice.RasterTypeCode = data[0] & 7;
  choice.Ch1 = (data[0] & 8) != 0;
  std::vector<std::string> in = SplitLines(fuzz::AsText(data + 1, size - 1));
  TransformedLines out = RasterTypeTabLines(in, choice);

  if (in.size() < 6) {
    FUZZ_CHECK(out.result == FileOutcome::kFailed);
    return 0;
  }
  if (!RasterHeaderTest(in, HeaderForm::kSixLines)) {
    FUZZ_CHECK(out.result == FileOutcome::kRefused);
    return 0;
  }
  FUZZ_CHECK(out.result == FileOutcome::kRewritten);

  std::string_view ext = RasterTypeExtension(choice.RasterTypeCode);
  FUZZ_CHECK(ext.empty() == (choice.RasterTypeCode == 0 || choice.RasterTypeCode > 6));
  if (!ext.empty()) CheckReplaceExtension(in[5], ext);

  // Lines 1 to 5 as they were; the File line with its new extension; then
  // the lines up to the first Units line (or all); then the transparency.
  std::vector<std::string> expected(in.begin(), in.begin() + 6);
  if (!ext.empty()) expected[5] = ReplaceRasterExtension(in[5], ext);
  bool units = false;
  for (size_t i = 6; i < in.size() && !units; ++i) {
    expected.push_back(in[i]);
    units = Trim(in[i]).starts_with("Units");
  }
  if (choice.Ch1) {
    expected.push_back("  RasterStyle 4 1");
    expected.push_back("  RasterStyle 7 16777215");
  }
  FUZZ_CHECK(out.lines == expected);

  // With a Units line, a second run gives the same file.
  if (units) {
    TransformedLines again = RasterTypeTabLines(out.lines, choice);
    FUZZ_CHECK(again.result == FileOutcome::kRewritten);
    FUZZ_CHECK(again.lines == out.lines);
  }
  return 0;
}
