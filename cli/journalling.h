// The journal of a rewriting command (journal/): started before the run
// touches anything, and the file system that records what the run does.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/file/file.h"
#include "journal/journalled_files.h"

namespace planset::cli {

// --no-journal on a command that writes.
void AddNoJournalFlag(CLI::App* cmd, bool& off);

class RunJournalling {
 public:
  RunJournalling();
  ~RunJournalling();
  // Starts the journal of `tool` with its `options` (undoes: the run an
  // undo takes back), unless `off`. False after saying why on io.err when
  // it cannot be written: the command must not start its run.
  bool Start(const std::string& tool, std::vector<std::string> options, bool off, Streams io,
             int undoes = 0);
  // The journalled file system once started, else the platform's.
  FileSystem& files();

 private:
  JournalledRun run_;
};

}  // namespace planset::cli
