/*
 * Chooses a long path's extended-length form from its first characters alone, without asking the
 * system. The tests run in order, and a path that matches none of them is returned unchanged.
 */
#include "core/file/long_path.h"

namespace planset {
namespace {

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

std::wstring Backslashed(std::wstring_view path) {
  std::wstring out(path);
  for (wchar_t& c : out) {
    if (c == L'/') c = L'\\';
  }
  return out;
}

}  // namespace

std::wstring ExtendedLengthPath(std::wstring_view fullPath) {
  const std::wstring_view p = fullPath;
  // The length is taken before any prefix is added, and a shorter path keeps its forward slashes
  // too.
  if (p.size() < kLongPathFrom) return std::wstring(p);
  // "\\?\..." and "\\.\..." are taken as they are already.
  if (p.size() >= 4 && IsSlash(p[0]) && IsSlash(p[1]) && (p[2] == L'?' || p[2] == L'.') &&
      IsSlash(p[3])) {
    return std::wstring(p);
  }
  // "C:\..."
  if (p.size() >= 3 && IsDriveLetter(p[0]) && p[1] == L':' && IsSlash(p[2])) {
    return L"\\\\?\\" + Backslashed(p);
  }
  // "\\server\share\..."
  if (p.size() >= 3 && IsSlash(p[0]) && IsSlash(p[1]) && !IsSlash(p[2])) {
    // The two leading slashes are dropped because the UNC prefix already supplies them.
    return L"\\\\?\\UNC\\" + Backslashed(p.substr(2));
  }
  return std::wstring(p);
}

}  // namespace planset
