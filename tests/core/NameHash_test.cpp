#include "core/NameHash.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Every length a name may have in the word-wise comparison's branches (none,
// bytes, one or two half words, two overlapping words, whole words and a
// tail), with copies in other buffers, and a difference at every position.
TEST(NameHash, SameNameFindsADifferenceAtEveryPositionOfEveryLength) {
  for (size_t n = 0; n <= 40; ++n) {
    std::string x;
    for (size_t i = 0; i < n; ++i) x += char('a' + i % 26);
    const std::string copy = x;
    SCOPED_TRACE(n);
    EXPECT_TRUE(SameName(x, copy));
    EXPECT_EQ(HashName(x), HashName(copy));
    for (size_t p = 0; p < n; ++p) {
      std::string y = x;
      y[p] = char(y[p] ^ 0x20);
      EXPECT_FALSE(SameName(x, y)) << "difference at " << p;
      EXPECT_FALSE(SameName(y, x)) << "difference at " << p;
    }
    EXPECT_FALSE(SameName(x, x + "a"));
    if (n) {
      EXPECT_FALSE(SameName(x, x.substr(0, n - 1)));
    }
  }
}

}  // namespace
}  // namespace vorn
