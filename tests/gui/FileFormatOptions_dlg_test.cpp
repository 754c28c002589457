// The map file-format preferences offscreen, on the small "Formats" branch
// of tests/support/app/SmallFormats.h, clicked as a user would.
#include "app/ui/FileFormatOptions_dlg.h"

#include <gtest/gtest.h>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "app/ui/GuiHostUi.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "dialogs/ui/SmallControls.h"
#include "gui/ModalAnswer.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "support/app/AppFixture.h"
#include "support/app/FileCmdProjectStub.h"
#include "support/app/SmallFormats.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// The tree editor of the variable-editor work, as a stand-in that records.
struct CTreeEditorStandIn : CHeadlessUi {
  // Each field holds the arguments of the latest call, while calls counts them all, so a test can
  // tell one opening from two.
  int calls = 0;
  CVarList* list = nullptr;
  std::string title;
  SVarListTreeOptions options;
  // The list pointer is stored as given, not copied, so a test can check by address which list the
  // dialog handed over. Returning true reports the edit as accepted.
  bool EditVarListTree(CVarList* l, const std::string& t, const SVarListTreeOptions& o) override {
    ++calls;
    list = l;
    title = t;
    options = o;
    return true;
  }
};

// Every test starts with the small formats branch in the settings and the recording editor
// installed as the host UI. A test then compares two places: the dialog's working copy, through
// InCopy, and the live settings, through InSettings.
class FileFormatsDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BuildSmallFormats());
    SetHostUi(&editor);
  }
  // TearDown runs before the fixture's members are destroyed, so the host UI no longer points at
  // editor when it goes.
  void TearDown() override { SetHostUi(nullptr); }

  // Sends a real mouse event to the tree's viewport at the centre of the item, so selection goes
  // through the same signals as for a user. The ancestors must be expanded first, since an item
  // inside a collapsed branch has no rectangle to click. A missing path fails the test but leaves
  // just this helper, not the caller.
  static void Click(CFileFormatOptions_dlg& d, const QStringList& path, bool twice = false) {
    QTreeWidgetItem* item = d.FindItem(path);
    ASSERT_NE(item, nullptr) << path.join('/').toStdString();
    // Scrolling comes before the rectangle is read, because visualItemRect gives viewport
    // coordinates that change with the scroll position.
    d.Tree()->scrollToItem(item);
    const QPoint at = d.Tree()->visualItemRect(item).center();
    if (twice)
      QTest::mouseDClick(d.Tree()->viewport(), Qt::LeftButton, {}, at);
    else
      QTest::mouseClick(d.Tree()->viewport(), Qt::LeftButton, {}, at);
  }
  // Brings the dialog up without exec, so no modal loop blocks the test and the clicks can follow
  // in plain order. OnInitDialog is therefore called by hand.
  static void Open(CFileFormatOptions_dlg& d) {
    d.OnInitDialog();
    d.show();
    d.Tree()->expandAll();
  }
  // A format of the dialog's working copy.
  static CFileConfig* InCopy(const CFileFormatOptions_dlg& d, const char* path) {
    // The path starts below the formats list, with dots between the levels, as in "Project
    // maps.Heightfield.TER". A missing list or entry gives null.
    CVar* var = d.Model().GetFormatsList() ? d.Model().GetFormatsList()->Find(path) : nullptr;
    return var ? var->As<CFileConfig>() : nullptr;
  }
  // Takes the same path as InCopy and puts "Formats." in front, since the search starts at the
  // root of the settings. The lock covers the lookup; the settings tree still owns what is
  // returned.
  static CFileConfig* InSettings(const char* path) {
    CSettingsTree::CLock lock(*GetSettingsTree());
    CVar* var = GetSettingsTree()->AppVarList.Find(std::string("Formats.") + path);
    return var ? var->As<CFileConfig>() : nullptr;
  }
  static QString Description(const CFileFormatOptions_dlg& d) { return d.Description()->toPlainText(); }

  CAppFixture fx;
  CTreeEditorStandIn editor;
};

TEST_F(FileFormatsDlg, ListsDisableTheButtonsAndFormatsShowTheirSummary) {
  CFileFormatOptions_dlg d;
  Open(d);
  EXPECT_EQ(d.windowTitle(), "Map file formats");
  EXPECT_EQ(d.Tree()->topLevelItemCount(), 2);
  EXPECT_NE(d.FindItem({"Generic maps", "HF", "TER"}), nullptr);
  EXPECT_EQ(d.Description()->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(d.HelpLink()->GetText(), "On-line help");
  EXPECT_EQ(d.HelpLink()->GetTarget(), kFormatsHelpDefault);

  Click(d, {"Project maps", "Heightfield", "TER"});
  EXPECT_TRUE(d.UseButton()->isEnabled());
  EXPECT_TRUE(d.DefaultButton()->isEnabled());
  EXPECT_FALSE(d.OptionsButton()->isEnabled());
  // The text box gives back plain "\n" line ends while the summary uses "\r\n", so the expected
  // text is converted before the two are compared.
  EXPECT_EQ(Description(d),
            QString::fromStdString(InCopy(d, "Project maps.Heightfield.TER")->GetSummaryText()).replace("\r\n", "\n"));

  // A format was selected just before, so the buttons have to be switched off again here; a dialog
  // that merely started with them disabled would not pass. Both an inner list and a top-level one
  // are tried.
  for (const QStringList& list : {QStringList{"Project maps", "Heightfield"}, QStringList{"Generic maps"}}) {
    Click(d, list);
    EXPECT_FALSE(d.UseButton()->isEnabled());
    EXPECT_FALSE(d.DefaultButton()->isEnabled());
    EXPECT_FALSE(d.OptionsButton()->isEnabled());
    EXPECT_EQ(Description(d), "No file format is selected.");
  }
}

TEST_F(FileFormatsDlg, UseFormatMovesTheActiveMarkWithinItsListOnly) {
  CFileFormatOptions_dlg d;
  Open(d);
  // TER is the active format of this list at the start, so choosing PNG16 has to set one mark and
  // clear another.
  Click(d, {"Project maps", "Heightfield", "PNG16"});
  QTest::mouseClick(d.UseButton(), Qt::LeftButton);
  EXPECT_TRUE(InCopy(d, "Project maps.Heightfield.PNG16")->Active);
  EXPECT_FALSE(InCopy(d, "Project maps.Heightfield.TER")->Active);
  EXPECT_FALSE(InCopy(d, "Project maps.Heightfield.BMP")->Active);
  // Other lists keep theirs.
  EXPECT_TRUE(InCopy(d, "Project maps.Water map.WMF")->Active);
  // This entry has the same name as the one that just lost its mark, so clearing by name across
  // all lists would show up here.
  EXPECT_TRUE(InCopy(d, "Generic maps.HF.TER")->Active);
  // The item was not selected again after the button was pressed, so the description must be
  // refreshed by the change itself.
  EXPECT_TRUE(Description(d).contains(">> Used in this project"));
  // Only the copy changed.
  EXPECT_TRUE(InSettings("Project maps.Heightfield.TER")->Active);
  EXPECT_FALSE(InSettings("Project maps.Heightfield.PNG16")->Active);
}

TEST_F(FileFormatsDlg, AFormatThatIsNotNativeIsRefusedWithTheWarning) {
  CReportRecorder rec;
  CFileFormatOptions_dlg d;
  Open(d);
  Click(d, {"Project maps", "Heightfield", "BMP"});
  EXPECT_FALSE(d.UseButton()->isEnabled());
  EXPECT_FALSE(d.DefaultButton()->isEnabled());
  // As the buttons' handlers would, were they reached.
  d.SelectCurrent();
  d.DefaultCurrent();
  // One refusal comes from each of the two direct calls above. Clicks could not produce them, as a
  // disabled button ignores the mouse.
  EXPECT_EQ(rec.Notes(), Msgs(2, kNotNativeFormatText));
  // The wording is spelled out once more, so a changed constant fails here even though the
  // comparison above would still hold.
  EXPECT_EQ(rec.Notes().front(),
            "This format is not native to Vorn, and is available\r\nonly for import and/or export. It cannot, "
            "therefore,\r\nbe used in this way.");
  // The refusal has to come before any flag is touched: TER keeps its active mark, and neither
  // format becomes the default.
  EXPECT_TRUE(InCopy(d, "Project maps.Heightfield.TER")->Active);
  EXPECT_FALSE(InCopy(d, "Project maps.Heightfield.BMP")->Active);
  EXPECT_FALSE(InCopy(d, "Project maps.Heightfield.BMP")->Default);
  EXPECT_FALSE(InCopy(d, "Project maps.Heightfield.TER")->Default);
}

TEST_F(FileFormatsDlg, CancelAfterMakeDefaultLeavesTheSettingsAsTheyWere) {
  // The whole branch is compared as text, so a change to any value in it would show, not just one
  // to the flag that is clicked.
  const std::string before = FormatsXml();
  // Two empty texts would be equal and the comparison at the end would prove nothing.
  ASSERT_FALSE(before.empty());
  CFileFormatOptions_dlg d;
  bool defaultInCopy = false;
  // exec blocks until the dialog closes, so the answer is arranged beforehand and runs while the
  // dialog is open. It takes the place of Open, which is why the tree is expanded inside it.
  AnswerModal<CFileFormatOptions_dlg>([&](CFileFormatOptions_dlg& dlg) {
    dlg.Tree()->expandAll();
    Click(dlg, {"Project maps", "Heightfield", "PNG16"});
    QTest::mouseClick(dlg.DefaultButton(), Qt::LeftButton);
    defaultInCopy = InCopy(dlg, "Project maps.Heightfield.PNG16")->Default;
    QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  });
  EXPECT_EQ(d.exec(), QDialog::Rejected);
  // Shows that the click did reach the working copy, so the unchanged settings are due to Cancel
  // and not to a click that missed.
  EXPECT_TRUE(defaultInCopy);
  EXPECT_EQ(d.TakeFormats(), nullptr);
  EXPECT_EQ(FormatsXml(), before);
}

TEST_F(FileFormatsDlg, OkHandsTheEditedCopyOver) {
  CFileFormatOptions_dlg d;
  AnswerModal<CFileFormatOptions_dlg>([&](CFileFormatOptions_dlg& dlg) {
    dlg.Tree()->expandAll();
    Click(dlg, {"Project maps", "Water map", "TIF"});
    QTest::mouseClick(dlg.UseButton(), Qt::LeftButton);
    QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  EXPECT_EQ(d.exec(), QDialog::Accepted);
  // The caller now owns the copy. Its paths start at the list itself, so they carry no "Formats."
  // prefix.
  std::unique_ptr<CVar> formats = d.TakeFormats();
  ASSERT_NE(formats, nullptr);
  EXPECT_TRUE(formats->As<CVarList>()->Find("Project maps.Water map.TIF")->As<CFileConfig>()->Active);
  EXPECT_FALSE(formats->As<CVarList>()->Find("Project maps.Water map.WMF")->As<CFileConfig>()->Active);
  // The owner takes it into the settings; the dialog did not.
  EXPECT_TRUE(InSettings("Project maps.Water map.WMF")->Active);
}

TEST_F(FileFormatsDlg, OptionsOpenTheTreeEditorOnlyForAFormatWithOptions) {
  CFileFormatOptions_dlg d;
  Open(d);
  Click(d, {"Project maps", "Heightfield", "TER"});
  EXPECT_FALSE(d.OptionsButton()->isEnabled());
  // A double click is the second way to the options, so it must be refused as well as the disabled
  // button.
  Click(d, {"Project maps", "Heightfield", "TER"}, true);
  EXPECT_EQ(editor.calls, 0);

  Click(d, {"Project maps", "Heightfield", "PNG16"});
  EXPECT_TRUE(d.OptionsButton()->isEnabled());
  Click(d, {"Project maps", "Heightfield", "PNG16"}, true);
  // Exactly one call: the single click that came before the double click selects the format and
  // opens nothing.
  EXPECT_EQ(editor.calls, 1);
  EXPECT_EQ(editor.title, "Edit options for 'PNG16'");
  CVarList* options = nullptr;
  ASSERT_TRUE(InCopy(d, "Project maps.Heightfield.PNG16")->GetOptionList(&options));
  EXPECT_EQ(editor.list, options);  // the working copy's options
  EXPECT_TRUE(editor.options.showValues);
  EXPECT_FALSE(editor.options.showTypes);
  EXPECT_TRUE(editor.options.expandLists);
  QTest::mouseClick(d.OptionsButton(), Qt::LeftButton);
  // The button leads to the same editor as the double click, which brings the count from 1 to 2.
  EXPECT_EQ(editor.calls, 2);
}

TEST_F(FileFormatsDlg, WithoutFormatsTheDialogIsEmpty) {
  CReportRecorder rec;
  // SetUp has already built the branch, so it is removed again before the dialog looks for it.
  GetSettingsTree()->DeleteAppVar("Formats");
  CFileFormatOptions_dlg d;
  Open(d);
  EXPECT_EQ(d.Tree()->topLevelItemCount(), 0);
  EXPECT_FALSE(d.UseButton()->isEnabled());
  EXPECT_TRUE(rec.HasError("CFileFormatOptions_dlg::OnInitDialog error\n - Could not get 'Formats' list"));
}

// The commands' dialog: OK hands the copy over, Cancel nothing.
TEST(FileFormatsHost, EditFileFormatsRunsTheDialog) {
  CAppFixture fx;
  ASSERT_TRUE(BuildSmallFormats());
  CGuiHostUi host;
  InstallGuiHostUi(&host);
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    AnswerModal<CFileFormatOptions_dlg>([ok](CFileFormatOptions_dlg& d) {
      if (ok)
        d.accept();
      else
        d.reject();
    });
    // A new pointer for each round, so the copy handed over by OK cannot be mistaken for a result
    // of Cancel.
    std::unique_ptr<CVar> formats;
    EXPECT_EQ(CCommandDialogsCall()->EditFileFormats(formats), ok);
    EXPECT_EQ(formats != nullptr, ok);
  }
  InstallGuiHostUi(nullptr);
}

// The whole command over the real dialog: the water map, a saved mosaic,
// takes the format chosen with "Use format" and the settings take the copy.
TEST(FileFormatsHost, PreferencesTakeTheDialogsChoice) {
  CAppFixture fx;
  ASSERT_TRUE(fx.App().LoadPathsIni());
  ASSERT_TRUE(BuildSmallFormats());
  CMapWrap* wm = nullptr;
  ASSERT_TRUE(GetOrCreateMap("WM", &wm));
  wm->SetMapFlag(MAPFLAG_IsSaved, true);
  wm->SetMapFlag(MAPFLAG_IsMosaic, true);
  CGuiHostUi host;
  InstallGuiHostUi(&host);
  AnswerModal<CFileFormatOptions_dlg>([](CFileFormatOptions_dlg& d) {
    // Making the item current works in a collapsed tree too, so nothing needs expanding here as it
    // does for mouse clicks.
    d.Tree()->setCurrentItem(d.FindItem({"Project maps", "Water map", "TIF"}));
    QTest::mouseClick(d.UseButton(), Qt::LeftButton);
    d.accept();
  });
  CFileCmdProjectStub project;
  EXPECT_TRUE(OnFilePreferences(&project));
  InstallGuiHostUi(nullptr);
  ASSERT_NE(wm->GetFormat(), nullptr);
  EXPECT_EQ(wm->GetFormat()->As<CFileConfig>()->FileExt, "tif");
  // Taken after the command has returned and held to the end of the test, so both the lookup and
  // the reading of the flag happen under it.
  CSettingsTree::CLock lock(*GetSettingsTree());
  EXPECT_TRUE(GetSettingsTree()->AppVarList.Find("Formats.Project maps.Water map.TIF")->As<CFileConfig>()->Active);
  // The stub records what is asked of the project; this command must get by without any such call.
  EXPECT_TRUE(project.calls.empty());
}

}  // namespace
}  // namespace vorn
