// Registration files for the tools' tests.
#pragma once

#include <string>
#include <vector>

namespace planset::testsupport {

// The 15 lines the system writes for the sheet X = 6123000, Y = 1456000,
// 1:2 000, 600 dpi, transparent, raster 6123-1456.tif.
inline std::vector<std::string> WrittenTab() {
  return {
      "!table",
      "!version 400",
      "!charset WindowsCyrillic",
      "",
      "Definition Table",
      "File \"6123-1456.tif\"",
      "Type \"RASTER\"",
      "(1456000,6124000) (0,0) Label \"Point 1\",",
      "(1457000,6124000) (11811,0) Label \"Point 2\",",
      "(1457000,6123000) (11811,11811) Label \"Point 3\",",
      "(1456000,6123000) (0,11811) Label \"Point 4\"",
      "CoordSys NonEarth Units \"m\"",
      "Units \"m\"",
      "  RasterStyle 4 1",
      "  RasterStyle 7 16777215",
  };
}

// A registration file with the given header lines 1 to 7 and body lines.
inline std::vector<std::string> TabWith(std::vector<std::string> header,
                                        const std::vector<std::string>& body) {
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

}  // namespace planset::testsupport
