// The view installed in the window services: a fixture heightfield shown
// through the mailbox and rendered by the project's calculation thread as
// job 3001, and an aborted render that stays on screen until the next
// preparation.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "project/resources/Scheme.h"
#include "support/app/AppFixture.h"
#include "support/core/ResCapture.h"
#include "view/ViewProjectTest.h"
#include "view/ViewRampMap.h"
#include "view/VornView.h"
#include "view/VornViewHost.h"

namespace vorn {
namespace {

class CViewOnlyUi : public CHeadlessUi {
 public:
  IViewHost* View() override { return &host; }
  CVornViewHost host;
};

class ViewRenderTest : public ViewProjectTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartProject());
    hf = MakeRampHF("HF", kW, kH);
    ASSERT_NE(hf, nullptr);
    ASSERT_TRUE(PaletteOnlyHFScheme());
    view = std::make_shared<CVornView>();
    view->SetClientSize(kW, kH);
    ui.host.SetView(view);
    SetHostUi(&ui);
  }
  void TearDown() override {
    if (group) group->WaitForWorker(-1);
    SetHostUi(nullptr);
    ui.host.SetView(nullptr);
    fx.reset();
  }
  std::string ReadLog() const { return fx->ReadLog(); }

  static constexpr int kW = 64, kH = 48;
  CMapWrap* hf = nullptr;
  std::shared_ptr<CVornView> view;
  CViewOnlyUi ui;
};

TEST_F(ViewRenderTest, JobRendersTheShownHeightfieldRowZeroFirst) {
  ASSERT_TRUE(CHostUiCall().View().HasView());
  ASSERT_TRUE(CHostUiCall().View().ShowMap("HF", true, false));
  EXPECT_FALSE(CHostUiCall().View().ShowMap("NoSuchMap", true, false));
  view->ProcessMailbox();  // the timer's tick: shows "HF", starts job 3001
  ASSERT_TRUE(group->WaitForWorker(-1));
  EXPECT_EQ(view->GetActiveMapName(), "HF");
  EXPECT_EQ(view->GetDisplayMode(), 200);
  CViewBuffer& buffer = view->Buffer();
  EXPECT_TRUE(buffer.valid.load());
  EXPECT_FALSE(buffer.busy.load());
  EXPECT_FALSE(buffer.incomplete.load());
  EXPECT_TRUE(view->TakeRepaintRequest());
  std::lock_guard lock(buffer.Lock());
  ASSERT_EQ(buffer.Width(), kW);
  ASSERT_EQ(buffer.Height(), kH);
  EXPECT_EQ(buffer.Plan().step, 1);
  int mismatches = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int g = RampGrey(x, y, kW, kH);
      if (buffer.Pixels()[size_t(y) * kW + x] != MakeViewColour(g, g, g)) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(ReadLog().find("no map view"), std::string::npos);
}

// An attributes map with one code that names no land type: its drawing
// reports the unknown code once, not once per pixel.
TEST_F(ViewRenderTest, AnUnknownAttributeCodeReportsOnce) {
  ASSERT_TRUE(group->AddClimate(0));
  CMapWrap* am = nullptr;
  ASSERT_TRUE(GetOrCreateMap("AM", &am) && am && am->InitMap(kW, kH, MAPTYPE_AM, 10.0f, false));
  const uint16_t known = 0 | 1 << 8, unknown = 0 | 200 << 8;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_TRUE(am->SetPixel(x, y, x < kW / 2 ? &known : &unknown));
  am->SetMapFlag(MAPFLAG_IsReady, true);
  CResCapture cap;
  ASSERT_TRUE(CHostUiCall().View().ShowMap("AM", true, false));
  view->ProcessMailbox();
  ASSERT_TRUE(group->WaitForWorker(-1));
  const Msgs& errors = cap.Errors();
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                          [](const std::string& e) { return e.rfind("calc_AM_GetLandType error:", 0) == 0; }),
            1)
      << cap.AllErrors();
}

TEST_F(ViewRenderTest, AnAbortedRenderStaysUntilTheNextPreparationRebuilds) {
  int jobs = 0;
  // The job runs here with the project's abort set: the first block's
  // progress report refuses.
  view->SetJobStarter([&] {
    ++jobs;
    group->AbortCalc();
    return view->RedrawBufferThreadProc();
  });
  ASSERT_TRUE(CHostUiCall().View().ShowMap("HF", true, false));
  view->ProcessMailbox();
  ASSERT_EQ(jobs, 1);
  CViewBuffer& buffer = view->Buffer();
  EXPECT_TRUE(buffer.valid.load());
  EXPECT_FALSE(buffer.busy.load());
  EXPECT_TRUE(buffer.incomplete.load());
  // The following ticks leave it: no new render, the same map.
  for (int i = 0; i < 3; ++i) view->ProcessMailbox();
  EXPECT_EQ(jobs, 1);
  EXPECT_EQ(view->GetActiveMapName(), "HF");
  // A preparation, unforced, rebuilds.
  view->PrepareBuffer(false);
  EXPECT_EQ(jobs, 2);
}

TEST_F(ViewRenderTest, APanInsideTheSurroundsStartsNoJobOnePastThemDoes) {
  int jobs = 0;
  view->SetJobStarter([&] { return ++jobs, true; });
  ASSERT_NE(GetSettingsTree(), nullptr);
  ASSERT_TRUE(GetSettingsTree()->SetAppValueT("Local.UI.View.Buffer.PrepSurroundsFactor", 2.0f));
  ASSERT_TRUE(view->ActivateMap("HF", true));
  view->SetClientSize(16, 16);
  view->CalcZoom(24, 16, 39, 31);  // 16 x 16 in the middle; surrounds 8 each side
  view->PrepareBuffer(true);
  ASSERT_EQ(jobs, 1);
  view->SetCentre(32 + 6, 24);  // still inside
  view->PrepareBuffer(false);
  EXPECT_EQ(jobs, 1);
  view->SetCentre(32 + 12, 24);  // past the right edge of the surrounds
  view->PrepareBuffer(false);
  EXPECT_EQ(jobs, 2);
}

TEST_F(ViewRenderTest, RefreshAsksNoBaseZoomAndRegionsRenderBeforeOneRepaint) {
  view->SetJobStarter([&] { return view->RedrawBufferThreadProc(); });
  ASSERT_TRUE(CHostUiCall().View().ShowMap("HF", true, false));
  view->ProcessMailbox();
  EXPECT_TRUE(view->IsBaseZoom());
  view->CalcZoom(0, 0, 31, 23);
  CHostUiCall().View().RefreshMap("hf");
  SRedrawRequests req = view->Mailbox().Take();
  EXPECT_TRUE(req.showMap);
  EXPECT_FALSE(req.baseZoom);

  // Two regions changed in the map, flagged before a tick: both rendered.
  const float high = 1.0e6f;
  hf->SetPixel(1, 1, &high);
  hf->SetPixel(60, 40, &high);
  view->TakeRepaintRequest();
  CHostUiCall().View().FlagMapRedrawRegion(0, 0, 2, 2, false);
  CHostUiCall().View().FlagMapRedrawRegion(60, 40, 60, 40, false);
  EXPECT_TRUE(view->ProcessMailbox());
  std::lock_guard lock(view->Buffer().Lock());
  // The top of the new range, truncated: 254.99 -> 254.
  EXPECT_EQ(view->Buffer().Pixels()[1 * kW + 1], MakeViewColour(254, 254, 254));
  EXPECT_EQ(view->Buffer().Pixels()[40 * kW + 60], MakeViewColour(254, 254, 254));
}

TEST_F(ViewRenderTest, AShowMapFromAWorkerSwitchesOnTheNextTickKeepingTheView) {
  int jobs = 0;
  view->SetJobStarter([&] { return ++jobs, true; });
  CMapWrap* dm = nullptr;
  ASSERT_TRUE(GetOrCreateMap("DM", &dm));
  ASSERT_TRUE(dm->InitMap(kW, kH, MAPTYPE_DM, 10.0f, false));
  dm->SetMapFlag(MAPFLAG_IsReady, true);
  ASSERT_TRUE(view->ActivateMap("DM", true));
  group->SetViewResetPending(false);  // taken with the first map shown
  view->CalcZoom(8, 8, 23, 23);
  view->PrepareBuffer(true);
  ASSERT_EQ(jobs, 1);
  view->Buffer().mipLevel = 4;
  int before[4], after[4];
  ASSERT_TRUE(view->GetVisibleRect(before[0], before[1], before[2], before[3]));
  std::thread([] { EXPECT_TRUE(CHostUiCall().View().ShowMap("HF", false, false)); }).join();
  EXPECT_EQ(view->GetActiveMapName(), "DM") << "only the timer switches";
  view->ProcessMailbox();
  EXPECT_EQ(view->GetActiveMapName(), "HF");
  EXPECT_EQ(view->GetDisplayMode(), 200);
  EXPECT_EQ(view->Buffer().mipLevel.load(), 1);
  EXPECT_EQ(jobs, 2) << "another map: rebuilt with force";
  EXPECT_FALSE(view->IsBaseZoom());
  ASSERT_TRUE(view->GetVisibleRect(after[0], after[1], after[2], after[3]));
  EXPECT_EQ(std::vector<int>(after, after + 4), std::vector<int>(before, before + 4));
  // A name that is no map keeps the shown one; its base zoom and redraw
  // are still done.
  view->Mailbox().PostShowMap("NoSuchMap", true, false);
  view->ProcessMailbox();
  EXPECT_EQ(view->GetActiveMapName(), "HF");
  EXPECT_TRUE(view->IsBaseZoom());
  EXPECT_EQ(view->GetDisplayMode(), 200);
  EXPECT_EQ(jobs, 3);
}

// The shown map asked by name (case-sensitive), and one edited pixel drawn
// into the buffer only while the map may be redrawn.
TEST_F(ViewRenderTest, TheShownMapByNameAndOneEditedPixel) {
  view->SetJobStarter([&] { return view->RedrawBufferThreadProc(); });
  IViewHost& host = CHostUiCall().View();
  EXPECT_FALSE(host.IsActiveMap("HF"));
  EXPECT_FALSE(view->IsActiveMap(""));
  ASSERT_TRUE(host.ShowMap("HF", true, false));
  EXPECT_NE(ReadLog().find("ShowMap('HF')"), std::string::npos);
  EXPECT_FALSE(host.ShowMap("NoSuchMap", true, false));
  EXPECT_NE(ReadLog().find("ShowMap('NoSuchMap')"), std::string::npos) << "logged before the check";
  EXPECT_TRUE(view->Mailbox().Take().showMap);
  ASSERT_TRUE(host.ShowMap("HF", true, false));
  view->ProcessMailbox();
  EXPECT_TRUE(host.IsActiveMap("HF"));
  EXPECT_FALSE(host.IsActiveMap("hf"));
  EXPECT_FALSE(view->IsActiveMap("WM"));

  const float high = 1.0e6f;
  auto shown = [this](int x, int y) {
    std::lock_guard lock(view->Buffer().Lock());
    return view->Buffer().Pixels()[size_t(y) * kW + x];
  };
  const ViewColour before = shown(5, 7);
  ASSERT_TRUE(hf->SetPixel(5, 7, &high));
  view->EnableDraw(false);
  EXPECT_FALSE(view->RedrawBufferPixel(5, 7));
  EXPECT_EQ(shown(5, 7), before);
  view->EnableDraw(true);
  view->TakeRepaintRequest();
  EXPECT_TRUE(view->RedrawBufferPixel(5, 7));
  EXPECT_EQ(shown(5, 7), MakeViewColour(254, 254, 254));
  EXPECT_EQ(shown(6, 7), MakeViewColour(RampGrey(6, 7, kW, kH), RampGrey(6, 7, kW, kH), RampGrey(6, 7, kW, kH)))
      << "only the pixel is drawn again";
  EXPECT_TRUE(view->TakeRepaintRequest());
}

TEST(ViewMipSteps, RgbByTwosOthersByFours) {
  struct SCase {
    int mapType, step, level;
  };
  const SCase cases[] = {{MAPTYPE_RGB, 1, 1},  {MAPTYPE_RGB, 2, 2},  {MAPTYPE_RGB, 4, 4},  {MAPTYPE_RGB, 8, 8},
                         {MAPTYPE_HF, 2, 1},   {MAPTYPE_HF, 4, 4},   {MAPTYPE_HF, 8, 4},   {MAPTYPE_HF, 16, 16},
                         {MAPTYPE_DM, 32, 16}, {MAPTYPE_DM, 64, 64}, {MAPTYPE_BYTE, 128, 64}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mapType << " step " << c.step);
    EXPECT_EQ(MipLevelForStep(c.step, FirstMipStep(c.mapType)), c.level);
  }
  EXPECT_EQ(CoarsestMipStep(1024, 1024, 4), 4);
  EXPECT_EQ(CoarsestMipStep(10000, 3000, 4), 16);
  EXPECT_EQ(CoarsestMipStep(3000, 10000, 2), 16);
}

TEST(ViewRenderBlocks, AQuarterOfTheBufferOrAMosaicsTilesTimesTheMipLevel) {
  struct SCase {
    int w, h, tile, level, side;
  };
  const SCase cases[] = {
      {64, 48, 0, 1, 128},          // small flat buffers: at least 128
      {4096, 1024, 0, 4, 1024},     // flat: a quarter of the longer side
      {1024, 1024, 512, 1, 256},    // tiles larger than the block
      {1024, 1024, 64, 1, 64},      // smaller tiles: the tile side
      {16384, 16384, 512, 16, 8192} // a mosaic shown whole from its step-16 mip map
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " tile " << c.tile << " level " << c.level);
    EXPECT_EQ(RenderBlockSide(c.w, c.h, c.tile, c.level), c.side);
  }
}

// A 2048 x 2048 heightfield at base zoom with buffers of at most 512: step
// 4, so the job makes the mip maps and samples the one of skip 4.
TEST_F(ViewRenderTest, ACoarseStepSamplesTheMipMapMadeAtBaseZoom) {
  constexpr int kN = 2048, kB = 512;
  ASSERT_TRUE(GetSettingsTree()->SetAppValueT("Local.UI.View.Buffer.MaxSize", kB));
  CMapWrap* big = nullptr;
  ASSERT_TRUE(GetOrCreateMap("DM", &big));
  ASSERT_TRUE(big->InitMap(kN, kN, MAPTYPE_HF, 10.0f, false));
  for (int y = 0; y < kN; ++y)
    for (int x = 0; x < kN; ++x) {
      const float alt = float(y + x);
      big->SetPixel(x, y, &alt);
    }
  view->SetJobStarter([&] { return view->RedrawBufferThreadProc(); });
  view->SetClientSize(kB, kB);
  ASSERT_TRUE(view->ActivateMap("DM", true));
  view->PrepareBuffer(true);
  EXPECT_TRUE(big->GetMipMapFlag());
  CViewBuffer& buffer = view->Buffer();
  EXPECT_EQ(buffer.mipLevel.load(), 4);
  std::lock_guard lock(buffer.Lock());
  ASSERT_EQ(buffer.Plan().step, 4);
  ASSERT_EQ(buffer.Width(), kB);
  ASSERT_EQ(buffer.Height(), kB);
  // Point sampling: buffer pixel (i, j) shows map pixel (4i, 4j).
  const float top = float(2 * (kN - 1));
  int mismatches = 0;
  for (int j = 0; j < kB; ++j)
    for (int i = 0; i < kB; ++i) {
      const int g = std::clamp(int(float(4 * j + 4 * i) * (255.0f / top)), 0, 255);
      if (buffer.Pixels()[size_t(j) * kB + i] != MakeViewColour(g, g, g)) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(ViewRenderTest, DesignMapSchemesByNameAndTheFirstByDefault) {
  CVarList* list = GetSettingsTree()->AppVarList.FindData<CVarList>("Display.Schemes.DM");
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->GetCount(), 2);
  std::string first, second;
  ASSERT_TRUE(list->GetItemNameI(0, first));
  ASSERT_TRUE(list->GetItemNameI(1, second));
  EXPECT_FALSE(view->HasSchemeDM());
  ASSERT_TRUE(view->InitSchemeDM());
  EXPECT_EQ(view->GetSchemeDMName(), list->FindData<CSchemeDM>(first.c_str())->m_Name);
  // By name in any case, through the window services; a shown design map
  // is redrawn with force.
  std::string upper = second;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  view->SetDisplayMode(100);
  view->Mailbox().Take();
  EXPECT_TRUE(CHostUiCall().View().SetSchemeDM(upper));
  EXPECT_EQ(view->GetSchemeDMName(), list->FindData<CSchemeDM>(second.c_str())->m_Name);
  SRedrawRequests req = view->Mailbox().Take();
  EXPECT_TRUE(req.redraw);
  EXPECT_TRUE(req.force);
  // An unknown name keeps the scheme.
  EXPECT_FALSE(view->SetSchemeDM("No Such Scheme"));
  EXPECT_EQ(view->GetSchemeDMName(), list->FindData<CSchemeDM>(second.c_str())->m_Name);
  // Without the list: false.
  GetSettingsTree()->AppVarList.DeleteItemA("Display.Schemes");
  EXPECT_FALSE(view->SetSchemeDM(second));
  EXPECT_FALSE(view->InitSchemeHF());
}

TEST_F(ViewRenderTest, HostCallsReachTheInstalledView) {
  IViewHost& host = CHostUiCall().View();
  // The water flags of a calculation: a shown water map redraws when they change.
  view->SetDisplayMode(500);
  struct SCase {
    bool salinity, inWaterMap, redraw;
  };
  for (const SCase& c : {SCase{true, true, true}, SCase{true, true, false}, SCase{false, false, true}}) {
    host.SetWaterTableDisplay(c.salinity, c.inWaterMap);
    EXPECT_EQ(view->salinity.load(), c.salinity);
    EXPECT_EQ(view->waterTable.load(), c.inWaterMap);
    EXPECT_EQ(view->Mailbox().Take().redraw, c.redraw);
  }
  // Local settings: the items present set their flags, a missing one stays.
  GetSettingsTree()->SetAppValueT("Local.UI.View.Flags.ShowScalebar", true);
  GetSettingsTree()->SetAppValueT("Local.UI.View.Flags.DM.ShowPixelEdges", false);
  view->pixelEdges = true;
  view->mapTitle = true;
  host.LocalSettingsLoaded();
  EXPECT_TRUE(view->scaleBar.load());
  EXPECT_FALSE(view->pixelEdges.load());
  EXPECT_TRUE(view->mapTitle.load());
  // The loading text lasts until the loading ends.
  host.DrawScrText("loading map files, please wait...");
  host.SetLoadingFlag(true);
  EXPECT_EQ(view->GetScrText(), "loading map files, please wait...");
  host.SetLoadingFlag(false);
  EXPECT_EQ(view->GetScrText(), "");
  // A child window stops the view's redraws; removing it redraws.
  ASSERT_TRUE(view->ActivateMap("HF", true));
  EXPECT_TRUE(view->MapRedrawAllowed());
  int child = 0;
  ASSERT_TRUE(host.SetChildWnd(&child, 3));
  EXPECT_EQ(view->GetChildWnd(), &child);
  EXPECT_FALSE(view->MapRedrawAllowed());
  view->Mailbox().Take();
  ASSERT_TRUE(host.SetChildWnd(nullptr, 0));
  EXPECT_TRUE(view->MapRedrawAllowed());
  EXPECT_TRUE(view->Mailbox().Take().redraw);
  // Without a view: nothing stored.
  ui.host.SetView(nullptr);
  EXPECT_FALSE(host.SetChildWnd(&child, 0));
  host.SetWaterTableDisplay(true, true);
}

TEST_F(ViewRenderTest, DuringACalculationRepaintsAreSpacedAndRequestsWait) {
  // A job that shows no map of its own when it ends.
  std::promise<void> started, release;
  std::shared_future<void> go = release.get_future().share();
  ASSERT_TRUE(RegisterCalcStep(kJobMaskGenList, [&started, go](CMapGroup&) {
    started.set_value();
    go.wait();
    return true;
  }));
  ASSERT_TRUE(group->RunThreadCalc(kJobMaskGenList));
  started.get_future().wait();
  ASSERT_TRUE(CHostUiCall().View().ShowMap("HF", true, false));
  view->NoteDrawPass(1000);
  // (now, repaint): the busy message at most every 250 ms.
  const std::pair<int64_t, bool> ticks[] = {{1050, false}, {1250, false}, {1251, true}};
  for (const auto& [now, repaint] : ticks) {
    SCOPED_TRACE(now);
    EXPECT_EQ(view->ProcessMailbox(now), repaint);
  }
  EXPECT_EQ(view->GetActiveMapName(), "");
  EXPECT_TRUE(view->Mailbox().HasRequests());
  release.set_value();
  ASSERT_TRUE(group->WaitForWorker(-1));
  UnregisterCalcStep(kJobMaskGenList);
  view->ProcessMailbox(1300);
  EXPECT_EQ(view->GetActiveMapName(), "HF");
}

}  // namespace
}  // namespace vorn
