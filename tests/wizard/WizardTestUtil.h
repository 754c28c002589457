#pragma once
// A headless application with an empty project and the script engine, a
// report recorder, and a fake pane type (9001) whose behaviour each test
// sets on the pane object it adds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/VarFactory.h"
#include "extensions/quill/QuillEngine.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"
#include "wizard/WizardDlg.h"

namespace vorn {

constexpr int kFakePaneType = 9001;

// What the fake panes did, in order ("show:<title>", "commit:<title>" ...).
inline std::vector<std::string>& FakeTrail() {
  static std::vector<std::string> trail;
  return trail;
}

class CFakePane : public CWizardPaneStd {
 public:
  CFakePane() : CWizardPaneStd(kFakePaneType) { m_settingsKey = "Fake"; }
  void ShowPane(CWizardDlg* wizard) override {
    FakeTrail().push_back("show:" + m_title);
    CWizardPaneStd::ShowPane(wizard);
  }
  bool OnNext() override {
    FakeTrail().push_back("next:" + m_title);
    return acceptNext;
  }
  void Commit() override {
    FakeTrail().push_back("commit:" + m_title);
    if (throwOnCommit) throw 1;
    if (commit) commit(*this);
  }
  bool acceptNext = true;
  bool throwOnCommit = false;
  std::function<void(CFakePane&)> commit;
};

inline void RegisterFakePaneType() {
  if (VARFAC_IsRegistered(kFakePaneType)) return;
  VarTypeHooks hooks;
  hooks.create = []() -> void* { return static_cast<CWizardPane*>(new CFakePane()); };
  hooks.destroy = [](void* p) { delete static_cast<CWizardPane*>(p); };
  ASSERT_TRUE(VARFAC_RegisterType(kFakePaneType, "TestWizardPane", hooks));
}

// The names of a block's statements, in order ("Project.proj_Open" ...).
std::vector<std::string> StatementNames(const CQuillBlock* block);
// The statements of the program's block (none when either is missing).
std::vector<std::string> ProgramStatements(const char* progName, const char* block = "main");

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx = std::make_unique<CAppFixture>(false);
    ASSERT_TRUE(fx->App().InitInstance(true));
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->InitGroup());
    RegisterFakePaneType();
    FakeTrail().clear();
    rec = std::make_unique<CReportRecorder>();
  }
  void TearDown() override {
    if (group) group->WaitForWorker(-1);
    rec.reset();
    fx.reset();
  }
  CFakePane* AddFake(CWizardDlg& wizard, const std::string& title) {
    CWizardPane* pane = nullptr;
    wizard.AddPane(kFakePaneType, &pane);
    auto* fake = dynamic_cast<CFakePane*>(pane);
    if (fake) fake->m_title = title;
    return fake;
  }
  // A ready 16 x 16 map of a type.
  void ReadyMap(const char* name, int type) {
    CMapWrap* map = nullptr;
    ASSERT_TRUE(GetOrCreateMap(name, &map));
    ASSERT_TRUE(map->InitMap(16, 16, type, 10.f, false));
    map->SetMapFlag(MAPFLAG_IsReady, true);
  }
  // A pane type alone in a wizard whose program is programName: the pane
  // to beforeCommit, then, after the commit, the program's block "main" to
  // afterCommit; the program goes. False (nothing run) when the type makes
  // no pane.
  static bool RunPaneAlone(int type, const char* programName, const std::function<void(CWizardPane&)>& beforeCommit,
                           const std::function<void(CQuillBlock&)>& afterCommit) {
    CWizardDlg wizard;
    wizard.m_progName = programName;
    wizard.m_animate = false;
    wizard.SetFirstPane(type);
    wizard.Start(nullptr);
    CWizardPane* pane = wizard.GetPane(0);
    if (!pane) return false;
    beforeCommit(*pane);
    wizard.CommitAndQuit();
    CQuillProgram* program = nullptr;
    CQuillBlock* main = nullptr;
    if (GetQuillEngine()->GetProgram(programName, &program) && program->GetBlock("main", &main)) afterCommit(*main);
    GetQuillEngine()->DeleteProgram(programName);
    return true;
  }
  static bool ProgramExists(const std::string& name) {
    CQuillProgram* program = nullptr;
    return GetQuillEngine() && GetQuillEngine()->GetProgram(name.c_str(), &program);
  }

  std::unique_ptr<CAppFixture> fx;
  std::unique_ptr<CReportRecorder> rec;
  CMapGroup* group = nullptr;
};

}  // namespace vorn
