#include "tools/reregister.h"

#include <algorithm>

#include "core/file/file.h"
#include "core/numbers.h"
#include "core/stop_request.h"
#include "core/text.h"
#include "core/textfile.h"
#include "tools/catalog_export.h"
#include "tools/run_batch.h"
#include "tools/run_messages.h"
#include "tools/tab_rewrite.h"

namespace planset {
namespace {

constexpr char kCr = '\r';

std::string InformationText() {
  return JoinLines({
      "1. Выбираем файлы привязки растров MapInfo.",
      "2. Выбираем текстовый файл с координатами точек ",
      "   привязки растров MapInfo в старой и в новой системах.",
      "Формат текстового файла должен быть следующим:",
      "В первом поле Название/номер точки без пробелов",
      "Затем X и Y в старой системе, затем X и Y в новой системе.",
      "Разделителями полей служат пробел/ы или символ табуляции.",
      "Задумывалась для того, чтобы перепривязать растры из,",
      " системы 42 года в местную (или наоборот).",
  }, "\r");
}

void ShowFormatError(Prompter& prompter) {
  prompter.Show(std::string(kErrorTitle),
                std::string("Не правильный формат каталога координат!") + kCr +
                    "Формат: №/Назв    X1    Y1    X2    Y2",
                Icon::kError, Buttons::kOk);
}

void ShowTempFailure(Prompter& prompter, const std::string& path) {
  prompter.Show("Ошибка записи на диск!", path + " - не удалось записать временный файл!",
                Icon::kError, Buttons::kOk);
}

void ShowCatalogUnreadable(Prompter& prompter, const std::string& path) {
  prompter.Show(std::string(kErrorTitle), path + " - не удалось прочитать каталог координат!",
                Icon::kError, Buttons::kOk);
}

void ShowCompletion(Prompter& prompter, int rewritten, int skipped) {
  prompter.Show("Сообщение о завершении!",
                "Перезаписано - " + IntText(rewritten) + " файлов," + kCr + "пропущено - " +
                    IntText(skipped) + " файлов.",
                Icon::kInformation, Buttons::kOk);
}

bool IsRasterTypeLine(std::string_view line7) {
  return line7.size() >= 7 && UpperEquals(line7.substr(line7.size() - 7), "RASTER\"");
}

FileReport Report(const std::string& path, FileOutcome outcome, Status status) {
  return {path, outcome, std::move(status), {}};
}

}  // namespace

std::string CatalogTempPath(std::string_view catalogPath) {
  size_t dot = catalogPath.size() < 2 ? std::string_view::npos : catalogPath.find('.', 1);
  if (dot == std::string_view::npos) return "Tmp";
  return std::string(catalogPath.substr(0, dot + 1)) + "Tmp";
}

namespace {

// ReregisterLine without a copy of a line that stays as it is: `changed`
// tells whether `out` holds the line to write instead.
struct LineStep {
  FileOutcome outcome = FileOutcome::kRewritten;
  bool changed = false;
};

LineStep RewriteLine(std::string_view line, const CatalogIndex& catalog, std::string& out) {
  LineStep step;
  std::string_view t = Trim(line);
  if (t.find('(') != std::string_view::npos) {
    size_t comma = t.find(',');
    if (comma == std::string_view::npos) return {FileOutcome::kSkipped, false};
    std::string_view easting = Trim(comma >= 1 ? t.substr(1, comma - 1) : std::string_view());
    std::string_view rest = Trim(t.substr(comma + 1));
    size_t close = rest.find(')');
    if (close == std::string_view::npos) return {FileOutcome::kSkipped, false};
    std::string_view northing = Trim(rest.substr(0, close));
    CatalogMatch match = catalog.Find(ReadNumber(northing), ReadNumber(easting));
    if (match.kind == CatalogMatch::Kind::kFormatError) return {FileOutcome::kCatalogError, false};
    if (match.kind == CatalogMatch::Kind::kFound) {
      size_t blank = t.find(' ');
      if (blank == std::string_view::npos) return {FileOutcome::kSkipped, false};
      out = "  (";
      out += match.newY;
      out += ',';
      out += match.newX;
      out += ')';
      out += t.substr(blank);
      step.changed = true;
    }
  }
  std::string_view now = step.changed ? std::string_view(out) : line;
  if (Trim(now.substr(0, 27)) == "CoordSys Earth Projection") {
    out = "CoordSys NonEarth Units \"m\"";
    step.changed = true;
  }
  return step;
}

}  // namespace

ReregisteredLine ReregisterLine(std::string_view line, const CatalogIndex& catalog) {
  ReregisteredLine r;
  std::string out;
  LineStep step = RewriteLine(line, catalog, out);
  r.outcome = step.outcome;
  r.text = step.changed ? std::move(out) : std::string(line);
  return r;
}

FileReport ReregisterStream(LineSource& in, LineSink& out, const CatalogIndex& catalog) {
  const FileReport rewritten = Report("", FileOutcome::kRewritten, Status::Ok());
  auto readFault = [&] {
    return Report("", FileOutcome::kSkipped, in.status());
  };
  std::vector<std::string> head(7);
  for (auto& line : head) {
    if (!in.Next(line)) {
      return in.status().ok()
                 ? Report("", FileOutcome::kSkipped, Status::Format("has fewer than seven lines"))
                 : readFault();
    }
  }
  if (!IsRasterTypeLine(head[6])) return Report("", FileOutcome::kSkipped, Status::Ok());
  for (const auto& line : head) out.Put(line);
  // Each line is a view into the reader's buffer; one that stays as it is
  // goes out without a copy.
  std::string_view line;
  std::string changed;
  while (in.NextView(line)) {
    LineStep step = RewriteLine(line, catalog, changed);
    switch (step.outcome) {
      case FileOutcome::kRewritten:
        out.Put(step.changed ? std::string_view(changed) : line);
        continue;
      case FileOutcome::kCatalogError:
        return Report("", FileOutcome::kCatalogError, Status::Format("catalog format error"));
      default:
        return Report("", FileOutcome::kSkipped,
                      Status::Format("holds a point line that cannot be taken apart"));
    }
  }
  return in.status().ok() ? rewritten : readFault();
}

ReregisteredLines ReregisterTabLines(const std::vector<std::string>& lines,
                                     const CatalogIndex& catalog) {
  ReregisteredLines out;
  VectorSource source(lines);
  VectorSink sink(out.lines);
  out.report = ReregisterStream(source, sink, catalog);
  return out;
}

PreparedReregister PrepareReregister(const std::string& path, const std::string& tempPath,
                                     const CatalogIndex& catalog, bool durable, int lockWaitMs,
                                     const ReplaceOptions::Start& start) {
  PreparedReregister prepared;
  auto done = [&](FileOutcome outcome, Status status) {
    prepared.report = Report(path, outcome, std::move(status));
    return std::move(prepared);
  };
  // The run's temporary name serves when it is free and beside the file;
  // otherwise the copy is written under a unique name beside the file.
  ReplaceOptions options;
  options.preferredTemp = tempPath;
  options.lockWaitMs = lockWaitMs;
  options.start = start;
  auto begun = FileSystem::Default().BeginReplace(path, options);
  if (!begun.ok()) return done(FileOutcome::kSkipped, begun.status());
  Replacement& replacement = *begun.value();
  if (replacement.original() == nullptr) {
    return done(FileOutcome::kSkipped, Status::NotFound("cannot open \"" + path + "\": no such file"));
  }
  Status st = replacement.CreateTemporary();
  if (!st.ok()) return done(FileOutcome::kFailed, st);
  // A read-only file is passed over as skipped; its copy is not kept.
  if (replacement.targetInfo().readOnly) {
    return done(FileOutcome::kSkipped, Status::ReadOnly("\"" + path + "\" is read-only"));
  }
  LineReader reader;
  reader.Attach(*replacement.original());
  ReaderSource source(reader);
  LineWriter writer(replacement);
  WriterSink sink(writer);
  FileReport streamed = ReregisterStream(source, sink, catalog);
  if (streamed.outcome != FileOutcome::kRewritten) {
    // The file's own faults name it.
    if (streamed.outcome == FileOutcome::kSkipped && streamed.status.code() == Status::Code::kFormat) {
      return done(FileOutcome::kSkipped, Status::Format("\"" + path + "\" " + streamed.status.message()));
    }
    return done(streamed.outcome, streamed.status);
  }
  st = writer.Flush();
  if (st.ok()) st = replacement.Finish(durable);
  // A copy that cannot be written or finished (a full disk, an owner that
  // cannot be kept) is the run's failure.
  if (!st.ok()) return done(FileOutcome::kFailed, st);
  prepared.report = Report(path, FileOutcome::kRewritten, Status::Ok());
  prepared.pending = std::move(begun.value());
  return prepared;
}

FileReport ReregisterFile(const std::string& path, const std::string& tempPath,
                          const CatalogIndex& catalog) {
  PreparedReregister prepared =
      PrepareReregister(path, tempPath, catalog, /*durable=*/true, RunBatch::kLockWaitMs);
  if (!prepared.pending) return prepared.report;
  Status st = prepared.pending->Install();
  if (st.code() == Status::Code::kReadOnly) return Report(path, FileOutcome::kSkipped, st);
  if (!st.ok()) return Report(path, FileOutcome::kFailed, st);
  FileReport r = Report(path, FileOutcome::kRewritten, Status::Ok());
  r.warnings = prepared.pending->warnings();
  return r;
}

RunOutcome ReregisterFiles(const std::vector<std::string>& registrationPaths,
                           const std::string& catalogPath, ToolFlags& flags, Prompter& prompter) {
  RunOutcome out;
  std::string tempPath = CatalogTempPath(catalogPath);
  // A catalog of many thousand lines, and then the look at every file, are
  // long enough to hear a stop request in: the run then takes up nothing.
  bool interrupted = false;
  Result<CatalogIndex> catalog = CatalogIndex::FromFile(catalogPath, StopRequested, &interrupted);
  if (catalog.ok() && interrupted) {
    out.notReached = registrationPaths;
    out.end = RunEnd::kInterrupted;
    return out;
  }
  if (!catalog.ok()) {
    ShowCatalogUnreadable(prompter, catalogPath);
    flags.Flag1 = true;
    out.end = RunEnd::kStopped;
    return out;
  }
  std::vector<ReplaceOptions::Start> starts;
  const std::vector<std::string> files =
      TakeDistinct(registrationPaths, out, starts, FileSystem::Default(), StopRequested);
  if (out.end == RunEnd::kInterrupted) return out;
  // One report a file: reserved at once, so that a run over thousands of
  // files does not hold the list twice while it grows.
  out.files.reserve(files.size());
  // At the batch's commit, a file made read-only meanwhile is skipped like
  // one found read-only before; any other failure ends the run as a copy
  // that cannot be written does.
  std::string failedPath;
  RunBatch batch(out, [&](FileReport& report, const Status& failure) {
    report.status = failure;
    if (failure.code() == Status::Code::kReadOnly) {
      report.outcome = FileOutcome::kSkipped;
      return true;
    }
    // Changed by another program since it was read: its content stays, the
    // run goes on.
    if (failure.code() == Status::Code::kChanged) {
      report.outcome = FileOutcome::kFailed;
      return true;
    }
    report.outcome = FileOutcome::kFailed;
    ShowTempFailure(prompter, report.path);
    flags.Flag1 = true;
    failedPath = report.path;
    return false;
  });
  auto count = [&] {
    out.rewritten = RewrittenCount(out);
    out.skipped = 0;
    for (const auto& f : out.files) out.skipped += f.outcome == FileOutcome::kSkipped ? 1 : 0;
  };
  auto end = [&](RunEnd how, size_t next) {
    MarkNotReached(files, next, out, batch.dropped());
    count();
    out.end = how;
    return out;
  };
  // Once one file was busy for the whole wait, the others are tried
  // without waiting; a busy file is reported and the run goes on.
  bool waitedOut = false;
  size_t at = 0;  // the file at hand
  auto prepare = [&](const std::string& path, int lockWaitMs) {
    return PrepareReregister(path, tempPath, catalog.value(), /*durable=*/false, lockWaitMs,
                             starts[at]);
  };

  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    at = i;
    if (StopRequested()) {
      return batch.Commit() ? end(RunEnd::kInterrupted, i) : end(RunEnd::kStopped, i);
    }
    PreparedReregister r = prepare(path, waitedOut ? 0 : batch.lockWaitMs());
    auto busy = [&] { return r.report.status.code() == Status::Code::kBusy; };
    if (busy() && !batch.empty() && !waitedOut) {
      if (!batch.Commit()) return end(RunEnd::kStopped, i);
      r = prepare(path, RunBatch::kLockWaitMs);
    }
    if (r.pending) {
      if (!batch.Add(path, std::move(r.pending))) return end(RunEnd::kStopped, i + 1);
      continue;
    }
    if (busy()) {  // counted as skipped, as a file that cannot be opened is
      waitedOut = true;
      out.files.push_back(std::move(r.report));
      continue;
    }
    bool stop = false;
    switch (r.report.outcome) {
      case FileOutcome::kSkipped:
        out.files.push_back(std::move(r.report));
        break;
      case FileOutcome::kCatalogError:
        if (!batch.Commit()) return end(RunEnd::kStopped, i);
        out.files.push_back(std::move(r.report));
        ShowFormatError(prompter);
        stop = true;
        break;
      case FileOutcome::kFailed:
        if (!batch.Commit()) return end(RunEnd::kStopped, i);
        out.files.push_back(std::move(r.report));
        ShowTempFailure(prompter, path);
        stop = true;
        break;
      default:  // kRewritten comes with its pending copy, queued above
        break;
    }
    if (stop) {
      flags.Flag1 = true;
      if (i + 1 < files.size()) return end(RunEnd::kStopped, i + 1);
    }
  }
  // A failure at the last file is followed by the completion message, as
  // one found before the commit is.
  if (!batch.Commit() && (files.empty() || failedPath != files.back())) {
    return end(RunEnd::kStopped, files.size());
  }
  count();
  ShowCompletion(prompter, out.rewritten, out.skipped);
  out.summaryShown = true;
  flags.Flag2 = true;
  out.end = RunEnd::kCompleted;
  return out;
}

RunOutcome ReregisterFromCatalog(ToolFlags& flags, Prompter& prompter, FileDialog& dialog) {
  flags.Flag1 = false;
  if (!flags.Flag2) {
    prompter.Show(std::string(kInformationTitle), InformationText(), Icon::kInformation,
                  Buttons::kOk);
  }
  std::vector<std::string> paths = dialog.Open(std::string(kReregisterOpenTitle), std::string(kTabFilter), true);
  if (paths.empty()) return RunOutcome{};
  std::vector<std::string> catalog = dialog.Open(std::string(kReregisterCatalogTitle), std::string(kTextFilter), false);
  if (catalog.empty()) return RunOutcome{};
  return ReregisterFiles(paths, catalog.front(), flags, prompter);
}

}  // namespace planset
