// Registration files in the shapes other programs write them, each beside a
// raster made by GDAL: the check reads each as GDAL reads it, the index
// gives each the footprint gdalinfo gives its raster, and the notes say
// which files the bulk tools would leave alone and why.
//
// POSIX only: gdal-bin is run through /bin/sh.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "archive/archive_check.h"
#include "archive/sheet_index.h"
#include "tests/support/process.h"
#include "tests/support/run_context.h"
#include "tests/support/temp_dir.h"

namespace planset::archive {
namespace {

using testsupport::RunProcess;
using testsupport::TempDir;

// One case of the test. Shapes() fills it, and the test writes bytes and a blank raster to disk,
// then compares the check's report, the GeoJSON index and gdalinfo's answer with the remaining
// fields.
struct Shape {
  const char* tab;     // the registration file, relative to the archive, UTF-8
  const char* raster;  // its raster, made by GDAL (empty: none)
  // Pixel size handed to gdal_create. The pixel coordinates inside bytes are written for this
  // size, so the two have to change together.
  int width, height;
  // Stored raw, because the line ends and the code page of the names are part of what a case
  // tests.
  std::string bytes;  // the file as written
  SheetFile::Kind kind;
  // Compared as one string after the test sorts the codes, so several codes must be listed
  // alphabetically, as in "non_standard_extent tools_refuse". Not looked at for a rejected file.
  const char* codes;      // the sheet's problems, their codes joined by " "
  // Compared only when codes contains tools_refuse or when kind is not kSheet. Text put here for
  // any other case would go unchecked.
  const char* detail;     // the tools' refusal, or the reason of a file that is no sheet
  bool gdalGeotransform;  // gdalinfo gives the raster a geotransform
};

// The terminator follows the last line too, so each file built here ends with one. Bytes are
// joined without conversion, which lets one file carry Windows-1251 and another UTF-8.
std::string Lines(const std::vector<std::string>& lines, const char* end) {
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

// Four corner points of an upright sheet: lower-left corner (X northing,
// Y easting), side `side` metres over `w` x `h` pixels.
std::vector<std::string> Corners(double x, double y, double side, int w, int h,
                                 const char* label = "Point") {
  // The default precision of 6 would print 6000250 as 6.00025e+06; 15 digits keep it written out
  // in full.
  auto n = [](double v) {
    std::ostringstream o;
    o.precision(15);
    o << v;
    return o.str();
  };
  std::string W = std::to_string(w), H = std::to_string(h), L = label;
  // The arguments come northing first but the file wants easting first, hence y before x. The
  // points run upper left, upper right, lower right, lower left, and the last has no comma.
  // Corners(6000000, 1404000, 250, 1000, 1000, "Pt") starts with (1404000,6000250) (0,0) Label "Pt
  // 1", the very line the script case expects to see quoted in its refusal.
  return {"(" + n(y) + "," + n(x + side) + ") (0,0) Label \"" + L + " 1\",",
          "(" + n(y + side) + "," + n(x + side) + ") (" + W + ",0) Label \"" + L + " 2\",",
          "(" + n(y + side) + "," + n(x) + ") (" + W + "," + H + ") Label \"" + L + " 3\",",
          "(" + n(y) + "," + n(x) + ") (0," + H + ") Label \"" + L + " 4\""};
}

// Takes its first list by value and extends that copy, so the shared own and tail lists can go
// into nested calls unchanged.
std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The metre sheets start 2000 m apart in easting and are a few hundred metres wide at most, so no
// two touch. A new case needs an easting of its own, since all of them are checked as one archive
// and the test expects no gap between sheets.
std::vector<Shape> Shapes() {
  const std::vector<std::string> own = {"!table", "!version 400", "!charset WindowsCyrillic", "",
                                        "Definition Table"};
  const std::vector<std::string> tail = {"CoordSys NonEarth Units \"m\"", "Units \"m\""};
  std::vector<Shape> s;
  // The system's own: CR LF, a Cyrillic name in Windows-1251.
  s.push_back({"лист.TAB", "лист.tif", 500, 500,
               Lines(Cat(Cat(Cat(own, {"File \"\xEB\xE8\xF1\xF2.tif\"", "Type \"RASTER\""}),
                             Corners(6000000, 1400000, 250, 500, 500)),
                         Cat(tail, {"  RasterStyle 4 1", "  RasterStyle 7 16777215"})),
                     "\r\n"),
               SheetFile::Kind::kSheet, "", "", true});
  // A Western system: WindowsLatin1, its name in Windows-1252.
  s.push_back({"carté.TAB", "carté.tif", 500, 500,
               Lines(Cat(Cat({"!table", "!version 300", "!charset WindowsLatin1", "",
                              "Definition Table", "  File \"cart\xE9.tif\"", "  Type \"RASTER\""},
                             Corners(6000000, 1402000, 250, 500, 500, "Pt")),
                         tail),
                     "\r\n"),
               SheetFile::Kind::kSheet, "tools_refuse", "строка 3 «!charset WindowsLatin1»", true});
  // A script's: LF, no blank line 4, a lower-case extension.
  s.push_back(
      {"script.tab", "script.tif", 1000, 1000,
       Lines(Cat(Cat({"!table", "!version 300", "!charset WindowsCyrillic", "Definition Table",
                      "File \"script.tif\"", "Type \"RASTER\""},
                     Corners(6000000, 1404000, 250, 1000, 1000, "Pt")),
                 tail),
             "\n"),
       SheetFile::Kind::kSheet, "tools_refuse",
       "строка 4 «Definition Table»; строка 5 «File \"script.tif\"»; строка 6 «Type \"RASTER\"»; "
       "строка 7 «(1404000,6000250) (0,0) Label \"Pt 1\",»",
       true});
  // Lower-case keywords, indented, lone CR: the tools take it too.
  s.push_back({"lower.TAB", "lower.tif", 500, 500,
               Lines(Cat(Cat({"!table", "!version 450", "!charset windowscyrillic", "",
                              "  definition table", "  file \"lower.tif\"", "  type \"raster\""},
                             Corners(6000000, 1406000, 250, 500, 500, "label")),
                         {"  coordsys nonearth units \"m\"", "  units \"m\""}),
                     "\r"),
               SheetFile::Kind::kSheet, "", "", true});
  // UTF-8, points inside the image at fractional pixels (0.5 m a pixel).
  s.push_back(
      {"карта.TAB", "карта.tif", 500, 500,
       Lines(
           {"!table", "!version 1050", "!charset UTF-8", "", "Definition Table",
            "File \"карта.tif\"", "Type \"RASTER\"", "(1408010.25,6000240) (20.5,20) Label \"a\",",
            "(1408240,6000240) (480,20) Label \"b\",", "(1408240,6000010.5) (480,479) Label \"c\",",
            "(1408010.25,6000010.5) (20.5,479) Label \"d\"",
            "CoordSys NonEarth Units \"m\" Bounds (0,0) (10000000,10000000)", "Units \"m\""},
           "\r\n"),
       SheetFile::Kind::kSheet, "tools_refuse", "строка 3 «!charset UTF-8»", true});
  // Longitude and latitude, two points, a metadata block, RasterStyle.
  s.push_back({"deg.TAB", "deg.tif", 400, 200,
               Lines(Cat(Cat(own, {"File \"deg.tif\"", "Type \"RASTER\""}),
                         {"(37.5,55.75) (0,0) Label \"nw\",", "(37.7,55.65) (400,200) Label \"se\"",
                          "CoordSys Earth Projection 1, 104", "Units \"degree\"",
                          "  RasterStyle 1 45", "begin_metadata", "\"\\IsReadOnly\" = \"FALSE\"",
                          "\"\\Note\" = \"(1,2) (3,4) Label x\"", "end_metadata"}),
                     "\r\n"),
               SheetFile::Kind::kSheet, "not_metres", "", true});
  // Neutral, !version 1050, three points of a sheet turned by 30 degrees.
  {
    // Half a metre a pixel split along the turned axes: c is about 0.433 and sn is 0.25.
    const double c = std::cos(M_PI / 6) * 0.5, sn = std::sin(M_PI / 6) * 0.5;
    // A column step moves the ground point by (c, sn) and a row step by (sn, -c), two
    // perpendicular steps of equal length. pt(500, 0) thus gives about (1410216.506, 6000375).
    // Each point ends in a comma, the last one included, so this case also covers a comma with no
    // point after it.
    auto pt = [&](double col, double row, const char* label) {
      std::ostringstream o;
      // 17 digits bring a double back exactly when read, so rounding in the text adds nothing to
      // the difference from gdalinfo.
      o.precision(17);
      o << "(" << 1410000 + c * col + sn * row << "," << 6000250 + sn * col - c * row << ") ("
        << col << "," << row << ") Label \"" << label << "\",";
      return o.str();
    };
    s.push_back({"turned.TAB", "turned.tif", 500, 500,
                 Lines({"!table", "!version 1050", "!charset Neutral", "", "Definition Table",
                        "File \"turned.tif\"", "Type \"RASTER\"", pt(0, 0, "a"), pt(500, 0, "b"),
                        pt(0, 500, "c"), "ReadOnly", "CoordSys NonEarth Units \"m\""},
                       "\r\n"),
                 SheetFile::Kind::kSheet, "non_standard_extent tools_refuse",
                 "строка 3 «!charset Neutral»", true});
  }
  // Names relative to the file's directory, with "\" and with "/".
  s.push_back({"sub/back.TAB", "sub/back.tif", 500, 500,
               Lines(Cat(Cat(own, {"File \"..\\sub\\back.tif\"", "Type \"RASTER\""}),
                         Corners(6000000, 1412000, 250, 500, 500)),
                     "\r\n"),
               SheetFile::Kind::kSheet, "", "", true});
  s.push_back({"sub/fwd.TAB", "sub/fwd.tif", 500, 500,
               Lines(Cat(Cat(own, {"File \"../sub/fwd.tif\"", "Type \"RASTER\""}),
                         Corners(6000000, 1414000, 250, 500, 500)),
                     "\r\n"),
               SheetFile::Kind::kSheet, "", "", true});
  // A rubber-sheeted scan: one corner 20 pixels off; GDAL keeps bare
  // control points.
  {
    std::vector<std::string> pts = Corners(6000000, 1416000, 250, 500, 500);
    // Replaces the lower-left corner, whose true pixel is (0,500). The ground position stays as it
    // was, so only the row is off.
    pts[3] = "(1416000,6000000) (0,520) Label \"Point 4\"";
    s.push_back({"rubber.TAB", "rubber.tif", 500, 500,
                 Lines(Cat(Cat(own, {"File \"rubber.tif\"", "Type \"RASTER\""}), pts), "\r\n"),
                 SheetFile::Kind::kSheet, "no_affine non_standard_extent raster_size", "", false});
  }
  // What neither reads.
  s.push_back({"one.TAB", "one.tif", 500, 500,
               Lines(Cat(Cat(own, {"File \"one.tif\"", "Type \"RASTER\""}),
                         {Corners(6000000, 1418000, 250, 500, 500)[0]}),
                     "\r\n"),
               SheetFile::Kind::kUnreadable, "", "точек привязки 1, нужно не меньше двух", false});
  s.push_back({"nolabel.TAB", "nolabel.tif", 500, 500,
               Lines(Cat(own, {"File \"nolabel.tif\"", "Type \"RASTER\"",
                               "(1420000,6000250) (0,0),", "(1420250,6000000) (500,500)"}),
                     "\r\n"),
               SheetFile::Kind::kUnreadable, "", "строка 8: точка привязки без Label", false});
  // All four points are complete, which leaves the absent Type line as the reason. This is the one
  // case expected as kRefused and not kUnreadable.
  s.push_back(
      {"notype.TAB", "notype.tif", 500, 500,
       Lines(Cat(Cat(own, {"File \"notype.tif\""}), Corners(6000000, 1422000, 250, 500, 500)),
             "\r\n"),
       SheetFile::Kind::kRefused, "", "нет строки Type \"RASTER\"", false});
  return s;
}

// Makes a path one word for the shell, whatever spaces or non-ASCII bytes it holds. Nothing is
// escaped, so the path must not itself contain a single quote.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// gdalinfo's corner coordinates of a raster: upper left, upper right, lower
// right, lower left (the footprint's order); none without a geotransform.
std::optional<std::array<GroundPoint, 4>> GdalCorners(const std::string& raster) {
  auto info = RunProcess({"/bin/sh", "-c", "gdalinfo -json " + Quoted(raster) + " 2>/dev/null"});
  EXPECT_EQ(info.status, 0) << raster;
  // Has to come before the corners are read: without a geotransform the corner values would be
  // pixel positions, not ground coordinates.
  if (info.out.find("\"geoTransform\"") == std::string::npos) return std::nullopt;
  std::array<GroundPoint, 4> out;
  const char* keys[] = {"\"upperLeft\"", "\"upperRight\"", "\"lowerRight\"", "\"lowerLeft\""};
  for (size_t k = 0; k < 4; ++k) {
    // Each search restarts at cornerCoordinates, so the order in which gdalinfo prints the corners
    // does not matter; the order of keys decides the result.
    size_t at = info.out.find(keys[k], info.out.find("\"cornerCoordinates\""));
    EXPECT_NE(at, std::string::npos) << raster;
    if (at == std::string::npos) return std::nullopt;
    at = info.out.find('[', at) + 1;
    // strtod skips blanks and line breaks before the number and stops at the comma, so the layout
    // of the JSON array is irrelevant.
    out[k].x = std::strtod(info.out.c_str() + at, nullptr);
    out[k].y = std::strtod(info.out.c_str() + info.out.find(',', at) + 1, nullptr);
  }
  return out;
}

// The footprint the GeoJSON index holds for a registration file: the first
// four points of its ring.
std::optional<Polygon> IndexFootprint(const std::string& json, const std::string& tabPath) {
  // Plain text search, not JSON parsing: it relies on one space after the colon and on the path
  // being written unescaped. An empty index finds nothing and gives nullopt.
  size_t at = json.find("\"tab_path\": \"" + tabPath + "\"");
  if (at == std::string::npos) return std::nullopt;
  // Searching forward from tab_path works because a feature's properties are written ahead of its
  // geometry.
  at = json.find("\"coordinates\"", at);
  if (at == std::string::npos) return std::nullopt;
  // Three brackets open the polygon, its ring and the first point. The pattern is five characters
  // long, so reading starts at offset 5, right at the first x.
  at = json.find("[ [ [", at);
  Polygon ring;
  const char* p = json.c_str() + at + 5;
  for (int k = 0; k < 4; ++k) {
    char* end = nullptr;
    double x = std::strtod(p, &end);
    p = end + 1;  // ","
    double y = std::strtod(p, &end);
    ring.push_back({x, y});
    p = std::strchr(end, '[');
    // A ring that ends early comes back with fewer than four points, which the caller's size check
    // reports.
    if (p == nullptr) break;
    ++p;
  }
  return ring;
}

// Relative to b, the GDAL value: a northing of 6000250 may differ by about 0.006 m and a latitude
// of 55.75 by about 0.00000006 degrees. Below 1 the limit is an absolute 1e-9.
bool Near(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); }

// Writes all shapes into one directory, checks and indexes that archive once, then looks up each
// shape by path and compares it with gdalinfo's view of its raster.
TEST(ArchiveShapes, EachShapeReadAsGdalReadsIt) {
  if (std::system("command -v gdalinfo >/dev/null && command -v gdal_create >/dev/null") != 0) {
    GTEST_SKIP() << "gdal-bin is not installed";
  }
  TempDir dir;
  std::filesystem::create_directory(testsupport::FsPath(dir.Path("sub")));
  const std::vector<Shape> shapes = Shapes();
  for (const Shape& s : shapes) {
    testsupport::WriteBytes(dir.Path(s.tab), s.bytes);
    // No georeferencing option is passed, so a geotransform that gdalinfo reports later can only
    // come from the registration file beside the raster.
    std::string create = "gdal_create -q -of GTiff -outsize " + std::to_string(s.width) + " " +
                         std::to_string(s.height) + " -bands 1 -ot Byte " +
                         Quoted(dir.Path(s.raster));
    ASSERT_EQ(std::system(create.c_str()), 0) << s.raster;
  }
  Result<ArchiveReport> checked = CheckArchive(Context(), {{dir.path()}, true});
  ASSERT_TRUE(checked.ok()) << checked.status().message();
  const ArchiveReport& r = checked.value();
  ASSERT_TRUE(r.rasterSizesRead);

  std::string index;
  // Without index support the string stays empty and the index comparisons below are skipped,
  // while the rest of the test still runs.
  if (SheetIndexAvailable()) {
    Result<RunOutcome> written =
        WriteSheetIndex(Context(), r, dir.Path("index.geojson"), /*inMemory=*/false);
    ASSERT_TRUE(written.ok()) << written.status().message();
    // An ok status alone is not enough here; the run must also have reached its end before the
    // file is read.
    ASSERT_EQ(written.value().end, RunEnd::kCompleted);
    index = testsupport::ReadBytes(dir.Path("index.geojson"));
  }

  for (const Shape& s : shapes) {
    const std::string tabPath = dir.Path(s.tab);
    auto sheet = std::find_if(r.sheets.begin(), r.sheets.end(),
                              [&](const SheetFile& f) { return f.tabPath == tabPath; });
    auto rejected = std::find_if(r.rejected.begin(), r.rejected.end(),
                                 [&](const SheetFile& f) { return f.tabPath == tabPath; });
    // Asked for rejected files as well, so the test also proves that GDAL takes no geotransform
    // from them.
    const auto gdal = GdalCorners(dir.Path(s.raster));
    EXPECT_EQ(gdal.has_value(), s.gdalGeotransform) << s.tab;
    if (s.kind != SheetFile::Kind::kSheet) {
      ASSERT_NE(rejected, r.rejected.end()) << s.tab;
      EXPECT_EQ(rejected->kind, s.kind) << s.tab;
      EXPECT_EQ(rejected->reason, s.detail) << s.tab;
      continue;
    }
    // Adds the rejection reason to the message when the file ended up in the other list.
    ASSERT_NE(sheet, r.sheets.end())
        << s.tab << ": " << (rejected != r.rejected.end() ? rejected->reason : "");
    const size_t i = static_cast<size_t>(sheet - r.sheets.begin());
    std::vector<std::string> codes;
    std::string refusal;
    // problemsOfSheet runs parallel to sheets, and its entries are indexes into the report's
    // common problem list.
    for (size_t k : r.problemsOfSheet[i]) {
      codes.push_back(ProblemCode(r.problems[k].kind));
      if (r.problems[k].kind == ProblemKind::kToolsRefuse) {
        refusal = r.problems[k].detail;
        EXPECT_EQ(ProblemText(r, r.problems[k]),
                  "Инструменты не изменят: " + tabPath + " (" + refusal + ")");
      }
    }
    // Makes the comparison independent of the order in which problems were found. Duplicates stay,
    // so a code reported twice fails the match.
    std::sort(codes.begin(), codes.end());
    std::string joined;
    for (const auto& c : codes) joined += (joined.empty() ? "" : " ") + c;
    EXPECT_EQ(joined, s.codes) << s.tab;
    if (std::string(s.codes).find("tools_refuse") != std::string::npos) {
      EXPECT_EQ(refusal, s.detail) << s.tab;
    }
    EXPECT_EQ(sheet->rasterPath.empty(), false);
    // Both sides are normalised because a name such as ..\sub\back.tif may resolve to a path that
    // still holds "sub/..".
    EXPECT_EQ(std::filesystem::path(testsupport::FsPath(sheet->rasterPath)).lexically_normal(),
              std::filesystem::path(testsupport::FsPath(dir.Path(s.raster))).lexically_normal())
        << s.tab;
    ASSERT_EQ(sheet->footprint.size(), 4u) << s.tab;
    std::optional<Polygon> indexed = IndexFootprint(index, tabPath);
    if (SheetIndexAvailable()) {
      ASSERT_TRUE(indexed.has_value()) << s.tab;
      ASSERT_EQ(indexed->size(), 4u) << s.tab;
    }
    // Of the accepted sheets only the rubber one gets here without GDAL corners; its footprint is
    // checked for size alone.
    if (!gdal) continue;
    // Compared index by index, so a footprint with the right corners in another order, or from
    // another starting corner, fails.
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_TRUE(Near(sheet->footprint[k].x, (*gdal)[k].x) &&
                  Near(sheet->footprint[k].y, (*gdal)[k].y))
          << s.tab << " corner " << k << ": " << sheet->footprint[k].x << " "
          << sheet->footprint[k].y << " gdalinfo " << (*gdal)[k].x << " " << (*gdal)[k].y;
      if (indexed) {
        EXPECT_TRUE(Near((*indexed)[k].x, (*gdal)[k].x) && Near((*indexed)[k].y, (*gdal)[k].y))
            << s.tab << " index corner " << k;
      }
    }
  }
  // The rubber sheet's problem names its largest miss in pixels.
  auto rubber = std::find_if(r.problems.begin(), r.problems.end(),
                             [](const Problem& p) { return p.kind == ProblemKind::kNoAffine; });
  ASSERT_NE(rubber, r.problems.end());
  // A least-squares affine fit over the four corners of a square spreads one corner's 20-pixel
  // error evenly, 20 / 4 = 5 pixels at each, which is the figure looked for.
  EXPECT_NE(ProblemText(r, *rubber).find("наибольшее отклонение 5"), std::string::npos)
      << ProblemText(r, *rubber);
  // Degrees get no grid check: no gap, no off-grid corner, no extent note.
  for (const Problem& p : r.problems) {
    // The loop covers the whole report, so the metre sheets are held to this too.
    EXPECT_NE(p.kind, ProblemKind::kGap);
    EXPECT_NE(p.kind, ProblemKind::kOffGrid);
  }
}

}  // namespace
}  // namespace planset::archive
#endif  // _WIN32
