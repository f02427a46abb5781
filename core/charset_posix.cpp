// Code pages through the C library's iconv.
#include <iconv.h>

#include <cerrno>
#include <string>

#include "core/charset.h"

namespace planset {

Result<std::string> PlatformCodePageToUtf8(int codePage, std::string_view bytes) {
  // The ISO pages are numbered from 28591, so 28595 gives "ISO-8859-5"; 866 gives "CP866".
  const std::string from = codePage >= 28591 && codePage <= 28599
                               ? "ISO-8859-" + std::to_string(codePage - 28590)
                               : "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return Status::InvalidInput("нет перевода из " + from);
  std::string in(bytes);
  // Four bytes is the longest UTF-8 form of one character, hence the factor.
  std::string out(in.size() * 4 + 16, '\0');
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  // iconv moves the pointers and lowers both counters, so outLeft later gives the length written.
  // The descriptor is closed before the result is tested, which covers the failure path too.
  const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) {
    return Status::InvalidInput("не текст в кодовой странице " + std::to_string(codePage));
  }
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace planset
