// Taking a control-point line of a registration file apart and putting it
// together again, the way the shift and the raster type change do.
//
// A control-point line is one whose first character after trimming is "(".
// Its parts, all taken from the untrimmed line:
//   ground x  ReadNumber of the text strictly between the first "(" and the
//             first "," (MapInfo's x: the easting, the main window's Y);
//   ground y  ReadNumber of the text after that first ",", up to the ")"
//             that closes the pair (MapInfo's y: the northing, X);
//   rest      every character after the first ")" of the line, unchanged.
// Blanks before the "(" belong to no part.
#pragma once

#include <string>
#include <string_view>

namespace planset {

struct ControlPoint {
  double groundX = 0;
  double groundY = 0;
  std::string rest;
  // Both coordinates hold a number a double can hold (HoldsNumber) and no
  // NUL byte; when not, the one that does not reads as 0 (or as far as it
  // goes).
  bool numbers = true;
};

struct ControlPointSplit {
  enum class Kind {
    kNotControlPoint,  // the trimmed line does not begin with "("
    kUnsplittable,     // it does, but holds no "," or no ")"
    kSplit,            // `point` holds its parts
  };
  Kind kind = Kind::kNotControlPoint;
  ControlPoint point;
};

// Lines are Windows-1251 bytes without terminator. Never fails on any input.
ControlPointSplit SplitControlPoint(std::string_view line);

// "(" + NumberText(groundX) + "," + NumberText(groundY) + ")" + rest; no
// blank added anywhere.
std::string JoinControlPoint(double groundX, double groundY, std::string_view rest);

}  // namespace planset
