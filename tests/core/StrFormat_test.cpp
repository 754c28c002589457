/*
 * Checks printf-style formatting into a std::string for a short, a 2002-character and an empty
 * result.
 */
#include "core/StrFormat.h"

#include <gtest/gtest.h>

namespace vorn {

TEST(StrFormat, ShortAndLongTexts) {
  EXPECT_EQ(StrFormat("x%dy%d", 3, 4), "x3y4");
  std::string big(2000, 'a');
  EXPECT_EQ(StrFormat("'%s'", big.c_str()), "'" + big + "'");
  EXPECT_EQ(StrFormat("%s", ""), "");
}

}  // namespace vorn
