// ReadNumber on any text, and the texts NumberText and CoordText write read
// back as the same numbers.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/numbers.h"
#include "fuzz/fuzz_support.h"

using namespace planset;

namespace {

// A value written as text and read again gives the same text: the text holds
// the value to the digits the system keeps.
void CheckRoundTrip(double value) {
  std::string text = NumberText(value);
  FUZZ_CHECK(IsPlainNumber(text));
  FUZZ_CHECK(NumberText(ReadNumber(text)) == text);
  // The coordinate form reads as the same value.
  FUZZ_CHECK(fuzz::SameBits(ReadNumber(CoordText(value)), ReadNumber(text)));
  // A comma ends the number, whatever follows it.
  FUZZ_CHECK(fuzz::SameBits(ReadNumber(text + ",5"), ReadNumber(text)));
}

// Seven digits cannot name every float: where floats lie farther apart than
// seven-digit decimals (just below 1E+10 or 0.001, say) a text can read back
// as the neighbouring float. So the round trip is checked over the
// magnitudes a zoom range in metres has, from 0.01 to 1E+9 (where it holds
// for every float), and for 0.
void CheckRoundTrip(float value) {
  float magnitude = std::fabs(value);
  if (value != 0 && (magnitude < 0.01f || magnitude >= 1e9f)) return;
  std::string text = NumberText(value);
  FUZZ_CHECK(IsPlainNumber(text));
  FUZZ_CHECK(NumberText(static_cast<float>(ReadNumber(text))) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::AsText(data, size);
  double value = ReadNumber(text);
  FUZZ_CHECK(std::isfinite(value));

  // Blanks, tabs and line feeds are skipped wherever they stand.
  std::string packed;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') packed.push_back(c);
  }
  FUZZ_CHECK(fuzz::SameBits(ReadNumber(packed), value));

  // A plain number reads as the C library reads it (where that is a normal
  // double: the two differ on purpose for overflow).
  if (IsPlainNumber(text)) {
    std::string z(text);
    errno = 0;
    double c = std::strtod(z.c_str(), nullptr);
    int kind = std::fpclassify(c);
    if (errno == 0 && (kind == FP_NORMAL || kind == FP_ZERO)) FUZZ_CHECK(fuzz::SameBits(c, value));
  }

  CheckRoundTrip(value);
  CheckRoundTrip(static_cast<float>(value));
  // Any finite double or float, from the raw bytes.
  if (size >= sizeof(double)) {
    double bits;
    std::memcpy(&bits, data, sizeof bits);
    if (std::isfinite(bits)) CheckRoundTrip(bits);
  }
  if (size >= sizeof(float)) {
    float bits;
    std::memcpy(&bits, data, sizeof bits);
    if (std::isfinite(bits)) CheckRoundTrip(bits);
  }
  return 0;
}
