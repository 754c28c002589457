// The map utility dialogs offscreen: the four requests the calculation
// commands make of the GUI, the new layer, overlay manager and image drape,
// driven by Qt Test from a timer while their modal loops run.
#include "dialogs/ui/MapUtilDialogs.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "app/VornApp.h"
#include "app/ui/GuiHostUi.h"
#include "core/settings/SettingsTree.h"
#include "dialogs/ui/SetVertScale_HF_dlg.h"
#include "gui/ModalAnswer.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "support/app/ProjectAppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// Opens the map utility dialogs through the calls the program itself uses, plays the user in them
// and checks both the fields on screen and the values handed back. For a dialog, a lambda is
// queued with AnswerModal before the blocking call, acts inside the modal loop and ends it with
// accept or reject. Text is entered by selecting the old content, deleting it and sending single
// key presses, so handlers that react to typing run as they would for a user. Messages to the user
// are caught by the recorder and checked as text. Where a test replaces the host UI with a script,
// it must put the host back before the script goes out of scope.
void Retype(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

class MapUtilDlgTest : public ProjectAppTest {
 protected:
  // Rows from -50 to 150 m, or flat at 3 m.
  CMapWrap* MakeHF(int n, bool flat) {
    // Row y gets -50 + 200 * y / (n - 1), so with n = 64 row 0 lies at -50 and row 63 at exactly
    // 150. The sloped form needs n above 1, or it would divide by zero.
    return MakeRowsHF(n, [n, flat](int y) { return flat ? 3.0f : -50.0f + 200.0f * float(y) / float(n - 1); });
  }
  CGuiHostUi gui;
};

TEST_F(MapUtilDlgTest, ResizeFollowsTheLockedAspectAndAnswersTheRequest) {
  std::string pct[2], old;
  AnswerModal<CResizeMap_dlg>([&](CResizeMap_dlg& d) {
    EXPECT_EQ(d.windowTitle(), "Resize map");
    EXPECT_TRUE(d.LockBox()->isChecked());
    Retype(d.WidthEdit(), "500");
    // The locked aspect gives 333 * 500 / 1000 = 166.5, and the fraction is dropped. The height
    // percentage is then taken from the whole number, 166 / 333 = 49.85%, which is why it differs
    // from the 50.00% of the width.
    EXPECT_EQ(d.HeightEdit()->text(), "166");
    pct[0] = d.WidthPctEdit()->text().toStdString();
    pct[1] = d.HeightPctEdit()->text().toStdString();
    old = d.OldSizeLabel()->text().toStdString();
    d.accept();
  });
  int w = 1000, h = 333;
  EXPECT_TRUE(gui.CommandDialogs().ResizeMapDialog(1000, 333, w, h));
  EXPECT_EQ(w, 500);
  EXPECT_EQ(h, 166);
  EXPECT_EQ(pct[0], "50.00%");
  EXPECT_EQ(pct[1], "49.85%");
  EXPECT_EQ(old, "Original size:\n1000 x 333");
  AnswerModal<CResizeMap_dlg>([&](CResizeMap_dlg& d) {
    // The lock is on when the dialog opens, so one click releases it.
    d.LockBox()->click();  // unlocked: each side alone
    Retype(d.HeightEdit(), "10");
    EXPECT_EQ(d.WidthEdit()->text(), "1000");
    d.reject();
  });
  // The first run wrote 500 and 166 into these, so they are set back before the cancelled run is
  // checked for leaving them alone.
  w = 1000;
  h = 333;
  EXPECT_FALSE(gui.CommandDialogs().ResizeMapDialog(1000, 333, w, h));
  EXPECT_EQ(h, 333);
}

TEST_F(MapUtilDlgTest, ClipRefusesANonNumberAndReopensOnClipBelow) {
  bool stayed = false;
  QString restored;
  AnswerModal<CClipHeight_dlg>([&](CClipHeight_dlg& d) {
    EXPECT_EQ(d.ModeCombo()->currentIndex(), 0);
    EXPECT_EQ(d.ModeCombo()->currentText(), "Clip below");
    EXPECT_EQ(d.ClipEdit()->text(), "0");
    Retype(d.ClipEdit(), "abc");
    // accept() refuses the text: it reports the note, puts the last good value back and leaves the
    // window open. Visibility right after the call is what tells a refusal from a close, and the
    // second accept() below is the one that ends the loop.
    d.accept();
    stayed = d.isVisible();
    restored = d.ClipEdit()->text();
    Retype(d.ClipEdit(), "12.5");
    Retype(d.SetEdit(), "-3");
    d.ModeCombo()->setCurrentIndex(1);
    d.accept();
  });
  float clip = 0, set = 0;
  int mode = 0;
  EXPECT_TRUE(gui.CommandDialogs().ClipHeightDialog(clip, set, mode));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(restored, "0");
  EXPECT_TRUE(rec->HasNote("Please enter a number."));
  EXPECT_FLOAT_EQ(clip, 12.5f);
  EXPECT_FLOAT_EQ(set, -3.0f);
  EXPECT_EQ(mode, 1);
  CClipHeight_dlg again;
  int row = -1;
  AnswerModal<CClipHeight_dlg>([&](CClipHeight_dlg& d) {
    row = d.ModeCombo()->currentIndex();
    d.reject();
  });
  // The dialog is given mode 1 before it is shown, yet it must open on row 0: the mode is not
  // carried into a new opening, whatever the values say.
  again.m_values.clipMode = 1;
  again.exec();
  EXPECT_EQ(row, 0);
}

TEST_F(MapUtilDlgTest, ClimateChooserNotesAndEmptyList) {
  while (fx->App().GetClimateCount() > 0) fx->App().DeleteClimate(0);
  // These start at the opposite of what is expected, so the checks fail if the lambda never runs.
  bool notesOn = true;
  int count = -1;
  AnswerModal<CSelectClimate_dlg>([&](CSelectClimate_dlg& d) {
    notesOn = d.NotesButton()->isEnabled();
    count = d.Combo()->count();
    d.accept();
  });
  int index = 0;
  EXPECT_TRUE(gui.CommandDialogs().SelectClimateDialog(index));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(notesOn);
  // OK on an empty list still returns true, and the index turns from 0 into -1. A caller has to
  // check the index as well as the result.
  EXPECT_EQ(index, -1);

  CClimate* c = nullptr;
  ASSERT_TRUE(fx->App().CreateClimate(&c));
  c->m_Name = "Plain";
  ASSERT_TRUE(fx->App().CreateClimate(&c));
  c->m_Name = "Dunes";
  c->m_AuthorName = "Ann";
  c->m_AuthorsNotes = "Sand.";
  bool firstOn = true, secondOn = false;
  AnswerModal<CSelectClimate_dlg>([&](CSelectClimate_dlg& d) {
    firstOn = d.NotesButton()->isEnabled();
    // The notes button follows the selected climate: off for "Plain", which has neither author nor
    // notes, and on for "Dunes".
    d.Combo()->setCurrentIndex(1);
    secondOn = d.NotesButton()->isEnabled();
    d.NotesButton()->click();
    d.accept();
  });
  index = 0;
  EXPECT_TRUE(gui.CommandDialogs().SelectClimateDialog(index));
  EXPECT_FALSE(firstOn);
  EXPECT_TRUE(secondOn);
  EXPECT_EQ(index, 1);
  // The note is put together from the author's name, a blank line and the notes, with CRLF line
  // ends.
  EXPECT_TRUE(rec->HasNote("Ann sez:\r\n\r\nSand."));
}

TEST_F(MapUtilDlgTest, VerticalRangeOnAFlatMapShowsNAAndInvitesAClick) {
  // With every row at 3 m there is no height span to spread over bins, so the histogram fails. The
  // dialog still opens, shows N/A in the fields that depend on it and locks the percentage.
  MakeHF(16, true);
  std::string avg, pct;
  bool readOnly = false;
  AnswerModal<CSetVertScale_HF_dlg>([&](CSetVertScale_HF_dlg& d) {
    avg = d.Edit(CSetVertScale_HF_dlg::kAvg)->text().toStdString();
    pct = d.Edit(CSetVertScale_HF_dlg::kPct)->text().toStdString();
    readOnly = d.Edit(CSetVertScale_HF_dlg::kPct)->isReadOnly();
    d.reject();
  });
  float mn = 0, mx = 0;
  EXPECT_FALSE(gui.CommandDialogs().SetVertScaleHFDialog(mn, mx));
  EXPECT_EQ(avg, "N/A");
  EXPECT_EQ(pct, "N/A");
  EXPECT_TRUE(readOnly);
  EXPECT_TRUE(rec->HasError("CSetVertScale_HF_dlg::CalcHistogram error:\r\n - MakeHistogram returned FALSE"));
}

TEST_F(MapUtilDlgTest, VerticalRangeFieldsRecomputeAndOkAnswers) {
  MakeHF(64, false);
  std::string minText, maxText;
  AnswerModal<CSetVertScale_HF_dlg>([&](CSetVertScale_HF_dlg& d) {
    EXPECT_EQ(d.windowTitle(), "Change heightfield vertical range");
    EXPECT_EQ(d.Edit(CSetVertScale_HF_dlg::kMin)->text(), "-50.00");
    // Maximum minus minimum: 150 - (-50) = 200.
    EXPECT_EQ(d.Edit(CSetVertScale_HF_dlg::kRange)->text(), "200.00");
    Retype(d.Edit(CSetVertScale_HF_dlg::kPct), "150");
    // A percentage above 100 is cut back to 100 while it is being typed.
    EXPECT_EQ(d.Edit(CSetVertScale_HF_dlg::kPct)->text(), "100");
    // The minimum is typed before the maximum, so that the later edit shows the other fields being
    // rewritten while the field in use keeps its text as typed.
    Retype(d.Edit(CSetVertScale_HF_dlg::kMin), "0");
    Retype(d.Edit(CSetVertScale_HF_dlg::kMax), "1000");
    minText = d.Edit(CSetVertScale_HF_dlg::kMin)->text().toStdString();
    maxText = d.Edit(CSetVertScale_HF_dlg::kMax)->text().toStdString();
    // The range follows the two edits: 1000 - 0.
    EXPECT_EQ(d.Edit(CSetVertScale_HF_dlg::kRange)->text(), "1000");
    // A click on the plot turns it to the integral.
    QTest::mouseClick(d.Plot(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(d.Model().Mode(), 1);
    d.accept();
  });
  float mn = 0, mx = 0;
  EXPECT_TRUE(gui.CommandDialogs().SetVertScaleHFDialog(mn, mx));
  EXPECT_EQ(minText, "0.00");  // rewritten after the maximum's edit
  EXPECT_EQ(maxText, "1000");
  EXPECT_FLOAT_EQ(mn, 0);
  EXPECT_FLOAT_EQ(mx, 1000);
}

TEST_F(MapUtilDlgTest, PlotPaintsItsBarsAndTheDiagonalsWithoutAHistogram) {
  CVertScaleModel m;
  QImage none = CVertScalePlot::Render(m, 40, 20);
  EXPECT_EQ(none.pixel(0, 0), qRgb(200, 200, 200));
  // Pixel (40, 20) has to exist, so the image for a plot of 40 by 20 covers 0 to 40 and 0 to 20,
  // both ends included.
  EXPECT_EQ(none.pixel(40, 20), qRgb(200, 200, 200));
  EXPECT_EQ(none.pixel(0, 20), qRgb(200, 200, 200));
  m.SetMax(10);
  // Four equal bins across 40 pixels stand 10 apart, which puts bin 1 at x = 10 and bin 3 at x =
  // 30, the columns probed below.
  m.SetHistogram(std::vector<float>(4, 1.0f));
  QImage bars = CVertScalePlot::Render(m, 40, 20);
  EXPECT_EQ(bars.pixel(30, 10), qRgb(0, 0, 0)) << "bar of bin 3";
  EXPECT_EQ(bars.pixel(30, 18), qRgb(0, 255, 0)) << "fifth mark";
  int red = 0;
  // Counts red pixels down the column instead of naming one, so the test does not depend on the
  // marker's exact height.
  for (int y = 15; y <= 20; ++y) red += bars.pixel(10, y) == qRgb(255, 0, 0);
  EXPECT_GT(red, 0) << "average marker at bin 1";
  // x = 25 falls between the bars at 20 and 30, so the grid behind them shows.
  EXPECT_EQ(bars.pixel(25, 4), qRgb(180, 180, 180)) << "first grid line";
}

TEST_F(MapUtilDlgTest, NewLayerOpensAtTheHeightfieldSizeSpinsAndAsksForAMosaic) {
  MakeHF(1024, true);
  SNewLayer layer;
  layer.name = "Rocks";
  QString w, tileUp, tileDown;
  bool tileOn = true, mosaicAfter = false, stayed = false;
  AnswerModal<CNewMapLayer_dlg>([&](CNewMapLayer_dlg& d) {
    EXPECT_EQ(d.windowTitle(), "New map layer");
    w = d.WidthEdit()->text();
    tileOn = d.TileEdit()->isEnabled();
    d.MosaicBox()->click();
    EXPECT_TRUE(d.TileEdit()->isEnabled());
    // One step up gives 1024 and two steps down give 256, as doubling and halving do: 1024, 512,
    // 256.
    d.TileSpin()->Up()->click();
    tileUp = d.TileEdit()->text();
    d.TileSpin()->Down()->click();
    d.TileSpin()->Down()->click();
    tileDown = d.TileEdit()->text();
    // Turns the mosaic off again, so that the oversized width below is judged as a single map.
    d.MosaicBox()->click();
    Retype(d.WidthEdit(), "8194");
    Retype(d.HeightEdit(), "100");
    // The first OK is refused because 8194 is too wide for one map; the dialog ticks the mosaic
    // box itself and stays open. The second OK passes with the same size, now as a mosaic.
    d.accept();
    stayed = d.isVisible();
    mosaicAfter = d.MosaicBox()->isChecked();
    d.accept();
  });
  EXPECT_TRUE(RunNewMapLayerDialog(nullptr, layer));
  EXPECT_EQ(w, "1024");
  EXPECT_FALSE(tileOn);
  EXPECT_EQ(tileUp, "1024");
  EXPECT_EQ(tileDown, "256");
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(mosaicAfter);
  EXPECT_TRUE(rec->HasNote("Layer size is too large, please split into a mosaic."));
  EXPECT_EQ(layer.width, 8194u);
  EXPECT_TRUE(layer.mosaic);
  EXPECT_EQ(layer.tileSize, 256u);
  EXPECT_EQ(layer.name, "Rocks");
}

// Text prompts answered from a script, as the shell would.
class CPromptScript : public CHeadlessUi {
 public:
  ETextPromptAnswer ShowTextPrompt(STextPrompt& prompt) override {
    titles.push_back(prompt.caption);
    // An exhausted script cancels, so an unexpected extra prompt ends at once instead of waiting
    // for input.
    if (answers.empty()) return kTextPromptCancel;
    prompt.text = answers.front();
    answers.erase(answers.begin());
    return kTextPromptOK;
  }
  bool VarUI_EditVar(CVar*, const char*, CVarList*) override { return true; }
  std::vector<std::string> answers, titles;
};

TEST_F(MapUtilDlgTest, OverlayManagerCancelKeepsTheListAndOkWritesIt) {
  CPromptScript ui;
  SetHostUi(&ui);
  CSettingsTree* tree = GetSettingsTree();
  // Removes any stored list, so that finding none after Cancel proves that nothing was written.
  tree->DeleteAppVar("Overlays");
  // The first two answers name new overlays; the third tries to rename B to A, which is taken, so
  // the row keeps "2: B".
  ui.answers = {"A", "B", "A"};
  std::vector<QString> rows;
  bool editOn = true;
  AnswerModal<COverlayManager_dlg>([&](COverlayManager_dlg& d) {
    EXPECT_EQ(d.windowTitle(), "Overlay Manager");
    editOn = d.EditButton()->isEnabled();
    d.NewButton()->click();
    d.NewButton()->click();
    d.RenameButton()->click();  // B -> A: taken
    for (int i = 0; i < d.ListBox()->count(); ++i) rows.push_back(d.ListBox()->item(i)->text());
    d.reject();
  });
  EXPECT_FALSE(RunOverlayManager(nullptr));
  EXPECT_FALSE(editOn);
  EXPECT_EQ(rows, (std::vector<QString>{"<< New overlay >>", "1: A", "2: B"}));
  EXPECT_TRUE(rec->HasNote("Overlay name is taken"));
  EXPECT_EQ(ui.titles, (std::vector<std::string>{"New overlay name", "New overlay name", "Set overlay name"}));
  // A and B were added in the dialog only. Cancel drops them without even creating the list.
  EXPECT_EQ(tree->GetList("Overlays", false), nullptr);
  // OK without any change writes a list that exists but is empty, which also shows that A and B
  // did not survive the cancelled run.
  AnswerModal<COverlayManager_dlg>([&](COverlayManager_dlg& d) { d.accept(); });
  EXPECT_TRUE(RunOverlayManager(nullptr));
  // The script lives on this stack frame. It is detached before the ASSERT below, which could
  // leave the test early with the host still pointing at it.
  SetHostUi(nullptr);
  ASSERT_NE(tree->GetList("Overlays", false), nullptr);
  EXPECT_EQ(tree->GetList("Overlays", false)->GetCount(), 0);
}

TEST_F(MapUtilDlgTest, DrapeSpinsWarnsAndRemembersBlinking) {
  EXPECT_TRUE(ToQtFileFilter(kDrapeFileFilter).contains("*.jpeg"));
  SDrapeSettings s;
  bool warnedOpen = false;
  QString up;
  AnswerModal<CViewImageOverlay_dlg>([&](CViewImageOverlay_dlg& d) {
    EXPECT_EQ(d.windowTitle(), "Image drape settings");
    EXPECT_TRUE(d.MapRadio()->isChecked());
    EXPECT_EQ(d.MapCombo()->currentIndex(), -1);
    Retype(d.TransparencyEdit(), "0.95");
    d.TransparencySpin()->Up()->click();
    up = d.TransparencyEdit()->text();
    d.BlinkBox()->setChecked(true);
    // Refused, since the map source is chosen and no map is selected (index -1). The window stays
    // open and the source can be switched to a file.
    d.accept();
    warnedOpen = d.isVisible();
    d.FileRadio()->click();
    EXPECT_TRUE(d.FileEdit()->isEnabled());
    EXPECT_FALSE(d.MapCombo()->isEnabled());
    d.accept();
  });
  EXPECT_EQ(RunImageDrapeDialog(nullptr, s), 1);
  EXPECT_TRUE(warnedOpen);
  EXPECT_EQ(up, "1");
  EXPECT_TRUE(rec->HasNote("Invalid map selected. Please choose again."));
  bool blinkOn = false;
  AnswerModal<CViewImageOverlay_dlg>([&](CViewImageOverlay_dlg& d) {
    blinkOn = d.BlinkBox()->isChecked();
    d.reject();
  });
  // A new settings object, so a blink box that is still ticked must have been remembered by the
  // dialog's side and not through the caller's struct.
  SDrapeSettings fresh;
  EXPECT_EQ(RunImageDrapeDialog(nullptr, fresh), 2);
  EXPECT_TRUE(blinkOn);
}

}  // namespace
}  // namespace vorn
