// The archive check: every registration file of an archive read once, each
// sheet's footprint placed on the grid of its scale, and what is wrong with
// the archive as a whole.
//
// The problems found:
// - a registration file whose raster is not there, or is there only under a
//   name in another letter case (found on a case-sensitive file system);
// - a raster of the six types (tif, pcx, bmp, gif, jpg, tga, any letter
//   case) in a checked directory that no registration file names;
// - sheets with the same lower-left corner (to within kTolerance), one
//   problem for each group;
// - two sheets whose footprints overlap by more than a 1 cm strip, with the
//   common area; a pair with the same corner is reported as such only;
// - a standard sheet whose corner is off the grid of its side, and a sheet
//   whose extent is no standard sheet's (no upright square of 250, 500,
//   1000 or 2000 m);
// - gaps: an empty grid cell (no footprint covers any of it) that has
//   standard sheets of that side to its left and right in its row and above
//   and below in its column;
// - files that are no raster table (a data table), and raster tables that
//   are no usable sheet (fewer than two control points, points on one line,
//   a name not in the file's character set), with the line and the reason;
// - where the raster-size module is in the build, a raster whose size in
//   pixels departs from the largest column and row of its control points;
// - a sheet whose control points no affine map fits, with the largest
//   miss in pixels (its footprint is the least-squares one);
// - a sheet in another unit than the metre (degrees, say): it has its
//   footprint, but no grid check and no gap search take it; nor does the
//   overlap search, which is in square metres;
// - a sheet that the bulk tools (shift, raster type change, ...) would
//   refuse by their header test, with the lines they refuse.
//
// Overlaps and gaps are found through a hash of grid cells, never by
// comparing every pair: the time grows with the number of files.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "archive/sheet_file.h"
#include "core/run_context.h"
#include "core/status.h"

namespace planset::archive {

struct CheckRequest {
  // Directories (their registration files are the *.TAB of any letter
  // case) and registration files, UTF-8.
  std::vector<std::string> paths;
  bool recursive = false;  // also every directory below the directories
  // Read each raster's own size where the build can (RasterSizeKnown). It
  // costs the opening of every raster's header, one at a time.
  bool rasterSizes = true;
  // Directories taken with every directory below them, whatever
  // `recursive` says, after `paths`.
  std::vector<std::string> recursivePaths = {};
};

enum class ProblemKind {
  kMissingRaster,
  kRasterCase,
  kNoRegistration,
  kDuplicateCorner,
  kOverlap,
  kOffGrid,
  kNonStandardExtent,
  kGap,
  kRefused,
  kUnreadable,
  kRasterSize,
  kNoAffine,     // no affine map fits the control points (a turned or rubber-sheeted scan)
  kNotMetres,    // ground coordinates in another unit: no grid check, no gap search
  kToolsRefuse,  // a sheet the bulk tools would not change (their header test)
};

// A short ASCII name of the kind for machine-readable output
// ("missing_raster", "raster_case", ...).
const char* ProblemCode(ProblemKind kind);

struct Problem {
  ProblemKind kind = ProblemKind::kMissingRaster;
  std::vector<size_t> sheets;  // indices into ArchiveReport::sheets: the sheet(s) at fault
  std::string path;            // kNoRegistration: the raster; kRefused, kUnreadable: the file
  std::string detail;          // kRasterCase: the name on disk; kRefused, kUnreadable: the reason
  double area = 0;             // kOverlap: square metres
  double x = 0, y = 0;         // kDuplicateCorner, kOffGrid: the corner; kGap: the empty cell's
                               // lower-left corner (X northing, Y easting)
  int side = 0;                // kOffGrid, kGap: the sheet side of the grid, metres
  PixelSize rasterSize;        // kRasterSize: the raster's own size
};

struct ArchiveReport {
  std::vector<SheetFile> sheets;    // the readable sheets, ordered by path
  std::vector<SheetFile> rejected;  // refused and unreadable files, by path
  // In a fixed order: by kind (the order of ProblemKind), then by path.
  std::vector<Problem> problems;
  // For each sheet, the indices of its problems in `problems`.
  std::vector<std::vector<size_t>> problemsOfSheet;
  size_t registrationFiles = 0;  // files read
  size_t rasterFiles = 0;        // rasters of the six types in the checked directories
  bool rasterSizesRead = false;  // the rasters' own sizes were read
  bool cancelled = false;        // the check was stopped; the report holds nothing else
};

struct CheckControl {
  // Called now and then while the files are read (from the calling thread):
  // files read so far and files in all. May be empty.
  std::function<void(size_t done, size_t total)> progress;
  // Checked before each path and directory is looked at and before each
  // file is read; once true the check ends with `cancelled`.
  const std::atomic<bool>* cancel = nullptr;
};

// Checks the archive. kNotFound when a path does not exist (nothing is read
// then). The files are read by up to eight threads of its own; `progress` is
// called from the calling thread only. Safe to run in a thread of its own.
// Everything is read on the context's file system; the context's stop token
// is asked with `control.cancel`, and each file that is no usable sheet is
// told to its observer (kRefused: no raster table; kFailed: unreadable or
// no usable sheet; status: the reason).
Result<ArchiveReport> CheckArchive(RunContext& context, const CheckRequest& request,
                                   const CheckControl& control = {});

// The problems of the report as Russian text lines (UTF-8), one problem a
// line, in the report's order, and a closing summary line.
std::vector<std::string> ProblemLines(const ArchiveReport& report);
// The closing summary line alone.
std::string SummaryLine(const ArchiveReport& report);
// One problem as a line of text.
std::string ProblemText(const ArchiveReport& report, const Problem& problem);
// A short Russian name of the kind ("нет растра", "перекрытие", ...), for
// attribute columns.
std::string ProblemLabel(ProblemKind kind);

// The report as one JSON document (UTF-8): the counts and every problem with
// its kind, files, figures and text.
std::string ReportJson(const ArchiveReport& report);

}  // namespace planset::archive
