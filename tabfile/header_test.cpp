#include "tabfile/header_test.h"

#include "core/text.h"

namespace planset {

size_t HeaderLineCount(HeaderForm form) { return form == HeaderForm::kSevenLines ? 7 : 6; }

bool RasterHeaderTest(std::span<const std::string> header, HeaderForm form) {
  if (header.size() < HeaderLineCount(form)) return false;
  bool ok = UpperEquals(Trim(header[0]), "!TABLE");
  ok = UpperStartsWith(Trim(header[1]), 8, "!VERSION") && ok;
  ok = UpperEquals(Trim(header[2]), "!CHARSET WINDOWSCYRILLIC") && ok;
  ok = header[3].empty() && ok;
  ok = UpperEquals(Trim(header[4]), "DEFINITION TABLE") && ok;
  ok = UpperStartsWith(Trim(header[5]), 4, "FILE") && ok;
  if (form == HeaderForm::kSevenLines) ok = UpperEquals(Trim(header[6]), "TYPE \"RASTER\"") && ok;
  return ok;
}

}  // namespace planset
