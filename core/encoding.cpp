/*
 * Converts between Windows-1251 bytes and UTF-8 and raises 1251 text to upper case. Both
 * directions rest on one table, kHigh, for the upper half of the code page: decoding indexes it by
 * byte, encoding searches it for the code point. Bytes below 0x80 are the same on both sides and
 * bypass it. Decoding cannot fail, while encoding stops at the first character it cannot place and
 * returns an error instead of partial text.
 */
#include "core/encoding.h"

#include <array>
#include <cstdint>

namespace planset {
namespace {

// Unicode code points of the bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Three bytes are enough because the callers' values come from kHigh, whose entries are 16 bits
// wide. 0x0410 gives D0 90, and 0x2116 gives E2 84 96.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The reverse of kHigh by linear search: 0x0410 stands at index 64 and gives 0xC0. Failure is -1,
// because 0 is a valid result for U+0000.
int ByteFor(uint32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == cp) return static_cast<int>(0x80 + i);
  }
  return -1;
}

// Four hex digits up to 0xFFFF, six above: 0x20BF gives "U+20BF", 0x1F600 gives "U+01F600".
std::string CodePointName(uint32_t cp) {
  static const char* kHex = "0123456789ABCDEF";
  std::string hex;
  for (int shift = (cp > 0xFFFF ? 20 : 12); shift >= 0; shift -= 4)
    hex.push_back(kHex[(cp >> shift) & 0xF]);
  return "U+" + hex;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  // Two bytes per character suits Cyrillic letters; signs that need three merely make the string
  // grow.
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else {
      AppendUtf8(out, kHigh[b - 0x80]);
    }
  }
  return out;
}

// Each turn reads one character: the lead byte gives its length and first bits, the continuation
// bytes add six bits each, and the finished code point is looked up.
Result<std::string> Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = 0;
    size_t len = 0;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      len = 4;
    } else {
      return Status::InvalidInput("текст - не правильный UTF-8");
    }
    // Must come before the continuation bytes are read, or a sequence cut short at the end of the
    // text would be read past its end.
    if (i + len > utf8.size()) return Status::InvalidInput("текст - не правильный UTF-8");
    for (size_t k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) return Status::InvalidInput("текст - не правильный UTF-8");
      cp = (cp << 6) | (c & 0x3F);
    }
    // Four-byte characters never find a byte, as no table entry exceeds 0xFFFF. They are still
    // decoded in full so that the message can name them.
    int byte = ByteFor(cp);
    if (byte < 0) {
      return Status::InvalidInput("знака \"" + std::string(utf8.substr(i, len)) + "\" (" +
                                  CodePointName(cp) + ") нет в кодировке Windows-1251");
    }
    out.push_back(static_cast<char>(byte));
    i += len;
  }
  return out;
}

// A byte that is not a lower-case letter comes back unchanged, so applying this twice gives the
// same result as once.
char UpperCp1251(char c) {
  auto b = static_cast<unsigned char>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
  // The main alphabet is one solid block, with capitals 32 below: 0xE0 becomes 0xC0 and 0xFF
  // becomes 0xDF.
  if (b >= 0xE0) return static_cast<char>(b - 32);  // а..я
  // These letters lie outside that block at uneven distances from their capitals, 16 for 0xB8 but
  // 1 for 0xBE, so each pair is spelled out.
  switch (b) {
    case 0xB8:
      return static_cast<char>(0xA8);  // ё
    case 0xA2:
      return static_cast<char>(0xA1);  // ў
    case 0xB3:
      return static_cast<char>(0xB2);  // і
    case 0xB4:
      return static_cast<char>(0xA5);  // ґ
    case 0xBA:
      return static_cast<char>(0xAA);  // є
    case 0xBF:
      return static_cast<char>(0xAF);  // ї
    case 0xBC:
      return static_cast<char>(0xA3);  // ј
    case 0xBE:
      return static_cast<char>(0xBD);  // ѕ
    case 0x83:
      return static_cast<char>(0x81);  // ѓ
    case 0x90:
      return static_cast<char>(0x80);  // ђ
    case 0x9A:
      return static_cast<char>(0x8A);  // љ
    case 0x9C:
      return static_cast<char>(0x8C);  // њ
    case 0x9D:
      return static_cast<char>(0x8D);  // ќ
    case 0x9E:
      return static_cast<char>(0x8E);  // ћ
    case 0x9F:
      return static_cast<char>(0x8F);  // џ
    default:
      return c;
  }
}

// One byte gives one byte, so length and positions in the text are kept.
std::string UpperCp1251(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCp1251(c);
  return out;
}

}  // namespace planset
