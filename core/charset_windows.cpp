// Code pages through the Windows conversion calls.
#include <windows.h>

#include <string>

#include "core/charset.h"

namespace planset {

Result<std::string> PlatformCodePageToUtf8(int codePage, std::string_view bytes) {
  const auto cp = static_cast<UINT>(codePage);
  const int inLen = static_cast<int>(bytes.size());
  // With no buffer this call only measures. The flag makes invalid bytes fail instead of being
  // replaced. An empty input would also give 0 and be refused, but CodePageToUtf8 returns empty
  // text before coming here.
  const int wide = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), inLen, nullptr, 0);
  if (wide <= 0)
    return Status::InvalidInput("не текст в кодовой странице " + std::to_string(codePage));
  // Lengths are passed explicitly throughout, so no terminating zero is counted or written.
  std::wstring w(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), inLen, w.data(), wide);
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace planset
