// The coordinate catalog export: the control points of any number of
// registration files, one catalog line each, in one text file.
//
// A catalog line is three fields joined by one blank: the raster name (the
// text between the quotes of the File line), the point's X (northing) and
// its Y (easting), both copied from the registration file as text, never
// converted. The file is Windows-1251 text, every line ending in CR LF.
//
// The registration files are only read. The catalog is written to a
// temporary file beside it and moved into place in one step when it is
// complete, so a failed export leaves a catalog of that name as it was.
//
// The run is ExportCatalogFiles (or ExportPoints into any sink); the main
// window's menu entry and its messages are in forms/tool_runs.h, the
// command line's in cli/.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/run_context.h"
#include "core/run_outcome.h"
#include "core/status.h"
#include "core/textfile.h"
#include "tools/line_io.h"

namespace planset {

inline constexpr std::string_view kTabFilter = "Файлы MapInfo(*.Tab) |*.Tab";
inline constexpr std::string_view kTextFilter =
    "Текстовые (*.txt) |*.Txt|Текстовые (*.doc) |*.doc|Все файлы (*.*) |*.*";
// The titles of the export's open and save dialogs.
inline constexpr std::string_view kExportOpenTitle = "Файлы регистрации для выгрузки в каталог";
inline constexpr std::string_view kExportSaveTitle = "Сохранение каталога координат";

enum class FilePointsKind {
  kPoints,     // a raster table: its control points were appended
  kNotRaster,  // line 7 is no Type "RASTER" line: nothing appended, no error
  kError,      // the file ends before line 7, its File line is shorter than
               // seven characters, a line with "(" has no "," or no ")" after
               // it, or reading failed: the export ends
};

struct FilePoints {
  FilePointsKind kind = FilePointsKind::kError;
  int lines = 0;  // catalog lines appended
};

// Reads one registration file to its end (or up to line 7 when it is no
// raster table) and appends its catalog lines to `catalog`:
// - lines 1 to 5 are ignored; line 6, trimmed, gives the raster name: from
//   the second character after its first blank, seven characters shorter
//   than the trimmed line, trimmed again;
// - line 7, trimmed and upper-cased, must be TYPE "RASTER";
// - every further line, trimmed, that holds a "(" is a control point: the
//   easting is the text from its second character up to its first ","
//   (blanks kept), the northing the text after that comma up to the next
//   ")", trimmed; appended as name, blank, northing, blank, easting.
// On kError the lines appended before the fault stay in `catalog`.
FilePoints AppendFilePoints(LineSource& registration, LineSink& catalog);

// The same for a file held in memory: its catalog lines (those appended
// before a fault on kError).
struct CatalogLinesResult {
  FilePointsKind kind = FilePointsKind::kError;
  std::vector<std::string> lines;
};
CatalogLinesResult CatalogLinesOf(const std::vector<std::string>& registrationLines);

// A catalog being written: lines go to the temporary file (the catalog path
// followed by ".tmp") until Commit moves it over the catalog path in one
// step. Destroying an uncommitted writer removes the temporary file. Lines
// may be put to it as to any sink once begun.
class CatalogWriter : public LineSink {
 public:
  explicit CatalogWriter(FileSystem& files) : files_(files) {}
  ~CatalogWriter() override;
  CatalogWriter(const CatalogWriter&) = delete;
  CatalogWriter& operator=(const CatalogWriter&) = delete;

  // kReadOnly when a read-only file holds the catalog path, kBusy when
  // another run is writing it, kIoError when it is a directory or the
  // temporary file (beside it, "<catalog>.tmp" when that name is free)
  // cannot be created.
  Status Begin(const std::string& catalogPath);
  // Appends the points of an open registration file (AppendFilePoints).
  FilePoints Append(LineSource& registration);
  // One catalog line (nothing before Begin).
  void Put(std::string_view line) override;
  // Closes the temporary file and moves it over the catalog path.
  Status Commit();
  // Removes the temporary file; the catalog path keeps what it held.
  void Abandon();
  // After Commit: see Replacement::warnings().
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  FileSystem& files_;
  std::unique_ptr<Replacement> replacement_;
  std::unique_ptr<LineWriter> writer_;
  std::vector<std::string> warnings_;
};

// What an export did.
struct ExportOutcome {
  // kNotStarted: a dialog was cancelled, nothing written; kCompleted: the
  // catalog is complete; kStopped: a file or text fault ended it (any
  // earlier catalog of the chosen name is unchanged); kInterrupted: a stop
  // request ended it before `failedPath`, the catalog not written.
  RunEnd end = RunEnd::kNotStarted;
  Status status;           // why, for kStopped (English, for logs)
  std::string failedPath;  // the registration file at fault (kStopped), or
                           // the first not taken up (kInterrupted)
  std::string catalogPath;
  int rasterFiles = 0;  // files whose points were exported
  int otherFiles = 0;   // files passed over: no raster table
  int catalogLines = 0;
  // kStopped because no file was a raster's registration file: a catalog
  // of the chosen name was left as it was (no empty one took its place).
  bool nothingExported = false;
  std::vector<std::string> warnings;  // kCompleted: see Replacement::warnings()
};

// The points of `registrationPaths`, in order, appended to `catalog`: each
// file read on the context's file system (`opened`, when given, is the
// first one, already open). Before each file the stop token is asked. A
// file that is no raster table is told to the observer as kSkipped (ok
// status) and the run goes on; a file that cannot be opened or read as a
// registration file is told as kFailed and ends the run (kStopped); a file
// exported is told as kRewritten. `end` is kCompleted after the last file;
// the sink then holds every line (nothing is committed here).
ExportOutcome ExportPoints(RunContext& context, const std::vector<std::string>& registrationPaths,
                           LineSink& catalog, ReadableFile* opened = nullptr);

// Writes the catalog of `registrationPaths`, in order, to `catalogPath`
// (all UTF-8) through a CatalogWriter: ExportPoints, then the commit (none
// when no file was exported: kStopped, nothingExported). Shows nothing; end
// kCompleted, kStopped or kInterrupted.
ExportOutcome ExportCatalogFiles(RunContext& context,
                                 const std::vector<std::string>& registrationPaths,
                                 const std::string& catalogPath, ReadableFile* opened = nullptr);

// The outcome of an export that failed at `path` before it began.
ExportOutcome ExportFailed(const std::string& path, Status status);

}  // namespace planset
