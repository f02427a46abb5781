// The run journals of programs the tests start go to a directory of the
// tests' own, never to the user's state directory: every test program that
// starts planset-cli or the window program includes this (through
// tests/support/process.h). A test that looks at the journals points
// XDG_STATE_HOME (LOCALAPPDATA on Windows) at a directory of its own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace planset::testsupport {

inline const bool kTestStateHome = [] {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(ec) / "planset-test-state";
  std::filesystem::create_directories(dir, ec);
#ifdef _WIN32
  _wputenv_s(L"LOCALAPPDATA", dir.wstring().c_str());
#else
  ::setenv("XDG_STATE_HOME", dir.string().c_str(), 1);
#endif
  return true;
}();

}  // namespace planset::testsupport
