#include "tools/catalog_export.h"

#include "core/fs.h"
#include "core/text.h"

namespace planset {
namespace {

std::string InformationText() {
  return JoinLines({"1. Выбрать файлы регистрации растров MapInfo. ",
                    "2. Определить имя файла результатов работы.",
                    "Получим каталог координат всех точек привязки растров.",
                    "Задумывалась для того, чтобы перепривязать все растры из,",
                    " системы 42 года в местную (или наоборот)."},
                   "\r");
}

// The raster name of a File line: the trimmed line from the second
// character after its first blank, seven characters shorter than the
// trimmed line, trimmed again. Nothing when the trimmed line is shorter
// than seven characters.
bool RasterNameOf(std::string_view fileLine, std::string& name) {
  std::string_view t = Trim(fileLine);
  if (t.size() < 7) return false;
  size_t blank = t.find(' ');
  size_t start = blank == std::string_view::npos ? 1 : blank + 2;
  name = start < t.size() ? std::string(Trim(t.substr(start, t.size() - 7))) : std::string();
  return true;
}

}  // namespace

FilePoints AppendFilePoints(LineSource& registration, LineSink& catalog) {
  FilePoints out;
  std::string line;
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

Status CatalogWriter::Begin(const std::string& catalogPath) {
  Abandon();
  auto begun = FileSystem::Default().BeginReplace(catalogPath, {catalogPath + ".tmp"});
  if (!begun.ok()) return begun.status();
  if (begun.value()->targetInfo().readOnly) {
    return Status::ReadOnly("\"" + catalogPath + "\" is read-only");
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

FilePoints CatalogWriter::AppendFile(const std::string& registrationPath) {
  LineReader reader;
  if (!reader.Open(registrationPath).ok()) return FilePoints{};
  ReaderSource source(reader);
  return Append(source);
}

Status CatalogWriter::Commit() {
  if (!replacement_) return Status::IoError("no catalog is being written");
  Status st = writer_->Flush();
  if (st.ok()) st = replacement_->Finish();
  if (st.ok()) st = replacement_->Install();
  warnings_ = replacement_->warnings();
  if (!st.ok() && st.code() == Status::Code::kReadOnly) {
    // Made read-only during the export: no copy is left beside it.
    RemoveFile(replacement_->tempPath());
  }
  writer_.reset();
  replacement_.reset();  // abandons a copy that did not take the catalog's place
  return st;
}

void CatalogWriter::Abandon() {
  writer_.reset();
  if (replacement_) replacement_->Abandon();
  replacement_.reset();
}

namespace {

// Appends the points of one file to the outcome's counts; false on a fault.
bool Record(ExportOutcome& out, const std::string& path, const FilePoints& points) {
  switch (points.kind) {
    case FilePointsKind::kPoints:
      ++out.rasterFiles;
      out.catalogLines += points.lines;
      return true;
    case FilePointsKind::kNotRaster:
      ++out.otherFiles;
      return true;
    case FilePointsKind::kError:
      break;
  }
  out.end = ExportOutcome::End::kFailed;
  out.failedPath = path;
  out.status = Status::Format("\"" + path + "\" cannot be read as a registration file");
  return false;
}

ExportOutcome Finish(ExportOutcome out, CatalogWriter& writer) {
  Status st = writer.Commit();
  if (!st.ok()) {
    out.end = ExportOutcome::End::kFailed;
    out.status = st;
    return out;
  }
  out.end = ExportOutcome::End::kWritten;
  return out;
}

ExportOutcome Failed(ExportOutcome out, Status status) {
  out.end = ExportOutcome::End::kFailed;
  out.status = std::move(status);
  return out;
}

}  // namespace

ExportOutcome ExportCatalogFiles(const std::vector<std::string>& registrationPaths,
                                 const std::string& catalogPath) {
  ExportOutcome out;
  out.catalogPath = catalogPath;
  CatalogWriter writer;
  Status st = writer.Begin(catalogPath);
  if (!st.ok()) return Failed(out, st);
  for (const auto& path : registrationPaths) {
    if (!Record(out, path, writer.AppendFile(path))) return out;
  }
  return Finish(out, writer);
}

void ShowExportDone(Prompter& prompter) {
  prompter.Show("Сообщение об успешном завершении!", "Усё!", Icon::kInformation, Buttons::kOk);
}

ExportOutcome ExportCatalog(ToolFlags& flags, Prompter& prompter, FileDialog& dialog) {
  if (!flags.Flag1) {
    prompter.Show("Информация!", InformationText(), Icon::kInformation, Buttons::kOk);
  }
  std::vector<std::string> paths = dialog.Open(std::string(kExportOpenTitle), std::string(kTabFilter), true);
  if (paths.empty()) return ExportOutcome{};

  ExportOutcome out;
  if (paths.size() == 1) {
    // One file is opened before the catalog is asked for.
    LineReader reader;
    Status st = reader.Open(paths[0]);
    if (!st.ok()) {
      out.failedPath = paths[0];
      return Failed(out, st);
    }
    out.catalogPath = dialog.Save(std::string(kExportSaveTitle), std::string(kTextFilter));
    if (out.catalogPath.empty()) return ExportOutcome{};
    CatalogWriter writer;
    st = writer.Begin(out.catalogPath);
    if (!st.ok()) return Failed(out, st);
    ReaderSource source(reader);
    if (!Record(out, paths[0], writer.Append(source))) return out;
    out = Finish(out, writer);
  } else {
    std::string catalogPath = dialog.Save(std::string(kExportSaveTitle), std::string(kTextFilter));
    if (catalogPath.empty()) return ExportOutcome{};
    out = ExportCatalogFiles(paths, catalogPath);
  }
  if (out.end != ExportOutcome::End::kWritten) return out;
  ShowExportDone(prompter);
  flags.Flag1 = true;
  return out;
}

}  // namespace planset
