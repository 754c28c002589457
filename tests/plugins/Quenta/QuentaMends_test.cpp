// The mends: nesting limits, delete of foreign variables, script handles,
// handles compared at full width, loops that stop when their job is aborted.
#include <gtest/gtest.h>

#include <string>

#include "QuentaFixture.h"
#include "plugins/Quenta/QuentaExports.h"
#include "plugins/Quenta/QuentaScript.h"
#include "support/core/MsgsContain.h"

namespace vorn::test {
namespace {

using QuentaMendsTest = QuentaTest;

const std::string kTooDeep = "Nesting too deep (more than 32 levels).";

// Counts messages that contain the part, not occurrences: a message holding it twice adds one.
int CountContaining(const Msgs& msgs, const std::string& part) {
  int n = 0;
  for (const std::string& m : msgs) n += m.find(part) != std::string::npos;
  return n;
}

// Depth counts the bracketed commands only. Depth 2 gives "add 1 <add 1 <add 1 0>>", which has
// three adds and the value 3, so the value is depth + 1.
std::string NestedAdds(int depth) {
  std::string text = "add 1 ";
  for (int i = 0; i < depth; ++i) text += "<add 1 ";
  text += "0";
  for (int i = 0; i < depth; ++i) text += ">";
  return text;
}

TEST_F(QuentaMendsTest, NestedCommandsStopAt32) {
  EXPECT_TRUE(Run(NestedAdds(32))) << AllErrors();
  EXPECT_EQ(ResultText(), "33");
  rep.Clear();
  const std::string deep = NestedAdds(100);
  EXPECT_FALSE(Run(deep));
  EXPECT_EQ(Errors().front(), ScriptError(kTooDeep, 1, deep));
  // The last message shows that the script was refused while compiling, before it could run.
  EXPECT_EQ(Errors().back(), "Quenta compilation aborted on line 1 following errors.");
}

TEST_F(QuentaMendsTest, NestedConstructsStopAt32) {
  std::string ifs, ends;
  for (int i = 0; i < 33; ++i) ifs += "if true\n", ends += "endif\n";
  EXPECT_FALSE(Run(ifs + "int a\n" + ends));
  EXPECT_EQ(Errors().front(), ScriptError(kTooDeep, 33, "if true"));
  rep.Clear();
  std::string dos, whiles;
  // Exactly 32 levels are allowed, and "while false" ends each loop after one pass.
  for (int i = 0; i < 32; ++i) dos += "do\n", whiles += "while false\n";
  EXPECT_TRUE(Run(dos + "int a\n" + whiles)) << AllErrors();
}

TEST_F(QuentaMendsTest, AScriptRunningItselfStopsAt32) {
  // Made through the host and not declared in the script, so all the nested runs count in the same
  // variable.
  QevHVar counter = g_ExtAPI.var_Create(VarID_int, "depth");
  ASSERT_NE(counter, nullptr);
  const std::string self = WriteFile("self.qta", "incr depth\nbool inner\nRunScriptFile \"self.qta\" inner\n");
  CVarList options;
  options.AddValueT<std::string>("WorkingDir", Folder());
  EXPECT_TRUE(Run("bool ran\nRunScriptFile \"self.qta\" ran\nreturn ran", &options)) << AllErrors();
  EXPECT_EQ(ResultText(), "true");                         // the inner failures are results, not failures
  EXPECT_EQ(static_cast<CVar*>(counter)->ToText(), "31");  // 32 runs: this one and 31 of the file
  EXPECT_EQ(CountContaining(Errors(), kTooDeep), 1);
  EXPECT_TRUE(MsgsContain(Errors(), ScriptError(kTooDeep, 3, "RunScriptFile \"self.qta\" inner")));
  g_ExtAPI.var_Delete(&counter);
}

// Two refusals are told apart: "cannot delete variable" for a live variable that new did not make,
// and "invalid variable handle" for a handle that is null or whose variable is gone.
TEST_F(QuentaMendsTest, DeleteOnlyWhatNewMadeInThisRun) {
  // A project map stands in the shared tree.
  QevHVar map = g_ExtAPI.var_Create(VarID_int, "maps.HF");
  ASSERT_NE(map, nullptr);
  static_cast<CVar*>(map)->FromText("1234");
  Fakes().map = static_cast<CVar*>(map);
  EXPECT_FALSE(Run("delete <GetMap \"HF\">"));
  EXPECT_EQ(Errors().front(), ScriptError("cannot delete variable", 1, "delete <GetMap \"HF\">"));
  // The refused delete must leave the map in place with its value.
  EXPECT_EQ(g_ExtAPI.var_GetVar("maps.HF"), map);
  EXPECT_EQ(static_cast<CVar*>(map)->ToText(), "1234");

  struct SCase {
    std::string script;
    bool ok;
    std::string error;
  };
  const SCase cases[] = {
      {"hvar h\nset h <new int>\nincr *h\ndelete h\nreturn 1", true, ""},
      {"hvar h\nset h <new int>\ndelete h\ndelete h", false, ScriptError("invalid variable handle", 4, "delete h")},
      {"hvar h\nset h <new int>\ndelete h\nincr *h", false, ScriptError("invalid variable handle", 4, "incr *h")},
      {"delete NULL", false, ScriptError("invalid variable handle", 1, "delete NULL")},
      {"int a\ndelete &a", false, ScriptError("cannot delete variable", 2, "delete &a")},
  };
  for (const SCase& c : cases) {
    rep.Clear();
    EXPECT_EQ(Run(c.script), c.ok) << c.script << "\n" << AllErrors();
    if (!c.error.empty()) {
      EXPECT_EQ(Errors().front(), c.error) << c.script;
    }
  }
  // The test made the map through the host, so it has to delete it; no run does.
  g_ExtAPI.var_Delete(&map);
}

TEST_F(QuentaMendsTest, IntrinsicsTakeOnlyALiveScript) {
  EXPECT_FALSE(Run("Quenta.intrinsic.new NULL int"));
  EXPECT_EQ(Errors().front(), "Quenta::new error:\r\n - null script handle");
  // Any other address, such as a script state that has ended.
  void* stale = nullptr;
  {
    // The script state dies with this block and only its address is kept, to be passed as a number
    // and not followed here.
    quenta::CqScript ended;
    stale = &ended;
  }
  // The second address belongs to a live object that is not a script, so being alive is not
  // enough.
  for (void* address : {stale, static_cast<void*>(&result)}) {
    rep.Clear();
    CVar args;
    args.Create(VarID_varlist, "args");
    CVar* item = nullptr;
    args.As<CVarList>()->Create(VarID_voidptr, "hScript", &item);
    item->SetValue2(VarID_voidptr, &address);
    args.As<CVarList>()->AddValueT<int32_t>("type", 0);
    CVar rval;
    rval.Create(VarID_hvar, "r");
    EXPECT_FALSE(ExtNew(&rval, &args));
    EXPECT_FALSE(ExtGetLineNo(&rval, &args));
    EXPECT_EQ(Errors(), Msgs({"Quenta::new error:\r\n - invalid script handle",
                              "Quenta::GetLineNo error:\r\n - invalid script handle"}));
  }
}

// 0x100000001 and 0x200000001 differ only above bit 31. Cut to 32 bits both would be 1 and compare
// equal. They point at nothing and serve only as numbers to compare.
TEST_F(QuentaMendsTest, HandlesCompareAtFullWidth) {
  auto call = [&](const char* name, uint64_t a, uint64_t b) {
    CVar args;
    args.Create(VarID_varlist, "args");
    for (uint64_t value : {a, b}) {
      CVar* item = nullptr;
      // Each argument is a variant, so the handle sits one level down, in the variable that the
      // variant holds.
      args.As<CVarList>()->Create(VarID_variant, nullptr, &item);
      CVar* inner = item->As<CVar>();
      inner->Create(VarID_hvar, "h");
      inner->SetValue2(VarID_hvar, &value);
    }
    CVar rval;
    rval.Create(VarID_bool, "r");
    // One side is made a std::string so that the texts are compared and not the addresses of two
    // literals.
    EXPECT_TRUE(name == std::string("iseq") ? ExtIsEq(&rval, &args) : ExtIsNeq(&rval, &args));
    return rval.ToText();
  };
  EXPECT_EQ(call("iseq", 0x100000001ull, 0x200000001ull), "false");
  EXPECT_EQ(call("isneq", 0x100000001ull, 0x200000001ull), "true");
  EXPECT_EQ(call("iseq", 0x100000001ull, 0x100000001ull), "true");
}

// ---- Loops of runs on the calculation thread ----

std::unique_ptr<CVar> CalcArgs(const std::string& script, bool onCalcThread) {
  auto args = std::make_unique<CVar>();
  args->Create(VarID_varlist, "args");
  args->As<CVarList>()->AddValueT<std::string>("ScriptStr", script);
  // Off the calculation thread the argument is left out altogether, not passed as false.
  if (onCalcThread) args->As<CVarList>()->AddValueT<bool>("OnCalcThread", true);
  return args;
}

// The loop has no end of its own, so this test finishes only if the poll stops it.
TEST_F(QuentaMendsTest, AnAbortedJobStopsItsEndlessLoop) {
  Fakes().busy = false;  // AbortCalc has cleared the job code
  auto args = CalcArgs("int n\ndo\nincr n\nwhile true", true);
  EXPECT_FALSE(ExtRunScript(&result, args.get()));
  EXPECT_EQ(Fakes().busyCalls.load(), 1);  // asked once, after 256 passes
  EXPECT_TRUE(MsgsContain(Logs(), "Quenta::RunScript2 notification:\r\n - calculation aborted by user"));
}

// The inner script is started by a plain RunScriptFile that says nothing of the calculation
// thread, so it must take that from the run around it.
TEST_F(QuentaMendsTest, RunsNestedInACalcRunAreCancelledToo) {
  Fakes().busy = false;
  WriteFile("endless.qta", "do\nwhile true");
  const std::string script =
      "SetWorkingDir \"" + Folder() + "\"\nbool r\nRunScriptFile \"endless.qta\" r\nint n\ndo\nincr n\nwhile true";
  auto args = CalcArgs(script, true);
  EXPECT_FALSE(ExtRunScript(&result, args.get()));
  EXPECT_EQ(Fakes().busyCalls.load(), 1);  // the inner loop; the outer stops without asking again
}

// The job reads as not busy from the start, so a single poll would have cancelled this run.
TEST_F(QuentaMendsTest, OtherRunsNeverPoll) {
  Fakes().busy = false;
  auto args = CalcArgs("int n\ndo\nincr n\nwhile <islt n 1000>\nreturn n", false);
  EXPECT_TRUE(ExtRunScript(&result, args.get())) << AllErrors();
  EXPECT_EQ(ResultText(), "1000");
  EXPECT_EQ(Fakes().busyCalls.load(), 0);
  // A calculation run whose job goes on polls and finishes.
  Fakes().busy = true;
  auto calc = CalcArgs("int n\ndo\nincr n\nwhile <islt n 1000>\nreturn n", true);
  EXPECT_TRUE(ExtRunScript(&result, calc.get())) << AllErrors();
  // With one poll per 256 passes, 1000 passes ask at 256, 512 and 768; the next would come at
  // 1024.
  EXPECT_EQ(Fakes().busyCalls.load(), 3);
  // return still ends a calculation run successfully.
  auto ret = CalcArgs("do\nreturn 5\nwhile true", true);
  // The return leaves the loop in its first pass, long before a poll is due.
  EXPECT_TRUE(ExtRunScript(&result, ret.get()));
  EXPECT_EQ(ResultText(), "5");
}

}  // namespace
}  // namespace vorn::test
