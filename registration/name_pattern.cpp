/*
 * Turns a name pattern into a regular expression and reads a sheet's corner out of raster names
 * with it. Parse walks the pattern once, escaping literal text and giving each place a capture
 * group, and keeps the group numbers and factors that Match later applies. The corner from Match
 * goes to SetCornerAsTyped; NameMismatchText words the case where there is none.
 */
#include "registration/name_pattern.h"

#include <initializer_list>
#include <string>

#include "core/numbers.h"
#include "core/paths.h"

namespace planset::raster {
namespace {

// Literal text of a pattern as a regular expression; "*" is any text (none
// included), taken as little as the rest allows.
std::string Escaped(std::string_view literal) {
  std::string out;
  for (char c : literal) {
    if (c == '*') {
      // Taking the least matters for a free head: with "*{x}-{y}" the name "a6125-1456" gives x =
      // 6125, where a greedy head would leave only 5.
      out += ".*?";
      continue;
    }
    // A literal "(" must not open a group of its own: that would shift the group numbers Parse
    // hands out.
    if (std::string_view("\\^$.|?+()[]{}").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Texts joined by append (not by operator+, on which g++ 12 at -O3 warns
// falsely).
std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

std::string_view Stem(std::string_view path) {
  std::string_view name = FileNamePart(path);
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace

Result<NamePattern> NamePattern::Parse(std::string_view pattern) {
  NamePattern p;
  p.text_ = std::string(pattern);
  std::string re;
  int group = 0;
  size_t at = 0;
  while (at < pattern.size()) {
    const size_t open = pattern.find_first_of("{}", at);
    if (open == std::string_view::npos) {
      re += Escaped(pattern.substr(at));
      break;
    }
    re += Escaped(pattern.substr(at, open - at));
    if (pattern[open] == '}')
      return Status::InvalidInput("в шаблоне " + p.text_ + " «}» без своей «{»");
    const size_t close = pattern.find('}', open);
    if (close == std::string_view::npos) {
      return Status::InvalidInput("в шаблоне " + p.text_ + " «{» без своей «}»");
    }
    const std::string_view place = pattern.substr(open + 1, close - open - 1);
    const std::string_view axis = place.substr(0, place.find(':'));
    // "{x:m}" gives axis x and unit m; "{x}" has no ":" and falls to km; "{x:}" has an empty unit,
    // which the check below refuses.
    const std::string_view unit = place.size() > axis.size() ? place.substr(axis.size() + 1) : "km";
    if ((axis != "x" && axis != "y") || (unit != "km" && unit != "m")) {
      return Status::InvalidInput(Joined({"{", place,
                                          "} - не место шаблона; места шаблона: {x} и {y} в "
                                          "километрах, {x:m} и {y:m} в метрах"}));
    }
    // 0 means not met yet, as capture groups count from 1; "{y}_{x}" gives yGroup_ 1 and xGroup_
    // 2.
    int& slot = axis == "x" ? p.xGroup_ : p.yGroup_;
    if (slot != 0) return Status::InvalidInput(Joined({"{", axis, "} дважды в шаблоне ", p.text_}));
    slot = ++group;
    (axis == "x" ? p.xFactor_ : p.yFactor_) = unit == "m" ? 1.0 : 1000.0;
    // The decimal part is a non-capturing group, so each place takes exactly one number.
    re += "(-?[0-9]+(?:[.,][0-9]+)?)";
    at = close + 1;
  }
  if (p.xGroup_ == 0 || p.yGroup_ == 0) {
    return Status::InvalidInput("шаблону " + p.text_ + " нужны и {x}, и {y}");
  }
  p.regex_ = std::regex(re, std::regex::ECMAScript | std::regex::icase);
  return p;
}

std::optional<NamePattern::Corner> NamePattern::Match(std::string_view rasterPath) const {
  // The match holds iterators into stem, so stem must live as long as m is read.
  const std::string stem(Stem(rasterPath));
  std::smatch m;
  if (!std::regex_match(stem, m, regex_)) return std::nullopt;
  // With a factor of 1000, "6123,5" becomes 6123.5 and then 6123500.
  auto value = [&](int group, double factor) {
    std::string digits = m[static_cast<std::smatch::size_type>(group)].str();
    for (char& c : digits) {
      if (c == ',') c = '.';
    }
    return NumberText(ReadNumber(digits) * factor);
  };
  return Corner{value(xGroup_, xFactor_), value(yGroup_, yFactor_)};
}

void SetCornerAsTyped(SheetSettings& settings, const NamePattern::Corner& corner) {
  settings.SetX(corner.x);
  settings.SetY(corner.y);
  // The snap comes after both texts are set, so it works on the new corner, not the one before.
  if (!settings.arbitrarySize()) settings.SnapCorner();
}

std::string NameMismatchText(std::string_view rasterPath, const NamePattern& pattern) {
  return Joined({"Имя растра ", Stem(rasterPath), " не подходит к шаблону ", pattern.text(),
                 ": угол не изменён"});
}

}  // namespace planset::raster
