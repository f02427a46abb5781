#include "tools/shift.h"

#include <cmath>
#include <memory>

#include "core/encoding.h"
#include "core/numbers.h"
#include "core/text.h"
#include "tabfile/control_point.h"
#include "tabfile/header_test.h"
#include "tools/tab_run.h"

namespace planset {

ShiftOffsets ShiftOffsetsFrom(std::string_view xText, std::string_view yText) {
  return ShiftOffsets{ReadNumber(xText), ReadNumber(yText)};
}

bool ShiftTransform::TakeHeader(std::vector<std::string>& header) {
  header[6] = UpperCp1251(Trim(header[6]));
  refusal_ = RasterHeaderRefusal(header, HeaderForm::kSevenLines);
  return refusal_.empty();
}

BodyStep ShiftTransform::TakeLine(std::string_view line, std::string& out) {
  ControlPointSplit split = SplitControlPoint(line);
  switch (split.kind) {
    case ControlPointSplit::Kind::kNotControlPoint:
      return BodyStep::kWriteUnchanged;
    case ControlPointSplit::Kind::kUnsplittable:
      return BodyStep::kFail;
    case ControlPointSplit::Kind::kSplit:
      break;
  }
  // A coordinate that is no number, or one beyond what a double holds,
  // would come out as the offset alone: the file is left as it is.
  if (!split.point.numbers) {
    reason_ = "координата контрольной точки - не число или вне пределов числа";
    return BodyStep::kFail;
  }
  double groundX = split.point.groundX + offsets_.dY;
  double groundY = split.point.groundY + offsets_.dX;
  // A sum beyond the range of a number (1E+308 shifted by 1E+308) has no
  // text that reads back: the file is left as it is.
  if (!std::isfinite(groundX) || !std::isfinite(groundY)) {
    reason_ = "сдвинутая координата вне пределов числа";
    return BodyStep::kFail;
  }
  out = JoinControlPoint(groundX, groundY, split.point.rest);
  return BodyStep::kWrite;
}

TransformedLines ShiftTabLines(const std::vector<std::string>& lines, ShiftOffsets offsets) {
  ShiftTransform transform(offsets);
  return TransformTabLines(lines, transform);
}

TabRunResult RunShift(RunContext& context, const std::vector<std::string>& paths,
                      ShiftOffsets offsets, const TabRunPolicy& policy) {
  TabRun run;
  run.transform = [offsets] { return std::make_unique<ShiftTransform>(offsets); };
  run.policy = policy;
  return RunTabRewrites(context, paths, run);
}

}  // namespace planset
