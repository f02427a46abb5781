// Taking a control-point line apart and putting it together again.
#include <cmath>
#include <string>

#include "core/numbers.h"
#include "core/text.h"
#include "fuzz/fuzz_support.h"
#include "tabfile/control_point.h"

using namespace planset;
using Kind = ControlPointSplit::Kind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line = fuzz::AsText(data, size);
  ControlPointSplit split = SplitControlPoint(line);

  std::string_view trimmed = Trim(line);
  bool point = !trimmed.empty() && trimmed.front() == '(';
  if (!point) {
    FUZZ_CHECK(split.kind == Kind::kNotControlPoint);
    return 0;
  }
  bool splittable =
      line.find(',') != std::string_view::npos && line.find(')') != std::string_view::npos;
  FUZZ_CHECK(split.kind == (splittable ? Kind::kSplit : Kind::kUnsplittable));
  if (!splittable) return 0;

  const ControlPoint& p = split.point;
  FUZZ_CHECK(std::isfinite(p.groundX) && std::isfinite(p.groundY));
  // The rest is every character after the first ")", unchanged.
  FUZZ_CHECK(p.rest == line.substr(line.find(')') + 1));

  // The joined line is a control point again with the same parts: the numbers
  // in the form NumberText gives them, the rest as it was.
  std::string joined = JoinControlPoint(p.groundX, p.groundY, p.rest);
  FUZZ_CHECK(joined.front() == '(');
  ControlPointSplit again = SplitControlPoint(joined);
  FUZZ_CHECK(again.kind == Kind::kSplit);
  FUZZ_CHECK(NumberText(again.point.groundX) == NumberText(p.groundX));
  FUZZ_CHECK(NumberText(again.point.groundY) == NumberText(p.groundY));
  FUZZ_CHECK(again.point.rest == p.rest);
  // Joining what was read from a joined line changes nothing any more.
  FUZZ_CHECK(JoinControlPoint(again.point.groundX, again.point.groundY, again.point.rest) ==
             joined);
  return 0;
}
