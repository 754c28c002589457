// The alpha-map panes without windows: the layer surgery over the three
// lists, the rows and coverage texts, the coverage preview, the wait for the
// material survey on the calculation thread, and the output pane.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "calc/derived/AlphaMaps.h"
#include "core/hostui/HostUi.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/calcthread/CalcJobs.h"
#include "support/maps/TestFormatProvider.h"
#include "wizard/PaneValue.h"
#include "wizard/WizardPane_Alpha.h"
#include "wizard/WizardTestUtil.h"

namespace vorn {
namespace {

// Lists as the survey leaves them: materials in layers (by name), one type
// per material (key 256 * (i + 1)).
struct SAlphaLists {
  // The lists refer to each other by name and position: an entry of alphas holds the names of one
  // layer's materials, AlphaID in mtls is a position in alphas, and MtlIndex in types is a
  // position in mtls.
  CVarList types, mtls, alphas;
  explicit SAlphaLists(const std::vector<std::vector<std::string>>& layers) {
    // The key runs on across the layers, so types are numbered in the order of the materials:
    // {{"A", "B"}, {"C"}} gives the keys 256, 512 and 768.
    int key = 0;
    for (size_t j = 0; j < layers.size(); ++j) {
      CVarList* layer = nullptr;
      alphas.CreateData(VarID_varlist, "", &layer);
      for (const std::string& name : layers[j]) {
        layer->Create(VarID_void, name.c_str());
        CVarList* mtl = nullptr;
        mtls.CreateData(VarID_varlist, name.c_str(), &mtl);
        mtl->SetValueA<float>("Coverage", 0.1f);
        mtl->SetValueA<int32_t>("AlphaID", int32_t(j));
        mtl->SetValueA<std::string>("TexFile", "");
        CVarList* type = nullptr;
        types.CreateData(VarID_varlist, std::to_string(256 * ++key).c_str(), &type);
        type->SetValueA<std::string>("MtlName", name);
        // The material has just been appended, so its position is the count less one; creating the
        // type before its material would give the wrong index.
        type->SetValueA<int32_t>("MtlIndex", mtls.GetCount() - 1);
      }
    }
  }
  // Turns the lists back into the nested form that the constructor takes, so that a test can
  // compare the outcome of a move with a plain literal.
  std::vector<std::vector<std::string>> Layers() const {
    std::vector<std::vector<std::string>> out;
    for (CVar* layer : alphas) {
      out.emplace_back();
      for (CVar* item : *layer->As<CVarList>()) out.back().push_back(item->GetName());
    }
    return out;
  }
  // Every material's AlphaID names its layer, every MtlIndex its material.
  void ExpectConsistent() const {
    // n walks mtls in step with the layers, so the materials must also lie in layer order: for the
    // layers {B}, {C, A} the list mtls has to read B, C, A.
    int n = 0;
    for (int j = 0; j < alphas.GetCount(); ++j)
      for (CVar* item : *alphas.At(j)->As<CVarList>()) {
        EXPECT_EQ(mtls.At(n)->GetName(), item->GetName());
        EXPECT_EQ(mtls.At(n)->As<CVarList>()->ValueOr<int32_t>("AlphaID", -1), j) << item->GetName();
        ++n;
      }
    // A material that stands in no layer is not reached by the loop above; the count finds it.
    EXPECT_EQ(n, mtls.GetCount());
    for (CVar* type : types) {
      const CVarList* t = type->As<CVarList>();
      const int index = t->ValueOr<int32_t>("MtlIndex", -1);
      // A missing MtlIndex reads as -1, and the assertion leaves the function before At is given a
      // negative position.
      ASSERT_GE(index, 0);
      EXPECT_EQ(mtls.At(index)->GetName(), t->ValueOr<std::string>("MtlName", ""));
    }
  }
};

using Layers = std::vector<std::vector<std::string>>;

// The layer counts from 0 and refers to the layers before the move. In the first case B leaves its
// layer empty, so that layer disappears and {C, D} moves up from 2 to 1. A layer equal to the
// number of layers, as in the second case, asks for a new one at the end.
TEST(AlphaLayerTest, MovingMaterialsBetweenLayers) {
  const struct {
    const char* what;
    Layers before;
    std::string material;
    int layer;
    Layers after;
  } cases[] = {
      {"only material of layer 2 into 1", {{"A"}, {"B"}, {"C", "D"}}, "B", 0, {{"A", "B"}, {"C", "D"}}},
      {"new/end", {{"A", "B"}, {"C"}}, "A", 2, {{"B"}, {"C"}, {"A"}}},
      {"into a later layer", {{"A", "B"}, {"C"}}, "A", 1, {{"B"}, {"C", "A"}}},
      {"same layer", {{"A", "B"}, {"C"}}, "B", 0, {{"A", "B"}, {"C"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SAlphaLists lists(c.before);
    // MoveMaterial takes a row of the material list and may reorder that list, so the row is
    // looked up before the move and the returned one is checked by name after it.
    const int row = lists.mtls.FindItemA(c.material);
    const int newRow = CWizardPane_TX_Alpha::MoveMaterial(lists.types, lists.mtls, lists.alphas, row, c.layer);
    EXPECT_EQ(lists.Layers(), c.after);
    ASSERT_GE(newRow, 0);
    EXPECT_EQ(lists.mtls.At(newRow)->GetName(), c.material);
    lists.ExpectConsistent();
  }
}

// Moving B from row 1 into layer 0 leaves {A, B}, {C, D}. The rows show layers counted from 1, as
// text: C has AlphaID 1 and shows "2".
TEST(AlphaLayerTest, RowsShowTheLayerNumbersAfterASurgery) {
  SAlphaLists lists({{"A"}, {"B"}, {"C", "D"}});
  CWizardPane_TX_Alpha::MoveMaterial(lists.types, lists.mtls, lists.alphas, 1, 0);
  std::vector<SAlphaRow> rows;
  ASSERT_TRUE(CWizardPane_TX_Alpha::PrepareTexList(lists.alphas, lists.mtls, rows));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2].material, "C");
  EXPECT_EQ(rows[2].alphaId, "2");
  EXPECT_EQ(rows[3].alphaId, "2");
  EXPECT_EQ(rows[0].coverage, "10%");
}

TEST(AlphaLayerTest, ComboItemsCoverageTextsAndReduction) {
  // Equal arguments give the numbers alone; with 2 and 3 the two numbers are followed by
  // "new/end". That item stands at position 2, the same number that asks MoveMaterial for a new
  // layer when there are two.
  EXPECT_EQ(CWizardPane_TX_Alpha::ComboItems(5, 5), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(CWizardPane_TX_Alpha::ComboItems(2, 3), (std::vector<std::string>{"1", "2", "new/end"}));
  // The texts keep two digits that count: no decimals at 10% and 50%, one at 5.0%, two at 0.40%.
  const struct {
    float coverage;
    const char* text;
  } texts[] = {{0.5f, "50%"}, {0.05f, "5.0%"}, {0.004f, "0.40%"}, {0.1f, "10%"}, {0.f, "0.00%"}};
  for (const auto& t : texts) EXPECT_EQ(CWizardPane_TX_Alpha::CoverageText(t.coverage), t.text);
  // The factor is a whole divisor for both sides; the next two lines show the size it leaves by
  // integer division, 186 x 46. The 100 x 50 map gets a factor of 1 and keeps its size.
  EXPECT_EQ(CWizardPane_TX_Alpha::ReductionFactor(4096, 1024), 22);
  EXPECT_EQ(4096 / 22, 186);
  EXPECT_EQ(1024 / 22, 46);
  EXPECT_EQ(CWizardPane_TX_Alpha::ReductionFactor(100, 50), 1);
}

TEST(AlphaLayerTest, BrokenListsReportAndEndTheFilling) {
  SAlphaLists lists({{"A"}, {"B"}});
  // The layer now names a material that mtls does not hold. PrepareTexList cannot find the entry,
  // reports it and returns false.
  lists.alphas.At(1)->As<CVarList>()->Create(VarID_void, "Nowhere");
  CReportRecorder rec;
  std::vector<SAlphaRow> rows;
  EXPECT_FALSE(CWizardPane_TX_Alpha::PrepareTexList(lists.alphas, lists.mtls, rows));
  EXPECT_TRUE(rec.HasError("CWizardPaneDlg_TX_Alpha::PrepareTexList error:\r\n - cannot get MtlEntry var for AlphaEntry"));
}

// Land-type colours of the fixture: code 256 * k is grey (30k, 30k, 30k).
bool FixtureColour(uint16_t code, uint32_t* colour) {
  // Alpha_TypeKey turns the map's code into the key 256 * k, so the division gives k. Outside 1 to
  // 8 the function returns false and leaves *colour alone; 30 * 8 = 240 still fits a byte, so the
  // three shifted copies do not run into each other.
  const uint32_t k = Alpha_TypeKey(code) / 256;
  if (k == 0 || k > 8) return false;
  const uint32_t v = 30 * k;
  *colour = v | v << 8 | v << 16;
  return true;
}

// The selected material is drawn in full red, its layer partner in a darker colour (blue for layer
// 2, red for layer 0), other materials in dimmed grey and pixels of no type in black.
TEST(AlphaLayerTest, CoveragePreviewMarksTheMaterialAndItsLayer) {
  // Layers {A, B}, {C}, {D, E}; a 5 x 2 map, one pixel per material's type,
  // the last of each row of no type.
  SAlphaLists lists({{"A", "B"}, {"C"}, {"D", "E"}});
  CMapWrap mini;
  ASSERT_TRUE(mini.InitMap(5, 2, MAPTYPE_AM, 1.f, false));
  auto codeOf = [](int type) { return Alpha_TypeKey(uint16_t(256 * type)); };  // the key's bytes swapped back
  // The numbers 1 to 5 are the types of A to E in the order in which SAlphaLists made them; 0 is a
  // pixel of no type.
  const int row0[5] = {1, 2, 3, 4, 0}, row1[5] = {5, 5, 1, 0, 0};
  for (int x = 0; x < 5; ++x) {
    uint16_t c0 = row0[x] ? codeOf(row0[x]) : 0, c1 = row1[x] ? codeOf(row1[x]) : 0;
    ASSERT_TRUE(mini.SetPixel(x, 0, &c0));
    ASSERT_TRUE(mini.SetPixel(x, 1, &c1));
  }
  CReportRecorder rec;
  SPreviewBuffer buf;
  // Selected: D (row 3), layer 2 -> its partner E in (0, 0, 180).
  ASSERT_TRUE(CWizardPane_TX_Alpha::DrawBuffer_Alpha(lists.types, lists.mtls, &mini, 3, buf, &FixtureColour));
  ASSERT_EQ(buf.width, 5);
  ASSERT_EQ(buf.height, 2);
  // The mean of the three channels, 90k / 3, is dimmed to 0.7 and cut to a whole byte, not
  // rounded: k = 1 gives 21 and k = 2 gives 42.
  auto grey = [](int k) {
    const uint8_t g = uint8_t(0.7 * (90 * k / 3));
    return ColourRGB{g, g, g};
  };
  const ColourRGB expected[2][5] = {{grey(1), grey(2), grey(3), {255, 0, 0}, {0, 0, 0}},
                                    {{0, 0, 180}, {0, 0, 180}, grey(1), {0, 0, 0}, {0, 0, 0}}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) {
      const ColourRGB got = buf.At(x, y), want = expected[y][x];
      EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
          << x << "," << y << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b);
    }
  // Selected A (layer 0): its partner B in (180, 0, 0).
  ASSERT_TRUE(CWizardPane_TX_Alpha::DrawBuffer_Alpha(lists.types, lists.mtls, &mini, 0, buf, &FixtureColour));
  EXPECT_EQ(buf.At(1, 0).r, 180);
  EXPECT_EQ(buf.At(0, 0).r, 255);
  // No map: reported.
  EXPECT_FALSE(CWizardPane_TX_Alpha::DrawBuffer_Alpha(lists.types, lists.mtls, nullptr, 0, buf, &FixtureColour));
  EXPECT_TRUE(rec.HasError("cannot get MiniAM"));
}

// ---- The wait for job 701 on the calculation thread ----

struct SViewUi : CHeadlessUi {
  // The one answer in which this UI departs from the headless one it inherits.
  bool HasView() const override { return true; }
};

// Runs the first alpha pane against a calculation step that the test controls. HoldSurvey
// registers the step, StartAlpha starts the wizard whose pane sets it going, and Release lets it
// end; after that a test waits for the worker and polls the pane.
class WizardAlphaTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    SetHostUi(&ui);
    // The step registered so far, if there is one, is kept so that TearDown can put it back for
    // later tests.
    saved = GetCalcStep(kJobAlphaLayerList);
  }
  void TearDown() override {
    // Release has to come first: a test that ended early may leave the step waiting, and
    // WaitForWorker(-1) would then not return. The worker must have ended before the fixture goes,
    // since the step uses its mutex and flag.
    Release();
    if (group) group->WaitForWorker(-1);
    if (saved)
      RegisterCalcStep(kJobAlphaLayerList, saved);
    else
      UnregisterCalcStep(kJobAlphaLayerList);
    // The host UI points at a member of this fixture and must not outlive it.
    SetHostUi(nullptr);
    WizardTest::TearDown();
  }
  // Job 701 held until released; it makes the lists (and the map when
  // withMini) and ends with ok.
  void HoldSurvey(bool ok, bool withMini) {
    ASSERT_TRUE(RegisterCalcStep(kJobAlphaLayerList, [this, ok, withMini](CMapGroup& g) {
      std::unique_lock lock(m);
      // The predicate lets the step pass at once when Release came first, so either order works,
      // and it sends a spurious wake-up back to waiting.
      cv.wait(lock, [this] { return released; });
      // The group lock is taken after the wait, so that the test can use the group while the
      // survey is held.
      std::lock_guard<std::recursive_mutex> gl(g.GetGroupLock());
      CVarList* vars = g.GetGroupVarList();
      // Three materials in two layers, which gives the three rows that NextWaitsForTheSurveyToEnd
      // counts.
      SAlphaLists lists({{"Grass", "Rock"}, {"Sand"}});
      CVar* v = nullptr;
      vars->GetOrCreateEx(VarID_varlist, "Alpha.TypeList", &v);
      v->As<CVarList>()->CopyList(&lists.types);
      vars->GetOrCreateEx(VarID_varlist, "Alpha.MtlList", &v);
      v->As<CVarList>()->CopyList(&lists.mtls);
      vars->GetOrCreateEx(VarID_varlist, "Alpha.AlphaList", &v);
      v->As<CVarList>()->CopyList(&lists.alphas);
      // Without the map the step can still end with ok, which makes a survey that ended well but
      // left its result incomplete.
      if (withMini) {
        CMapWrap* mini = nullptr;
        vars->GetOrCreateDataEx(VarID_map, "Alpha.MiniAM", &mini);
        mini->InitMap(4, 4, MAPTYPE_AM, 1.f, false);
      }
      return ok;
    }));
  }
  void Release() {
    // The flag is set under the mutex that the step holds while testing it, so the wake-up cannot
    // fall between that test and the start of the wait.
    std::lock_guard lock(m);
    released = true;
    cv.notify_all();
  }
  // Starting the wizard sets the survey going, so the step must be registered before this call.
  // Returns null when the pane is missing or of another class.
  CWizardPane_TX_Alpha* StartAlpha(CWizardDlg& wizard) {
    wizard.m_progName = "AlphaWizard";
    wizard.SetFirstPane(kPaneAlpha1);
    wizard.AddPane(kPaneAlpha2);
    wizard.Start(nullptr);
    CWizardPane* pane = nullptr;
    return wizard.GetPaneByType(kPaneAlpha1, &pane) ? dynamic_cast<CWizardPane_TX_Alpha*>(pane) : nullptr;
  }

  SViewUi ui;
  CalcStepFn saved;
  std::mutex m;
  std::condition_variable cv;
  // Guarded by m. It stays true after Release, so a test that holds a second survey must clear it
  // first.
  bool released = false;
};

TEST_F(WizardAlphaTest, NextWaitsForTheSurveyToEnd) {
  HoldSurvey(true, true);
  CWizardDlg wizard;
  CWizardPane_TX_Alpha* pane = StartAlpha(wizard);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetState(), CWizardPane_TX_Alpha::EState::Waiting);
  EXPECT_FALSE(wizard.IsNextEnabled());
  EXPECT_FALSE(pane->Poll());
  EXPECT_FALSE(wizard.IsNextEnabled());
  Release();
  ASSERT_TRUE(group->WaitForWorker(-1));
  // Poll returns true once the wait is over, for a failed survey as well, so the state has to be
  // asked for separately.
  EXPECT_TRUE(pane->Poll());
  EXPECT_EQ(pane->GetState(), CWizardPane_TX_Alpha::EState::Ready);
  EXPECT_TRUE(wizard.IsNextEnabled());
  EXPECT_EQ(pane->Rows().size(), 3u);
  const CMapGroup::SJobOutcome outcome = group->GetLastJobOutcome();
  EXPECT_EQ(outcome.calcId, kJobAlphaLayerList);
  EXPECT_TRUE(outcome.ok);
  wizard.Abandon();
}

TEST_F(WizardAlphaTest, AFailedSurveyStopsTheWaitAndKeepsNextBlocked) {
  // Two ways to fail: the step returns false although its lists and map are there, or it returns
  // true without the map.
  const struct {
    bool ok, withMini;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    released = false;
    {
      std::lock_guard<std::recursive_mutex> gl(group->GetGroupLock());
      // The map left by the first case would otherwise be found in the second, whose survey makes
      // none. The block gives the group lock back before the step needs it on its own thread.
      group->GetGroupVarList()->DeleteItemA("Alpha");
    }
    HoldSurvey(c.ok, c.withMini);
    rec->Clear();
    CWizardDlg wizard;
    CWizardPane_TX_Alpha* pane = StartAlpha(wizard);
    Release();
    ASSERT_TRUE(group->WaitForWorker(-1));
    EXPECT_TRUE(pane->Poll());
    EXPECT_EQ(pane->GetState(), CWizardPane_TX_Alpha::EState::Failed);
    EXPECT_FALSE(wizard.IsNextEnabled());
    // A survey that failed has said why itself; one that ended well without
    // its map leaves the pane to say it.
    EXPECT_EQ(rec->HasError("the material survey of the attributes map failed"), c.ok);
    // The job's outcome and the pane's state may differ: in the second case the job counts as ok
    // while the pane has failed.
    EXPECT_EQ(group->GetLastJobOutcome().ok, c.ok);
    // The waiting has stopped: polling again reports nothing new.
    rec->Clear();
    EXPECT_TRUE(pane->Poll());
    EXPECT_TRUE(rec->Errors().empty());
    wizard.OnNextButton();
    EXPECT_TRUE(wizard.IsRunning());
    wizard.Abandon();
  }
}

// The real survey over an attributes map marked invalid: its plain-words
// notice is the one message the user gets.
TEST_F(WizardAlphaTest, AnInvalidAttributesMapGivesOneMessage) {
  // The real step takes the place of the registered one; TearDown restores what SetUp saved.
  ASSERT_TRUE(RegisterAlphaCalcSteps());
  CMapWrap* am = nullptr;
  ASSERT_TRUE(GetMap("AM", &am));
  ASSERT_TRUE(am->InitMap(8, 8, MAPTYPE_AM, 1.0f, false));
  ASSERT_TRUE(am->SetMapFlag(MAPFLAG_IsInvalid, true));
  CWizardDlg wizard;
  CWizardPane_TX_Alpha* pane = StartAlpha(wizard);
  ASSERT_NE(pane, nullptr);
  // Nothing holds the real step, so it may end before or after StartAlpha returns; the wait makes
  // both orders equal for the poll.
  ASSERT_TRUE(group->WaitForWorker(-1));
  EXPECT_TRUE(pane->Poll());
  EXPECT_EQ(pane->GetState(), CWizardPane_TX_Alpha::EState::Failed);
  EXPECT_FALSE(wizard.IsNextEnabled());
  // The whole list of notes is compared, so a second message would fail the test too.
  EXPECT_EQ(rec->Notes(),
            Msgs({"Attributes map data has been invalidated\r\nPlease re-calculate map before proceeding"}));
  EXPECT_TRUE(rec->Errors().empty()) << rec->Errors().front();
  wizard.Abandon();
}

// The held survey occupies the worker, so the pane's own request for the job is refused and the
// pane is Failed right after the start, without a poll. TearDown releases the held step.
TEST_F(WizardAlphaTest, ABusyThreadRefusesTheSurveyAndNextStaysBlocked) {
  HoldSurvey(true, true);
  ASSERT_TRUE(group->RunThreadCalc(kJobAlphaLayerList));  // the thread is busy with another survey
  CWizardDlg wizard;
  CWizardPane_TX_Alpha* pane = StartAlpha(wizard);
  EXPECT_EQ(pane->GetState(), CWizardPane_TX_Alpha::EState::Failed);
  EXPECT_FALSE(wizard.IsNextEnabled());
  EXPECT_TRUE(rec->HasNote("Calculation aborted: Thread already in use"));
  wizard.Abandon();
}

// ---- Output pane ----

class WizardAlphaOutTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    // A failed Install ends SetUp, and gtest then skips the test body.
    ASSERT_TRUE(fmt.Install());
  }
  void TearDown() override {
    fmt.Uninstall();
    WizardTest::TearDown();
  }
  CTestFormatProvider fmt;
};

TEST_F(WizardAlphaOutTest, ImageCountSizesAndRefusals) {
  CWizardPane_TX_Alpha2 out;
  // The image count rounds up: seven layers at 3 per image make 3 images (3 + 3 + 1), at 4 per
  // image 2 (4 + 3).
  out.SetLayerCount(7);
  SetPaneValue(out, "nAlphaPerImage", int32_t(3));
  EXPECT_EQ(out.ImageCount(), 3);
  SetPaneValue(out, "nAlphaPerImage", int32_t(4));
  EXPECT_EQ(out.ImageCount(), 2);
  out.SetSourceSize(1024, 1024);
  SetPaneValue(out, "MosaicFlag", false);
  SetPaneValue(out, "HiResFlag", true);
  // 1024 * 2 = 2048 just meets the limit for a map in one piece; a ratio of 4 gives 4096 and
  // passes only as a mosaic.
  SetPaneValue(out, "HiResRatio", int32_t(2));
  EXPECT_TRUE(out.OnNext());
  SetPaneValue(out, "HiResRatio", int32_t(4));
  EXPECT_FALSE(out.OnNext());
  EXPECT_TRUE(rec->HasNote("Maps larger than 2048 x 2048 pixels in size must be saved as mosaics."));
  SetPaneValue(out, "MosaicFlag", true);
  EXPECT_TRUE(out.OnNext());
  EXPECT_EQ(out.SizeText(), "4096 x 4096 pixels");
  SetPaneValue(out, "TileSize", int32_t(4096));
  EXPECT_EQ(out.MosaicText(), "1 x 1 mosaic");
  // A step of -1 doubles the tile size, 4096 to 8192; the second step finds the upper end and
  // changes nothing.
  out.StepTile(-1);
  EXPECT_EQ(PaneValue<int32_t>(out, "TileSize"), 8192);
  out.StepTile(-1);
  EXPECT_EQ(PaneValue<int32_t>(out, "TileSize"), 8192);
  SetPaneValue(out, "ExportFlag", true);
  EXPECT_FALSE(out.OnNext());
  EXPECT_TRUE(rec->HasNote("Please enter a filename."));
  out.OnHiResClicked(false);
  EXPECT_EQ(PaneValue<int32_t>(out, "HiResRatio"), 1);
}

TEST_F(WizardAlphaOutTest, FormatBoxKeepsBmpOrTakesTheFirst) {
  ASSERT_TRUE(group->SetSetting<std::string>("Alpha.FileExt", "tga"));
  CWizardPane_TX_Alpha2 out;
  EXPECT_EQ(PaneValue<std::string>(out, "FileExt"), "bmp");
  fmt.AddFormat("", MAPTYPE_BYTE, "pgx", FFF_ALL, "Test grey");
  // The format is added in capitals, yet the pane's "bmp" counts as present and keeps its small
  // letters.
  fmt.AddFormat("", MAPTYPE_BYTE, "BMP", FFF_ALL, "Test bitmap");
  const auto items = out.FormatItems();
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(PaneValue<std::string>(out, "FileExt"), "bmp");
  SetPaneValue(out, "FileExt", std::string("nothing"));
  // Called for its effect on the pane: a FileExt that is not among the items is replaced by the
  // first of them.
  out.FormatItems();
  EXPECT_EQ(PaneValue<std::string>(out, "FileExt"), items.front());
}

TEST_F(WizardAlphaOutTest, CommitQueues702EvenBesideAQueuePane) {
  CWizardDlg wizard;
  wizard.m_progName = "AlphaOut";
  wizard.SetFirstPane(kPaneAlpha2);
  wizard.AddPane(kPaneAutomation);
  wizard.Start(nullptr);
  CWizardPane* pane = nullptr;
  ASSERT_TRUE(wizard.GetPaneByType(kPaneAlpha2, &pane));
  auto* out = dynamic_cast<CWizardPane_TX_Alpha2*>(pane);
  SetPaneValue(*out, "nAlphaPerImage", int32_t(4));
  out->SetFileName("/tmp/alpha.xml");
  out->Commit();
  // The program holds the run call alone, with no statement that registers settings: the commit
  // writes those to the project itself, where the reads below find them even after Abandon.
  EXPECT_EQ(ProgramStatements("AlphaOut"), std::vector<std::string>{"Project.proj_RunThreadCalc"});
  wizard.Abandon();
  int32_t per = 0;
  EXPECT_TRUE(group->GetSetting("Alpha.nAlphasPerImage", per));
  EXPECT_EQ(per, 4);
  std::string ext;
  EXPECT_TRUE(group->GetSetting("Alpha.FileExt", ext));
  EXPECT_EQ(ext, "bmp");
  std::lock_guard<std::recursive_mutex> gl(group->GetGroupLock());
  EXPECT_EQ(group->GetGroupVarList()->ValueOr<std::string>("Alpha.FileName", ""), "/tmp/alpha.xml");
}

}  // namespace
}  // namespace vorn
