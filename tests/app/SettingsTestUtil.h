#pragma once
// Shared bits of the settings tests.
#include <gtest/gtest.h>

#include <string>


namespace vorn {

inline size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace vorn
