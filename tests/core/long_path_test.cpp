// The extended-length form of long Windows paths (core/file/long_path.h).
#include "core/file/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace planset {
namespace {

// A directory part that makes `head` + it at least `total` units long.
std::wstring Long(const std::wstring& head, size_t total, wchar_t slash = L'\\') {
  // Grows in steps of eight units, a slash and seven letters, so the result can pass `total` by up
  // to seven; a head that is long enough already comes back unchanged.
  std::wstring p = head;
  while (p.size() < total) p += std::wstring(1, slash) + L"каталог";
  return p;
}

// The prefix switches off the system's own path parsing: slashes are no longer converted and
// nothing is resolved against a current directory. So only full drive and UNC paths may get it,
// with backslashes throughout.
TEST(ExtendedLengthPath, LongFullPathsGetThePrefixShortAndOtherPathsStay) {
  const std::wstring drive = Long(L"C:", kLongPathFrom);
  std::wstring driveSlashed = Long(L"D:", kLongPathFrom + 10, L'/');
  std::wstring driveSlashedBack = driveSlashed;
  for (wchar_t& c : driveSlashedBack) {
    if (c == L'/') c = L'\\';
  }
  // The two leading backslashes give way to the prefix: `\\server\share\...` becomes
  // `\\?\UNC\server\share\...`.
  const std::wstring unc = Long(L"\\\\server\\share", kLongPathFrom);
  // Three units of `C:\` and kLongPathFrom - 4 letters make kLongPathFrom - 1, the longest path
  // that must stay as it is.
  const std::wstring justShort = std::wstring(L"C:\\") + std::wstring(kLongPathFrom - 4, L'a');
  struct Case {
    const char* what;
    std::wstring in;
    std::wstring out;
  } cases[] = {
      {"drive letter, just long enough", drive, L"\\\\?\\" + drive},
      {"forward slashes become backslashes", driveSlashed, L"\\\\?\\" + driveSlashedBack},
      {"UNC path", unc, L"\\\\?\\UNC\\" + unc.substr(2)},
      {"one unit short of the limit", justShort, justShort},
      {"short path", L"C:\\карты\\лист.TAB", L"C:\\карты\\лист.TAB"},
      {"extended form already", L"\\\\?\\" + drive, L"\\\\?\\" + drive},
      {"device form", Long(L"\\\\.\\pipe", kLongPathFrom), Long(L"\\\\.\\pipe", kLongPathFrom)},
      {"relative path", Long(L"карты", kLongPathFrom), Long(L"карты", kLongPathFrom)},
      {"drive-relative path", Long(L"C:карты", kLongPathFrom), Long(L"C:карты", kLongPathFrom)},
      {"rooted without a drive", Long(L"", kLongPathFrom), Long(L"", kLongPathFrom)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtendedLengthPath(c.in), c.out) << c.what;
  }
  EXPECT_EQ(justShort.size(), kLongPathFrom - 1);
}

}  // namespace
}  // namespace planset
