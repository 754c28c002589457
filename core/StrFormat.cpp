/*
 * Formats printf texts into a stack buffer and, when the result is too long for it, a second time
 * into a string of the measured length; a case-blind comparison stands beside this.
 */
#include "core/StrFormat.h"

#include <cctype>
#include <cstdio>

namespace vorn {

std::string StrFormatV(const char* fmt, va_list args) {
  if (!fmt) return {};
  va_list copy;
  // A va_list is used up by one pass, so the first takes the copy and args stays fresh for the
  // second.
  va_copy(copy, args);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return {};
  // 511 characters still fit beside the terminator; 512 or more go to the second pass.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n), '\0');
  std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  return out;
}

std::string StrFormat(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = StrFormatV(fmt, args);
  va_end(args);
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace vorn
