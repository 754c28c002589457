/*
 * Forwards to the <cmath> functions, so the root or logarithm of a negative number gives NaN.
 */
#include "core/MathUtils.h"

#include <cmath>

namespace vorn {

double MathSqrt(double x) { return std::sqrt(x); }
double MathLog(double x) { return std::log(x); }
double MathLog10(double x) { return std::log10(x); }
double MathExp(double x) { return std::exp(x); }
double MathPow(double base, double exponent) { return std::pow(base, exponent); }

}  // namespace vorn
