/*
 * Judges the opening lines of a registration file against a fixed row of conditions, in a six-line
 * or a seven-line form. RasterHeaderFailures gives a bit set that is defined for a short header
 * too, and RasterHeaderTest passes when that set is zero. RasterHeaderRefusal repeats the same
 * conditions with a text for each, so a change to one row of conditions has to be made in the
 * other.
 */
#include "tabfile/header_test.h"

#include <iterator>

#include "core/text.h"

namespace planset {

size_t HeaderLineCount(HeaderForm form) { return form == HeaderForm::kSevenLines ? 7 : 6; }

unsigned RasterHeaderFailures(std::span<const std::string> header, HeaderForm form) {
  const size_t count = HeaderLineCount(form);
  auto line = [&](size_t i) {
    return i < header.size() ? std::string_view(header[i]) : std::string_view();
  };
  auto missing = [&](size_t i) { return i >= header.size(); };
  const bool passes[] = {
      !missing(0) && UpperEquals(Trim(line(0)), "!TABLE"),
      !missing(1) && UpperStartsWith(Trim(line(1)), 8, "!VERSION"),
      !missing(2) && UpperEquals(Trim(line(2)), "!CHARSET WINDOWSCYRILLIC"),
      !missing(3) && line(3).empty(),
      !missing(4) && UpperEquals(Trim(line(4)), "DEFINITION TABLE"),
      !missing(5) && UpperStartsWith(Trim(line(5)), 4, "FILE"),
      count < 7 || (!missing(6) && UpperEquals(Trim(line(6)), "TYPE \"RASTER\"")),
  };
  unsigned failures = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!passes[i]) failures |= 1u << i;
  }
  return failures;
}

bool RasterHeaderTest(std::span<const std::string> header, HeaderForm form) {
  return header.size() >= HeaderLineCount(form) && RasterHeaderFailures(header, form) == 0;
}

std::string RasterHeaderRefusal(std::span<const std::string> header, HeaderForm form) {
  const size_t count = HeaderLineCount(form);
  // Has to come first: building the rules below indexes header[0] to header[5], and header[6] in
  // the seven-line form.
  if (header.size() < count) return "меньше " + std::to_string(count) + " строк";
  struct Rule {
    bool passes;
    const char* wanted;
  };
  const Rule rules[] = {
      {UpperEquals(Trim(header[0]), "!TABLE"), "не «!table»"},
      {UpperStartsWith(Trim(header[1]), 8, "!VERSION"), "не «!version»"},
      {UpperEquals(Trim(header[2]), "!CHARSET WINDOWSCYRILLIC"), "не «!charset WindowsCyrillic»"},
      {header[3].empty(), "не пустая"},
      {UpperEquals(Trim(header[4]), "DEFINITION TABLE"), "не «Definition Table»"},
      {UpperStartsWith(Trim(header[5]), 4, "FILE"), "не «File»"},
      {form != HeaderForm::kSevenLines || UpperEquals(Trim(header[6]), "TYPE \"RASTER\""),
       "не «Type \"RASTER\"»"},
  };
  for (size_t i = 0; i < std::size(rules); ++i) {
    if (!rules[i].passes) return "строка " + std::to_string(i + 1) + " " + rules[i].wanted;
  }
  return {};
}

}  // namespace planset
