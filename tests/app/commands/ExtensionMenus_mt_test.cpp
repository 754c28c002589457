// An extension item marked to run in a thread: its function runs on a
// worker while the command returns.
#include <gtest/gtest.h>

#include <thread>

#include "app/commands/ExtensionMenus.h"
#include "core/settings/SettingsTree.h"
#include "extensions/hostapi/HostApiMenu.h"
#include "extensions/registry/QevFunc.h"
#include "support/app/FakeFuncs.h"
#include "support/core/HeadlessHost.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

VORN_FAKE_NAME(kSlow, "P.Slow");
VORN_FAKE_NAME(kQuick, "P.Quick");

TEST(ExtensionMenusMt, ThreadedItemRunsOnAWorker) {
  CHeadlessHost host;
  CReportRecorder rec;
  Fakes().Reset();
  Fakes().Add<kSlow>(VarID_bool);
  Fakes().Add<kQuick>(VarID_bool);
  // The functions first: the registry is not asked under the tree's lock.
  CQevFunc *quick = nullptr, *slow = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc(kQuick, &quick));
  ASSERT_TRUE(CQevRegistry::GetQevFunc(kSlow, &slow));
  {
    CSettingsTree::CLock lock(host.Settings());
    CVar* ids = nullptr;
    ASSERT_TRUE(host.Settings().AppVarList.GetOrCreateEx(VarID_varlist, kMenuIdsPath, &ids));
    for (CQevFunc* func : {quick, slow}) {
      ExtMenuOption* option = nullptr;
      ASSERT_TRUE(ids->As<CVarList>()->CreateData(VarID_ExtMenuOption, "", &option));
      option->func = func;
      option->runInThread = func == slow;
    }
  }
  OnExtFunc(1000);
  OnExtFunc(1001);
  Fakes().WaitForCalls(2);
  WaitForThreadedCalls();
  for (const SFakeCall& call : Fakes().Calls()) {
    if (call.name == kQuick)
      EXPECT_EQ(call.thread, std::this_thread::get_id());
    else
      EXPECT_NE(call.thread, std::this_thread::get_id());
  }
  EXPECT_TRUE(rec.Errors().empty());
  Fakes().Reset();
}

}  // namespace
}  // namespace vorn
