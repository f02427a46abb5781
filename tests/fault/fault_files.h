// The files the fault tests work on and the texts the program prints about
// them. Each test states what a tool makes of its files literally, row by
// row: nothing here runs the code under test.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace planset::faulttest {

using testsupport::CrLf;

// A registration file of `raster` with the four control points `points`
// (their "(easting,northing)" texts, in order) and the Type line `type`;
// `fillerLines` lines without parentheses before its Units line make it as
// large as wanted.
inline std::string TabWithPoints(const std::string& raster, const std::vector<std::string>& points,
                                 int fillerLines = 0, const std::string& type = "Type \"RASTER\"") {
  std::vector<std::string> lines = {"!table",
                                    "!version 400",
                                    "!charset WindowsCyrillic",
                                    "",
                                    "Definition Table",
                                    "File \"" + raster + "\"",
                                    type,
                                    points.at(0) + " (0,0) Label \"Point 1\",",
                                    points.at(1) + " (11811,0) Label \"Point 2\",",
                                    points.at(2) + " (11811,11811) Label \"Point 3\",",
                                    points.at(3) + " (0,11811) Label \"Point 4\"",
                                    "CoordSys NonEarth Units \"m\""};
  for (int i = 0; i < fillerLines; ++i) {
    lines.push_back("  Note " + std::to_string(i) + ": a line the tools pass over, kept as it is.");
  }
  lines.push_back("Units \"m\"");
  lines.push_back("  RasterStyle 4 1");
  lines.push_back("  RasterStyle 7 16777215");
  return CrLf(lines);
}

// A registration file with four points around (y, x): the sheet of 1000 m
// whose lower left corner is northing x, easting y, as the registration of
// `raster` at that corner (scale 2000, 600 dpi, transparent) writes it.
inline std::string TabBytes(const std::string& raster, int x, int y, int fillerLines = 0) {
  auto p = [](int a, int b) { return "(" + std::to_string(a) + "," + std::to_string(b) + ")"; };
  return TabWithPoints(raster, {p(y, x + 1000), p(y + 1000, x + 1000), p(y + 1000, x), p(y, x)},
                       fillerLines);
}

// A workspace with `layers` layers, each with the zoom range line `zoom`.
inline std::string WorkspaceBytes(int layers,
                                  const std::string& zoom = "    Zoom (0, 5) Units \"km\"") {
  std::vector<std::string> lines = {
      "!Workspace", "!Version 600",           "!Charset WindowsCyrillic", "Map From Sheets",
      "Set Map",    "  Center (10500,20500)", "  Zoom 2.5 Units \"km\""};
  for (int i = 1; i <= layers; ++i) {
    lines.push_back("  Layer " + std::to_string(i));
    lines.push_back("    Display Graphic");
    lines.push_back("    Selectable Off");
    lines.push_back(zoom);
  }
  lines.push_back("Set Window FrontWindow() Printer Default");
  return CrLf(lines);
}

// The catalog the re-registration gets: new coordinates for the upper-left
// point of the files made by TabBytes(_, x, 2000 * k) for k = 0..4, and a
// heading line that never applies.
inline std::string CatalogBytes(int x) {
  std::vector<std::string> lines = {"N X1 Y1 X2 Y2"};
  for (int k = 0; k < 5; ++k) {
    lines.push_back("p" + std::to_string(k) + " " + std::to_string(x + 1000) + " " +
                    std::to_string(2000 * k) + " 7000000.5 " + std::to_string(300000 + k));
  }
  return CrLf(lines);
}

// The arguments each tool gets in these tests, before the file names.
inline std::vector<std::string> ShiftArgs() { return {"shift", "--x", "100", "--y=-50"}; }
inline std::vector<std::string> RetypeArgs() { return {"retype", "--type", "jpg"}; }
inline std::vector<std::string> ReregisterArgs(const std::string& catalog) {
  return {"reregister", "--catalog", catalog};
}
inline std::vector<std::string> ZoomRewriteArgs() {
  return {"zoom", "--min", "0", "--max", "2000", "--on"};
}

// The texts the command-line program prints (the messages' lines joined by
// line feeds).
inline const std::string kUnknownType = " - неизвестный тип файла!";
inline const std::string kReadOnlyHint = "Снимите с файлов атрибут < Только чтение >";
// After the file's path: a copy that cannot be made for what the machine lacks.
inline const std::string kFullDiskFailure = " - не записан: нет места на диске";
inline const std::string kReadOnlyFsFailure = " - не записан: файловая система только для чтения";
inline std::string EndOfRun(int n) { return "Перезаписано файлов - " + std::to_string(n); }
inline std::string ReregisterDone(int rewritten, int skipped) {
  return "Перезаписано - " + std::to_string(rewritten) + " файлов,\nпропущено - " +
         std::to_string(skipped) + " файлов.";
}
inline const std::string kReregisterTempFailed = " - не удалось записать временный файл!";
inline const std::string kCatalogFormat = "Не правильный формат каталога координат!";
inline const std::string kZoomTempFailed = " - Невозможно создать файл (";
inline const std::string kZoomReadOnly = " - Невозможно перезаписать рабочий набор (";
inline std::string ZoomDone(int n) {
  return "Рабочий набор перезаписан! В наборе -" + std::to_string(n) + " растров.";
}
inline const std::string kExportFailed = "каталог не записан";
inline const std::string kExportDone = "Усё!";
// planset-cli register's line for a raster whose file was not written: the
// raster, the window's key sentence, the reason in brackets.
inline const std::string kRegisterFailed = " - Невозможно записать файл по указаному пути (";
inline const std::string kRegisterBadName = "содержит знаки, которых нет в кодировке Windows-1251";
inline std::string RegisterDone(int n) {
  return "Зарегистрировано - " + std::to_string(n) + " растров.";
}

}  // namespace planset::faulttest
