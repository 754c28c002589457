// The render loop, its pause protocol, the HUD, capture and video.
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "plugins/api/CqVar.h"
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

namespace vorn::test {

using VistrelLoop = VistrelTest;

namespace {

// Draws a frame as the paint would.
bool Paint(vistrel::CVistrelWnd& wnd) { return wnd.DrawScene(); }

// A main view showing one map with a selection on it.
class CSelectionView : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
  bool GetActiveMapName(std::string& mapName) override {
    mapName = active;
    return !active.empty();
  }
  bool GetSelArea(std::string& mapName, int& x1, int& x2, int& y1, int& y2) override {
    mapName = active;
    x1 = sel[0], x2 = sel[1], y1 = sel[2], y2 = sel[3];
    return true;
  }
  std::string active = "HF";
  std::vector<int> sel = {-1, -1, -1, -1};  // x1, x2, y1, y2
};

}  // namespace

// The main view's selection shows as a box over the terrain, in heightfield
// pixels when the view shows a map of another size; no selection, no box.
TEST_F(VistrelLoop, TheMainViewsSelectionIsDrawnAsABox) {
  struct SCase {
    const char* active;  // HF 64 x 64, TX 128 x 128
    std::vector<int> sel;  // x1, x2, y1, y2 in the shown map
    bool shown;
    int left, top, right, bottom;  // heightfield pixels
  } cases[] = {{"HF", {10, 20, 5, 8}, true, 10, 8, 20, 5},
               {"TX", {10, 21, 4, 9}, true, 5, 4, 10, 2},
               {"HF", {-1, -1, -1, -1}, false, 0, 0, 0, 0}};
  ASSERT_TRUE(ProjectMap("HF", 64, 64, MAPTYPE_HF, 10.0f));
  ASSERT_TRUE(ProjectMap("TX", 128, 128, MAPTYPE_RGB));
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.active);
    CSelectionView view;
    view.active = c.active;
    view.sel = c.sel;
    SetHostUi(&view);
    ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
    ASSERT_TRUE(BoolResult()) << rep.AllErrors();
    EXPECT_EQ(Wnd().SelectionBoxShown(), c.shown);
    gl.Clear();
    ASSERT_TRUE(Paint(Wnd())) << rep.AllErrors();
    std::vector<SRecordedVertex> quads, loops;
    for (size_t i = 0; i < gl.vertices.size(); ++i) {
      if (gl.modes[i] == GL_QUADS) quads.push_back(gl.vertices[i]);
      if (gl.modes[i] == GL_LINE_LOOP) loops.push_back(gl.vertices[i]);
    }
    if (!c.shown) {
      EXPECT_TRUE(quads.empty());
    } else {
      const int* box = Wnd().SelectionBox();
      EXPECT_EQ(std::vector<int>(box, box + 4), std::vector<int>({c.left, c.top, c.right, c.bottom}));
      // Four translucent sides and two outlines, from the ground (10) up.
      ASSERT_EQ(quads.size(), 16u);
      ASSERT_EQ(loops.size(), 8u);
      for (const auto& v : quads) {
        EXPECT_TRUE(v.x == c.left || v.x == c.right) << v.x;
        EXPECT_TRUE(v.y == c.bottom || v.y == c.top) << v.y;
        EXPECT_GT(v.a, 0.05f);
        EXPECT_LT(v.a, 0.35f);
      }
      EXPECT_FLOAT_EQ(loops.front().z, 10.0f);
      EXPECT_FLOAT_EQ(loops.front().a, 1.0f);
    }
    ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
    SetHostUi(nullptr);
  }
}

TEST_F(VistrelLoop, TheTitleSaysLoadingUntilTheFifthFrame) {
  ShowOver();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Paint(Wnd()));
  EXPECT_EQ(surface->titles.back(), "Vistrel - LOADING");
  ASSERT_TRUE(Paint(Wnd()));
  EXPECT_EQ(surface->titles.back(), "Vistrel");
}

TEST_F(VistrelLoop, NestedPausesKeepThePausedTitle) {
  ShowOver();
  for (int i = 0; i < 5; ++i) Paint(Wnd());
  Wnd().SetPause(true);
  Wnd().SetPause(true);
  Wnd().SetPause(false);
  EXPECT_EQ(surface->titles.back(), "Vistrel - PAUSED");
  EXPECT_TRUE(surface->pauseChecked);
  EXPECT_FALSE(Paint(Wnd()));
  Wnd().SetPause(false);
  EXPECT_EQ(surface->titles.back(), "Vistrel");
  EXPECT_TRUE(Paint(Wnd()));
}

TEST_F(VistrelLoop, AGlErrorPausesTheLoop) {
  ShowOver();
  gl.pending = {GL_INVALID_ENUM};
  ASSERT_TRUE(Paint(Wnd()));
  EXPECT_TRUE(Wnd().IsPaused());
  EXPECT_EQ(surface->titles.back(), "Vistrel - PAUSED");
  EXPECT_TRUE(HasError("Vistrel::DrawScene (OpenGL - follows glInitCamera) error:\r\n - GL_INVALID_ENUM"));
  // The Pause command resumes.
  Wnd().OnPauseCommand();
  EXPECT_FALSE(Wnd().IsPaused());
}

TEST_F(VistrelLoop, SeventeenErrorsGiveSixteenReportsAndTheLimit) {
  ShowOver();
  gl.pending.assign(17, GL_INVALID_ENUM);
  Paint(Wnd());
  int reports = 0;
  for (const auto& e : rep.Errors()) reports += e.find("GL_INVALID_ENUM") != std::string::npos;
  EXPECT_EQ(reports, 16);
  EXPECT_TRUE(HasError("OpenGL error count exceeds limit"));
}

TEST_F(VistrelLoop, AMenuOpenedAndClosedLeavesPauseUnchecked) {
  ShowOver();
  Wnd().OnMenuEnter();
  EXPECT_TRUE(Wnd().IsPaused());
  EXPECT_FALSE(surface->pauseChecked);
  Wnd().OnMenuLeave();
  EXPECT_FALSE(Wnd().IsPaused());
  EXPECT_FALSE(surface->pauseChecked);
}

TEST_F(VistrelLoop, TheHudIsRebuiltAboutFiveTimesASecond) {
  ShowOver();
  Paint(Wnd());  // the first frame restarts the statistics
  struct {
    float rate;
    int frames, rebuilds;
  } rows[] = {{50, 20, 2}, {3, 20, 20}};
  for (const auto& r : rows) {
    // From a frame count that is a multiple of ten.
    while (Wnd().FrameCount() % 10 != 0) Paint(Wnd());
    const int before = Wnd().HudRebuilds();
    for (int i = 0; i < r.frames; ++i) {
      Wnd().SetFrameRate(r.rate);
      Paint(Wnd());
    }
    EXPECT_EQ(Wnd().HudRebuilds() - before, r.rebuilds) << r.rate;
  }
}

TEST_F(VistrelLoop, HudTextAndItsLines) {
  ShowOver();
  Wnd().Hud().SetText("a\n\nb");
  EXPECT_EQ(Wnd().Hud().Lines(), (std::vector<std::string>{"a", "b"}));
  Wnd().Camera().position = vistrel::Vec3d{10, 20, 110};
  Wnd().SetFrameRate(12.5f);
  const std::string text = Wnd().HudText();
  EXPECT_EQ(text.rfind("pos: 10, 20\nalt: 110.0m (+100.0m) - hovering\nfps: 12.5 (", 0), 0u) << text;
  EXPECT_NE(text.find("\ntex: "), std::string::npos);
  EXPECT_NE(text.find(" bias-auto)\ntri: "), std::string::npos) << text;
  EXPECT_NE(text.find("\nfar: 1024m (1024v)\ncur: "), std::string::npos) << text;
  Paint(Wnd());
  EXPECT_FALSE(surface->drawn.empty());
}

TEST_F(VistrelLoop, FrameScriptsQueuedWhilePausedRunOldestFirstInOneTick) {
  ShowOver();
  Wnd().SetPause(true);
  ASSERT_TRUE(Call(&ExtAddScriptToFrameQueue, VarID_void, {ST("first")}));
  ASSERT_TRUE(Call(&ExtAddScriptToFrameQueue, VarID_void, {ST("second")}));
  Scripts().clear();
  Wnd().OnTimer();
  EXPECT_TRUE(Scripts().empty());
  Wnd().SetPause(false);
  Wnd().OnTimer();
  EXPECT_EQ(Scripts(), (std::vector<std::string>{"qta:first", "qta:second"}));
  EXPECT_EQ(surface->paints, 1);
}

TEST_F(VistrelLoop, ASkyBoxFailureEndsTheFrameThenHidesFromTheEventLoop) {
  // A sky box that fails to draw.
  struct CFailing : vistrel::CvSkybox {
    bool DoRenderMethod() override { return false; }
  };
  Wnd().ReplaceSkybox(std::make_unique<CFailing>());
  ShowOver();
  Wnd().Skybox().visible = true;
  EXPECT_FALSE(Paint(Wnd()));
  EXPECT_TRUE(HasError("call to CvSkybox::RenderObject failed"));
  // The frame is over: a pause from here does not wait.
  EXPECT_TRUE(Wnd().SetPause(true));
  Wnd().SetPause(false);
  EXPECT_TRUE(Wnd().IsShown());
  surface->RunPosted();
  EXPECT_FALSE(Wnd().IsShown());
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

// The capture takes a pause level of its own and gives it back, also under
// another's pause; without a map it says so.
TEST_F(VistrelLoop, ACaptureTakesItsOwnPauseLevel) {
  ShowOver();
  CVar* map = NewMap();
  const uint64_t frames = Wnd().FrameCount();
  EXPECT_TRUE(Wnd().ScreenCap2(map));
  EXPECT_EQ(Wnd().FrameCount(), frames + 1);
  EXPECT_EQ(Wnd().PauseLevel(), 0);
  ASSERT_TRUE(Wnd().SetPause(true));
  EXPECT_TRUE(Wnd().ScreenCap2(map));
  EXPECT_EQ(Wnd().FrameCount(), frames + 2);
  EXPECT_EQ(Wnd().PauseLevel(), 1);
  ASSERT_TRUE(Wnd().SetPause(false));
  EXPECT_FALSE(Wnd().ScreenCap2(nullptr));
  EXPECT_TRUE(HasError("CVistrelWnd::ScreenCap2 error:\r\n - cannot attach image buffer"));
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

TEST_F(VistrelLoop, ACaptureRoundsTheWidthUpAndStartsAtTheBottom) {
  ShowOver();
  CVar* map = NewMap();
  ASSERT_TRUE(Call(&ExtScreenCap2, VarID_bool, {HV(map)}));
  EXPECT_TRUE(BoolResult());
  CMapWrap& m = *map->As<CMapWrap>();
  EXPECT_EQ(m.GetWidth(), 640);
  EXPECT_EQ(m.GetHeight(), 480);
  EXPECT_EQ(m.GetMapType(), MAPTYPE_RGB);
  uint8_t first[3], last[3];
  ASSERT_TRUE(m.GetPixel(0, 0, first));
  ASSERT_TRUE(m.GetPixel(0, 479, last));
  EXPECT_EQ(first[1], 255);  // ground
  EXPECT_EQ(last[2], 230);   // sky
  // A map of another size is made anew.
  surface->width = 320;
  surface->height = 200;
  ASSERT_TRUE(Call(&ExtScreenCap2, VarID_bool, {HV(map)}));
  EXPECT_TRUE(BoolResult()) << rep.AllErrors();
  EXPECT_EQ(m.GetWidth(), 320);
  EXPECT_EQ(m.GetHeight(), 200);
  // The clipboard gets it top-down.
  ASSERT_TRUE(Wnd().CaptureToClipboard());
  EXPECT_EQ(surface->clipboardSize, (std::pair<int, int>{320, 200}));
  EXPECT_EQ(surface->clipboard[2], 230);
}

TEST_F(VistrelLoop, ACaptureToAFileOfUnknownFormatIsRefused) {
  ShowOver();
  const std::string file = host.Root() + "/shot.xyz";
  ASSERT_TRUE(Call(&ExtScreenCap, VarID_bool, {ST(file)}));
  EXPECT_FALSE(BoolResult());
  EXPECT_EQ(rep.Errors(),
            Msgs({"CVistrelWnd::ScreenCap error:\r\n - cannot find format 'xyz' for file '" + file + "'"}));
}

TEST_F(VistrelLoop, AFailedClipboardCaptureLeavesTheClipboardAlone) {
  ShowOver();
  Wnd().SetPause(true);
  Wnd().HideWnd();
  EXPECT_FALSE(Wnd().CaptureToClipboard());
  EXPECT_TRUE(surface->clipboard.empty());
  EXPECT_TRUE(HasError("call to ScreenCap2 failed"));
}

// The file question comes first: without an answer nothing is recorded.
TEST_F(VistrelLoop, RecordingCancelledAtTheFileRecordsNothing) {
  ShowOver();
  Wnd().OnRecordVideo();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(Wnd().IsRecording());
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

}  // namespace vorn::test
