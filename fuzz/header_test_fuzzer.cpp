// The header test on any lines: its two forms agree with one another, and
// letter case, blanks around the keywords and lines after the header do not
// change the answer.
#include <string>
#include <vector>

#include "core/encoding.h"
#include "core/textfile.h"
#include "fuzz/fuzz_support.h"
#include "tabfile/header_test.h"

using namespace planset;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines = SplitLines(fuzz::AsText(data, size));
  bool six = RasterHeaderTest(lines, HeaderForm::kSixLines);
  bool seven = RasterHeaderTest(lines, HeaderForm::kSevenLines);
  FUZZ_CHECK(!seven || six);
  if (lines.size() < 6) FUZZ_CHECK(!six);
  if (lines.size() < 7) FUZZ_CHECK(!seven);
  if (lines.size() < 6) return 0;

  // Only the form's own lines count.
  std::vector<std::string> head(lines.begin(), lines.begin() + 6);
  FUZZ_CHECK(RasterHeaderTest(head, HeaderForm::kSixLines) == six);
  if (lines.size() >= 7) {
    head.push_back(lines[6]);
    FUZZ_CHECK(RasterHeaderTest(head, HeaderForm::kSevenLines) == seven);
  }

  // Any letter case passes alike.
  std::vector<std::string> upper = head;
  for (auto& l : upper) l = UpperCp1251(l);
  FUZZ_CHECK(RasterHeaderTest(upper, HeaderForm::kSixLines) == six);
  if (head.size() == 7) FUZZ_CHECK(RasterHeaderTest(upper, HeaderForm::kSevenLines) == seven);

  // Blanks around every line but the empty fourth change nothing.
  std::vector<std::string> padded = head;
  for (size_t i = 0; i < padded.size(); ++i) {
    if (i != 3) padded[i] = "  " + padded[i] + " ";
  }
  FUZZ_CHECK(RasterHeaderTest(padded, HeaderForm::kSixLines) == six);
  if (head.size() == 7) FUZZ_CHECK(RasterHeaderTest(padded, HeaderForm::kSevenLines) == seven);

  // A fourth line that holds anything at all fails both forms.
  std::vector<std::string> blank4 = head;
  blank4[3] += " ";
  FUZZ_CHECK(!RasterHeaderTest(blank4, HeaderForm::kSixLines));
  if (head.size() == 7) FUZZ_CHECK(!RasterHeaderTest(blank4, HeaderForm::kSevenLines));
  return 0;
}
