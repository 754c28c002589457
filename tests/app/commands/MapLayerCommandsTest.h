/*
 * Lets the layer commands run without windows by replacing what they would ask or call: the user
 * interface, message boxes and the backup functions. A test creates layers, puts the answers into
 * the stub's fields, executes a command through the router, and reads back what the stubs and the
 * recorder kept. The message-box and backup records are static, because they are reached through
 * plain function pointers; they outlive a test, so SetUp empties them. The fixture can also hold
 * the project busy with a job that waits on a condition variable, which TearDown releases before
 * it waits for the worker.
 */
#pragma once
// The map-layer commands' tests: the application with its project and the
// in-process format provider, a window stub that answers the view's and the
// dialogs' questions, direct message boxes answered from a queue.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/CommandRouter.h"
#include "app/commands/MapLayerCommands.h"
#include "core/FileUtils.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "support/app/AppFixture.h"
#include "support/app/HeadlessAppUi.h"
#include "support/core/ReportRecorder.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn {

// Fields such as newLayer, coordsOut, file and typed are the answers; left empty, the dialog
// counts as cancelled. The others mostly keep what the command passed in, and the dialogs note it
// before they answer, so a cancelled dialog can be checked too.
class CLayerUiStub : public CHeadlessAppUi {
 public:
  bool HasView() const override { return viewOn; }
  bool GetActiveMapName(std::string& name) override {
    if (!viewOn || active.empty()) return false;
    name = active;
    return true;
  }
  // Succeeds whenever there is a view, even with nothing selected; an empty map name is then the
  // sign of no selection.
  bool GetSelArea(std::string& map, int& x1, int& x2, int& y1, int& y2) override {
    if (!viewOn) return false;
    map = selMap;
    x1 = sel[0], x2 = sel[1], y1 = sel[2], y2 = sel[3];
    return true;
  }
  bool SetSelArea2(const std::string& map, int p1, int p2, int p3, int p4) override {
    selMap = map;
    // The arguments come as two corners, while sel holds x1, x2, y1, y2, so the middle two change
    // places: (5, 3, 20, 12) is kept as {5, 20, 3, 12}.
    sel[0] = p1, sel[1] = p3, sel[2] = p2, sel[3] = p4;
    return viewOn;
  }
  bool ShowMap(const std::string& name, bool, bool) override {
    shown.push_back(name);
    return viewOn;
  }
  void RedrawMap(bool) override { ++redraws; }
  bool OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return true;
  }

  bool SelectRows(const std::string& title, const std::vector<std::string>& rows, const SRowPick& how,
                  std::vector<bool>& selected, int& cx, int& cy) override {
    ++pickers;
    pickTitle = title;
    pickRows = rows;
    // Copied before pickAnswer changes the list in place, so it shows what the command had
    // preselected. Without a pickAnswer that preselection stands.
    pickSelected = selected;
    pickMultiple = how.multiple;
    if (pickAnswer) pickAnswer(selected);
    cx = pickCx;
    cy = pickCy;
    return pickOk;
  }
  bool NewMapLayerDialog(SNewMapLayer& layer) override {
    if (!newLayer) return false;
    layer = *newLayer;
    return true;
  }
  bool ResizeMapDialog(int, int, int&, int&) override {
    // Counted and then cancelled each time, so no size is ever handed back.
    ++resizeDialogs;
    return false;
  }
  bool MapCoordsDialog(const std::string& caption, const std::string&, int, int, int& x1, int& x2, int& y1,
                       int& y2) override {
    coordsCaption = caption;
    // Kept before the answer overwrites the references, so these are the values the command
    // proposed.
    coordsIn = {x1, x2, y1, y2};
    if (!coordsOut) return false;
    // coordsOut must hold four values, in the order x1, x2, y1, y2.
    x1 = (*coordsOut)[0], x2 = (*coordsOut)[1], y1 = (*coordsOut)[2], y2 = (*coordsOut)[3];
    return true;
  }
  bool ChooseFile(bool open, const std::string& title, const std::string&, const std::string& filter,
                  const std::string& defExt, std::string& chosen) override {
    fileTitle = title;
    fileFilter = filter;
    fileDefExt = defExt;
    fileOpen = open;
    if (file.empty()) return false;
    chosen = file;
    return true;
  }
  bool VarUI_EditVar(CVar* var, const char* title, CVarList*) override {
    editTitle = title ? title : "";
    if (!typed) return false;
    // The typed text goes through the variable's own Set, whose result decides whether the edit
    // succeeded.
    return var->Set(*typed);
  }

  bool viewOn = true;
  std::string active;
  std::string selMap;
  int sel[4] = {-1, -1, -1, -1};
  std::vector<std::string> shown;
  int redraws = 0;
  std::vector<std::string> opened;

  int pickers = 0;
  std::string pickTitle;
  std::vector<std::string> pickRows;
  std::vector<bool> pickSelected;
  bool pickMultiple = false;
  std::function<void(std::vector<bool>&)> pickAnswer;
  bool pickOk = true;
  int pickCx = 300, pickCy = 200;

  std::optional<SNewMapLayer> newLayer;
  int resizeDialogs = 0;
  std::string coordsCaption;
  std::vector<int> coordsIn;
  std::optional<std::vector<int>> coordsOut;
  std::string file, fileTitle, fileFilter, fileDefExt;
  bool fileOpen = false;
  std::string editTitle;
  std::optional<std::string> typed;
};

// The undo plug-in's two functions the commands call: backups are on, and
// each backup's arguments are kept ("MapNames|RecordName|Flags|RestoreScript").
struct SBackups {
  static std::vector<std::string>& Taken() {
    static std::vector<std::string> taken;
    return taken;
  }
  static bool AutoFlag(CVar* rval, CVar*) { return rval->Set(true); }
  static bool Backup(CVar* rval, CVar* args) {
    // A bar is put before an item only once the row has text, so an empty last item leaves a
    // trailing bar, as in "HF|Mosaic seam fix|0|". Arguments that are null or no list still add a
    // row, an empty one.
    std::string row;
    if (const CVarList* list = args ? args->As<CVarList>() : nullptr)
      for (const CVar* item : *list) row += (row.empty() ? "" : "|") + item->ToText();
    Taken().push_back(row);
    return rval->Set(true);
  }
};

// Direct message boxes: texts recorded, answers from the queue, else the
// default button.
struct SBoxes {
  static SBoxes& Get() {
    static SBoxes boxes;
    return boxes;
  }
  // Static, since the hook is installed as a plain function pointer; the state is reached through
  // Get().
  static int Hook(const char* text, const char*, uint32_t style) {
    SBoxes& b = Get();
    b.texts.emplace_back(text ? text : "");
    if (b.answers.empty()) return GetDefaultAnswer(style);
    const int a = b.answers.front();
    b.answers.pop_front();
    return a;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& t : texts) n += t == text;
    return n;
  }
  std::vector<std::string> texts;
  std::deque<int> answers;
};

class MapLayerCmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx = std::make_unique<CAppFixture>(false);
    ASSERT_TRUE(fx->App().InitInstance(true));
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->InitGroup());
    // Only the test's formats: the shipped format plug-in, when built, has
    // registered its own at start-up.
    {
      // Held only for this block: the list is changed under the settings lock, which is free again
      // before the test's formats are installed.
      CSettingsTree::CLock lock(fx->App().Settings());
      fx->App().AppVarList.DeleteItemA("Formats");
    }
    ASSERT_TRUE(fmt.Install());
    InstallMosaicTileAccess(fmt);
    InstallAppUi(&ui);
    // A new object drops texts and unused answers left by the test before, and does so before the
    // hook can be called.
    SBoxes::Get() = SBoxes();
    SetMessageBoxHook(&SBoxes::Hook);
    RegisterMapLayerCommands(router);
    SBackups::Taken().clear();
    ASSERT_TRUE(CQevRegistry::LoadQevFuncLocal(&SBackups::AutoFlag, "Cresswold.ExtGetAutoBackupFlag", VarID_bool,
                                               nullptr));
    ASSERT_TRUE(CQevRegistry::LoadQevFuncLocal(&SBackups::Backup, "Cresswold.ExtBackupMapList2", VarID_bool, nullptr));
    rec = std::make_unique<CReportRecorder>();
  }
  void TearDown() override {
    // Must come first: a job still waiting in MakeProjectBusy would keep the worker from ending.
    // The hooks, formats and application are taken away only after the wait.
    ReleaseBusyJob();
    group->WaitForWorker(10000);
    rec.reset();
    SetMessageBoxHook(nullptr);
    InstallAppUi(nullptr);
    if (m_borrowed) {
      // An empty saved function means the job had no step before, so the entry is removed instead
      // of being filled with nothing.
      if (m_savedStep)
        RegisterCalcStep(kBusyJob, m_savedStep);
      else
        UnregisterCalcStep(kBusyJob);
    }
    fmt.Uninstall();
    fx.reset();
  }

  // A flat layer w x h of a type, ready; pixels x + 10 y (low byte).
  CMapWrap* Layer(const std::string& name, int w = 4, int h = 4, int type = MAPTYPE_BYTE) {
    CMapWrap* map = nullptr;
    // EXPECT and not ASSERT, because ASSERT can return only from a void function; the null check
    // below handles the failure.
    EXPECT_TRUE(GetOrCreateMap(name, &map));
    if (!map) return nullptr;
    // A layer that already exists is emptied first, so the size and type asked for here apply.
    if (map->IsInit()) map->FreeMap(true);
    EXPECT_TRUE(map->InitMap(w, h, type, 1.0f, false));
    map->SetMapFlag(MAPFLAG_IsReady, true);
    return map;
  }
  void SetProjectPath(const std::string& folder) {
    projectDir = fx->Root() + "/" + folder;
    ASSERT_TRUE(CreateDir(projectDir));
    ASSERT_TRUE(group->SetProjectPath((projectDir + "/terrain.proj").c_str()));
  }

  // The project busy with a job that waits until released.
  // Job 7's step is borrowed and given back at the end.
  static constexpr int32_t kBusyJob = kJobGenTX;
  void MakeProjectBusy() {
    m_savedStep = GetCalcStep(kBusyJob);
    // Set before registering, so TearDown gives the step back even if an ASSERT below leaves this
    // function early.
    m_borrowed = true;
    ASSERT_TRUE(RegisterCalcStep(kBusyJob, [this](CMapGroup&) {
      std::unique_lock lock(m_busyLock);
      m_entered = true;
      m_busyCv.notify_all();
      // Waiting gives up the lock, which lets the test thread see m_entered and later set
      // m_release; the condition is tested again after a wake-up without cause.
      m_busyCv.wait(lock, [this] { return m_release; });
      return true;
    }));
    ASSERT_TRUE(group->RunThreadCalc(kBusyJob));
    std::unique_lock lock(m_busyLock);
    // Returns only when the step is running on the worker, so the caller can count on a busy
    // project from here on.
    m_busyCv.wait(lock, [this] { return m_entered; });
  }
  void ReleaseBusyJob() {
    std::lock_guard lock(m_busyLock);
    // Nothing sets this back to false, so a second busy job in the same test would run straight
    // through. Calling it with no job started does no harm.
    m_release = true;
    m_busyCv.notify_all();
  }

  std::unique_ptr<CAppFixture> fx;
  CMapGroup* group = nullptr;
  CTestFormatProvider fmt;
  CLayerUiStub ui;
  CCommandRouter router;
  std::unique_ptr<CReportRecorder> rec;
  std::string projectDir;

 private:
  std::mutex m_busyLock;
  std::condition_variable m_busyCv;
  // Both are read and written under m_busyLock, since the worker and the test thread share them.
  bool m_entered = false, m_release = false;
  bool m_borrowed = false;
  CalcStepFn m_savedStep;
};

// The enabling state a rule leaves: -1 untouched, 0 disabled, 1 enabled.
inline int RuleState(CCommandRouter& router, int id) {
  // Starts with no state, which is how -1 can tell a rule that did nothing from one that disabled
  // the item.
  CCmdUI ui(id);
  router.Update(ui);
  return ui.Enabled() ? (*ui.Enabled() ? 1 : 0) : -1;
}

}  // namespace vorn
