// The sheet's corner from its raster's file name. Archives name their sheets
// by the lower-left corner: 6123-1456.tif lies at X = 6 123 000,
// Y = 1 456 000. A pattern says how: literal text with the two places {x}
// and {y}, each in kilometres ({x}, {x:km}) or metres ({x:m}).
//
// A place takes a number: an optional "-", digits, and optionally a decimal
// point ("." or ",") with digits. A "*" takes any text, none included: a
// free tail ("{x}-{y}*" reads "6125-1456 лист А.tif") or a free head. The
// pattern is read against the whole file name without its extension,
// letters in any case.
#pragma once

#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "core/status.h"
#include "registration/sheet_settings.h"

namespace planset::raster {

class NamePattern {
 public:
  // kInvalidInput, saying why, for a pattern without exactly one {x} and one
  // {y}, with a place of another name or unit ({z}, {x:ft}), or with a "{"
  // or "}" that does not belong to a place.
  static Result<NamePattern> Parse(std::string_view pattern);

  const std::string& text() const { return text_; }

  struct Corner {
    std::string x;  // NumberText of the northing in metres
    std::string y;  // of the easting
  };
  // The corner that `rasterPath`'s file name gives, or none when it does not
  // match the pattern.
  std::optional<Corner> Match(std::string_view rasterPath) const;

 private:
  std::string text_;
  std::regex regex_;
  int xGroup_ = 0;
  int yGroup_ = 0;
  double xFactor_ = 1000;
  double yFactor_ = 1000;
};

// Sets the corner as if the operator had typed it: X and Y take the texts;
// in standard-size mode the corner is then snapped onto the sheet grid
// (SnapCorner), as in that mode a corner always lies on it.
void SetCornerAsTyped(SheetSettings& settings, const NamePattern::Corner& corner);

// The main window's note for a name that does not match:
// "Имя растра 6123_1456 не подходит к шаблону {x}-{y}: угол не изменён".
std::string NameMismatchText(std::string_view rasterPath, const NamePattern& pattern);

// The syntax of a pattern in the operator's words, for the pattern box's
// tooltip and the help.
inline constexpr const char* kNamePatternSyntax =
    "Шаблон имени растра (без расширения, буквы в любом регистре): {x} и {y} - угол планшета "
    "в километрах, {x:m} и {y:m} - в метрах, * - любой текст. Например: {x}-{y} для 6125-1456.tif, "
    "{x:m}_{y:m} для 6125000_1456000.tif, {x}-{y}* для \"6125-1456 лист А.tif\".";

}  // namespace planset::raster
