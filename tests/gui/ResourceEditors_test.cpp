// The climate, land-type and material dialogs offscreen: list rows and
// button states, what Cancel leaves, tab changes, the manager's minimum
// size, the busy guard of the managers' OK and the guarded Manager button.
#include "dialogs/ui/ResourceEditors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "app/ui/GuiHostUi.h"
#include "core/VarFactory.h"
#include "dialogs/resources/ClimateRules.h"
#include "dialogs/ui/ClimateDlgs.h"
#include "dialogs/ui/LandTypeEdit_dlg.h"
#include "dialogs/ui/MaterialDlgs.h"
#include "dialogs/ui/SmallDialogs.h"
#include "dialogs/vareditor/VarEditor.h"
#include "gui/ModalAnswer.h"
#include "project/calcthread/CalcJobs.h"
#include "project/resources/ClimateFile.h"
#include "support/app/ResourceEditorFixture.h"

namespace vorn {
namespace {

// The texts include the leading "<< new ... >>" entry, so the first real resource is at row 1.
std::vector<std::string> Rows(const QListWidget* list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
  return rows;
}

std::string FileText(const std::string& path) {
  // Binary mode keeps line ends as they are, which makes the comparison byte for byte. A file that
  // cannot be opened gives an empty text, so callers assert that saving worked before they
  // compare.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using ClimateManagerGui = ResourceEditorTest;

TEST_F(ClimateManagerGui, RowsAndButtonsFollowTheSelection) {
  AddAppClimate("Alpine");
  AddAppClimate("Desert");
  CClimateManager_dlg dlg;
  dlg.show();
  EXPECT_EQ(Rows(dlg.List()), (std::vector<std::string>{"<< new climate >>", "Alpine", "Desert"}));
  EXPECT_EQ(dlg.List()->currentRow(), 0);
  EXPECT_EQ(dlg.NewCopyButton()->text(), "Create");
  EXPECT_FALSE(dlg.EditButton()->isEnabled());
  EXPECT_FALSE(dlg.RemoveButton()->isEnabled());
  // Go! waits for a calculation.
  EXPECT_EQ(dlg.CalcCombo()->currentText(), "Calculate...");
  EXPECT_FALSE(dlg.GoButton()->isEnabled());
  // Entry 0 is the "Calculate..." prompt and not a calculation. Go! must follow the choice both
  // ways: enabled on entry 3, disabled again on 0.
  dlg.CalcCombo()->setCurrentIndex(3);
  EXPECT_TRUE(dlg.GoButton()->isEnabled());
  dlg.CalcCombo()->setCurrentIndex(0);
  EXPECT_FALSE(dlg.GoButton()->isEnabled());
  dlg.List()->setCurrentRow(1);
  EXPECT_EQ(dlg.NewCopyButton()->text(), "Copy");
  EXPECT_TRUE(dlg.EditButton()->isEnabled());
  // Row 1 is the first climate. Row 0 above it is the create entry, so there is no place to move
  // up to; in the same way row 2, the last, cannot move down.
  EXPECT_FALSE(dlg.UpButton()->isEnabled());
  EXPECT_TRUE(dlg.DnButton()->isEnabled());
  dlg.List()->setCurrentRow(2);
  EXPECT_TRUE(dlg.UpButton()->isEnabled());
  EXPECT_FALSE(dlg.DnButton()->isEnabled());
  dlg.reject();
}

TEST_F(ClimateManagerGui, RemovingTheFirstClimateSelectsRowZero) {
  AddAppClimate("Alpine");
  AddAppClimate("Desert");
  CClimateManager_dlg dlg;
  dlg.show();
  dlg.List()->setCurrentRow(1);
  QTest::mouseClick(dlg.RemoveButton(), Qt::LeftButton);
  // No answer is queued, so the removal goes ahead on the recorder's default reply to the
  // question.
  EXPECT_EQ(rec->Queries(), Msgs{"Are you sure you want to delete 'Alpine'?"});
  EXPECT_EQ(Rows(dlg.List()), (std::vector<std::string>{"<< new climate >>", "Desert"}));
  // Desert has moved up into row 1, but the selection goes to the create entry, and the buttons
  // must follow it.
  EXPECT_EQ(dlg.List()->currentRow(), 0);
  EXPECT_EQ(dlg.NewCopyButton()->text(), "Create");
  EXPECT_FALSE(dlg.EditButton()->isEnabled());
  EXPECT_FALSE(dlg.RemoveButton()->isEnabled());
  // Cancel: the application keeps both.
  dlg.reject();
  // The dialog removes from its own list; the application's list would change on OK, which never
  // comes here.
  EXPECT_EQ(App().GetClimateCount(), 2);
}

TEST_F(ClimateManagerGui, CopyTwiceGivesUniqueNamesAfterTheEditorsOk) {
  AddAppClimate("Alpine");
  CClimateManager_dlg dlg;
  dlg.show();
  for (int i = 0; i < 2; ++i) {
    // The new copy is selected after each round, so Alpine has to be chosen again. Without this
    // the second round would copy the copy.
    dlg.List()->setCurrentRow(1);
    AnswerModal<CClimateEditor_dlg>([i](CClimateEditor_dlg& ed) {
      // Both rounds offer the same name, even when "Alpine (copy)" is already in the list. The
      // name is made unique after the editor's OK, which turns the second one into "Alpine
      // (copy)-2".
      EXPECT_EQ(ed.NameEdit()->text(), "Alpine (copy)");
      EXPECT_EQ(ed.FileEdit()->text(), "");
      // The copy starts without a file name, so each round supplies its own: copy0, then copy1.
      ed.FileEdit()->setText(QStringLiteral("copy%1").arg(i));
      ed.accept();
    });
    QTest::mouseClick(dlg.NewCopyButton(), Qt::LeftButton);
  }
  EXPECT_EQ(Rows(dlg.List()),
            (std::vector<std::string>{"<< new climate >>", "Alpine", "Alpine (copy)", "Alpine (copy)-2"}));
  EXPECT_EQ(dlg.List()->currentRow(), 3);
  dlg.reject();
}

TEST_F(ClimateManagerGui, EmptyListOkReportsAndStaysOpen) {
  CClimateManager_dlg dlg;
  dlg.show();
  EXPECT_EQ(Rows(dlg.List()), std::vector<std::string>{"<< new climate >>"});
  QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
  EXPECT_TRUE(dlg.isVisible());
  // 0 is also the value before a dialog has finished, so this shows that OK did not accept; the
  // visibility check above shows that the dialog is still open.
  EXPECT_EQ(dlg.result(), 0);
  EXPECT_TRUE(rec->HasError("climate list is empty! (cannot proceed)"));
  dlg.reject();
}

// The busy guard: OK while a job runs frees nothing and keeps the dialog.
TEST_F(ClimateManagerGui, OkWhileBusyKeepsTheDialogAndTheLists) {
  AddAppClimate("Alpine");
  ASSERT_TRUE(group->AddClimate("Alpine"));
  CClimate* before = nullptr;
  ASSERT_TRUE(App().GetClimate(0, &before));
  {
    // The guard lives in an inner block and the dialog is declared after it, so the project stays
    // busy for the dialog's whole life and is released before the last count.
    CBusyProject busy(group);
    CClimateManager_dlg dlg;
    dlg.show();
    dlg.List()->setCurrentRow(1);
    QTest::mouseClick(dlg.RemoveButton(), Qt::LeftButton);
    QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(rec->Notes(), Msgs{kBusyCalculating});
    CClimate* now = nullptr;
    ASSERT_TRUE(App().GetClimate(0, &now));
    // Comparing addresses shows that the application still holds the same object and not an equal
    // replacement. Pointers held by a running job would break if OK swapped the list.
    EXPECT_EQ(now, before);
    EXPECT_EQ(now->m_Name, "Alpine");
    EXPECT_EQ(ProjectClimates(), std::vector<std::string>{"Alpine"});
    dlg.reject();
  }
  EXPECT_EQ(App().GetClimateCount(), 1);
}

// The folder browser answers with a folder.
struct SFolderHost : CHeadlessUi {
  std::string folder, file;
  bool ChooseFile(bool, const std::string&, const std::string&, const std::string&, const std::string&,
                  std::string& chosen) override {
    chosen = file;
    // An empty file name plays the user's Cancel. ChooseFolder has no such case and reports a
    // choice every time.
    return !file.empty();
  }
  bool ChooseFolder(const std::string&, std::string& chosen) override {
    chosen = folder;
    return true;
  }
};

TEST_F(ClimateManagerGui, ScanOffersOnlyUnknownClimateFiles) {
  CClimate* alpine = AddAppClimate("Alpine");
  // Saved so that the folder contains a file whose climate is already in the list. The first scan
  // must then pass without a question and without a note.
  ASSERT_TRUE(SaveCLI_XML(alpine->m_FileName, alpine));
  SFolderHost host;
  host.folder = res + "/Climates";
  SetHostUi(&host);
  CClimateManager_dlg dlg;
  dlg.show();
  dlg.OnScanFolder();
  EXPECT_TRUE(rec->Queries().empty());
  EXPECT_TRUE(rec->Notes().empty());
  // A new file: asked about, loaded on Yes.
  CClimate steppe;
  steppe.m_Name = "Steppe";
  steppe.AddLandType("Grass");
  ASSERT_TRUE(SaveCLI_XML(res + "/Climates/steppe.cli.xml", &steppe));
  // The reply is queued before the scan because the question is asked, and has to be answered,
  // inside that call.
  rec->QueueAnswer(IDYES);
  dlg.OnScanFolder();
  EXPECT_EQ(rec->Queries(), Msgs{"Found new climate 'Steppe'. Load?"});
  EXPECT_EQ(Rows(dlg.List()), (std::vector<std::string>{"<< new climate >>", "Alpine", "Steppe"}));
  // An empty folder.
  host.folder = fx->Root() + "/nothing";
  dlg.OnScanFolder();
  // The note appears for a folder without climate files, not for one whose files are already
  // known. Exact equality also shows that the two earlier scans left no note.
  EXPECT_EQ(rec->Notes(), Msgs{"No new climates found"});
  dlg.reject();
  // host is a local object, so the global pointer is cleared before it goes out of scope.
  SetHostUi(nullptr);
}

TEST_F(ClimateManagerGui, UnreadableClimateFileIsRefusedAndTheListStays) {
  AddAppClimate("Alpine");
  SFolderHost host;
  host.file = res + "/Climates/broken.cli.xml";
  // The text breaks off inside a quoted attribute, so it cannot be parsed as XML. The temporary
  // stream closes at the end of the statement, and the file is complete before the dialog reads
  // it.
  std::ofstream(host.file) << "<varlist name=\"Broken";
  SetHostUi(&host);
  CClimateManager_dlg dlg;
  dlg.show();
  dlg.OnBnClickedLoadButton();
  EXPECT_EQ(rec->Notes(), Msgs{"Error loading climate file"});
  EXPECT_EQ(Rows(dlg.List()), (std::vector<std::string>{"<< new climate >>", "Alpine"}));
  EXPECT_TRUE(dlg.isVisible());
  dlg.reject();
  SetHostUi(nullptr);
  EXPECT_EQ(App().GetClimateCount(), 1);
}

using ClimateEditorGui = ResourceEditorTest;

TEST_F(ClimateEditorGui, DisablingLandTypeTwoCommentsItOut) {
  CClimate* c = AddAppClimate("Alpine");
  c->AddLandType("Rock");
  CClimateEditor_dlg dlg;
  ASSERT_TRUE(dlg.AttachCli(c));
  dlg.show();
  // Grass comes with the climate the fixture makes; Rock was added above. The number in each text
  // equals its list row.
  EXPECT_EQ(Rows(dlg.List()), (std::vector<std::string>{"<< new land type >>", "1: Grass", "2: Rock"}));
  dlg.List()->setCurrentRow(2);
  EXPECT_EQ(dlg.EnableButton()->text(), "Disable");
  QTest::mouseClick(dlg.EnableButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.List()->item(2)->text(), "2: /* Rock */");
  // The button names what a click would do next, so it changes together with the row's text.
  EXPECT_EQ(dlg.EnableButton()->text(), "Enable");
  dlg.reject();
}

TEST_F(ClimateEditorGui, CancelAfterAddingEditingAndDeletingLeavesTheClimate) {
  CClimate* c = AddAppClimate("Alpine");
  c->AddLandType("Rock");
  const std::string before = fx->Root() + "/before.cli.xml", after = fx->Root() + "/after.cli.xml";
  // Written before the editor is attached. Comparing two saved files covers whatever the format
  // stores, so the test needs no list of fields.
  ASSERT_TRUE(SaveCLI_XML(before, c));
  CClimateEditor_dlg dlg;
  ASSERT_TRUE(dlg.AttachCli(c));
  dlg.show();
  // Add "Scree": the name prompt, then the land-type editor at once.
  AnswerModal<CTextEdit_dlg>([](CTextEdit_dlg& p) {
    p.LineEdit()->setText(QStringLiteral("Scree"));
    // The answer for the land-type editor is registered before OK is clicked, because that click
    // leads straight on to the editor.
    AnswerModal<CLandTypeEdit_dlg>([](CLandTypeEdit_dlg& ed) { ed.accept(); });
    p.OkButton()->click();
  });
  dlg.List()->setCurrentRow(0);
  QTest::mouseClick(dlg.AddCopyButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.List()->item(3)->text(), "3: Scree");
  // Edit Grass: base score through the General tab's name.
  dlg.List()->setCurrentRow(1);
  AnswerModal<CLandTypeEdit_dlg>([](CLandTypeEdit_dlg& ed) {
    // The tab is chosen before the pane is fetched. Pane() gives the current tab's pane, and the
    // cast is valid just for the General one.
    ed.Tabs()->setCurrentIndex(0);
    auto* pane = static_cast<CLandTypePane1_dlg*>(ed.Pane());
    pane->m_name->setText(QStringLiteral("Meadow"));
    ed.accept();
  });
  QTest::mouseClick(dlg.EditButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.List()->item(1)->text(), "1: Meadow");
  dlg.List()->setCurrentRow(2);
  QTest::mouseClick(dlg.DeleteButton(), Qt::LeftButton);
  // The list is numbered again after the deletion: Scree was "3: Scree" and becomes "2: Scree".
  EXPECT_EQ(Rows(dlg.List()), (std::vector<std::string>{"<< new land type >>", "1: Meadow", "2: Scree"}));
  dlg.reject();
  ASSERT_TRUE(SaveCLI_XML(after, c));
  EXPECT_EQ(FileText(after), FileText(before));
}

TEST_F(ClimateEditorGui, OkCompletesTheFileNameIntoTheAttachedClimate) {
  CClimate* c = AddAppClimate("Alpine");
  CClimateEditor_dlg dlg;
  ASSERT_TRUE(dlg.AttachCli(c));
  dlg.show();
  dlg.FileEdit()->setText(QStringLiteral("terrain"));
  dlg.NameEdit()->setText(QString());
  dlg.accept();
  // A refused OK leaves the dialog open with the typed file name in place. The second accept still
  // finds "terrain" and completes it to the climates folder plus "terrain.cli.xml".
  EXPECT_EQ(rec->Notes(), Msgs{"Please specify a climate name"});
  EXPECT_TRUE(dlg.isVisible());
  dlg.NameEdit()->setText(QStringLiteral("Terrain"));
  dlg.accept();
  EXPECT_EQ(c->m_FileName, res + "/Climates/terrain.cli.xml");
  EXPECT_EQ(c->m_Name, "Terrain");
}

TEST_F(ClimateEditorGui, AddedLandTypeIsSavedWithItsNameAfterOk) {
  CClimate* c = AddAppClimate("Alpine");
  CClimateEditor_dlg dlg;
  ASSERT_TRUE(dlg.AttachCli(c));
  dlg.show();
  // "grass" is taken (ignoring case): the prompt comes again.
  AnswerModal<CTextEdit_dlg>([](CTextEdit_dlg& p) {
    p.LineEdit()->setText(QStringLiteral("grass"));
    // Registered before OK is clicked, as the second prompt opens in response to the refused name.
    // The prompt must offer the refused text again so that it can be corrected.
    AnswerModal<CTextEdit_dlg>([](CTextEdit_dlg& again) {
      EXPECT_EQ(again.LineEdit()->text(), "grass");
      again.LineEdit()->setText(QStringLiteral("Scree"));
      AnswerModal<CLandTypeEdit_dlg>([](CLandTypeEdit_dlg& ed) { ed.accept(); });
      again.OkButton()->click();
    });
    p.OkButton()->click();
  });
  dlg.List()->setCurrentRow(0);
  QTest::mouseClick(dlg.AddCopyButton(), Qt::LeftButton);
  EXPECT_EQ(rec->Notes(), Msgs{"This name is already in use"});
  dlg.accept();
  ASSERT_TRUE(SaveCLI_XML(c->m_FileName, c));
  CClimate back;
  ASSERT_TRUE(LoadCLI_XML(c->m_FileName, &back, false));
  // The count is one more than the two land types the editor lists, Grass and Scree. Scree is
  // therefore at index 2, the same number as its list row.
  ASSERT_EQ(back.GetLandTypeCount(), 3);
  CLandType* lt = nullptr;
  ASSERT_TRUE(back.GetLandType(2, &lt));
  EXPECT_EQ(lt->m_Name, "Scree");
}

// The variable editor's slots open these editors.
TEST_F(ClimateEditorGui, VariableEditorOpensTheClimateAndLandTypeEditors) {
  InstallResourceEditors();
  CVarList list;
  CClimate* climate = nullptr;
  // CreateData hands back a pointer to the list's own climate. The edit made through
  // list.Find("c") is therefore visible through it below.
  ASSERT_TRUE(list.CreateData(VarID_Climate, "c", &climate));
  climate->m_FileName = "/x/c.cli.xml";
  AnswerModal<CClimateEditor_dlg>([](CClimateEditor_dlg& ed) {
    ed.NameEdit()->setText(QStringLiteral("Edited"));
    ed.accept();
  });
  CGuiHostUi gui;
  SetHostUi(&gui);
  EXPECT_TRUE(CHostUiCall().Dialogs().VarUI_EditVar(list.Find("c"), nullptr, nullptr));
  EXPECT_EQ(climate->m_Name, "Edited");
  SetHostUi(nullptr);
  // The editors are registered globally. Removing them keeps them from reaching later tests, and
  // the null slot proves that they are gone.
  RemoveResourceEditors();
  EXPECT_EQ(VARFAC_GetEditor(VarID_Climate), nullptr);
}

using LandTypeGui = ResourceEditorTest;

TEST_F(LandTypeGui, GeneralParametersGeneralKeepsNameAndLimits) {
  CLandType lt;
  lt.m_Name = "Grass";
  App().Settings().SetAppValueT<int32_t>("Local.UI.Dialogs.LandTypeEdit.LastPaneID", 0);
  AnswerModal<CLandTypeEdit_dlg>([](CLandTypeEdit_dlg& ed) {
    ASSERT_EQ(ed.Tabs()->currentIndex(), 0);
    static_cast<CLandTypePane1_dlg*>(ed.Pane())->m_name->setText(QStringLiteral("Meadow"));
    ed.Tabs()->setCurrentIndex(1);
    auto* p2 = static_cast<CLandTypePane2_dlg*>(ed.Pane());
    p2->m_minFlag->setChecked(true);
    // The pane shows a limit and a ramp width, while the land type stores both ends of the ramp.
    // Limit 100 with ramp 20 gives m_MinAlt1 = 100 - 20 = 80 and m_MinAlt2 = 100.
    p2->m_minLimit->setText(QStringLiteral("100"));
    p2->m_minRamp->setText(QStringLiteral("20"));
    // Gradient -5 %: stored at once, slider 47; base score -5 is refused.
    p2->m_edit[1]->setText(QStringLiteral("-5"));
    EXPECT_EQ(p2->m_slider[1]->value(), 47);
    const int baseBefore = p2->m_slider[0]->value();
    p2->m_edit[0]->setText(QStringLiteral("-5"));
    // A refused text moves nothing: the slider keeps its position and the field turns red. The
    // gradient accepts the same -5, so the permitted range depends on the row.
    EXPECT_EQ(p2->m_slider[0]->value(), baseBefore);
    EXPECT_EQ(p2->m_edit[0]->palette().color(QPalette::Base), QColor(255, 0, 0));
    // A valid value replaces the refused one before the tab changes. 100 per cent is stored as
    // 1.0, as -5 per cent is stored as -0.05.
    p2->m_edit[0]->setText(QStringLiteral("100"));
    ed.Tabs()->setCurrentIndex(0);
    EXPECT_EQ(static_cast<CLandTypePane1_dlg*>(ed.Pane())->m_name->text(), "Meadow");
    ed.Tabs()->setCurrentIndex(1);
    // The pane is fetched again after the tab changes, so the checks do not depend on the earlier
    // pointer still being valid.
    p2 = static_cast<CLandTypePane2_dlg*>(ed.Pane());
    EXPECT_EQ(p2->m_minLimit->text(), "100.0");
    EXPECT_EQ(p2->m_minRamp->text(), "20.00");
    ed.reject();
  });
  CLandTypeEdit_dlg dlg;
  dlg.AttachLandType(&lt);
  dlg.exec();
  // The dialog was left by reject, yet the edits are in lt: this editor writes to the attached
  // land type and does not take changes back. Undoing them is up to the caller, as the climate
  // editor's Cancel test shows.
  EXPECT_EQ(lt.m_Name, "Meadow");
  EXPECT_FLOAT_EQ(lt.m_MinAlt1, 80);
  EXPECT_FLOAT_EQ(lt.m_MinAlt2, 100);
  EXPECT_TRUE(lt.m_MinAltFlag);
  EXPECT_FLOAT_EQ(lt.m_Grad, -0.05f);
  EXPECT_FLOAT_EQ(lt.m_BaseProb, 1.0f);
  int32_t last = -1;
  EXPECT_TRUE(App().Settings().AppVarList.GetValueA("Local.UI.Dialogs.LandTypeEdit.LastPaneID", last));
  // The last tab is remembered after a reject as well. last starts at -1 so that a failed read
  // cannot pass for tab 1.
  EXPECT_EQ(last, 1);
}

TEST_F(LandTypeGui, AppearanceListsMaterialsAndItsManagerButtonKeepsExceptionsIn) {
  AddAppMaterial("Rock");
  AddAppMaterial("Sand");
  CLandType lt;
  lt.m_MaterialName = "Sand";
  App().Settings().SetAppValueT<int32_t>("Local.UI.Dialogs.LandTypeEdit.LastPaneID", 2);
  // The pane has to catch this exception itself, since Qt does not support exceptions passing
  // through its event handling. The return type is spelled out because a body that only throws
  // would be deduced as void.
  SetMaterialManagerRunner([](QWidget*) -> bool { throw std::runtime_error("broken"); });
  AnswerModal<CLandTypeEdit_dlg>([](CLandTypeEdit_dlg& ed) {
    auto* p3 = static_cast<CLandTypePane3_dlg*>(ed.Pane());
    ASSERT_NE(p3, nullptr);
    // Rock, Sand and the "[None selected]" entry. Choosing that entry below must store an empty
    // material name and not its text.
    EXPECT_EQ(p3->m_material->count(), 3);
    EXPECT_EQ(p3->m_material->itemText(0), "[None selected]");
    EXPECT_EQ(p3->m_material->currentText(), "Sand");
    for (QPushButton* b : p3->findChildren<QPushButton*>())
      if (b->text() == "Manager...") QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(p3->m_material->count(), 3);  // refilled all the same
    p3->m_material->setCurrentIndex(0);
    ed.accept();
  });
  CLandTypeEdit_dlg dlg;
  dlg.AttachLandType(&lt);
  EXPECT_EQ(dlg.exec(), QDialog::Accepted);
  // The runner is global, so the throwing one is taken out before other tests can meet it.
  SetMaterialManagerRunner(nullptr);
  EXPECT_EQ(rec->Notes(), Msgs{"CLandTypePane3_dlg::OnBnClickedMatmanagerButton exception"});
  EXPECT_TRUE(rec->HasLog("OnMaterialManager (CMainFrame)"));
  EXPECT_EQ(lt.m_MaterialName, "");
}

TEST_F(LandTypeGui, NoLandTypeAttachedShowsTheNotice) {
  AnswerModal<CLandTypeEdit_dlg>([](CLandTypeEdit_dlg& ed) { ed.accept(); });
  CLandTypeEdit_dlg dlg;
  // The registered answer asks for accept, but without a land type the result must still be
  // Rejected.
  EXPECT_EQ(dlg.exec(), QDialog::Rejected);
  EXPECT_EQ(rec->Notes(), Msgs{"CLandTypeEdit_dlg::OnInitDialog error: no land type attached"});
}

using MaterialGui = ResourceEditorTest;

TEST_F(MaterialGui, ManagerStopsAt300By300) {
  CMaterialManager_dlg dlg;
  dlg.show();
  // resize() is held to the widget's minimum size, so the request for 120 by 90 must end at 300 or
  // more each way. The later 410 by 330 is above the limit and is taken as given.
  dlg.resize(120, 90);
  EXPECT_GE(dlg.width(), 300);
  EXPECT_GE(dlg.height(), 300);
  EXPECT_EQ(Rows(dlg.List()), std::vector<std::string>{"<< new material >>"});
  EXPECT_EQ(dlg.CreateButton()->text(), "Create");
  dlg.resize(410, 330);
  dlg.reject();
  // The size is kept for the next opening.
  CMaterialManager_dlg again;
  // The second dialog is never shown, so the stored size must already be applied in its
  // constructor.
  EXPECT_EQ(again.width(), 410);
  EXPECT_EQ(again.height(), 330);
  again.reject();
}

TEST_F(MaterialGui, ManagerOkWhileBusyStaysOpen) {
  AddAppMaterial("Rock");
  CBusyProject busy(group);
  CMaterialManager_dlg dlg;
  dlg.show();
  dlg.List()->setCurrentRow(1);
  // Removing through the model leaves out the confirmation question. FillList then brings the rows
  // up to date and selects the create entry.
  dlg.Model().Remove(1);
  dlg.FillList(0);
  dlg.accept();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(rec->Notes(), Msgs{kBusyCalculating});
  // The removal stays in the dialog's model. OK would carry it over to the application, and the
  // busy guard stops that.
  EXPECT_EQ(App().GetMaterialCount(), 1);
  dlg.reject();
}

TEST_F(MaterialGui, EditUiOpensTheEditorOnceInstalled) {
  CMaterial m;
  m.m_Name = "Rock";
  EXPECT_FALSE(m.EditUI());  // headless: no editor
  CGuiHostUi gui;
  InstallGuiHostUi(&gui);
  AnswerModal<CMaterialEditor_dlg>([](CMaterialEditor_dlg& ed) {
    EXPECT_EQ(ed.NameEdit()->text(), "Rock");
    ed.NameEdit()->setText(QStringLiteral("Granite"));
    ed.FileEdit()->setText(QStringLiteral("granite.mat.xml"));
    ed.accept();
  });
  EXPECT_TRUE(m.EditUI());
  // gui is a local object, so it is uninstalled before the test returns and the global pointer
  // would be left dangling.
  InstallGuiHostUi(nullptr);
  EXPECT_EQ(m.m_Name, "Granite");
  EXPECT_EQ(m.m_FileName, "granite.mat.xml");
}

TEST_F(MaterialGui, UnreadableNumberKeepsTheEditorOpen) {
  CMaterial m;
  m.m_Name = "Rock";
  m.m_FileName = "rock.mat.xml";
  CMaterialEditor_dlg dlg;
  ASSERT_TRUE(dlg.AttachMaterial(&m));
  dlg.show();
  // The field is found by the text it shows, 0.2, which is the specular strength of a new
  // material. Another field showing 0.2 would be changed too, so a new default of that value would
  // upset this test.
  for (QLineEdit* e : dlg.findChildren<QLineEdit*>())
    if (e->text() == "0.2") e->setText(QStringLiteral("lots"));  // specular strength
  dlg.accept();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(rec->Notes(), Msgs{"Please enter a number."});
  dlg.NameEdit()->setText(QString());
  for (QLineEdit* e : dlg.findChildren<QLineEdit*>())
    if (e->text() == "lots") e->setText(QStringLiteral("0.5"));
  dlg.accept();
  EXPECT_TRUE(dlg.isVisible());
  // The notes accumulate, so back() picks the one from the second OK. The number is readable by
  // then and the empty name is what stops the commit.
  EXPECT_EQ(rec->Notes().back(), "Please enter a name for the material.");
  dlg.reject();
  EXPECT_EQ(m.m_Name, "Rock");
  // The second OK had a readable 0.5 and was refused for the name alone. The material still has
  // 0.2, so nothing is written until all checks have passed.
  EXPECT_FLOAT_EQ(m.m_SpecStrength, 0.2f);
}

TEST_F(MaterialGui, EditorLayersAndCancelLeaveTheMaterial) {
  CMaterial m;
  m.m_Name = "Rock";
  m.AddLayer()->m_TexFileName = "rock.png";
  CMaterialEditor_dlg dlg;
  ASSERT_TRUE(dlg.AttachMaterial(&m));
  dlg.show();
  EXPECT_EQ(Rows(dlg.Layers()), (std::vector<std::string>{"<< new texture layer >>", "1: TX=\"rock.png\""}));
  // Create: the layer editor is cancelled, the layer stays.
  AnswerModal<CTexLayerEdit_dlg>([](CTexLayerEdit_dlg& ed) {
    ed.BumpWeightEdit()->setText(QStringLiteral("-1"));
    ed.accept();  // refused
    EXPECT_TRUE(ed.isVisible());
    // The refused OK leaves the layer editor running, so it needs the reject to return to
    // OnCreateCopy.
    ed.reject();
  });
  dlg.Layers()->setCurrentRow(0);
  dlg.OnCreateCopy();
  EXPECT_EQ(rec->Notes(), Msgs{"Texture weighting must be greater than or equal to zero."});
  // The create entry, rock.png and the new layer. Cancelling the layer editor drops its edits, not
  // the layer that was created for it.
  EXPECT_EQ(dlg.Layers()->count(), 3);
  dlg.Layers()->setCurrentRow(1);
  dlg.OnRemoveLayer();
  EXPECT_EQ(dlg.Layers()->currentRow(), 0);
  dlg.reject();
  // The dialog added one layer and removed the original, and neither reached m. The assertion also
  // protects the index used on the next line.
  ASSERT_EQ(m.GetLayerCount(), 1);
  EXPECT_EQ(m.m_Layers[0]->m_TexFileName, "rock.png");
}

}  // namespace
}  // namespace vorn
