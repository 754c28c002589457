// Scripts to values: results, control flow, arguments, literals, the
// operators and the run-time script errors.
#include <gtest/gtest.h>

#include "QuentaFixture.h"
#include "extensions/registry/Registry.h"
#include "support/core/MsgsContain.h"

namespace vorn::test {
namespace {

using QuentaRunTest = QuentaTest;

// Runs short scripts through the fixture and compares the type and the text of what they leave in
// the result variable, or the errors they report. A script's value is that of its return or,
// without one, of its last statement. The value tables share one loop that clears the report and
// the result before each script. The failure tables want either one message among those reported
// or the first message word for word.
struct SValueCase {
  std::string script;
  VarTypeID type;
  std::string text;
};

void ExpectValues(QuentaTest& test, CVar& result, CReportCapture& rep, std::initializer_list<SValueCase> cases,
                  bool (QuentaTest::*run)(const std::string&, CVarList*)) {
  for (const SValueCase& c : cases) {
    // Both must be emptied for each case: a value left by the script before would spoil a case
    // that expects void, and an old error would fail the last check.
    rep.Clear();
    result.Reset();
    EXPECT_TRUE((test.*run)(c.script, nullptr)) << c.script << "\n" << rep.AllErrors();
    // The text alone cannot tell int from int64, or an empty string from no value, so the type is
    // compared too.
    EXPECT_EQ(result.GetType(), c.type) << c.script;
    EXPECT_EQ(result.ToText(), c.text) << c.script;
    EXPECT_TRUE(rep.Errors().empty()) << c.script << "\n" << rep.AllErrors();
  }
}

TEST_F(QuentaRunTest, ScriptsGiveValues) {
  // GetLineNo counts from 0 and includes comments and blank lines: on the fourth line it gives 3.
  // In the if/elseif/else loop i runs from 0 to 3 and adds 1, 10, 100 and 100, hence 211. In the
  // countdown n goes from 2 to 1, which is true, then to 0, which ends the loop after two hits.
  ExpectValues(*this, result, rep,
               {
                   {"int a b\nstring s", VarID_void, ""},
                   {"int a\nset a 5\nincr a\nGetLineNo", VarID_int, "3"},
                   {"// only\n\nGetLineNo", VarID_int, "2"},
                   {"return \"done\"\nint a\nincr a", VarID_string, "done"},
                   {"string s\nreturn s", VarID_string, ""},
                   {"hvar p\nset p <new int>\nincr *p\nincr *p\nreturn *p", VarID_int, "2"},
                   // if/elseif/else inside a loop
                   {"int i n\ndo\nif <iseq i 0>\nset n <add n 1>\nelseif <iseq i 1>\nset n <add n 10>\nelse\n"
                    "set n <add n 100>\nendif\nincr i\nwhile <islt i 4>\nreturn n",
                    VarID_int, "211"},
                   // a false condition still runs the body once
                   {"int n\ndo\nincr n\nwhile false\nreturn n", VarID_int, "1"},
                   // & and *: a reference stored in a pointer variable
                   {"int a\nhvar p\nset p &a\nset *p 7\nincr *p\nreturn a", VarID_int, "8"},
                   // numeric conditions are cast to bool
                   {"int n\nset n 2\nint hits\ndo\nincr hits\ndecr n\nwhile n\nreturn hits", VarID_int, "2"},
                   {"return <cast string <add 40 2>>", VarID_string, "42"},
                   {"int a\nset a \"12abc\"\nreturn a", VarID_int, "12"},
                   {"string s\nset s 42\nreturn s", VarID_string, "42"},
                   {"stresc \"a\\tb\"", VarID_string, "a\tb"},
                   {"sesc \"q\\\\\"", VarID_string, "q\\"},
                   {"GetVar \"no.such\"", VarID_hvar, "0000000000000000"},
               },
               &QuentaTest::Run);
}

// Hands back the handle the referenced variable holds and stores the second
// argument there.
bool FakeSwap(CVar* rval, CVar* args) {
  CVarList* list = args->As<CVarList>();
  CVar* ref = nullptr;
  CVar* next = nullptr;
  // The first argument is taken as a reference, so the later write lands in the variable the
  // caller passed and not in a copy of its value.
  if (!list || !list->GetItemValueI(0, VarID_varref, &ref) || !ref || !list->GetItemValueI(1, VarID_hvar, &next))
    return false;
  CVar* held = nullptr;
  // The order matters: the old handle is read and put in the result before the reference is
  // overwritten. The other way round the function would return the new handle.
  return ref->GetValue2(VarID_hvar, &held) && rval->SetValue2(VarID_hvar, &held) && ref->SetValue2(VarID_hvar, &next);
}

// The literal &a belongs to the statement and lives through both passes. The first pass returns &a
// and leaves &b in the literal, the second returns &b. If the literal were made anew for each
// pass, seen would end as &a and the script would return false.
TEST_F(QuentaRunTest, AChangedVarrefLiteralIsSeenOnTheNextPass) {
  // The parameter list has to declare the first argument as varref and the second as hvar, the
  // types FakeSwap asks for.
  ASSERT_TRUE(RegisterQevFunc(&FakeSwap, "test.Swap", VarID_hvar,
                              std::vector<QevArg>{{VarID_varref, "ref"}, {VarID_hvar, "next"}}));
  EXPECT_TRUE(
      Run("int a b n\nhvar seen first\ndo\nset seen <test.Swap &a &b>\nif <iseq n 0>\nset first seen\nendif\n"
          "incr n\nwhile <islt n 2>\nreturn <and <iseq first &a> <iseq seen &b>>"))
      << AllErrors();
  EXPECT_EQ(ResultText(), "true");
}

TEST_F(QuentaRunTest, ReturnInALoopInAnIfStopsEveryLevel) {
  // The loop condition is the constant true, so only the return at i = 3 ends it. The last incr i
  // lies outside every block and would run if the stop did not reach the main block.
  EXPECT_TRUE(Run("int i\nif true\ndo\nincr i\nif <iseq i 3>\nreturn \"three\"\nendif\nwhile true\nendif\nincr i"))
      << AllErrors();
  EXPECT_EQ(ResultType(), VarID_string);
  EXPECT_EQ(ResultText(), "three");
  int notes = 0;
  // The comparison adds 1 for a log line that holds the text and 0 for any other.
  for (const std::string& line : Logs()) notes += line.find("abort flag set") != std::string::npos;
  EXPECT_GE(notes, 4);  // the inner if, the loop, the outer if and the main block
}

TEST_F(QuentaRunTest, RunTimeScriptErrors) {
  struct SCase {
    std::string script;
    std::string error;
  };
  // The line numbers in these messages count from 1, unlike GetLineNo. In "add 1 <div 1 0>" the
  // expected message is the one of the outer statement, which fails because its argument could not
  // be made. The literal 5 is an int64, which set cannot cast to a colour.
  const SCase cases[] = {
      {"hvar p\nincr *p", ScriptError("Cannot dereference null pointer.", 2, "incr *p")},
      {"string s\nif s\nendif", ScriptError("Cannot automatically cast argument 0 from string to bool.", 2, "if s")},
      {"bool b\nincr b", "Type 'bool' is not supported by incr"},
      {"colour c\nset c 5",
       "Quenta::set error:\r\n - value var is wrong type and auto-cast failed (colour/13 expected, int64/8 found)"},
      {"add 1 <div 1 0>", ScriptError("Error encountered when preparing argument list.", 1, "add 1 <div 1 0>")},
      {"isdef \"a\"", "Quenta::isdef error:\r\n - function presently disabled"},
  };
  for (const SCase& c : cases) {
    rep.Clear();
    EXPECT_FALSE(Run(c.script)) << c.script;
    // The message only has to be among those reported, since one failure can report at several
    // levels, as a nested command does.
    EXPECT_TRUE(MsgsContain(Errors(), c.error)) << c.script << "\n" << AllErrors();
  }
}

TEST_F(QuentaRunTest, StatementsBeforeAFailureKeepTheirEffect) {
  // The variable is made through the host's API, not by the script, so the script reaches it by
  // its name and its value can still be read after the run has failed.
  QevHVar counter = g_ExtAPI.var_Create(VarID_int, "counter");
  ASSERT_NE(counter, nullptr);
  EXPECT_FALSE(Run("incr counter\nadd 1 <div 1 0>\nincr counter"));
  // The first incr gives 1, the second line fails, and the third must not run. A 2 would mean the
  // script went on, a 0 that the first step was undone.
  EXPECT_EQ(static_cast<CVar*>(counter)->ToText(), "1");
  EXPECT_TRUE(g_ExtAPI.var_Delete(&counter));
}

TEST_F(QuentaRunTest, VariantLiterals) {
  // The spelling picks the type. A whole number is int64, a decimal point makes it double, and a
  // final f makes it float only when there is a point: 1.5f is a float, 12f the int64 12. The 0x
  // form gives uint, and a bare type name is a value of its own type.
  ExpectValues(*this, result, rep,
               {
                   {"return 42", VarID_int64, "42"},
                   {"return -3", VarID_int64, "-3"},
                   {"return 1.5", VarID_double, "1.5"},
                   {"return 1.5f", VarID_float, "1.5"},
                   {"return 12f", VarID_int64, "12"},
                   {"return 0x10", VarID_uint, "16"},
                   {"return false", VarID_bool, "false"},
                   {"return NULL", VarID_hvar, "0000000000000000"},
                   {"return \"a\\\"b\"", VarID_string, "a\"b"},
                   {"return 'q'", VarID_char, "q"},
                   {"return int", VarID_VarTypeID, "int"},
               },
               &QuentaTest::Run);
}

// The second argument is cast to the type of the first, so the order of the arguments counts: "add
// 2 1.9" cuts 1.9 to 1 and gives the int64 3, while "add 1.5 2" gives the double 3.5. For the same
// reason "iseq 1 1.0" is true and "iseq 1.5 1" false. incr and decr wrap in the variable's own
// type but hand back an int64.
TEST_F(QuentaRunTest, ArithmeticAndLogic) {
  // Division cuts towards zero and mod takes the sign of the first argument: -7 by 2 gives -3 and
  // -1, and -3 * 2 - 1 is -7 again. Results wrap at the width of the type, so a byte 255 plus 1 is
  // 0 and the lowest int divided by -1 is itself. In the last case 1e308 * 10 overflows to
  // infinity, and infinity minus itself is NaN, for which less, greater and equal are all false.
  ExpectValues(*this, result, rep,
               {
                   {"div -7 2", VarID_int64, "-3"},
                   {"mod -7 2", VarID_int64, "-1"},
                   {"mod 7 -2", VarID_int64, "1"},
                   {"add 2 1.9", VarID_int64, "3"},
                   {"add 1.5 2", VarID_double, "3.5"},
                   {"mul <sub 10 4> 7", VarID_int64, "42"},
                   {"byte b\nset b 255\nreturn <add b 1>", VarID_byte, "0"},
                   {"sbyte b\nset b 127\nreturn <add b 1>", VarID_sbyte, "-128"},
                   {"int i\nset i -2147483648\nreturn <div i -1>", VarID_int, "-2147483648"},
                   {"ushort u\nset u 65535\nincr u", VarID_int64, "0"},
                   {"ushort u\nset u 65535\nincr u\nreturn u", VarID_ushort, "0"},
                   {"sbyte b\nset b -128\ndecr b\nreturn b", VarID_sbyte, "127"},
                   {"byte b\ndecr b", VarID_int64, "255"},
                   {"uint u\nset u 4294967295\nreturn <max u 1>", VarID_uint, "4294967295"},
                   {"uint u\nset u 4294967295\nreturn <isgt u 1>", VarID_bool, "true"},
                   {"int i\nset i -1\nreturn <isgt i 1>", VarID_bool, "false"},
                   {"min 2.5 2.5", VarID_double, "2.5"},
                   {"iseq 1 1.0", VarID_bool, "true"},
                   {"iseq 1.5 1", VarID_bool, "false"},
                   {"iseq 0.1 0.1", VarID_bool, "true"},
                   {"iseq \"abc\" \"ABC\"", VarID_bool, "false"},
                   {"isneq \"abc\" \"ABC\"", VarID_bool, "true"},
                   {"colour a b\nisneq a b", VarID_bool, "false"},
                   {"and true <not false>", VarID_bool, "true"},
                   {"or false false", VarID_bool, "false"},
                   {"xor true true", VarID_bool, "false"},
                   {"double d\nset d \"1e308\"\nset d <mul d 10.0>\nset d <sub d d>\n"
                    "return <or <or <islt d 1.0> <isgt d 1.0>> <iseq d d>>",
                    VarID_bool, "false"},
               },
               &QuentaTest::Run);
}

TEST_F(QuentaRunTest, OperatorFailuresAreWholeMessages) {
  struct SCase {
    std::string script;
    std::string error;
  };
  // The texts are compared to the letter, even the small "cannot" of add against the capital one
  // of sub. isneq reports under the name of iseq. "div 1.0 0.0" is an error too, it does not give
  // infinity.
  const SCase cases[] = {
      {"div 1.0 0.0", "Cannot divide by zero"},
      {"div 1 0", "Cannot divide by zero"},
      {"mod 1 0", "Cannot take modulus of 0"},
      {"mod 1.5 1.0", "Type 'double' is not supported by mod"},
      {"isgt \"b\" \"a\"", "Type 'string' is not supported by isgt"},
      {"add \"a\" \"b\"", "Type 'string' is not supported by add"},
      {"float f\nincr f", "Type 'float' is not supported by incr"},
      {"colour c\nadd c 1", "Quenta::add error:\r\n - cannot cast arg2 to type 'colour'"},
      {"colour c\nsub c 1", "Quenta::sub error:\r\n - Cannot cast arg2 to type 'colour'"},
      {"colour c\nisneq c 1", "Quenta::iseq error:\r\n - Cannot cast arg2 to type 'colour'"},
  };
  for (const SCase& c : cases) {
    rep.Clear();
    EXPECT_FALSE(Run(c.script)) << c.script;
    // This must be an ASSERT, because front() on an empty list is undefined.
    ASSERT_FALSE(Errors().empty()) << c.script;
    // Only the first error is compared, the one from the operator itself; messages from the levels
    // above may follow it.
    EXPECT_EQ(Errors().front(), c.error) << c.script;
  }
}

}  // namespace
}  // namespace vorn::test
