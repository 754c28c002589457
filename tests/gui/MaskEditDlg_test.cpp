// The mask editor offscreen: the pane it opens on, a pane that refuses to
// be left, the saved name and the questions of OK, Cancel's way out, and
// the land-type selector's exact matches.
#include "dialogs/ui/MaskEditDlg.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/VornApp.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "gui/ModalAnswer.h"
#include "platform/MsgBox.h"
#include "project/resources/Climate.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Drives the mask editor and its land-type selector and checks three separate states: the mask the
// caller attached, the working copy the dialog edits, and the file in the masks folder. A test
// stores the pane to open on, queues a lambda with AnswerModal and calls RunMaskEditor, which
// blocks until the lambda ends the dialog. OK writes the file and copies the working mask back to
// the caller; Cancel leaves the attached mask as it was, though a file already written by Save As
// stays. Files are compared as raw bytes before and after to show that they were not touched.
// Questions are answered from a queue in the recorder, which has to be filled before the dialog
// asks.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Retype(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Gives each test its own application, an empty climate list and a masks folder under the
// fixture's root, so that files and names from elsewhere cannot affect the results.
class MaskEditDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx = std::make_unique<CAppFixture>(false);
    ASSERT_TRUE(fx->App().InitInstance(true));
    // Resources of this test's own: no shipped mask or climate shows through.
    GetSettingsTree()->DeleteAppVar("Paths.Vorn.Resources");
    ASSERT_TRUE(GetSettingsTree()->SetAppValueT<std::string>("Paths.Vorn.Resources", fx->Root() + "/res"));
    while (fx->App().GetClimateCount() > 0) fx->App().DeleteClimate(0);
    rec = std::make_unique<CReportRecorder>();
    // Asked for only after the resource path has been redirected, so that the folder belongs to
    // this test.
    folder = GetMasksFolder();
    ASSERT_FALSE(folder.empty());
    fs::create_directories(folder);
  }
  void TearDown() override {
    // Taken down in reverse order of SetUp: the recorder goes while the application still exists.
    rec.reset();
    fx.reset();
  }
  static void SetLastPane(int v) { GetSettingsTree()->SetAppValueT("Local.UI.Dialogs.MaskEdit.LastPaneID", int32_t(v)); }
  static int LastPane() {
    int32_t v = -99;
    GetSettingsTree()->GetAppValueT("Local.UI.Dialogs.MaskEdit.LastPaneID", v);
    return v;
  }
  std::unique_ptr<CAppFixture> fx;
  std::unique_ptr<CReportRecorder> rec;
  std::string folder;
};

TEST_F(MaskEditDlgTest, OpensOnTheStoredPaneAndNoneOutsideTheTabs) {
  CMaskGen mask;
  SetLastPane(3);
  int shown = -1;
  QString tab;
  AnswerModal<CMaskEditDlg>([&](CMaskEditDlg& d) {
    shown = d.CurrentPane();
    tab = d.Tabs()->tabText(d.Tabs()->currentIndex());
    d.reject();
  });
  EXPECT_FALSE(RunMaskEditor(nullptr, &mask));
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(tab, "Salinity");
  EXPECT_EQ(LastPane(), 3);
  EXPECT_TRUE(GetSettingsTree()->AppVarExists("Local.UI.Dialogs.MaskEdit.x0"));
  // The panes are numbered 0 to 4, so 7 names none. The editor still opens but reports -1 as its
  // current pane.
  SetLastPane(7);
  AnswerModal<CMaskEditDlg>([&](CMaskEditDlg& d) {
    shown = d.CurrentPane();
    d.reject();
  });
  EXPECT_FALSE(RunMaskEditor(nullptr, &mask));
  EXPECT_EQ(shown, -1);
}

TEST_F(MaskEditDlgTest, AnInvalidPaneKeepsItsTabAndShowsTheCorrection) {
  CMaskGen mask;
  SetLastPane(0);
  int after = -1;
  QString min, max;
  AnswerModal<CMaskEditDlg>([&](CMaskEditDlg& d) {
    auto* pane = static_cast<CMaskEditPane_dlg*>(d.Pane(0));
    pane->MinBox()->click();
    pane->MaxBox()->click();
    Retype(pane->MinEdit(), "100");
    Retype(pane->MaxEdit(), "50");
    // Leaving a pane validates it. With minimum 100 and maximum 50 the tab bar goes back to index
    // 0, and the two values are swapped to 50 and 100 for the user to check.
    d.Tabs()->setCurrentIndex(1);
    after = d.Tabs()->currentIndex();
    min = pane->MinEdit()->text();
    max = pane->MaxEdit()->text();
    d.reject();
  });
  RunMaskEditor(nullptr, &mask);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(min, "50");
  EXPECT_EQ(max, "100");
  EXPECT_TRUE(rec->HasNote("Invalid parameter: Maximum must be greater than minimum!"));
  EXPECT_FALSE(mask.m_AltRange.MinFlag) << "Cancel leaves the attached mask";
}

TEST_F(MaskEditDlgTest, OkOnANewMaskAsksAndNoSavesNothing) {
  CMaskGen mask;
  bool open = false;
  rec->QueueAnswer(IDNO);
  AnswerModal<CMaskEditDlg>([&](CMaskEditDlg& d) {
    // The mask has no name, so OK asks first. The queued No returns to the open dialog, and
    // reject() is then needed to end the loop.
    d.OnOk();
    open = d.isVisible();
    d.reject();
  });
  RunMaskEditor(nullptr, &mask);
  EXPECT_TRUE(open);
  ASSERT_EQ(rec->Queries().size(), 1u);
  EXPECT_EQ(rec->Queries()[0], "Save mask?");
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(MaskEditDlgTest, OkSavesUnderTheMaskNameAndCopiesBack) {
  CMaskGen mask;
  mask.m_Name = "terrain.txt";
  SetLastPane(1);
  AnswerModal<CMaskEditDlg>([&](CMaskEditDlg& d) {
    auto* pane = static_cast<CMaskEditPane_dlg*>(d.Pane(1));
    pane->MaxBox()->click();
    Retype(pane->MaxEdit(), "90");
    d.OnOk();
  });
  EXPECT_TRUE(RunMaskEditor(nullptr, &mask));
  // The extension is replaced, not added to: "terrain.txt" becomes "terrain.mask.xml", and the new
  // name reaches the caller's mask as well.
  EXPECT_EQ(mask.m_Name, "terrain.mask.xml");
  EXPECT_TRUE(mask.m_GradRange.MaxFlag);
  ASSERT_TRUE(fs::exists(folder + "/terrain.mask.xml"));
  CMaskGen back;
  ASSERT_TRUE(back.LoadFile(folder + "/terrain.mask.xml"));
  EXPECT_FLOAT_EQ(back.m_GradRange.Max, mask.m_GradRange.Max);
  // The gradient is kept as a tangent, and the typed 90 is held at 89.9 degrees because the
  // tangent has no value at 90. The result is about 572.5. So close to 90 a more exact pi would
  // shift it by about 0.4, far beyond the tolerance of 0.01, so the short constant has to stay.
  EXPECT_NEAR(back.m_GradRange.Max, std::tan(89.9f / 180.0f * 3.14159f), 1e-2);
}

// my.dunes.mask.xml is saved as my.mask.xml: another mask's file is not
// replaced unasked.
TEST_F(MaskEditDlgTest, OkAsksBeforeTheRenamedMaskReplacesAnotherFile) {
  CMaskGen other;
  // Makes this file differ from one written by a default mask, so that an overwrite would show in
  // the byte comparison.
  other.m_AltRange.Max = 77;
  ASSERT_TRUE(other.SaveFileAs(folder + "/my.mask.xml"));
  const std::string before = ReadAll(folder + "/my.mask.xml");
  CMaskGen mask;
  // The name is cut at its first dot, which leaves "my" and leads to the file of the other mask.
  mask.m_Name = "my.dunes.mask.xml";
  bool open = false;
  rec->QueueAnswer(IDNO);
  AnswerModal<CMaskEditDlg>([&](CMaskEditDlg& d) {
    d.OnOk();
    open = d.isVisible();
    d.reject();
  });
  EXPECT_FALSE(RunMaskEditor(nullptr, &mask));
  EXPECT_TRUE(open);
  ASSERT_EQ(rec->Queries().size(), 1u);
  EXPECT_NE(rec->Queries()[0].find("my.mask.xml' exists already"), std::string::npos);
  EXPECT_EQ(ReadAll(folder + "/my.mask.xml"), before);
}

TEST_F(MaskEditDlgTest, CancelAfterEditsLeavesTheFileAndStoresThePane) {
  CMaskGen mask;
  ASSERT_TRUE(mask.SaveFileAs(folder + "/keep.mask.xml"));
  const std::string before = ReadAll(folder + "/keep.mask.xml");
  SetLastPane(0);
  AnswerModal<CMaskEditDlg>([&](CMaskEditDlg& d) {
    auto* alt = static_cast<CMaskEditPane_dlg*>(d.Pane(0));
    alt->MinBox()->click();
    // Pane 0 holds a valid edit, so this switch goes through. The test then has changes on two
    // panes, and Cancel must drop both.
    d.Tabs()->setCurrentIndex(3);
    static_cast<CMaskEditPane_dlg*>(d.Pane(3))->MaxBox()->click();
    d.reject();
  });
  EXPECT_FALSE(RunMaskEditor(nullptr, &mask));
  EXPECT_FALSE(mask.m_AltRange.MinFlag);
  EXPECT_FALSE(mask.m_SalinRange.MaxFlag);
  EXPECT_EQ(ReadAll(folder + "/keep.mask.xml"), before);
  // The pane stored is the one open at closing, 3, not the 0 it started on, and Cancel stores it
  // too.
  EXPECT_EQ(LastPane(), 3);
}

TEST_F(MaskEditDlgTest, SelectorChecksExactMatchWhileTyping) {
  CClimate* c = nullptr;
  ASSERT_TRUE(fx->App().CreateClimate(&c));
  c->m_Name = "Temperate";
  c->ClearLandTypes();
  // The climate has two land types but the selector lists one: the entry with the invalid name is
  // left out.
  c->AddLandType(kInvalidLandTypeName);
  c->AddLandType("grass");
  bool exact = false, exactAfter = true;
  int typesBefore = 0, typesAfter = -1;
  AnswerModal<CMaskTypeSel_dlg>([&](CMaskTypeSel_dlg& d) {
    QLineEdit* e = d.ClimateCombo()->lineEdit();
    Retype(e, "Temperate");
    exact = d.ExactClimateBox()->isChecked();
    typesBefore = d.TypeCombo()->count();
    // One more letter makes "Temperatex", which matches no climate, so the exact box clears and
    // the type list empties during typing.
    QTest::keyClicks(e, "x");
    exactAfter = d.ExactClimateBox()->isChecked();
    typesAfter = d.TypeCombo()->count();
    // 101 is just over the limit, so OK is refused and the dialog stays open for the next value.
    Retype(d.WeightEdit(), "101");
    d.accept();
    EXPECT_TRUE(d.isVisible());
    Retype(d.WeightEdit(), "37.9");
    d.accept();
  });
  CMaskTypeSel_dlg dlg;
  EXPECT_EQ(dlg.exec(), 1);
  EXPECT_TRUE(exact);
  EXPECT_EQ(typesBefore, 1);
  EXPECT_FALSE(exactAfter);
  EXPECT_EQ(typesAfter, 0);
  EXPECT_TRUE(rec->HasNote("Weighting must be 100 or lower!"));
  // The weight is cut to a whole number, not rounded: 37.9 gives 37.
  EXPECT_FLOAT_EQ(dlg.m_values.weighting, 37);
  // A climate name that matches nothing is still accepted and returned as typed.
  EXPECT_EQ(dlg.m_values.climate, "Temperatex");
}

TEST_F(MaskEditDlgTest, LandTypePaneChangesTheWorkingMaskAtOnce) {
  CMaskGen mask;
  SetLastPane(4);
  std::vector<bool> states;
  int rows = 0;
  AnswerModal<CMaskEditDlg>([&](CMaskEditDlg& d) {
    auto* pane = static_cast<CMaskEditPane5_dlg*>(d.Pane(4));
    // With no rule in the list, buttons 1 to 4 have nothing to act on and are disabled.
    for (int i = 1; i < 5; ++i) states.push_back(pane->Button(i)->isEnabled());
    // Queued inside the running lambda and before OnNew(), because OnNew() opens the selector and
    // blocks until it closes.
    AnswerModal<CMaskTypeSel_dlg>([](CMaskTypeSel_dlg& s) {
      Retype(s.ClimateCombo()->lineEdit(), "Alp");
      s.ModeCombo()->setCurrentIndex(1);
      s.accept();
    });
    pane->OnNew();
    rows = pane->List()->topLevelItemCount();
    EXPECT_EQ(pane->List()->topLevelItem(0)->text(0), "Alp*");
    EXPECT_EQ(pane->List()->topLevelItem(0)->text(3), "Multply");
    // The rule is in the working mask as soon as the selector closes, before any OK. The count of
    // 0 after the editor returns shows that the attached mask is a separate object.
    EXPECT_EQ(d.GetMask().m_LandTypeParams.GetCount(), 1);
    d.reject();
  });
  RunMaskEditor(nullptr, &mask);
  EXPECT_EQ(states, (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(mask.m_LandTypeParams.GetCount(), 0);
}

// The save dialog answered with a chosen path.
class CSavePathScript : public CHeadlessUi {
 public:
  bool ChooseFile(bool open, const std::string&, const std::string& initialPath, const std::string& filter,
                  const std::string& defExt, std::string& chosen) override {
    // True only if this was a save request with exactly this filter and extension, so one flag
    // covers all three.
    asked = !open && filter == "Mask files (*.mask.xml)|*.mask.xml|" && defExt == "mask.xml";
    initial = initialPath;
    chosen = path;
    return true;
  }
  std::string path, initial;
  bool asked = false;
};

TEST_F(MaskEditDlgTest, SaveAsThenCancelKeepsTheSavedFileAndTheAttachedMask) {
  CSavePathScript ui;
  ui.path = folder + "/dunes.mask.xml";
  SetHostUi(&ui);
  CMaskGen mask;
  SetLastPane(2);
  AnswerModal<CMaskEditDlg>([&](CMaskEditDlg& d) {
    // The edit is made on the open pane and the tab is never left, so Save As has to read the pane
    // itself for the flag to reach the file.
    static_cast<CMaskEditPane_dlg*>(d.Pane(2))->MaxBox()->click();
    d.SaveAsButton()->click();
    d.reject();
  });
  EXPECT_FALSE(RunMaskEditor(nullptr, &mask));
  // Detached before the ASSERT below can leave the test, since the script is a local object.
  SetHostUi(nullptr);
  EXPECT_TRUE(ui.asked);
  // An unnamed mask offers the folder with a trailing slash and no file name.
  EXPECT_EQ(ui.initial, folder + "/");
  CMaskGen saved;
  ASSERT_TRUE(saved.LoadFile(folder + "/dunes.mask.xml"));
  EXPECT_TRUE(saved.m_WtableRange.MaxFlag);
  EXPECT_FALSE(mask.m_WtableRange.MaxFlag);
  // The name chosen in Save As stays with the working copy; after Cancel the caller's mask is
  // still unnamed.
  EXPECT_TRUE(mask.m_Name.empty());
}

TEST_F(MaskEditDlgTest, AllFivePanesReadBackEqualFromTheSavedFile) {
  CMaskGen mask;
  mask.m_Name = "all.mask.xml";
  SetLastPane(0);
  AnswerModal<CMaskEditDlg>([&](CMaskEditDlg& d) {
    for (int i = 0; i < 4; ++i) {
      // Moving on validates the pane just filled, so its minimum must lie below its maximum: 10 +
      // i against 60 + i. The values differ from pane to pane, which would reveal two ranges
      // swapped in the file.
      d.Tabs()->setCurrentIndex(i);
      auto* pane = static_cast<CMaskEditPane_dlg*>(d.Pane(i));
      pane->MinBox()->click();
      pane->MaxBox()->click();
      Retype(pane->MinEdit(), QString::number(10 + i));
      Retype(pane->MinRampEdit(), "2");
      Retype(pane->MaxEdit(), QString::number(60 + i));
      Retype(pane->MaxRampEdit(), "3");
      Retype(pane->WeightEdit(), QString::number(50 + i));
    }
    d.Tabs()->setCurrentIndex(4);
    // The rule goes straight into the working mask without the selector, so the pane's list is
    // rebuilt afterwards to match it before OK.
    AppendLandTypeRule(d.GetMask().m_LandTypeParams, {"Temperate", "grass", 0.5f, kMaskExactClimate});
    static_cast<CMaskEditPane5_dlg*>(d.Pane(4))->PrepareTypeList();
    d.OnOk();
  });
  ASSERT_TRUE(RunMaskEditor(nullptr, &mask));
  CMaskGen back;
  ASSERT_TRUE(back.LoadFile(folder + "/all.mask.xml"));
  const MaskRange* a[4] = {&mask.m_AltRange, &mask.m_GradRange, &mask.m_WtableRange, &mask.m_SalinRange};
  const MaskRange* b[4] = {&back.m_AltRange, &back.m_GradRange, &back.m_WtableRange, &back.m_SalinRange};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(b[i]->MinFlag && b[i]->MaxFlag) << i;
    // The file holds six significant digits.
    EXPECT_NEAR(b[i]->Min, a[i]->Min, 1e-5f * std::fabs(a[i]->Min)) << i;
    EXPECT_NEAR(b[i]->MaxBevel, a[i]->MaxBevel, 1e-5f * std::fabs(a[i]->MaxBevel)) << i;
    // Weights are typed as percentages and stored as fractions: 52 on pane 2 becomes 0.52.
    EXPECT_FLOAT_EQ(b[i]->Weighting, (50.0f + float(i)) / 100.0f) << i;
  }
  // Altitude and salinity are stored as typed, so plain numbers can be checked: 10 + 0 and 60 + 3.
  EXPECT_FLOAT_EQ(back.m_AltRange.Min, 10);
  EXPECT_FLOAT_EQ(back.m_SalinRange.Max, 63);
  EXPECT_TRUE(back.m_LandTypeParams.IsSameAs(&mask.m_LandTypeParams));
  EXPECT_EQ(back.m_LandTypeParams.GetCount(), 1);
}

}  // namespace
}  // namespace vorn
