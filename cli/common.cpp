#include "cli/commands.h"
#include "core/fs.h"
#include "core/numbers.h"

namespace planset::cli {

double NumberOption(const std::string& name, const std::string& text) {
  if (!IsPlainNumber(text)) throw UsageError{name + ": \"" + text + "\" is not a number"};
  return ReadNumber(text);
}

void RequireFiles(const std::vector<std::string>& paths) {
  for (const auto& p : paths) {
    if (!PathExists(p)) throw UsageError{"no such file: " + p};
    if (!IsRegularFile(p)) throw UsageError{"not a file: " + p};
  }
}

}  // namespace planset::cli
