// Workspace texts for the tests, in the form MapInfo writes them.
#pragma once

#include <string>
#include <vector>

#include "core/encoding.h"

namespace planset::testsupport {

// A layer block as MapInfo writes it, with the given zoom line.
inline std::vector<std::string> LayerBlock(int number, const std::string& zoomLine) {
  return {"  Layer " + std::to_string(number), "    Display Graphic", "    Selectable Off",
          zoomLine};
}

// The lines of a workspace with one raster layer per zoom line given
// (Windows-1251 bytes: the table names are Cyrillic). An empty list gives a
// workspace whose layers carry no zoom range.
inline std::vector<std::string> WorkspaceLines(const std::vector<std::string>& zoomLines) {
  std::string sheet = Utf8ToCp1251("Планшет").value();
  std::vector<std::string> lines = {
      "!Workspace",
      "!Version 600",
      "!Charset WindowsCyrillic",
      "Open Table \"" + sheet + "_1\" As " + sheet + "_1 Interactive",
      "Open Table \"" + sheet + "_2\" As " + sheet + "_2 Interactive",
      "Open Table \"" + sheet + "_3\" As " + sheet + "_3 Interactive",
      "Map From " + sheet + "_1, " + sheet + "_2, " + sheet + "_3",
      "  Position (0.0520833,0.0520833) Units \"in\"",
      "  Width 6.61458 Units \"in\" Height 4.34375 Units \"in\" ",
      "Set Window FrontWindow() ScrollBars Off Autoscroll On",
      "Set Map",
      "  CoordSys NonEarth Units \"m\"",
      "  Center (10500,20500)",
      "  Zoom 2.5 Units \"km\"",
      "  Preserve Zoom Display Zoom",
      "Set Map",
  };
  int n = 1;
  for (const auto& z : zoomLines) {
    for (auto& l : LayerBlock(n++, z)) lines.push_back(l);
  }
  if (zoomLines.empty()) {
    lines.push_back("  Layer 1");
    lines.push_back("    Display Graphic");
  }
  lines.push_back("Set Window FrontWindow() Printer Default");
  return lines;
}

}  // namespace planset::testsupport
