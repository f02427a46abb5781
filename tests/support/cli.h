// Runs planset-cli (PLANSET_CLI, the program's path, set by the build for the
// command-line tests) as the operator's shell would.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace planset::testsupport {

// planset-cli with `args`, started in directory `cwd`.
inline ProcessResult Cli(const std::string& cwd, std::vector<std::string> args) {
  args.insert(args.begin(), PLANSET_CLI);
  return RunProcess(args, cwd);
}

// The same, started in `dir`.
inline ProcessResult Cli(const TempDir& dir, std::vector<std::string> args) {
  return Cli(dir.path(), std::move(args));
}

#ifndef _WIN32
// planset-cli with `args` started in `cwd` and left running, its standard
// output and error written to `outPath` and `errPath` (empty: thrown away),
// its standard input read from `inPath` (empty: none); WaitProcess collects
// it.
inline pid_t StartCli(const std::string& cwd, std::vector<std::string> args,
                      const std::string& outPath = "", const std::string& errPath = "",
                      const std::string& inPath = "") {
  args.insert(args.begin(), PLANSET_CLI);
  return StartProcess(args, cwd, outPath, errPath, inPath);
}
#endif

}  // namespace planset::testsupport
