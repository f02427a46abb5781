#include "tools/reregister.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>

#include "core/file/file.h"
#include "core/numbers.h"
#include "core/stop_request.h"
#include "core/text.h"
#include "core/textfile.h"
#include "tools/run_batch.h"
#include "tools/tab_rewrite.h"

namespace planset {
namespace {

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
  auto readFault = [&] { return Report("", FileOutcome::kSkipped, in.status()); };
  std::vector<std::string> head(7);
  for (auto& line : head) {
    if (!in.Next(line)) {
      return in.status().ok()
                 ? Report("", FileOutcome::kSkipped, Status::Format("в файле меньше семи строк"))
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
        return Report("", FileOutcome::kCatalogError, Status::Format("ошибка формата каталога"));
      default:
        return Report("", FileOutcome::kSkipped, Status::Format("строку точки не разобрать"));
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

PreparedFile PrepareReregister(FileSystem& files, const std::string& path,
                               const std::string& tempPath, const CatalogIndex& catalog,
                               bool durable, int lockWaitMs, const ReplaceOptions::Start& start) {
  PreparedFile prepared;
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
  auto begun = files.BeginReplace(path, options);
  if (!begun.ok()) return done(FileOutcome::kSkipped, begun.status());
  Replacement& replacement = *begun.value();
  if (replacement.original() == nullptr) {
    return done(FileOutcome::kSkipped,
                Status::NotFound("\"" + path + "\" не открыть: нет такого файла"));
  }
  Status st = replacement.CreateTemporary();
  if (!st.ok()) return done(FileOutcome::kFailed, st);
  // A read-only file is passed over as skipped; its copy is not kept.
  if (replacement.targetInfo().readOnly) {
    return done(FileOutcome::kSkipped, Status::ReadOnly("\"" + path + "\" - только для чтения"));
  }
  LineReader reader;
  reader.Attach(*replacement.original());
  ReaderSource source(reader);
  LineWriter writer(replacement);
  WriterSink sink(writer);
  FileReport streamed = ReregisterStream(source, sink, catalog);
  if (streamed.outcome != FileOutcome::kRewritten) {
    // The file's own faults name it.
    if (streamed.outcome == FileOutcome::kSkipped &&
        streamed.status.code() == Status::Code::kFormat) {
      return done(FileOutcome::kSkipped,
                  Status::Format("\"" + path + "\" " + streamed.status.message()));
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

FileReport ReregisterFile(FileSystem& files, const std::string& path, const std::string& tempPath,
                          const CatalogIndex& catalog) {
  PreparedFile prepared =
      PrepareReregister(files, path, tempPath, catalog, /*durable=*/true, RunBatch::kLockWaitMs);
  if (!prepared.pending) return prepared.report;
  // The rename and the directory's sync apart, as a batch has them: the
  // file holds its new content once the rename is done.
  Status st = prepared.pending->Install(/*syncDirectory=*/false);
  if (st.code() == Status::Code::kReadOnly) return Report(path, FileOutcome::kSkipped, st);
  if (!st.ok()) return Report(path, FileOutcome::kFailed, st);
  st = files.SyncDirectory(prepared.pending->directory());
  FileReport r = Report(path, st.ok() ? FileOutcome::kRewritten : FileOutcome::kNotDurable, st);
  r.warnings = prepared.pending->warnings();
  return r;
}

ReregisterResult RunReregister(RunContext& context,
                               const std::vector<std::string>& registrationPaths,
                               const std::string& catalogPath, const ReregisterPolicy& policy) {
  ReregisterResult result;
  RunOutcome& out = result.run.out;
  const std::string tempPath = CatalogTempPath(catalogPath);
  // A catalog of many thousand lines, and then the look at every file, are
  // long enough to hear a stop request in: the run then takes up nothing.
  bool interrupted = false;
  std::optional<Result<CatalogIndex>> catalog;
  auto read = [&](std::function<bool()> stopped) {
    catalog.emplace(CatalogIndex::FromFile(context.files, catalogPath, stopped, &interrupted));
  };
  // The run's end when the catalog was not read whole: true then.
  auto notRead = [&] {
    if (catalog->ok() && interrupted) {
      result = {};
      out.notReached = registrationPaths;
      out.end = RunEnd::kInterrupted;
      return true;
    }
    if (!catalog->ok()) {
      result = {};
      result.catalog = catalog->status();
      out.end = RunEnd::kStopped;
      result.run.stop = TabRunStop::kNoCatalog;
      return true;
    }
    return false;
  };
  // Where the file system may be used from two threads and the stop asked
  // is the process's own, the catalog is read in a second thread while the
  // run looks at its names (both take about as long); otherwise first.
  std::thread reader;
  if (context.files.UsableFromTwoThreads() && context.stop.processWide()) {
    try {
      reader = std::thread(read, [] { return StopRequested(); });
    } catch (const std::system_error&) {
      // No thread to be had: the catalog is read first.
    }
  }
  if (!reader.joinable()) {
    read([&context] { return context.stop.requested(); });
    if (notRead()) return result;
  }
  const CatalogIndex* index = reader.joinable() ? nullptr : &catalog->value();
  BatchedSteps steps;
  steps.prepare = [&](const std::string& path, int lockWaitMs, const ReplaceOptions::Start& start) {
    return PrepareReregister(context.files, path, tempPath, *index, /*durable=*/false, lockWaitMs,
                             start);
  };
  if (reader.joinable()) {
    steps.ready = [&] {
      reader.join();
      if (!catalog->ok() || interrupted) return TabRunStop::kNoCatalog;
      index = &catalog->value();
      return TabRunStop::kNone;
    };
  }
  // At the batch's commit, a file made read-only meanwhile is taken like one
  // found read-only before; one changed by another program since it was
  // read keeps that program's content and the run goes on; any other
  // failure is a copy that could not be written.
  steps.onCommitFailure = [&policy](FileReport& report, const Status& failure) {
    report.status = failure;
    if (failure.code() == Status::Code::kReadOnly) {
      report.outcome = FileOutcome::kSkipped;
      return policy.readOnly == FileDecision::kSkip;
    }
    report.outcome = FileOutcome::kFailed;
    if (failure.code() == Status::Code::kChanged) return true;
    return policy.failed == FileDecision::kSkip;
  };
  steps.decide = [&policy](const FileReport& report) {
    switch (report.outcome) {
      case FileOutcome::kCatalogError:
        return policy.catalogError;
      case FileOutcome::kFailed:
        return policy.failed;
      default:
        return report.status.code() == Status::Code::kReadOnly ? policy.readOnly
                                                               : FileDecision::kSkip;
    }
  };
  result.run = RunBatched(context, registrationPaths, steps);
  // A stop while the run looked at its names ends it before it is ready.
  if (reader.joinable()) reader.join();
  if (result.run.stop == TabRunStop::kNoCatalog && notRead()) return result;
  out.skipped = 0;
  for (const auto& f : out.files) out.skipped += f.outcome == FileOutcome::kSkipped ? 1 : 0;
  return result;
}

}  // namespace planset
