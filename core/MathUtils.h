#pragma once
// Maths helpers on doubles, shared by the calculations and the script library.
namespace vorn {

double MathSqrt(double x);
double MathLog(double x);
double MathLog10(double x);
double MathExp(double x);
double MathPow(double base, double exponent);

}  // namespace vorn
