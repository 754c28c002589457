// Quenta.qev through the real loader, run by the calculation thread's job
// 2002 ("Quenta.RunScript" with "OnCalcThread") against the real project and
// the real "calcman.IsBusy": an endless loop ends as a failed job after
// AbortCalc, so do nested short loops within 256 passes, and a run from the
// user interface beside a job run keeps the host's temporaries whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "extensions/hostapi/HostTree.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "project/MapGroup.h"
#include "support/core/ReportRecorder.h"
#include "support/extensions/LoaderHost.h"

namespace vorn {
namespace {

constexpr int kWaitMs = 60000;  // a bound for a failure, never reached by a passing run

// Job 2002 runs only where a view shows its result.
class CViewUi : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
};

// "test.Started" (the job's script has begun) and "test.GoOn" (whether the
// job's loop goes on), registered for the scripts.
std::promise<void>* g_started = nullptr;
std::atomic<bool> g_goOn{true};
bool TestStarted(CVar*, CVar*) {
  if (g_started) g_started->set_value();
  g_started = nullptr;
  return true;
}
bool TestGoOn(CVar* rval, CVar*) { return rval->Set(g_goOn.load()); }

// "test.Pass n": the script's pass counter. At kAbortAt it tells the test
// and holds the job until the test has aborted it.
constexpr int32_t kAbortAt = 1000;
std::atomic<int32_t> g_passes{0};
std::promise<void>* g_reached = nullptr;
std::shared_future<void> g_aborted;
bool TestPass(CVar*, CVar* args) {
  int32_t n = 0;
  if (!args || !args->As<CVarList>() || !args->As<CVarList>()->GetItemValueA("n", VarID_int, &n)) return false;
  g_passes.store(n);
  if (n == kAbortAt && g_reached) {
    g_reached->set_value();
    g_reached = nullptr;
    g_aborted.wait();
  }
  return true;
}

class QuentaJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.AddProjectMaps({"HF"}));
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    SetHostUi(&ui);
    host.Settings().SetAppValueT("Paths.Vorn.Resources", host.Settings().GetUserDir() + "/Resources");
    ASSERT_TRUE(RegisterQevFuncTable(
        {{"test.Started", &TestStarted, VarID_void, {}},
         {"test.GoOn", &TestGoOn, VarID_bool, {}},
         {"test.Pass", &TestPass, VarID_void, {{VarID_int, "n"}}}}));
    host.Install("Quenta", std::string(VORN_EXT_DIR) + "/Quenta.qev");
    ASSERT_TRUE(host.Manager().LoadDLL("Quenta"));
    g_started = &started;
    g_goOn = true;
    rec.Clear();
  }
  void TearDown() override {
    group->AbortCalc();
    group->WaitForWorker(kWaitMs);
    g_started = nullptr;
    g_reached = nullptr;
    SetHostUi(nullptr);
  }
  bool WaitStarted() {
    return started.get_future().wait_for(std::chrono::milliseconds(kWaitMs)) == std::future_status::ready;
  }
  int QuentaTemporaries() {
    CSettingsTree::CLock lock(host.Settings());
    const CVarList* temp = host.Settings().GetList((std::string(kHostTempPath) + ".Quenta").c_str(), false);
    return temp ? temp->GetCount() : 0;
  }

  CLoaderHost host;
  CViewUi ui;
  CReportRecorder rec;
  CMapGroup* group = nullptr;
  std::promise<void> started;
};

TEST_F(QuentaJobTest, AnEndlessLoopEndsAsAFailedJobAfterAbortCalc) {
  ASSERT_TRUE(group->RunCalcScript("test.Started\nint n\ndo\nincr n\nwhile true"));
  ASSERT_TRUE(WaitStarted());
  group->AbortCalc();
  ASSERT_TRUE(group->WaitForWorker(kWaitMs));
  EXPECT_FALSE(group->IsBusy());
  EXPECT_TRUE(rec.HasLog("Quenta::RunScript2 notification:\r\n - calculation aborted by user"));
  EXPECT_TRUE(rec.HasLog("The function 'ExtRunScript' in the plugin 'Quenta' returned an error."));
  // The project takes the next job.
  ASSERT_TRUE(group->RunCalcScript("int n\nset n 5"));
  ASSERT_TRUE(group->WaitForWorker(kWaitMs));
  EXPECT_EQ(rec.CountLogs("returned an error"), 1);
}

// The job's loops ask every 256 passes of the run, whatever their nesting:
// loops of fewer than 256 passes each stop too.
TEST_F(QuentaJobTest, NestedShortLoopsStopWithin256PassesOfAnAbort) {
  // A loop of `passes` around `body`, counting with `var`.
  auto loop = [](const std::string& var, int passes, const std::string& body) {
    return "set " + var + " 0\ndo\n" + body + "incr " + var + "\nwhile <islt " + var + " " +
           std::to_string(passes) + ">\n";
  };
  const std::string count = "incr n\ntest.Pass n\n";
  const struct {
    const char* shape;
    std::string loops;
  } kCases[] = {
      {"200 x 200", loop("i", 200, loop("j", 200, count))},
      {"40 x 40 x 25", loop("i", 40, loop("j", 40, loop("k", 25, count)))},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shape);
    std::promise<void> reached, aborted;
    g_reached = &reached;
    g_aborted = aborted.get_future().share();
    g_passes = 0;
    rec.Clear();
    ASSERT_TRUE(group->RunCalcScript(("int n\nint i\nint j\nint k\n" + c.loops).c_str()));
    ASSERT_EQ(reached.get_future().wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    group->AbortCalc();
    aborted.set_value();
    ASSERT_TRUE(group->WaitForWorker(kWaitMs));
    EXPECT_LE(g_passes.load() - kAbortAt, 256);
    EXPECT_TRUE(rec.HasLog("Quenta::RunScript2 notification:\r\n - calculation aborted by user"));
    EXPECT_TRUE(rec.HasLog("The function 'ExtRunScript' in the plugin 'Quenta' returned an error."));
  }
}

TEST_F(QuentaJobTest, AUserInterfaceRunBesideAJobRun) {
  // Both make and delete temporaries: run lists, new and delete, the escape
  // function's argument lists.
  const std::string body =
      "hvar h\n"
      "set h <new int>\n"
      "incr *h\n"
      "delete h\n"
      "string s\n"
      "set s <stresc \"a\\tb\">\n";
  ASSERT_TRUE(group->RunCalcScript(("test.Started\nbool go\ndo\n" + body + "set go <test.GoOn>\nwhile go").c_str()));
  ASSERT_TRUE(WaitStarted());
  CQevFunc* run = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("Quenta.RunScript", &run));
  CVar args, rval;
  args.Create(VarID_varlist, "args");
  args.As<CVarList>()->AddValueT<std::string>("ScriptStr", "int n\ndo\n" + body + "incr n\nwhile <islt n 20>");
  bool all = true;
  for (int i = 0; i < 15; ++i) all = run->CallFunction(&args, &rval) && all;
  g_goOn = false;
  ASSERT_TRUE(group->WaitForWorker(kWaitMs));
  EXPECT_TRUE(all);
  EXPECT_FALSE(rec.HasLog("returned an error"));
  EXPECT_TRUE(rec.Errors().empty());
  EXPECT_EQ(QuentaTemporaries(), 0);
}

TEST_F(QuentaJobTest, DeleteOfTheProjectsHeightfieldLeavesItWhole) {
  CVar* hf = nullptr;
  ASSERT_TRUE(GetMapVar("HF", &hf));
  CQevFunc* run = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("Quenta.RunScript", &run));
  CVar args, rval;
  args.Create(VarID_varlist, "args");
  args.As<CVarList>()->AddValueT<std::string>("ScriptStr", "delete <GetMap \"HF\">");
  EXPECT_FALSE(run->CallFunction(&args, &rval));
  EXPECT_TRUE(rec.HasError("cannot delete variable"));
  CVar* still = nullptr;
  ASSERT_TRUE(GetMapVar("HF", &still));
  EXPECT_EQ(still, hf);
  EXPECT_TRUE(hf->IsType(VarID_map));
}

}  // namespace
}  // namespace vorn
