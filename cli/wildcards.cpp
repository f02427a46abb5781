#include "cli/wildcards.h"

#include "cli/commands.h"
#include "cli/platform.h"
#include "core/paths.h"
#include "core/stop_request.h"
#include "forms/file_dialog_rules.h"

namespace planset::cli {

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const auto& arg : args) {
    std::string_view name = FileNamePart(arg);
    if (name.find_first_of("*?") == std::string_view::npos) {
      out.push_back(arg);
      continue;
    }
    std::string_view prefix(arg.data(), arg.size() - name.size());  // directory and its separator
    std::string directory(prefix);
    // "C:" alone is the current directory of drive C, "C:\" its root: both
    // are kept as written, only a trailing separator after a named
    // directory is dropped for the listing.
    if (directory.empty()) {
      directory = ".";
    } else if (directory.size() > 1 && IsSeparator(directory.back()) &&
               !(directory.size() == 3 && directory[1] == ':')) {
      directory.pop_back();
    }
    // A stop request (Ctrl+C) between two listings: nothing has been
    // touched yet, so the command ends there.
    if (StopRequested()) throw Interrupted{};
    std::vector<std::string> names =
        ListedNames(DirectoryFileNames(directory, FileSystem::Default()), name);
    if (names.empty()) {
      out.push_back(arg);
      continue;
    }
    for (const auto& n : names) out.push_back(std::string(prefix) + n);
  }
  return out;
}

std::vector<std::string> FileArguments(const std::vector<std::string>& args) {
  return kProgramExpandsWildcards ? ExpandWildcards(args) : args;
}

}  // namespace planset::cli
