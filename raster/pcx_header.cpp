/*
 * Checks the fields of a PCX header in turn, on bytes the caller has already read, and takes the
 * raster's size from the image window once they pass; the first that fails ends the parse with its
 * own message.
 */
#include "raster/pcx_header.h"

#include <cstdint>
#include <string>

#include "core/paths.h"

namespace planset::raster {
namespace {

unsigned Byte(std::string_view b, size_t at) { return static_cast<unsigned char>(b[at]); }
// Low byte first whatever the machine's own order: bytes 0x7F 0x02 give 0x027F, 639.
unsigned Word(std::string_view b, size_t at) { return Byte(b, at) | (Byte(b, at + 1) << 8); }

}  // namespace

bool IsPcxName(std::string_view path) {
  std::string_view name = FileNamePart(path);
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'c' &&
         (ext[3] | 0x20) == 'x';
}

Result<RasterSize> ParsePcxHeader(std::string_view b) {
  // Must come before the field reads: they reach offset 65 with no bounds check of their own.
  if (b.size() < kPcxHeaderSize) {
    return Status::Format("у файла PCX заголовок в 128 байт, у этого - " +
                          std::to_string(b.size()));
  }
  if (Byte(b, 0) != 10) return Status::Format("не файл PCX (его первый байт не 10)");
  const unsigned version = Byte(b, 1);
  if (version != 0 && version != 2 && version != 3 && version != 4 && version != 5) {
    return Status::Format("неизвестная версия PCX " + std::to_string(version));
  }
  if (Byte(b, 2) > 1) return Status::Format("неизвестное сжатие PCX " + std::to_string(Byte(b, 2)));
  const unsigned bits = Byte(b, 3);
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) {
    return Status::Format("неизвестная глубина цвета PCX " + std::to_string(bits));
  }
  const unsigned planes = Byte(b, 65);
  if (planes < 1 || planes > 4)
    return Status::Format("неизвестное число плоскостей PCX " + std::to_string(planes));
  const unsigned xMin = Word(b, 4), yMin = Word(b, 6), xMax = Word(b, 8), yMax = Word(b, 10);
  if (xMax < xMin || yMax < yMin) {
    return Status::Format("окно изображения PCX кончается раньше, чем начинается");
  }
  // Both ends belong to the window, hence the 1: 0 to 639 is 640 columns. The test above keeps the
  // unsigned difference from wrapping.
  return RasterSize{static_cast<int64_t>(xMax - xMin) + 1, static_cast<int64_t>(yMax - yMin) + 1};
}

}  // namespace planset::raster
