// The plug-in's registered functions over the real host, headless.
#include <map>

#include "core/VarList.h"
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

namespace vorn::test {

namespace {

// One recorded "qevfunc.LoadFuncEx" call. nArgs keeps two cases apart: -1 when the row passed no
// prototype at all, 0 when it passed a list with nothing in it.
struct SRegistered {
  std::string name, exportName;
  int32_t returnType;
  int nArgs;  // -1: no list
};
// Both records are globals because the recorders below are passed as plain function pointers and
// have no fixture to write to. The test clears them before it starts the registration.
std::vector<SRegistered> g_registered;
std::vector<std::pair<size_t, std::string>> g_menu;  // after how many rows, function

// Returns a non-null handle either way: the prototype itself, or the dummy value 1, which must not
// be dereferenced.
QevHVar RecordLoad(QevHVar, const char* full, const char* exportName, int32_t ret, QevHVar proto) {
  g_registered.push_back(
      {full, exportName, ret, proto ? static_cast<int>(static_cast<CVar*>(proto)->As<CVarList>()->GetCount()) : -1});
  return proto ? proto : reinterpret_cast<QevHVar>(1);
}

// Stores the number of functions registered so far, which fixes the item's place between the rows.
// The result is the item's one-based position, so it is never 0.
int32_t RecordMenu(QevHVar, const char* func, const char* text, int32_t kind, int32_t reserved) {
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(reserved, 0);
  g_menu.emplace_back(g_registered.size(), std::string(func) + "|" + text);
  return static_cast<int32_t>(g_menu.size());
}

// Replaces just the two registration calls; the other names still resolve to the in-process host.
// The name goes straight to strcmp, so it must not be null.
QevProc RegistrationLookup(QevHVar hID, const char* name) {
  if (std::strcmp(name, "qevfunc.LoadFuncEx") == 0) return reinterpret_cast<QevProc>(&RecordLoad);
  if (std::strcmp(name, "menu.InsertItem2") == 0) return reinterpret_cast<QevProc>(&RecordMenu);
  return CInProcessPlugin::Lookup(hID, name);
}

}  // namespace

using VistrelExports = VistrelTest;

TEST_F(VistrelExports, RegistersTheTableInOrderWithTheMenuItemsAfterTheirRows) {
  g_registered.clear();
  g_menu.clear();
  // Runs the registration a second time, since the fixture has already bound the plug-in in SetUp.
  // This run goes through the recording lookup.
  ASSERT_TRUE(ExtInitPlugin(&RegistrationLookup, direct.ID()));
  ASSERT_EQ(g_registered.size(), 49u);
  EXPECT_EQ(g_registered[0].name, "Vistrel.ShowWnd");
  EXPECT_EQ(g_registered[0].nArgs, -1);
  EXPECT_EQ(g_registered[1].exportName, "ExtShowWndEx");
  EXPECT_EQ(g_registered[1].nArgs, 4);
  // Rows 11, 19, 21 and 27 carry the emptied list; other rows without
  // arguments none.
  for (int row : {11, 19, 21, 27}) EXPECT_EQ(g_registered[row - 1].nArgs, 0) << row;
  // The vector counts from 0 and rows from 1, so this is row 3: it takes no arguments and passes
  // no list, unlike row 11 at index 10.
  EXPECT_EQ(g_registered[2].nArgs, -1);
  EXPECT_EQ(g_registered[36].exportName, "ExtMeshDelete");
  EXPECT_EQ(g_registered[39].exportName, "ExtProxyDelete");
  EXPECT_EQ(g_registered[48].name, "Vistrel.Obj.RotateZ");
  EXPECT_EQ(g_registered[48].returnType, 1);
  EXPECT_EQ(g_registered[12].returnType, 103);
  // Each number is the row count at the time of the insert: {6, ...} means that six functions were
  // registered before the item and the seventh was not yet.
  const std::vector<std::pair<size_t, std::string>> menu = {
      {6, "ToggleWnd|Open 3D renderer"},
      {31, "Settings.EditRendererCfg|Renderer settings"},
      {32, "Settings.EditHardwareCfg|Hardware settings"},
      {35, "Help.OpenWiki|Visit project page"}};
  EXPECT_EQ(g_menu, menu);
  // Takes the recorders out of the plug-in's function table again. This is the plain host lookup,
  // so script lines are not recorded until the next SetUp calls Bind.
  ASSERT_TRUE(g_ExtAPI.InitAPI(&CInProcessPlugin::Lookup, direct.ID()));
}

TEST_F(VistrelExports, ShowWithoutAHeightfieldSaysSoAndSucceedsWithAFalseResult) {
  // Two answers are checked here and in the tests below: Call returns whether the exported
  // function accepted the call, BoolResult what it wrote as its result. A show that cannot take
  // place is still an accepted call.
  ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
  EXPECT_FALSE(BoolResult());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"The heightfield does not exist"});
  EXPECT_FALSE(Wnd().IsShown());
}

TEST_F(VistrelExports, WithoutAnApplicationWindowTheShowReportsAndFails) {
  // The factory installed in SetUp reads this flag when a surface is asked for, so clearing it
  // here is early enough. It then returns null in place of a surface.
  surfaceAllowed = false;
  ASSERT_TRUE(ProjectMap("HF", 32, 32, MAPTYPE_HF));
  ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
  // The show's own result is written (not true after a failed show).
  EXPECT_FALSE(BoolResult());
  EXPECT_TRUE(HasError("CVistrelWnd::CreateWnd error:\r\n - cannot create window"));
  EXPECT_FALSE(Wnd().IsShown());
}

TEST_F(VistrelExports, ShowUsesTheLightMapWhenTheTextureIsEmpty) {
  // LM has the same 32 × 32 size as the heightfield that ShowOver(32) makes. TX and WM are not
  // filled.
  CVar* lm = ProjectMap("LM", 32, 32, MAPTYPE_RGB);
  ShowOver(32);
  EXPECT_EQ(Wnd().TextureMap(), lm);
  EXPECT_EQ(Wnd().WaterMap(), nullptr);
  EXPECT_TRUE(surface->shown);
  EXPECT_EQ(surface->titles.back(), "Vistrel - LOADING");
  // The recorder joins language and script with a colon, so "qta" is the language and the rest is
  // the line that was run.
  EXPECT_EQ(Scripts(), std::vector<std::string>{"qta:view.EnableDraw false"});
}

TEST_F(VistrelExports, ShowWndExWhileShownFailsAndKeepsTheMaps) {
  ShowOver();
  // Same size and type as the shown heightfield, and all four arguments are given, so the refusal
  // comes from the window being shown already.
  CVar* other = ProjectMap("WM", 64, 64, MAPTYPE_HF);
  CVar* hf = static_cast<CVar*>(Wnd().HeightfieldMap());
  EXPECT_FALSE(Call(&ExtShowWndEx, VarID_bool, {HV(other), HV(other), HV(other), UI(0)}));
  EXPECT_FALSE(BoolResult());
  EXPECT_EQ(Wnd().HeightfieldMap(), hf);
  EXPECT_EQ(Wnd().WaterMap(), nullptr);
}

TEST_F(VistrelExports, ShowWndExNamesTheArgumentItLacks) {
  CVar* hf = ProjectMap("HF", 32, 32, MAPTYPE_HF);
  // A null handle still counts as a given argument: of the four, just the missing Flags is
  // reported.
  EXPECT_FALSE(Call(&ExtShowWndEx, VarID_bool, {HV(hf), HV(nullptr), HV(nullptr)}));
  EXPECT_EQ(rep.Errors(), Msgs({"Vistrel::ExtShowWndEx error:\r\n - cannot get Flags"}));
  // The error list is compared as a whole, so the first message has to go before the second call.
  rep.Clear();
  // With three arguments missing, the message names the first of them and reading stops there.
  EXPECT_FALSE(Call(&ExtShowWndEx, VarID_bool, {HV(hf)}));
  EXPECT_EQ(rep.Errors(), Msgs({"Vistrel::ExtShowWndEx error:\r\n - cannot get WM"}));
  EXPECT_FALSE(Wnd().IsShown());
}

TEST_F(VistrelExports, RenderFrameAppliesTheModeBitsInOrderAndKeepsItsPauses) {
  ASSERT_TRUE(ProjectMap("TX", 64, 64, MAPTYPE_RGB));
  ShowOver();
  // 0x14 sets two bits, 0x10 and 0x04. The check below reads the one mode that is in force after
  // both were handled.
  ASSERT_TRUE(Call(&ExtRenderFrame, VarID_bool, {UI(0x14)}));
  EXPECT_TRUE(BoolResult());
  EXPECT_EQ(Wnd().Landscape()->GetRenderMode(), vistrel::CvLandscape::kTextured);
  EXPECT_EQ(Wnd().FrameCount(), 1u);
  ASSERT_TRUE(Call(&ExtRenderFrame, VarID_bool, {UI(0)}));
  // Each of the two RenderFrame calls left a pause behind, so this release takes the level from 2
  // to 1 and the result still says paused.
  ASSERT_TRUE(Call(&ExtSetPause, VarID_bool, {BO(false)}));
  EXPECT_TRUE(BoolResult());
  ASSERT_TRUE(Call(&ExtGetPause, VarID_bool, {}));
  EXPECT_TRUE(BoolResult());
  EXPECT_EQ(Wnd().PauseLevel(), 1);
}

TEST_F(VistrelExports, AnExtraReleaseIsReportedAndTheLevelStaysAtZero) {
  ASSERT_TRUE(Call(&ExtSetPause, VarID_bool, {BO(false)}));
  EXPECT_FALSE(BoolResult());
  EXPECT_TRUE(HasError("CVistrelWnd::SetPause error"));
  EXPECT_EQ(Wnd().PauseLevel(), 0);
  // Proves that the refused release was not counted: from 0 this pause gives 1, while from -1 it
  // would give 0 and the window would not be paused.
  ASSERT_TRUE(Call(&ExtSetPause, VarID_bool, {BO(true)}));
  EXPECT_TRUE(Wnd().IsPaused());
}

TEST_F(VistrelExports, SceneObjectsThroughHandles) {
  ShowOver();
  ASSERT_TRUE(Call(&ExtMeshNew, VarID_voidptr, {PT(nullptr)}));
  void* mesh = ResultAs<void*>();
  ASSERT_TRUE(mesh);
  ASSERT_TRUE(Call(&ExtObjChildCount, VarID_int, {PT(nullptr)}));
  // Counted with the new mesh already in the scene, so the later comparison expects the mesh to be
  // still there.
  const int before = ResultAs<int32_t>();
  ASSERT_TRUE(Call(&ExtProxyNew, VarID_voidptr, {PT(mesh), PT(mesh)}));
  void* proxy = ResultAs<void*>();
  ASSERT_TRUE(Call(&ExtObjGetChild, VarID_voidptr, {PT(mesh), IN(0)}));
  EXPECT_EQ(ResultAs<void*>(), proxy);
  // Out of range: a null handle, and the call succeeds.
  ASSERT_TRUE(Call(&ExtObjGetChild, VarID_voidptr, {PT(mesh), IN(5)}));
  EXPECT_EQ(ResultAs<void*>(), nullptr);
  // Move3f needs every argument; the object stays.
  auto* obj = static_cast<vistrel::CvObject*>(mesh);
  // The object's x stays 0 although x was given: the arguments are all read before the object is
  // moved.
  EXPECT_FALSE(Call(&ExtObjMove3f, VarID_void, {PT(mesh), FL(5)}));
  EXPECT_EQ(obj->position.x, 0);
  ASSERT_TRUE(Call(&ExtObjMove3f, VarID_void, {PT(mesh), FL(5), FL(1), FL(2)}));
  EXPECT_EQ(obj->position.x, 5);
  // The landscape is not deleted.
  void* land = Wnd().Landscape();
  ASSERT_TRUE(Call(&ExtMeshDelete, VarID_void, {PT(land)}));
  ASSERT_TRUE(Call(&ExtObjChildCount, VarID_int, {PT(nullptr)}));
  EXPECT_EQ(ResultAs<int32_t>(), before);
  // Deleting the mesh takes its proxy; their handles are refused after.
  ASSERT_TRUE(Call(&ExtProxyDelete, VarID_void, {PT(mesh)}));
  EXPECT_FALSE(Call(&ExtObjMove3f, VarID_void, {PT(mesh), FL(1), FL(1), FL(1)}));
  EXPECT_FALSE(Call(&ExtObjSetPos3f, VarID_void, {PT(proxy), FL(1), FL(1), FL(1)}));
  // The address of a local int was never handed out as an object, so it must be refused as a
  // handle.
  int foreign = 0;
  EXPECT_FALSE(Call(&ExtObjRotateX, VarID_void, {PT(&foreign), FL(1)}));
  // Null is accepted as a parent by ExtMeshNew and by ExtObjChildCount above, but there is nothing
  // to delete under it.
  EXPECT_FALSE(Call(&ExtMeshDelete, VarID_void, {PT(nullptr)}));
}

// Values are clamped to 1..200 and not refused: -5 is stored as 1 and 1000000 as 200, and the
// setter succeeds each time.
TEST_F(VistrelExports, TheBrushRadiusKeepsTheWheelsRange) {
  struct {
    int in, out;
  } rows[] = {{0, 1}, {-5, 1}, {50, 50}, {200, 200}, {1000000, 200}};
  for (const auto& r : rows) {
    ASSERT_TRUE(Call(&ExtSetBrushRadius, VarID_void, {IN(r.in)}));
    ASSERT_TRUE(Call(&ExtGetBrushRadius, VarID_int, {}));
    EXPECT_EQ(ResultAs<int32_t>(), r.out) << r.in;
  }
}

TEST_F(VistrelExports, CameraFunctions) {
  ShowOver();
  ASSERT_TRUE(Call(&ExtSetCameraPos3d, VarID_void, {DB(1), DB(2), DB(3)}));
  ASSERT_TRUE(Call(&ExtGetCameraPosY, VarID_double, {}));
  EXPECT_EQ(ResultAs<double>(), 2);
  // x is read before the missing z fails the call.
  EXPECT_FALSE(Call(&ExtSetCameraPos3d, VarID_void, {DB(9), DB(8)}));
  EXPECT_EQ(Wnd().Camera().position.x, 9);
  EXPECT_EQ(Wnd().Camera().position.z, 3);
  ASSERT_TRUE(Call(&ExtSetCameraAzim, VarID_void, {DB(0.5)}));
  ASSERT_TRUE(Call(&ExtGetCameraAzim, VarID_double, {}));
  EXPECT_EQ(ResultAs<double>(), 0.5);
}

TEST_F(VistrelExports, HideReleasesItsOwnPauseAndRestoresTheMainView) {
  ShowOver();
  // Drops the line recorded by the show, so that the comparison below sees only what the hide
  // runs.
  Scripts().clear();
  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  EXPECT_TRUE(BoolResult());
  EXPECT_FALSE(Wnd().IsShown());
  EXPECT_EQ(Wnd().PauseLevel(), 0);
  EXPECT_FALSE(surface->shown);
  EXPECT_EQ(Scripts(), (std::vector<std::string>{"qta:view.EnableDraw true", "qta:view.Refresh false"}));
  // The show and hide lines in order.
  const int timer = LogIndex("CVistrelWnd::HideWnd - killing timer");
  const int settings = LogIndex("CVistrelWnd::HideWnd - writing settings to ini file");
  const int land = LogIndex("CVistrelWnd::HideWnd - calling FreeLandscape");
  const int done = LogIndex("CVistrelWnd::HideWnd - done");
  EXPECT_LT(LogIndex("CVistrelWnd::ShowWnd - done!"), timer);
  // LogIndex gives -1 for a missing line. With timer at 0 or above and each index greater than the
  // one before, all four lines must be present.
  EXPECT_TRUE(timer >= 0 && timer < settings && settings < land && land < done);
}

TEST_F(VistrelExports, ASecondShowChangesNothing) {
  ShowOver();
  const size_t titles = surface->titles.size();
  // The factory overwrites this pointer for each surface it makes, so an unchanged pointer and
  // title count show that no second window was built.
  auto* first = surface;
  ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
  EXPECT_TRUE(BoolResult());
  EXPECT_EQ(surface, first);
  EXPECT_EQ(surface->titles.size(), titles);
}

// "Vistrel.RefreshTX" re-reads the whole terrain texture from its map,
// under its own pause; hidden, there is nothing to refresh.
TEST_F(VistrelExports, RefreshTXReReadsTheWholeTerrainTexture) {
  CVar* tx = ProjectMap("TX", 64, 64, MAPTYPE_RGB);
  ASSERT_TRUE(tx);
  ASSERT_TRUE(Call(&ExtRefreshTexture, VarID_bool, {}));
  EXPECT_FALSE(BoolResult());
  ShowOver();
  GLuint texture = 0;
  // The texture id is fetched before the record is cleared, so an upload made on the way is not
  // counted as the refresh's.
  ASSERT_TRUE(Wnd().Landscape()->Terrain().TextureMap().GetTexture(&texture));
  const uint8_t blue[3] = {0, 0, 255};
  // The last pixel of the first row. Its blue byte lies at 63 * 3 + 2 = 191 in the uploaded
  // pixels, which also shows that row 0 of the map is uploaded first.
  ASSERT_TRUE(tx->As<CMapWrap>()->SetPixel(63, 0, blue));
  gl.subImages.clear();
  ASSERT_TRUE(Call(&ExtRefreshTexture, VarID_bool, {}));
  EXPECT_TRUE(BoolResult());
  ASSERT_EQ(gl.subImages.size(), 1u);
  const auto& sub = gl.subImages[0];
  EXPECT_EQ(sub.texture, texture);
  EXPECT_EQ(std::vector<int>({sub.x, sub.y, sub.w, sub.h}), std::vector<int>({0, 0, 64, 64}));
  ASSERT_EQ(sub.pixels.size(), size_t(64) * 64 * 3);
  EXPECT_EQ(sub.pixels[63 * 3 + 2], 255);
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

TEST_F(VistrelExports, AnOldDriverIsRefusedAndTheWindowHidden) {
  // Without the override the check would see the fake surface's own "2.1 Mesa", which is new
  // enough.
  Wnd().SetGlVersionOverride("1.4");
  ASSERT_TRUE(ProjectMap("HF", 32, 32, MAPTYPE_HF));
  ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
  EXPECT_FALSE(BoolResult());
  ASSERT_EQ(Boxes().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(Boxes()[0].rfind("OpenGL 2.0 is not supported on your system.", 0), 0u);
  EXPECT_NE(Boxes()[0].find(" - OpenGL version: 1.4"), std::string::npos);
  EXPECT_FALSE(Wnd().IsShown());
  EXPECT_FALSE(surface->shown);
  Wnd().SetGlVersionOverride("");
}

}  // namespace vorn::test
