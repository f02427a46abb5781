// Wildcards in the file arguments of planset-cli, for a shell that leaves
// them to the program (cmd.exe, PowerShell).
#pragma once

#include <string>
#include <vector>

namespace planset::cli {

// Each argument whose file-name part holds "*" or "?" is replaced by the
// files of its directory (the part before the last "\" or "/", the current
// directory when there is none) that the pattern matches, in the order of
// the file selection window's list: natural and case-insensitive, hidden
// names and subdirectories left out. Each such path is the directory part
// as written followed by the name. An argument that matches nothing, and
// every argument without a wildcard, stays as it is (and is refused later as
// a missing file). Wildcards in the directory part are not expanded.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& args);

// ExpandWildcards where the program expands them itself (Windows); the
// arguments unchanged where the shell has done it already.
std::vector<std::string> FileArguments(const std::vector<std::string>& args);

}  // namespace planset::cli
