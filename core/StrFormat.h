#pragma once
// printf-style formatting into std::string. Message texts of the system are
// printf formats ("CMosaicMap::SaveTile error:\r\n - ... '%s'"), so callers
// keep them as they stand.
#include <cstdarg>
#include <string>
#include <string_view>

namespace vorn {

std::string StrFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* fmt, va_list args);

// The one case-insensitive equality of the program (ASCII letters only, as
// file extensions, keys and names of older files need).
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace vorn
