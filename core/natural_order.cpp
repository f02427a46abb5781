/*
 * Orders names with numbers by value and letters without case, and paths on top of that.
 * NaturalBefore walks both strings together, handing paired digit runs to CompareDigitRuns and
 * other characters to NextCodePoint and FoldLetter; the first two advance the caller's positions.
 * PathBefore applies it part by part on Windows and compares plain bytes elsewhere.
 */
#include "core/natural_order.h"

namespace planset {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares the digit runs starting at `ia` and `ib` by value and moves both
// past their runs. Returns <0, 0 or >0.
int CompareDigitRuns(std::string_view a, size_t& ia, std::string_view b, size_t& ib) {
  while (ia < a.size() && a[ia] == '0' && ia + 1 < a.size() && IsDigit(a[ia + 1])) ++ia;
  while (ib < b.size() && b[ib] == '0' && ib + 1 < b.size() && IsDigit(b[ib + 1])) ++ib;
  size_t ea = ia, eb = ib;
  while (ea < a.size() && IsDigit(a[ea])) ++ea;
  while (eb < b.size() && IsDigit(b[eb])) ++eb;
  int result = 0;
  // With leading zeros skipped, the longer run is the larger number, so no run can overflow: 10
  // beats 9 by length, and 007 equals 7.
  if (ea - ia != eb - ib) {
    result = ea - ia < eb - ib ? -1 : 1;
  } else {
    int c = a.substr(ia, ea - ia).compare(b.substr(ib, eb - ib));
    result = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  ia = ea;
  ib = eb;
  return result;
}

#ifdef _WIN32
bool IsSeparatorChar(char c) { return c == '/' || c == '\\'; }
#endif

}  // namespace

char32_t NextCodePoint(std::string_view s, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  size_t len = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
  }
  // A stray or cut-off byte counts as one character above U+10FFFF: it sorts after valid
  // characters, and the position still advances.
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return 0x110000 + b0;
  }
  for (size_t i = 1; i < len; ++i) {
    unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0x110000 + b0;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += len;
  return cp;
}

char32_t FoldLetter(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  // This block lies 0x50 below its small letters, not 0x20: 0x0401 becomes 0x0451, which sorts
  // after 0x044F.
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  return c;
}

bool NaturalBefore(std::string_view a, std::string_view b) {
  size_t ia = 0, ib = 0;
  while (ia < a.size() && ib < b.size()) {
    if (IsDigit(a[ia]) && IsDigit(b[ib])) {
      int c = CompareDigitRuns(a, ia, b, ib);
      if (c != 0) return c < 0;
      continue;
    }
    char32_t ca = FoldLetter(NextCodePoint(a, ia));
    char32_t cb = FoldLetter(NextCodePoint(b, ib));
    if (ca != cb) return ca < cb;
  }
  bool aDone = ia >= a.size(), bDone = ib >= b.size();
  if (aDone != bDone) return aDone;
  // Names differing only in case or leading zeros, such as a07 and A7, are settled by bytes, so
  // only identical names tie.
  return a < b;
}

bool PathBefore(std::string_view a, std::string_view b) {
#ifdef _WIN32
  // Part by part; within a directory its files come before the directories
  // below it, as the listings walk them.
  size_t ia = 0, ib = 0;
  for (;;) {
    size_t ea = ia, eb = ib;
    while (ea < a.size() && !IsSeparatorChar(a[ea])) ++ea;
    while (eb < b.size() && !IsSeparatorChar(b[eb])) ++eb;
    const bool aLast = ea >= a.size(), bLast = eb >= b.size();
    const std::string_view pa = a.substr(ia, ea - ia), pb = b.substr(ib, eb - ib);
    // All earlier parts were equal here, so the path that ends first is the file in this
    // directory: b.txt comes before a\c.
    if (aLast != bLast) return aLast;
    if (pa != pb) return NaturalBefore(pa, pb);
    if (aLast) return a < b;  // the same parts ("a/b" and "a\\b"): by bytes
    ia = ea + 1;
    ib = eb + 1;
  }
#else
  return a < b;
#endif
}

}  // namespace planset
