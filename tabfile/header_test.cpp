/*
 * Checks the first six or seven lines of a file against the fixed raster registration header,
 * either as a plain yes or no or as a Russian text naming the first line that fails.
 */
#include "tabfile/header_test.h"

#include <iterator>

#include "core/text.h"

namespace planset {

size_t HeaderLineCount(HeaderForm form) { return form == HeaderForm::kSevenLines ? 7 : 6; }

bool RasterHeaderTest(std::span<const std::string> header, HeaderForm form) {
  // This must come first: the lines below are indexed without further checks.
  if (header.size() < HeaderLineCount(form)) return false;
  bool ok = UpperEquals(Trim(header[0]), "!TABLE");
  // With `ok` on the right each test still runs after a failure, but one failure keeps the result
  // false.
  ok = UpperStartsWith(Trim(header[1]), 8, "!VERSION") && ok;
  ok = UpperEquals(Trim(header[2]), "!CHARSET WINDOWSCYRILLIC") && ok;
  ok = header[3].empty() && ok;
  ok = UpperEquals(Trim(header[4]), "DEFINITION TABLE") && ok;
  ok = UpperStartsWith(Trim(header[5]), 4, "FILE") && ok;
  if (form == HeaderForm::kSevenLines) ok = UpperEquals(Trim(header[6]), "TYPE \"RASTER\"") && ok;
  return ok;
}

std::string RasterHeaderRefusal(std::span<const std::string> header, HeaderForm form) {
  const size_t count = HeaderLineCount(form);
  if (header.size() < count) return "меньше " + std::to_string(count) + " строк";
  struct Rule {
    bool passes;
    const char* wanted;
  };
  // These conditions repeat those of RasterHeaderTest and must change together with them, or a
  // refused header could get an empty reason. The last rule checks the form first, so a six-line
  // header is not read past its end.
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
