// The sheet index: the footprint of every sheet of a checked archive as a
// polygon layer with its attributes, written through GDAL/OGR.
//
// The format follows the target's extension (any letter case): .mif MapInfo
// interchange (MIF and MID), .tab MapInfo table (TAB, DAT, MAP, ID), .geojson
// or .json GeoJSON, .gpkg GeoPackage. Coordinates are those of the
// registration files, in their own system (no system is named in the
// layer; MapInfo's files get NonEarth metres and bounds around the sheets).
//
// Attributes of each feature: raster (the File line's name), tab_path,
// corner_x, corner_y (lower-left corner: northing, easting), dx, dy
// (extents), m_per_px, px_w, px_h (the size the footprint was taken with),
// raster_w, raster_h (the raster's own size from the raster-size module;
// empty without it), problems (the Russian labels of the sheet's problems,
// joined by "; ") and codes (their ASCII codes, joined by ","). MapInfo's
// files hold their texts in Windows-1251, the others in UTF-8.
//
// A GeoPackage has its spatial index (the R-tree of GeoPackage's extension,
// with the triggers that keep it up to date), packed at once from all the
// footprints (archive/rtree_pack.h); OGR makes it empty in memory, its rows
// are written through SQLite (archive/geopackage_rows.h).
//
// OGR writes the other formats into a fresh private directory beside the
// target; each file it made is then put at its final name beside the target
// through the safe replace (WriteFileAtomically), and the directory is
// removed. A failure part way through the installing leaves the files
// installed before it.
#pragma once

#include "core/file/file.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_check.h"
#include "core/run_context.h"
#include "core/run_outcome.h"
#include "core/status.h"

namespace planset::archive {

enum class IndexFormat { kMif, kTab, kGeoJson, kGeoPackage };

// The format for a target path by its extension; none for any other.
std::optional<IndexFormat> IndexFormatFor(const std::string& path);

// True when this build can write the index (it was built with GDAL).
bool SheetIndexAvailable();

// Writes the index of `report` to `path` (UTF-8), a run like the others: its
// files put in place on the context's file system, each told to the
// context's observer as it is settled, the stop token asked while the layer
// is made (every kStopEvery sheets) and before each file is put in place.
//
// The outcome has a report a file of the index, in the order they are put
// in place (kRewritten, or kFailed / kReplaceFailed for a read-only one,
// with why): kCompleted when all are in place; kStopped at the first that
// could not be (the files before it stay, the rest are in notReached);
// kInterrupted by a stop request (nothing written when it came before the
// first file, else the files before it stay and the rest are in
// notReached). An error for what ends the run before any file: kInvalidInput
// for an unknown extension or a build without GDAL; kIoError (with OGR's
// words) when OGR fails; kReadOnly for a read-only target.
//
// OGR makes the layer in a private directory beside the target
// (FileSystem::MakePrivateDirectory), or with `inMemory` (and for a
// GeoPackage) in GDAL's memory, so that nothing but what the file system is
// asked to write is written: a dry run (core/file/dry_run.h) then writes
// nothing at all. A GeoPackage whose spatial index fails SQLite's check is
// not put in place: its file's report is kFailed with why.
//
// `beforeInstall`, when given, is called once after OGR has made the files
// and before the first is put in place (also in a dry run): a failure it
// returns ends the run with it, nothing written.
inline constexpr size_t kStopEvery = 1024;
Result<RunOutcome> WriteSheetIndex(RunContext& context, const ArchiveReport& report,
                                   const std::string& path, bool inMemory,
                                   const std::function<Status()>& beforeInstall = {});

// The attribute texts of a sheet's problems, as the index writes them.
std::string ProblemLabelsOf(const ArchiveReport& report, size_t sheet);
std::string ProblemCodesOf(const ArchiveReport& report, size_t sheet);

}  // namespace planset::archive
