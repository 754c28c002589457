// The show and hide sequences: their debug boxes step by step, the cursor
// object through a mesh reader registered by name, multitexturing as the
// driver offers it, and the program's icon.
#include <cmath>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "maps/MapList.h"
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

namespace vorn::test {

namespace {

using Strings = std::vector<std::string>;

// The boxes of a first show, in the order of its steps (the window is made
// at step 2).
const Strings kShowBoxes = {
    "CVistrelWnd::ShowWnd",
    "CVistrelWnd::ShowWnd - Creating window",
    "CVistrelWnd::CreateWnd",
    "CVistrelWnd::CreateWnd - Done!",
    "CVistrelWnd::ShowWnd - Showing menu and toolbar",
    "CVistrelWnd::ShowWnd - Logging diagnostics",
    "CVistrelWnd::ShowWnd - getting GL pixel format",
    "CVistrelWnd::ShowWnd - showing window",
    "CVistrelWnd::ShowWnd - initialising OpenGL",
    "CVistrelWnd::ShowWnd - logging more diagnostics",
    "CVistrelWnd::ShowWnd - checking multitexturing",
    "CVistrelWnd::ShowWnd - clearing sky",
    "CVistrelWnd::ShowWnd - initialising landscape",
    "CVistrelWnd::ShowWnd - initialising atmosphere",
    "CVistrelWnd::ShowWnd - initialising HUD",
    "CVistrelWnd::ShowWnd - initialising skybox",
    "CVistrelWnd::ShowWnd - updating menu",
    "CVistrelWnd::ShowWnd - Done!",
};

// The boxes of a hide after the heightfield was edited while the main view
// shows it, with lines in the frame-script queue.
const Strings kHideBoxes = {
    "CVistrelWnd::HideWnd",
    "CVistrelWnd::HideWnd - suspending capture",
    "CVistrelWnd::HideWnd - pausing renderer",
    "CVistrelWnd::HideWnd - calling glFinish",
    "CVistrelWnd::HideWnd - freeing landscape",
    "CVistrelWnd::HideWnd - freeing skybox",
    "CVistrelWnd::HideWnd - freeing HUD",
    "CVistrelWnd::HideWnd - deleting wgl context",
    "CVistrelWnd::HideWnd - releasing device contexts",
    "CVistrelWnd::HideWnd - hiding toolbar",
    "CVistrelWnd::HideWnd - hiding window",
    "CVistrelWnd::HideWnd - redrawing map in main view",
    "CVistrelWnd::HideWnd - clearing script queue",
    "CVistrelWnd::HideWnd - re-enabling and refreshing main view",
    "CVistrelWnd::HideWnd - Done!",
};

// The log lines of the hide's steps whose box says something else.
const Strings kHideLogs = {
    "CVistrelWnd::HideWnd - calling FreeLandscape",
    "CVistrelWnd::HideWnd - calling FreeSkybox",
    "CVistrelWnd::HideWnd - calling FreeHud",
    "CVistrelWnd::HideWnd - deleting wgl render context",
    "CVistrelWnd::HideWnd - releasing device context",
    "CVistrelWnd::HideWnd - calling ShowWindow(SW_HIDE)",
    "CVistrelWnd::HideWnd - refreshing HF in main window",
    "CVistrelWnd::HideWnd - deleting script queue",
    "CVistrelWnd::HideWnd - re-enabling main view",
};

// A main view that shows "HF" and the program's icon.
class CHfView : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
  bool GetActiveMapName(std::string& mapName) override {
    mapName = "HF";
    return true;
  }
  bool ShowMap(const std::string& mapName, bool, bool) override {
    shown.push_back(mapName);
    return true;
  }
  void* GetAppIcon() override { return &icon; }
  Strings shown;
  int icon = 0;
};

}  // namespace

class VistrelShow : public VistrelTest {
 protected:
  void SetUp() override {
    VistrelTest::SetUp();
    SetHostUi(&view);
  }
  void TearDown() override {
    VistrelTest::TearDown();
    SetHostUi(nullptr);
  }

  // Turns the debug messages on (or off) in the list the show reads.
  void DebugMessages(bool on) {
    ASSERT_TRUE(Wnd().BuildSettings());
    ASSERT_TRUE(Wnd().SettingsList().Store("UI.ShowDebugMessages", VarID_bool, &on));
  }
  void RegisterReader() { ASSERT_TRUE(RegisterCursorReader()); }
  bool Logged(const std::string& line) const {
    for (const std::string& l : rep.Logs())
      if (l == line) return true;
    return false;
  }
  std::string CursorFileDefault() const { return host.Root() + "/res/Vistrel/ArmyMan2.obj"; }

  CHfView view;
};

// With the debug messages on, every step of the show and of the hide shows
// its box, in the steps' order; the hide's steps also log their own lines.
TEST_F(VistrelShow, DebugBoxesFollowTheStepsOfOneShowAndOneHide) {
  DebugMessages(true);
  ShowOver();
  EXPECT_EQ(Boxes(), kShowBoxes);
  // Each box is also logged.
  EXPECT_LT(LogIndex("CVistrelWnd::ShowWnd - checking multitexturing"),
            LogIndex("CVistrelWnd::ShowWnd - clearing sky"));
  // The main view shows the edited heightfield; a line waits in the queue.
  ASSERT_TRUE(SetMapFlag("HF", MAPFLAG_IsModified, true));
  CVar line;
  line.Create(VarID_string, "line");
  *line.As<std::string>() = "view.Refresh true";
  ASSERT_TRUE(Wnd().AddFrameScript(&line));
  Boxes().clear();
  rep.Clear();
  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  EXPECT_TRUE(BoolResult());
  EXPECT_EQ(Boxes(), kHideBoxes);
  for (const std::string& l : kHideLogs) EXPECT_TRUE(Logged(l)) << l;
  // A step of one text logs it once.
  int pausing = 0;
  for (const std::string& l : rep.Logs()) pausing += l == "CVistrelWnd::HideWnd - pausing renderer";
  EXPECT_EQ(pausing, 1);
  EXPECT_EQ(view.shown, Strings{"HF"});
}

TEST_F(VistrelShow, WithoutDebugMessagesOnlyTheLogLinesAppear) {
  DebugMessages(false);
  ShowOver();
  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  EXPECT_EQ(Boxes(), Strings{});
  for (const char* l : {"CVistrelWnd::ShowWnd - calling InitLandscape", "CVistrelWnd::HideWnd - calling FreeLandscape",
                        "CVistrelWnd::HideWnd - pausing renderer", "CVistrelWnd::HideWnd - done"})
    EXPECT_TRUE(Logged(l)) << l;
  EXPECT_FALSE(Logged("CVistrelWnd::HideWnd - freeing landscape"));
}

// A second show reuses the window: no window step and no CreateWnd boxes.
TEST_F(VistrelShow, ALaterShowMakesNoWindow) {
  DebugMessages(true);
  ShowOver();
  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  Boxes().clear();
  ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
  Strings expected = kShowBoxes;
  expected.erase(expected.begin() + 1, expected.begin() + 4);
  EXPECT_EQ(Boxes(), expected);
}

// The hide ends a path recording and a playback, and says so.
TEST_F(VistrelShow, TheHideStopsPathCaptureAndReplayWithTheirLogLines) {
  ShowOver();
  ASSERT_TRUE(Wnd().PathCapStart("Tour")) << rep.AllErrors();
  for (int i = 0; i < 3; ++i) Wnd().PathTick();
  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  EXPECT_FALSE(Wnd().IsPathRecording());
  EXPECT_TRUE(Logged("CVistrelWnd::HideWnd - stopping path capture"));
  EXPECT_FALSE(Logged("CVistrelWnd::HideWnd - stopping path replay"));
  ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
  ASSERT_TRUE(Wnd().PathPlayStart("Tour")) << rep.AllErrors();
  rep.Clear();
  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  EXPECT_FALSE(Wnd().IsPathPlaying());
  EXPECT_TRUE(Logged("CVistrelWnd::HideWnd - stopping path replay"));
  EXPECT_FALSE(Logged("CVistrelWnd::HideWnd - stopping path capture"));
}

// The cursor is passed over, without a report, when it has no file, when
// its file is missing, and when no reader of its kind is installed: its
// lines, and the cursor switched off (in the list the hide saves too).
TEST_F(VistrelShow, WithoutAFileOrAReaderTheCursorIsSwitchedOffQuietly) {
  const std::string file = host.Root() + "/cursor.obj";
  const struct {
    const char* what;
    bool reader;
    std::string name;  // the setting; "-" the default (a missing file)
    bool exists;
    const char* line;
  } cases[] = {
      {"the default, missing, no reader", false, "-", false, " - aborted; file not found"},
      {"a file, no reader", false, file, true, " - aborted; file not found"},
      {"a missing file, a reader", true, host.Root() + "/none.obj", false, " - aborted; file not found"},
      {"no file name, a reader", true, "", false, " - aborted; no mesh filename given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.reader && !g_ExtAPI.qevfunc_GetFunc("Gorvath.LoadMesh")) RegisterReader();
    if (c.name != "-") {
      ASSERT_TRUE(UseCursorFile(c.name, c.exists));
    }
    const bool on = true;
    ASSERT_TRUE(Wnd().BuildSettings());
    ASSERT_TRUE(Wnd().SettingsList().Store("UI.CursorMesh.IsShown", VarID_bool, &on));
    rep.Clear();
    ShowOver();
    const std::string named = c.name == "-" ? CursorFileDefault() : c.name;
    EXPECT_TRUE(Logged("Loading cursor mesh from '" + named + "'"));
    EXPECT_TRUE(Logged(c.line));
    EXPECT_EQ(rep.Errors(), Msgs{});
    EXPECT_TRUE(CursorReader().paths.empty());
    EXPECT_FALSE(Wnd().Settings().cursorMeshShown);
    ASSERT_NE(Wnd().CursorMesh(), nullptr);
    EXPECT_FALSE(Wnd().CursorMesh()->visible);
    bool stored = true;
    QevHVar item = g_ExtAPI.list_GetItemA(Wnd().SettingsList().Handle(), "UI.CursorMesh.IsShown");
    EXPECT_TRUE(item && g_ExtAPI.var_GetValueEx(item, QEV_TYPE_BOOL, &stored));
    EXPECT_FALSE(stored);
    ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
    EXPECT_EQ(Wnd().CursorMesh(), nullptr);
  }
}

// With a reader registered by name the cursor loads (flag 0), is scaled
// by the horizontal scale, hangs under the terrain and is turned, placed
// and drawn in every frame.
TEST_F(VistrelShow, AReaderLoadsTheCursorWhichEachFrameTurnsAndPlaces) {
  RegisterReader();
  ASSERT_TRUE(CreateDir(host.Root() + "/res/Vistrel"));
  ASSERT_TRUE(UseCursorFile(CursorFileDefault()));
  CVar* hf = ProjectMap("HF", 64, 64, MAPTYPE_HF, 10.0f);
  ASSERT_TRUE(hf);
  hf->As<CMapWrap>()->SetHorizScale(4.0f);
  ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
  ASSERT_TRUE(BoolResult()) << rep.AllErrors();
  EXPECT_EQ(CursorReader().paths, Strings{CursorFileDefault()});
  EXPECT_EQ(CursorReader().flags, std::vector<uint32_t>{0});
  EXPECT_TRUE(Logged(" - Success! (nVerts = 4)"));
  EXPECT_EQ(rep.Errors(), Msgs{});
  vistrel::CvMesh* cursor = Wnd().CursorMesh();
  ASSERT_NE(cursor, nullptr);
  EXPECT_TRUE(Wnd().Settings().cursorMeshShown);
  EXPECT_TRUE(cursor->visible);
  EXPECT_GE(Wnd().Landscape()->Terrain().FindChild(cursor), 0);
  EXPECT_FLOAT_EQ(cursor->scale.x, 0.25f);
  EXPECT_FLOAT_EQ(cursor->scale.z, 0.25f);

  auto cursorVertices = [this] {
    int n = 0;
    for (const SRecordedVertex& v : gl.vertices) n += v.z == 0.25f && std::fabs(v.x) == 1 && std::fabs(v.y) == 1;
    return n;
  };
  Wnd().SetCursor(12, 20, 30);
  gl.Clear();
  ASSERT_TRUE(Wnd().DrawScene()) << rep.AllErrors();
  EXPECT_EQ(cursorVertices(), 6);
  EXPECT_DOUBLE_EQ(cursor->position.x, 12);
  EXPECT_DOUBLE_EQ(cursor->position.y, 20);
  EXPECT_DOUBLE_EQ(cursor->position.z, 30);
  // One turn of 0.1 radian a frame about the vertical axis.
  ASSERT_TRUE(Wnd().DrawScene());
  EXPECT_NEAR(std::atan2(cursor->rotation.m[1][0], cursor->rotation.m[0][0]), 0.2, 1e-9);
  EXPECT_DOUBLE_EQ(cursor->rotation.m[2][2], 1);

  // The menu's toggle hides it; the frames then leave it alone.
  Wnd().OnCommand(32806);
  EXPECT_FALSE(Wnd().Settings().cursorMeshShown);
  EXPECT_FALSE(cursor->visible);
  gl.Clear();
  ASSERT_TRUE(Wnd().DrawScene());
  EXPECT_EQ(cursorVertices(), 0);
  EXPECT_FALSE(cursor->visible);

  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  EXPECT_EQ(Wnd().CursorMesh(), nullptr);
}

// Multitexturing needs both extensions, named whole, and more than one
// texture unit.
TEST_F(VistrelShow, MultitexturingIsJudgedByTheExtensionsAndTheUnits) {
  const struct {
    const char* extensions;
    int units;
    bool on;
    int kept;  // the units the window keeps
  } cases[] = {
      {"GL_ARB_multitexture GL_EXT_texture_env_combine", 4, true, 4},
      {"GL_EXT_texture_env_combine GL_ARB_vertex_buffer_object GL_ARB_multitexture", 8, true, 8},
      {"GL_ARB_multitexture GL_EXT_texture_env_combine", 1, false, 1},
      {"GL_ARB_multitexture", 4, false, 1},
      {"GL_EXT_texture_env_combine", 4, false, 1},
      {"GL_ARB_multitexture_plus GL_EXT_texture_env_combine", 4, false, 1},
      {"", 4, false, 1},
  };
  ShowOver();
  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extensions + std::string(" / ") + std::to_string(c.units));
    surface->extensions = c.extensions;
    surface->textureUnits = c.units;
    rep.Clear();
    ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
    ASSERT_TRUE(BoolResult());
    EXPECT_EQ(Wnd().Multitexture(), c.on);
    EXPECT_EQ(Wnd().TextureUnits(), c.kept);
    EXPECT_EQ(Logged("Multitexturing enabled (" + std::to_string(c.units) + " units)"), c.on);
    ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  }
}

// The window takes the program's icon at every show.
TEST_F(VistrelShow, TheWindowShowsTheProgramsIcon) {
  ShowOver();
  EXPECT_EQ(Wnd().Icon(), &view.icon);
  EXPECT_EQ(surface->icon, &view.icon);
}

}  // namespace vorn::test
