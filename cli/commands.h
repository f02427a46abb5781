// The commands of planset-cli. Each adds its subcommand to the parser and
// returns the function that runs it once the command line is parsed.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/file/dry_run.h"

namespace planset::cli {

// Exit statuses.
constexpr int kExitDone = 0;      // every file was done
constexpr int kExitProblems = 1;  // a file was refused, skipped or failed, or the run ended early
constexpr int kExitUsage = 2;     // the command line cannot be carried out; nothing was touched

// Thrown by a command before it touches anything, for a usage error found
// after parsing (a missing file, say). Caught in main and turned into
// kExitUsage with its one-line reason.
struct UsageError {
  std::string reason;
};

// A stop request heard before a run has touched anything (the look at every
// input, the check of an archive): main says so and ends with the signal's
// status.
struct Interrupted {};

struct Streams {
  std::ostream& out;
  std::ostream& err;
};

using Runner = std::function<int()>;

Runner AddRegisterCommand(CLI::App& app, Streams io);
Runner AddShiftCommand(CLI::App& app, Streams io);
Runner AddRetypeCommand(CLI::App& app, Streams io);
Runner AddExportCommand(CLI::App& app, Streams io);
Runner AddReregisterCommand(CLI::App& app, Streams io);
Runner AddZoomCommand(CLI::App& app, Streams io);
Runner AddCheckCommand(CLI::App& app, Streams io);  // cli/archive_commands.cpp
Runner AddIndexCommand(CLI::App& app, Streams io);
Runner AddCleanCommand(CLI::App& app, Streams io);
Runner AddHistoryCommand(CLI::App& app, Streams io);  // cli/journal_commands.cpp
Runner AddUndoCommand(CLI::App& app, Streams io);

// Shared checks of the command line.
// A number given on the command line: a plain decimal number that a double
// can hold, else UsageError.
double NumberOption(const std::string& name, const std::string& text);
// Flushes standard output: kExitDone, or kExitProblems with a message when
// it could not be written (a full disk behind a redirection, say).
int CheckedOutput(Streams io);
// Every path must name an existing regular file, else UsageError.
void RequireFiles(const std::vector<std::string>& paths);

// Outputs are never inputs. A name the shell expanded can turn into an
// option ("--done-list=a.TAB", "-oa.TAB" are file names too), so every
// output is checked against the run's inputs before anything is touched:
// UsageError when it denotes one of them (the same file by device and
// inode, or the same name for a file still to be made), or when it is an
// existing file the tools would take for a registration file or a
// workspace.
class OutputGuard {
 public:
  explicit OutputGuard(const std::vector<std::string>& inputs);
  // `option` names the output in the message ("--done-list", "-o").
  void Check(const std::string& option, const std::string& output) const;

 private:
  std::vector<std::pair<uint64_t, uint64_t>> ids_;  // sorted
  std::vector<std::string> names_;                  // absolute, normal form; sorted
};

// --dry-run: a run over a file system that writes nothing (cli/dry_run.cpp).
// Each writing command reads and decides exactly as it would, over
// RunFiles(), and then prints what it would have changed.
struct DryRun {
  bool on = false;
  std::unique_ptr<DryRunFileSystem> files;  // made at the first RunFiles
};
void AddDryRunOption(CLI::App* cmd, bool& dryRun);
// The file system a command's run works on: the platform's, or, for a dry
// run, one over it that writes nothing.
FileSystem& RunFiles(DryRun& dry);
// Each change the dry run would have made, on `out`: the file, whether it
// would be rewritten, created or removed, and its lines that would change
// ("- N: old", "+ N: new"). Nothing for a real run.
void PrintPlannedChanges(const DryRun& dry, std::ostream& out);
// The last line of a dry run: nothing was written, and how many files would
// have changed. Nothing for a real run.
void SayDryRun(const DryRun& dry, std::ostream& out);

// Whether "--" ended the options on the command line (main tells it).
void SetOptionsEnded(bool ended);
// A warning on `err` for each file argument that begins with "-" when no
// "--" was given: the shell may have made it from a file name.
void WarnOptionLikeNames(const std::vector<std::string>& files, std::ostream& err);

}  // namespace planset::cli
