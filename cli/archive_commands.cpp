// planset-cli check and index: the archive check over directories and
// registration files, its problems as text or JSON, and the sheet index.

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include "archive/archive_check.h"
#include "archive/sheet_index.h"
#include "cli/commands.h"
#include "cli/file_sources.h"
#include "cli/journalling.h"
#include "core/file/file.h"
#include "core/stop_request.h"
#include "tools/stray_copies.h"

namespace planset::cli {
namespace {

struct CheckOptions {
  FileSources sources;
  bool noRasterSizes = false;
  bool json = false;
  std::vector<std::string> paths;
};

// The directories and files of the arguments and of --files-from, and the
// directories of --recursive with those below them. An interrupt or a
// termination request ends the check wherever it is (the listing, the
// reading of the files): nothing was written; the status is the signal's.
archive::ArchiveReport Checked(const std::vector<std::string>& paths, const FileSources& sources,
                               bool rasterSizes, StopToken stop = {}) {
  archive::CheckRequest request;
  FileSources listOnly;
  listOnly.filesFrom = sources.filesFrom;
  request.paths = GatherFiles(paths, listOnly, {}, std::cin, sources.recursive.empty());
  request.recursivePaths = sources.recursive;
  request.rasterSizes = rasterSizes;
  archive::CheckControl control;
  control.cancel = &StopRequestFlag();
  RunContext context(FileSystem::Default(), std::move(stop));
  Result<archive::ArchiveReport> report = archive::CheckArchive(context, request, control);
  if (!report.ok()) throw UsageError{report.status().message()};
  if (report.value().cancelled) throw Interrupted{};
  return std::move(report).value();
}

// The stray copies in the directories named (not below them).
std::vector<StrayCopy> StrayCopiesIn(const std::vector<std::string>& paths) {
  FileSystem& files = FileSystem::Default();
  std::vector<StrayCopy> out;
  for (const auto& p : paths) {
    Result<FileInfo> info = files.Stat(p);
    if (!info.ok() || info.value().kind != FileKind::kDirectory) continue;
    Result<std::vector<StrayCopy>> found = FindStrayCopies(files, p);
    if (!found.ok()) throw UsageError{found.status().message()};
    out.insert(out.end(), found.value().begin(), found.value().end());
  }
  return out;
}

std::string StrayCopyLine(const StrayCopy& c) {
  return "Копия, оставленная прерванной работой: " + c.path + " (для " + c.target + ")";
}

int InterruptedStatus(Streams io) {
  io.err << "planset-cli: прервано; ничего не записано\n";
  return StopExitStatus();
}

int RunCheck(const CheckOptions& o, Streams io) {
  archive::ArchiveReport report;
  try {
    report = Checked(o.paths, o.sources, !o.noRasterSizes);
  } catch (const Interrupted&) {
    return InterruptedStatus(io);
  }
  std::vector<std::string> named = o.paths;
  named.insert(named.end(), o.sources.recursive.begin(), o.sources.recursive.end());
  const std::vector<StrayCopy> stray = StrayCopiesIn(named);
  if (o.json) {
    io.out << archive::ReportJson(report);
  } else {
    for (const std::string& line : archive::ProblemLines(report)) io.out << line << '\n';
    for (const auto& c : stray) io.out << StrayCopyLine(c) << '\n';
  }
  if (CheckedOutput(io) != kExitDone) return kExitProblems;
  return report.problems.empty() && stray.empty() ? kExitDone : kExitProblems;
}

struct CleanOptions {
  std::vector<std::string> dirs;
  bool dryRun = false;
  bool noJournal = false;
};

// Shows the stray copies of each directory, then removes them; a copy whose
// file another run holds stays (it is that run's own).
int RunClean(const CleanOptions& o, Streams io) {
  for (const auto& d : o.dirs) {
    Result<FileInfo> info = FileSystem::Default().Stat(d);
    if (!info.ok()) throw UsageError{info.status().message()};
    if (info.value().kind != FileKind::kDirectory) throw UsageError{"не каталог: " + d};
  }
  const std::vector<StrayCopy> stray = StrayCopiesIn(o.dirs);
  for (const auto& c : stray) io.out << StrayCopyLine(c) << '\n';
  io.out.flush();
  int removed = 0;
  bool all = true;
  DryRun dry{o.dryRun, nullptr};
  // The copies' bytes go to the journal: undo puts them back.
  RunJournalling journalling;
  if (!stray.empty() && !journalling.Start("clean", o.dirs, o.noJournal || o.dryRun, io)) {
    return kExitProblems;
  }
  FileSystem& files = o.dryRun ? RunFiles(dry) : journalling.files();
  for (const auto& c : stray) {
    Status st = RemoveStrayCopy(files, c);
    if (st.ok()) {
      ++removed;
      continue;
    }
    all = false;
    io.err << "planset-cli: не удалена " << c.path << ": "
           << (st.code() == Status::Code::kBusy ? "файл занят другой программой" : st.message())
           << '\n';
  }
  PrintPlannedChanges(dry, io.out);
  io.out << (dry.on ? "Было бы удалено копий: " : "Удалено копий: ") << removed << '\n';
  SayDryRun(dry, io.out);
  if (CheckedOutput(io) != kExitDone) return kExitProblems;
  return all ? kExitDone : kExitProblems;
}

struct IndexOptions {
  FileSources sources;
  bool noRasterSizes = false;
  std::string output;
  bool dryRun = false;
  std::vector<std::string> paths;
};

// The layer and the files written beside it (a .tab's .dat, .map, .id and
// .ind, a .mif's .mid) are none of the sheets read, nor a registration file
// or workspace of anybody's. A file the check refused is no sheet: a layer
// the index wrote before is one, and is written again.
void GuardIndexOutputs(const archive::ArchiveReport& report, const std::string& output) {
  std::vector<std::string> inputs;
  for (const auto& s : report.sheets) inputs.push_back(s.tabPath);
  OutputGuard guard(inputs);
  guard.Check("-o", output);
  const size_t dot = output.find_last_of('.');
  const size_t slash = output.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
  const std::string stem = output.substr(0, dot);
  for (const char* ext :
       {".dat", ".map", ".id", ".ind", ".mid", ".DAT", ".MAP", ".ID", ".IND", ".MID"}) {
    guard.Check("-o", stem + ext);
  }
}

int RunIndex(const IndexOptions& o, Streams io) {
  if (!archive::IndexFormatFor(o.output)) {
    throw UsageError{"-o: формат задаётся расширением: .mif, .tab, .geojson, .json или .gpkg"};
  }
  // GDAL is loaded (0.04 s) beside a check without the rasters' sizes. A
  // build whose GDAL cannot be loaded says so as before: the check stops
  // where it is. The rasters' sizes come from the raster reader, which loads
  // GDAL on its own in the check's threads: then GDAL is loaded first, as
  // two loads and registrations of GDAL at once are nothing GDAL promises.
  const UsageError noGdalError{"в этой сборке нет GDAL: указатель листов не записать"};
  std::atomic<bool> noGdal{false};
  std::jthread loading;
  if (o.noRasterSizes) {
    loading = std::jthread([&] { noGdal = !archive::SheetIndexAvailable(); });
  } else if (!archive::SheetIndexAvailable()) {
    throw noGdalError;
  }
  auto saidNoGdal = [&] {
    if (loading.joinable()) loading.join();
    if (noGdal) throw noGdalError;
  };
  archive::ArchiveReport report;
  try {
    report = Checked(o.paths, o.sources, !o.noRasterSizes,
                     StopToken([&] { return noGdal.load() || StopRequested(); }));
  } catch (const Interrupted&) {
    saidNoGdal();
    return InterruptedStatus(io);
  } catch (const UsageError&) {
    saidNoGdal();
    throw;
  }
  saidNoGdal();
  // The look at the outputs runs beside OGR's making of the layer, which
  // writes only in its private directory; nothing is put in place before the
  // look has passed, and a file it refuses ends the run as before.
  std::exception_ptr refused;
  std::jthread guard([&] {
    try {
      GuardIndexOutputs(report, o.output);
    } catch (...) {
      refused = std::current_exception();
    }
  });
  auto guarded = [&]() -> Status {
    if (guard.joinable()) guard.join();
    return refused ? Status::InvalidInput("-o") : Status::Ok();
  };
  // A dry run has OGR make the layer in memory: only its files' places are
  // asked for, of a file system that writes nothing.
  DryRun dry{o.dryRun, nullptr};
  RunContext context(RunFiles(dry));
  Result<RunOutcome> written = archive::WriteSheetIndex(context, report, o.output, dry.on, guarded);
  (void)guarded();
  if (refused) std::rethrow_exception(refused);
  const Status failed = !written.ok() ? written.status()
                        : written.value().end == RunEnd::kStopped
                            ? written.value().files.back().status
                            : Status::Ok();
  if (!dry.on && written.ok()) {
    for (const FileReport& f : written.value().files) {
      if (f.outcome == FileOutcome::kRewritten) io.out << f.path << '\n';
    }
  }
  if (written.ok() && written.value().end == RunEnd::kInterrupted) return InterruptedStatus(io);
  if (!failed.ok()) {
    io.err << "planset-cli: указатель листов не записан: " << failed.message() << '\n';
    SayDryRun(dry, io.out);
    CheckedOutput(io);
    return kExitProblems;
  }
  if (dry.on) {
    PrintPlannedChanges(dry, io.out);
    SayDryRun(dry, io.out);
  }
  return CheckedOutput(io);
}

void AddArchiveSources(CLI::App* cmd, FileSources& sources) {
  cmd->add_option("-r,--recursive", sources.recursive,
                  "Каталоги, проверяемые вместе со всеми каталогами внутри них");
  cmd->add_option("--files-from", sources.filesFrom,
                  "Список файлов регистрации или каталогов, по одному в строке (UTF-8, как пишет "
                  "--done-list); - для стандартного ввода");
}

}  // namespace

Runner AddCheckCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<CheckOptions>();
  CLI::App* cmd = app.add_subcommand("check",
                                     "Проверить архив: отсутствующие растры, совпадающие углы, "
                                     "наложения, разрывы, листы вне сетки");
  AddArchiveSources(cmd, o->sources);
  cmd->add_flag("--json", o->json, "Выдать найденное в виде JSON");
  cmd->add_flag("--no-raster-sizes", o->noRasterSizes,
                "Не читать размеры самих растров (быстрее; без замечаний о размерах)");
  cmd->add_option("PATH", o->paths, "Каталоги или файлы регистрации (*.TAB)");
  return [cmd, o, io]() { return cmd->parsed() ? RunCheck(*o, io) : -1; };
}

Runner AddCleanCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<CleanOptions>();
  CLI::App* cmd = app.add_subcommand(
      "clean",
      "Удалить копии, оставленные прерванными прогонами рядом с файлами (сначала показать)");
  cmd->add_option("DIR", o->dirs, "Каталоги")->required();
  AddDryRunOption(cmd, o->dryRun);
  AddNoJournalFlag(cmd, o->noJournal);
  return [cmd, o, io]() { return cmd->parsed() ? RunClean(*o, io) : -1; };
}

Runner AddIndexCommand(CLI::App& app, Streams io) {
  auto o = std::make_shared<IndexOptions>();
  CLI::App* cmd = app.add_subcommand(
      "index", "Записать контур каждого листа с атрибутами и замечаниями слоем полигонов");
  AddArchiveSources(cmd, o->sources);
  cmd->add_flag("--no-raster-sizes", o->noRasterSizes,
                "Не читать размеры самих растров (контуры только по файлам регистрации)");
  cmd->add_option("-o,--output", o->output, "Файл слоя: .mif, .tab, .geojson, .json или .gpkg")
      ->required();
  AddDryRunOption(cmd, o->dryRun);
  cmd->add_option("PATH", o->paths, "Каталоги или файлы регистрации (*.TAB)");
  return [cmd, o, io]() { return cmd->parsed() ? RunIndex(*o, io) : -1; };
}

}  // namespace planset::cli
