// The sheet map window's texts and rules, without the drawing: which files
// the files panel lists for a selection, the coordinates under the pointer,
// what the window says after a cancelled load, the legend of the colours,
// the length of the scale bar, and the folder remembered across starts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/archive_check.h"
#include "core/file/file.h"
#include "core/status.h"

namespace planset::forms {

// The sheets whose files the panel lists for a selected sheet and/or problem
// (indices into the report's sheets): the selected sheet first, then every
// other sheet of the problem (both files of a duplicate corner or an
// overlap), each once; none for a gap.
std::vector<size_t> SheetsToList(const archive::ArchiveReport& report, std::optional<size_t> sheet,
                                 std::optional<size_t> problem);

// The ground point under the pointer, to the decimetre: "X=6123456.7
// Y=1456789.2" (X the northing, Y the easting).
std::string PointerText(double x, double y);

// The window's title: "Карта планшетов", and " - " and the directory of the
// archive it shows when it shows one.
std::string MapTitle(const std::string& shownDirectory);

// The summary after a load was stopped or failed: the map keeps the archive
// it showed, and says so ("Загрузка прервана. На карте - архив /a."), or is
// empty ("Загрузка прервана. Карта пуста.").
std::string CancelledText(const std::string& shownDirectory);

// The legend of the map's colours, in order: what each colour (by its rank:
// 0 no problem, 1 yellow, 2 orange, 3 red, 4 a gap's dashed cell) means.
struct LegendEntry {
  int rank;
  std::string text;
};
const std::vector<LegendEntry>& MapLegend();

// The colour rank of a problem kind (as MapLegend numbers them): 1 off the
// grid or another extent, 2 the raster (missing, other letter case, other
// size), 3 two sheets in one place (duplicate corner, overlap), 4 a gap, 0
// the others (they have no sheet of their own to colour).
int ColourRank(archive::ProblemKind kind);

// The scale bar's length in metres for a picture `metresAcross` wide: the
// longest of 1, 2 and 5 times a power of ten that is at most a fifth of the
// width; 0 for a width of 0 or less.
double ScaleBarMetres(double metresAcross);

// The scale bar's caption: "500 м", "2 км".
std::string ScaleBarText(double metres);

// The remembered folder: UserConfigDirectory()/sheet_map.cfg, one line
// "Folder=" and the directory in Windows-1251; empty when there is no such
// directory.
std::string SheetMapFolderPath();
// The folder stored at `path`, empty when none is (or it cannot be read).
std::string LoadSheetMapFolder(FileSystem& fs, const std::string& path);
// Writes `folder` (UTF-8) to `path` through the safe replace, creating the
// directory first.
Status SaveSheetMapFolder(FileSystem& fs, const std::string& path, const std::string& folder);

}  // namespace planset::forms
