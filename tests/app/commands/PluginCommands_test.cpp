// The commands forwarded to plug-ins by name: a plain install without any
// outside plug-in, then fake undo stores, clipboards, pickers and exporters
// registered under the names the commands look up.
#include "app/commands/PluginCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands/CommandRouter.h"
#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "support/app/AppFixture.h"
#include "support/app/FakeFuncs.h"
#include "support/app/FileCmdProjectStub.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// The view and the dialogs, answered by the test.
class CViewStandIn : public CHeadlessUi {
 public:
  // Being constructed installs the object as the host UI and being destroyed removes it, so
  // commands reach it for the lifetime of the fixture.
  CViewStandIn() { SetHostUi(this); }
  ~CViewStandIn() override { SetHostUi(nullptr); }

  bool view = true;
  std::string active = "HF";
  std::string selMap;  // empty: nothing selected
  std::vector<std::string> selections, shown, urls;
  std::vector<std::string> pickerRows;
  std::string pickerTitle;
  // A negative pick means that the picker was cancelled; otherwise it is the row chosen.
  int pickers = 0, pick = -1;

  bool HasView() const override { return view; }
  // Fails without a view and also when no map is active, leaving name untouched in both cases.
  bool GetActiveMapName(std::string& name) override {
    if (!view || active.empty()) return false;
    name = active;
    return true;
  }
  // Succeeds even when nothing is selected: the name is then empty and the coordinates are -1. A
  // caller has to look at the name, not just at the return value.
  bool GetSelArea(std::string& name, int& x1, int& x2, int& y1, int& y2) override {
    if (!view) return false;
    name = selMap;
    x1 = x2 = y1 = y2 = selMap.empty() ? -1 : 4;
    return true;
  }
  // The four numbers are recorded in the order given. Select all on a 512 by 256 map passes 0 0
  // 511 255, both first coordinates before both last ones, whereas GetSelArea returns x1, x2, y1,
  // y2.
  bool SetSelArea2(const std::string& name, int p1, int p2, int p3, int p4) override {
    selections.push_back(StrFormat("%s %d %d %d %d", name.c_str(), p1, p2, p3, p4));
    return view;
  }
  // The flags are recorded as suffixes, so a call for "TX" with base zoom and no editor reads "TX
  // base".
  bool ShowMap(const std::string& name, bool baseZoom, bool openEditor) override {
    shown.push_back(name + (baseZoom ? " base" : "") + (openEditor ? " editor" : ""));
    return true;
  }
  bool ChooseComboRow(const std::string& title, const std::vector<std::string>& rows, int, int& picked) override {
    ++pickers;
    pickerTitle = title;
    pickerRows = rows;
    // The row is written even on a cancel, so the return value decides whether it counts.
    picked = pick;
    return pick >= 0;
  }
  bool OpenUrl(const std::string& url) override {
    urls.push_back(url);
    return true;
  }
};

// Each constant serves twice: as the template argument under which a fake is added, and as the
// text compared with the recorded calls.
VORN_FAKE_NAME(kExtUndo, "Cresswold.ExtUndo");
VORN_FAKE_NAME(kGetFlag, "Cresswold.ExtGetAutoBackupFlag");
VORN_FAKE_NAME(kSetFlag, "Cresswold.ExtSetAutoBackupFlag");
VORN_FAKE_NAME(kCount, "Cresswold.ExtGetRecordCount");
VORN_FAKE_NAME(kRecordName, "Cresswold.ExtGetRecordName");
VORN_FAKE_NAME(kClear, "Cresswold.ExtClearRecords");
VORN_FAKE_NAME(kRecordFlags, "Cresswold.ExtGetRecordFlags");
VORN_FAKE_NAME(kRestore, "Cresswold.ExtRestore");
VORN_FAKE_NAME(kBackupActive, "Cresswold.ExtBackupActiveMap");
VORN_FAKE_NAME(kBackupSel, "Cresswold.ExtBackupSelArea");
VORN_FAKE_NAME(kBackupActiveUI, "Cresswold.ExtBackupActiveMapUI");
VORN_FAKE_NAME(kBackupSelUI, "Cresswold.ExtBackupSelAreaUI");
VORN_FAKE_NAME(kClipboard, "Tiberlo.GetClipboardMap");
VORN_FAKE_NAME(kPaste, "edit.paste");
VORN_FAKE_NAME(kDrovaneShown, "Drovane.ExtIsShown");
VORN_FAKE_NAME(kDrovaneShow, "Drovane.ExtShowDlg");
VORN_FAKE_NAME(kDrovaneHide, "Drovane.ExtHideDlg");
VORN_FAKE_NAME(kKarrowClassic, "Merovan.KC.ExportTer3_UI");
VORN_FAKE_NAME(kQuenta, "Quenta.RunScriptEx");
VORN_FAKE_NAME(kVistrelShow, "Vistrel.ShowWnd");
VORN_FAKE_NAME(kBrisaltShown, "Brisalt.IsShown");
VORN_FAKE_NAME(kBrisaltShow, "Brisalt.ShowWnd");
VORN_FAKE_NAME(kBrisaltHide, "Brisalt.HideWnd");
VORN_FAKE_NAME(kRotateCW, "Venmoor.ExtRotateActiveCW");
VORN_FAKE_NAME(kMirrorXY, "Venmoor.ExtMirrorActiveXY");

class PluginCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fakes are shared between tests, so they are emptied both here and in TearDown. Otherwise
    // a plug-in faked by one test would look installed in the next.
    Fakes().Reset();
    SPluginCmdHooks hooks;
    // The hook reads the fixture's members when a command asks for the state, not when it is
    // registered. Tests can therefore change hasProject, project.busy and the rest at any time.
    hooks.state = [this] {
      SPluginCmdState s = ReadPluginCmdState(hasProject ? &project : nullptr);
      s.initialised = initialised;
      // Combined with the value already read, so either the session's own shutdown flag or the
      // test's member is enough.
      s.shuttingDown = s.shuttingDown || shuttingDown;
      return s;
    };
    // Takes the place of the pop-up menu: it keeps the captions offered and returns the choice set
    // by the test.
    hooks.karrowPopup = [this](const std::vector<SKarrowExporter>& items) {
      std::vector<std::string> captions;
      for (const SKarrowExporter& e : items) captions.push_back(e.caption);
      popups.push_back(captions);
      return popupChoice;
    };
    RegisterPluginCommands(router, std::move(hooks));
    // The size matters to the select-all test, which expects the last column 511 and the last row
    // 255.
    MakeMap("HF", MAPTYPE_HF, 512, 256);
    ui.selMap = "HF";
    rec.Clear();
  }
  void TearDown() override { Fakes().Reset(); }

  // A second call with the same name sets the existing map up again with the new size and type, as
  // GetOrCreateMap returns it.
  CMapWrap* MakeMap(const char* name, int type, int w, int h, bool ready = true) {
    CMapWrap* map = nullptr;
    EXPECT_TRUE(GetOrCreateMap(name, &map));
    EXPECT_TRUE(map->InitMap(w, h, type, 1.0f, false));
    SetMapFlag(name, MAPFLAG_IsReady, ready);
    return map;
  }
  // Runs the enabling rule on a fresh item. The result tells a rule that disabled the item from
  // one that did not touch it, because Enabled() is empty in the second case.
  CCmdUI Update(int id) {
    CCmdUI cmd(id);
    router.Update(cmd);
    return cmd;
  }
  // The undo store: its flag, its records and their names and flags.
  void FakeUndoStore() {
    Fakes().Add<kExtUndo>(VarID_bool);
    // The fakes read the members at call time, so a test changes the store by assigning to
    // autoBackup, records or recordName.
    Fakes().Add<kGetFlag>(VarID_bool, [this](CVar* rval, CVar*) { return rval->Set(autoBackup); });
    Fakes().Add<kSetFlag>(VarID_bool, [this](CVar*, CVar* args) {
      // The new value arrives as a named item in the argument list and is written straight into
      // the member that the getter returns.
      return args->As<CVarList>()->GetItemValueA("AutoBackupFlag", VarID_bool, &autoBackup);
    });
    Fakes().Add<kCount>(VarID_int, [this](CVar* rval, CVar*) { return rval->Set<int32_t>(records); });
    Fakes().Add<kRecordName>(VarID_string, [this](CVar* rval, CVar*) { return rval->Set(recordName); });
    Fakes().Add<kClear>(VarID_bool);
  }

  // Declared first, so the application is built before the other members and destroyed after them.
  CAppFixture fx;
  CReportRecorder rec;
  CViewStandIn ui;
  CFileCmdProjectStub project;
  bool hasProject = true, initialised = true, shuttingDown = false;
  CCommandRouter router;
  std::vector<std::vector<std::string>> popups;
  int popupChoice = 0;
  bool autoBackup = false;
  int records = 0;
  std::string recordName;
};

// No outside plug-in installed, an initialised heightfield active and
// selected, the project idle.
TEST_F(PluginCommandsTest, PlainInstall) {
  // Not every item with a missing plug-in is disabled: copy and the 3D items stay enabled and
  // report the missing plug-in when pressed, while paste and the layer rotations are disabled.
  const struct {
    int id;
    bool enabled;
    const char* text;  // null: the text is not set
  } rows[] = {
      {ID_EDIT_COPY, true, nullptr},
      {ID_EDIT_PASTE, false, nullptr},
      {ID_EDIT_PASTE_NEW_LAYER, false, nullptr},
      {ID_EDIT_UNDO, false, "Undo error (missing Cresswold)"},
      {ID_EDIT_CLEAR_UNDO, false, "Clear undo history (0)"},
      {ID_EDIT_RESTORE, false, nullptr},
      {ID_EDIT_BACKUP, false, nullptr},
      {ID_EDIT_SELECT_ALL, true, nullptr},
      {ID_EDIT_DESELECT, true, nullptr},
      {ID_VIEW_SHOW_MAP_LAYER, true, nullptr},
      {ID_TOOLBAR_3DVIEW, true, nullptr},
      {ID_CALC_HF_3DEDIT, true, nullptr},
      {ID_LAYERS_ROTATE_CW, false, nullptr},
      {ID_LAYERS_ROTATE_CCW, false, nullptr},
      {ID_LAYERS_MIRROR_X, false, nullptr},
      {ID_LAYERS_MIRROR_Y, false, nullptr},
      {ID_LAYERS_MIRROR_XY, false, nullptr},
      {ID_OPERATIONS_BRISALT, false, nullptr},
      {ID_TOOLBAR_THORNVAL, false, nullptr},
      {ID_SETTINGS_GEOREF, true, nullptr},
      {ID_FILE_EXPORT_KARROW, true, nullptr},
  };
  for (const auto& r : rows) {
    const CCmdUI cmd = Update(r.id);
    EXPECT_EQ(cmd.Enabled(), r.enabled) << r.id;
    if (r.text) {
      EXPECT_EQ(cmd.Text(), r.text) << r.id;
    }
  }
  EXPECT_EQ(Update(ID_OPERATIONS_BRISALT).Checked(), false);
  EXPECT_FALSE(Update(ID_EDIT_ENABLE_UNDO).AnyCalled()) << "left as it was";

  // The commands' own messages.
  const struct {
    int id;
    const char* text;
    unsigned style;  // 0: a report, not a notice
  } runs[] = {
      {ID_EDIT_COPY, "Error: Tiberlo plugin not available!", 0},
      {ID_EDIT_PASTE, "Error: Tiberlo plugin not available!", 0},
      {ID_EDIT_PASTE_NEW_LAYER, "Error: Tiberlo plugin not available!", 0},
      {ID_TOOLBAR_3DVIEW, "CMainFrame::OnToolbar3dView error:\r\n - cannot find Vistrel function", MB_ICONINFORMATION},
      {ID_CALC_HF_3DEDIT, "CMainFrame::OnCalcHf3dedit error:\r\n - cannot find Vistrel function", MB_ICONINFORMATION},
      {ID_CALC_AM_3DEDIT, "CMainFrame::OnCalcAm3dedit error:\r\n - cannot find Vistrel function", MB_ICONINFORMATION},
      {ID_CALC_TX_3DEDIT, "CMainFrame::OnCalcTx3dedit error:\r\n - cannot find Vistrel function", MB_ICONINFORMATION},
      {ID_LAYERS_ROTATE_CW, "You must have the 'Venmoor' plugin installed/enabled to rotate map layers.",
       MB_ICONWARNING},
      {ID_LAYERS_MIRROR_XY, "You must have the 'Venmoor' plugin installed/enabled to mirror map layers.",
       MB_ICONWARNING},
      {ID_OPERATIONS_BRISALT, "You must have the 'Brisalt' plugin installed/enabled to use this feature.",
       MB_ICONWARNING},
      {ID_FILE_EXPORT_KARROW, "No Karrow plugins are installed.", MB_ICONWARNING},
      {ID_EDIT_BACKUP, "Backup failed: cannot get backup function (sel area).", MB_ICONERROR},
  };
  for (const auto& r : runs) {
    // Cleared per row, so each message is compared on its own.
    rec.Clear();
    EXPECT_TRUE(router.Execute(r.id)) << r.id;
    // A row with a style expects a notice box of that style; a row without one expects an error
    // report instead.
    if (r.style) {
      EXPECT_EQ(rec.Notes(), Msgs{r.text}) << r.id;
      EXPECT_EQ(rec.NoteStyles(), std::vector<unsigned>{r.style}) << r.id;
    } else {
      EXPECT_EQ(rec.Errors(), Msgs{r.text}) << r.id;
    }
  }
  // The Karrow pop-up shows, empty, after its warning.
  EXPECT_EQ(popups, std::vector<std::vector<std::string>>{{}});
  // Show map layer falls back to the built-in picker.
  EXPECT_TRUE(router.Execute(ID_VIEW_SHOW_MAP_LAYER));
  // The pick is still -1, so this run ends as a cancel after the picker has been shown.
  EXPECT_EQ(ui.pickers, 1);
  EXPECT_EQ(ui.pickerTitle, "Select map to show");
  // The undo item, disabled while idle, and the whole of its press.
  rec.Clear();
  // Execute runs the handler even though the rule has disabled the item, so the handler has to
  // make its own checks.
  EXPECT_TRUE(router.Execute(ID_EDIT_UNDO));
  EXPECT_EQ(rec.Notes(), Msgs{"Undo failed: cannot get restore function."});
}

TEST_F(PluginCommandsTest, UndoItemFollowsTheStore) {
  FakeUndoStore();
  // The disabled flag wins over the number of records, and an empty store over the record's name.
  // A busy project drops the name from the text as well as disabling the item.
  const struct {
    bool flag;
    int records;
    const char* name;
    bool busy;
    const char* text;
    bool enabled;
  } cases[] = {
      {false, 2, "Gen HF", false, "Undo is disabled\t CTRL+Z", false},
      {true, 0, "Gen HF", false, "Nothing to undo\t CTRL+Z", false},
      {true, 2, "Gen HF", false, "Undo (Gen HF)\tCTRL+Z", true},
      {true, 2, "", false, "Undo\tCTRL+Z", true},
      {true, 2, "Gen HF", true, "Undo\tCTRL+Z", false},
  };
  for (const auto& c : cases) {
    autoBackup = c.flag;
    records = c.records;
    recordName = c.name;
    project.busy = c.busy;
    Fakes().ClearCalls();
    const CCmdUI cmd = Update(ID_EDIT_UNDO);
    EXPECT_EQ(cmd.Text(), c.text) << c.text;
    EXPECT_EQ(cmd.Enabled(), c.enabled) << c.text;
    if (c.enabled) {
      const std::vector<SFakeCall> calls = Fakes().Calls();
      ASSERT_FALSE(calls.empty());
      // The name is asked for last, and for the newest record: with 2 records that is index 1.
      EXPECT_EQ(calls.back().name, kRecordName);
      EXPECT_EQ(calls.back().args, std::vector<std::string>{"index=1"});
    }
  }
  project.busy = false;
  autoBackup = true;
  // The count comes from the records left by the last row, and the project is idle again so that
  // the item can be enabled.
  EXPECT_EQ(Update(ID_EDIT_CLEAR_UNDO).Text(), "Clear undo history (2)");
  EXPECT_EQ(Update(ID_EDIT_CLEAR_UNDO).Enabled(), true);
  EXPECT_EQ(Update(ID_EDIT_ENABLE_UNDO).Checked(), true);
}

TEST_F(PluginCommandsTest, UndoPressChecksTheProjectFirst) {
  FakeUndoStore();
  records = 1;
  // A record is there to undo, so nothing but the project can stop the first two presses.
  project.busy = true;
  EXPECT_TRUE(router.Execute(ID_EDIT_UNDO));
  hasProject = false;
  EXPECT_TRUE(router.Execute(ID_EDIT_UNDO));
  EXPECT_EQ(rec.Notes(), (Msgs{"Undo failed: project is busy.", "Undo failed: cannot get project."}));
  // Neither refused press may have reached the store, not even to count its records.
  EXPECT_TRUE(Fakes().Calls().empty());
  hasProject = true;
  project.busy = false;
  EXPECT_TRUE(router.Execute(ID_EDIT_UNDO));
  // The handler counts the records before it calls the undo function.
  EXPECT_EQ(Fakes().Names(), (std::vector<std::string>{kCount, kExtUndo}));
}

TEST_F(PluginCommandsTest, EnableUndoAsksBeforeTurningOn) {
  FakeUndoStore();
  // Cancel must leave the flag off; the setter is reached after OK.
  rec.QueueAnswer(IDCANCEL);
  EXPECT_TRUE(router.Execute(ID_EDIT_ENABLE_UNDO));
  EXPECT_EQ(rec.Queries(), Msgs{kEnableUndoQuestion});
  EXPECT_EQ(rec.QueryStyles(), std::vector<unsigned>{MB_OKCANCEL | MB_ICONQUESTION});
  EXPECT_FALSE(autoBackup);

  rec.QueueAnswer(IDOK);
  EXPECT_TRUE(router.Execute(ID_EDIT_ENABLE_UNDO));
  EXPECT_TRUE(autoBackup);

  // Drops the two questions asked above, so the empty list below speaks for turning off alone.
  rec.Clear();
  EXPECT_TRUE(router.Execute(ID_EDIT_ENABLE_UNDO));
  EXPECT_FALSE(autoBackup);
  EXPECT_TRUE(rec.Queries().empty()) << "turned off without a question";
}

TEST_F(PluginCommandsTest, BackupChoosesBySelection) {
  // The enabling rule looks for the two plain backup functions, while a press calls one of the UI
  // versions. Both pairs are therefore registered.
  Fakes().Add<kBackupActive>(VarID_bool);
  Fakes().Add<kBackupSel>(VarID_bool);
  Fakes().Add<kBackupActiveUI>(VarID_bool);
  Fakes().Add<kBackupSelUI>(VarID_bool);
  MakeMap("TX", MAPTYPE_RGB, 16, 16);
  EXPECT_EQ(Update(ID_EDIT_BACKUP).Enabled(), true);

  // The area is backed up when the selection lies on the active map, "HF". The name is compared
  // without regard to case, so "hf" matches; a selection on "TX" or none at all backs up the whole
  // active map.
  const struct {
    const char* selMap;
    const char* called;
  } cases[] = {{"TX", kBackupActiveUI}, {"hf", kBackupSelUI}, {"", kBackupActiveUI}};
  for (const auto& c : cases) {
    ui.selMap = c.selMap;
    Fakes().ClearCalls();
    EXPECT_TRUE(router.Execute(ID_EDIT_BACKUP));
    EXPECT_EQ(Fakes().Names(), std::vector<std::string>{c.called}) << c.selMap;
  }
  EXPECT_TRUE(rec.Notes().empty());

  // The five checks, in order.
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf));
  // From here each press adds a failure that is checked before the one already present, or clears
  // it to reach the next. The order that emerges is view, active map, its busy flag, project,
  // project busy.
  ASSERT_TRUE(hf->SetBusyFlag(true));
  EXPECT_EQ(Update(ID_EDIT_BACKUP).Enabled(), false);
  rec.Clear();
  router.Execute(ID_EDIT_BACKUP);
  // The missing project is not reported while the map is busy, which puts the busy flag first. It
  // shows up once the flag is cleared.
  hasProject = false;
  router.Execute(ID_EDIT_BACKUP);
  hf->SetBusyFlag(false);
  router.Execute(ID_EDIT_BACKUP);
  hasProject = true;
  project.busy = true;
  router.Execute(ID_EDIT_BACKUP);
  // The project is still busy at this point, yet the missing active map is what gets reported.
  ui.active = "";
  router.Execute(ID_EDIT_BACKUP);
  ui.view = false;
  router.Execute(ID_EDIT_BACKUP);
  EXPECT_EQ(rec.Notes(), (Msgs{"Backup failed: active map is busy.", "Backup failed: active map is busy.",
                               "Backup failed: cannot get project.", "Backup failed: project is busy.",
                               "Backup failed: cannot get active map.", "Backup failed: cannot get view handle."}));
}

TEST_F(PluginCommandsTest, RestoreNeedsARecordWithFlagTwo) {
  std::vector<uint32_t> flags;
  Fakes().Add<kRestore>(VarID_bool);
  Fakes().Add<kCount>(VarID_int, [&](CVar* rval, CVar*) { return rval->Set<int32_t>(int32_t(flags.size())); });
  Fakes().Add<kRecordFlags>(VarID_uint, [&](CVar* rval, CVar* args) {
    // Stays -1 if the argument is missing, and the range test below then makes the call fail.
    int32_t i = -1;
    args->As<CVarList>()->GetItemValueA("index", VarID_int, &i);
    return i >= 0 && i < int(flags.size()) && rval->Set<uint32_t>(flags[size_t(i)]);
  });
  // Neither value contains the bit 2: 1 is binary 001 and 4 is binary 100.
  flags = {1, 4};
  EXPECT_EQ(Update(ID_EDIT_RESTORE).Enabled(), false);
  // 3 is 1 + 2, so the first record already has the bit and its flags are read once, although two
  // more records would match.
  flags = {3, 2, 2};
  Fakes().ClearCalls();
  EXPECT_EQ(Update(ID_EDIT_RESTORE).Enabled(), true);
  // The scan stops at the first record that has the bit.
  EXPECT_EQ(Fakes().Names(), (std::vector<std::string>{kCount, kRecordFlags}));
  project.busy = true;
  EXPECT_EQ(Update(ID_EDIT_RESTORE).Enabled(), false);
}

TEST_F(PluginCommandsTest, ShowMapLayerPicksAmongReadyMaps) {
  SetMapFlag("HF", MAPFLAG_IsReady, false);
  EXPECT_TRUE(router.Execute(ID_VIEW_SHOW_MAP_LAYER));
  EXPECT_EQ(ui.pickers, 0) << "no ready map: no picker";
  EXPECT_TRUE(ui.shown.empty());

  SetMapFlag("HF", MAPFLAG_IsReady, true);
  // "DM" is not ready and so gets no row. The picker shows captions, and row 1 has to lead back to
  // the name "TX".
  MakeMap("DM", MAPTYPE_DM, 8, 8, false);
  MakeMap("TX", MAPTYPE_RGB, 8, 8);
  ui.pick = 1;
  EXPECT_TRUE(router.Execute(ID_VIEW_SHOW_MAP_LAYER));
  EXPECT_EQ(ui.pickerRows, (std::vector<std::string>{"Heightfield", "Texture map"}));
  EXPECT_EQ(ui.shown, std::vector<std::string>{"TX base"});
}

TEST_F(PluginCommandsTest, ShowMapLayerThroughDrovane) {
  bool shown = false;
  Fakes().Add<kDrovaneShown>(VarID_bool, [&](CVar* rval, CVar*) { return rval->Set(shown); });
  Fakes().Add<kDrovaneShow>(VarID_bool);
  Fakes().Add<kDrovaneHide>(VarID_bool);
  const CCmdUI off = Update(ID_VIEW_SHOW_MAP_LAYER);
  EXPECT_EQ(off.Enabled(), true);
  EXPECT_EQ(off.Checked(), false);
  // The update above has already asked whether the window is shown, so its calls are dropped
  // before the presses are counted.
  Fakes().ClearCalls();
  EXPECT_TRUE(router.Execute(ID_VIEW_SHOW_MAP_LAYER));
  shown = true;
  EXPECT_TRUE(router.Execute(ID_VIEW_SHOW_MAP_LAYER));
  // Each press asks for the current state first and then calls show or hide accordingly; the
  // command keeps no state of its own.
  EXPECT_EQ(Fakes().Names(), (std::vector<std::string>{kDrovaneShown, kDrovaneShow, kDrovaneShown, kDrovaneHide}));
  EXPECT_EQ(ui.pickers, 0);
  EXPECT_EQ(Update(ID_VIEW_SHOW_MAP_LAYER).Checked(), true);
}

TEST_F(PluginCommandsTest, KarrowWithOneExporter) {
  Fakes().Add<kKarrowClassic>(VarID_bool);
  Fakes().Add<kQuenta>(VarID_bool);
  // This choice selects the single exporter on offer.
  popupChoice = 33145;
  EXPECT_TRUE(router.Execute(ID_FILE_EXPORT_KARROW));
  EXPECT_EQ(popups, std::vector<std::vector<std::string>>{{"Export to Karrow Classic"}});
  EXPECT_TRUE(rec.Notes().empty());
  const std::vector<SFakeCall> calls = Fakes().Calls();
  // The exporter is not called directly. Its name is handed to the script function as text, so
  // just one call is recorded.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, kQuenta);
  ASSERT_FALSE(calls[0].args.empty());
  EXPECT_EQ(calls[0].args[0], "ScriptStr=Merovan.KC.ExportTer3_UI");
}

TEST_F(PluginCommandsTest, KarrowChecksReportInOrder) {
  // The rows overlap on purpose. The second is busy as well but reports the application, and the
  // third has a project that is not ready but reports busy, which fixes the order of the checks.
  const struct {
    bool hasProject, initialised, busy, init;
    const char* reason;
  } cases[] = {{false, true, false, true, "cannot get group"},
               {true, false, true, false, "application not ready"},
               {true, true, true, false, "project is busy"},
               {true, true, false, false, "project not ready"}};
  for (const auto& c : cases) {
    hasProject = c.hasProject;
    initialised = c.initialised;
    project.busy = c.busy;
    project.init = c.init;
    rec.Clear();
    EXPECT_TRUE(router.Execute(ID_FILE_EXPORT_KARROW));
    EXPECT_EQ(rec.Errors(), Msgs{std::string("CMainFrame::OnFileExportToKarrow2 error:\r\n - ") + c.reason});
    EXPECT_EQ(Update(ID_FILE_EXPORT_KARROW).Enabled(), false) << c.reason;
  }
  // All four refusals come before the pop-up, so its hook was not reached.
  EXPECT_TRUE(popups.empty());
}

TEST_F(PluginCommandsTest, SelectAllAndDeselect) {
  EXPECT_TRUE(router.Execute(ID_EDIT_SELECT_ALL));
  EXPECT_TRUE(router.Execute(ID_EDIT_DESELECT));
  // Select all ends at the last pixel, 512 - 1 and 256 - 1. Deselect passes an empty name and four
  // times -1.
  EXPECT_EQ(ui.selections, (std::vector<std::string>{"HF 0 0 511 255", " -1 -1 -1 -1"}));
  ui.selMap = "";
  EXPECT_EQ(Update(ID_EDIT_DESELECT).Enabled(), false);
  EXPECT_EQ(Update(ID_EDIT_COPY).Enabled(), false) << "copy needs a selection";
  ui.view = false;
  EXPECT_EQ(Update(ID_EDIT_SELECT_ALL).Enabled(), false);
  // The handler checks the view itself, so a press gets nowhere even though Execute does not ask
  // the rule.
  EXPECT_TRUE(router.Execute(ID_EDIT_SELECT_ALL));
  EXPECT_EQ(ui.selections.size(), 2u) << "nothing without a view";
}

TEST_F(PluginCommandsTest, PasteAsksTheClipboardEachUpdate) {
  // Returned by address in the fake below, so changing it changes what the clipboard holds at the
  // next call.
  void* handle = nullptr;
  Fakes().Add<kClipboard>(VarID_hvar, [&](CVar* rval, CVar*) { return rval->SetValue(&handle); });
  Fakes().Add<kPaste>(VarID_bool);
  EXPECT_EQ(Update(ID_EDIT_PASTE).Enabled(), false);
  int clipboard = 0;
  // Any non-null address will do, because the rules test the handle without using what it points
  // to.
  handle = &clipboard;
  EXPECT_EQ(Update(ID_EDIT_PASTE).Enabled(), true);
  EXPECT_EQ(Update(ID_EDIT_PASTE_NEW_LAYER).Enabled(), true);
  // Three updates give three calls: the answer is not kept, so the item follows the clipboard as
  // it changes.
  EXPECT_EQ(Fakes().Names(), (std::vector<std::string>{kClipboard, kClipboard, kClipboard}));
  EXPECT_TRUE(router.Execute(ID_EDIT_PASTE));
  EXPECT_TRUE(rec.Errors().empty());
}

// A clipboard function of another result type is read back as a failure,
// not taken for a handle.
TEST_F(PluginCommandsTest, ForwardedResultIsTypeChecked) {
  Fakes().Add<kClipboard>(VarID_int, CFakeFuncs::Returns<int32_t>(5));
  EXPECT_EQ(Update(ID_EDIT_PASTE).Enabled(), false);
  int32_t out = 0;
  // A function that exists but returns another type gives kFailed, and a name nobody registered
  // gives kMissing, so callers can tell the two apart.
  EXPECT_EQ(CallForwarded(kClipboard, {}, VarID_hvar, &out), EFwdCall::kFailed);
  EXPECT_EQ(CallForwarded("Nobody.Here"), EFwdCall::kMissing);
}

TEST_F(PluginCommandsTest, BrisaltToggleAndShutdown) {
  bool shown = false;
  Fakes().Add<kBrisaltShown>(VarID_bool, [&](CVar* rval, CVar*) { return rval->Set(shown); });
  Fakes().Add<kBrisaltShow>(VarID_bool);
  Fakes().Add<kBrisaltHide>(VarID_bool);
  CCmdUI cmd = Update(ID_OPERATIONS_BRISALT);
  EXPECT_EQ(cmd.Enabled(), true);
  EXPECT_EQ(cmd.Checked(), false);
  Fakes().ClearCalls();
  EXPECT_TRUE(router.Execute(ID_OPERATIONS_BRISALT));
  shown = true;
  EXPECT_TRUE(router.Execute(ID_OPERATIONS_BRISALT));
  EXPECT_EQ(Fakes().Names(), (std::vector<std::string>{kBrisaltShown, kBrisaltShow, kBrisaltShown, kBrisaltHide}));
  EXPECT_EQ(Update(ID_OPERATIONS_BRISALT).Checked(), true);
  // Set on the session and not on the fixture's member, which tests that ReadPluginCmdState picks
  // it up.
  fx.App().Session().SetShuttingDown(true);
  // The rule runs while the flag is set, and the flag is put back before the results are looked
  // at, so the fixture is not torn down in the shutdown state.
  cmd = Update(ID_OPERATIONS_BRISALT);
  fx.App().Session().SetShuttingDown(false);
  EXPECT_EQ(cmd.Enabled(), false);
  // The window still counts as shown here, so the cleared check mark comes from the shutdown
  // alone.
  EXPECT_EQ(cmd.Checked(), false);
}

TEST_F(PluginCommandsTest, VistrelItemsFollowTheirMaps) {
  Fakes().Add<kVistrelShow>(VarID_bool);
  EXPECT_TRUE(router.Execute(ID_TOOLBAR_3DVIEW));
  EXPECT_EQ(Fakes().Names(), std::vector<std::string>{kVistrelShow});
  EXPECT_TRUE(rec.Notes().empty());
  // Without the map the rule leaves the item alone; once "AM" exists it enables or disables it.
  EXPECT_FALSE(Update(ID_CALC_AM_3DEDIT).AnyCalled()) << "no AM: left as it was";
  MakeMap("AM", MAPTYPE_AM, 4, 4);
  EXPECT_EQ(Update(ID_CALC_AM_3DEDIT).Enabled(), true);
  project.busy = true;
  EXPECT_EQ(Update(ID_CALC_AM_3DEDIT).Enabled(), false);
  EXPECT_EQ(Update(ID_TOOLBAR_3DVIEW).Enabled(), false);
  // Replaces any wish for a mere name match: the map is called "TX" but has the heightfield type,
  // and the project is made idle so that the type is the one reason left.
  MakeMap("TX", MAPTYPE_HF, 4, 4);
  project.busy = false;
  EXPECT_EQ(Update(ID_CALC_TX_3DEDIT).Enabled(), false) << "TX must be an RGB map";
}

// The rules of the items that read the project, the view and its layers:
// 1 enabled, 0 disabled, -1 left as it was. From an idle project with an
// initialised, ready heightfield active and selected, "AM" and "TX" loaded
// and the backup and Venmoor functions registered (PlainInstall shows them
// missing).
TEST_F(PluginCommandsTest, ViewAndLayerRulesStateTable) {
  const int ids[] = {ID_EDIT_COPY,        ID_EDIT_BACKUP,     ID_EDIT_SELECT_ALL, ID_EDIT_DESELECT,
                     ID_TOOLBAR_3DVIEW,   ID_CALC_HF_3DEDIT,  ID_CALC_AM_3DEDIT,  ID_CALC_TX_3DEDIT,
                     ID_LAYERS_ROTATE_CW, ID_LAYERS_MIRROR_XY};
  struct SCase {
    const char* state;
    // Makes the single change from the idle state that the row is about.
    std::function<void(CMapWrap&)> set;
    std::vector<int> want;
  };
  // A busy active layer still allows copying and selecting, but not backup, 3D editing or
  // rotating. Without a project the "AM" and "TX" items are left alone, while the 3D view stays
  // enabled. Shutting down leaves copy untouched and disables the layer operations.
  const SCase cases[] = {
      {"idle", [](CMapWrap&) {}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"not initialised", [this](CMapWrap&) { initialised = false; }, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"nothing selected", [this](CMapWrap&) { ui.selMap.clear(); }, {0, 1, 1, 0, 1, 1, 1, 1, 1, 1}},
      {"active busy", [](CMapWrap& hf) { hf.SetBusyFlag(true); }, {1, 0, 1, 1, 0, 0, 1, 1, 0, 0}},
      {"active not ready", [](CMapWrap& hf) { hf.SetMapFlag(MAPFLAG_IsReady, false); }, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
      {"nothing active", [this](CMapWrap&) { ui.active.clear(); }, {0, 0, 0, 1, 1, 1, 1, 1, 0, 0}},
      {"no view", [this](CMapWrap&) { ui.view = false; }, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0}},
      {"project busy", [this](CMapWrap&) { project.busy = true; }, {0, 0, 1, 1, 0, 0, 0, 0, 0, 0}},
      {"no project", [this](CMapWrap&) { hasProject = false; }, {0, 0, 1, 1, 1, 1, -1, -1, 0, 0}},
      {"shutting down", [this](CMapWrap&) { shuttingDown = true; }, {-1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
  };
  MakeMap("AM", MAPTYPE_AM, 4, 4);
  MakeMap("TX", MAPTYPE_RGB, 4, 4);
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf));
  Fakes().Add<kBackupActive>(VarID_bool);
  Fakes().Add<kBackupSel>(VarID_bool);
  Fakes().Add<kRotateCW>(VarID_bool);
  Fakes().Add<kMirrorXY>(VarID_bool);
  for (const SCase& c : cases) {
    // The rows change shared state and do not undo it, so everything a row can touch is put back
    // before the next one is applied.
    hf->SetBusyFlag(false);
    hf->SetMapFlag(MAPFLAG_IsReady, true);
    ui.selMap = ui.active = "HF";
    ui.view = hasProject = initialised = true;
    project.busy = shuttingDown = false;
    c.set(*hf);
    for (size_t i = 0; i < std::size(ids); ++i) {
      const CCmdUI cmd = Update(ids[i]);
      // Enabled() is an optional value: empty becomes -1, otherwise its content becomes 1 or 0.
      const int got = cmd.Enabled() ? (*cmd.Enabled() ? 1 : 0) : -1;
      EXPECT_EQ(got, c.want[i]) << c.state << " " << ids[i];
    }
  }
  hf->SetBusyFlag(false);
}

TEST_F(PluginCommandsTest, GeoreferencingOffersTheDownloadPage) {
  // One Cancel is queued for the first press. The second finds the queue empty, and the recorder's
  // default answer opens the page.
  rec.QueueAnswer(IDCANCEL);
  EXPECT_TRUE(router.Execute(ID_SETTINGS_GEOREF));
  EXPECT_TRUE(ui.urls.empty());
  EXPECT_TRUE(router.Execute(ID_SETTINGS_GEOREF));
  EXPECT_EQ(rec.Queries(), (Msgs{kBrenthalQuestion, kBrenthalQuestion}));
  EXPECT_EQ(ui.urls, std::vector<std::string>{kBrenthalPage});
  const std::string page = "https://example.org/own-page";
  // The address is read from the settings at each press, so a value set after registration
  // replaces the built-in page.
  fx.App().Settings().SetAppValue("Paths.Vorn.Website.Plugins.Brenthal", VarID_string, &page);
  EXPECT_TRUE(router.Execute(ID_SETTINGS_GEOREF));
  EXPECT_EQ(ui.urls.back(), page);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// A rule or handler that fails inside is reported by its own name.
TEST(PluginCommandsGuard, ExceptionsNameTheirHandler) {
  CReportRecorder rec;
  CCommandRouter router;
  SPluginCmdHooks hooks;
  // Each rule and handler below asks for the state, so throwing here makes them fail without any
  // project or view.
  hooks.state = []() -> SPluginCmdState { throw std::runtime_error("state"); };
  RegisterPluginCommands(router, std::move(hooks));
  const struct {
    int id;
    const char *update, *handler;
  } rows[] = {{ID_EDIT_PASTE, "OnUpdateEditPaste", "OnEditPaste"},
              {ID_EDIT_UNDO, "OnUpdateEditUndo", "OnEditUndo"},
              {ID_EDIT_ENABLE_UNDO, "OnUpdateEditEnableUndo", "OnEditEnableUndo"},
              {ID_EDIT_CLEAR_UNDO, "OnUpdateEditClearUndo", "OnEditClearUndo"},
              {ID_EDIT_BACKUP, "OnUpdateEditBackup", "OnEditBackup"},
              {ID_EDIT_RESTORE, "OnUpdateEditRestore", "OnEditRestore"},
              {ID_TOOLBAR_3DVIEW, "OnUpdateToolbar3dView", "OnToolbar3dView"}};
  for (const auto& r : rows) {
    rec.Clear();
    CCmdUI ui(r.id);
    router.Update(ui);
    // A handler that throws returns false, unlike one that refuses with a message, which counts as
    // handled.
    EXPECT_FALSE(router.Execute(r.id));
    // The exception is caught separately in the rule and in the handler, giving two notes in the
    // order of the calls, each with its own name.
    EXPECT_EQ(rec.Notes(), (Msgs{std::string("CMainFrame::") + r.update + " exception",
                                 std::string("CMainFrame::") + r.handler + " exception"}));
  }
}

}  // namespace
}  // namespace vorn
