#include "archive/sheet_file.h"

#include <algorithm>
#include <cstddef>
#include <array>
#include <cmath>

#include "core/encoding.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "tabfile/control_point.h"
#include "tabfile/header_test.h"

namespace planset::archive {
namespace {

constexpr std::array<int, 4> kSides = {250, 500, 1000, 2000};

// Header lines that pass the test, one by one, to find the failing lines of
// a refused header with the test itself.
const std::array<std::string, 7> kPassingHeader = {
    "!table", "!version 400", "!charset WindowsCyrillic", "", "Definition Table", "File \"a\"",
    "Type \"RASTER\""};

const std::array<const char*, 7> kLineWants = {
    "«!table»", "«!version ...»", "«!charset WindowsCyrillic»", "пустая",
    "«Definition Table»", "«File ...»", "«Type \"RASTER\"»"};

// Which of the seven header lines make the test refuse: each line tried in
// a header whose other lines pass.
std::string RefusalReason(const std::vector<std::string>& header) {
  std::string reason;
  for (size_t i = 0; i < kPassingHeader.size(); ++i) {
    std::vector<std::string> probe(kPassingHeader.begin(), kPassingHeader.end());
    probe[i] = header[i];
    if (RasterHeaderTest(probe, HeaderForm::kSevenLines)) continue;
    if (!reason.empty()) reason += "; ";
    reason += "строка " + std::to_string(i + 1) + " не " + kLineWants[i];
  }
  return reason;
}

// The name between the first and the last double quote; none without two.
std::optional<std::string> QuotedName(std::string_view line) {
  size_t open = line.find('"');
  size_t close = line.rfind('"');
  if (open == std::string_view::npos || close == open) return std::nullopt;
  return Cp1251ToUtf8(line.substr(open + 1, close - open - 1));
}

// The pixel pair at the start of a control point's rest: blanks, "(",
// column, ",", row, ")".
std::optional<std::pair<double, double>> PixelPair(std::string_view rest) {
  rest = Trim(rest);
  if (rest.empty() || rest[0] != '(') return std::nullopt;
  size_t comma = rest.find(',');
  size_t close = rest.find(')');
  if (comma == std::string_view::npos || close == std::string_view::npos || close < comma) {
    return std::nullopt;
  }
  return std::pair{ReadNumber(rest.substr(1, comma - 1)),
                   ReadNumber(rest.substr(comma + 1, close - comma - 1))};
}

bool Near(double a, double b) { return std::abs(a - b) <= kTolerance; }

// Takes a file's lines one at a time.
class SheetBuilder {
 public:
  explicit SheetBuilder(const std::string& tabPath) { sheet_.tabPath = tabPath; }

  // The first seven lines (fewer when the file is shorter). False when the
  // file is no sheet; the rest need not be read.
  bool Header(const std::vector<std::string>& header) {
    if (header.size() >= 6 && UpperStartsWith(Trim(header[5]), 4, "FILE")) {
      if (auto name = QuotedName(header[5])) SetRaster(*name);
    }
    if (header.size() < 7) return Refuse("в файле меньше семи строк");
    if (!RasterHeaderTest(header, HeaderForm::kSevenLines)) return Refuse(RefusalReason(header));
    if (sheet_.rasterName.empty()) return Fail("в строке File нет имени растра в кавычках");
    return true;
  }

  bool Line(std::string_view line) {
    ++lineNo_;
    ControlPointSplit split = SplitControlPoint(line);
    if (split.kind == ControlPointSplit::Kind::kNotControlPoint) return true;
    if (split.kind == ControlPointSplit::Kind::kUnsplittable) {
      return Fail("строка " + std::to_string(lineNo_) + ": точку привязки не разобрать");
    }
    auto pixel = PixelPair(split.point.rest);
    if (!pixel) return Fail("строка " + std::to_string(lineNo_) + ": у точки привязки нет пикселов");
    sheet_.points.push_back({{split.point.groundX, split.point.groundY}, pixel->first, pixel->second});
    return true;
  }

  SheetFile Finish() {
    if (failed_) return std::move(sheet_);
    if (sheet_.points.size() < 4) {
      Fail("точек привязки " + std::to_string(sheet_.points.size()) + ", нужно не меньше четырёх");
      return std::move(sheet_);
    }
    sheet_.kind = SheetFile::Kind::kSheet;
    PlaceSheet(sheet_);
    return std::move(sheet_);
  }

  SheetFile Unreadable(const std::string& why) {
    Fail(why);
    return std::move(sheet_);
  }

 private:
  void SetRaster(const std::string& name) {
    sheet_.rasterName = name;
    sheet_.rasterPath = RasterPathFor(sheet_.tabPath, name);
  }
  bool Refuse(std::string why) {
    Fail(std::move(why));
    sheet_.kind = SheetFile::Kind::kRefused;
    return false;
  }
  bool Fail(std::string why) {
    sheet_.kind = SheetFile::Kind::kUnreadable;
    sheet_.reason = std::move(why);
    failed_ = true;
    return false;
  }

  SheetFile sheet_;
  size_t lineNo_ = 7;
  bool failed_ = false;
};

}  // namespace

int ScaleOfSide(int side) {
  switch (side) {
    case 250: return 500;
    case 500: return 1000;
    case 1000: return 2000;
    case 2000: return 5000;
    default: return 0;
  }
}

std::string RasterPathFor(const std::string& tabPath, const std::string& rasterName) {
  std::string name = rasterName;
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!name.empty() && name[0] == '/') return name;
  std::string_view tabName = FileNamePart(tabPath);
  std::string dir = tabPath.substr(0, tabPath.size() - tabName.size());
  if (name.size() >= 2 && name[1] == ':') name = std::string(FileNamePart(name));
  return dir + name;
}

void PlaceSheet(SheetFile& sheet) {
  double maxColumn = 0, maxRow = 0;
  for (const ControlPair& p : sheet.points) {
    maxColumn = std::max(maxColumn, p.column);
    maxRow = std::max(maxRow, p.row);
  }
  sheet.width = sheet.pointsWidth = maxColumn;
  sheet.height = sheet.pointsHeight = maxRow;
  if (sheet.rasterSize && sheet.rasterSize->width > 0 && sheet.rasterSize->height > 0) {
    sheet.width = static_cast<double>(sheet.rasterSize->width);
    sheet.height = static_cast<double>(sheet.rasterSize->height);
  }
  auto fit = FitAffine(sheet.points);
  if (!fit || sheet.width <= 0 || sheet.height <= 0) {
    sheet.kind = SheetFile::Kind::kUnreadable;
    sheet.reason = "пиксельные координаты точек привязки лежат на одной прямой";
    return;
  }
  sheet.fit = *fit;
  const double w = sheet.width, h = sheet.height;
  sheet.footprint = {fit->Map(0, 0), fit->Map(w, 0), fit->Map(w, h), fit->Map(0, h)};
  Box b = BoundsOf(sheet.footprint);
  sheet.cornerX = b.minY;
  sheet.cornerY = b.minX;
  sheet.dx = b.maxY - b.minY;
  sheet.dy = b.maxX - b.minX;
  sheet.metresPerPixel = sheet.dy / w;
  // Upright: the image's columns run along the easting, its rows along the
  // northing.
  const bool upright = std::abs(fit->a2 * h) <= kTolerance && std::abs(fit->b1 * w) <= kTolerance;
  sheet.standardSide = 0;
  if (upright) {
    for (int side : kSides) {
      if (Near(sheet.dx, side) && Near(sheet.dy, side)) sheet.standardSide = side;
    }
  }
}

SheetFile ReadSheetFile(const std::string& tabPath, LineReader& reader) {
  SheetBuilder builder(tabPath);
  Status st = reader.Open(tabPath);
  if (!st.ok()) return builder.Unreadable("не открыть: " + st.message());
  std::vector<std::string> header;
  std::string line;
  while (header.size() < 7 && reader.Next(line)) header.push_back(line);
  bool go = reader.status().ok() && builder.Header(header);
  std::string_view view;
  while (go && reader.NextView(view)) go = builder.Line(view);
  st = reader.status();
  reader.Close();
  if (!st.ok()) return builder.Unreadable("ошибка чтения: " + st.message());
  return builder.Finish();
}

SheetFile SheetFromLines(const std::string& tabPath, const std::vector<std::string>& lines) {
  SheetBuilder builder(tabPath);
  std::vector<std::string> header(lines.begin(),
                                  lines.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(7, lines.size())));
  bool go = builder.Header(header);
  for (size_t i = header.size(); go && i < lines.size(); ++i) go = builder.Line(lines[i]);
  return builder.Finish();
}

}  // namespace planset::archive
