// The heightfield tools over the real host: the lines each tool runs (in a
// decimal-comma locale too), the settings prompts, the stamps, the ramps,
// the cursor off the terrain, the patches marked at the map's corner, and
// the cursor drawn in wireframe mode.
#include <GL/gl.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <map>

#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "plugins/Vistrel/scene/Landscape.h"
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

namespace vorn::test {

namespace {

using vistrel::CHfTool_dlg;

// The variable editor's stand-in: the titles asked, and an answer that
// edits the variable (or cancels).
class CEditorUi : public CHeadlessUi {
 public:
  // The title and name are recorded before the answer runs, so a cancelled prompt still shows what
  // was asked. With no answer set it returns false, which the tools take as a cancel.
  bool VarUI_EditVar(CVar* var, const char* title, CVarList*) override {
    titles.push_back(title);
    names.push_back(var->GetName());
    return answer ? answer(*var) : false;
  }
  std::vector<std::string> titles, names;
  // Called with the very variable the tool handed over, so its edits are what the tool reads back.
  // Its return value is the prompt's outcome: true accepts, false cancels.
  std::function<bool(CVar&)> answer;
};

// Sets a float item of a list (or the variable itself) by name.
void SetItem(CVar& var, const char* name, float value) {
  // A list is searched for the named item; a plain variable takes the value directly and the name
  // goes unused.
  if (CVarList* list = var.As<CVarList>()) {
    // A failed assertion only leaves this helper, so the calling answer carries on and still
    // returns its own result.
    ASSERT_TRUE(list->SetItemValueA(name, VarID_float, &value)) << name;
    return;
  }
  ASSERT_TRUE(var.SetValue2(VarID_float, &value));
}

}  // namespace

// Shows a 64 × 64 map and fixes the radius and frame rate, because the expected script lines have
// numbers that depend on the setup. Tests that need another radius or map size set it themselves.
class VistrelHfTool : public VistrelTest {
 protected:
  void SetUp() override {
    VistrelTest::SetUp();
    ShowOver(64);
    Wnd().SetBrushRadius(15);
    Wnd().SetFrameRate(50);
    // The tool works on the landscape given here, so a test that shows the window again over
    // another map has to call this again.
    Tool().SetWindow(&Wnd(), Wnd().Landscape());
    // Showing the window may run lines of its own; they are dropped so that Lines() starts with
    // what the tool ran.
    Scripts().clear();
  }
  void TearDown() override {
    SetHostUi(nullptr);
    VistrelTest::TearDown();
  }
  CHfTool_dlg& Tool() { return Wnd().HfTool(); }
  CMapWrap* HF() { return static_cast<CVar*>(Wnd().HeightfieldMap())->As<CMapWrap>(); }
  // A failed read marks the test as failed and returns -1, so the caller continues with a value no
  // test expects.
  float At(int x, int y) {
    float v = -1;
    EXPECT_TRUE(HF()->GetPixel(x, y, &v));
    return v;
  }
  void Fill(const std::function<float(int, int)>& f) {
    for (int y = 0; y < HF()->GetHeight(); ++y)
      for (int x = 0; x < HF()->GetWidth(); ++x) {
        const float v = f(x, y);
        HF()->SetPixel(x, y, &v);
      }
  }
  // Reading also empties the recording, so each comparison sees just the lines run since the
  // previous one.
  std::vector<std::string> Lines() {
    std::vector<std::string> out = Scripts();
    Scripts().clear();
    return out;
  }
};

// Every tool's lines at cursor (10, 20), radius 15, 50 frames a second, a
// horizontal scale of 1 m, on ground at 10 m.
TEST_F(VistrelHfTool, EveryToolsLinesAreWrittenWithPointDecimals) {
  // The square around the cursor, not clipped to the map: 10 - 15 = -5 and 20 - 15 = 5 up to 10 +
  // 15 = 25 and 20 + 15 = 35. Avalanche records 50 more on each side, from 10 - 65 = -55 to 20 +
  // 65 = 85.
  const std::string area = "qta:Cresswold.ExtAddMapAreaToEditRecord -5 5 25 35";
  // The strength goes between this text and the overlay text below, as it is the one part that
  // differs between the three peak tools. Point grab turns 25 pixels up into 2.5, and lowering is
  // raising with the sign changed.
  const std::string peak = "qta:hvar hPeak\nset hPeak <GetVar \"Vistrel.PeakMap\">\ncalc.HF.GenPeakOverlay hPeak 15 ";
  const std::string overlay = " 2\ncalc.HF.ApplyOverlay <GetMap \"HF\"> hPeak 10 20 1.0 true\n";
  // The three height stamps list only the recorded area because they write the pixels themselves.
  // The three ramp tools list nothing: ApplyTool succeeds for them, but their work waits for
  // EndRamp.
  const struct {
    int tool;
    std::vector<std::string> lines;
  } rows[] = {
      {CHfTool_dlg::kPointGrab, {area, peak + "2.500000" + overlay}},
      {CHfTool_dlg::kRaiseBrush, {area, peak + "0.300000" + overlay}},
      {CHfTool_dlg::kLowerBrush, {area, peak + "-0.300000" + overlay}},
      {CHfTool_dlg::kSetTo, {area}},
      {CHfTool_dlg::kRaiseTo, {area}},
      {CHfTool_dlg::kLowerTo, {area}},
      {CHfTool_dlg::kCliffs, {area, "qta:calc.HF.TerraceOverlay <GetMap \"HF\"> 10 20 15 10.000000 100.000000 0.35 0.4\n"}},
      {CHfTool_dlg::kAvalanche,
       {"qta:Cresswold.ExtAddMapAreaToEditRecord -55 -45 75 85",
        "qta:calc.HF.ErodeThermalAreaRad <GetMap \"HF\"> 10 20 15 2 50 0.5 0.000000\n"}},
      {CHfTool_dlg::kSmooth, {area, "qta:calc.HF.CurvFilterAreaRad <GetMap \"HF\"> 10 20 15 5 0 0\n"}},
      {CHfTool_dlg::kPerlinNoise, {area, "qta:calc.HF.PerlinBomb <GetMap \"HF\"> 10 20 15 0.5 3 0.5 0.150000\n"}},
      {CHfTool_dlg::kBulldozer, {}},
      {CHfTool_dlg::kLeveller, {}},
      {CHfTool_dlg::kLevelAt, {}},
  };
  // Copied into a string because a later setlocale call may overwrite the buffer this pointer
  // refers to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  std::vector<const char*> locales = {"C"};
  // The same locale is spelt differently between systems; the first spelling that is installed is
  // used, and with neither the loop below runs in C alone.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
    if (std::setlocale(LC_ALL, name)) {
      locales.push_back(name);
      break;
    }
  for (const char* locale : locales) {
    std::setlocale(LC_ALL, locale);
    for (const auto& row : rows) {
      Tool().SetCurrentTool(row.tool);
      // The position is cut to whole pixels in the lines: 10.7 is written as 10, where rounding
      // would give 11. The height 10 shows up in the cliff line as 10.000000.
      Wnd().SetCursor(10.7f, 20.2f, 10.0f);
      Wnd().SetMousePosition(300, 100, 300, 125);  // 25 pixels up
      EXPECT_TRUE(Tool().ApplyTool()) << vistrel::kHfToolNames[row.tool];
      EXPECT_EQ(Lines(), row.lines) << vistrel::kHfToolNames[row.tool] << " in " << locale;
    }
    // The ramps: bulldozer from the anchor's ground (set to 0 m above) to
    // the release point's.
    Tool().SetCurrentTool(CHfTool_dlg::kBulldozer);
    Wnd().SetCursor(10, 20, 10);
    ASSERT_TRUE(Tool().BeginRamp());
    Wnd().SetCursor(40.5f, 20, 10);
    EXPECT_TRUE(Tool().EndRamp());
    // The area is the box around both ends widened by 64: 10 - 64 = -54 and 20 - 64 = -44 up to 40
    // + 64 = 104 and 20 + 64 = 84. The release at 40.5 is cut to 40 as well.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"qta:Cresswold.ExtAddMapAreaToEditRecord -54 -44 104 84",
                                                 "qta:calc.HF.roads.LinearRampEx <GetMap \"HF\"> 10.000000 20.000000 "
                                                 "0.000000 40.000000 20.000000 10.000000 30.000000 1.000000 "
                                                 "100.000000"}))
        << locale;
    Tool().SetCurrentTool(CHfTool_dlg::kLevelAt);
    Wnd().SetCursor(10, 20, 10);
    ASSERT_TRUE(Tool().BeginRamp());
    Wnd().SetCursor(10, 50, 10);
    EXPECT_TRUE(Tool().EndRamp());
    // The same margin of 64 along the other axis: 10 + 64 = 74 and 50 + 64 = 114. Both ends carry
    // the height 0 although the cursor's ground is at 10.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"qta:Cresswold.ExtAddMapAreaToEditRecord -54 -44 74 114",
                                                 "qta:calc.HF.roads.LinearRampEx <GetMap \"HF\"> 10.000000 20.000000 "
                                                 "0.000000 10.000000 50.000000 0.000000 30.000000 0.000000 0.000000"}))
        << locale;
  }
  // The locale belongs to the whole process, so tests that run later would otherwise format their
  // numbers with a comma.
  std::setlocale(LC_ALL, before.c_str());
  if (locales.size() < 2) RecordProperty("comma_locale", "none installed: the lines were checked in C only");
}

TEST_F(VistrelHfTool, PointGrabWithoutVerticalMovementDoesNothing) {
  Tool().SetCurrentTool(CHfTool_dlg::kPointGrab);
  Wnd().SetCursor(10, 20, 10);
  Wnd().SetMousePosition(340, 125, 300, 125);  // sideways only
  EXPECT_TRUE(Tool().ApplyTool());
  // Not even the area is recorded, although ApplyTool reports success.
  EXPECT_TRUE(Lines().empty());
}

TEST_F(VistrelHfTool, OffTheTerrainNoToolApplies) {
  Wnd().SetCursor(-1, -1, -1);
  // The pointer has moved 40 pixels, so it is the cursor, and not a lack of movement, that keeps
  // the tools from acting.
  Wnd().SetMousePosition(300, 100, 300, 140);
  HF()->SetMapFlag(MAPFLAG_IsModified, false);
  for (int tool = 0; tool < vistrel::kHfToolCount; ++tool) {
    Tool().SetCurrentTool(tool);
    EXPECT_FALSE(Tool().ApplyTool()) << vistrel::kHfToolNames[tool];
    // BeginRamp returns true even here, so its result does not tell whether there is an anchor;
    // AnchorSet does, and EndRamp fails without one.
    EXPECT_TRUE(Tool().BeginRamp());
    EXPECT_FALSE(Tool().AnchorSet()) << vistrel::kHfToolNames[tool];
    EXPECT_FALSE(Tool().EndRamp());
  }
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(HF()->GetMapFlag(MAPFLAG_IsModified));
  // The corner is the pixel that would change if -1 were clamped into the map.
  EXPECT_EQ(At(0, 0), 10.0f);
}

TEST_F(VistrelHfTool, ARampReleasedOnItsAnchorDoesNothing) {
  for (int tool : {CHfTool_dlg::kBulldozer, CHfTool_dlg::kLeveller, CHfTool_dlg::kLevelAt}) {
    Tool().SetCurrentTool(tool);
    // Both this position and the release below cut to pixel (30, 30), so the ramp would have no
    // length.
    Wnd().SetCursor(30.2f, 30.9f, 10);
    ASSERT_TRUE(Tool().BeginRamp());
    EXPECT_TRUE(Tool().AnchorSet());
    Wnd().SetCursor(30.8f, 30.1f, 10);  // the same pixel
    EXPECT_FALSE(Tool().EndRamp());
    // The refused release still uses up the anchor, so the next ramp has to begin afresh.
    EXPECT_FALSE(Tool().AnchorSet());
  }
  EXPECT_TRUE(Lines().empty());
}

TEST_F(VistrelHfTool, RaiseToNeverLowersAndLowerToNeverRaises) {
  Fill([](int x, int) { return float(x); });  // 0 m at the left to 63 m at the right
  // Around (30, 30) this radius covers columns 20 to 40, which the 30 m target splits: along the
  // middle row raising may change only 20 to 29 and lowering only 31 to 40.
  Wnd().SetBrushRadius(10);
  const struct {
    int tool;
    float target;
  } rows[] = {{CHfTool_dlg::kRaiseTo, 30.0f}, {CHfTool_dlg::kLowerTo, 30.0f}, {CHfTool_dlg::kSetTo, 5.0f}};
  for (const auto& row : rows) {
    // Each tool needs the untouched slope, since the previous one has changed the disc.
    Fill([](int x, int) { return float(x); });
    Tool().SetCurrentTool(row.tool);
    CEditorUi ui;
    ui.answer = [&](CVar& v) {
      SetItem(v, "Height", row.target);
      return true;
    };
    SetHostUi(&ui);
    Tool().EditToolSettings();
    SetHostUi(nullptr);
    ASSERT_EQ(Tool().TargetHeight(), row.target);
    // Without 10 pixels of movement nothing is stamped.
    Wnd().SetCursor(30, 30, 30);
    // Five pixels each way is a distance of about 7.1, below the threshold, and here ApplyTool
    // returns false.
    Wnd().SetMousePosition(305, 105, 300, 100);
    EXPECT_FALSE(Tool().ApplyTool());
    EXPECT_EQ(At(25, 30), 25.0f);
    // Exactly 10 pixels is enough, and unlike point grab these tools count sideways movement.
    Wnd().SetMousePosition(310, 100, 300, 100);
    EXPECT_TRUE(Tool().ApplyTool());
    // The whole map is compared, so a write outside the disc is caught too.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const float old = float(x), now = At(x, y);
        // The distance is cut before it is compared: (20, 34) lies 10.77 away and counts as
        // inside, while (19, 30) at 11 is outside.
        const bool inside = int(std::hypot(x - 30.0, y - 30.0)) <= 10;
        float want = old;
        if (inside && row.tool == CHfTool_dlg::kRaiseTo) want = std::max(old, row.target);
        if (inside && row.tool == CHfTool_dlg::kLowerTo) want = std::min(old, row.target);
        if (inside && row.tool == CHfTool_dlg::kSetTo) want = row.target;
        ASSERT_EQ(now, want) << vistrel::kHfToolNames[row.tool] << " at " << x << "," << y;
      }
  }
  EXPECT_TRUE(HF()->GetMapFlag(MAPFLAG_IsModified));
}

TEST_F(VistrelHfTool, SettingsAreKeptInTheirRanges) {
  CEditorUi ui;
  SetHostUi(&ui);
  const int level = Wnd().PauseLevel();
  // Avalanche: 95 degrees stores 89, a run of 0 stores 1.
  Tool().SetCurrentTool(CHfTool_dlg::kAvalanche);
  ui.answer = [](CVar& v) {
    SetItem(v, "SlopeThreshold_deg", 95.0f);
    const int32_t run = 0;
    // The success of this set is also the prompt's answer, so a missing item would act as a cancel
    // and fail the checks below.
    return v.As<CVarList>()->SetItemValueA("RunLength", VarID_int, &run);
  };
  Tool().EditToolSettings();
  // The slope is kept as a tangent, about 57.29 for 89 degrees; an unlimited 95 degrees would have
  // turned it negative.
  EXPECT_NEAR(Tool().AvalancheSlope(), std::tan(89 * 3.14159265 / 180), 1e-2);
  EXPECT_EQ(Tool().RunLength(), 1);
  EXPECT_EQ(ui.titles.back(), "Avalanche settings");
  // Bulldozer: 90 degrees is a wall (slope 1e10); 0 or less is flat.
  Tool().SetCurrentTool(CHfTool_dlg::kBulldozer);
  ui.answer = [](CVar& v) {
    SetItem(v, "Edge slope (degrees)", 90.0f);
    SetItem(v, "Edge width (pixels)", 12.0f);
    SetItem(v, "Vertical offset (metres)", -3.0f);
    return true;
  };
  Tool().EditToolSettings();
  EXPECT_EQ(Tool().EdgeSlope(), 1e10f);
  EXPECT_EQ(Tool().EdgeWidth(), 12.0f);
  // The offset may be negative and is stored as entered.
  EXPECT_EQ(Tool().VerticalOffset(), -3.0f);
  ui.answer = [](CVar& v) {
    SetItem(v, "Edge slope (degrees)", -5.0f);
    return true;
  };
  Tool().EditToolSettings();
  EXPECT_EQ(Tool().EdgeSlope(), 0.0f);
  // Cancel keeps the values; the pause is given back every time.
  Tool().SetCurrentTool(CHfTool_dlg::kCliffs);
  // With no answer the prompt is cancelled, but its name and title are still recorded for the
  // checks below.
  ui.answer = nullptr;
  Tool().EditToolSettings();
  EXPECT_EQ(Tool().CliffHeight(), 100.0f);
  EXPECT_EQ(ui.names.back(), "Cliff height");
  EXPECT_EQ(ui.titles.back(), "Enter height (m)");
  Tool().SetCurrentTool(CHfTool_dlg::kLevelAt);
  ui.answer = [](CVar& v) {
    SetItem(v, "", 42.0f);
    return true;
  };
  Tool().EditToolSettings();
  EXPECT_EQ(Tool().TargetHeight(), 42.0f);
  EXPECT_EQ(ui.titles.back(), "Enter level height (m)");
  EXPECT_EQ(Wnd().PauseLevel(), level);
}

TEST_F(VistrelHfTool, ChoosingAToolAsksForItsSettingsOnlyWhereItHasThem) {
  CEditorUi ui;
  // No answer is set, so the prompts here are all cancelled; only whether they are asked matters.
  SetHostUi(&ui);
  Tool().OnSelect(CHfTool_dlg::kSmooth);
  EXPECT_TRUE(ui.titles.empty());
  EXPECT_EQ(Tool().CurrentTool(), CHfTool_dlg::kSmooth);
  Tool().OnSelect(CHfTool_dlg::kRaiseTo);
  EXPECT_EQ(ui.titles, std::vector<std::string>{"Enter height (m)"});
  Tool().OnActivate(CHfTool_dlg::kAvalanche);  // a double click
  EXPECT_EQ(ui.titles.back(), "Avalanche settings");
}

TEST_F(VistrelHfTool, TheDirtyRangeAtTheCornerStaysInTheGrid) {
  // The window is hidden and the small map freed first, so that the show below builds a terrain
  // over a 128 × 128 map.
  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  ASSERT_TRUE(HF()->FreeMap(false));
  ShowOver(128);
  Tool().SetWindow(&Wnd(), Wnd().Landscape());
  vistrel::CvHeightfield& terrain = Wnd().Landscape()->Terrain();
  ASSERT_EQ(terrain.GetPatchesAcross(), 2);
  ASSERT_EQ(terrain.GetPatchesDown(), 2);
  // This leaves the patches unmarked, so a dirty patch further down was marked by the tool.
  for (int i = 0; i < terrain.GetPatchCount(); ++i) terrain.GetPatch(i)->ComputeVariance();
  HF()->SetMapFlag(MAPFLAG_IsModified, false);
  Tool().SetCurrentTool(CHfTool_dlg::kSmooth);
  // A radius of 15 reaches from 112 to 142 here. With patches of 64 pixels, 112 falls in patch 1
  // but 142 would fall in patch 2, which a grid of two does not have.
  Wnd().SetCursor(127, 127, 10);
  EXPECT_TRUE(Tool().ApplyTool());
  EXPECT_FALSE(terrain.GetPatch(0, 0)->IsDirty());
  EXPECT_FALSE(terrain.GetPatch(1, 0)->IsDirty());
  EXPECT_FALSE(terrain.GetPatch(0, 1)->IsDirty());
  EXPECT_TRUE(terrain.GetPatch(1, 1)->IsDirty());
  EXPECT_TRUE(HF()->GetMapFlag(MAPFLAG_IsModified));
}

TEST_F(VistrelHfTool, HidingDropsTheAnchorAndLeavesModeTwo) {
  Tool().Show();
  Wnd().SetMouseMode(2);
  Tool().SetCurrentTool(CHfTool_dlg::kLeveller);
  Wnd().SetCursor(5, 5, 10);
  ASSERT_TRUE(Tool().BeginRamp());
  // Hiding has to end both states: a kept anchor would start the next ramp at an old point, and
  // mode 2 would go on without its tool window.
  Tool().Hide();
  EXPECT_FALSE(Tool().IsShown());
  EXPECT_FALSE(Tool().AnchorSet());
  EXPECT_EQ(Wnd().MouseMode(), 0);
}

TEST_F(VistrelHfTool, TheWireframeCursorIsARedLoopOnTheGround) {
  // On a slope the height differs around the loop, so a flat circle at the cursor's height would
  // fail the last check.
  Fill([](int x, int) { return float(x); });
  Wnd().Landscape()->SetRenderMode(vistrel::CvLandscape::kWireframe);
  Wnd().SetBrushRadius(20);
  Wnd().SetCursor(32, 32, 32);
  Tool().SetCurrentTool(CHfTool_dlg::kSmooth);
  gl.vertices.clear();
  gl.modes.clear();
  Tool().DrawCursor();
  // The floor of 16 applies because 20 / 2 is only 10.
  ASSERT_EQ(gl.vertices.size(), 16u);  // max(16, 20 / 2) points
  for (size_t i = 0; i < gl.vertices.size(); ++i) {
    const auto& v = gl.vertices[i];
    EXPECT_EQ(gl.modes[i], GLenum(GL_LINE_LOOP));
    EXPECT_NEAR(std::hypot(v.x - 32.0, v.y - 32.0), 20.0, 1e-3);
    EXPECT_EQ(v.r, 1.0f);
    EXPECT_EQ(v.g, 0.0f);
    EXPECT_NEAR(v.z, v.x, 1e-3) << i;  // on the ground
  }
}

}  // namespace vorn::test
