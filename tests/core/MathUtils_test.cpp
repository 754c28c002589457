/*
 * Checks the Math functions at points with well-known results, and that the square root of -1 is
 * NaN.
 */
#include "core/MathUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn {

TEST(MathUtils, Values) {
  EXPECT_DOUBLE_EQ(MathSqrt(16.0), 4.0);
  EXPECT_DOUBLE_EQ(MathLog(std::exp(2.0)), 2.0);
  EXPECT_DOUBLE_EQ(MathLog10(1000.0), 3.0);
  EXPECT_DOUBLE_EQ(MathExp(0.0), 1.0);
  EXPECT_DOUBLE_EQ(MathPow(2.0, 10.0), 1024.0);
  EXPECT_TRUE(std::isnan(MathSqrt(-1.0)));
}

}  // namespace vorn
