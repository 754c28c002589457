// The wizard's windows offscreen: the dialog over the model, the presets
// bar, and the open and export panes' windows.
#include "wizard/ui/WizardDlgWnd.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "core/VarFactory.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "dialogs/ui/SmallControls.h"
#include "extensions/quill/QuillEngine.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "support/app/ProjectAppFixture.h"
#include "wizard/ui/WizardPaneDlgs.h"

namespace vorn {
namespace {

// The pane's VARFAC hooks and its window maker are both registered under this number, so the two
// calls in SetUp must use the same one.
constexpr int kPresetPaneType = 9002;

// A pane that keeps one value and its presets.
class CPresetPane : public CWizardPaneStd {
 public:
  CPresetPane() : CWizardPaneStd(kPresetPaneType) {
    m_title = "Preset pane";
    m_presetKey = "TestPresets";
    m_settingsKey = "TestPresets";
    m_hasPresets = true;
  }
  // GetOrCreate returns the existing list when the name is taken, so saving again overwrites.
  // DeleteAll then leaves "Value" as the preset's only entry.
  bool SavePreset(const std::string& name) override {
    CVarList* list = nullptr;
    CVar* preset = nullptr;
    if (!GetPresetList(&list) || !list->GetOrCreate(VarID_varlist, name.c_str(), &preset)) return false;
    preset->As<CVarList>()->DeleteAll();
    return preset->As<CVarList>()->AddValueT<int32_t>("Value", value);
  }
  bool LoadPreset(const std::string& name) override {
    CVarList* list = nullptr;
    // The dot steps from a preset into its list: for "Dunes" the path is "Dunes.Value".
    return GetPresetList(&list) && list->GetValueA(name + ".Value", value);
  }
  // Tests that store a preset without touching the pane expect this 7 back.
  int32_t value = 7;
};

struct SPromptUi : CHeadlessUi {
  std::string answer;
  int prompts = 0;
  // Returning true means the prompt was accepted, even with an empty answer, so "" gets as far as
  // the name check instead of counting as a cancel.
  bool PromptText(const std::string& caption, const std::string&, int, std::string& text) override {
    ++prompts;
    EXPECT_EQ(caption, "Enter preset name");
    text = answer;
    return true;
  }
};

class WizardWndTest : public ProjectAppTest {
 protected:
  void SetUp() override {
    ProjectAppTest::SetUp();
    // SetUp runs before each test, while the type may still be registered from an earlier one.
    if (!VARFAC_IsRegistered(kPresetPaneType)) {
      VarTypeHooks hooks;
      // The cast to CWizardPane* before the void* matters: destroy casts back to that same base,
      // and a void* keeps only the bare address. Both hooks must name the same class.
      hooks.create = []() -> void* { return static_cast<CWizardPane*>(new CPresetPane()); };
      hooks.destroy = [](void* p) { delete static_cast<CWizardPane*>(p); };
      ASSERT_TRUE(VARFAC_RegisterType(kPresetPaneType, "TestPresetPane", hooks));
    }
    RegisterWizardPaneWindows();
    RegisterWizardPaneDlg(kPresetPaneType, [](CWizardPane*, CWizardDlg* wizard) -> std::unique_ptr<IWizardPaneDlg> {
      struct SBlank : CWizardPaneDlg {
        using CWizardPaneDlg::CWizardPaneDlg;
        void Exchange(bool) override {}
      };
      // The wizard's window is the parent. Qt doesn't show a child by itself when its parent is
      // already visible, hence the show().
      auto dlg = std::make_unique<SBlank>(static_cast<QWidget*>(wizard->GetWnd()->GetNativeWnd()));
      dlg->show();
      return dlg;
    });
    GetSettingsTree()->SetAppValueT("Local.UI.Wizards.Animation", false);
    SetHostUi(&ui);
  }
  void TearDown() override {
    // ui is a member of the fixture and dies with it, so the host lets go of the pointer first.
    SetHostUi(nullptr);
    ProjectAppTest::TearDown();
  }
  static bool ProgramExists(const char* name) {
    CQuillProgram* program = nullptr;
    return GetQuillEngine()->GetProgram(name, &program);
  }
  SPromptUi ui;
};

TEST_F(WizardWndTest, ButtonsFollowTheModelAndCancelEscapeAndCloseLeaveNoProgram) {
  // Pass 0 clicks Cancel, pass 1 presses Escape and pass 2 closes the window. All three use the
  // same program name, so each must leave it free for the next.
  for (int how = 0; how < 3; ++how) {
    CWizardDlg wizard;
    wizard.m_progName = "WndWizard";
    wizard.AddPane(kPaneExport);
    wizard.AddPane(kPaneOpen);
    CWizardDlgWnd wnd(wizard, nullptr);
    wnd.show();
    EXPECT_TRUE(ProgramExists("WndWizard"));
    EXPECT_EQ(wnd.windowTitle(), "Vorn Wizard");
    EXPECT_EQ(wnd.NextButton()->text(), "Next >>");
    EXPECT_FALSE(wnd.PrevButton()->isVisible());
    EXPECT_TRUE(wnd.HelpLink()->IsShown());
    // Both buttons are placed from the right edge, 80 apart: with an areaCx of 300, Next starts at
    // 220 and Cancel at 140.
    EXPECT_EQ(wnd.NextButton()->geometry().x(), wizard.GetLayout().areaCx - 80);
    EXPECT_EQ(wnd.CancelButton()->geometry().x(), wizard.GetLayout().areaCx - 160);
    if (how == 0) QTest::mouseClick(wnd.CancelButton(), Qt::LeftButton);
    if (how == 1) QTest::keyClick(&wnd, Qt::Key_Escape);
    if (how == 2) wnd.close();
    EXPECT_EQ(wizard.GetResult(), IDCANCEL) << how;
    EXPECT_FALSE(ProgramExists("WndWizard")) << how;
  }
}

TEST_F(WizardWndTest, TheBannerFontFallsBackAndEnterNeverEndsAPane) {
  CWizardDlg wizard;
  wizard.m_progName = "OpenProjectWizard";
  wizard.SetFirstPane(kPaneOpen);
  CWizardDlgWnd wnd(wizard, nullptr);
  wnd.show();
  EXPECT_EQ(wnd.BannerFont().family().isEmpty(), false);
  EXPECT_EQ(wnd.BannerFont().pixelSize(), 22);
  // The native handle is taken as a QWidget first. The dynamic_cast then checks the window's real
  // class and gives null for any other.
  auto* dlg = dynamic_cast<CWizardPaneDlg_Open*>(static_cast<QWidget*>(wizard.GetPane(0)->GetPaneWnd()->GetNativeWnd()));
  ASSERT_NE(dlg, nullptr);
  // The wizard has one pane, so its button reads "OK" at once, but it stays disabled until a file
  // name is typed.
  EXPECT_FALSE(wnd.NextButton()->isEnabled());
  EXPECT_EQ(wnd.NextButton()->text(), "OK");
  QTest::keyClicks(dlg->FileEdit(), "/x/a.proj");
  EXPECT_TRUE(wnd.NextButton()->isEnabled());
  // Return in the edit field must not act as a click on OK: the result stays 0 and the window
  // stays open.
  QTest::keyClick(dlg->FileEdit(), Qt::Key_Return);
  EXPECT_EQ(wizard.GetResult(), 0);
  EXPECT_TRUE(wnd.isVisible());
  QTest::mouseClick(wnd.NextButton(), Qt::LeftButton);
  EXPECT_EQ(wizard.GetResult(), IDOK);
  // Unlike a cancelled wizard, one ended with OK keeps its program, so the test deletes it.
  EXPECT_TRUE(ProgramExists("OpenProjectWizard"));
  GetQuillEngine()->DeleteProgram("OpenProjectWizard");
}

TEST_F(WizardWndTest, TheOpenPaneListsRecentProjectsAndTakesAPick) {
  // The list is filled before the wizard is built. An entry's name is what the pane shows and its
  // value is the path a pick puts into the file field.
  WithSettingsTree([](CVarList& tree) {
    CVarList* mru = nullptr;
    tree.GetOrCreateData(VarID_varlist, "MRU", &mru);
    mru->DeleteAll();
    mru->AddValueT<std::string>("Hills", "/p/hills.proj");
  });
  CWizardDlg wizard;
  wizard.m_progName = "OpenProjectWizard";
  wizard.SetFirstPane(kPaneOpen);
  // There is no show() here: constructing the window is enough to give the first pane its own.
  CWizardDlgWnd wnd(wizard, nullptr);
  auto* dlg = dynamic_cast<CWizardPaneDlg_Open*>(static_cast<QWidget*>(wizard.GetPane(0)->GetPaneWnd()->GetNativeWnd()));
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(dlg->RecentList()->count(), 1);
  EXPECT_EQ(dlg->RecentList()->item(0)->text(), "Hills");
  dlg->RecentList()->setCurrentRow(0);
  EXPECT_EQ(dlg->FileEdit()->text(), "/p/hills.proj");
  EXPECT_TRUE(wnd.NextButton()->isEnabled());
  wnd.reject();
}

TEST_F(WizardWndTest, TheExportPanesMosaicTickAddsAPage) {
  CMapWrap* hf = MakeMap("HF", 64, 32);
  CWizardDlg wizard;
  wizard.m_progName = "ExportWizard";
  wizard.SetFirstPane(kPaneExport);
  auto* pane = dynamic_cast<CWizardPane_Export*>(wizard.GetPane(0));
  // The source map is set before the window is built, so the width field starts at the map's 64.
  ASSERT_TRUE(pane && pane->SetSourceMap(hf));
  CWizardDlgWnd wnd(wizard, nullptr);
  wnd.show();
  auto* dlg = dynamic_cast<CWizardPaneDlg_Export*>(static_cast<QWidget*>(pane->GetPaneWnd()->GetNativeWnd()));
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->WidthEdit()->isReadOnly());
  EXPECT_EQ(dlg->WidthEdit()->text(), "64");
  dlg->ResizeCheck()->click();
  EXPECT_FALSE(dlg->WidthEdit()->isReadOnly());
  // Selecting first makes the typed digits replace the 64 instead of joining it. The height
  // follows the map's proportions: 32 * 32 / 64 = 16.
  dlg->WidthEdit()->selectAll();
  QTest::keyClicks(dlg->WidthEdit(), "32");
  EXPECT_EQ(dlg->HeightEdit()->text(), "16");
  QTest::keyClicks(dlg->FileEdit(), "/tmp/x");
  // The tick adds a second page, so "Next >>" appears, and it switches the format, which puts
  // ".mmf" on the typed name. The second click takes the page away again.
  dlg->MosaicCheck()->click();
  EXPECT_EQ(wizard.GetPaneCount(), 2);
  EXPECT_EQ(wnd.NextButton()->text(), "Next >>");
  EXPECT_EQ(dlg->FormatCombo()->currentText(), "Vorn mosaic map");
  EXPECT_EQ(dlg->FileEdit()->text(), "/tmp/x.mmf");
  dlg->MosaicCheck()->click();
  EXPECT_EQ(wizard.GetPaneCount(), 1);
  wnd.reject();
}

// ---- The presets bar ----

TEST_F(WizardWndTest, PresetsBarCreatesSelectsAndRefusesBadNames) {
  CWizardDlg wizard;
  wizard.m_progName = "PresetWizard";
  CWizardPane* added = nullptr;
  wizard.AddPane(kPresetPaneType, &added);
  added->m_paneCx = 300;
  CPresetPane* pane = static_cast<CPresetPane*>(added);
  CVarList* list = nullptr;
  ASSERT_TRUE(pane->GetPresetList(&list));
  // An empty list fixes the starting point: the combo then holds "New preset..." alone. That row
  // is no preset, so Save reads "Create" and there is nothing to load or delete.
  list->DeleteAll();
  CWizardDlgWnd wnd(wizard, nullptr);
  wnd.show();
  CWizardPresetsBarWnd* bar = wnd.PresetsBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->Combo()->count(), 1);
  EXPECT_EQ(bar->Combo()->itemText(0), "New preset...");
  EXPECT_EQ(bar->SaveButton()->text(), "Create");
  EXPECT_FALSE(bar->LoadButton()->isEnabled());
  EXPECT_FALSE(bar->DeleteButton()->isEnabled());
  EXPECT_TRUE(bar->Label()->isVisible());
  EXPECT_EQ(bar->Label()->text(), "Presets");
  // The label holds its whole text in the window's font.
  EXPECT_GE(bar->Label()->width(), bar->Label()->fontMetrics().horizontalAdvance("Presets") + 4);
  // The bar sits between the pane and the buttons.
  EXPECT_EQ(bar->geometry().y(), wizard.GetLayout().areaCy + wizard.m_banner.height + 2);
  // The buttons start 5 below the bar's lower edge: the bar's y is areaCy + banner + 2, and its
  // height and the 5 are added to that.
  EXPECT_EQ(wnd.NextButton()->geometry().y(), wizard.GetLayout().areaCy + bar->height() + 2 + wizard.m_banner.height + 5);

  // Both names are accepted by the prompt and must be turned down afterwards. A dot would split
  // the name in a path such as "a.b.Value".
  for (const char* bad : {"", "a.b"}) {
    ui.answer = bad;
    QTest::mouseClick(bar->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(list->GetCount(), 0) << bad;
  }
  ui.answer = "Alps";
  QTest::mouseClick(bar->SaveButton(), Qt::LeftButton);
  ui.answer = "Dunes";
  // "New preset..." comes after the presets: row 1 once Alps exists, row 2 with Dunes as well.
  // Left on Alps, the click would save over it and not ask for a name.
  bar->Combo()->setCurrentIndex(1);
  QTest::mouseClick(bar->SaveButton(), Qt::LeftButton);
  ASSERT_EQ(bar->Combo()->count(), 3);
  EXPECT_EQ(bar->Combo()->currentText(), "Dunes");
  EXPECT_EQ(bar->SaveButton()->text(), "Save");
  EXPECT_TRUE(bar->LoadButton()->isEnabled());

  // Declining the overwrite changes nothing.
  pane->value = 99;
  // The question comes up during the click, so its answer must be queued before. The pane now
  // holds 99, so a stored 7 shows that nothing was written.
  rec->QueueAnswer(IDCANCEL);
  QTest::mouseClick(bar->SaveButton(), Qt::LeftButton);
  int32_t stored = 0;
  EXPECT_TRUE(list->GetValueA("Dunes.Value", stored));
  EXPECT_EQ(stored, 7);
  EXPECT_EQ(rec->Queries().back(), "Overwrite preset 'Dunes'?");
  // A new preset named as an old one asks too.
  bar->Combo()->setCurrentIndex(2);
  ui.answer = "Alps";
  rec->QueueAnswer(IDCANCEL);
  QTest::mouseClick(bar->SaveButton(), Qt::LeftButton);
  EXPECT_EQ(rec->Queries().back(), "Overwrite preset 'Alps'?");
  EXPECT_TRUE(list->GetValueA("Alps.Value", stored));
  EXPECT_EQ(stored, 7);
  // Load and delete.
  bar->Combo()->setCurrentIndex(0);
  // The pane still holds 99 here, so the 7 can only come from the Alps preset. Deleting Alps
  // leaves Dunes in the list, and Dunes plus "New preset..." in the combo.
  QTest::mouseClick(bar->LoadButton(), Qt::LeftButton);
  EXPECT_EQ(pane->value, 7);
  QTest::mouseClick(bar->DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_EQ(bar->Combo()->count(), 2);
  wnd.reject();
}

TEST_F(WizardWndTest, ANarrowWizardDropsThePresetsLabelAndAWiderOneBringsItBack) {
  CWizardDlg wizard;
  wizard.m_progName = "PresetWidthWizard";
  CWizardPane* narrow = nullptr;
  CWizardPane* wide = nullptr;
  wizard.AddPane(kPresetPaneType, &narrow);
  wizard.AddPane(kPresetPaneType, &wide);
  // Both panes are built by the same constructor and would otherwise share the settings key
  // "TestPresets".
  narrow->m_settingsKey = "NarrowPresets";
  narrow->m_paneCx = 80;
  wide->m_settingsKey = "WidePresets";
  wide->m_paneCx = 300;
  CWizardDlgWnd wnd(wizard, nullptr);
  wnd.show();
  ASSERT_NE(wnd.PresetsBar(), nullptr);
  const CWizardPresetsDlg::SLayout& l = wizard.GetPresetsBar()->GetLayout();
  EXPECT_FALSE(l.labelShown);
  EXPECT_FALSE(wnd.PresetsBar()->Label()->isVisible());
  // The combo gets at least 80, or whatever the area leaves if that is less: an areaCx of 180
  // leaves 46, one of 300 leaves 166 and so asks for 80.
  EXPECT_GE(l.combo.cx, std::min(80, wizard.GetLayout().areaCx - 8 - 6 - 120));
  QTest::mouseClick(wnd.NextButton(), Qt::LeftButton);
  ASSERT_NE(wnd.PresetsBar(), nullptr);
  // The layout is fetched again after the page change, so the check does not depend on l still
  // referring to the current one.
  EXPECT_TRUE(wizard.GetPresetsBar()->GetLayout().labelShown);
  EXPECT_TRUE(wnd.PresetsBar()->Label()->isVisible());
  wnd.reject();
}

// A pane as narrow as the calculation queue (160 dialog units): the window
// widens so that "<< Prev." stays clear of the help link.
TEST_F(WizardWndTest, OnANarrowPaneTheHelpLinkStaysLeftOfPrev) {
  CWizardDlg wizard;
  wizard.m_progName = "NarrowWizard";
  CWizardPane* first = nullptr;
  CWizardPane* narrow = nullptr;
  wizard.AddPane(kPresetPaneType, &first);
  wizard.AddPane(kPresetPaneType, &narrow);
  for (CWizardPane* pane : {first, narrow}) {
    pane->m_hasPresets = false;
    pane->m_helpLink = "https://help.invalid/queue";
    pane->m_paneCx = 160;
    pane->m_paneCy = 130;
  }
  CWizardDlgWnd wnd(wizard, nullptr);
  wnd.show();
  // Prev is hidden on the first page, so its place beside the link can only be checked on the
  // second.
  QTest::mouseClick(wnd.NextButton(), Qt::LeftButton);
  ASSERT_TRUE(wnd.PrevButton()->isVisible());
  EXPECT_GT(wnd.HelpLink()->width(), 0);
  // QRect::right() is the last pixel inside the link, so this allows the two to touch but not to
  // share a pixel.
  EXPECT_LT(wnd.HelpLink()->geometry().right(), wnd.PrevButton()->geometry().left());
  EXPECT_EQ(wnd.NextButton()->geometry().x(), wizard.GetLayout().areaCx - 80);
  wnd.reject();
}

}  // namespace
}  // namespace vorn
