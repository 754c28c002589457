// The maths members, on doubles and without domain checks of their own (a
// square root of -1 is NaN, with success), and the random numbers: Quenta's
// own 15-bit generator, one state per thread, never the C library's rand(),
// whose range differs here.
#include <cmath>
#include <cstdint>

#include "plugins/Quenta/QuentaExports.h"
#include "plugins/Quenta/QuentaLib.h"

namespace vorn::quenta {

namespace {

// Not pi: the constant scripts have always converted with.
constexpr double kDegToRadPi = 3.14159265;
double DegToRad(double x) { return x / 180 * kDegToRadPi; }
double RadToDeg(double x) { return x / kDegToRadPi * 180; }

// fn(call, x, value): the value of the first argument x; false after a
// report.
template <class Fn>
bool Math(const char* name, QevHVar hRval, QevHVar hArgs, Fn&& fn) {
  return Guarded(name, [&] {
    CLibCall call(name, hRval, hArgs);
    double x = 0, value = 0;
    if (!call.Get(0, QEV_TYPE_DOUBLE, &x)) return call.Fail("cannot get arg value");
    if (!fn(call, x, value)) return false;
    return call.SetRval(QEV_TYPE_DOUBLE, &value) || call.Fail("cannot set rvalue");
  });
}

// The state starts at 1 on every thread; srand sets it.
thread_local uint32_t t_randState = 1;

int32_t NextRand() {
  t_randState = t_randState * 214013u + 2531011u;
  return int32_t((t_randState >> 16) & 0x7FFF);
}

bool RandResult(const char* name, QevHVar hRval, int32_t type, double value) {
  return Guarded(name, [&] {
    CLibCall call(name, hRval, nullptr);
    if (type == QEV_TYPE_INT) {
      const int32_t whole = int32_t(value);
      return call.SetRval(QEV_TYPE_INT, &whole) || call.Fail("cannot set rval");
    }
    const float single = float(value);
    return call.SetRval(QEV_TYPE_FLOAT, &single) || call.Fail("cannot set rval");
  });
}

}  // namespace

}  // namespace vorn::quenta

using namespace vorn;
using namespace vorn::quenta;

extern "C" {

#define QUENTA_DEFINE_MATH1(exportName, script, argName, expression)                         \
  bool exportName(QevHVar hRval, QevHVar hArgs) {                                            \
    return Math("math." script, hRval, hArgs, [](const CLibCall&, double x, double& value) { \
      value = expression;                                                                    \
      return true;                                                                           \
    });                                                                                      \
  }
QUENTA_MATH1_EXPORTS(QUENTA_DEFINE_MATH1)
#undef QUENTA_DEFINE_MATH1

bool ExtMathPow(QevHVar hRval, QevHVar hArgs) {
  return Math("math.pow", hRval, hArgs, [](const CLibCall& call, double base, double& value) {
    double exponent = 0;
    if (!call.Get(1, QEV_TYPE_DOUBLE, &exponent)) return call.Fail("cannot get arg2 value");
    value = std::pow(base, exponent);
    return true;
  });
}

bool ExtSrand(QevHVar hRval, QevHVar hArgs) {
  return Guarded("srand", [&] {
    CLibCall call("srand", hRval, hArgs);
    uint32_t seed = 0;
    if (!call.Get(0, QEV_TYPE_UINT, &seed)) return call.Fail("cannot get input seed");
    t_randState = seed;
    return true;
  });
}

bool ExtRand(QevHVar hRval, QevHVar hArgs) { return RandResult("rand", hRval, QEV_TYPE_INT, NextRand()); }
bool ExtFrand(QevHVar hRval, QevHVar hArgs) {
  return RandResult("frand", hRval, QEV_TYPE_FLOAT, NextRand() * 2 / 32767.0 - 1.0);
}
bool ExtAbsrand(QevHVar hRval, QevHVar hArgs) {
  return RandResult("absrand", hRval, QEV_TYPE_FLOAT, NextRand() / 32767.0);
}

}  // extern "C"
