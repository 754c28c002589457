// The maths members on doubles and the 15-bit random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "QuentaFixture.h"
#include "plugins/Quenta/QuentaExports.h"

namespace vorn::test {
namespace {

using QuentaMathsTest = QuentaTest;

// Results are compared exactly, without a tolerance, so the expected values must come from the
// same double arithmetic. DegToRad of 90 is therefore spelled as 90.0 / 180 * 3.14159265 and not
// as half of pi.
TEST_F(QuentaMathsTest, ValuesOnDoubles) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    std::vector<std::string> args;
    double value;
  } cases[] = {
      // the conversion constant, not pi
      {"Quenta.stdlib.DegToRad", {"180"}, 3.14159265},
      {"Quenta.stdlib.RadToDeg", {"3.14159265"}, 180.0},
      {"Quenta.stdlib.DegToRad", {"90"}, 90.0 / 180 * 3.14159265},
      {"Quenta.stdlib.sin", {"0"}, 0.0},
      {"Quenta.stdlib.cos", {"0"}, 1.0},
      {"Quenta.stdlib.tan", {"0"}, 0.0},
      {"Quenta.stdlib.asin", {"1"}, std::asin(1.0)},
      {"Quenta.stdlib.acos", {"1"}, 0.0},
      {"Quenta.stdlib.atan", {"1"}, std::atan(1.0)},
      {"Quenta.stdlib.pow", {"2", "10"}, 1024.0},
      {"Quenta.stdlib.pow", {"-8", "0.5"}, std::nan("")},
      {"Quenta.stdlib.sqrt", {"2"}, std::sqrt(2.0)},
      {"Quenta.stdlib.log", {"1"}, 0.0},
      {"Quenta.stdlib.log10", {"1000"}, 3.0},
      // no domain checks: the library's NaN and infinity, with success
      {"Quenta.stdlib.sqrt", {"-1"}, std::nan("")},
      {"Quenta.stdlib.log", {"0"}, -inf},
      {"Quenta.stdlib.asin", {"2"}, std::nan("")},
  };
  for (const auto& c : cases) {
    rep.Clear();
    // Without the reset, a call that sets nothing could pass on the value of the case before.
    result.Reset();
    EXPECT_TRUE(Call(c.name, c.args)) << c.name << "\n" << AllErrors();
    EXPECT_TRUE(Errors().empty()) << c.name << "\n" << AllErrors();
    double value = 0;
    ASSERT_TRUE(result.GetValue2(VarID_double, &value)) << c.name;
    // NaN compares unequal even to itself, so EXPECT_EQ could not check these cases.
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(value)) << c.name;
    else
      EXPECT_EQ(value, c.value) << c.name;
  }
}

// Both conversions must use the same constant for the round trip to end at 180.
TEST_F(QuentaMathsTest, AScriptComputes) {
  EXPECT_TRUE(Run("double r\nset r <DegToRad 180>\nreturn <RadToDeg r>")) << AllErrors();
  EXPECT_EQ(ResultType(), VarID_double);
  EXPECT_EQ(ResultText(), "180");
}

// Called directly, as a plug-in may: arguments and results of other types.
TEST_F(QuentaMathsTest, UnreadableArgumentsFail) {
  // Pointers to the members skip the registry, whose prototypes would otherwise give the arguments
  // their proper types.
  const struct {
    bool (*member)(QevHVar, QevHVar);
    std::vector<VarTypeID> args;
    VarTypeID rval;
    std::string error;
  } cases[] = {
      {&ExtMathSqrt, {VarID_double}, VarID_string, "Quenta::math.sqrt error:\r\n - cannot set rvalue"},
      {&ExtMathDegToRad, {VarID_string}, VarID_double, "Quenta::math.DegToRad error:\r\n - cannot get arg value"},
      {&ExtMathPow, {VarID_double, VarID_int}, VarID_double, "Quenta::math.pow error:\r\n - cannot get arg2 value"},
      {&ExtSrand, {VarID_int}, VarID_void, "Quenta::srand error:\r\n - cannot get input seed"},
      {&ExtFrand, {}, VarID_double, "Quenta::frand error:\r\n - cannot set rval"},
  };
  for (const auto& c : cases) {
    rep.Clear();
    CVar args, rval;
    args.Create(VarID_varlist, "args");
    // The type number goes into the name, so the two arguments of the pow case are named
    // differently.
    for (VarTypeID type : c.args) args.As<CVarList>()->Create(type, ("a" + std::to_string(type)).c_str());
    rval.Create(c.rval, "r");
    EXPECT_FALSE(c.member(&rval, &args)) << c.error;
    // Exactly one message is expected: a member stops at its first failure.
    EXPECT_EQ(Errors(), Msgs({c.error}));
  }
}

// The classic sequence of this generator from seed 1.
TEST_F(QuentaMathsTest, SeedOneDrawsTheKnownSequence) {
  // There is no return here; the value of the last command, rand, becomes the result.
  EXPECT_TRUE(Run("srand 1\nrand")) << AllErrors();
  EXPECT_EQ(ResultType(), VarID_int);
  EXPECT_EQ(ResultText(), "41");
  std::string drawn;
  // Seeding again restarts the sequence and this rand uses up the 41, so the loop begins at the
  // second draw. Its four draws come from four separate runs, which shows that the generator's
  // state outlives a run.
  EXPECT_TRUE(Run("srand 1\nrand")) << AllErrors();
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Run("rand")) << AllErrors();
    drawn += ResultText() + " ";
  }
  EXPECT_EQ(drawn, "18467 6334 26500 19169 ");
}

// The seed whose next draw yields the value: the state before the one with
// those bits 16-30 (and the others clear).
uint32_t SeedBefore(uint32_t draw) {
  // An odd number times itself is 1 modulo 8, so 214013 is its own inverse in the lowest 3 bits.
  // Each pass doubles the correct bits: 6, 12, 24, 48. Four passes would cover 32 bits, and the
  // fifth changes nothing.
  uint32_t inverse = 214013u;  // Newton's iteration for the inverse modulo 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
  // Undoes one step, next = seed * 214013 + 2531011, in wrapping 32-bit arithmetic. For draw 32767
  // the next state is 0x7FFF0000, whose bits 16-30 are all ones.
  return ((draw << 16) - 2531011u) * inverse;
}

// Hitting the lowest and highest of the 32768 draws by chance is unlikely, so each seed is
// computed to give the wanted one. Both ends belong to the ranges: frand reaches -1 and 1, absrand
// 0 and 1.
TEST_F(QuentaMathsTest, FloatDrawsReachTheirEnds) {
  const struct {
    const char* member;
    uint32_t draw;
    float value;
  } cases[] = {
      {"frand", 0, -1.0f},      {"frand", 32767, 1.0f}, {"absrand", 0, 0.0f},
      {"absrand", 32767, 1.0f}, {"rand", 0, 0.0f},      {"rand", 32767, 32767.0f},
  };
  for (const auto& c : cases) {
    result.Reset();
    EXPECT_TRUE(Run("srand " + std::to_string(SeedBefore(c.draw)) + "\n" + c.member)) << AllErrors();
    // No case expects -5, so a value left unread cannot pass.
    float value = -5;
    // rand gives an int and the other two a float; 32767 converts to float exactly.
    if (std::string(c.member) == "rand") {
      int32_t whole = -5;
      ASSERT_TRUE(result.GetValue2(VarID_int, &whole));
      value = float(whole);
    } else {
      ASSERT_TRUE(result.GetValue2(VarID_float, &value)) << c.member;
    }
    EXPECT_EQ(value, c.value) << c.member << " of draw " << c.draw;
  }
}

}  // namespace
}  // namespace vorn::test
