/*
 * Shows, drives and hides a 3D terrain window whose surface comes from an installed factory.
 * ShowWnd reads the settings, gets a GL context, builds the scene and starts a timer; HideWnd
 * undoes this and frees the scene, while the surface stays for the next show. On a timer tick,
 * queued script lines run, the camera moves, the mouse is picked and a paint is requested;
 * DrawScene then draws the frame between the pause gate's BeginFrame and EndFrame. Code that
 * changes or frees the scene takes a pause level first and gives back the level it got.
 * Screenshots and video read their pixels from the same DrawScene path.
 */
#include "plugins/Vistrel/VistrelWnd.h"

#include <GL/glu.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "plugins/api/ByNameFuncs.h"
#include "plugins/api/CqVar.h"
#include "plugins/api/ExtAPI.h"
#include "plugins/api/PluginMsgBox.h"
#include "plugins/api/PluginText.h"

namespace vorn::vistrel {

namespace {

// A static inside the function is made on first use, so a factory can be installed from another
// file's static initialiser. Until then the std::function is empty, which CreateWnd tests before
// calling it.
VistrelSurfaceFactory& Factory() {
  static VistrelSurfaceFactory factory;
  return factory;
}

// A steady clock, so a change of the system time cannot bend the frame time or rate. Its values
// mean something only as differences.
uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr const char* kCaption = "Vistrel";
constexpr uint32_t kBoxInformation = 0x40;

}  // namespace

// Affects windows created from now on: CreateWnd returns early while a surface exists, so a
// present window keeps the one it has.
void SetVistrelSurfaceFactory(VistrelSurfaceFactory factory) { Factory() = std::move(factory); }

// The skybox and HUD live as long as this object and are used without null tests. The landscape is
// made anew for a show and may be null, so methods that can run while hidden must test it.
CVistrelWnd::CVistrelWnd() : m_skybox(std::make_unique<CvSkybox>()), m_hud(std::make_unique<CvHUD>()) {
  RegisterCommands();
}

// HideWnd needs the surface and the scene, so it comes before the surfaces are released. The video
// frame map is still held here if its stream could not be closed.
CVistrelWnd::~CVistrelWnd() {
  if (m_shown) HideWnd();
  m_surface.reset();
  m_lostSurface.reset();
  if (m_videoFrame) g_ExtAPI.var_Delete(&m_videoFrame);
}

void CVistrelWnd::Log(const char* text) { g_ExtAPI.WriteToLog(text); }

// Does nothing at all unless debug messages are on, not even logging. Text that must reach the log
// in either case goes through Log or BoxLog.
void CVistrelWnd::Box(const char* text) {
  if (!m_settings.showDebugMessages) return;
  Log(text);
  ShowPluginMessageBox(text, kCaption, kQevBoxOk);
}

// With debug messages on, Box has already logged its text, so the log text follows only if it
// differs. With them off, Box is silent and the log text is written here. Two equal texts
// therefore give one log line in both cases.
void CVistrelWnd::BoxLog(const char* box, const char* log) {
  Box(box);
  if (!m_settings.showDebugMessages || std::strcmp(box, log) != 0) Log(log);
}

// The result variable is there to receive the script's answer, but nothing reads it: a caller does
// not learn whether the line succeeded.
void CVistrelWnd::RunScriptLine(const char* line) {
  CqVar result;
  result.Create(QEV_TYPE_BOOL);
  g_ExtAPI.script_Execute("qta", line, result.GetHandle());
}

void CVistrelWnd::SetTitle(const char* title) {
  m_title = title;
  if (m_surface) m_surface->SetTitle(title);
}

bool CVistrelWnd::BuildSettings() { return m_settingsList.Build(m_settings, VistrelResourcesDir()); }

// ---- show ----

bool CVistrelWnd::CreateWnd() {
  // HideWnd keeps the surface, so a second show normally ends here and reuses the hidden window.
  if (m_surface) return true;
  Box("CVistrelWnd::CreateWnd");
  if (Factory()) m_surface = Factory()(*this);
  if (!m_surface) {
    g_ExtAPI.ReportError("CVistrelWnd::CreateWnd error:\r\n - cannot create window");
    return false;
  }
  // The program's icon; a host without one leaves the window's own.
  m_icon = nullptr;
  CqFunc getIcon;
  QevHVar icon = nullptr;
  if (getIcon.GetFunc("application.GetIcon") && getIcon.Execute(nullptr, &icon) && icon)
    g_ExtAPI.var_GetValueEx(icon, QEV_TYPE_VOIDPTR, &m_icon);
  Box("CVistrelWnd::CreateWnd - Done!");
  return true;
}

// Returns true at once if already shown, and the flags are then ignored. A failure before m_shown
// is set needs little undoing; after that point failures go through HideWnd, which copes with a
// scene that is partly built or not built.
bool CVistrelWnd::ShowWnd(uint32_t flags) {
  if (m_shown) return true;
  // Comes before the first Box, which depends on showDebugMessages, and before the flags, which
  // override the stored showHud. With both 0x20 and 0x40 given, the HUD is off, as 0x40 is tested
  // last.
  BuildSettings();
  Box("CVistrelWnd::ShowWnd");
  if (flags & 0x20) m_settings.showHud = true;
  if (flags & 0x40) m_settings.showHud = false;
  if (!m_surface) {
    // Frees a surface that OnSurfaceLost put aside, before its replacement is made.
    m_lostSurface.reset();
    Box("CVistrelWnd::ShowWnd - Creating window");
    if (!CreateWnd()) {
      g_ExtAPI.ReportError("CVistrelWnd::ShowWnd error:\r\n - call to CreateWnd failed.");
      return false;
    }
  }
  Box("CVistrelWnd::ShowWnd - Showing menu and toolbar");
  Box("CVistrelWnd::ShowWnd - Logging diagnostics");
  Log("\r\nOpening Vistrel renderer window\r\nCompiled OpenGL version: 1.4");
  m_firstFrame = true;
  int cx = 0, cy = 0;
  if (!m_settings.startMaximised) {
    qapp_GetWndSetting(0, "Vistrel.WndSize.cx", QEV_TYPE_INT, &cx, false, false);
    qapp_GetWndSetting(0, "Vistrel.WndSize.cy", QEV_TYPE_INT, &cy, false, false);
    // Both sizes or neither: a stored 800 by 0 becomes 0 by 0, the same pair that a missing
    // setting or a maximised start passes to Show.
    if (cx <= 0 || cy <= 0) cx = cy = 0;
  }
  // The surface makes its context as it shows.
  Box("CVistrelWnd::ShowWnd - getting GL pixel format");
  Box("CVistrelWnd::ShowWnd - showing window");
  // m_shown is still false here, so HideWnd would return at its first test; the surface is hidden
  // directly instead.
  if (!m_surface->Show(m_settings.startMaximised, cx, cy, m_settings.showMenu, m_settings.showToolbar)) {
    g_ExtAPI.ReportError("CVistrelWnd::glSetupPixelFormat error:\r\n - can't create rendering context");
    m_surface->Hide();
    return false;
  }
  // Set before the remaining steps so that HideWnd does its full work if one of them fails.
  m_shown = true;
  m_surface->SetIcon(m_icon);
  SetTitle("Vistrel - LOADING");
  // Restarts the count that DrawScene uses to end the loading title and enter the stored mouse
  // mode at the fifth frame.
  m_frameCount = 0;
  // The GL calls and GL strings below need this context current. It stays so until the skybox
  // textures are loaded.
  m_surface->MakeCurrent();
  const bool gl = m_surface->HasGl();
  Box("CVistrelWnd::ShowWnd - initialising OpenGL");
  SetupViewport();
  if (gl) {
    glClearColor(0, 0, 0, 0.5f);
    glClearDepth(1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Rescales normals by the modelview's scale factor, so lighting stays right where objects are
    // scaled uniformly.
    glEnable(GL_RESCALE_NORMAL);
    glClearColor(0, 0, 0, 0);
  }
  Box("CVistrelWnd::ShowWnd - logging more diagnostics");
  // A non-empty override stands in for the driver's version in both the log and the check below.
  const std::string version =
      m_glVersionOverride.empty() ? m_surface->GlString(GL_VERSION) : m_glVersionOverride;
  const std::string vendor = m_surface->GlString(GL_VENDOR), renderer = m_surface->GlString(GL_RENDERER);
  Log(Format("User OpenGL version: %s\r\nUser OpenGL vendor: %s\r\nUser OpenGL hardware: %s\r\nUser OpenGL "
             "extensions: %s\r\n",
             version.c_str(), vendor.c_str(), renderer.c_str(), m_surface->GlString(GL_EXTENSIONS).c_str())
          .c_str());
  int major = 0, minor = 0;
  // Needs a leading "major.minor": "4.6 Compatibility" gives 4 and passes, "1.4" is refused, and
  // so is text without the two numbers, since sscanf then fills fewer than two.
  if (std::sscanf(version.c_str(), "%d.%d", &major, &minor) != 2 || major < 2) {
    const std::string text =
        Format("OpenGL 2.0 is not supported on your system. Please update your graphics drivers.\r\n\r\nYour "
               "driver information:\r\n - OpenGL version: %s\r\n - Card/chipset: %s\r\n - Vendor: %s",
               version.c_str(), renderer.c_str(), vendor.c_str());
    Log(text.c_str());
    ShowPluginMessageBox(text.c_str(), kCaption, kQevBoxOk | kQevBoxIconError);
    HideWnd();
    return false;
  }
  CheckMultitexture();
  Box("CVistrelWnd::ShowWnd - clearing sky");
  if (gl) {
    const auto& sky = m_settings.skyColour;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Takes effect at the next clear, the first frame's; the clear above still used the earlier
    // colour.
    glClearColor(sky[0] / 255.0f, sky[1] / 255.0f, sky[2] / 255.0f, 1);
  }
  Box("CVistrelWnd::ShowWnd - initialising landscape");
  Log("CVistrelWnd::ShowWnd - calling InitLandscape");
  // Comes before the fog and skybox steps, which read the landscape made here.
  if (!InitScene(flags)) {
    HideWnd();
    return false;
  }
  Box("CVistrelWnd::ShowWnd - initialising atmosphere");
  Log("CVistrelWnd::ShowWnd - calling InitAtmosphere");
  SetupFog();
  Box("CVistrelWnd::ShowWnd - initialising HUD");
  Log("CVistrelWnd::ShowWnd - calling InitHUD");
  m_hud->visible = m_settings.showHud;
  m_hud->InitHUD(m_surface->HudFont());
  Box("CVistrelWnd::ShowWnd - initialising skybox");
  Log("CVistrelWnd::ShowWnd - calling InitSkybox");
  // A borrowed pointer, which HideWnd sets back to null when the landscape goes.
  m_skybox->landscape = m_landscape.get();
  m_skybox->farDistance = static_cast<float>(m_settings.farDistance);
  m_skybox->visible = m_settings.skyboxShown;
  m_skybox->LoadTextures(m_settings.skyboxFaces);
  m_surface->DoneCurrent();
  Log("CVistrelWnd::ShowWnd - starting timer");
  Box("CVistrelWnd::ShowWnd - updating menu");
  UpdatePauseState();
  RefreshChecks();
  // Stops drawing in the main view while this window is open; HideWnd turns it on again and
  // refreshes it.
  RunScriptLine("view.EnableDraw false");
  m_surface->TakeFocus();
  // DrawScene refuses frames while this is false, so it is set once the whole scene is ready and
  // before the timer starts. A loop period of zero or less falls back to 10.
  m_drawEnabled = true;
  m_surface->StartTimer(m_settings.loopPeriod > 0 ? m_settings.loopPeriod : 10);
  Log("CVistrelWnd::ShowWnd - done!");
  Box("CVistrelWnd::ShowWnd - Done!");
  return true;
}

// Needs the context current, as it queries the driver. Multitexturing takes both extensions and
// more than one texture unit; otherwise the scene is told to do without, with m_textureUnits at 1.
void CVistrelWnd::CheckMultitexture() {
  m_multitexture = false;
  m_textureUnits = 1;
  Box("CVistrelWnd::ShowWnd - checking multitexturing");
  // The added spaces let the first and last names of the list match the same space-enclosed search
  // as those in the middle.
  const std::string extensions = " " + m_surface->GlString(GL_EXTENSIONS) + " ";
  // Whole names: "GL_ARB_multitexture" is no prefix of another's.
  if (extensions.find(" GL_ARB_multitexture ") != std::string::npos &&
      extensions.find(" GL_EXT_texture_env_combine ") != std::string::npos) {
    // The entry points are the library's own (Mesa exports them).
    m_textureUnits = std::max(1, m_surface->GlInteger(GL_MAX_TEXTURE_UNITS_ARB));
    if (m_textureUnits > 1) {
      m_multitexture = true;
      Log(Format("Multitexturing enabled (%d units)", m_textureUnits).c_str());
    }
  }
  if (m_surface->HasGl()) SetSceneMultitexture(m_multitexture);
}

// Copies the settings into a new landscape and the camera, and then calls InitLandscape, which is
// handed the camera too, so values it needs must be set above that call. Afterwards the start
// position, the selection box and the cursor mesh are derived from the loaded map. On false,
// ShowWnd calls HideWnd, which frees the landscape.
bool CVistrelWnd::InitScene(uint32_t flags) {
  m_landscape = std::make_unique<CvLandscape>();
  CvLandscape& land = *m_landscape;
  // The tool gets a bare pointer to the landscape; HideWnd passes null before destroying it.
  m_hfTool.SetWindow(this, m_landscape.get());
  land.patchSize = m_settings.patchSize;
  land.optimiseForView = m_settings.optimiseForView;
  land.minFrameVariance = m_settings.minFrameVariance;
  land.farDistance = m_settings.farDistance;
  land.waterEnabled = m_settings.waterShown;
  land.Water().textureFileName = m_settings.waterTexture;
  land.Water().textureScale = m_settings.waterTextureScale;
  land.Water().textureAlpha = m_settings.waterTextureAlpha;
  CvHeightfield& terrain = land.Terrain();
  terrain.useRuntimeLight = m_settings.useRuntimeLight;
  for (int i = 0; i < 3; ++i) terrain.defaultColour[i] = m_settings.defaultColour[i];
  terrain.elevColourEnabled = m_settings.elevLutEnabled;
  terrain.elevRange = m_settings.elevRange;
  terrain.autoElevRange = m_settings.autoElevRange;
  terrain.elevColourFileName = m_settings.elevLutFile;
  terrain.detailMapShown = m_settings.detailShown;
  terrain.detailTextureScale = m_settings.detailScale;
  terrain.detailMapFileName = m_settings.detailFile;
  CvTextureMap& tex = terrain.TextureMap();
  tex.lodEnabled = m_settings.texLodEnabled;
  tex.lodDistance = m_settings.texLodDistance;
  tex.lodAutoBias = m_settings.texLodAutoBias;
  tex.stitchTileBorders = m_settings.texStitchBorders;
  tex.totalVram = m_settings.totalVram;
  tex.maxUsedVram = m_settings.maxUsedVram;
  tex.minUsedVram = m_settings.minUsedVram;
  m_camera.fieldOfView = m_settings.viewportAngle;
  m_camera.visibilityTest = m_settings.frustumCulling;
  m_camera.zoom = 1.0;
  if (!land.InitLandscape(m_hf, m_wm, m_tx, &m_camera, static_cast<int>(flags))) return false;
  // The camera starts at the middle of the y = 0 edge, 100 units above the ground or the water,
  // whichever is higher. For a map 1025 wide with ground at 40 and water at 60, that is (512, 0,
  // 160).
  const int w = land.GetMapWidth();
  float h = 0, water = 0;
  land.GetHeight(w / 2, 0, &h);
  if (land.waterEnabled && land.Water().GetHeight(w / 2, 0, &water) && water > h) h = water;
  m_camera.azimuth = 0;
  // Minus π/6 in radians, or -30 degrees as the Teleport dialog shows it.
  m_camera.elevation = -0.523598775;
  m_camera.position = Vec3d{static_cast<double>(w / 2), 0.0, static_cast<double>(h) + 100.0};
  // Follows the assignment of both angles, since the orientation has to match them.
  m_camera.UpdateOrientation();
  // The main view's selection, from the shown map's pixels to the
  // heightfield's.
  m_selBox = false;
  QevRect area{};
  QevHVar active = g_ExtAPI.view_GetActiveMap();
  const int aw = active ? g_ExtAPI.map_GetWidth(active) : 0, ah = active ? g_ExtAPI.map_GetHeight(active) : 0;
  // The size tests also keep the two divisions below from dividing by zero.
  if (aw > 0 && ah > 0 && g_ExtAPI.view_GetSelectedArea2(&area)) {
    // The edges are inclusive pixels, so the far edge is scaled as "one past" and then stepped
    // back. From a 512 wide map to a 1024 wide heightfield the factor is 2: left 10 becomes 20 and
    // right 19 becomes (19 + 1) * 2 - 1 = 39, so 10 pixels turn into 20. Vertically, top is the
    // larger y and gets the same treatment.
    const double sx = static_cast<double>(w) / aw, sy = static_cast<double>(land.GetMapHeight()) / ah;
    m_selRect[0] = static_cast<int>(area.left * sx);
    m_selRect[1] = static_cast<int>((area.top + 1) * sy - 1);
    m_selRect[2] = static_cast<int>((area.right + 1) * sx - 1);
    m_selRect[3] = static_cast<int>(area.bottom * sy);
    m_selBox = true;
  }
  float scale = m_hf ? g_ExtAPI.map_GetHorizScale(m_hf) : 1.0f;
  // Written as a negated test so that NaN is caught along with zero and negative values;
  // InitCursorMesh divides by this scale.
  if (!(scale > 0)) scale = 1.0f;
  InitCursorMesh(scale);
  return true;
}

// A mesh is added to the terrain even if no file could be loaded; it is then empty and hidden.
// Expects a landscape and a positive scale, both of which InitScene provides.
void CVistrelWnd::InitCursorMesh(float horizontalScale) {
  auto mesh = std::make_unique<CvMesh>();
  const std::string& file = m_settings.cursorMeshFile;
  Log(Format("Loading cursor mesh from '%s'", file.c_str()).c_str());
  bool loaded = false;
  if (file.empty()) {
    Log(" - aborted; no mesh filename given");
  } else if (g_ExtAPI.file_FileExists(file.c_str()) && CvMesh::HasReader(file.c_str()) &&
             (loaded = mesh->LoadMesh(file.c_str(), 0))) {
    Log(Format(" - Success! (nVerts = %d)", mesh->VertexCount()).c_str());
  } else {
    // A file that is missing, or of a kind no installed reader reads, is
    // passed over without a report: the cursor is an ornament.
    Log(" - aborted; file not found");
  }
  // Turning the setting off hides the empty mesh below and makes UpdateCursorMesh return early
  // from then on.
  if (!loaded && m_settings.cursorMeshShown) {
    m_settings.cursorMeshShown = false;
    StoreSetting("UI.CursorMesh.IsShown", QEV_TYPE_BOOL, &m_settings.cursorMeshShown);
  }
  const std::array<float, 3>& s = m_settings.cursorMeshScale;
  // Converts a size on the ground into heightfield units: a factor of 20 with a horizontal scale
  // of 10 becomes 2, so the mesh covers the same ground whatever the map's spacing.
  mesh->scale = Vec3f{s[0] / horizontalScale, s[1] / horizontalScale, s[2] / horizontalScale};
  mesh->visible = m_settings.cursorMeshShown;
  // The terrain takes over the mesh with release(), and this member is a plain pointer to it.
  // HideWnd deletes the mesh through the terrain and nulls the pointer.
  m_cursorMesh = mesh.get();
  m_landscape->Terrain().AddChild(mesh.release());
}

// Runs before the landscape is rendered, as the mesh is drawn as a child of the terrain and should
// show this frame's cursor position.
void CVistrelWnd::UpdateCursorMesh() {
  if (!m_cursorMesh || !m_settings.cursorMeshShown) return;
  // One turn step a frame about the vertical axis.
  m_cursorMesh->rotation = Mat3dRotateZ(m_cursorMesh->rotation, 0.1);
  m_cursorMesh->position = Vec3d{m_cursor[0], m_cursor[1], m_cursor[2]};
  m_cursorMesh->visible = m_mouseMode < 2 || m_mouseMode > 4;
}

// Draws the box over m_selRect, from the heightfield's lowest to its highest altitude. The
// translucent sides come first and the opaque edges after them, so that the edges are not dimmed
// by blending. Without a heightfield or its altitude range nothing is drawn.
void CVistrelWnd::DrawSelectionBox() {
  float lowest = 0, highest = 0;
  if (!m_hf || !g_ExtAPI.map_GetMinMaxAlt(m_hf, &lowest, &highest)) return;
  float scale = g_ExtAPI.map_GetHorizScale(m_hf);
  if (!(scale > 0)) scale = 1;
  // Altitudes are divided by the horizontal scale to match the x and y units. With 105 to 960 at
  // scale 10, the box runs from 10 (10.5 truncated) to 96.
  const float z0 = std::trunc(lowest / scale), z1 = highest / scale;
  const float x0 = static_cast<float>(m_selRect[0]), x1 = static_cast<float>(m_selRect[2]);
  const float y0 = static_cast<float>(m_selRect[3]), y1 = static_cast<float>(m_selRect[1]);
  const float corner[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  CvGl& gl = SceneGl();
  // These groups cover the enable flags, blend function, depth mask and current colour changed
  // below, and PopAttrib puts them back for the HUD drawn later in the frame.
  gl.PushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
  gl.SetEnabled(GL_LIGHTING, false);
  gl.SetEnabled(GL_TEXTURE_2D, false);
  // The sides: translucent, pulsing slowly, not hiding what lies behind.
  gl.SetEnabled(GL_BLEND, true);
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl.DepthMask(false);
  gl.Begin(GL_QUADS);
  // The opacity swings between 0.1 and 0.3. It advances by frames and not by time: one pulse takes
  // 2π / 0.04, or about 157 frames.
  gl.Colour(1, 1, 1, static_cast<float>(0.1 * std::cos(0.04 * static_cast<double>(m_frameCount)) + 0.2));
  for (int i = 0; i < 4; ++i) {
    const float* a = corner[i];
    // The remainder closes the ring: the fourth side runs from corner 3 back to corner 0.
    const float* b = corner[(i + 1) % 4];
    gl.Vertex(a[0], a[1], z0), gl.Vertex(b[0], b[1], z0), gl.Vertex(b[0], b[1], z1), gl.Vertex(a[0], a[1], z1);
  }
  gl.End();
  // The edges are opaque, so they write depth again and need no blending.
  gl.DepthMask(true);
  gl.SetEnabled(GL_BLEND, false);
  // The edges in opaque white.
  gl.Begin(GL_LINES);
  gl.Colour(1, 1, 1, 1);
  for (const auto& c : corner) gl.Vertex(c[0], c[1], z0), gl.Vertex(c[0], c[1], z1);
  gl.End();
  for (float z : {z0, z1}) {
    gl.Begin(GL_LINE_LOOP);
    for (const auto& c : corner) gl.Vertex(c[0], c[1], z);
    gl.End();
  }
  gl.PopAttrib();
}

// Acts on the current context, so the caller must have one current. Ends in modelview mode, which
// later matrix calls expect.
void CVistrelWnd::SetupViewport() {
  if (!m_surface || !m_surface->HasGl()) return;
  // A minimised or not yet laid out view can have no height; at least 1 keeps the aspect ratio
  // below from dividing by zero.
  const int w = std::max(1, m_surface->ViewWidth()), h = std::max(1, m_surface->ViewHeight());
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  double angle = m_settings.viewportAngle;
  if (angle <= 0 || angle >= 90) angle = 45;
  // Zoom narrows the angle: 45 degrees at zoom 2 gives 22.5. The far plane lies at twice the far
  // distance, which leaves room for things drawn beyond the terrain's limit.
  gluPerspective(angle / (m_camera.zoom > 0 ? m_camera.zoom : 1.0), static_cast<double>(w) / h, 0.1,
                 2.0 * m_settings.farDistance);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void CVistrelWnd::OnResize() { SetupViewport(); }

// Render modes above 1 take precedence over the fog setting: they get no fog, no skybox and a
// black background. InitScene must have run for the mode to be known.
void CVistrelWnd::SetupFog() {
  const bool gl = m_surface && m_surface->HasGl();
  const auto& sky = m_settings.skyColour;
  if (m_landscape && m_landscape->GetRenderMode() > 1) {
    SceneGl().SetFogEnabled(false);
    m_skybox->visible = false;
    if (gl) glClearColor(0, 0, 0, 0);
    return;
  }
  if (!m_settings.fogEnabled) {
    SceneGl().SetFogEnabled(false);
    return;
  }
  m_skybox->visible = m_settings.skyboxShown;
  if (!gl) return;
  glClearColor(sky[0] / 255.0f, sky[1] / 255.0f, sky[2] / 255.0f, 1);
  const float fog[4] = {m_settings.fogColour[0] / 255.0f, m_settings.fogColour[1] / 255.0f,
                        m_settings.fogColour[2] / 255.0f, 1};
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogfv(GL_FOG_COLOR, fog);
  glFogf(GL_FOG_DENSITY, 0.9f);
  glHint(GL_FOG_HINT, GL_DONT_CARE);
  // Both limits are fractions of the far distance. With 0.5, 0.9 and a distance of 2000, fog
  // begins at 1000 and is complete at 1800, growing linearly between.
  glFogf(GL_FOG_START, m_settings.fogFactorMin * m_settings.farDistance);
  glFogf(GL_FOG_END, m_settings.fogFactor * m_settings.farDistance);
  SceneGl().SetFogEnabled(true);
}

// ---- hide ----

bool CVistrelWnd::HideWnd() {
  Box("CVistrelWnd::HideWnd");
  if (!m_shown) return false;
  // Cleared before anything is taken down, so that a paint arriving meanwhile is turned away by
  // DrawScene.
  m_drawEnabled = false;
  Log("CVistrelWnd::HideWnd - killing timer");
  if (m_surface) m_surface->StopTimer();
  Box("CVistrelWnd::HideWnd - suspending capture");
  if (m_recording) {
    Log("CVistrelWnd::HideWnd - stopping video");
    VideoCapStop();
  }
  // A recording keeps its pending entry.
  if (m_path.recording) Log("CVistrelWnd::HideWnd - stopping path capture");
  PathCapStop();
  if (m_path.playing) Log("CVistrelWnd::HideWnd - stopping path replay");
  PathPlayStop();
  BoxLog("CVistrelWnd::HideWnd - pausing renderer", "CVistrelWnd::HideWnd - pausing renderer");
  // This level is held until the end of the method, so that no timer step or ordinary frame
  // touches the scene while it is being freed.
  if (!SetPause(true)) {
    g_ExtAPI.ReportError("CVistrelWnd::HideWnd error:\r\n - cannot pause renderer");
    return false;
  }
  // The scene goes with the window: the editing mode's texture is not put back.
  m_texSaved = false;
  SetMouseMode(0);
  ReleaseMouse();
  // A key or button released after the window is gone may not be reported here. Without the reset
  // it would still count as held at the next show.
  m_keyHeld[0] = m_keyHeld[1] = m_keyHeld[2] = m_keyHeld[3] = m_keyHeld[4] = m_keyHeld[5] = false;
  m_leftHeld = m_rightHeld = m_dragging = false;
  // The landscape, skybox and HUD release GL objects below, which needs the context. The result is
  // kept so that DoneCurrent is called only if this call succeeded.
  const bool current = m_surface && m_surface->MakeCurrent();
  BoxLog("CVistrelWnd::HideWnd - calling glFinish", "CVistrelWnd::HideWnd - calling glFinish");
  // Waits until the driver has carried out the commands already issued, before the resources they
  // use are freed.
  if (current && m_surface->HasGl()) glFinish();
  Log("CVistrelWnd::HideWnd - writing settings to ini file");
  m_settingsList.Save();
  BoxLog("CVistrelWnd::HideWnd - freeing landscape", "CVistrelWnd::HideWnd - calling FreeLandscape");
  if (m_landscape) m_landscape->FreeData();
  // The terrain owns the mesh, so it is deleted through it, and the pointer is nulled at once
  // since it would otherwise dangle.
  if (m_landscape && m_cursorMesh) m_landscape->Terrain().DeleteChild(m_landscape->Terrain().FindChild(m_cursorMesh));
  m_cursorMesh = nullptr;
  // Has to precede the reset below, as the tool holds a bare pointer to the landscape.
  m_hfTool.SetWindow(this, nullptr);
  m_landscape.reset();
  BoxLog("CVistrelWnd::HideWnd - freeing skybox", "CVistrelWnd::HideWnd - calling FreeSkybox");
  m_skybox->FreeTextures();
  m_skybox->landscape = nullptr;
  BoxLog("CVistrelWnd::HideWnd - freeing HUD", "CVistrelWnd::HideWnd - calling FreeHud");
  m_hud->FreeHUD();
  Log("CVistrelWnd::HideWnd - storing window size");
  if (m_surface) {
    int w = 0, h = 0;
    // Measured while the window is still visible; ShowWnd reads these two values back as the
    // starting size.
    m_surface->OuterSize(&w, &h);
    qapp_SetWndSetting(0, "Vistrel.WndSize.cx", QEV_TYPE_INT, &w);
    qapp_SetWndSetting(0, "Vistrel.WndSize.cy", QEV_TYPE_INT, &h);
  }
  BoxLog("CVistrelWnd::HideWnd - deleting wgl context", "CVistrelWnd::HideWnd - deleting wgl render context");
  if (current) m_surface->DoneCurrent();
  BoxLog("CVistrelWnd::HideWnd - releasing device contexts", "CVistrelWnd::HideWnd - releasing device context");
  Box("CVistrelWnd::HideWnd - hiding toolbar");
  BoxLog("CVistrelWnd::HideWnd - hiding window", "CVistrelWnd::HideWnd - calling ShowWindow(SW_HIDE)");
  if (m_surface) m_surface->Hide();
  // From here UpdatePauseState returns early, so releasing the pause at the end does not touch the
  // hidden window's title.
  m_shown = false;
  // The main view is told to show the map again only if it is the same map, which is decided by
  // equal names in the project.
  if (m_hf && g_ExtAPI.map_GetFlag(m_hf, 5)) {
    CqStr hfName;
    QevHVar active = g_ExtAPI.view_GetActiveMap();
    CqStr activeName;
    if (active && g_ExtAPI.map_GetNameInProject(m_hf, hfName.GetHandle()) &&
        g_ExtAPI.map_GetNameInProject(active, activeName.GetHandle()) && hfName.GetText() && activeName.GetText() &&
        std::strcmp(hfName.GetText(), activeName.GetText()) == 0) {
      Box("CVistrelWnd::HideWnd - redrawing map in main view");
      Log("CVistrelWnd::HideWnd - refreshing HF in main window");
      g_ExtAPI.view_ShowMap(hfName.GetText());
    }
  }
  if (m_scriptQueue) {
    BoxLog("CVistrelWnd::HideWnd - clearing script queue", "CVistrelWnd::HideWnd - deleting script queue");
    // Empties the queue but keeps the list. Lines left in it would run at the first active tick of
    // the next show.
    g_ExtAPI.list_DelAll(m_scriptQueue);
  }
  Box("CVistrelWnd::HideWnd - re-enabling and refreshing main view");
  Log("CVistrelWnd::HideWnd - re-enabling main view");
  RunScriptLine("view.EnableDraw true");
  Log("CVistrelWnd::HideWnd - refreshing main view");
  RunScriptLine("view.Refresh false");
  SetPause(false);
  Log("CVistrelWnd::HideWnd - done");
  Box("CVistrelWnd::HideWnd - Done!");
  return true;
}

// The surface object is set aside, not destroyed, so that any of its code still running when this
// returns keeps a live object. The empty m_surface makes the next ShowWnd create a new window. If
// HideWnd fails, m_shown stays true and the surface is left in place.
void CVistrelWnd::OnSurfaceLost() {
  Log("CVistrelWnd - the window was destroyed by the window system");
  if (m_shown) HideWnd();
  if (!m_shown && m_surface) m_lostSurface = std::move(m_surface);
}

// ---- pause ----

bool CVistrelWnd::SetPause(bool pause) {
  // Pause levels nest, so a successful SetPause(true) needs exactly one SetPause(false). A call
  // that returned false took no level and must not be balanced, which is why callers keep the
  // result.
  switch (m_gate.SetPause(pause)) {
    case CvPauseGate::EResult::kNotPaused:
      // A release without its pause: the level stays at 0.
      g_ExtAPI.ReportError("CVistrelWnd::SetPause error:\r\n - the renderer is not paused");
      return false;
    case CvPauseGate::EResult::kTimedOut:
      g_ExtAPI.ReportError("CVistrelWnd::SetPause error:\r\n - cannot pause render");
      return false;
    case CvPauseGate::EResult::kOk: break;
  }
  UpdatePauseState();
  return true;
}

void CVistrelWnd::UpdatePauseState() {
  if (!m_shown || !m_surface) return;
  const bool paused = m_gate.IsPaused();
  // Until the fifth frame the title says the scene is loading.
  if (m_frameCount >= 5 || paused) SetTitle(paused ? "Vistrel - PAUSED" : "Vistrel");
  m_surface->SetPauseChecked(paused);
}

void CVistrelWnd::OnMenuEnter() {
  m_gate.MenuEnter();
  // The open menu accounts for one level itself, so the tick shows a pause only if there is
  // another. UpdatePauseState would count the menu's own level as well.
  if (m_surface) m_surface->SetPauseChecked(m_gate.Level() > 1);
}

void CVistrelWnd::OnMenuLeave() {
  m_gate.MenuLeave();
  UpdatePauseState();
}

// Adds or removes a single level. From 2 it goes to 1, which is still paused, so the state is
// asked again before the mouse mode is reset.
void CVistrelWnd::OnPauseCommand() {
  SetPause(!m_gate.IsPaused());
  if (m_gate.IsPaused() && m_mouseMode != 0) SetMouseMode(0);
}

// ---- loop ----

void CVistrelWnd::OnTimer() {
  // Comes before the pause test, so a calculation is watched even while the renderer is paused.
  if (m_awaitImage) WatchImageCalc();
  if (m_gate.IsPaused() || !m_landscape || !m_landscape->IsInitialised()) return;
  if (m_scriptQueue) {
    while (g_ExtAPI.list_nItems(m_scriptQueue) > 0) {
      QevHVar item = g_ExtAPI.list_GetItemI(m_scriptQueue, 0);
      const char* text = item ? g_ExtAPI.str_GetText(item) : nullptr;
      // The text is copied because it belongs to the item deleted next. The item goes before its
      // line runs, so a script that adds lines finds a consistent queue, and what it adds runs in
      // this same tick.
      const std::string line = text ? text : "";
      // Leaves the loop if the item cannot be removed; otherwise the same line would be run
      // without end.
      if (!g_ExtAPI.list_DelItemI(m_scriptQueue, 0)) break;
      if (!line.empty()) RunScriptLine(line.c_str());
      // The script may have closed the window, and with it the scene.
      if (!m_shown) return;
    }
  }
  // Asked again because a script may have paused the renderer.
  if (m_gate.IsPaused() || !m_landscape) return;
  // The order matters: the camera moves first, the mouse position is read, Pick finds what lies
  // under it in the new view, and the tool then works on that result.
  MoveStep();
  if (m_surface) m_surface->GetMousePos(&m_mouse[0], &m_mouse[1]);
  Pick();
  ToolStep();
  if (!m_shown || !m_landscape) return;
  MouseLookStep();
  // Moves the drag's start up to the mouse, so the next tick measures its movement from here and
  // not from where the button went down.
  if (m_dragging) {
    m_dragStart[0] = m_mouse[0];
    m_dragStart[1] = m_mouse[1];
  }
  PathTick();
  // Nothing is drawn in the tick itself; the frame comes when the surface paints.
  if (m_drawEnabled && m_surface) m_surface->RequestPaint();
}

// Used in the middle of a frame, so it requests a pause from the gate instead of calling SetPause,
// which can time out waiting. The frame goes on to its end.
bool CVistrelWnd::CheckGlErrors(const char* label) {
  if (SceneGl().CheckErrors(label)) return true;
  m_gate.RequestPause();
  return false;
}

std::string CVistrelWnd::HudText() {
  if (!m_landscape) return {};
  CvLandscape& land = *m_landscape;
  // Heights are divided by this factor to give metres; a factor of zero or less is replaced by 1.
  const double vf = land.verticalFactor > 0 ? land.verticalFactor : 1.0;
  const Vec3d& p = m_camera.position;
  std::string text = Format("pos: %.0f, %.0f\n", p.x, p.y);
  text += Format("alt: %.1fm", p.z / vf);
  float h = 0;
  // Outside the map there is no ground to compare with, so only the altitude is shown.
  if (p.x >= 0 && p.y >= 0 && p.x < land.GetMapWidth() && p.y < land.GetMapHeight() &&
      land.GetHeightInterp(p.x, p.y, &h)) {
    const double above = (p.z - h) / vf;
    // Negative numbers bring their own sign, so just the other format has a plus: 12.3 gives
    // "(+12.3m)" and -4 gives "(-4.0m)".
    text += above >= 0 ? Format(" (+%.1fm)", above) : Format(" (%.1fm)", above);
  }
  text += m_movementMode == 1 ? " - walking" : " - hovering";
  text += m_turbo ? ", turbo\n" : "\n";
  text += Format("fps: %.1f (%dms)\n", m_frameRate, m_frameTime);
  CvTextureMap& tex = land.Terrain().TextureMap();
  text += Format(m_settings.texLodAutoBias ? "tex: %d / %dMB (%d bias-auto)\n" : "tex: %d / %dMB (%d bias-user)\n",
                 tex.GetUsedVram() / 1048576, m_settings.totalVram / 1048576, tex.LodBias());
  text += Format("tri: %d / %d\n", land.triangleCount, land.desiredTriangles);
  text += Format("var: %.2f\n", land.frameVariance);
  // The far distance is shown in metres and in heightfield units: 2000 at a horizontal scale of 10
  // reads "far: 20000m (2000v)".
  text += Format("far: %.0fm (%dv)", m_settings.farDistance * land.horizontalScale, m_settings.farDistance);
  text += Format("\ncur: %.1f, %.1f, %.1fm", m_cursor[0], m_cursor[1], m_cursor[2] / vf);
  if (m_recording) text += Format("\nAVI frame: %d", m_videoFrames);
  return text;
}

// Returns false if no complete frame was drawn. Once BeginFrame has succeeded, each way out has to
// call EndFrame. A skybox failure closes the window, while a landscape or HUD failure requests a
// pause and lets the frame finish. evenIfPaused is for captures, which draw under their own pause
// level.
bool CVistrelWnd::DrawScene(bool evenIfPaused) {
  if (!m_drawEnabled || !m_landscape || !m_landscape->IsInitialised()) return false;
  if (!m_gate.BeginFrame(evenIfPaused)) return false;
  const uint64_t start = NowMs();
  const bool gl = m_surface->HasGl();
  if (gl) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  m_camera.Apply();
  CheckGlErrors("Vistrel::DrawScene (OpenGL - follows glInitCamera)");
  if (!m_skybox->RenderObject()) {
    g_ExtAPI.ReportError("CVistrelWnd::DrawScene erorr:\r\n - call to CvSkybox::RenderObject failed");
    // The frame ends first; the hide runs from the event loop.
    m_gate.EndFrame();
    m_surface->Post([this] { HideWnd(); });
    return false;
  }
  CheckGlErrors("Vistrel::DrawScene (OpenGL - follows skybox)");
  UpdateCursorMesh();
  // Keeps the lighting changes to the landscape: the matching pop restores the state before the
  // tool cursor, selection box and HUD are drawn.
  if (gl) glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
  if (gl && m_settings.lightingEnabled) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glShadeModel(GL_SMOOTH);
    // A light 10 units above the camera; the last component 1 makes it a point and not a
    // direction. GL transforms the position by the modelview matrix at the time of the call, so it
    // must be set after the camera is applied.
    const float pos[4] = {static_cast<float>(m_camera.position.x), static_cast<float>(m_camera.position.y),
                          static_cast<float>(m_camera.position.z + 10), 1};
    const float ambient[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, pos);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  }
  if (!m_landscape->RenderObject()) {
    g_ExtAPI.ReportError("CVistrelWnd::DrawScene error:\r\n - call to CvLandscape::RenderObject failed");
    // Pausing keeps the same report from coming back with every following frame.
    m_gate.RequestPause();
  }
  if (gl) glPopAttrib();
  CheckGlErrors("Vistrel::DrawScene (OpenGL - follows terrain)");
  DrawToolCursor();
  CheckGlErrors("Vistrel::DrawScene (OpenGL - follows RenderTool)");
  if (m_selBox) {
    DrawSelectionBox();
    CheckGlErrors("Vistrel::DrawScene (OpenGL - follows SelArea)");
  }
  // Rebuilds the text about five times a second: at 60 frames per second 60 / 5 = 12, so on every
  // 12th frame. Below 5 it is rebuilt every frame, and the tests before the remainder keep its
  // divisor from being zero.
  const int wholeRate = static_cast<int>(m_frameRate);
  if (m_frameRate < 5 || wholeRate / 5 <= 0 || m_frameCount % static_cast<uint64_t>(wholeRate / 5) == 0) {
    m_hud->SetText(HudText());
    ++m_hudRebuilds;
  }
  if (m_hud->visible &&
      !m_hud->Render(m_surface->ViewWidth(), m_surface->ViewHeight(),
                     m_landscape->GetRenderMode() == CvLandscape::kWireframe)) {
    g_ExtAPI.ReportError("CVistrelWnd::DrawScene error:\r\n - call to CvHUD::RenderObject failed");
    m_gate.RequestPause();
  }
  CheckGlErrors("Vistrel::DrawScene (OpenGL - follows HUD)");
  if (gl) glFlush();
  CheckGlErrors("Vistrel::DrawScene (OpenGL - follows SwapBuffers)");
  // Runs inside the frame, after the HUD is drawn, so the video includes the HUD.
  if (m_recording) VideoStep();
  const uint64_t now = NowMs();
  // The first frame merely starts the measurement, so the loading time does not count towards the
  // rate.
  if (m_firstFrame) {
    m_firstFrame = false;
    m_frameRate = 0;
    m_framesSinceRate = 1;
    m_rateTime = now;
  } else if (++m_framesSinceRate >= 10) {
    const double elapsed = static_cast<double>(now - m_rateTime) * 0.001;
    // Ten frames in 200 ms give 10 / 0.2 = 50. If the clock shows no time passed, the previous
    // rate stays, which avoids a division by zero.
    if (elapsed > 0) m_frameRate = static_cast<float>(m_framesSinceRate / elapsed);
    m_framesSinceRate = 0;
    m_rateTime = now;
  }
  if (++m_frameCount == 5) {
    if (!m_gate.IsPaused() || m_gate.Level() == 1) SetTitle("Vistrel");
    // The stored mode is entered after the frame, out of the paint.
    m_surface->Post([this] {
      // The window may have been hidden between the post and this call.
      if (m_shown) SetMouseMode(m_mouseMode);
    });
    m_surface->TakeFocus();
  }
  CheckGlErrors("Vistrel::DrawScene (OpenGL - end of function)");
  // Includes the HUD text and any video step; the HUD shows this value when its text is next
  // rebuilt.
  m_frameTime = static_cast<int>(NowMs() - start);
  if (m_gate.EndFrame()) UpdatePauseState();
  return true;
}

// ---- scripts' operations ----

bool CVistrelWnd::RefreshHeightfield() {
  if (!m_shown || !m_landscape || !m_landscape->IsInitialised()) return false;
  const bool paused = SetPause(true);
  // The refresh goes ahead even without the pause, but then no level is released below.
  // RefreshTexture, in contrast, gives up at this point.
  if (!paused) g_ExtAPI.ReportError("CVistrelWnd::RefreshHeightfield error:\r\n - cannot pause renderer");
  m_landscape->RefreshHeightfield();
  if (paused && !SetPause(false))
    g_ExtAPI.ReportError("CVistrelWnd::RefreshHeightfield error:\r\n - cannot unpause renderer");
  return true;
}

bool CVistrelWnd::RefreshTexture() {
  if (!m_shown || !m_landscape || !m_landscape->IsInitialised()) return false;
  if (!SetPause(true)) {
    g_ExtAPI.ReportError("CVistrelWnd::RefreshTexture error:\r\n - cannot pause renderer");
    return false;
  }
  // This can run outside a paint, when no context need be current, and the texture work needs one.
  const bool current = m_surface && m_surface->MakeCurrent();
  m_landscape->RefreshTexture();
  if (current) m_surface->DoneCurrent();
  if (!SetPause(false)) {
    g_ExtAPI.ReportError("CVistrelWnd::RefreshTexture error:\r\n - cannot unpause renderer");
    return false;
  }
  return true;
}

// Creates the queue on first use and copies the caller's script into it; OnTimer runs the lines in
// order and skips empty ones. False means the script was not queued.
bool CVistrelWnd::AddFrameScript(QevHVar hScript) {
  if (!m_scriptQueue) m_scriptQueue = g_ExtAPI.var_CreateTemp(QEV_TYPE_VARLIST);
  if (!m_scriptQueue) return false;
  QevHVar item = g_ExtAPI.list_CreateItem(m_scriptQueue, QEV_TYPE_STRING, nullptr);
  return item && g_ExtAPI.var_CopyValue(item, hScript);
}

void CVistrelWnd::DeleteFrameScriptQueue() {
  if (m_scriptQueue) g_ExtAPI.var_Delete(&m_scriptQueue);
  m_scriptQueue = nullptr;
}

// ---- capture ----

bool CVistrelWnd::ReadFrame(std::vector<uint8_t>& rgb, int* width, int* height) {
  if (!m_shown || !m_surface) return false;
  if (!m_surface->MakeCurrent()) return false;
  // Draws a fresh frame even while paused, so the capture shows the current state and not an old
  // buffer.
  if (!DrawScene(true)) {
    m_surface->DoneCurrent();
    return false;
  }
  const int h = std::max(1, m_surface->ViewHeight());
  // Rows of a width rounded up to 4 pixels.
  const int w = (std::max(1, m_surface->ViewWidth()) + 3) & ~3;
  // For a view 1021 wide, w is 1024 and a row takes 3072 bytes, a multiple of 4. Zero filling
  // leaves black whatever ReadPixels does not write.
  rgb.assign(static_cast<size_t>(w) * h * 3, 0);
  const bool ok = m_surface->ReadPixels(w, h, rgb.data());
  m_surface->DoneCurrent();
  *width = w;
  *height = h;
  return ok;
}

bool CVistrelWnd::ScreenCap2(QevHVar hMap) {
  // The capture's own pause level: the frame is drawn under it.
  const bool paused = SetPause(true);
  const bool ok = ScreenCap2Paused(hMap);
  if (paused) SetPause(false);
  return ok;
}

bool CVistrelWnd::ScreenCap2Paused(QevHVar hMap) {
  CqMap map;
  if (!hMap || !map.Attach(hMap)) {
    g_ExtAPI.ReportError("CVistrelWnd::ScreenCap2 error:\r\n - cannot attach image buffer");
    return false;
  }
  int w = 0, h = 0;
  if (!ReadFrame(m_frameRgb, &w, &h)) return false;
  // A map that already fits is reused as it is, so repeated captures into the same map need no new
  // allocation.
  if (map.GetMapType() != QEV_MAPTYPE_RGB || map.GetWidth() != w || map.GetHeight() != h) {
    // A map of another size or type is made anew.
    if (map.GetWidth() > 0) map.Free();
    if (!map.Init(w, h, QEV_MAPTYPE_RGB, 1.0f, false)) {
      g_ExtAPI.ReportError("CVistrelWnd::ScreenCap2 error:\r\n - cannot initialise image buffer");
      return false;
    }
  }
  // The map's first row is the frame's bottom row.
  uint8_t* data = static_cast<uint8_t*>(map.GetMapData());
  if (data) {
    // Copies all rows at once, which relies on the map holding 3 bytes a pixel with no padding
    // between rows. A map that gives no data pointer is filled pixel by pixel below.
    std::memcpy(data, m_frameRgb.data(), m_frameRgb.size());
  } else {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) map.SetPixel(x, y, &m_frameRgb[(static_cast<size_t>(y) * w + x) * 3]);
  }
  return true;
}

bool CVistrelWnd::ScreenCap(const char* fileName) {
  const std::string name = fileName ? fileName : "";
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  // Looked up before anything is drawn, so an unsupported extension costs no frame. For "shot.bmp"
  // the extension is "bmp".
  QevHVar format = g_ExtAPI.format_GetFormatByExt(nullptr, QEV_MAPTYPE_RGB, ext.c_str());
  if (!format) {
    g_ExtAPI.ReportError(
        Format("CVistrelWnd::ScreenCap error:\r\n - cannot find format '%s' for file '%s'", ext.c_str(), name.c_str())
            .c_str());
    return false;
  }
  CqMap map;
  if (!map.Create()) return false;
  if (!ScreenCap2(map.GetHandle())) return false;
  return map.SaveFile(name.c_str(), format, 0, 0);
}

bool CVistrelWnd::CaptureToClipboard() {
  int w = 0, h = 0;
  if (!ReadFrame(m_frameRgb, &w, &h)) {
    g_ExtAPI.ReportError("CVistrelWnd::OnCaptureToClipboard error:\r\n - call to ScreenCap2 failed");
    return false;
  }
  std::vector<uint8_t> top(m_frameRgb.size());
  const size_t row = static_cast<size_t>(w) * 3;
  // The frame starts with its bottom row and the clipboard image with its top row, so the rows are
  // reversed: at a height of 600, row 0 comes from row 599.
  for (int y = 0; y < h; ++y) std::memcpy(&top[y * row], &m_frameRgb[(h - 1 - y) * row], row);
  m_surface->SetClipboardImage(w, h, top.data());
  return true;
}

namespace {

// Runs the function with the arguments (null: none); true when it ran and,
// for a bool result, answered true.
bool RunVideoFunc(CqFunc& func, QevHVar args) {
  QevHVar r = func.Execute(args);
  if (!r) return false;
  bool ok = true;
  if (g_ExtAPI.var_IsType(r, QEV_TYPE_BOOL)) g_ExtAPI.var_GetValueEx(r, QEV_TYPE_BOOL, &ok);
  return ok;
}

// Accepts a null handle and leaves null behind, which VideoStep tests for.
void DeleteVideoMap(QevHVar* map) {
  if (*map) g_ExtAPI.var_Delete(map);
  *map = nullptr;
}

}  // namespace

// Makes the frame map, opens the stream and sets m_recording last, so DrawScene does not call
// VideoStep before both are ready. A failure after the map is made deletes it again.
bool CVistrelWnd::VideoCapStart(const char* fileName, int rate) {
  auto fail = [](const char* reason) {
    g_ExtAPI.ReportError((std::string("CVistrelWnd::VideoCapStart error:\r\n - ") + reason).c_str());
    return false;
  };
  if (m_recording) return fail("A video stream is already being collected");
  if (!m_surface) return false;
  // The size is fixed for the whole recording: VideoStep reads frames at these dimensions even if
  // the window is resized. The width is rounded up to a multiple of 4, as in ReadFrame.
  m_videoWidth = (std::max(1, m_surface->ViewWidth()) + 3) & ~3;
  m_videoHeight = std::max(1, m_surface->ViewHeight());
  m_videoFrame = g_ExtAPI.var_CreateTemp(QEV_TYPE_MAP);
  if (!m_videoFrame) return fail("Cannot create video frame map");
  if (!g_ExtAPI.map_Init(m_videoFrame, m_videoWidth, m_videoHeight, QEV_MAPTYPE_RGB, 1.0f, false)) {
    DeleteVideoMap(&m_videoFrame);
    return fail("Cannot initialise video frame map");
  }
  CqFunc open;
  if (!open.GetFunc("Ivrenne.OpenStream")) {
    ShowPluginMessageBox("Cannot start video capture!\r\n\r\nThe Ivrenne plugin is not installed.", kCaption,
                         kQevBoxOk | kBoxInformation);
    DeleteVideoMap(&m_videoFrame);
    return false;
  }
  const bool set = g_ExtAPI.str_SetText(open.GetArg(0), fileName ? fileName : "") &&
                   open.SetArg(1, QEV_TYPE_INT, &m_videoWidth) && open.SetArg(2, QEV_TYPE_INT, &m_videoHeight) &&
                   open.SetArg(3, QEV_TYPE_INT, &rate) && g_ExtAPI.str_SetText(open.GetArg(4), "CVID");
  if (!set || !RunVideoFunc(open, open.GetArgs().GetHandle())) {
    DeleteVideoMap(&m_videoFrame);
    return fail("Call to Ivrenne::OpenStream failed!");
  }
  m_recording = true;
  m_videoFrames = 0;
  return true;
}

// Succeeds at once if nothing is being recorded. If the stream cannot be closed, the recording
// state and the frame map stay, so a later call can try again.
bool CVistrelWnd::VideoCapStop() {
  if (!m_recording) return true;
  CqFunc close;
  if (!close.GetFunc("Ivrenne.CloseStream")) {
    g_ExtAPI.ReportError("CVistrelWnd::VideoCapStart error:\r\n - Cannot find Ivrenne::CloseStream function");
    return false;
  }
  if (!RunVideoFunc(close, nullptr)) {
    g_ExtAPI.ReportError("CVistrelWnd::VideoCapStart error:\r\n - Call to Ivrenne::CloseStream failed!");
    return false;
  }
  m_recording = false;
  m_videoFrames = 0;
  m_videoWidth = m_videoHeight = 0;
  DeleteVideoMap(&m_videoFrame);
  return true;
}

void CVistrelWnd::VideoStep() {
  // Looked up at a recording's first frame and then kept, so later recordings reuse it.
  if (m_videoFrames == 0 && !m_addFrame) {
    m_addFrame = g_ExtAPI.qevfunc_GetFunc("Ivrenne.AddFrame");
    if (!m_addFrame) g_ExtAPI.ReportError("CVistrelWnd::DrawScene error:\r\n - Cannot find 'Ivrenne::AddFrame' function.");
  }
  // Stays false unless AddFrame ran and answered true, so a missing function, map or pixel read
  // ends the recording just as a refusal does.
  bool ok = false;
  CqFunc add;
  uint8_t* data = m_videoFrame ? static_cast<uint8_t*>(g_ExtAPI.map_GetDataPtr(m_videoFrame)) : nullptr;
  // The pixels are read straight into the map's own buffer, and the map is then passed by handle;
  // the && chain stops at the first step that fails.
  if (m_addFrame && data && add.Attach(m_addFrame) && m_surface->ReadPixels(m_videoWidth, m_videoHeight, data) &&
      add.SetArg(0, QEV_TYPE_HVAR, &m_videoFrame)) {
    QevHVar r = add.Execute(add.GetArgs().GetHandle());
    if (r && g_ExtAPI.var_GetValueEx(r, QEV_TYPE_BOOL, &ok) && !ok)
      g_ExtAPI.ReportError("CVistrelWnd::DrawScene error:\r\n - call to 'Ivrenne::AddFrame' returned false.");
  }
  ++m_videoFrames;
  if (!ok) {
    g_ExtAPI.ReportError("CVistrelWnd::DrawScene error:\r\n - terminating video capture following errors.");
    VideoCapStop();
  }
}

// A toggle: a running recording is stopped, otherwise the file and rate are asked for. The
// renderer is paused while the dialogs are open.
void CVistrelWnd::OnRecordVideo() {
  if (m_recording) {
    VideoCapStop();
    RefreshChecks();
    return;
  }
  SetPause(true);
  CqFileSel file;
  const bool chosen = file.InitFS(false, "", "AVI video files (*.AVI)|*.avi|", "", "avi") &&
                      file.EditUI("Select video output file") && file.GetFilename() && *file.GetFilename();
  const std::string path = chosen ? file.GetFilename() : "";
  bool asked = false;
  int32_t value = 10;
  if (chosen) {
    CqVar rate;
    rate.Create(QEV_TYPE_INT);
    rate.SetValueEx(QEV_TYPE_INT, &value);
    // Asks again until the rate is from 1 to 60 or the user cancels, which leaves asked false. A
    // refused value stays in the field for correction.
    while ((asked = rate.EditUI("Enter output frame rate"))) {
      rate.GetValueEx(QEV_TYPE_INT, &value);
      if (value >= 1 && value <= 60) break;
      ShowPluginMessageBox("Please enter a frame rate between 1 and 60 inclusive.", kCaption, kQevBoxOk);
    }
  }
  // True only if a file was chosen and a valid rate entered.
  if (asked) VideoCapStart(path.c_str(), value);
  SetPause(false);
  RefocusWindow();
  RefreshChecks();
}

void CVistrelWnd::RefocusWindow() {
  if (m_surface && m_shown) m_surface->TakeFocus();
}

}  // namespace vorn::vistrel
