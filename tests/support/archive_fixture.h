// A small archive of registration files with one of each problem the
// archive check knows, for the check's, the command line's and the map
// window's tests.
//
// 1:500 sheets (250 m, 300 dpi: 5906 pixels) in a block of three rows and
// four columns, lower-left corner of the block X = 6000250, Y = 1400250;
// sheet sRC is row R (northwards), column C (eastwards). Registered by the
// system's own writer except s12, a MapInfo-style file (indented lines,
// !Version 300, other letter case, raster s12.jpg). What is wrong:
//   gap            no s11: the cell X = 6000500, Y = 1400500 is empty
//   missing_raster s20.TAB names s20.tif, which was renamed s20-renamed.tif
//   no_registration s20-renamed.tif, and lonely.PCX (no file names it)
//   raster_case    s21.TAB names s21.tif, the disk holds S21.TIF
//   duplicate_corner dup.TAB has the corner of s23
//   overlap        m1000.TAB, a 1:1 000 sheet (500 m) at X = 6000000,
//                  Y = 1400000, covers a quarter of s00: 62500 m2
//   off_grid       off.TAB, a 1:500 sheet at X = 6002050, Y = 1400000
//   refused        data.TAB, a MapInfo data table (no raster)
// notes.txt is no raster and no registration file. 14 sheets in all.
#pragma once

#include <string>
#include <vector>

#include "tabfile/registration_file.h"
#include "tests/support/temp_dir.h"

namespace planset::testsupport {

inline constexpr double kBlockX = 6000250;
inline constexpr double kBlockY = 1400250;
inline constexpr int kArchiveSheets = 14;

// A registration file written by the system, and its raster (empty) unless
// `raster` is false.
inline void RegisterSheet(const std::string& dir, const std::string& stem, double x, double y,
                          double side, bool raster = true) {
  RegistrationFileData d;
  d.rasterName = stem + ".tif";
  d.X = x;
  d.Y = y;
  d.Dx = side;
  d.Dy = side;
  d.W = 5906;
  d.H = 5906;
  // A file not written shows in the checks of the archive it belongs to.
  (void)WriteRegistrationFile(FileSystem::Default(), dir + "/" + stem + ".TAB", d);
  if (raster) WriteBytes(dir + "/" + stem + ".tif", "");
}

inline void MakeSheetArchive(const std::string& dir) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      if ((r == 1 && c == 1) || (r == 1 && c == 2)) continue;
      std::string stem = "s" + std::to_string(r) + std::to_string(c);
      RegisterSheet(dir, stem, kBlockX + 250 * r, kBlockY + 250 * c, 250, r != 2 || c > 1);
    }
  }
  // s12 as MapInfo writes it.
  WriteBytes(dir + "/s12.TAB", CrLf({
                                   "!Table",
                                   "!Version 300",
                                   "!charset WindowsCyrillic",
                                   "",
                                   "Definition Table",
                                   "  File \"s12.jpg\"",
                                   "  TYPE \"RASTER\"",
                                   "  (1400750,6000750) (0,0) Label \"Pt 1\",",
                                   "  (1401000,6000750) (5906,0) Label \"Pt 2\",",
                                   "  (1401000,6000500) (5906,5906) Label \"Pt 3\",",
                                   "  (1400750,6000500) (0,5906) Label \"Pt 4\"",
                                   "  CoordSys NonEarth Units \"m\"",
                                   "  Units \"m\"",
                               }));
  WriteBytes(dir + "/s12.jpg", "");
  WriteBytes(dir + "/s20-renamed.tif", "");
  WriteBytes(dir + "/S21.TIF", "");
  RegisterSheet(dir, "dup", kBlockX + 500, kBlockY + 750, 250);
  RegisterSheet(dir, "m1000", 6000000, 1400000, 500);
  RegisterSheet(dir, "off", 6002050, 1400000, 250);
  WriteBytes(
      dir + "/data.TAB",
      CrLf({"!table", "!version 300", "!charset WindowsCyrillic", "", "Definition Table",
            "  Type NATIVE Charset \"WindowsCyrillic\"", "  Fields 1", "    Name Char (10) ;"}));
  WriteBytes(dir + "/lonely.PCX", "");
  WriteBytes(dir + "/notes.txt", "");
}

}  // namespace planset::testsupport
