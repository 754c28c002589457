#pragma once
// A text compared with a golden file line by line, so that a failure names
// the first line that moved; the whole actual text is left beside the build
// for a look (and for replacing the golden when a change is meant).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace vorn {

inline void ExpectTextAsGolden(const std::string& actual, const std::string& goldenPath,
                               const std::string& actualPath) {
  std::ifstream file(goldenPath, std::ios::binary);
  ASSERT_TRUE(file.good()) << goldenPath;
  const std::string golden((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (actual == golden) return;
  std::ofstream(actualPath) << actual;
  std::istringstream a(actual), g(golden);
  std::string la, lg;
  int line = 0;
  while (true) {
    const bool ha = bool(std::getline(a, la)), hg = bool(std::getline(g, lg));
    ++line;
    if (!ha && !hg) break;
    ASSERT_EQ(la, lg) << "line " << line << " (all of it in " << actualPath << ")";
  }
}

}  // namespace vorn
