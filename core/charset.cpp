/*
 * Finds the code page number for a character-set name and turns bytes of a code page into UTF-8.
 * The number from MapInfoCodePage is what CodePageToUtf8 expects. Plain ASCII is returned as it
 * is, the neutral, 1251 and UTF-8 cases are settled here, and other pages go to the platform's
 * converter. IsValidUtf8 decides both what neutral bytes are and whether declared UTF-8 is
 * accepted. No state is kept between calls.
 */
#include "core/charset.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/encoding.h"

namespace planset {

// The platform's conversion of a code page other than 1251 and UTF-8
// (core/charset_posix.cpp, core/charset_windows.cpp).
Result<std::string> PlatformCodePageToUtf8(int codePage, std::string_view bytes);

namespace {

struct NamedPage {
  const char* name;
  int codePage;
};

// Names must be in upper case, since the lookup compares them with an upper-cased name. Keep the
// array size equal to the number of entries: a larger size would leave entries with a null name,
// which the comparison cannot take.
constexpr std::array<NamedPage, 45> kPages = {{
    {"NEUTRAL", kCodePageNeutral}, {"WINDOWSLATIN1", 1252}, {"WINDOWSLATIN2", 1250},
    {"WINDOWSCYRILLIC", 1251},     {"WINDOWSGREEK", 1253},  {"WINDOWSTURKISH", 1254},
    {"WINDOWSHEBREW", 1255},       {"WINDOWSARABIC", 1256}, {"WINDOWSBALTICRIM", 1257},
    {"WINDOWSVIETNAMESE", 1258},   {"WINDOWSTHAI", 874},    {"WINDOWSJAPANESE", 932},
    {"WINDOWSSIMPCHINESE", 936},   {"WINDOWSKOREAN", 949},  {"WINDOWSTRADCHINESE", 950},
    {"ISO8859_1", 28591},          {"ISO8859_2", 28592},    {"ISO8859_3", 28593},
    {"ISO8859_4", 28594},          {"ISO8859_5", 28595},    {"ISO8859_6", 28596},
    {"ISO8859_7", 28597},          {"ISO8859_8", 28598},    {"ISO8859_9", 28599},
    {"CODEPAGE437", 437},          {"CODEPAGE737", 737},    {"CODEPAGE775", 775},
    {"CODEPAGE850", 850},          {"CODEPAGE852", 852},    {"CODEPAGE855", 855},
    {"CODEPAGE857", 857},          {"CODEPAGE860", 860},    {"CODEPAGE861", 861},
    {"CODEPAGE862", 862},          {"CODEPAGE863", 863},    {"CODEPAGE864", 864},
    {"CODEPAGE865", 865},          {"CODEPAGE866", 866},    {"CODEPAGE869", 869},
    {"CODEPAGE874", 874},          {"CODEPAGE932", 932},    {"CODEPAGE936", 936},
    {"CODEPAGE949", 949},          {"CODEPAGE950", 950},    {"UTF-8", kCodePageUtf8},
}};

// The cast matters where char is signed: there bytes from 0x80 up would be negative and pass the
// test.
bool Ascii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// Raises only a to z, independent of the locale: "WindowsLatin1" becomes "WINDOWSLATIN1" and gives
// 1252. "utf8" without the hyphen is accepted as well.
std::optional<int> MapInfoCodePage(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (upper == "UTF8") upper = "UTF-8";
  for (const NamedPage& p : kPages) {
    if (upper == p.name) return p.codePage;
  }
  return std::nullopt;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82, then 0x20AC. A
    // sequence cut off by the end of the text is refused before the read.
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are no UTF-8.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

Result<std::string> CodePageToUtf8(int codePage, std::string_view bytes) {
  // Holds for any page number, even one the platform does not know. Empty text also ends here and
  // never reaches the platform converter.
  if (Ascii(bytes)) return std::string(bytes);
  switch (codePage) {
    case kCodePageNeutral:
      // UTF-8 has to be tried first, because the 1251 conversion accepts any bytes. CF F0 fails
      // the test, as F0 is no continuation byte, and is read as 1251.
      if (IsValidUtf8(bytes)) return std::string(bytes);
      return Cp1251ToUtf8(bytes);
    case 1251:
      return Cp1251ToUtf8(bytes);
    case kCodePageUtf8:
      if (IsValidUtf8(bytes)) return std::string(bytes);
      return Status::InvalidInput("не правильный UTF-8");
    default:
      return PlatformCodePageToUtf8(codePage, bytes);
  }
}

}  // namespace planset
