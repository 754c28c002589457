#pragma once
// The calculation commands over a headless application with an empty
// project: scripted dialogs (a CHeadlessUi stand-in), a scripted wizard, a
// message-box hook with queued answers, a fake undo store registered under
// the store's own names, and the report recorder.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/CalcCommands.h"
#include "app/commands/CmdUI.h"
#include "app/commands/CommandRouter.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "extensions/quill/QuillEngine.h"
#include "extensions/quill/QuillTypes.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"
#include "support/app/HeadlessAppUi.h"
#include "support/core/ReportRecorder.h"
#include "view/VornView.h"
#include "view/VornViewHost.h"
#include "wizard/WizardDlg.h"

namespace vorn {

// Dialog answers; each records that it was asked.
class CScriptedDialogs : public CHeadlessAppUi {
 public:
  bool hasView = false;
  bool HasView() const override { return hasView; }
  std::vector<std::string> asked;

  std::function<bool(CVarList*, const SVarListTreeOptions&)> editTree;
  std::string treeTitle;
  bool EditVarListTree(CVarList* list, const std::string& title, const SVarListTreeOptions& options) override {
    asked.push_back("tree");
    treeTitle = title;
    return editTree && editTree(list, options);
  }
  // Rows seen, and the rows to deselect (by index) before OK.
  std::vector<std::string> rowsSeen;
  std::vector<bool> selectedSeen;
  std::vector<int> deselect;
  bool rowsAnswer = true;
  bool SelectRows(const std::string& title, const std::vector<std::string>& rows, const SRowPick& how,
                  std::vector<bool>& selected, int& cx, int& cy) override {
    asked.push_back(title);
    rowsSeen = rows;
    selectedSeen = selected;
    for (int i : deselect) selected[size_t(i)] = false;
    cx = 321;
    cy = 234;
    return rowsAnswer;
  }
  std::string promptSeen;
  int promptWidth = 0;
  std::string promptAnswer;
  bool promptOk = true;
  bool PromptText(const std::string& caption, const std::string&, int width, std::string& text) override {
    asked.push_back(caption);
    promptSeen = text;
    promptWidth = width;
    text = promptAnswer;
    return promptOk;
  }
  int newWidth = 0, newHeight = 0;
  bool resizeOk = false;
  bool ResizeMapDialog(int, int, int& w, int& h) override {
    asked.push_back("resize");
    w = newWidth;
    h = newHeight;
    return resizeOk;
  }
  int climateIndex = 0;
  bool climateOk = false;
  bool SelectClimateDialog(int& index) override {
    asked.push_back("climate");
    index = climateIndex;
    return climateOk;
  }
  bool clipOk = false;
  bool ClipHeightDialog(float& clipAlt, float& setAlt, int& mode) override {
    asked.push_back("clip");
    clipAlt = 5.0f;
    setAlt = 1.0f;
    mode = 2;
    return clipOk;
  }
  bool vertOk = false;
  bool SetVertScaleHFDialog(float& minAlt, float& maxAlt) override {
    asked.push_back("vert");
    minAlt = -10.0f;
    maxAlt = 90.0f;
    return vertOk;
  }
};

// Finishes or cancels every wizard; a finished one leaves its program, as
// the window's panes do.
struct SScriptedWizard : IWizardRunner {
  int answer = IDOK;
  std::vector<std::string> names;
  std::vector<std::vector<int>> panes;
  std::function<void(CWizardDlg&)> onRun;
  int RunModal(CWizardDlg& wizard) override {
    names.push_back(wizard.m_progName);
    std::vector<int> types;
    for (int i = 0; i < wizard.GetPaneCount(); ++i) types.push_back(wizard.GetPane(i)->GetType());
    panes.push_back(types);
    if (onRun) onRun(wizard);
    if (answer == IDOK) {
      CQuillProgram* program = nullptr;
      CQuillBlock* main = nullptr;
      if (!GetQuillEngine()->GetProgram(wizard.m_progName.c_str(), &program))
        GetQuillEngine()->CreateProgram(wizard.m_progName.c_str(), &program);
      if (program) program->GetOrCreateBlock("main", &main);
    }
    return answer;
  }
};

// Message boxes shown directly: texts seen, answers queued (else the default).
struct SBoxScript {
  std::vector<std::string> texts;
  std::vector<uint32_t> styles;
  std::deque<int> answers;
};
inline SBoxScript& Boxes() {
  static SBoxScript boxes;
  return boxes;
}
inline int ScriptedBox(const char* text, const char*, uint32_t style) {
  Boxes().texts.push_back(text);
  Boxes().styles.push_back(style);
  if (Boxes().answers.empty()) return GetDefaultAnswer(style);
  const int a = Boxes().answers.front();
  Boxes().answers.pop_front();
  return a;
}

// The undo store's two functions the commands reach.
struct SUndoScript {
  bool autoBackup = true;
  // "maps|record|flags|script" per backup, with whether "HF" was ready then.
  std::vector<std::string> backups;
  std::vector<bool> hfReadyAtBackup;
};
inline SUndoScript& Undo() {
  static SUndoScript undo;
  return undo;
}
inline bool FakeGetAutoBackup(CVar* rval, CVar*) { return rval->Set<bool>(Undo().autoBackup); }
inline bool FakeBackupMaps(CVar* rval, CVar* args) {
  std::string text;
  if (const CVarList* list = args ? args->As<CVarList>() : nullptr)
    for (const CVar* item : *list) text += (text.empty() ? "" : "|") + item->ToText();
  Undo().backups.push_back(text);
  Undo().hfReadyAtBackup.push_back(GetMapFlag("HF", MAPFLAG_IsReady));
  if (rval) rval->Set<bool>(true);
  return true;
}

class CalcCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx = std::make_unique<CAppFixture>(false);
    ASSERT_TRUE(fx->App().InitInstance(true));
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->InitGroup());
    rec = std::make_unique<CReportRecorder>();
    InstallAppUi(&ui);
    SetWizardRunner(&wizard);
    Boxes() = SBoxScript{};
    Undo() = SUndoScript{};
    SetMessageBoxHook(&ScriptedBox);
    RegisterCalcCommands(router);
  }
  void TearDown() override {
    if (group) group->WaitForWorker(-1);
    SetMessageBoxHook(nullptr);
    SetWizardRunner(nullptr);
    InstallAppUi(nullptr);
    rec.reset();
    fx.reset();
  }

  // A fresh recorder (the old one goes first: recorders chain).
  void Rerecord() {
    rec.reset();
    rec = std::make_unique<CReportRecorder>();
  }
  void InstallUndoStore() {
    ASSERT_TRUE(
        CQevRegistry::LoadQevFuncLocal(&FakeGetAutoBackup, "Cresswold.ExtGetAutoBackupFlag", VarID_bool, nullptr));
    ASSERT_TRUE(CQevRegistry::LoadQevFuncLocal(&FakeBackupMaps, "Cresswold.ExtBackupMapList2", VarID_bool, nullptr));
  }
  // The project starts with its twelve maps; a test of a missing one drops it.
  static void DropMap(const char* name) {
    CVarList* maps = nullptr;
    ASSERT_TRUE(GetMapList(&maps));
    maps->DeleteItemA(name);
  }
  static CMapWrap* Map(const char* name) {
    CMapWrap* map = nullptr;
    EXPECT_TRUE(GetOrCreateMap(name, &map)) << name;
    return map;
  }
  // A ready map of the type (made anew when it held pixels).
  static CMapWrap* ReadyMap(const char* name, int type, int w = 8, int h = 8) {
    CMapWrap* map = Map(name);
    if (map->IsInit()) map->FreeMap(false);
    EXPECT_TRUE(map->InitMap(w, h, type, 10.0f, false)) << name;
    map->SetMapFlag(MAPFLAG_IsReady, true);
    return map;
  }
  template <class T>
  void Set(const char* name, const T& value) {
    ASSERT_TRUE(group->SetSetting(name, value)) << name;
  }
  void Set(const char* name, const char* value) { Set(name, std::string(value)); }
  CCmdUI Update(int id) {
    CCmdUI cmd(id);
    router.Update(cmd);
    return cmd;
  }
  // Times the project started that job.
  int JobStarts(int job) const { return rec->CountLogs("Beginning calc thread (code = " + std::to_string(job) + ")"); }
  int AnyJobStarts() const { return rec->CountLogs("Beginning calc thread"); }
  void WaitIdle() { group->WaitForWorker(-1); }

  std::unique_ptr<CAppFixture> fx;
  std::unique_ptr<CReportRecorder> rec;
  CMapGroup* group = nullptr;
  CScriptedDialogs ui;
  SScriptedWizard wizard;
  CCommandRouter router;
};

// The scripted dialogs with a real view behind the view's role.
class CViewedDialogs : public CScriptedDialogs {
 public:
  IViewHost* View() override { return &host; }
  CVornViewHost host;
};

// The commands with a real 64 x 48 view installed, for the jobs that show
// their map when they end.
class CalcCommandsViewedTest : public CalcCommandsTest {
 protected:
  void SetUp() override {
    CalcCommandsTest::SetUp();
    view = std::make_shared<CVornView>();
    view->SetClientSize(64, 48);
    viewed.host.SetView(view);
    InstallAppUi(&viewed);
  }
  void TearDown() override {
    if (group) group->WaitForWorker(-1);
    InstallAppUi(nullptr);
    viewed.host.SetView(nullptr);
    CalcCommandsTest::TearDown();
  }
  std::shared_ptr<CVornView> view;
  CViewedDialogs viewed;
};

}  // namespace vorn
