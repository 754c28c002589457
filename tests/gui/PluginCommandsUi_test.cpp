// The plug-in commands' windows offscreen: the Extension Manager over real
// fixture plug-ins, the extension menus built into the frame, the Karrow
// pop-up.
#include "app/ui/PluginCommandsUi.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppWindows.h"
#include "app/commands/ExtManagerModel.h"
#include "app/commands/ExtensionMenus.h"
#include "app/ui/ExtManager_dlg.h"
#include "app/ui/MainFrame.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "extensions/hostapi/HostApiMenu.h"
#include "gui/GuiTestApp.h"
#include "gui/ModalAnswer.h"
#include "platform/MsgBox.h"
#include "support/app/FakeFuncs.h"
#include "support/core/ReportRecorder.h"
#include "support/extensions/LoaderHost.h"

namespace vorn {
namespace {

// Works the plug-in windows as a user would, with clicks and keys on real widgets, and reads back
// list texts, menu captions and the messages asked for. The loader host supplies the plug-ins and
// settings; the recorder notes each question and answers it from a queue, so answers have to be
// queued before the action that asks. Whatever runs its own event loop, a modal dialog or a
// pop-up, is answered by a timer started beforehand. The menu tests write entries into the
// settings tree and then have the frame rebuild its menus from it.
QStringList ListTexts(const CExtManager_dlg& dlg) {
  QStringList out;
  for (int i = 0; i < dlg.List()->count(); ++i) out << dlg.List()->item(i)->text();
  return out;
}

// A separator is listed as "-", so that its place among the items can be compared too.
QStringList Captions(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// Runs answer on owner's pop-up menu once it shows, from a timer, while
// the caller's exec runs its loop.
void AnswerPopup(QWidget* owner, std::function<void(QMenu&)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, owner, answer] {
    // A pop-up is not the active modal widget, so AnswerModal would not find it. It is looked up
    // by object name among the owner's children instead.
    auto* menu = owner->findChild<QMenu*>(QStringLiteral("KarrowPopup"));
    if (!menu || !menu->isVisible()) return;
    // The timer stops before answer runs, so events handled inside answer cannot start it a second
    // time. It is deleted later because this code runs inside its own signal.
    timer->stop();
    timer->deleteLater();
    answer(*menu);
  });
  timer->start();
}

// Host and recorder are new for each test. Dialogs and frames are locals of the test bodies and so
// are gone before either of them.
class ExtManagerDlgTest : public ::testing::Test {
 protected:
  CLoaderHost host;
  CReportRecorder rec;
};

TEST_F(ExtManagerDlgTest, EmptyList) {
  CExtManager_dlg dlg;
  EXPECT_EQ(dlg.windowTitle(), QString("Extension Manager"));
  EXPECT_EQ(dlg.List()->count(), 0);
  // With an empty list no row is selected, so the buttons that act on a row are off, while loading
  // stays possible.
  for (int id : {IDC_EXT_ENABLE, IDC_EXT_REMOVE, IDC_EXT_UP, IDC_EXT_DN})
    EXPECT_FALSE(dlg.Button(id)->isEnabled()) << id;
  EXPECT_EQ(dlg.Button(IDC_EXT_ENABLE)->text(), QString("Enable"));
  EXPECT_EQ(dlg.Button(IDC_EXT_ENABLE_ALL)->text(), QString("Disable all"));
  EXPECT_TRUE(dlg.Button(IDC_EXT_LOAD)->isEnabled());
  EXPECT_FALSE(dlg.Changed());
}

TEST_F(ExtManagerDlgTest, DoubleClickDisablesAndUnloads) {
  host.Install("LoaderGood");
  host.Install("LoaderOther");
  // Just one of the two installed plug-ins is loaded, so the unloading below can be seen on
  // LoaderGood. The flag set on the other gives it the "(global)" suffix.
  ASSERT_TRUE(host.Manager().LoadDLL("LoaderGood"));
  const bool on = true;
  host.Entry("LoaderOther")->SetItemValueA("GlobalFlag", VarID_bool, &on);
  CExtManager_dlg dlg;
  dlg.show();
  // The click position comes from the item's rectangle, so the window has to be up and laid out
  // first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(ListTexts(dlg), (QStringList{"LoaderGood", "LoaderOther (global)"}));

  QListWidget* list = dlg.List();
  list->setCurrentRow(0);
  EXPECT_EQ(dlg.Button(IDC_EXT_ENABLE)->text(), QString("Disable"));
  // The first row has nothing above it to move past, so only the way down is open.
  EXPECT_FALSE(dlg.Button(IDC_EXT_UP)->isEnabled());
  EXPECT_TRUE(dlg.Button(IDC_EXT_DN)->isEnabled());
  const QRect row = list->visualItemRect(list->item(0));
  // The view takes a double click as the second press on the same item.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(ListTexts(dlg), (QStringList{"LoaderGood (disabled)", "LoaderOther (global)"}));
  EXPECT_FALSE(host.IsLoaded("LoaderGood"));
  EXPECT_TRUE(dlg.Changed());
  // One disabled entry is enough to turn the button to "Enable all", even though LoaderOther is
  // still enabled.
  EXPECT_EQ(dlg.Button(IDC_EXT_ENABLE_ALL)->text(), QString("Enable all"));

  // Enabling takes effect at the next start.
  QTest::mouseClick(dlg.Button(IDC_EXT_ENABLE), Qt::LeftButton);
  EXPECT_EQ(ListTexts(dlg), (QStringList{"LoaderGood", "LoaderOther (global)"}));
  EXPECT_FALSE(host.IsLoaded("LoaderGood"));

  QTest::mouseClick(dlg.Button(IDC_EXT_DN), Qt::LeftButton);
  EXPECT_EQ(ListTexts(dlg), (QStringList{"LoaderOther (global)", "LoaderGood"}));
  // The selection moves along with the entry. Otherwise the click on Up that follows would act on
  // LoaderOther.
  EXPECT_EQ(list->currentRow(), 1);
  QTest::mouseClick(dlg.Button(IDC_EXT_UP), Qt::LeftButton);
  EXPECT_EQ(ListTexts(dlg), (QStringList{"LoaderGood", "LoaderOther (global)"}));
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_TRUE(rec.Errors().empty());
}

// The frame's "Extension manager...": a plug-in disabled in the window
// asks, in these words, whether to restart now; closed unchanged it asks
// nothing.
TEST_F(ExtManagerDlgTest, TheFramesCommandAsksToRestartAfterAChange) {
  host.Install("LoaderGood");
  ASSERT_TRUE(host.Manager().LoadDLL("LoaderGood"));
  CMainFrame frame;
  // The first run accepts the dialog without touching it, which shows that the question depends on
  // a change and not on how the dialog was closed.
  AnswerModal<CExtManager_dlg>([](CExtManager_dlg& d) { d.accept(); });
  EXPECT_TRUE(frame.RunCommand(ID_EXTENSION_MANAGER));
  EXPECT_TRUE(rec.Queries().empty());
  AnswerModal<CExtManager_dlg>([](CExtManager_dlg& d) {
    d.List()->setCurrentRow(0);
    QTest::mouseClick(d.Button(IDC_EXT_ENABLE), Qt::LeftButton);
    d.accept();
  });
  // The question comes up inside RunCommand, so its answer has to be waiting by then. "No" lets
  // the test go on without a restart.
  rec.QueueAnswer(IDNO);
  EXPECT_TRUE(frame.RunCommand(ID_EXTENSION_MANAGER));
  EXPECT_FALSE(host.IsLoaded("LoaderGood"));
  EXPECT_EQ(rec.Queries(),
            std::vector<std::string>{"Vorn must be restarted for your changes to be applied. Restart now?"});
  EXPECT_EQ(rec.QueryStyles(), std::vector<unsigned>{MB_YESNO | MB_ICONQUESTION});
  frame.CloseWithoutQuestions();
}

TEST_F(ExtManagerDlgTest, HeldAtItsMinimum) {
  CExtManager_dlg dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  // The size asked for lies below the minimum of 300 by 300 in both directions, so both have to be
  // held.
  dlg.resize(120, 90);
  EXPECT_GE(dlg.width(), 300);
  EXPECT_GE(dlg.height(), 300);
  // The buttons keep their column at the right edge.
  EXPECT_EQ(dlg.Button(1)->geometry().right() + 1, dlg.width() - dlg.Sizes().margin);
}

// The folder chooser of the window services, answered with a folder.
class CFolderAnswer : public CHeadlessUi {
 public:
  // The object puts itself in as the window services for as long as it lives, and its destructor
  // takes it out again. The tests therefore keep it in a small block around the click that needs
  // it.
  explicit CFolderAnswer(std::string folder) : m_folder(std::move(folder)) { SetHostUi(this); }
  ~CFolderAnswer() override { SetHostUi(nullptr); }
  bool ChooseFolder(const std::string&, std::string& chosen) override {
    // Returning true stands for a user who confirmed the chooser with this folder.
    chosen = m_folder;
    return true;
  }

 private:
  std::string m_folder;
};

TEST_F(ExtManagerDlgTest, ScanFolderButton) {
  const std::filesystem::path dir = std::filesystem::path(CLoaderHost::FixturePath("LoaderGood")).parent_path();
  const std::filesystem::path empty = std::filesystem::path(host.Root()) / "scan-empty";
  std::filesystem::create_directories(empty);
  const std::string dirText = dir.string();
  host.Settings().SetAppValue("Paths.Vorn.ExtDir", VarID_string, &dirText);
  // LoaderGood is installed before the scan, so the scan of the fixtures' folder must pass over it
  // and offer only the others.
  host.Install("LoaderGood");
  CExtManager_dlg dlg;
  {
    CFolderAnswer answer(empty.string());
    QTest::mouseClick(dlg.Button(IDC_EXT_SCAN), Qt::LeftButton);
  }
  EXPECT_EQ(rec.Notes(), Msgs{"No new extensions found"});
  EXPECT_FALSE(dlg.Changed());
  // The fixtures' folder: the first new one installed, Cancel at the next.
  rec.QueueAnswer(IDYES);
  rec.QueueAnswer(IDCANCEL);
  {
    CFolderAnswer answer(dirText);
    QTest::mouseClick(dlg.Button(IDC_EXT_SCAN), Qt::LeftButton);
  }
  // One question for each queued answer: Yes installs the first plug-in offered, and Cancel ends
  // the scan instead of going on to the next.
  ASSERT_EQ(rec.Queries().size(), 2u);
  // LoaderGood from before plus the one accepted.
  EXPECT_EQ(dlg.List()->count(), 2);
  EXPECT_EQ(dlg.List()->item(0)->text(), QString("LoaderGood"));
  EXPECT_TRUE(dlg.Changed());
}

// The frame's extension menus from the menu trees.
class ExtensionMenuFrameTest : public ::testing::Test {
 protected:
  // Each dot in the path is one menu level, with the last part as the item: "Extensions.P.A.B" is
  // item B in submenu A of P. The value is the item's number in the list of menu options.
  void Leaf(const std::string& path, int32_t value) {
    ASSERT_TRUE(host.Settings().SetAppValue((std::string(kMenuTreePath) + "." + path).c_str(), VarID_int, &value));
  }
  CLoaderHost host;
  CReportRecorder rec;
};

TEST_F(ExtensionMenuFrameTest, NoPluginItems) {
  // An entry for the import menu must not show up under Extensions, and the import menu has to
  // read the same before and after the update.
  Leaf("File.Import.P.In", 0);
  CMainFrame frame;
  QMenu* import = frame.GetTopMenu(kMenuFile)->actions().value(kFileImportPos)->menu();
  const QStringList importBefore = Captions(import);
  frame.UpdateExtensionMenu();
  EXPECT_EQ(Captions(frame.GetTopMenu(kMenuExtensions)), QStringList{"Extension manager..."});
  EXPECT_EQ(Captions(import), importBefore);
}

VORN_FAKE_NAME(kFuncB, "P.B");

TEST_F(ExtensionMenuFrameTest, ItemsAppendedAfterASeparator) {
  // The fakes outlive a single test, so they are cleared here and again at the end.
  Fakes().Reset();
  Fakes().Add<kFuncB>(VarID_bool);
  CQevFunc* func = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc(kFuncB, &func));
  {
    // The lock covers the direct work on the list of options. The block ends it before Leaf and
    // the frame go to the settings again.
    CSettingsTree::CLock lock(host.Settings());
    CVar* ids = nullptr;
    ASSERT_TRUE(host.Settings().AppVarList.GetOrCreateEx(VarID_varlist, kMenuIdsPath, &ids));
    ExtMenuOption* option = nullptr;
    ASSERT_TRUE(ids->As<CVarList>()->CreateData(VarID_ExtMenuOption, "", &option));
    // As the first option in the list this one has number 0, the value given to B below. C and Out
    // point at 1 and 2, which have no option here, and still appear, since captions come from the
    // path.
    option->func = func;
  }
  Leaf("Extensions.P.A.B", 0);
  Leaf("Extensions.P.A.C", 1);
  Leaf("File.Export.P.Out", 2);
  CMainFrame frame;
  frame.UpdateExtensionMenu();
  QMenu* ext = frame.GetTopMenu(kMenuExtensions);
  EXPECT_EQ(Captions(ext), (QStringList{"Extension manager...", "-", "P"}));
  // Position 0 is the manager and 1 the separator, so P is at 2, and its first entry is submenu A.
  QMenu* a = ext->actions().value(2)->menu()->actions().value(0)->menu();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Captions(a), (QStringList{"B", "C"}));
  QMenu* exportMenu = frame.GetTopMenu(kMenuFile)->actions().value(kFileExportPos)->menu();
  // Only the last two entries are compared, so the export menu's own items can change without
  // failing this test.
  EXPECT_EQ(Captions(exportMenu).mid(Captions(exportMenu).size() - 2), (QStringList{"-", "P"}));
  // Choosing B runs its function.
  a->actions().value(0)->trigger();
  EXPECT_EQ(Fakes().Names(), std::vector<std::string>{kFuncB});
  Fakes().Reset();
}

// The program asks the window services for the extension menus once the
// plug-ins are loaded; the frame's menu is rebuilt from the trees then.
TEST(ExtensionMenuProgram, ShellBuildsTheFramesMenu) {
  SVornRunOptions options = GuiRunOptions("ext-menu-run");
  options.quitAfterMs = 50;
  QStringList atStart, rebuilt;
  // The callback writes to locals by reference. They are still alive, as RunVornGuiForTest returns
  // only after the run has ended.
  options.onShown = [&](CMainFrame& frame) {
    QMenu* ext = frame.GetTopMenu(kMenuExtensions);
    atStart = Captions(ext);
    const int32_t id = 0;
    GetSettingsTree()->SetAppValue((std::string(kMenuTreePath) + ".Extensions.Late.Item").c_str(), VarID_int, &id);
    CAppWindowsCall()->UpdateMenu("extensions");
    // The same QMenu is read again: the update replaces its items but keeps the menu itself, so
    // ext is still valid.
    rebuilt = Captions(ext);
  };
  EXPECT_EQ(RunVornGuiForTest(options), 0);
  // The script plug-in's, the 3D view's and the mesh viewer's own pop-ups,
  // built at start;
  // a rebuild empties the menu after its first item before it appends.
  EXPECT_EQ(atStart.join('|').toStdString(), "Extension manager...|-|Quenta|Vistrel|Corvale");
  // Late comes last, and the older pop-ups and the separator appear once each, so the rebuild did
  // not append to what was there.
  EXPECT_EQ(rebuilt.join('|').toStdString(), "Extension manager...|-|Quenta|Vistrel|Corvale|Late");
}

TEST(KarrowPopup, ItemsAndChoice) {
  QWidget owner;
  const std::vector<SKarrowExporter> items = {kKarrowExporters[0], kKarrowExporters[4]};
  QStringList seen;
  AnswerPopup(&owner, [&](QMenu& menu) {
    seen = Captions(&menu);
    // Return chooses the active item, here the second, which is exporter 4 of the table. The call
    // then gives back that exporter's command number, 33145.
    menu.setActiveAction(menu.actions().value(1));
    QTest::keyClick(&menu, Qt::Key_Return);
  });
  const QPoint at(40, 40);
  EXPECT_EQ(ShowKarrowPopup(&owner, items, &at), 33145);
  EXPECT_EQ(seen, (QStringList{"Export to Karrow 3D", "Export to Karrow Classic"}));

  // Empty, it still opens; closed, nothing is chosen.
  bool opened = false;
  AnswerPopup(&owner, [&](QMenu& menu) {
    // opened turns true only if the menu really came up and was empty, which the result 0 alone
    // would not show.
    opened = menu.actions().isEmpty();
    QTest::keyClick(&menu, Qt::Key_Escape);
  });
  EXPECT_EQ(ShowKarrowPopup(&owner, {}, &at), 0);
  EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace vorn
