#pragma once
// Text helpers of the plug-ins, which do not link the host's core.
#include <string>

namespace vorn {

// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vorn
