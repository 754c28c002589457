// The design-map scheme dialog's model: the working copies, the layer
// rules, the protected schemes, the names, and what OK, Delete and Cancel
// leave the view and the settings list with.
#include "view/SchemeDMEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "platform/MsgBox.h"
#include "support/core/ReportRecorder.h"
#include "view/ViewProjectTest.h"
#include "view/VornView.h"

namespace vorn {
namespace {

// The text prompt answers from a queue (empty: cancelled).
class CPromptUi : public CHeadlessUi {
 public:
  // Records the text each prompt offers before answering, so tests can check both the suggested
  // name and how often the prompt came back. An answer overwrites the text; with none left the
  // prompt is cancelled, which also ends a loop that keeps asking.
  ETextPromptAnswer ShowTextPrompt(STextPrompt& p) override {
    shown.push_back(p.text);
    if (answers.empty()) return kTextPromptCancel;
    p.text = answers.front();
    answers.pop_front();
    return kTextPromptOK;
  }
  std::deque<std::string> answers;
  std::vector<std::string> shown;
};

// Seeds the settings list with three schemes and opens the editor against a real view. Tests rely
// on the positions: Default is 0, Alpha 1, Beta 2.
class SchemeDMEditorTest : public ViewProjectTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartProject());
    SetHostUi(&ui);
    {
      CSettingsTree::CLock lock(*GetSettingsTree());
      CVarList* list = GetSettingsTree()->GetList("Display.Schemes.DM", true);
      while (list->GetCount() > 0) list->DeleteItemI(0);
      for (const char* name : {"Default", "Alpha", "Beta"}) {
        CSchemeDM* s = nullptr;
        ASSERT_TRUE(list->CreateData(VarID_SchemeDM, name, &s));
        s->m_Name = name;
        // Marks Default alone as built in, which is what makes the editor treat it as protected.
        s->m_BuiltIn = std::string(name) == "Default";
      }
    }
    view = std::make_shared<CVornView>();
    rec = std::make_unique<CReportRecorder>();
  }
  void TearDown() override {
    rec.reset();
    SetHostUi(nullptr);
    fx.reset();
  }
  // The model opened on the view showing a scheme.
  void Open(const char* viewScheme) {
    // The view's scheme is set first because Open takes its starting selection from it: with
    // "Alpha" the current index becomes 1.
    ASSERT_TRUE(view->SetSchemeDM(viewScheme));
    ed.AttachView(view.get());
    ASSERT_TRUE(ed.Open());
  }
  // Reads the settings list and not the editor's copies, so a test can tell what was really
  // stored. A missing list gives an empty result.
  std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    CSettingsTree::CLock lock(*GetSettingsTree());
    CVarList* list = GetSettingsTree()->GetList("Display.Schemes.DM", false);
    for (int i = 0; list && i < list->GetCount(); ++i) {
      CSchemeDM* s = nullptr;
      if (list->GetDataI(i, VarID_SchemeDM, &s) && s) names.push_back(s->m_Name);
    }
    return names;
  }
  // Reads the layer from the current working copy. A scheme must be selected, since an index of -1
  // would read outside the copies.
  const SSchemeLayer& Layer(int entry) { return ed.Copies()[ed.CurrentIndex()].m_Layers[entry]; }

  CPromptUi ui;
  std::shared_ptr<CVornView> view;
  std::unique_ptr<CReportRecorder> rec;
  CSchemeDMEditor ed;
};

TEST_F(SchemeDMEditorTest, LayerRules) {
  Open("Alpha");
  ASSERT_EQ(ed.CurrentIndex(), 1);
  // Thermal: the preset colour, the log flag cleared; a colour then makes
  // it ramped.
  ed.SelectItem(kSchAltitude);
  ASSERT_TRUE(ed.ChooseMode(2));
  // The log flag is set first so that its clearing by mode 21 is visible.
  ASSERT_TRUE(ed.ClickLog(true));
  ASSERT_EQ(Layer(0).logPalette, 1);
  ASSERT_TRUE(ed.ChooseMode(21));
  EXPECT_EQ(Layer(0).schemeId, 21);
  EXPECT_EQ(std::vector<int>({Layer(0).r, Layer(0).g, Layer(0).b}), std::vector<int>({0, 125, 210}));
  EXPECT_EQ(Layer(0).logPalette, 0);
  EXPECT_EQ(ed.Options()[ed.OptionIndex()].text, "Thermal");
  ASSERT_TRUE(ed.ApplyColour(10, 20, 30));
  EXPECT_EQ(ed.Options()[ed.OptionIndex()].text, "Ramped colour");
  EXPECT_EQ(std::vector<int>({ed.R(), ed.G(), ed.B()}), std::vector<int>({10, 20, 30}));
  // Below sea-level at "- none -" takes a colour as a constant colour.
  ed.SelectItem(kSchBelowSea);
  ASSERT_EQ(Layer(1).schemeId, 0);
  ASSERT_TRUE(ed.ApplyColour(1, 2, 3));
  EXPECT_EQ(ed.Options()[ed.OptionIndex()].text, "Constant colour");
  // Peak linear and fractal ramped: the roughness is mixed; linear there
  // sets both.
  ed.SelectItem(kSchPeak);
  // Layers 3 and 4 are Peak and Fractal. Modes 2 and 3 make them differ, so the list gains a mixed
  // entry at its end; choosing 2 on the parent writes both, and the list falls back to three
  // entries.
  ASSERT_TRUE(ed.ChooseMode(2));
  ed.SelectItem(kSchFractal);
  ASSERT_TRUE(ed.ChooseMode(3));
  ed.SelectItem(kSchRoughness);
  EXPECT_EQ(ed.Options().back().text, "Mixed (see children)");
  EXPECT_EQ(ed.Options()[ed.OptionIndex()].text, "Mixed (see children)");
  EXPECT_EQ(ed.ModeText(), "Mode: Addition");
  ASSERT_TRUE(ed.ChooseMode(2));
  EXPECT_EQ(Layer(3).schemeId, 2);
  EXPECT_EQ(Layer(4).schemeId, 2);
  EXPECT_EQ(ed.Options().size(), 3u) << "no mixed entry once they agree";
  // The special parent leaves FileOverlay; a differing FileOverlay shows
  // the parent mixed.
  ed.SelectItem(kSchSpecial);
  // Mode 40 reaches layers 10 to 14 while layer 15 keeps 0, and that one difference is enough for
  // the parent to read as mixed.
  ASSERT_TRUE(ed.ChooseMode(40));
  for (int e : {10, 11, 12, 13, 14}) EXPECT_EQ(Layer(e).schemeId, 40) << e;
  EXPECT_EQ(Layer(15).schemeId, 0);
  ed.SelectItem(kSchSpecial);
  EXPECT_EQ(ed.Options()[ed.OptionIndex()].text, "Mixed (see children)");
  // The combine mode steps 0, 1, 2 and round.
  ed.SelectItem(kSchLakes);
  std::vector<std::string> texts;
  // Four clicks from Addition pass through 1, 2, 0 and 1, so the wrap is covered as well.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(ed.ClickCombineMode());
    texts.push_back(ed.ModeText());
  }
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Mode: Subtraction", "Mode: Exclusive", "Mode: Addition", "Mode: Subtraction"}));
  EXPECT_TRUE(rec->Errors().empty());
}

// The logarithmic box by layer and mode; Roughness shows Peak's flag while
// Peak and Fractal agree, else a mixed box.
TEST_F(SchemeDMEditorTest, TheLogBoxByLayerAndMode) {
  Open("Alpha");
  auto state = [this] {
    const SCheckState s = ed.LogCheck();
    return std::vector<bool>{s.active, s.checked, s.mixed};
  };
  ed.SelectItem(kSchBelowSea);
  EXPECT_EQ(state(), (std::vector<bool>{false, false, false}));
  ed.SelectItem(kSchAltitude);
  ASSERT_TRUE(ed.ChooseMode(2));
  EXPECT_EQ(state(), (std::vector<bool>{true, false, false}));
  ASSERT_TRUE(ed.ClickLog(true));
  EXPECT_EQ(state(), (std::vector<bool>{true, true, false}));
  ed.SelectItem(kSchPeak);
  ASSERT_TRUE(ed.ChooseMode(2));
  ASSERT_TRUE(ed.ClickLog(true));
  ed.SelectItem(kSchFractal);
  ASSERT_TRUE(ed.ChooseMode(2));
  ASSERT_TRUE(ed.ClickLog(false));
  ed.SelectItem(kSchRoughness);
  // Peak is on and Fractal off here: the box stays active but reads mixed and not checked.
  EXPECT_EQ(state(), (std::vector<bool>{true, false, true}));
  ed.SelectItem(kSchFractal);
  ASSERT_TRUE(ed.ClickLog(true));
  ed.SelectItem(kSchRoughness);
  EXPECT_EQ(state(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(Layer(2).logPalette, 1) << "Roughness takes the agreed flag";
}

TEST_F(SchemeDMEditorTest, AProtectedSchemeOffersANewOneAndChangesNothing) {
  Open("Default");
  ASSERT_EQ(ed.CurrentIndex(), 0);
  // A copy by value, so the later comparison is with the layers as they were before the refused
  // edits.
  const CSchemeDM before = ed.Copies()[0];
  // The answer is queued ahead because the question is raised inside the call that follows.
  rec->QueueAnswer(IDNO);
  EXPECT_FALSE(ed.ChooseMode(21));
  rec->QueueAnswer(IDNO);
  EXPECT_FALSE(ed.ApplyColour(5, 5, 5));
  ed.SelectItem(kSchLakes);
  rec->QueueAnswer(IDNO);
  EXPECT_FALSE(ed.ClickCombineMode());
  rec->QueueAnswer(IDNO);
  EXPECT_FALSE(ed.Rename());
  ASSERT_EQ(rec->Queries().size(), 4u);
  EXPECT_EQ(
      rec->Queries()[0],
      "'Default' is a protected scheme that cannot be modified.\r\nWould you like to create a new custom scheme?");
  EXPECT_EQ(std::memcmp(ed.Copies()[0].m_Layers, before.m_Layers, sizeof(before.m_Layers)), 0);
  // Deleting a protected scheme gives a plain note with no question, so no answer is queued.
  EXPECT_FALSE(ed.Delete());
  EXPECT_TRUE(rec->HasNote("'Default' is a protected scheme that cannot be deleted."));
  // Yes: a new unprotected copy, named through the prompt.
  ui.answers = {"Mine"};
  rec->QueueAnswer(IDYES);
  // Still returns false although the new scheme was made: three copies become four, and the new
  // one at index 3 is selected.
  EXPECT_FALSE(ed.ChooseMode(21));
  ASSERT_EQ(ed.Copies().size(), 4u);
  EXPECT_EQ(ed.CurrentIndex(), 3);
  EXPECT_EQ(ed.Copies()[3].m_Name, "Mine");
  EXPECT_FALSE(ed.Copies()[3].m_BuiltIn);
  EXPECT_EQ(ui.shown, std::vector<std::string>{"Default (2)"});
}

TEST_F(SchemeDMEditorTest, RefusedNamesKeepThePromptOpen) {
  Open("Alpha");
  // The first three are refused in turn: empty, containing a dot, and equal to "Beta" apart from
  // case. That gives three notes and four prompts for one new scheme.
  ui.answers = {"", "a.b", "beta", "Gamma"};
  ASSERT_TRUE(ed.NewScheme());
  EXPECT_EQ(ed.Copies().back().m_Name, "Gamma");
  EXPECT_EQ(ui.shown.size(), 4u);
  EXPECT_EQ(rec->Notes().size(), 3u);
  // Renaming to its own name in another case is not a clash with itself.
  ui.answers = {"GAMMA"};
  EXPECT_TRUE(ed.Rename());
  EXPECT_EQ(ed.Copies().back().m_Name, "GAMMA");
}

TEST_F(SchemeDMEditorTest, NoMatchingSchemeSelectsNoneAndLayerOperationsReport) {
  // The view takes Beta while the name still exists; renaming the stored item afterwards leaves
  // the view with a name that matches nothing.
  ASSERT_TRUE(view->SetSchemeDM("Beta"));
  {
    CSettingsTree::CLock lock(*GetSettingsTree());
    CVarList* list = GetSettingsTree()->GetList("Display.Schemes.DM", false);
    CSchemeDM* s = nullptr;
    ASSERT_TRUE(list->GetDataI(2, VarID_SchemeDM, &s));
    s->m_Name = "Renamed";
  }
  ed.AttachView(view.get());
  ASSERT_TRUE(ed.Open());
  EXPECT_EQ(ed.CurrentIndex(), -1);
  // Drops whatever opening reported, so the count of two belongs to the two calls below.
  rec->Clear();
  EXPECT_FALSE(ed.ChooseMode(2));
  EXPECT_FALSE(ed.ApplyColour(1, 1, 1));
  EXPECT_EQ(rec->CountErrors("Scheme combo index is invalid"), 2);
  // OK without a chosen scheme: the view takes the first.
  EXPECT_TRUE(ed.OK());
  EXPECT_EQ(view->GetSchemeDMName(), "Default");
}

TEST_F(SchemeDMEditorTest, PreviewDeleteThenCancelRestoresTheStart) {
  Open("Alpha");
  ed.SelectScheme(2);
  ed.Preview();
  EXPECT_EQ(view->GetSchemeDMName(), "Beta");
  rec->QueueAnswer(IDYES);
  // Index 2 is removed, so the selection falls back to 1 and the view, which was previewing Beta,
  // follows it to Alpha.
  ASSERT_TRUE(ed.Delete());
  EXPECT_EQ(rec->Queries().back(), "Are you sure you want to delete 'Beta'?");
  EXPECT_EQ(view->GetSchemeDMName(), "Alpha") << "the copy before the deleted one";
  EXPECT_EQ(ed.CurrentIndex(), 1);
  ed.Cancel();
  EXPECT_EQ(view->GetSchemeDMName(), "Alpha");
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Default", "Alpha", "Beta"})) << "Cancel stores nothing";
}

TEST_F(SchemeDMEditorTest, OkStoresTheCopiesInOrderAndTheViewKeepsItsOwn) {
  Open("Beta");
  ui.answers = {"Delta"};
  ASSERT_TRUE(ed.NewScheme());
  // NewScheme selected the new copy, so this colour lands in Delta; Erosion is layer 6 in the
  // checks below.
  ed.SelectItem(kSchErosion);
  ASSERT_TRUE(ed.ApplyColour(9, 8, 7));
  ASSERT_TRUE(ed.OK());
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Default", "Alpha", "Beta", "Delta"}));
  EXPECT_TRUE(ed.Copies().empty());
  // The view draws with its own copy of the stored item: a later change of
  // the list leaves it intact.
  {
    CSettingsTree::CLock lock(*GetSettingsTree());
    CVarList* list = GetSettingsTree()->GetList("Display.Schemes.DM", false);
    while (list->GetCount() > 0) list->DeleteItemI(0);
  }
  CSchemeDM shown;
  ASSERT_TRUE(view->GetSchemeDMCopy(shown));
  EXPECT_EQ(shown.m_Name, "Delta");
  EXPECT_EQ(shown.m_Layers[6].r, 9);
  EXPECT_EQ(shown.m_Layers[6].schemeId, 2);
}

TEST_F(SchemeDMEditorTest, TheLastSchemeCannotBeDeleted) {
  {
    CSettingsTree::CLock lock(*GetSettingsTree());
    CVarList* list = GetSettingsTree()->GetList("Display.Schemes.DM", false);
    // Deletes from the back, since removing item 0 first would shift the others and leave no item
    // 2. Alpha remains, which is not built in, so the refusal comes from it being the last one.
    list->DeleteItemI(2);
    list->DeleteItemI(0);
  }
  Open("Alpha");
  EXPECT_FALSE(ed.Delete());
  EXPECT_EQ(ed.Copies().size(), 1u);
}

}  // namespace
}  // namespace vorn
