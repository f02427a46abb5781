#include "raster/header_size.h"

#include <cstdint>

#include "core/paths.h"

namespace planset::raster {
namespace {

// The first bytes of the file, read at once; most headers lie within them.
constexpr size_t kHeadBytes = 4096;
// Bytes beyond them are read where the header points, up to here and no more
// often than this; past it the header is left to GDAL.
constexpr uint64_t kReach = uint64_t{1} << 20;
constexpr int kMaxReads = 64;

// The file's bytes by position: its first block kept, others read where asked.
class Bytes {
 public:
  explicit Bytes(ReadableFile& file) : file_(file) {
    head_.resize(kHeadBytes);
    size_t got = 0;
    while (got < head_.size()) {
      Result<size_t> n = file_.Read(head_.data() + got, head_.size() - got);
      if (!n.ok()) {
        ok_ = false;
        break;
      }
      if (n.value() == 0) break;
      got += n.value();
    }
    head_.resize(got);
  }

  bool ok() const { return ok_; }
  const std::string& head() const { return head_; }

  // `n` bytes at `offset`; false when the file ends before them, they lie out
  // of reach or cannot be read.
  bool Get(uint64_t offset, size_t n, std::string& out) {
    if (!ok_ || n > kReach || offset > kReach - n) return false;
    if (offset + n <= head_.size()) {
      out.assign(head_, static_cast<size_t>(offset), n);
      return true;
    }
    if (++reads_ > kMaxReads) return false;
    out.resize(n);
    size_t got = 0;
    while (got < n) {
      Result<size_t> r = file_.ReadAt(offset + got, out.data() + got, n - got);
      if (!r.ok() || r.value() == 0) return false;
      got += r.value();
    }
    return true;
  }

 private:
  ReadableFile& file_;
  std::string head_;
  bool ok_ = true;
  int reads_ = 0;
};

unsigned U8(std::string_view b, size_t at) { return static_cast<unsigned char>(b[at]); }
uint32_t Le16(std::string_view b, size_t at) { return U8(b, at) | (U8(b, at + 1) << 8); }
uint32_t Be16(std::string_view b, size_t at) { return (U8(b, at) << 8) | U8(b, at + 1); }
uint32_t Le32(std::string_view b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

bool Starts(std::string_view b, std::string_view mark) { return b.substr(0, mark.size()) == mark; }

std::optional<HeaderSize> Sized(uint64_t width, uint64_t height, const char* format) {
  // The largest size GDAL takes (a positive int each way).
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return std::nullopt;
  HeaderSize out;
  out.size = {static_cast<int64_t>(width), static_cast<int64_t>(height)};
  out.format = format;
  return out;
}

// TIFF: the first image file directory (IFD).
std::optional<HeaderSize> Tiff(Bytes& bytes) {
  const std::string& h = bytes.head();
  if (h.size() < 16) return std::nullopt;
  const bool little = h[0] == 'I';
  auto uint = [little](std::string_view b, size_t at, int size) {
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
      const unsigned byte = U8(b, at + static_cast<size_t>(little ? size - 1 - i : i));
      v = (v << 8) | byte;
    }
    return v;
  };
  const uint64_t version = uint(h, 2, 2);
  bool big = false;
  if (version == 43) {
    if (uint(h, 4, 2) != 8 || uint(h, 6, 2) != 0) return std::nullopt;
    big = true;
  } else if (version != 42) {
    return std::nullopt;
  }
  const uint64_t ifd = big ? uint(h, 8, 8) : uint(h, 4, 4);
  const int countSize = big ? 8 : 2;
  const size_t entrySize = big ? 20 : 12;
  const int valueSize = big ? 8 : 4;
  std::string count;
  if (ifd < 8 || !bytes.Get(ifd, static_cast<size_t>(countSize), count)) return std::nullopt;
  const uint64_t entries = uint(count, 0, countSize);
  if (entries == 0 || entries > 4096) return std::nullopt;
  std::string dir;
  if (!bytes.Get(ifd + static_cast<uint64_t>(countSize), static_cast<size_t>(entries) * entrySize,
                 dir)) {
    return std::nullopt;
  }
  uint64_t width = 0, height = 0;
  bool strips = false, tiles = false, tileWidth = false, tileLength = false, geo = false;
  for (size_t e = 0; e < entries; ++e) {
    const size_t at = e * entrySize;
    const uint64_t tag = uint(dir, at, 2);
    const uint64_t type = uint(dir, at + 2, 2);
    const uint64_t n = uint(dir, at + 4, valueSize);
    const size_t value = at + 4 + static_cast<size_t>(valueSize);
    // A single SHORT, LONG or LONG8, kept in the entry itself.
    auto single = [&]() -> std::optional<uint64_t> {
      if (n != 1) return std::nullopt;
      if (type == 3) return uint(dir, value, 2);
      if (type == 4) return uint(dir, value, 4);
      if (type == 16 && big) return uint(dir, value, 8);
      return std::nullopt;
    };
    switch (tag) {
      case 254: {  // NewSubfileType: the first image is a reduced one
        auto v = single();
        if (!v || (*v & 1) != 0) return std::nullopt;
        break;
      }
      case 256: {
        auto v = single();
        if (!v) return std::nullopt;
        width = *v;
        break;
      }
      case 257: {
        auto v = single();
        if (!v) return std::nullopt;
        height = *v;
        break;
      }
      case 277: {  // SamplesPerPixel
        auto v = single();
        if (!v || *v == 0) return std::nullopt;
        break;
      }
      case 273:
        strips = n > 0;
        break;
      case 322:
        tileWidth = true;
        break;
      case 323:
        tileLength = true;
        break;
      case 324:
        tiles = n > 0;
        break;
      case 33550:  // ModelPixelScale
      case 33922:  // ModelTiepoint
      case 34264:  // ModelTransformation
        geo = true;
        break;
      default:
        break;
    }
  }
  if (!strips && !(tiles && tileWidth && tileLength)) return std::nullopt;
  auto out = Sized(width, height, "GTiff");
  if (out) out->geoTiffTags = geo;
  return out;
}

// JPEG: the segments up to the frame header (SOF).
std::optional<HeaderSize> Jpeg(Bytes& bytes) {
  uint64_t at = 2;
  std::string b;
  for (;;) {
    if (!bytes.Get(at, 2, b)) return std::nullopt;
    if (U8(b, 0) != 0xFF) return std::nullopt;
    const unsigned marker = U8(b, 1);
    if (marker == 0xFF) {  // a fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before
    if (!bytes.Get(at + 2, 2, b)) return std::nullopt;
    const uint32_t length = Be16(b, 0);
    if (length < 2) return std::nullopt;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // Baseline, extended and progressive frames of 8 bits are what GDAL's
      // JPEG reader surely opens; the other processes are left to it.
      if (marker > 0xC2 || length < 8 || !bytes.Get(at + 4, 6, b)) return std::nullopt;
      if (U8(b, 0) != 8 || U8(b, 5) == 0) return std::nullopt;
      return Sized(Be16(b, 3), Be16(b, 1), "JPEG");
    }
    at += 2 + length;
  }
}

// GIF: the first image's descriptor, as GDAL takes its size.
std::optional<HeaderSize> Gif(Bytes& bytes) {
  std::string b;
  if (!bytes.Get(0, 13, b)) return std::nullopt;
  const unsigned flags = U8(b, 10);
  const bool globalColours = (flags & 0x80) != 0;
  uint64_t at = 13 + (globalColours ? 3u * (2u << (flags & 7)) : 0u);
  for (;;) {
    if (!bytes.Get(at, 1, b)) return std::nullopt;
    const unsigned kind = U8(b, 0);
    if (kind == 0x2C) {
      if (!bytes.Get(at, 10, b)) return std::nullopt;
      const bool localColours = (U8(b, 9) & 0x80) != 0;
      if (!globalColours && !localColours) return std::nullopt;
      return Sized(Le16(b, 5), Le16(b, 7), "GIF");
    }
    if (kind != 0x21) return std::nullopt;  // the trailer or damage: no image
    at += 2;                                // the extension's label
    for (;;) {                              // its sub-blocks
      if (!bytes.Get(at, 1, b)) return std::nullopt;
      const unsigned size = U8(b, 0);
      at += 1 + size;
      if (size == 0) break;
    }
  }
}

// BMP: the file header and the bitmap header after it.
std::optional<HeaderSize> Bmp(Bytes& bytes) {
  std::string b;
  if (!bytes.Get(0, 18, b)) return std::nullopt;
  const uint32_t headerSize = Le32(b, 14);
  if (headerSize == 12) {
    if (!bytes.Get(0, 26, b)) return std::nullopt;
    const uint32_t bits = Le16(b, 24);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return std::nullopt;
    return Sized(Le16(b, 18), Le16(b, 20), "BMP");
  }
  if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 &&
      headerSize != 108 && headerSize != 124) {
    return std::nullopt;
  }
  if (!bytes.Get(0, 34, b)) return std::nullopt;
  const uint32_t width = Le32(b, 18), height = Le32(b, 22);
  const uint32_t bits = Le16(b, 28), compression = Le32(b, 30);
  if (width >= 0x80000000u || height >= 0x80000000u) return std::nullopt;  // top down: GDAL
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return std::nullopt;
  if (compression > 3) return std::nullopt;
  return Sized(width, height, "BMP");
}

bool IsTgaName(std::string_view path) {
  std::string_view name = FileNamePart(path);
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 't' && (ext[2] | 0x20) == 'g' &&
         (ext[3] | 0x20) == 'a';
}

// TGA: an 18-byte header without a mark; its fields must make sense.
std::optional<HeaderSize> Tga(Bytes& bytes) {
  std::string b;
  if (!bytes.Get(0, 18, b)) return std::nullopt;
  const unsigned mapType = U8(b, 1), imageType = U8(b, 2), depth = U8(b, 16);
  if (mapType > 1) return std::nullopt;
  if (imageType != 1 && imageType != 2 && imageType != 3 && imageType != 9 && imageType != 10 &&
      imageType != 11) {
    return std::nullopt;
  }
  if ((imageType == 1 || imageType == 9) != (mapType == 1)) return std::nullopt;
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return std::nullopt;
  return Sized(Le16(b, 12), Le16(b, 14), "TGA");
}

}  // namespace

std::optional<HeaderSize> ReadHeaderSize(ReadableFile& file, std::string_view path) {
  Bytes bytes(file);
  if (!bytes.ok()) return std::nullopt;
  const std::string& h = bytes.head();
  if (Starts(h, std::string_view("II*\0", 4)) || Starts(h, std::string_view("MM\0*", 4)) ||
      Starts(h, std::string_view("II+\0", 4)) || Starts(h, std::string_view("MM\0+", 4))) {
    return Tiff(bytes);
  }
  if (Starts(h, "\xFF\xD8\xFF")) return Jpeg(bytes);
  if (Starts(h, "GIF87a") || Starts(h, "GIF89a")) return Gif(bytes);
  if (Starts(h, "BM")) return Bmp(bytes);
  if (IsTgaName(path)) return Tga(bytes);
  return std::nullopt;
}

}  // namespace planset::raster
