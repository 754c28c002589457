// The plug-ins in the application's start-up and exit: loaded after the
// settings, and at exit shut down only after the running job and the
// threaded calls have ended, then released after the project is freed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/VornApp.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/hostui/HostUi.h"
#include "core/session/Session.h"
#include "extensions/ExtDLL.h"
#include "extensions/registry/Registry.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "support/app/AppFixture.h"
#include "support/extensions/LoaderHost.h"

namespace vorn {
namespace {

// Waits for the exit: ends when the application shuts down.
bool WaitForExit(CVar* rval, CVar*) {
  while (!GetSession()->IsShuttingDown()) std::this_thread::yield();
  WriteLogStr("test: threaded call ended");
  return rval->Set(true);
}

// Jobs run only where a view can show their result.
class CViewUi : public CHeadlessUi {
 public:
  CViewUi() { SetHostUi(this); }
  ~CViewUi() override { SetHostUi(nullptr); }
  bool HasView() const override { return true; }
};

size_t Pos(const std::string& log, const std::string& line) {
  const size_t pos = log.find(line);
  EXPECT_NE(pos, std::string::npos) << line;
  return pos;
}

TEST(AppExtensions, StartUpLoadsThePluginsAndExitWaitsThenShutsDownInOrder) {
  CViewUi view;
  CAppFixture fx(false);
  WriteFixtureExtensionsIni(fx.App().Settings().GetUserSettingsDir(), {"LoaderGood", "LoaderOther"});
  ASSERT_TRUE(fx.App().InitInstance(true));
  CExtDLL* dll = nullptr;
  ASSERT_TRUE(fx.App().GetExtManager().GetDllHandle("LoaderGood", &dll));
  EXPECT_TRUE(dll->IsLoaded());
  ASSERT_TRUE(fx.App().GetExtManager().GetDllHandle("LoaderOther", &dll));

  // A job that runs until it is aborted, and a threaded call that runs until
  // the exit begins.
  ASSERT_TRUE(RegisterCalcStep(kJobGenDM, [](CMapGroup& group) {
    while (!group.IsAbortSet()) std::this_thread::yield();
    WriteLogStr("test: job aborted");
    return false;
  }));
  CMapGroup* group = GetMapGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->RunThreadCalc(kJobGenDM));
  ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&WaitForExit, "test.WaitForExit", VarID_bool, nullptr), nullptr);
  CQevFunc* wait = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("test.WaitForExit", &wait));
  wait->CallFunctionThreaded(nullptr, nullptr, false, 0);

  fx.App().ExitInstance();
  UnregisterCalcStep(kJobGenDM);
  const std::string log = fx.ReadLog();
  const size_t shutdown = Pos(log, "CVornApp::ExitInstance - calling DLL shutdown");
  EXPECT_LT(Pos(log, "Initialising extension manager with Fennmark v2.9"), Pos(log, "LoaderGood: init"));
  EXPECT_LT(Pos(log, "test: job aborted"), shutdown);
  EXPECT_LT(Pos(log, "test: threaded call ended"), shutdown);
  const size_t other = Pos(log, "LoaderOther: shutdown");
  const size_t good = Pos(log, "LoaderGood: shutdown");
  EXPECT_LT(shutdown, other);
  EXPECT_LT(other, good);
  const size_t project = Pos(log, "CVornApp::ExitInstance - releasing project");
  const size_t release = Pos(log, "CVornApp::ExitInstance - calling DLL release");
  EXPECT_LT(good, project);
  EXPECT_LT(project, release);
  EXPECT_LT(release, Pos(log, "CExtManager::ReleaseDlls - done!"));
}

}  // namespace
}  // namespace vorn
