// The reader of any raster registration file, whoever wrote it: the
// archive's reading (check, index, sheet map), which takes every file that
// GDAL takes as the georeferencing of its raster.
//
// A line is split into words at blanks, tabs, "(", ")", "," and ";", a
// double-quoted text being one word (without its quotes); keywords are
// compared in any letter case. Lines may be indented; the blank line after
// the "!" lines is not needed; the "!version" may be any; "!charset" names
// the character set of the File line's name (core/charset.h; without the
// line, or for a set MapInfo does not know, Neutral). Read are:
//   Definition Table, Type "RASTER"   the file is a raster table
//   File "name"                       the raster's name (between the first
//                                     and the last double quote)
//   a control point                   after both of the above: a line whose
//                                     fifth word is Label, its first four
//                                     the ground x, ground y, column, row
//   Units "u" and CoordSys ...        the ground coordinates' unit
// Everything else is passed over: RasterStyle, ReadOnly, the lines between
// begin_metadata and end_metadata, lines of no known kind. A line that
// begins with "(" but is no control point by these rules is remembered, so
// that a file with too few points can say which line it could not read.
//
// Beside that, the header test of the bulk tools (RasterHeaderTest, seven
// lines): which of the first seven lines make the tools refuse the file.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace planset {

struct RasterTabPoint {
  double x = 0, y = 0;         // ground: MapInfo's (x, y), easting and northing for metres
  double column = 0, row = 0;  // pixel position from the upper-left corner, fractional allowed
  size_t line = 0;             // 1-based
  std::string label;           // UTF-8
};

struct RasterTab {
  // Empty when the file is a raster registration file that could be read;
  // else the reason, in Russian, and the line it concerns (0: the file as a
  // whole).
  std::string fault;
  size_t faultLine = 0;
  // The file is no raster table at all (a data table, say): not a
  // registration file. Set with `fault`.
  bool notRaster = false;

  std::string charset;     // as the !charset line names it; empty without one
  std::string rasterName;  // UTF-8
  std::vector<RasterTabPoint> points;
  std::string units;   // as the file names it ("m", "degree", ...); "m" when it names none
  bool metres = true;  // the unit is the metre

  // Empty when the bulk tools take the file; else the lines their header
  // test fails on: "строка 3 «!charset WindowsLatin1»; ..." (or "в файле
  // меньше семи строк").
  std::string toolsRefusal;
};

// Takes a file's lines one at a time (bytes, without terminators).
class RasterTabReader {
 public:
  void Line(std::string_view line);
  // The file after its last line. The reader starts afresh after it.
  RasterTab Finish();

 private:
  RasterTab tab_;
  size_t lineNo_ = 0;
  std::array<std::string, 7> header_;  // the first seven lines, for the tools' test
  size_t headerLines_ = 0;
  std::string rawName_;
  size_t fileLine_ = 0;
  bool nameQuoted_ = false;
  bool definition_ = false;
  bool raster_ = false;
  bool inMetadata_ = false;
  std::string explicitUnits_, coordSysUnits_;
  size_t firstOddLine_ = 0;  // a "(" line that is no control point
  std::string oddReason_;
  size_t typeLine_ = 0;  // a Type line other than RASTER
  std::string typeText_;
  // The code page of the last file's !charset, kept from file to file.
  bool pageKnown_ = false;
  std::string pageCharset_;
  int page_ = 0;
};

RasterTab ReadRasterTabLines(const std::vector<std::string>& lines);

}  // namespace planset
