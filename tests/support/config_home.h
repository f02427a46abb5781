// Points the user's configuration directory (core/user_config.h) of this
// process at a test's own directory: XDG_CONFIG_HOME on POSIX systems,
// APPDATA on Windows (the wide environment, which UserConfigDirectory reads).
// UserConfigDirectory() is then `dir` joined with "planset".
#pragma once

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace planset::testsupport {

inline void UseConfigHome(const std::string& dir) {
#ifdef _WIN32
  std::wstring wide(
      static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, dir.c_str(), -1, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, dir.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  _wputenv_s(L"APPDATA", wide.c_str());
#else
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
#endif
}

}  // namespace planset::testsupport
