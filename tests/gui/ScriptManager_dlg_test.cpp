// The script manager offscreen, clicked as a user would, and the frame's
// numbered menus.
#include "app/ui/ScriptManager_dlg.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/VornApp.h"
#include "app/ui/MainFrame.h"
#include "core/FileSelector.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "dialogs/ui/SmallControls.h"
#include "gui/ModalAnswer.h"
#include "platform/MsgBox.h"
#include "project/resources/Climate.h"
#include "support/app/AppFixture.h"
#include "support/app/HeadlessAppUi.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Answers the choosers from plain fields that a test sets before its click. An empty file or
// folder acts as a cancelled chooser, because the return value is just whether the string holds
// anything.
struct CChooserStandIn : CHeadlessAppUi {
  std::string file, folder;
  bool ChooseFile(bool, const std::string&, const std::string&, const std::string&, const std::string&,
                  std::string& chosen) override {
    chosen = file;
    return !file.empty();
  }
  bool ChooseFolder(const std::string&, std::string& chosen) override {
    chosen = folder;
    return !folder.empty();
  }
  // Programs land here as pairs of program and arguments instead of being started. StartDetached
  // reports success, so the caller goes on as after a real launch.
  std::vector<std::pair<std::string, std::vector<std::string>>> starts;
  bool StartDetached(const std::string& program, const std::vector<std::string>& args) override {
    starts.push_back({program, args});
    return true;
  }
};

using Scripts = std::vector<std::pair<std::string, std::string>>;

class ScriptManagerDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fx = std::make_unique<CAppFixture>(false);
    ASSERT_TRUE(m_fx->App().InitInstance(true));
    // The pointer refers to a member of this fixture, so TearDown has to take it out again before
    // the member is destroyed.
    InstallAppUi(&ui);
    // A resources folder of this test's own: nothing of another shows through.
    m_res = m_fx->Root() + "/res";
    GetSettingsTree()->DeleteAppVar("Paths.Vorn.Resources");
    ASSERT_TRUE(GetSettingsTree()->SetAppValueT<std::string>("Paths.Vorn.Resources", m_res));
    m_scripts = m_res + "/Scripts";
    fs::create_directories(m_scripts);
    // Created last, so that the notes and queries a test compares don't include those of the
    // start-up above.
    m_rec = std::make_unique<CReportRecorder>();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: first the pointer to ui, then the recorder, then the application
    // they worked with.
    InstallAppUi(nullptr);
    m_rec.reset();
    m_fx.reset();
  }
  // Replaces the stored list under the settings lock. A failed ASSERT in here leaves this helper
  // but not the test that called it, which then runs on with an incomplete list.
  void SetScripts(const Scripts& scripts) {
    CSettingsTree::CLock lock(*GetSettingsTree());
    CVarList* list = GetScriptList(true);
    ASSERT_NE(list, nullptr);
    // Emptied first, since a test may call this several times, as the loop over the removal cases
    // does.
    list->DeleteAll();
    for (const auto& [name, path] : scripts) ASSERT_TRUE(list->AddValue(VarID_string, name.c_str(), &path));
  }
  // Flattens a list into pairs in list order, so comparing two results checks the order as well as
  // names and paths. A variable that holds no string comes out with an empty path.
  static Scripts Read(CVarList* list) {
    Scripts out;
    for (const CVar* v : *list) out.push_back({v->GetName(), v->As<std::string>() ? *v->As<std::string>() : ""});
    return out;
  }
  Scripts Stored() {
    CSettingsTree::CLock lock(*GetSettingsTree());
    // The pairs are copied while the lock is still held; the caller compares the copy without it.
    // The list must exist already, as its pointer is used unchecked, so call SetScripts first.
    return Read(GetScriptList(false));
  }
  std::string Write(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the path is returned.
    std::ofstream(path) << "x";
    return path;
  }
  void SetEditor(const std::string& program) {
    // Held to the end of the function, because sel points at the setting in the tree and is
    // written through after the lookup.
    CSettingsTree::CLock lock(*GetSettingsTree());
    CFileSelector* sel = nullptr;
    ASSERT_TRUE(GetSettingsTree()->AppVarList.GetOrCreateDataEx(VarID_filesel, kScriptEditorSetting, &sel));
    sel->FileName = program;
  }
  static void Pick(CScriptManager_dlg& d, int row) {
    QListWidget* list = d.List();
    // A real click in viewport coordinates, so the selection runs through the same events as a
    // user's. The row must exist. Row 0 is the fixed "<< new script >>" entry, so the scripts are
    // counted from row 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }

  std::unique_ptr<CAppFixture> m_fx;
  std::unique_ptr<CReportRecorder> m_rec;
  CChooserStandIn ui;
  std::string m_res, m_scripts;
};

TEST_F(ScriptManagerDlg, CancelAfterAReorderAndARemovalLeavesTheListAsItWas) {
  const Scripts before{{"a", "/elsewhere/a.qta"}, {"b", "/elsewhere/b.qta"}, {"c", "/elsewhere/c.qta"}};
  SetScripts(before);
  CScriptManager_dlg d;
  d.OnInitDialog();
  // Three scripts and the fixed entry on top.
  ASSERT_EQ(d.List()->count(), 4);
  EXPECT_EQ(d.List()->item(0)->text(), "<< new script >>");
  // Row 2 is "b". Moving it up swaps it with "a", which gives b, a, c in rows 1 to 3.
  Pick(d, 2);
  QTest::mouseClick(d.UpButton(), Qt::LeftButton);
  EXPECT_EQ(d.List()->item(1)->text(), "b");
  EXPECT_EQ(d.List()->currentRow(), 1) << "the moved script stays selected";
  // The question is asked while the click is being handled, so its answer must be queued
  // beforehand.
  m_rec->QueueAnswer(IDOK);
  QTest::mouseClick(d.RemoveButton(), Qt::LeftButton);
  EXPECT_EQ(d.List()->count(), 3);
  QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
  // Cancel ends with 2 and OK with 1, as the next test shows.
  EXPECT_EQ(d.result(), 2);
  EXPECT_EQ(Stored(), before);
}

TEST_F(ScriptManagerDlg, OkWritesTheWorkingCopyBack) {
  SetScripts({{"a", "/elsewhere/a.qta"}, {"b", "/elsewhere/b.qta"}});
  CScriptManager_dlg d;
  d.OnInitDialog();
  // Row 1 is "a"; one step down puts it under "b", and OK has to store that new order.
  Pick(d, 1);
  QTest::mouseClick(d.DnButton(), Qt::LeftButton);
  QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  EXPECT_EQ(d.result(), 1);
  EXPECT_EQ(Stored(), (Scripts{{"b", "/elsewhere/b.qta"}, {"a", "/elsewhere/a.qta"}}));
}

TEST_F(ScriptManagerDlg, ButtonStatesByRow) {
  SetScripts({{"a", "/x/a.qta"}, {"b", "/x/b.qta"}, {"c", "/x/c.qta"}});
  CScriptManager_dlg d;
  d.OnInitDialog();
  struct SCase {
    int row;
    bool up, dn, edit;
    const char* create;
  };
  // Row 1 can't move up although row 0 is above it, since the fixed entry keeps its place. Row 3
  // is the last and can't move down. The edit column also holds for the Remove button.
  const SCase cases[] = {
      {0, false, false, false, "Create"},
      {1, false, true, true, "Load"},
      {2, true, true, true, "Load"},
      {3, true, false, true, "Load"},
  };
  for (const SCase& c : cases) {
    Pick(d, c.row);
    EXPECT_EQ(d.UpButton()->isEnabled(), c.up) << c.row;
    EXPECT_EQ(d.DnButton()->isEnabled(), c.dn) << c.row;
    EXPECT_EQ(d.EditButton()->isEnabled(), c.edit) << c.row;
    EXPECT_EQ(d.RemoveButton()->isEnabled(), c.edit) << c.row;
    EXPECT_EQ(d.CreateButton()->text().toStdString(), c.create) << c.row;
  }
  // With a usable editor every row reads "Load", row 0 too.
  SetEditor(Write(m_res + "/bin/editor"));
  // The dialog stays open while the editor changes, so the label must be worked out again on
  // selection, not just in OnInitDialog. The loop above ended on row 3, so the first pick here is
  // a change of row as well.
  for (int row = 0; row < 4; ++row) {
    Pick(d, row);
    EXPECT_EQ(d.CreateButton()->text(), "Load") << row;
  }
}

TEST_F(ScriptManagerDlg, RemoveDeletesOnlyFilesInsideTheScriptsFolder) {
  const std::string inside = Write(m_scripts + "/sub/a.qta");
  // "Scripts2" starts with the same letters as "Scripts": comparing the paths as plain text would
  // count this file as inside.
  const std::string beside = Write(m_res + "/Scripts2/b.qta");
  const std::string dotted = Write(m_res + "/c.qta");
  const std::string relative = Write(m_scripts + "/rel/d.qta");
  fs::create_directories(m_res + "/outside");
  const std::string linked = Write(m_res + "/outside/e.qta");
  // The link lies inside Scripts but leads out of it. A file reached through it counts as outside,
  // so links have to be followed before the decision.
  fs::create_symlink(m_res + "/outside", m_scripts + "/link");
  struct SCase {
    const char* name;
    std::string stored, file;
    const char* question;
    bool deleted;
  };
  // The wording tells the user what happens: "delete" takes the file too, "remove" takes the list
  // entry alone. Case c starts with the Scripts path but climbs out through "..", and case d is
  // stored relative to Scripts and so lies inside.
  const SCase cases[] = {
      {"a", inside, inside, "Are you sure you want to delete 'a'?", true},
      {"b", beside, beside, "Are you sure you want to remove 'b'?", false},
      {"c", m_scripts + "/../c.qta", dotted, "Are you sure you want to remove 'c'?", false},
      {"d", "rel/d.qta", relative, "Are you sure you want to delete 'd'?", true},
      {"e", m_scripts + "/link/e.qta", linked, "Are you sure you want to remove 'e'?", false},
  };
  for (const SCase& c : cases) {
    // The extra first script gives the removed row 2 a script above it, so the selection has row 1
    // to go to.
    SetScripts({{"first", "/x/first.qta"}, {c.name, c.stored}});
    CScriptManager_dlg d;
    d.OnInitDialog();
    Pick(d, 2);
    // Drops the question of the previous case, so that Queries holds this one alone.
    m_rec->Clear();
    m_rec->QueueAnswer(IDOK);
    QTest::mouseClick(d.RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(m_rec->Queries(), Msgs({c.question})) << c.name;
    // Checked without pressing OK: the file goes at the click, while the change to the list waits
    // in the working copy.
    EXPECT_EQ(!fs::exists(c.file), c.deleted) << c.name;
    EXPECT_EQ(d.List()->count(), 2) << c.name;
    EXPECT_EQ(d.List()->currentRow(), 1) << "the row above is selected";
  }
}

TEST_F(ScriptManagerDlg, LoadReplacesByNameAndTheScanNeverDoes) {
  SetScripts({{"a", "/old/a.qta"}});
  const std::string newA = Write(m_res + "/new/a.qta");
  CScriptManager_dlg d;
  d.OnInitDialog();
  // The chosen file is also called a.qta, so its name without the extension matches the entry "a".
  // The path of that entry is replaced and no second "a" appears.
  Pick(d, 1);
  ui.file = newA;
  QTest::mouseClick(d.CreateButton(), Qt::LeftButton);
  // Reads the dialog's own copy, which already holds the change before OK, and therefore takes no
  // settings lock.
  EXPECT_EQ(Read(&d.Model().Working()), (Scripts{{"a", newA}}));

  // The scan offers only names not in the list; Yes adds them relative to Scripts.
  Write(m_scripts + "/scan/a.qta");
  Write(m_scripts + "/scan/b.py");
  ui.folder = m_scripts + "/scan";
  // One answer is enough, because "a" is in the list already and must not raise a question.
  m_rec->QueueAnswer(IDYES);
  QTest::mouseClick(d.ScanButton(), Qt::LeftButton);
  EXPECT_EQ(m_rec->Queries(), Msgs({"Found new script 'b'. Load?"}));
  EXPECT_EQ(Read(&d.Model().Working()), (Scripts{{"a", newA}, {"b", "scan/b.py"}}));
  EXPECT_EQ(d.List()->count(), 3);
}

// The program's own folder browser, as its window services open it.
struct CBrowsingUi : CChooserStandIn {
  // Passes on the start folder, which the base class ignores, so a test can see where the browser
  // opens. On cancel chosen is left alone.
  bool ChooseFolder(const std::string& start, std::string& chosen) override {
    char buffer[4096] = {};
    if (!BrowseForFolder(nullptr, start.c_str(), buffer, int(sizeof buffer))) return false;
    chosen = buffer;
    return true;
  }
};

// "Scan folder" browses from the Scripts folder, also in a fresh resources
// folder that has none yet and after the browser was last used elsewhere.
TEST_F(ScriptManagerDlg, ScanFolderBrowsesFromTheScriptsFolder) {
  const std::string masks = m_res + "/Masks";
  fs::create_directories(masks);
  // The browser blocks in its modal loop, so the answer is arranged before it is opened. Even when
  // rejected, this first visit makes Masks the folder last shown.
  AnswerModal<QFileDialog>([](QFileDialog& d) { d.reject(); });
  char buffer[4096];
  EXPECT_FALSE(BrowseForFolder(nullptr, masks.c_str(), buffer, int(sizeof buffer)));
  // The scan has to bring this folder back; the check after the click expects it even though the
  // browser was cancelled.
  fs::remove_all(m_scripts);
  CBrowsingUi browsing;
  SetHostUi(&browsing);
  std::string shown;
  AnswerModal<QFileDialog>([&shown](QFileDialog& d) {
    shown = d.directory().absolutePath().toStdString();
    d.reject();
  });
  CScriptManager_dlg d;
  d.OnInitDialog();
  QTest::mouseClick(d.ScanButton(), Qt::LeftButton);
  // browsing is a local object, so the fixture's ui is put back before it goes out of scope.
  SetHostUi(&ui);
  EXPECT_EQ(shown, m_scripts);
  EXPECT_TRUE(fs::is_directory(m_scripts));
  // A cancelled browser ends the scan silently, without the note that an empty folder gets.
  EXPECT_TRUE(m_rec->Notes().empty());
}

TEST_F(ScriptManagerDlg, AnEmptyFolderFindsNothing) {
  fs::create_directories(m_scripts + "/empty");
  ui.folder = m_scripts + "/empty";
  CScriptManager_dlg d;
  d.OnInitDialog();
  QTest::mouseClick(d.ScanButton(), Qt::LeftButton);
  EXPECT_EQ(m_rec->Notes(), Msgs({"No new scripts found"}));
}

TEST_F(ScriptManagerDlg, EditStartsThePreferredEditorWithOneArgument) {
  const std::string editor = Write(m_res + "/bin/editor");
  SetEditor(editor);
  // Blanks and quotes in the name show that the path travels as one argument, neither split nor
  // quoted again. The stored path is relative and must reach the editor with the Scripts folder in
  // front.
  SetScripts({{"my \"x\"", "my \"x\".qta"}});
  CScriptManager_dlg d;
  d.OnInitDialog();
  Pick(d, 1);
  QTest::mouseClick(d.EditButton(), Qt::LeftButton);
  // Stops the test here if nothing was started, since the next lines index the first entry.
  ASSERT_EQ(ui.starts.size(), 1u);
  EXPECT_EQ(ui.starts[0].first, editor);
  EXPECT_EQ(ui.starts[0].second, std::vector<std::string>{m_scripts + "/my \"x\".qta"});
  // A double click on a script row edits it too.
  d.List()->itemDoubleClicked(d.List()->item(1));
  EXPECT_EQ(ui.starts.size(), 2u);
  EXPECT_TRUE(m_rec->Errors().empty());
}

TEST_F(ScriptManagerDlg, CancelAtTheFirstQuestionEndsTheScan) {
  // Outside Scripts: the list itself picks up what lies in Scripts.
  Write(m_res + "/scan/a.qta");
  Write(m_res + "/scan/b.qta");
  ui.folder = m_res + "/scan";
  CScriptManager_dlg d;
  d.OnInitDialog();
  m_rec->QueueAnswer(IDCANCEL);
  QTest::mouseClick(d.ScanButton(), Qt::LeftButton);
  // Two new scripts lie in the folder, so a scan that went on after the cancel would ask twice.
  EXPECT_EQ(m_rec->Queries().size(), 1u);
  EXPECT_EQ(d.Model().ScriptCount(), 0);
}

TEST_F(ScriptManagerDlg, TheWindowKeepsItsSizeAndMinimum) {
  CScriptManager_dlg d;
  d.OnInitDialog();
  EXPECT_EQ(d.minimumSize(), QSize(300, 300));
  // Above the minimum in both directions, so the size isn't adjusted before Cancel stores it.
  d.resize(420, 360);
  QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
  int cx = 0;
  ASSERT_TRUE(
      m_fx->App().GetWndSetting(2, GetWndDPI(nullptr), "ScriptManager.WndSize.cx", VarID_int, &cx, false, false));
  EXPECT_EQ(cx, 420);
}

TEST_F(ScriptManagerDlg, TheFramesNumberedClimates) {
  while (m_fx->App().GetClimateCount() > 0) m_fx->App().DeleteClimate(0);
  for (const char* name : {"Alpine", "Desert", "Tundra"}) {
    CClimate* c = nullptr;
    ASSERT_TRUE(m_fx->App().CreateClimate(&c));
    c->m_Name = name;
  }
  CMainFrame frame;
  frame.OnUpdateClimateMenu();
  QMenu* climates = frame.GetNumberedMenu(ENumberedMenu::kClimates);
  ASSERT_NE(climates, nullptr);
  QStringList texts;
  // Separators become "-", so one comparison covers the texts, their order and the place of the
  // separator.
  for (QAction* a : climates->actions()) texts << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(texts,
            (QStringList{"Climate manager...", "New climate...", "-", "1 - Alpine", "2 - Desert", "3 - Tundra"}));
  // Rebuilt without climates: the fixed entries alone, the separator gone.
  while (m_fx->App().GetClimateCount() > 0) m_fx->App().DeleteClimate(0);
  frame.OnUpdateClimateMenu();
  // The same menu pointer is used after the rebuild: the menu is refilled, not replaced.
  EXPECT_EQ(climates->actions().size(), 2);
  // The scripts: eleven give ten, a separator and "More scripts...".
  Scripts eleven;
  // The names a to k make eleven; the last has no place among the ten numbered entries.
  for (char c = 'a'; c <= 'k'; ++c) eleven.push_back({std::string(1, c), "/x.qta"});
  SetScripts(eleven);
  // Called twice, so that a rebuild that appended to the old entries would show up in the count.
  frame.OnUpdateScriptMenu();
  frame.OnUpdateScriptMenu();
  QMenu* scripts = frame.GetTopMenu(kMenuScripts);
  const QList<QAction*> items = scripts->actions();
  // Eighteen in all. Six items come before the scripts, so "a" is item 6 and the tenth script,
  // "j", is item 6 + 9 = 15.
  ASSERT_EQ(items.size(), 5 + 1 + 10 + 2);
  EXPECT_EQ(items[6]->text(), "1 - a");
  EXPECT_EQ(items[15]->text(), "10 - j");
  EXPECT_TRUE(items[16]->isSeparator());
  EXPECT_EQ(items[17]->text(), "More scripts...");
}

}  // namespace
}  // namespace vorn
