// --dry-run: the run as it is, over a file system that writes nothing
// (core/file/dry_run.h), then what it would have written, file by file.

#include <iostream>

#include "cli/commands.h"
#include "core/encoding.h"

namespace planset::cli {

void AddDryRunOption(CLI::App* cmd, bool& dryRun) {
  cmd->add_flag(
      "--dry-run", dryRun,
      "Пробный прогон: прочитать и решить всё как обычно, ничего не записывать и показать, "
      "что изменилось бы в каждом файле");
}

FileSystem& RunFiles(DryRun& dry) {
  if (!dry.on) return FileSystem::Default();
  if (!dry.files) dry.files = std::make_unique<DryRunFileSystem>(FileSystem::Default());
  return *dry.files;
}

void PrintPlannedChanges(const DryRun& dry, std::ostream& out) {
  if (!dry.on || !dry.files) return;
  for (const PlannedChange& c : dry.files->changes()) {
    switch (c.kind) {
      case PlannedChange::Kind::kRemove:
        out << c.path << " - будет удалён\n";
        continue;
      case PlannedChange::Kind::kCreate:
        out << c.path << " - будет создан\n";
        break;
      case PlannedChange::Kind::kReplace:
        out << c.path
            << (c.before == c.after ? " - будет записан заново без изменений\n"
                                    : " - будет перезаписан\n");
        break;
    }
    // A file of bytes that are no text (an index's .map or .gpkg): its size.
    if (c.after.find('\0') != std::string::npos || c.before.find('\0') != std::string::npos) {
      out << "  (двоичный файл: было байт - " << c.before.size() << ", станет - " << c.after.size()
          << ")\n";
      continue;
    }
    for (const LineChange& line : ChangedLines(c.before, c.after)) {
      out << "  " << (line.added ? '+' : '-') << ' ' << line.line << ": " << Cp1251ToUtf8(line.text)
          << '\n';
    }
  }
}

void SayDryRun(const DryRun& dry, std::ostream& out) {
  if (!dry.on) return;
  const size_t n = dry.files ? dry.files->changes().size() : 0;
  out << "Пробный прогон: ничего не записано; изменилось бы файлов - " << n << '\n';
}

}  // namespace planset::cli
