// The render window's input without widgets: movement, the wheel, the edit
// records of the editing modes and the modes' entry, over the real host with
// a recording script runner.
#include <cmath>

#include "plugins/api/ExtAPI.h"
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

namespace vorn::test {

namespace {

// Adds a level camera, the attributes maps and exact-match searches over the recorded scripts and
// message boxes. The tests drive the window's handlers directly and call OnTimer for each tick.
class VistrelInput : public VistrelTest {
 public:
  // Shows the window over a flat HF of 64 × 64 at height 10 with a camera
  // looking level along +y.
  void ShowLevel() {
    ShowOver(64);
    vistrel::CvCamera& cam = Wnd().Camera();
    cam.azimuth = 0;
    cam.elevation = 0;
    // The orientation is derived from the two angles, so it has to be rebuilt after they are set
    // by hand.
    cam.UpdateOrientation();
    Scripts().clear();
  }
  // The attributes map, and its image when asked, of the HF's size.
  void AddAttributes(bool image) {
    // Both names are registered even when no image is made, which gives the state of a project
    // whose image is still to be calculated.
    ASSERT_TRUE(host.AddProjectMaps({"AM", "AM-image"}));
    ASSERT_TRUE(ProjectMap("AM", 64, 64, MAPTYPE_AM));
    if (image) {
      ASSERT_TRUE(ProjectMap("AM-image", 64, 64, MAPTYPE_RGB));
    }
  }
  // Compares whole lines and adds the recorder's prefix itself, so callers pass the bare command;
  // a line that merely begins with the text does not count.
  bool Ran(const std::string& line) const {
    for (const std::string& s : Scripts())
      if (s == "qta:" + line) return true;
    return false;
  }
  bool Boxed(const std::string& text) const {
    for (const std::string& b : Boxes())
      if (b == text) return true;
    return false;
  }
};

}  // namespace

TEST_F(VistrelInput, MovementPerTickFollowsModeScaleAndTerrain) {
  // One row is one tick with one key held. Hovering keeps its height unless it is below the floor,
  // while walking drops from 100 to the floor: at 0.25 m per pixel the vertical factor is 4, so
  // the ground is at 10 × 4 = 40 and the clearance is 8.
  struct SCase {
    const char* what;
    int movementMode;
    float horizontalScale;
    bool turbo;
    int key;
    double x, z;           // start (y is 32)
    double moved, endZ;    // horizontal distance and height after one tick
  };
  // Terrain at 10 × the vertical factor (1 / scale); clearance max(2 × vertical factor, 1).
  const SCase cases[] = {
      {"hovering forward", 0, 1, false, 'W', 32, 100, 5, 100},
      {"hovering forward, shifted key", 0, 1, false, 'w', 32, 100, 5, 100},
      {"hovering with turbo", 0, 1, true, 'W', 32, 100, 15, 100},
      {"walking at 10 m per pixel", 1, 10, false, 'W', 32, 100, 0.5, 1 + 1},
      {"walking at 0.25 m per pixel", 1, 0.25f, false, 'W', 32, 100, 2, 40 + 8},
      {"rising is half the speed", 0, 1, false, 'E', 32, 100, 0, 102.5},
      {"sinking with turbo", 0, 1, true, 'R', 32, 100, 0, 92.5},
      {"below the floor it is lifted", 0, 1, false, 'E', 32, 0, 0, 12},
      {"off the edge the height is kept", 0, 1, false, 'E', -50, 0, 0, 2.5},
  };
  // The hovering rows at scale 1 follow from a step of 5: turbo makes it 15, and the vertical keys
  // move half, 2.5 or 7.5 with turbo. From height 0 a rise to 2.5 is still below the floor 10 + 2,
  // so the camera ends at 12. Off the map there is no floor, and 2.5 stays.
  ShowLevel();
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    vistrel::CVistrelWnd& wnd = Wnd();
    vistrel::CvLandscape* land = wnd.Landscape();
    land->horizontalScale = c.horizontalScale;
    // The two fields are set together because the expected heights need the factor to be the
    // reciprocal of the scale.
    land->verticalFactor = 1.0f / c.horizontalScale;
    wnd.OnCommand(c.movementMode == 1 ? 32791 : 32792);
    // This command toggles, and the window keeps its state from the previous row, so it is sent
    // only when the state differs.
    if (wnd.Turbo() != c.turbo) wnd.OnCommand(32795);
    wnd.Camera().position = vistrel::Vec3d{c.x, 32, c.z};
    // The key only counts as held from here; the movement itself happens in the tick.
    wnd.OnKeyDown(c.key);
    wnd.OnTimer();
    wnd.OnKeyUp(c.key);
    const vistrel::Vec3d& p = wnd.Camera().position;
    EXPECT_NEAR(std::hypot(p.x - c.x, p.y - 32), c.moved, 1e-4);
    EXPECT_NEAR(p.z, c.endZ, 1e-4);
    // Released: the next tick stays.
    const vistrel::Vec3d before = p;
    // The tick after the release must not repeat the step, which would show if the key were still
    // held.
    wnd.OnTimer();
    EXPECT_NEAR(wnd.Camera().position.y, before.y, 1e-9);
  }
}

TEST_F(VistrelInput, TheWheelZoomsWithinOneToEightAndStepsTheRadius) {
  ShowLevel();
  vistrel::CVistrelWnd& wnd = Wnd();
  // Starting on the limit shows that a further notch is held back, not wrapped or added.
  wnd.Camera().zoom = 8;
  wnd.OnMouseWheel(120);
  EXPECT_DOUBLE_EQ(wnd.Camera().zoom, 8);
  wnd.Camera().zoom = 1;
  wnd.OnMouseWheel(-120);
  EXPECT_DOUBLE_EQ(wnd.Camera().zoom, 1);
  wnd.OnMouseWheel(120);
  EXPECT_DOUBLE_EQ(wnd.Camera().zoom, 1.2);

  // Mode 3 cannot be entered without these maps, and in it the wheel changes the brush radius
  // instead of the zoom.
  AddAttributes(true);
  wnd.SetMouseMode(3);
  ASSERT_EQ(wnd.MouseMode(), 3) << rep.AllErrors();
  // A notch changes the radius by 2, kept within 1 to 200: 15 becomes 17, 200 stays where 202
  // would follow, and 2 becomes 1 instead of 0.
  wnd.SetBrushRadius(15);
  wnd.OnMouseWheel(120);
  EXPECT_EQ(wnd.BrushRadius(), 17);
  // The new radius is also passed on to the brush plugin, which would otherwise keep painting with
  // the old one.
  EXPECT_TRUE(Ran("Halvery.ExtSetRadius 17"));
  wnd.SetBrushRadius(200);
  wnd.OnMouseWheel(120);
  EXPECT_EQ(wnd.BrushRadius(), 200);
  wnd.SetBrushRadius(2);
  wnd.OnMouseWheel(-120);
  EXPECT_EQ(wnd.BrushRadius(), 1);
}

TEST_F(VistrelInput, EachEditingModeOpensItsRecordAtThePressAndClosesItAtTheRelease) {
  ShowLevel();
  AddAttributes(true);
  // Mode 4 needs the texture map in addition to the attributes map.
  ASSERT_TRUE(ProjectMap("TX", 64, 64, MAPTYPE_RGB));
  const struct {
    int mode;
    // The last argument holds two commands separated by a real line break, and the quotes inside
    // it stay escaped by a backslash in the text the runner gets. Modes 3 and 4 record two maps,
    // joined by a bar.
    const char* line;
  } cases[] = {
      {2, "Cresswold.ExtInitEditRecord \"Edit HF\" \"HF\" 64 0 \"Vistrel.RefreshHF\nview.RefreshMap \\\"HF\\\"\""},
      {3, "Cresswold.ExtInitEditRecord \"Edit AM\" \"AM|AM-image\" 64 0 \"Vistrel.RefreshTX\nview.RefreshMap "
          "\\\"AM\\\"\""},
      {4, "Cresswold.ExtInitEditRecord \"Edit TX\" \"TX|AM\" 64 0 \"Vistrel.RefreshTX\nview.RefreshMap \\\"TX\\\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Wnd().SetMouseMode(c.mode);
    ASSERT_EQ(Wnd().MouseMode(), c.mode) << rep.AllErrors();
    // Entering a mode can run lines too; they are dropped so that the search sees only those of
    // the press.
    Scripts().clear();
    Wnd().OnLButtonDown();
    ASSERT_FALSE(Scripts().empty());
    EXPECT_TRUE(Ran(c.line)) << Scripts().front();
    EXPECT_TRUE(Wnd().IsMouseCaptured());
    Wnd().OnLButtonUp();
    // The closing line has to be the last one of the release, so that nothing edits the maps after
    // the record is closed.
    EXPECT_EQ(Scripts().back(), "qta:Cresswold.ExtFinaliseEditRecord");
    EXPECT_FALSE(Wnd().IsMouseCaptured());
    Wnd().SetMouseMode(0);
  }
}

TEST_F(VistrelInput, TheBrushModesNeedTheirMaps) {
  ShowLevel();
  // A refused mode leaves the window in mode 0 and tells the user which map is missing.
  Wnd().SetMouseMode(3);
  EXPECT_EQ(Wnd().MouseMode(), 0);
  EXPECT_TRUE(Boxed("Please generate the attributes map."));
  Boxes().clear();
  Wnd().SetMouseMode(4);
  EXPECT_EQ(Wnd().MouseMode(), 0);
  EXPECT_TRUE(Boxed("Please generate the attributes map."));
  AddAttributes(false);
  // Cleared so that the text found next comes from this attempt. With the attributes map in place,
  // the check moves on to the texture map.
  Boxes().clear();
  Wnd().SetMouseMode(4);
  EXPECT_EQ(Wnd().MouseMode(), 0);
  EXPECT_TRUE(Boxed("Please generate the texture map."));
  // The refusal comes before the brush window is shown.
  EXPECT_FALSE(Ran("Halvery.ExtShowWndTX 1"));
}

TEST_F(VistrelInput, WithoutTheBrushPluginTheFirstStrokeEndsTheMode) {
  ShowLevel();
  AddAttributes(true);
  // The answer gets the line without the recorder's prefix. Failing each line that starts with the
  // plugin's name acts as if the plugin were absent; entering the mode tolerates that, the first
  // stroke does not.
  Answer() = [](const std::string& line, QevHVar) { return line.rfind("Halvery.", 0) != 0; };
  Wnd().SetMouseMode(3);
  ASSERT_EQ(Wnd().MouseMode(), 3);
  Wnd().OnLButtonDown();
  Wnd().SetCursor(20, 20, 10);
  Wnd().OnTimer();
  EXPECT_TRUE(HasError("CVistrelWnd::OnTimer error:\r\n - call to 'Halvery.ExtApplyBrush' failed"));
  EXPECT_EQ(Wnd().MouseMode(), 0);
  // The failure must not leave a pause behind, or the window would stay frozen after the mode has
  // ended.
  EXPECT_FALSE(Wnd().IsPaused());
  // Ratio 1 (no texture image wider than the HF), radius 10.
  EXPECT_TRUE(Ran("Cresswold.ExtAddMapAreaToEditRecord 10 10 30 30"));
  // The failed call is recorded all the same. The square recorded before it is the cursor less and
  // plus the radius: 20 - 10 = 10 and 20 + 10 = 30.
  EXPECT_TRUE(Ran("Halvery.ExtApplyBrushAM 20 20 10"));
}

TEST_F(VistrelInput, ABrushResultEndsTheStrokeWhenItsFirstBitIsClear) {
  ShowLevel();
  AddAttributes(true);
  uint32_t answer = 0x1;
  Answer() = [&](const std::string& line, QevHVar result) {
    // The brush replies through the result variable, not through the return value, which only says
    // whether the call ran. The captured answer can be changed between ticks.
    if (line.rfind("Halvery.ExtApplyBrushAM", 0) == 0) g_ExtAPI.var_SetValueEx(result, 106, &answer);
    return true;
  };
  Wnd().SetMouseMode(3);
  Wnd().OnLButtonDown();
  Wnd().SetCursor(20, 20, 10);
  Wnd().OnTimer();
  EXPECT_TRUE(Wnd().IsMouseCaptured());
  answer = 0;
  Wnd().OnTimer();
  // The cleared bit ends the stroke but not the mode, so the user can press again.
  EXPECT_FALSE(Wnd().IsMouseCaptured());
  EXPECT_EQ(Wnd().MouseMode(), 3);
  Scripts().clear();
  Wnd().OnTimer();
  // Without a new press, further ticks must not call the brush.
  EXPECT_FALSE(Ran("Halvery.ExtApplyBrushAM 20 20 10"));
}

// A stroke that changed the texture (result bit 0x4) refreshes the brush's
// square of the terrain texture, in texture pixels; without the bit the
// texture is left alone.
TEST_F(VistrelInput, APaintedStrokeRefreshesTheBrushSquareOfTheTexture) {
  // At equal sizes the square starts at 20 - 10 = 10 and is 2 × 10 + 1 = 21 wide. An image of 128
  // doubles the centre to 40 and the radius to 20, which gives 20 and 41. Result 0x5 has the bits
  // for going on and for a changed texture; 0x1 has only the first.
  const struct {
    int size;  // of the attributes map and its image; the HF is 64
    uint32_t result;
    std::vector<int> rect;  // x, y, w, h; empty: no refresh
  } cases[] = {{64, 0x5, {10, 10, 21, 21}}, {128, 0x5, {20, 20, 41, 41}}, {64, 0x1, {}}};
  ASSERT_TRUE(host.AddProjectMaps({"AM", "AM-image"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.result));
    ASSERT_TRUE(ProjectMap("AM", c.size, c.size, MAPTYPE_AM));
    CVar* image = ProjectMap("AM-image", c.size, c.size, MAPTYPE_RGB);
    ASSERT_TRUE(image);
    ShowLevel();
    uint32_t answer = c.result;
    Answer() = [&](const std::string& line, QevHVar result) {
      if (line.rfind("Halvery.ExtApplyBrushAM", 0) == 0) g_ExtAPI.var_SetValueEx(result, 106, &answer);
      return true;
    };
    Wnd().SetMouseMode(3);
    ASSERT_EQ(Wnd().MouseMode(), 3);
    GLuint texture = 0;
    // Makes the texture now, so that the stroke has something to update in place.
    ASSERT_TRUE(Wnd().Landscape()->Terrain().TextureMap().GetTexture(&texture));
    // Painted after the texture was made.
    const uint8_t red[3] = {255, 0, 0};
    // Red goes into the map only after the texture was made, so finding it in the upload proves
    // that the pixels were read again. The point lies inside the square in both sizes: 16 within
    // 10 to 30, and 32 within 20 to 60.
    ASSERT_TRUE(image->As<CMapWrap>()->SetPixel(c.size / 4, c.size / 4, red));
    Wnd().OnLButtonDown();
    Wnd().SetCursor(20, 20, 10);
    gl.subImages.clear();
    Wnd().OnTimer();
    if (c.rect.empty()) {
      EXPECT_TRUE(gl.subImages.empty());
    } else {
      ASSERT_EQ(gl.subImages.size(), 1u);
      const auto& sub = gl.subImages[0];
      EXPECT_EQ(sub.texture, texture);
      EXPECT_EQ(std::vector<int>({sub.x, sub.y, sub.w, sub.h}), c.rect);
      // The upload holds just the square, in rows of sub.w pixels with three bytes each, so the
      // point is counted from the square's corner: for 64, (6 × 21 + 6) × 3 = 396.
      const size_t at = (size_t(c.size / 4 - sub.y) * sub.w + (c.size / 4 - sub.x)) * 3;
      ASSERT_LT(at, sub.pixels.size());
      EXPECT_EQ(sub.pixels[at], 255);
    }
    EXPECT_EQ(Wnd().PauseLevel(), 0);
    Wnd().OnLButtonUp();
    Wnd().SetMouseMode(0);
    // The window is hidden so that the next case can replace the maps with ones of another size
    // and show it afresh.
    ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  }
}

TEST_F(VistrelInput, AFailedImageCalculationReleasesThePauseOnceTheJobEnded) {
  ShowLevel();
  AddAttributes(false);
  bool busy = true;
  // The window asks on its ticks whether the job still runs. The flag is captured by reference, so
  // the test ends the job by changing it.
  Answer() = [&](const std::string& line, QevHVar result) {
    if (line == "calcman.IsBusy") g_ExtAPI.var_SetValueEx(result, QEV_TYPE_BOOL, &busy);
    return line.rfind("Halvery.", 0) != 0;
  };
  // The image is missing, so the mode is not entered yet: the calculation starts, the window
  // pauses and the mode is queued.
  Wnd().SetMouseMode(3);
  EXPECT_EQ(Wnd().MouseMode(), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].rfind("To use the attributes map brush in Vistrel", 0), 0u);
  // Here the break between the two commands is written as a backslash and an n, not as a real line
  // break. The second command is what normally releases the pause.
  EXPECT_TRUE(Ran("calcman.RunCalcScript \"calc.AM.ConvToImage.GenMap\\nVistrel.SetPause false\""));
  ASSERT_TRUE(Wnd().IsPaused());
  // The job runs: the window waits.
  Wnd().OnTimer();
  Wnd().OnTimer();
  EXPECT_TRUE(Wnd().IsPaused());
  EXPECT_FALSE(HasError("the attributes image calculation ended"));
  // It failed before its resume: released, reported, the queued mode dropped.
  busy = false;
  // Cleared so that a queued mode request run from now on would be noticed.
  Scripts().clear();
  Wnd().OnTimer();
  EXPECT_FALSE(Wnd().IsPaused());
  EXPECT_TRUE(HasError("the attributes image calculation ended without resuming the renderer"));
  // A further tick shows that the queued mode was really dropped, not just delayed.
  Wnd().OnTimer();
  EXPECT_FALSE(Ran("Vistrel.SetMouseMode 3"));
  EXPECT_EQ(Wnd().MouseMode(), 0);
}

TEST_F(VistrelInput, ASuccessfulImageCalculationResumesThroughItsScript) {
  ShowLevel();
  AddAttributes(false);
  bool busy = true;
  Answer() = [&](const std::string& line, QevHVar result) {
    if (line == "calcman.IsBusy") g_ExtAPI.var_SetValueEx(result, QEV_TYPE_BOOL, &busy);
    return true;
  };
  Wnd().SetMouseMode(3);
  ASSERT_TRUE(Wnd().IsPaused());
  // The script's last line, then the job ends.
  ASSERT_TRUE(Wnd().SetPause(false));
  busy = false;
  Wnd().OnTimer();
  EXPECT_FALSE(HasError("the attributes image calculation ended"));
  // The queued mode is requested through a script line once the job has ended; the pause level of
  // 0 shows that the tick did not release the pause a second time.
  EXPECT_TRUE(Ran("Vistrel.SetMouseMode 3"));
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

TEST_F(VistrelInput, EditMenuCommandsToggleTheModes) {
  ShowLevel();
  // The same command enters mode 2 and leaves it, and the tool window follows the mode both ways.
  Wnd().OnCommand(12015);
  EXPECT_EQ(Wnd().MouseMode(), 2);
  EXPECT_TRUE(Wnd().HfTool().IsShown());
  Wnd().OnCommand(12015);
  EXPECT_EQ(Wnd().MouseMode(), 0);
  EXPECT_FALSE(Wnd().HfTool().IsShown());
  // The render mode the tools changed comes back.
  EXPECT_NE(Wnd().Landscape()->GetRenderMode(), vistrel::CvLandscape::kWireframe);
}

TEST_F(VistrelInput, RightClicksToggleMouseLookWhichTurnsAndCentresThePointer) {
  ShowLevel();
  // Starts away from the centre, so the check below shows that the capture moved the pointer
  // there.
  surface->mouse = {100, 100};
  // The mode is checked after a full click; a press and its release together make one toggle.
  Wnd().OnRButtonDown();
  Wnd().OnRButtonUp();
  ASSERT_EQ(Wnd().MouseMode(), 1);
  EXPECT_TRUE(surface->captured);
  EXPECT_TRUE(surface->pointerHidden);
  // Centred at the capture; moved 63 pixels right of the centre.
  const int cx = surface->width / 2, cy = surface->height / 2;
  EXPECT_EQ(surface->mouse, std::make_pair(cx, cy));
  surface->mouse = {cx + 63, cy};
  const double azimuth = Wnd().Camera().azimuth;
  Wnd().OnTimer();
  // The turn is the offset from the centre as a share of the width. Centring the pointer again
  // makes each tick measure only new movement and keeps it from running into the edge.
  EXPECT_NEAR(Wnd().Camera().azimuth - azimuth, 63.0 / surface->width, 1e-6);
  EXPECT_EQ(surface->mouse, std::make_pair(cx, cy));
  Wnd().OnRButtonDown();
  Wnd().OnRButtonUp();
  EXPECT_EQ(Wnd().MouseMode(), 0);
  EXPECT_FALSE(surface->captured);
}

TEST_F(VistrelInput, TypedCharactersCompareExactlyAndKeysInBothCases) {
  ShowLevel();
  // 'P' is not the pause binding 'p'.
  Wnd().OnChar('P');
  EXPECT_FALSE(Wnd().IsPaused());
  // The same character pauses and resumes, so the second one has to undo the first.
  Wnd().OnChar('p');
  EXPECT_TRUE(Wnd().IsPaused());
  Wnd().OnChar('p');
  EXPECT_FALSE(Wnd().IsPaused());
  // Tab toggles turbo, space the movement mode.
  Wnd().OnChar('\t');
  EXPECT_TRUE(Wnd().Turbo());
  Wnd().OnChar(' ');
  EXPECT_EQ(Wnd().MovementMode(), 1);
  // The render mode cycles: polygon, wireframe, and back to polygon without a texture.
  ASSERT_EQ(Wnd().Landscape()->GetRenderMode(), vistrel::CvLandscape::kPolygon);
  Wnd().OnChar('m');
  EXPECT_EQ(Wnd().Landscape()->GetRenderMode(), vistrel::CvLandscape::kWireframe);
  Wnd().OnChar('m');
  EXPECT_EQ(Wnd().Landscape()->GetRenderMode(), vistrel::CvLandscape::kPolygon);
  // Esc hides.
  Wnd().OnChar(27);
  // Kept for last because it hides the window the other checks need.
  EXPECT_FALSE(Wnd().IsShown());
}

}  // namespace vorn::test

namespace vorn::test {

TEST_F(VistrelInput, TheHudNamesTheMovementModeTurboAndThePickedPoint) {
  ShowLevel();
  Wnd().OnCommand(32791);
  Wnd().OnCommand(32795);
  Wnd().SetCursor(12.5f, 20, 10);
  // The position is printed with one decimal and is not cut to whole pixels, unlike in the tools'
  // script lines.
  const std::string text = Wnd().HudText();
  EXPECT_NE(text.find(" - walking, turbo\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\ncur: 12.5, 20.0, 10.0m"), std::string::npos) << text;
}

// The window hands its landscape to the heightfield tool at the show, so a
// stroke in mode 2 reaches the host.
TEST_F(VistrelInput, AHeldStrokeInModeTwoRunsTheChosenTool) {
  ShowLevel();
  Wnd().SetMouseMode(2);
  ASSERT_EQ(Wnd().MouseMode(), 2) << rep.AllErrors();
  Wnd().HfTool().SetCurrentTool(11);  // Smooth
  Wnd().SetCursor(20, 20, 10);
  Wnd().OnLButtonDown();
  Wnd().SetCursor(20, 20, 10);
  // The press opens an edit record; its lines are dropped so that what follows comes from the
  // tick.
  Scripts().clear();
  Wnd().OnTimer();
  bool smoothed = false;
  // Only the start of the line is compared, as the arguments are covered by the heightfield tool's
  // own tests.
  for (const std::string& s : Scripts()) smoothed = smoothed || s.rfind("qta:calc.HF.CurvFilterAreaRad", 0) == 0;
  EXPECT_TRUE(smoothed) << (Scripts().empty() ? std::string("no line") : Scripts().front());
  Wnd().OnLButtonUp();
  Wnd().SetMouseMode(0);
}

}  // namespace vorn::test
