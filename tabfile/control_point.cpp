#include "tabfile/control_point.h"

#include "core/numbers.h"
#include "core/text.h"

namespace planset {

ControlPointSplit SplitControlPoint(std::string_view line) {
  ControlPointSplit out;
  std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '(') return out;
  size_t open = line.find('(');
  size_t comma = line.find(',');
  size_t close = line.find(')');
  if (comma == std::string_view::npos || close == std::string_view::npos) {
    out.kind = ControlPointSplit::Kind::kUnsplittable;
    return out;
  }
  out.kind = ControlPointSplit::Kind::kSplit;
  // The first "(" is the first character that is not a blank, so it stands
  // before the first ",".
  std::string_view xText = line.substr(open + 1, comma - open - 1);
  std::string_view afterComma = line.substr(comma + 1);
  std::string_view yText = afterComma.substr(0, afterComma.find(')'));
  out.point.groundX = ReadNumber(xText);
  out.point.groundY = ReadNumber(yText);
  // A NUL byte ends the number where a reader of C strings stops ("10\0 00"
  // would read as 10): a coordinate holding one is not a number.
  out.point.numbers = HoldsNumber(xText) && HoldsNumber(yText) &&
                      xText.find('\0') == std::string_view::npos &&
                      yText.find('\0') == std::string_view::npos;
  out.point.rest = std::string(line.substr(close + 1));
  return out;
}

std::string JoinControlPoint(double groundX, double groundY, std::string_view rest) {
  std::string out = "(";
  out += NumberText(groundX);
  out += ',';
  out += NumberText(groundY);
  out += ')';
  out += rest;
  return out;
}

}  // namespace planset
