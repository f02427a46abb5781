#include <cmath>
#include <cstdlib>

#include "cli/commands.h"
#include "core/file/file.h"
#include "core/numbers.h"

namespace planset::cli {

double NumberOption(const std::string& name, const std::string& text) {
  if (!IsPlainNumber(text)) throw UsageError{name + ": \"" + text + "\" is not a number"};
  // ReadNumber gives 0 for a number too large to hold; here it is refused.
  if (std::isinf(std::strtod(text.c_str(), nullptr))) {
    throw UsageError{name + ": \"" + text + "\" is too large"};
  }
  return ReadNumber(text);
}

int CheckedOutput(Streams io) {
  io.out.flush();
  if (io.out) return kExitDone;
  io.err << "planset-cli: standard output could not be written\n";
  return kExitProblems;
}

void RequireFiles(const std::vector<std::string>& paths) {
  // One examination a path: the tools are given thousands of files.
  for (const auto& p : paths) {
    Result<FileInfo> info = FileSystem::Default().Stat(p);
    if (!info.ok()) throw UsageError{info.status().message()};
    if (info.value().kind == FileKind::kMissing) throw UsageError{"no such file: " + p};
    if (info.value().kind != FileKind::kRegular) throw UsageError{"not a file: " + p};
  }
}

}  // namespace planset::cli
