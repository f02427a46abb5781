// Shared by the fuzz targets: the check that ends a run when an invariant
// fails, and the ways the targets cut an input into the pieces they need.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "core/numbers.h"

namespace planset::fuzz {

// Stops the run with a message: libFuzzer then keeps the input as a crash.
[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(cond)                                           \
  do {                                                             \
    if (!(cond)) ::planset::fuzz::Fail(__FILE__, __LINE__, #cond); \
  } while (0)

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The input up to its first line end (CR or LF) and the rest after that one
// terminator (CR LF counting as one). Targets that need parameters take them
// from this first line; the rest is the file.
struct FirstLine {
  std::string_view line;
  std::string_view rest;
};
inline FirstLine CutFirstLine(std::string_view text) {
  size_t end = text.find_first_of("\r\n");
  if (end == std::string_view::npos) return {text, {}};
  size_t next = end + 1;
  if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
  return {text.substr(0, end), text.substr(next)};
}

// The text before the first `sep` and the text after it (all of it and
// nothing when there is none).
inline std::pair<std::string_view, std::string_view> CutAt(std::string_view text, char sep) {
  size_t at = text.find(sep);
  if (at == std::string_view::npos) return {text, {}};
  return {text.substr(0, at), text.substr(at + 1)};
}

// Bitwise equality of two doubles (tells 0 from -0).
inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace planset::fuzz
