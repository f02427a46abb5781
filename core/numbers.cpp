#include "core/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace planset {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits and exponent of a finite, non-zero value rounded to `digits`
// significant digits: value = 0.d1d2d3... (as "d1.d2d3") * 10^exp.
template <typename T>
std::string FormatSignificant(T value, int digits, int exponentFrom) {
  if (!std::isfinite(value) || value == 0) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
  std::string sci(buf, res.ptr);  // like "-1.23450000000000e+06"
  // Rounded to the nearest, the very largest values come out above the
  // largest one the type holds (the largest double would give
  // "1.79769313486232E+308"), a text that reads as no number at all. There the
  // digits are cut instead, so that every text written reads back.
  if (std::abs(value) >= std::numeric_limits<T>::max() / 10) {
    T back{};
    auto read = std::from_chars(sci.data(), sci.data() + sci.size(), back);
    if (read.ec == std::errc::result_out_of_range) {
      res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits + 2);
      sci.assign(buf, res.ptr);
      size_t e = sci.find('e');
      sci.erase(e - 3, 3);  // the three extra digits
    }
  }
  bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  size_t e = sci.find('e');
  int exp = std::atoi(sci.c_str() + e + 1);
  std::string mant;
  for (size_t i = 0; i < e; ++i) {
    if (sci[i] != '.') mant.push_back(sci[i]);
  }
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();

  std::string out;
  if (negative) out.push_back('-');
  if (exp >= exponentFrom || exp < -5) {
    out.push_back(mant[0]);
    if (mant.size() > 1) {
      out.push_back('.');
      out.append(mant, 1);
    }
    out.push_back('E');
    out.push_back(exp < 0 ? '-' : '+');
    int a = exp < 0 ? -exp : exp;
    if (a < 10) out.push_back('0');
    out += std::to_string(a);
    return out;
  }
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += mant;
    return out;
  }
  auto intDigits = static_cast<size_t>(exp) + 1;
  if (mant.size() <= intDigits) {
    out += mant;
    out.append(intDigits - mant.size(), '0');
  } else {
    out.append(mant, 0, intDigits);
    out.push_back('.');
    out.append(mant, intDigits);
  }
  return out;
}

}  // namespace

namespace {

enum class NumberRead { kNone, kTooLarge, kRead };

NumberRead ReadNumberAs(std::string_view text, double& out) {
  out = 0;
  // The blanks left out; a text without any (the usual case) is read where
  // it is, without a copy.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  std::string unblanked;
  std::string_view s = text;
  if (std::any_of(text.begin(), text.end(), blank)) {
    unblanked.reserve(text.size());
    for (char c : text) {
      if (!blank(c)) unblanked.push_back(c);
    }
    s = unblanked;
  }
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  size_t start = i;
  size_t intDigits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++intDigits;
  size_t fracDigits = 0;
  if (i < s.size() && s[i] == '.') {
    size_t j = i + 1;
    while (j < s.size() && IsDigit(s[j])) ++j, ++fracDigits;
    i = j;
  }
  if (intDigits + fracDigits == 0) return NumberRead::kNone;
  size_t end = i;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t k = j;
    while (k < s.size() && IsDigit(s[k])) ++k;
    if (k > j) end = k;
  }
  double value = 0;
  auto res = std::from_chars(s.data() + start, s.data() + end, value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Too small reads as 0; too large is no number the system can hold.
    // from_chars leaves the value alone then: the direction is its exponent's.
    size_t e = s.find_first_of("Ee", start);
    bool small = e != std::string_view::npos && e < end && e + 1 < end && s[e + 1] == '-';
    return small ? NumberRead::kRead : NumberRead::kTooLarge;
  }
  if (res.ec != std::errc()) return NumberRead::kNone;
  if (!std::isfinite(value)) return NumberRead::kTooLarge;
  out = negative ? -value : value;
  return NumberRead::kRead;
}

}  // namespace

double ReadNumber(std::string_view text) {
  double value = 0;
  (void)ReadNumberAs(text, value);  // no number, or one too large: 0
  return value;
}

bool HoldsNumber(std::string_view text) {
  double value = 0;
  return ReadNumberAs(text, value) == NumberRead::kRead;
}

bool NumberTooLarge(std::string_view text) {
  double value = 0;
  return ReadNumberAs(text, value) == NumberRead::kTooLarge;
}

std::string CommaAsDecimalPoint(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == ',') c = '.';
  }
  return out;
}

bool IsPlainNumber(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  size_t i = b;
  if (i < e && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < e && IsDigit(text[i])) ++i, ++digits;
  if (i < e && text[i] == '.') {
    ++i;
    while (i < e && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < e && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < e && (text[i] == '+' || text[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < e && IsDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == e;
}

std::string NumberText(double value) {
  // A whole number of at most 15 digits, as most coordinates in metres are,
  // is its own rounding to 15 significant digits: its decimal digits are the
  // text the general rule gives, written without the detour through the
  // exponent form (the bulk tools write eight numbers a file).
  if (value != 0 && std::abs(value) < 1e15 && value == std::trunc(value)) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
    return std::string(buf, res.ptr);
  }
  return FormatSignificant(value, 15, 15);
}

std::string NumberText(float value) { return FormatSignificant(value, 7, 7); }

std::string CoordText(double value) {
  std::string t = NumberText(value);
  if (t.rfind("0.", 0) == 0) return t.substr(1);
  if (t.rfind("-0.", 0) == 0) return "-" + t.substr(2);
  return t;
}

std::string IntText(long long value) { return std::to_string(value); }

}  // namespace planset
