// Two runs at once, one as the calculation thread's job 2002 makes it and
// one as from the user interface, both making and deleting host temporaries
// (their run lists, new and delete, the escape function's argument lists).
// The host keeps the plug-in's temporary list whole under its tree lock.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "QuentaFixture.h"
#include "plugins/Quenta/QuentaExports.h"
#include "support/core/ReportRecorder.h"

namespace vorn::test {
namespace {

// Reports from both threads go to the application and a recorder, which
// take them under their locks.
class QuentaRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BindQuenta(plugin));
    rec.Clear();  // the host API names without a handler yet, reported by the binding
  }

  CHeadlessHost app;
  CInProcessPlugin plugin{"Quenta"};
  CReportRecorder rec;
};

constexpr const char* kScript =
    "int n\n"
    "do\n"
    "hvar h\n"
    "set h <new int>\n"
    "incr *h\n"
    "delete h\n"
    "string s\n"
    "set s <stresc \"a\\tb\">\n"
    "incr n\n"
    "while <islt n 20>\n"
    "return n";

TEST_F(QuentaRunsTest, TwoRunsAtOnceShareOnlyTheHost) {
  constexpr int kRuns = 15;
  std::latch start(2);
  bool ok[2] = {true, true};
  std::string values[2];
  auto worker = [&](int index) {
    CVar args, rval;
    args.Create(VarID_varlist, "args");
    args.As<CVarList>()->AddValueT<std::string>("ScriptStr", kScript);
    if (index == 0) args.As<CVarList>()->AddValueT<bool>("OnCalcThread", true);  // job 2002
    start.arrive_and_wait();
    for (int run = 0; run < kRuns; ++run) ok[index] = ExtRunScript(&rval, &args) && ok[index];
    values[index] = rval.ToText();
  };
  std::thread calc(worker, 0), ui(worker, 1);
  calc.join();
  ui.join();
  EXPECT_TRUE(ok[0]);
  EXPECT_TRUE(ok[1]);
  EXPECT_EQ(values[0], "20");
  EXPECT_EQ(values[1], "20");
  EXPECT_TRUE(rec.Errors().empty());
  EXPECT_EQ(plugin.TempCount(), 0);
}

}  // namespace
}  // namespace vorn::test
