/*
 * Reads decimal integers, floating-point numbers and 0x hex from NUL-terminated text, and prints
 * doubles with six digits of precision. The scanners work on a local cursor and move the caller's
 * pointer and result only on success, so a failed read can be tried again as something else.
 * AtoI32, AtoI64 and AtoF wrap them and turn null or unreadable text into 0.
 */
#include "core/VarText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace vorn::vartext {

namespace {

// The cast matters: isspace is undefined for negative values, which bytes from 0x80 up have where
// char is signed.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads an optionally signed decimal integer, saturating at the bounds.
template <class T>
bool ReadInteger(const char*& p, T& out) {
  const char* s = p;
  while (IsBlank(*s)) ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = (*s++ == '-');
  if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
  // Accumulate as a negative number so that the minimum fits.
  const T lo = std::numeric_limits<T>::min();
  const T hi = std::numeric_limits<T>::max();
  T v = 0;
  bool sat = false;
  for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) {
    int d = *s - '0';
    // Digits past the limit are still consumed, so that p ends behind the whole number.
    if (sat) continue;
    // Tests before multiplying, since signed overflow is undefined. For int32_t with v =
    // -214748364, a digit 8 still fits (the bound is -214748364), while a 9 saturates (the bound
    // is -214748363).
    if (v < (lo + d) / 10) {
      sat = true;
      continue;
    }
    v = v * 10 - d;
  }
  // An unsigned 2147483648 accumulates to exactly lo, which has no positive counterpart, so it
  // becomes hi.
  if (sat)
    out = neg ? lo : hi;
  else if (neg)
    out = v;
  else
    out = (v == lo) ? hi : -v;
  p = s;
  return true;
}

}  // namespace

int32_t AtoI32(const char* text) {
  int32_t v = 0;
  if (!text || !ReadInteger(text, v)) return 0;
  return v;
}

int64_t AtoI64(const char* text) {
  int64_t v = 0;
  if (!text || !ReadInteger(text, v)) return 0;
  return v;
}

bool ScanInt(const char*& p, int32_t& out) { return ReadInteger(p, out); }

void SkipBlanks(const char*& p) {
  while (IsBlank(*p)) ++p;
}

bool ScanDouble(const char*& p, double& out) {
  const char* s = p;
  SkipBlanks(s);
  bool neg = false;
  if (*s == '+' || *s == '-') neg = (*s++ == '-');
  // from_chars takes a minus itself, so without this "+-5" would be read as a number.
  if (*s == '+' || *s == '-') return false;
  double v = 0;
  const char* end = s;
  while (*end) ++end;
  auto res = std::from_chars(s, end, v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Out of range: what strtod gives (HUGE_VAL or 0), keeping the text read.
    v = 0;
    const char* q = s;
    bool big = true;
    while (std::isdigit(static_cast<unsigned char>(*q)) || *q == '.') ++q;
    // The exponent's sign tells overflow from underflow: 1e999 gives HUGE_VAL, 1e-999 gives 0.
    if (*q == 'e' || *q == 'E') big = q[1] != '-';
    v = big ? HUGE_VAL : 0.0;
  } else if (res.ec != std::errc()) {
    return false;
  }
  out = neg ? -v : v;
  p = res.ptr;
  return true;
}

double AtoF(const char* text) {
  double v = 0;
  if (!text || !ScanDouble(text, v)) return 0;
  return v;
}

bool ReadHex32(const char* text, uint32_t& out) {
  if (!text || text[0] != '0' || text[1] != 'x') return false;
  const char* s = text + 2;
  uint32_t v = 0;
  int n = 0;
  for (;; ++s, ++n) {
    char c = *s;
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    // Higher digits shift out: 0x123456789 gives 0x23456789.
    v = (v << 4) | uint32_t(d);
  }
  if (n == 0) return false;
  out = v;
  return true;
}

namespace {
std::string ToChars(double v, std::chars_format fmt) {
  // The longest fixed form, a sign, 309 digits, the point and six decimals, fits.
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, v, fmt, 6);
  if (res.ec != std::errc()) return "0";
  std::string s(buf, res.ptr);
  // printf writes "inf"/"nan" as "inf", "-inf", "nan", "-nan"; to_chars
  // agrees except for the sign of NaN, which printf keeps.
  if (std::isnan(v) && std::signbit(v) && s[0] != '-') s.insert(s.begin(), '-');
  return s;
}
}  // namespace

std::string FormatG(double v) { return ToChars(v, std::chars_format::general); }
std::string FormatF(double v) { return ToChars(v, std::chars_format::fixed); }

}  // namespace vorn::vartext
