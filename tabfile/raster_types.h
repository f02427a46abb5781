// The six raster types a registration file may name, in one table: the
// raster type change's code and extension, the reader GDAL opens each with,
// and the order of the file selection window's type list. Every list of
// raster types of the system is this table.
#pragma once

#include <cstdint>
#include <string_view>

namespace planset {

struct RasterKind {
  uint8_t code;                 // 1 tif ... 6 tga, the raster type change's code
  std::string_view extension;   // lower case, without the "."
  std::string_view gdalDriver;  // empty: the header is read by hand (PCX)
  uint8_t dialogOrder;          // place in the file selection window's type list
};

// In the order of the raster type change's options (frmRash). BIGGIF rather
// than GIF: the GIF driver decodes the whole image when it opens it, BIGGIF
// only when pixels are asked for.
inline constexpr RasterKind kRasterKinds[] = {
    {1, "tif", "GTiff", 0},  {2, "pcx", "", 1},     {3, "bmp", "BMP", 5},
    {4, "gif", "BIGGIF", 3}, {5, "jpg", "JPEG", 2}, {6, "tga", "TGA", 4},
};
inline constexpr size_t kRasterKindCount = std::size(kRasterKinds);

// The kind of an extension in any letter case (ASCII); nullptr for another.
inline const RasterKind* RasterKindOf(std::string_view extension) {
  for (const RasterKind& k : kRasterKinds) {
    if (k.extension.size() != extension.size()) continue;
    bool same = true;
    for (size_t i = 0; i < extension.size() && same; ++i) {
      char c = extension[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      same = c == k.extension[i];
    }
    if (same) return &k;
  }
  return nullptr;
}

}  // namespace planset
