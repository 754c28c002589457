// The render loop, its pause protocol, the HUD, capture and video.
#include "core/VarList.h"
#include "plugins/api/CqVar.h"
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

namespace vorn::test {

using VistrelLoop = VistrelTest;

namespace {

// Draws a frame as the paint would.
bool Paint(vistrel::CVistrelWnd& wnd) { return wnd.DrawScene(); }

}  // namespace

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

TEST_F(VistrelLoop, RecordingWithoutTheVideoPluginSaysSo) {
  ShowOver();
  Wnd().OnRecordVideo();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Cannot start video capture!\r\n\r\nThe Ivrenne plugin is not installed."});
  EXPECT_FALSE(Wnd().IsRecording());
}

}  // namespace vorn::test
