// The run journals of programs the tests start go to a directory of the
// tests' own, never to the user's state directory: every test program that
// starts planset-cli or the window program includes this (through
// tests/support/process.h). A test that looks at the journals points
// XDG_STATE_HOME (LOCALAPPDATA on Windows) at a directory of its own.
//
// The directory is this test process's own (its name carries the process
// id) and goes with the process: test programs that run at once never
// meet each other's journals, so no bound, run number or undo of one
// depends on another.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace planset::testsupport {

class TestStateHome {
 public:
  TestStateHome() {
    std::error_code ec;
#ifdef _WIN32
    pid_ = _getpid();
#else
    pid_ = ::getpid();
#endif
    const long long pid = pid_;
    dir_ = std::filesystem::temp_directory_path(ec) / ("planset-test-state-" + std::to_string(pid));
    std::filesystem::remove_all(dir_, ec);  // a dead process's, under the same id
    std::filesystem::create_directories(dir_, ec);
#ifdef _WIN32
    _wputenv_s(L"LOCALAPPDATA", dir_.wstring().c_str());
#else
    ::setenv("XDG_STATE_HOME", dir_.string().c_str(), 1);
#endif
  }
  // Only by the process that made it: a child forked by a test that ends
  // through exit() leaves it to its parent.
  ~TestStateHome() {
#ifdef _WIN32
    if (_getpid() != pid_) return;
#else
    if (::getpid() != pid_) return;
#endif
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TestStateHome(const TestStateHome&) = delete;
  TestStateHome& operator=(const TestStateHome&) = delete;

 private:
  std::filesystem::path dir_;
  long long pid_ = 0;
};

inline const TestStateHome kTestStateHome;

}  // namespace planset::testsupport
