#include "cli/platform.h"

#include <csignal>

namespace planset::cli {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

int AnsiCodePage() { return 0; }

void PrepareStandardStreams() {
  // A reader that goes away (`planset-cli ... | head`) makes writes fail
  // instead of ending the process mid-batch: the run sees the failed write
  // and ends at a file's border (ConsolePrompter), its lists written.
  std::signal(SIGPIPE, SIG_IGN);
}

void WriteWindows1251(std::ostream& out, std::string_view bytes) {
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace planset::cli
