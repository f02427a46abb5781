#include "core/user_config.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace planset {

std::string UserConfigDirectory() {
#ifdef _WIN32
  // The wide form: a profile directory with Cyrillic letters is not in the
  // ANSI code page's narrow environment.
  const wchar_t* appData = _wgetenv(L"APPDATA");
  if (appData == nullptr || *appData == L'\0') return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, appData, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string utf8(static_cast<size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, appData, -1, utf8.data(), n, nullptr, nullptr);
  return utf8 + "\\planset";
#else
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/planset";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::string(home) + "/.config/planset";
  return {};
#endif
}

}  // namespace planset
