/*
 * Formats in two passes, measuring first and then writing into a string of that size.
 */
#include "plugins/api/PluginText.h"

#include <cstdarg>
#include <cstdio>

namespace vorn {

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // Measuring uses up its va_list, so it gets a copy.
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(size > 0 ? size_t(size) : 0, '\0');
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

}  // namespace vorn
