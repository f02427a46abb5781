// The shift of a whole registration file in memory. The input's first line
// holds the offsets ("dX;dY", read with ReadNumber), the rest is the file.
#include <string>
#include <vector>

#include "core/encoding.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/textfile.h"
#include "fuzz/fuzz_support.h"
#include "tabfile/control_point.h"
#include "tabfile/header_test.h"
#include "tools/shift.h"

using namespace planset;
using Kind = ControlPointSplit::Kind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FirstLine first = fuzz::CutFirstLine(fuzz::AsText(data, size));
  auto [xText, yText] = fuzz::CutAt(first.line, ';');
  ShiftOffsets offsets = ShiftOffsetsFrom(xText, yText);
  std::vector<std::string> in = SplitLines(first.rest);
  TransformedLines out = ShiftTabLines(in, offsets);

  if (in.size() < 7) {
    FUZZ_CHECK(out.result == RewriteResult::kFailed);
    return 0;
  }
  std::vector<std::string> header(in.begin(), in.begin() + 7);
  header[6] = UpperCp1251(Trim(header[6]));
  if (!RasterHeaderTest(header, HeaderForm::kSevenLines)) {
    FUZZ_CHECK(out.result == RewriteResult::kRefused);
    return 0;
  }
  bool splittable = true;
  for (size_t i = 7; i < in.size(); ++i) {
    if (SplitControlPoint(in[i]).kind == Kind::kUnsplittable) splittable = false;
  }
  FUZZ_CHECK(out.result == (splittable ? RewriteResult::kRewritten : RewriteResult::kFailed));
  if (!splittable) {
    FUZZ_CHECK(out.lines.empty());
    return 0;
  }

  // One line out for every line in; the header as it was but for the Type
  // line; every line that is no control point exactly as it was; every
  // control point moved by the offsets.
  FUZZ_CHECK(out.lines.size() == in.size());
  for (size_t i = 0; i < 6; ++i) FUZZ_CHECK(out.lines[i] == in[i]);
  FUZZ_CHECK(out.lines[6] == header[6]);
  for (size_t i = 7; i < in.size(); ++i) {
    ControlPointSplit s = SplitControlPoint(in[i]);
    if (s.kind == Kind::kNotControlPoint) {
      FUZZ_CHECK(out.lines[i] == in[i]);
      continue;
    }
    FUZZ_CHECK(out.lines[i] == JoinControlPoint(s.point.groundX + offsets.dY,
                                                s.point.groundY + offsets.dX, s.point.rest));
  }

  // The shifted file is a file the shift takes again, and a zero shift of it
  // changes nothing: its numbers are already in NumberText form.
  TransformedLines again = ShiftTabLines(out.lines, ShiftOffsets{0, 0});
  FUZZ_CHECK(again.result == RewriteResult::kRewritten);
  FUZZ_CHECK(again.lines == out.lines);
  return 0;
}
