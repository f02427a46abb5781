// Where a command's files come from besides its arguments: whole directory
// trees (--recursive DIR...) and lists of names (--files-from FILE, "-" for
// standard input), so that an archive of any size is one run with one
// counter and one done list, whatever the system's limit on the length of
// a command line.
#pragma once

#include <CLI/CLI.hpp>
#include <istream>
#include <string>
#include <vector>

namespace planset::cli {

struct FileSources {
  std::vector<std::string> recursive;  // directories
  std::string filesFrom;               // a list of names; "-": standard input
};

// Adds --recursive and --files-from to `cmd`. `what` names the files taken
// from the directories, for the help text ("файлы регистрации (*.TAB)").
void AddFileSourceOptions(CLI::App* cmd, FileSources& sources, const std::string& what);

// The command's files: the arguments (with wildcards expanded where the
// program does it, FileArguments), then for each directory of --recursive
// the names `patterns` match in it, in the file selection dialog's order
// (natural, letter case aside; hidden names left out), and after them the
// directories below it in the same order, depth first (a directory reached
// through a symbolic link is not entered); then the names of --files-from.
// Each file once: a later name of a file given before (by its normal form)
// is left out.
//
// The list holds one name a line, as the done list writes them: UTF-8,
// lines ended by LF or CR LF, empty lines passed over, a byte-order mark at
// the start dropped; a list that holds NUL bytes (a done list written with
// --null) is one name before each NUL. On Windows a list that is no valid
// UTF-8 and has no byte-order mark is read in the ANSI code page.
//
// UsageError for a directory that is not there, a list that cannot be read,
// and when no file is named at all (`required`).
std::vector<std::string> GatherFiles(const std::vector<std::string>& args,
                                     const FileSources& sources,
                                     const std::vector<std::string>& patterns,
                                     std::istream& standardInput, bool required = true);

// The names of a list's text (see GatherFiles); `ansiCodePage` 0 where
// names are bytes as they are (POSIX).
std::vector<std::string> ListedFileNames(std::string text, int ansiCodePage);

}  // namespace planset::cli
