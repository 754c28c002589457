// The value cast between host variables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QuentaFixture.h"
#include "plugins/Quenta/QuentaCast.h"

namespace vorn::test {
namespace {

using QuentaCastTest = QuentaTest;

// A host variable of a type holding the value given as text.
std::unique_ptr<CVar> Value(VarTypeID type, const std::string& text) {
  // A string variable takes its text through Set, even when that is empty. For the other types an
  // empty text means "leave it as Create made it", which is how the tests below ask for a
  // destination that holds nothing of its own yet.
  auto var = std::make_unique<CVar>();
  var->Create(type, "v");
  if (type == VarID_string)
    var->Set(text);
  else if (!text.empty())
    var->FromText(text);
  return var;
}

TEST_F(QuentaCastTest, ConvertsByTheTargetsMember) {
  struct SCase {
    VarTypeID from;
    std::string value;
    VarTypeID to;
    std::string expected;
  };
  // Integers narrow by dropping high bits: 300 is 256 + 44, giving 44, and 321 is 256 + 65, giving
  // 'A'. Text is read up to the first character that does not fit, so "0x10" stops at the x and
  // gives 0, and text with no leading number also gives 0. Values beyond int64 stop at its maximum
  // instead of wrapping. Negative zero equals zero, hence false.
  const SCase cases[] = {
      {VarID_double, "2.9", VarID_int, "2"},
      {VarID_double, "-2.9", VarID_int, "-2"},
      {VarID_int, "300", VarID_byte, "44"},
      {VarID_string, "12abc", VarID_int, "12"},
      {VarID_string, "  -7x", VarID_int64, "-7"},
      {VarID_string, "abc", VarID_int, "0"},
      {VarID_string, "0x10", VarID_int, "0"},
      {VarID_string, "99999999999999999999", VarID_int64, "9223372036854775807"},
      {VarID_string, "2.5e1x", VarID_double, "25"},
      {VarID_double, "1e300", VarID_int64, "9223372036854775807"},
      {VarID_int, "-1", VarID_uint, "4294967295"},
      {VarID_short, "-2", VarID_ushort, "65534"},
      {VarID_int, "321", VarID_char, "A"},
      {VarID_float, "-0.0", VarID_bool, "false"},
      {VarID_float, "0.25", VarID_bool, "true"},
      {VarID_int64, "7", VarID_string, "7"},
      {VarID_bool, "true", VarID_string, "true"},
  };
  for (const SCase& c : cases) {
    auto src = Value(c.from, c.value);
    auto dest = Value(c.to, "");
    EXPECT_TRUE(quenta::QevVarCast(dest.get(), c.to, src.get())) << c.value;
    EXPECT_EQ(dest->ToText(), c.expected) << c.value;
  }
  // Unsigned, not -1.
  auto big = Value(VarID_uint, "4294967295");
  // The result is read back as a double, so this check does not depend on how a large double is
  // printed.
  auto real = Value(VarID_double, "");
  EXPECT_TRUE(quenta::QevVarCast(real.get(), VarID_double, big.get()));
  double value = 0;
  EXPECT_TRUE(real->Get(value));
  EXPECT_EQ(value, 4294967295.0);
  EXPECT_TRUE(Errors().empty()) << AllErrors();
}

TEST_F(QuentaCastTest, RefusesWhatTheMemberDoesNotTake) {
  struct SCase {
    VarTypeID from;
    VarTypeID to;
    std::string log;
  };
  // A refusal is a log entry, not an error, and its text ends with the name and number of the
  // source type. Equal types are no exception: char to char is refused too. A double target
  // reports under QevVarCastFloat.
  const SCase cases[] = {
      {VarID_bool, VarID_int, "QevVarCastInt error:\r\n - unsupported input variable type 'bool'/3"},
      {VarID_string, VarID_bool, "QevVarCastBool error:\r\n - unsupported input variable type 'string'/11"},
      {VarID_char, VarID_char, "QevVarCastChar error:\r\n - unsupported input variable type 'char'/4"},
      {VarID_char, VarID_double, "QevVarCastFloat error:\r\n - unsupported input variable type 'char'/4"},
      {VarID_hvar, VarID_string, "QevVarCastString error:\r\n - unsupported input variable type 'hvar'/25"},
  };
  for (const SCase& c : cases) {
    // Logs() is compared as a whole, so what the previous row logged has to go first.
    rep.Clear();
    auto src = Value(c.from, "");
    auto dest = Value(c.to, "");
    EXPECT_FALSE(quenta::QevVarCast(dest.get(), c.to, src.get())) << c.log;
    EXPECT_EQ(Logs(), Msgs({c.log}));
    EXPECT_TRUE(Errors().empty());
  }
  // An int source is accepted for several targets in the first test, so this refusal comes from
  // the colour target.
  auto src = Value(VarID_int, "1");
  auto colour = Value(VarID_colour, "");
  EXPECT_FALSE(quenta::QevVarCast(colour.get(), VarID_colour, src.get()));  // no member
}

TEST_F(QuentaCastTest, VariantsOnEitherSide) {
  CVar source;
  ASSERT_TRUE(source.Create(VarID_variant, "s"));
  // The variant wraps a variable that has to be created with a type of its own before it can hold
  // the 42. The cast is given the outer variable and must look through it.
  CVar* inner = source.As<CVar>();
  ASSERT_TRUE(inner->Create(VarID_int, "i"));
  ASSERT_TRUE(inner->FromText("42"));
  auto text = Value(VarID_string, "");
  EXPECT_TRUE(quenta::QevVarCast(text.get(), VarID_string, &source));
  EXPECT_EQ(text->ToText(), "42");

  CVar dest;
  ASSERT_TRUE(dest.Create(VarID_variant, "d"));
  // The inner variable starts as a string, so the double found after the cast shows that the cast
  // gives the variant's content a new type instead of converting to the old one.
  ASSERT_TRUE(dest.As<CVar>()->Create(VarID_string, "x"));
  EXPECT_TRUE(quenta::QevVarCast(&dest, VarID_double, &source));
  EXPECT_EQ(dest.As<CVar>()->GetType(), VarID_double);
  EXPECT_EQ(dest.As<CVar>()->ToText(), "42");

  // NaN is true.
  auto nan = Value(VarID_double, "");
  // NaN compares unequal to everything, zero included, so a test for "not zero" yields true.
  const double value = std::numeric_limits<double>::quiet_NaN();
  nan->SetValue2(VarID_double, &value);
  auto flag = Value(VarID_bool, "");
  EXPECT_TRUE(quenta::QevVarCast(flag.get(), VarID_bool, nan.get()));
  EXPECT_EQ(flag->ToText(), "true");
}

}  // namespace
}  // namespace vorn::test
