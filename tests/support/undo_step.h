// The last step of a command-line test of a rewriting command: planset-cli
// undo takes the command's run back, and the directory is again as it was
// before the command, byte for byte, no file more and none fewer.
//
// The journals are those of this test process (tests/support/state_home.h):
// the undo takes back the last run not undone, the command just run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/cli.h"
#include "tests/support/temp_dir.h"

namespace planset::testsupport {

// Every file in `dir` (not below it) by name, with its bytes.
inline std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(FsPath(dir.path()))) {
    if (!e.is_regular_file()) continue;
    files[Utf8Path(e.path().filename())] = ReadBytes(Utf8Path(e.path()));
  }
  return files;
}

// Runs undo in `dir` and checks that it ends with status 0, having
// restored `restored` files, and that `dir` holds `before` again.
inline void ExpectUndoRestores(const TempDir& dir, const std::map<std::string, std::string>& before,
                               size_t restored) {
  ProcessResult undo = Cli(dir, {"undo"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.err, "");
  EXPECT_NE(undo.out.find("восстановлено файлов - " + std::to_string(restored) +
                          ", оставлено файлов - 0"),
            std::string::npos)
      << undo.out;
  const std::map<std::string, std::string> after = Snapshot(dir);
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    if (it == after.end()) {
      ADD_FAILURE() << name << " is missing after the undo";
    } else {
      EXPECT_EQ(it->second, bytes) << name << " after the undo";
    }
  }
  for (const auto& [name, bytes] : after) {
    EXPECT_TRUE(before.count(name) != 0) << name << " is left after the undo";
  }
}

}  // namespace planset::testsupport
