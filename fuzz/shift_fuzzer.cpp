// The shift of a whole registration file in memory. The input's first line
// holds the offsets ("dX;dY", read with ReadNumber), the rest is the file.
//
// What a shift promises, checked on its result rather than worked out again:
// a file it rewrites keeps its number of lines and every line that is not a
// control point; each control point moves by the offsets (within the
// rounding of the written numbers) and keeps what follows its ")"; no
// coordinate beyond the range of a number is ever written; the shift by the
// opposite offsets brings the points back; a zero shift of its result
// changes nothing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"
#include "fuzz/fuzz_support.h"
#include "tabfile/control_point.h"
#include "tools/shift.h"

using namespace planset;
using Kind = ControlPointSplit::Kind;

namespace {

// Each written number has at most 15 significant digits: a written value
// lies within a few units of its 15th digit of the sum it stands for, and
// two roundings (there and back) within twice that.
bool Near(double got, double want, double scale) { return std::abs(got - want) <= 1e-13 * scale; }

double Largest(std::initializer_list<double> values) {
  double m = 0;
  for (double v : values) m = std::max(m, std::abs(v));
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FirstLine first = fuzz::CutFirstLine(fuzz::AsText(data, size));
  auto [xText, yText] = fuzz::CutAt(first.line, ';');
  ShiftOffsets offsets = ShiftOffsetsFrom(xText, yText);
  std::vector<std::string> in = SplitLines(first.rest);
  TransformedLines out = ShiftTabLines(in, offsets);

  if (in.size() < 7) {
    FUZZ_CHECK(out.result != FileOutcome::kRewritten);
    return 0;
  }

  // A control point whose coordinate holds no number, or whose shifted
  // coordinate has left the range of a number (or was never in it), cannot
  // be written: such a file is never rewritten.
  bool beyondRange = false;
  bool unsplittable = false;
  for (size_t i = 7; i < in.size(); ++i) {
    ControlPointSplit s = SplitControlPoint(in[i]);
    if (s.kind == Kind::kUnsplittable) unsplittable = true;
    // A coordinate that holds no number, or one too large for a number,
    // refuses the file as well.
    if (s.kind == Kind::kSplit &&
        (!s.point.numbers || !std::isfinite(s.point.groundX + offsets.dY) ||
         !std::isfinite(s.point.groundY + offsets.dX))) {
      beyondRange = true;
    }
  }
  if (beyondRange || unsplittable) FUZZ_CHECK(out.result != FileOutcome::kRewritten);
  if (out.result == FileOutcome::kFailed) {
    // A failure has a line that causes it.
    FUZZ_CHECK(beyondRange || unsplittable);
  }
  if (out.result != FileOutcome::kRewritten) {
    FUZZ_CHECK(out.lines.empty());
    return 0;
  }

  // One line out for every line in; the header as it was but for the Type
  // line, which only loses its blanks and changes its letter case.
  FUZZ_CHECK(out.lines.size() == in.size());
  for (size_t i = 0; i < 6; ++i) FUZZ_CHECK(out.lines[i] == in[i]);
  FUZZ_CHECK(out.lines[6].size() == Trim(in[6]).size());

  std::vector<ControlPointSplit> shifted(in.size());
  for (size_t i = 7; i < in.size(); ++i) {
    ControlPointSplit s = SplitControlPoint(in[i]);
    if (s.kind == Kind::kNotControlPoint) {
      FUZZ_CHECK(out.lines[i] == in[i]);
      continue;
    }
    // Moved by the offsets: dY along the first number, dX along the second.
    ControlPointSplit o = SplitControlPoint(out.lines[i]);
    FUZZ_CHECK(o.kind == Kind::kSplit);
    FUZZ_CHECK(o.point.rest == s.point.rest);
    FUZZ_CHECK(std::isfinite(o.point.groundX) && std::isfinite(o.point.groundY));
    const double x = s.point.groundX + offsets.dY, y = s.point.groundY + offsets.dX;
    FUZZ_CHECK(Near(o.point.groundX, x, Largest({x, s.point.groundX, offsets.dY})));
    FUZZ_CHECK(Near(o.point.groundY, y, Largest({y, s.point.groundY, offsets.dX})));
    shifted[i] = o;
  }

  // The shifted file is a file the shift takes again, and a zero shift of it
  // changes nothing: its numbers are already in their written form.
  TransformedLines again = ShiftTabLines(out.lines, ShiftOffsets{0, 0});
  FUZZ_CHECK(again.result == FileOutcome::kRewritten);
  FUZZ_CHECK(again.lines == out.lines);

  // The opposite shift brings every point back where both ways stay within
  // the range of a number.
  TransformedLines back = ShiftTabLines(out.lines, ShiftOffsets{-offsets.dX, -offsets.dY});
  if (back.result != FileOutcome::kRewritten) return 0;
  FUZZ_CHECK(back.lines.size() == in.size());
  for (size_t i = 7; i < in.size(); ++i) {
    if (shifted[i].kind != Kind::kSplit) {
      FUZZ_CHECK(back.lines[i] == in[i]);
      continue;
    }
    ControlPointSplit s = SplitControlPoint(in[i]);
    ControlPointSplit b = SplitControlPoint(back.lines[i]);
    FUZZ_CHECK(b.kind == Kind::kSplit);
    FUZZ_CHECK(b.point.rest == s.point.rest);
    const ControlPointSplit& o = shifted[i];
    FUZZ_CHECK(Near(b.point.groundX, s.point.groundX,
                    Largest({s.point.groundX, o.point.groundX, offsets.dY})));
    FUZZ_CHECK(Near(b.point.groundY, s.point.groundY,
                    Largest({s.point.groundY, o.point.groundY, offsets.dX})));
  }
  return 0;
}
