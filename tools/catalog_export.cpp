/*
 * Turns registration files of rasters into catalog lines of the form name, northing, easting.
 * AppendFilePoints converts one file, ExportPoints runs it over a list and stops at the first file
 * it cannot read, and ExportCatalogFiles directs the lines into a CatalogWriter. The writer fills
 * a temporary copy and needs Begin, then the lines, then Commit; until Commit succeeds, the
 * catalog of that name is untouched.
 */
#include "tools/catalog_export.h"

#include "core/text.h"

namespace planset {
namespace {

// The raster name of a File line: the trimmed line from the second
// character after its first blank, seven characters shorter than the
// trimmed line, trimmed again. Nothing when the trimmed line is shorter
// than seven characters.
bool RasterNameOf(std::string_view fileLine, std::string& name) {
  std::string_view t = Trim(fileLine);
  // Also keeps t.size() - 7 below from wrapping round, as the sizes are unsigned.
  if (t.size() < 7) return false;
  size_t blank = t.find(' ');
  size_t start = blank == std::string_view::npos ? 1 : blank + 2;
  // For File "a.tif" the trimmed size is 12 and the blank is at 4, so start is 6 and 12 - 7 = 5
  // characters are taken: a.tif. A start at the end of the line gives an empty name.
  name = start < t.size() ? std::string(Trim(t.substr(start, t.size() - 7))) : std::string();
  return true;
}

}  // namespace

// Early returns leave kind as FilePoints sets it, and lines already put into the catalog stay
// there. A caller that gets no kPoints has to discard the catalog itself.
FilePoints AppendFilePoints(LineSource& registration, LineSink& catalog) {
  FilePoints out;
  std::string line;
  // Runs through the first six lines and leaves the sixth, the File line, in line.
  for (int i = 1; i <= 6; ++i) {
    if (!registration.Next(line)) return out;
  }
  std::string name;
  if (!RasterNameOf(line, name)) return out;
  if (!registration.Next(line)) return out;
  if (!UpperEquals(Trim(line), "TYPE \"RASTER\"")) {
    out.kind = FilePointsKind::kNotRaster;
    return out;
  }
  std::string entry;
  while (registration.Next(line)) {
    std::string_view t = Trim(line);
    if (t.find('(') == std::string_view::npos) continue;
    size_t comma = t.find(',');
    if (comma == std::string_view::npos) return out;
    // For (500000,6000000) the comma is at 7, so the easting is the 6 characters from position 1,
    // 500000, and the northing is what precedes the bracket, 6000000. The entry then reads name
    // 6000000 500000. A comma at 0 would make comma - 1 wrap round, hence the empty easting.
    std::string_view easting = comma >= 1 ? t.substr(1, comma - 1) : std::string_view();
    std::string_view rest = Trim(t.substr(comma + 1));
    size_t close = rest.find(')');
    if (close == std::string_view::npos) return out;
    std::string_view northing = Trim(rest.substr(0, close));
    entry = name;
    entry += ' ';
    entry += northing;
    entry += ' ';
    entry += easting;
    catalog.Put(entry);
    ++out.lines;
  }
  // Next returns false at the end of the file and on a read error alike; the status tells them
  // apart.
  if (!registration.status().ok()) return out;
  out.kind = FilePointsKind::kPoints;
  return out;
}

CatalogLinesResult CatalogLinesOf(const std::vector<std::string>& registrationLines) {
  CatalogLinesResult out;
  VectorSource source(registrationLines);
  VectorSink sink(out.lines);
  out.kind = AppendFilePoints(source, sink).kind;
  return out;
}

CatalogWriter::~CatalogWriter() { Abandon(); }

// Drops any copy still under way first. The members are set only once the temporary file exists,
// so after a failed Begin the writer counts as not started and Append, Put and Commit write
// nothing.
Status CatalogWriter::Begin(const std::string& catalogPath) {
  Abandon();
  auto begun = files_.BeginReplace(catalogPath, {catalogPath + ".tmp"});
  if (!begun.ok()) return begun.status();
  // Tested before CreateTemporary, so a read-only catalog leaves no file beside it.
  if (begun.value()->targetInfo().readOnly) {
    return Status::ReadOnly("\"" + catalogPath + "\" - только для чтения");
  }
  Status st = begun.value()->CreateTemporary();
  if (!st.ok()) return st;
  replacement_ = std::move(begun.value());
  writer_ = std::make_unique<LineWriter>(*replacement_);
  return st;
}

FilePoints CatalogWriter::Append(LineSource& registration) {
  if (!writer_) return FilePoints{};
  WriterSink sink(*writer_);
  return AppendFilePoints(registration, sink);
}

void CatalogWriter::Put(std::string_view line) {
  if (writer_) writer_->WriteLine(line);
}

// Flush, Finish and Install run in this order, each only if the one before succeeded, so an
// incomplete copy is not installed. Afterwards the writer is back to not started, and a second
// Commit returns an error.
Status CatalogWriter::Commit() {
  if (!replacement_) return Status::IoError("каталог не записывается");
  Status st = writer_->Flush();
  if (st.ok()) st = replacement_->Finish();
  if (st.ok()) st = replacement_->Install();
  // Taken now because the replacement that holds them is released below.
  warnings_ = replacement_->warnings();
  if (!st.ok() && st.code() == Status::Code::kReadOnly) {
    // Made read-only during the export: no copy is left beside it.
    (void)files_.Remove(replacement_->tempPath());
  }
  writer_.reset();
  replacement_.reset();  // abandons a copy that did not take the catalog's place
  return st;
}

// May be called repeatedly or before Begin. The line writer goes first because it writes into the
// replacement.
void CatalogWriter::Abandon() {
  writer_.reset();
  if (replacement_) replacement_->Abandon();
  replacement_.reset();
}

ExportOutcome ExportFailed(const std::string& path, Status status) {
  ExportOutcome out;
  out.end = RunEnd::kStopped;
  out.failedPath = path;
  out.status = std::move(status);
  return out;
}

// opened, if given, is the first path's file, already open; it is used without taking ownership.
// The catalog may hold lines of earlier files when the run stops, so only kCompleted means it is
// whole.
ExportOutcome ExportPoints(RunContext& context, const std::vector<std::string>& registrationPaths,
                           LineSink& catalog, ReadableFile* opened) {
  ExportOutcome out;
  auto stopped = [&](const std::string& path, Status status) {
    out.end = RunEnd::kStopped;
    out.failedPath = path;
    out.status = std::move(status);
    context.Tell({path, FileOutcome::kFailed, out.status, {}});
    return out;
  };
  for (size_t i = 0; i < registrationPaths.size(); ++i) {
    const std::string& path = registrationPaths[i];
    // Asked between files, so a file once begun is finished; failedPath then names the first one
    // not processed.
    if (context.stop.requested()) {
      out.end = RunEnd::kInterrupted;
      out.failedPath = path;
      return out;
    }
    std::unique_ptr<ReadableFile> owned;
    ReadableFile* file = i == 0 ? opened : nullptr;
    if (file == nullptr) {
      auto open = context.files.OpenForReading(path);
      if (!open.ok()) return stopped(path, open.status());
      owned = std::move(open.value());
      file = owned.get();
    }
    LineReader reader;
    reader.Attach(*file);
    ReaderSource source(reader);
    FilePoints points = AppendFilePoints(source, catalog);
    // continue moves on to the next path, while the break for kError leads to the stop below the
    // switch.
    switch (points.kind) {
      case FilePointsKind::kPoints:
        ++out.rasterFiles;
        out.catalogLines += points.lines;
        context.Tell({path, FileOutcome::kRewritten, Status::Ok(), {}});
        continue;
      case FilePointsKind::kNotRaster:
        ++out.otherFiles;
        context.Tell({path, FileOutcome::kSkipped, Status::Ok(), {}});
        continue;
      case FilePointsKind::kError:
        break;
    }
    // A read error takes precedence over the format message, since it explains why the lines ran
    // out.
    return stopped(path,
                   !reader.status().ok()
                       ? reader.status()
                       : Status::Format("\"" + path + "\" не прочитать как файл регистрации"));
  }
  out.end = RunEnd::kCompleted;
  return out;
}

// Begins the catalog before reading anything, so a target that cannot be written is reported
// without going through the files.
ExportOutcome ExportCatalogFiles(RunContext& context,
                                 const std::vector<std::string>& registrationPaths,
                                 const std::string& catalogPath, ReadableFile* opened) {
  CatalogWriter writer(context.files);
  Status st = writer.Begin(catalogPath);
  if (!st.ok()) {
    ExportOutcome out = ExportFailed("", st);
    out.catalogPath = catalogPath;
    return out;
  }
  ExportOutcome out = ExportPoints(context, registrationPaths, writer, opened);
  out.catalogPath = catalogPath;
  if (out.end != RunEnd::kCompleted) return out;  // the writer abandons its copy
  if (out.rasterFiles == 0) {
    // Every file passed over: an empty catalog would take the place of the
    // one of that name, for nothing.
    out.end = RunEnd::kStopped;
    out.nothingExported = true;
    out.status =
        Status::Format("среди файлов нет ни одного файла регистрации растра, выгружать нечего");
    return out;
  }
  st = writer.Commit();
  // Collected even when Commit failed, together with the counts of the files read.
  out.warnings = writer.warnings();
  if (!st.ok()) {
    out.end = RunEnd::kStopped;
    out.status = st;
  }
  return out;
}

}  // namespace planset
