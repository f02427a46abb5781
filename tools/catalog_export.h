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
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/prompter.h"
#include "core/status.h"
#include "core/textfile.h"
#include "tools/line_io.h"
#include "tools/tool_flags.h"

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
// step. Destroying an uncommitted writer removes the temporary file.
class CatalogWriter {
 public:
  CatalogWriter() = default;
  ~CatalogWriter();
  CatalogWriter(const CatalogWriter&) = delete;
  CatalogWriter& operator=(const CatalogWriter&) = delete;

  // kReadOnly when a read-only file holds the catalog path, kBusy when
  // another run is writing it, kIoError when it is a directory or the
  // temporary file (beside it, "<catalog>.tmp" when that name is free)
  // cannot be created.
  Status Begin(const std::string& catalogPath);
  // Appends the points of an open registration file (AppendFilePoints).
  FilePoints Append(LineSource& registration);
  // Opens `registrationPath` and appends its points; kError when it cannot
  // be opened.
  FilePoints AppendFile(const std::string& registrationPath);
  // Closes the temporary file and moves it over the catalog path.
  Status Commit();
  // Removes the temporary file; the catalog path keeps what it held.
  void Abandon();
  // After Commit: see Replacement::warnings().
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  std::unique_ptr<Replacement> replacement_;
  std::unique_ptr<LineWriter> writer_;
  std::vector<std::string> warnings_;
};

// What an export did.
struct ExportOutcome {
  enum class End {
    kCancelled,  // a dialog was cancelled; nothing written
    kWritten,    // the catalog is complete; the end message was shown
    kFailed,     // a file or text fault ended it silently; any earlier catalog
                 // of the chosen name is unchanged
  };
  End end = End::kCancelled;
  Status status;           // why, for kFailed (English, for logs)
  std::string failedPath;  // the registration file at fault, if one was
  std::string catalogPath;
  int rasterFiles = 0;     // files whose points were exported
  int otherFiles = 0;      // files passed over: no raster table
  int catalogLines = 0;
};

// Writes the catalog of `registrationPaths`, in order, to `catalogPath`
// (all UTF-8). Shows nothing; end kWritten or kFailed.
ExportOutcome ExportCatalogFiles(const std::vector<std::string>& registrationPaths,
                                 const std::string& catalogPath);

// The end message of a successful export: "Сообщение об успешном
// завершении!", information icon, OK, "Усё!".
void ShowExportDone(Prompter& prompter);

// The operation behind the menu entry `Priv_Text`:
// 1. while flags.Flag1 is false, the information message "Информация!";
// 2. the open dialog (kExportOpenTitle, kTabFilter, multiple choice);
//    cancelled: end;
// 3. one file: it is opened first (a fault ends the operation silently),
//    then the save dialog (kExportSaveTitle, kTextFilter); several files: the save dialog
//    first; cancelled: end;
// 4. the catalog is written (a fault ends the operation silently, Flag1 as
//    it was);
// 5. "Сообщение об успешном завершении!" / "Усё!", and Flag1 becomes true.
ExportOutcome ExportCatalog(ToolFlags& flags, Prompter& prompter, FileDialog& dialog);

}  // namespace planset
