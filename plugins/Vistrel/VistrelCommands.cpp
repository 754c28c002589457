// The render window's menu, tool bar and window commands, and the check
// marks and enabled states that follow its state.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugins/Vistrel/VistrelApp.h"
#include "plugins/Vistrel/VistrelWnd.h"
#include "plugins/api/ByNameFuncs.h"
#include "plugins/api/CqVar.h"
#include "plugins/api/ExtAPI.h"
#include "plugins/api/PluginCommandRouter.h"
#include "plugins/api/PluginMsgBox.h"
#include "plugins/api/PluginPage.h"
#include "plugins/api/PluginText.h"

namespace vorn::vistrel {

namespace {

constexpr const char* kCaption = "Vistrel";
constexpr uint32_t kBoxInfo = 0x40, kBoxOkCancelQuestion = 0x21;
// The far distance stays where the far plane lies beyond the near plane and
// its growth cannot overflow.
constexpr int kMinFarDistance = 16, kMaxFarDistance = 1048576;
// The range for ChangeTriangles. It spans a factor of 128, which is about fourteen steps of the
// square root of 2.
constexpr int kMinTriangles = 8192, kMaxTriangles = 1048576;
constexpr const char* kUserGuideUrl = "https://vorn.example.org/wiki/Vistrel/UserGuide";
constexpr const char* kControlsUrl = "https://vorn.example.org/wiki/Vistrel/Controls";

}  // namespace

// The return value says whether the script ran, not whether a value was read. Callers therefore
// give out a sensible start value, as OnUndo does with count = 0 and OnEditMode with shown =
// false.
bool CVistrelWnd::RunLine(const std::string& line, int32_t type, void* out) {
  CqVar result;
  result.Create(type);
  if (!g_ExtAPI.script_Execute("qta", line.c_str(), result.GetHandle())) return false;
  if (out) result.GetValueEx(type, out);
  return true;
}

// OpenGL calls act on the context that is current on the calling thread, so the surface's context
// is made current around the set-up. It is released only if this call obtained it.
void CVistrelWnd::SetupViewportCurrent() {
  if (!m_surface) return;
  const bool current = m_surface->MakeCurrent();
  SetupViewport();
  if (current) m_surface->DoneCurrent();
}

// Differs from the viewport version in one point: SetupFog runs even when there is no surface.
void CVistrelWnd::SetupFogCurrent() {
  const bool current = m_surface && m_surface->MakeCurrent();
  SetupFog();
  if (current) m_surface->DoneCurrent();
}

// type must describe what value points to, because the pointer itself carries no type.
void CVistrelWnd::StoreSetting(const char* name, int32_t type, const void* value) {
  m_settingsList.Store(name, type, value);
}

// Changes the stored setting alone. Where a scene object keeps its own copy of the flag, the
// caller passes the new value on afterwards, as the command rows below do.
void CVistrelWnd::ToggleSetting(bool& field, const char* name) {
  field = !field;
  StoreSetting(name, QEV_TYPE_BOOL, &field);
}

void CVistrelWnd::ResetFrameCounter() {
  if (m_landscape) m_landscape->ResetFrameCounter();
}

// ---- the commands ----

namespace {

// For commands that are always enabled and whose state is just a check mark.
SPluginCommandState Checked(bool checked) { return {checked, true}; }

constexpr unsigned kCheck = kPluginCmdCheckable, kSep = kPluginCmdSeparatorBefore;

// Tool bar 12036, a line per group of buttons.
// clang-format off
constexpr const char* kToolBar[] = {
    "vistrel.view.pause", "vistrel.view.record_video", "vistrel.view.capture_to_file",
    "vistrel.view.capture_to_clipboard", "",
    "vistrel.edit.heightfield_tools", "vistrel.edit.attributes_brush", "vistrel.edit.texture_brush", "",
    "vistrel.edit.undo", "vistrel.edit.backup", "vistrel.edit.restore", "",
    "vistrel.camera.walk", "vistrel.camera.hover", "vistrel.camera.turbo", "",
    "vistrel.view.textured", "vistrel.view.polygon", "vistrel.view.wireframe", "",
    "vistrel.atmosphere.skybox", "",
    "vistrel.camera.far_distance_down", "vistrel.camera.far_distance_up",
    "vistrel.camera.fewer_triangles", "vistrel.camera.more_triangles"};
// clang-format on

}  // namespace

// The span refers to a static array, so it stays valid for the whole run. An empty string in it
// stands between two groups of buttons.
std::span<const char* const> VistrelToolBar() { return kToolBar; }

// Menu 12002 in its order, then the tool bar's camera commands (no menu
// item) and the hide. A toggle of a setting stores it under its name.
void CVistrelWnd::RegisterCommands() {
  // Undo, Backup and Restore are enabled only in mouse modes 2 to 4, the modes that OnEditMode
  // enters, and carry no check mark.
  const auto editing = [this] { return SPluginCommandState{false, m_mouseMode >= 2 && m_mouseMode <= 4}; };
  // Builds a state function for one render mode. mode is captured by value, because the returned
  // function is called long after this one has ended. Without a landscape no mode is checked.
  const auto render = [this](int mode) {
    return [this, mode] { return Checked(m_landscape && m_landscape->GetRenderMode() == mode); };
  };
// The rows name only the members they have; g++ warns of the others even
// under designated initialisers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
  // clang-format off
  const SPluginCommand rows[] = {
      {.id = 12015, .name = "vistrel.edit.heightfield_tools", .menu = "Edit", .caption = "Heightfield tools\tH",
       .keys = "UI.Keys.HfEditor", .flags = kCheck, .run = [this] { OnEditMode(2); },
       .state = [this] { return Checked(m_mouseMode == 2); }},
      {.id = 12030, .name = "vistrel.edit.attributes_brush", .menu = "Edit", .caption = "Attributes brush",
       .flags = kCheck, .run = [this] { OnEditMode(3); }, .state = [this] { return Checked(m_mouseMode == 3); }},
      {.id = 12031, .name = "vistrel.edit.texture_brush", .menu = "Edit", .caption = "Texture brush", .flags = kCheck,
       .run = [this] { OnEditMode(4); }, .state = [this] { return Checked(m_mouseMode == 4); }},
      {.id = 57643, .name = "vistrel.edit.undo", .menu = "Edit", .caption = "Undo\tCTRL+Z", .keys = "Ctrl+Z",
       .bitmap = 12038, .flags = kSep, .run = [this] { OnUndo(); }, .state = editing},
      {.id = 12017, .name = "vistrel.edit.backup", .menu = "Edit", .caption = "Backup", .bitmap = 12039,
       .run = [this] { OnBackup(); }, .state = editing},
      {.id = 12019, .name = "vistrel.edit.restore", .menu = "Edit", .caption = "Restore", .bitmap = 12040,
       .run = [this] { OnRestore(); }, .state = editing},
      // Its check follows the pause protocol.
      {.id = 12022, .name = "vistrel.view.pause", .menu = "View", .caption = "Pause\tP",
       .prompt = "Pause or resume rendering", .tip = "Pause or resume rendering", .keys = "UI.Keys.PauseToggle",
       .flags = kCheck, .run = [this] { OnPauseCommand(); }},
      {.id = 12005, .name = "vistrel.view.textured", .menu = "View", .caption = "Textured", .flags = kCheck | kSep,
       .run = [this] { SetRenderMode(CvLandscape::kTextured); }, .state = render(CvLandscape::kTextured)},
      {.id = 12004, .name = "vistrel.view.polygon", .menu = "View", .caption = "Polygon", .flags = kCheck,
       .run = [this] { SetRenderMode(CvLandscape::kPolygon); }, .state = render(CvLandscape::kPolygon)},
      {.id = 12003, .name = "vistrel.view.wireframe", .menu = "View", .caption = "Wireframe", .flags = kCheck,
       .run = [this] { SetRenderMode(CvLandscape::kWireframe); }, .state = render(CvLandscape::kWireframe)},
      {.id = 32797, .name = "vistrel.view.record_video", .menu = "View", .caption = "Record video...",
       .bitmap = 12041, .flags = kCheck | kSep, .run = [this] { OnRecordVideo(); },
       .state = [this] { return Checked(m_recording); }},
      {.id = 12014, .name = "vistrel.view.capture_to_file", .menu = "View", .caption = "Capture to file...\tC",
       .prompt = "Save screen capture to image file", .tip = "Save to image file.", .keys = "UI.Keys.ScreenCapture",
       .bitmap = 12042, .run = [this] { OnCaptureToFile(); }},
      {.id = 32771, .name = "vistrel.view.capture_to_clipboard", .menu = "View", .caption = "Capture to clipboard",
       .bitmap = 12043, .run = [this] { CaptureToClipboard(); }},
      {.id = 32786, .name = "vistrel.view.toolbar", .menu = "View", .caption = "Toolbar", .flags = kCheck | kSep,
       .run =
           [this] {
             // The new value comes from what the surface shows at the moment, not from the
             // setting, so the two agree afterwards. The viewport is then set up again for the
             // changed window layout.
             if (!m_surface) return;
             m_settings.showToolbar = !m_surface->ToolbarVisible();
             m_surface->SetToolbarVisible(m_settings.showToolbar);
             SetupViewportCurrent();
           },
       .state = [this] { return Checked(m_surface && m_surface->ToolbarVisible()); }},
      {.id = 12010, .name = "vistrel.position.teleport", .menu = "Position", .caption = "Teleport\tT",
       .keys = "UI.Keys.Teleport", .run = [this] { OnTeleport(); }},
      // The questions' dialogs belong to the main window: the focus comes back.
      {.id = 32818, .name = "vistrel.position.path_record", .menu = "Position", .caption = "Path record...",
       .flags = kCheck | kSep,
       .run =
           [this] {
             // One command both starts and stops. Stopping asks nothing, so the focus is fetched
             // back only after a start. The state function disables this item during playback, and
             // the playback item does the same during recording, so the menu cannot start one
             // while the other runs.
             if (IsPathRecording()) {
               PathCapStop();
             } else {
               PathCapStartUI();
               RefocusWindow();
             }
           },
       .state = [this] { return SPluginCommandState{IsPathRecording(), !IsPathPlaying()}; }},
      {.id = 32819, .name = "vistrel.position.path_playback", .menu = "Position", .caption = "Path playback...",
       .flags = kCheck,
       .run =
           [this] {
             // The counterpart of the record command, with the same start and stop pattern.
             if (IsPathPlaying()) {
               PathPlayStop();
             } else {
               PathPlayStartUI();
               RefocusWindow();
             }
           },
       .state = [this] { return SPluginCommandState{IsPathPlaying(), !IsPathRecording()}; }},
      {.id = 12025, .name = "vistrel.terrain.select_texture", .menu = "Options/Terrain", .caption = "Select texture...",
       .run = [this] { SelectTexture(); }},
      {.id = 12009, .name = "vistrel.terrain.view_optimised_mesh", .menu = "Options/Terrain",
       .caption = "View-optimised mesh", .flags = kCheck,
       .run =
           [this] {
             // The setting is changed first and then copied to the landscape. Without a landscape
             // the choice is still kept and stored.
             ToggleSetting(m_settings.optimiseForView, "Terrain.ROAM.OptimiseForView");
             if (m_landscape) m_landscape->optimiseForView = m_settings.optimiseForView;
           },
       .state = [this] { return Checked(m_settings.optimiseForView); }},
      {.id = 12024, .name = "vistrel.terrain.colour_by_elevation", .menu = "Options/Terrain",
       .caption = "Colour by elevation", .flags = kCheck,
       .run =
           [this] {
             // Same order as above, but the live flag belongs to the terrain inside the landscape.
             ToggleSetting(m_settings.elevLutEnabled, "Terrain.ElevLUT.EnableFlag");
             if (m_landscape) m_landscape->Terrain().elevColourEnabled = m_settings.elevLutEnabled;
           },
       .state = [this] { return Checked(m_settings.elevLutEnabled); }},
      {.id = 12028, .name = "vistrel.terrain.detail_map", .menu = "Options/Terrain", .caption = "Show detail map",
       .flags = kCheck, .run = [this] { OnDetailMap(); }, .state = [this] { return Checked(m_settings.detailShown); }},
      {.id = 12006, .name = "vistrel.atmosphere.skybox", .menu = "Options/Atmosphere", .caption = "Show skybox",
       .flags = kCheck,
       .run =
           [this] {
             // The fog is set up again after the skybox is switched. m_skybox is used without a
             // null test here, so it must exist before the command can run.
             ToggleSetting(m_settings.skyboxShown, "Skybox.IsShown");
             m_skybox->visible = m_settings.skyboxShown;
             SetupFogCurrent();
           },
       .state = [this] { return Checked(m_settings.skyboxShown); }},
      {.id = 32808, .name = "vistrel.atmosphere.sky_colour", .menu = "Options/Atmosphere", .caption = "Sky colour...",
       .run = [this] { EditColour(m_settings.skyColour, "Atmosphere.SkyColour", "Set sky colour"); }},
      {.id = 12007, .name = "vistrel.atmosphere.fog", .menu = "Options/Atmosphere", .caption = "Show fog",
       .flags = kCheck | kSep,
       .run =
           [this] {
             ToggleSetting(m_settings.fogEnabled, "Atmosphere.FogEnabled");
             SetupFogCurrent();
           },
       .state = [this] { return Checked(m_settings.fogEnabled); }},
      {.id = 32801, .name = "vistrel.atmosphere.fog_colour", .menu = "Options/Atmosphere", .caption = "Fog colour...",
       .run = [this] { EditColour(m_settings.fogColour, "Atmosphere.FogColour", "Set fog colour"); }},
      {.id = 32811, .name = "vistrel.atmosphere.fog_start", .menu = "Options/Atmosphere", .caption = "Fog start...",
       .run =
           [this] {
             // The start and end commands share EditFogDistance and differ in the field, the
             // stored name and the dialog title.
             EditFogDistance(m_settings.fogFactorMin, "Atmosphere.FogDistanceFactorMin", "Set min fog distance");
           }},
      {.id = 32812, .name = "vistrel.atmosphere.fog_end", .menu = "Options/Atmosphere", .caption = "Fog end...",
       .run =
           [this] {
             EditFogDistance(m_settings.fogFactor, "Atmosphere.FogDistanceFactor", "Set max fog distance");
           }},
      {.id = 12012, .name = "vistrel.options.hud", .menu = "Options", .caption = "Show HUD", .flags = kCheck | kSep,
       .run =
           [this] {
             // Here the HUD object's own flag leads and the setting follows it, the reverse of
             // ToggleSetting. The check mark reads the same flag.
             m_hud->visible = !m_hud->visible;
             m_settings.showHud = m_hud->visible;
             StoreSetting("UI.ShowHUD", QEV_TYPE_BOOL, &m_settings.showHud);
           },
       .state = [this] { return Checked(m_hud->visible); }},
      {.id = 12008, .name = "vistrel.options.water", .menu = "Options", .caption = "Show water", .flags = kCheck,
       .run =
           [this] {
             // The check mark shows the landscape's flag when there is one and the setting
             // otherwise.
             ToggleSetting(m_settings.waterShown, "WaterMap.IsShown");
             if (m_landscape) m_landscape->waterEnabled = m_settings.waterShown;
           },
       .state = [this] { return Checked(m_landscape ? m_landscape->waterEnabled : m_settings.waterShown); }},
      {.id = 32806, .name = "vistrel.options.cursor_object", .menu = "Options", .caption = "Show cursor object",
       .flags = kCheck,
       .run =
           [this] {
             // The cursor mesh may be absent; the setting is changed and stored all the same.
             ToggleSetting(m_settings.cursorMeshShown, "UI.CursorMesh.IsShown");
             if (m_cursorMesh) m_cursorMesh->visible = m_settings.cursorMeshShown;
           },
       .state = [this] { return Checked(m_settings.cursorMeshShown); }},
      {.id = 32799, .name = "vistrel.options.frustum_culling", .menu = "Options", .caption = "Frustum culling",
       .flags = kCheck,
       .run =
           [this] {
             // m_camera is a plain member, so it needs no null test, unlike the landscape.
             ToggleSetting(m_settings.frustumCulling, "Camera.FrustumCulling");
             m_camera.visibilityTest = m_settings.frustumCulling;
           },
       .state = [this] { return Checked(m_settings.frustumCulling); }},
      {.id = 12026, .name = "vistrel.options.polygon_lighting", .menu = "Options",
       .caption = "Polygon lighting over texture", .flags = kCheck,
       .run =
           [this] {
             // Changes how the terrain is lit through the same path as the elevation colours:
             // setting, store, then terrain.
             ToggleSetting(m_settings.useRuntimeLight, "Terrain.Texture.UseRuntimeLight");
             if (m_landscape) m_landscape->Terrain().useRuntimeLight = m_settings.useRuntimeLight;
           },
       .state = [this] { return Checked(m_settings.useRuntimeLight); }},
      {.id = 32822, .name = "vistrel.scripts.editor", .menu = "Scripts", .caption = "Script editor...",
       .run = [this] { RunPausedScriptLine("Quenta.RunScriptUI"); }},
      {.id = 32823, .name = "vistrel.scripts.run_file", .menu = "Scripts", .caption = "Run script file...",
       .run = [this] { RunPausedScriptLine("Quenta.RunScriptFileUI"); }},
      {.id = 12021, .name = "vistrel.help.controls", .menu = "Help", .caption = "List of controls (PDF)",
       .run = [this] { OnListOfControls(); }},
      {.id = 12016, .name = "vistrel.help.user_guide", .menu = "Help", .caption = "Full user-guide (web)",
       .run = [] { OpenPluginPage(kCaption, kUserGuideUrl); }},

      {.id = 32787, .name = "vistrel.camera.far_distance_up", .prompt = "Increase the far distance",
       .tip = "Far distance up", .keys = "UI.Keys.FogDistIncr", .run = [this] { ChangeFarDistance(true); }},
      {.id = 32788, .name = "vistrel.camera.far_distance_down", .prompt = "Decrease the far distance",
       .tip = "Far distance down", .keys = "UI.Keys.FogDistDecr", .run = [this] { ChangeFarDistance(false); }},
      {.id = 32789, .name = "vistrel.camera.more_triangles", .prompt = "Draw more triangles", .tip = "More triangles",
       .keys = "UI.Keys.RoamTriIncr", .run = [this] { ChangeTriangles(true); }},
      {.id = 32790, .name = "vistrel.camera.fewer_triangles", .prompt = "Draw fewer triangles",
       .tip = "Fewer triangles", .keys = "UI.Keys.RoamTriDecr", .run = [this] { ChangeTriangles(false); }},
      {.id = 32791, .name = "vistrel.camera.walk", .prompt = "Walk over the terrain", .tip = "Walking",
       .run = [this] { m_movementMode = 1; }, .state = [this] { return Checked(m_movementMode == 1); }},
      {.id = 32792, .name = "vistrel.camera.hover", .prompt = "Hover over the terrain", .tip = "Hovering",
       .run = [this] { m_movementMode = 0; }, .state = [this] { return Checked(m_movementMode == 0); }},
      {.id = 32795, .name = "vistrel.camera.turbo", .prompt = "Move faster (turbo)", .tip = "Turbo",
       .keys = "UI.Keys.TurboToggle", .run = [this] { m_turbo = !m_turbo; },
       .state = [this] { return Checked(m_turbo); }},
      {.id = 12013, .name = "vistrel.window.hide", .run = [this] { HideWnd(); }},
  };
  // clang-format on
#pragma GCC diagnostic pop
  for (const SPluginCommand& row : rows) m_commands.Add(row);
}

// Asks every registered command for its state and passes it to the surface by id. It does nothing
// while there is no surface or the menu is switched off in the settings.
void CVistrelWnd::RefreshChecks() {
  if (!m_surface || !m_settings.showMenu) return;
  m_commands.Refresh([this](int id, SPluginCommandState state) {
    m_surface->SetCheckEnable(id, state.checked, state.enabled);
  });
}

void CVistrelWnd::OnCommand(int id) {
  // m_shown is tested after the command has run, because the command may itself have hidden the
  // window, as vistrel.window.hide does. A command that was not executed changes no check marks.
  if (m_commands.Execute(id) && m_shown) RefreshChecks();
}

// Turns the name into its id and joins the path above, so commands given by name refresh the check
// marks as well.
void CVistrelWnd::OnCommand(std::string_view name) { OnCommand(m_commands.IdOf(name)); }

// Rendering is held for as long as the script line runs. The line's outcome is not looked at, and
// the pause is lifted in either case.
void CVistrelWnd::RunPausedScriptLine(const char* line) {
  SetPause(true);
  RunScriptLine(line);
  SetPause(false);
}

// Refreshes the check marks itself, so that they are right even when the mode is set by a direct
// call and not through OnCommand.
void CVistrelWnd::SetRenderMode(int mode) {
  if (!m_landscape) return;
  m_landscape->SetRenderMode(mode);
  SetupFogCurrent();
  RefreshChecks();
}

bool CVistrelWnd::SetTexture(const char* name) {
  CqMap map(nullptr);
  // A null name gives a null handle and ends in the error below, together with an unknown map, a
  // failed attach and a missing landscape.
  QevHVar handle = name ? g_ExtAPI.project_GetMap(name) : nullptr;
  if (!handle || !map.Attach(handle) || !m_landscape) {
    g_ExtAPI.ReportError("CVistrelWnd::SetTexture error:\r\n - cannot get texture");
    return false;
  }
  // The context is made current before the landscape takes the new texture, since texture work in
  // OpenGL needs one. If that fails, the texture is still handed over.
  const bool current = m_surface && m_surface->MakeCurrent();
  m_landscape->SetTerrainTexture(map.GetHandle());
  if (current) m_surface->DoneCurrent();
  return true;
}

// One step is a factor of 2^0.2, about 1.1487, so five steps roughly double or halve the distance.
// The result is rounded down: 1000 grows to 1148, and one step back gives 999, not 1000.
void CVistrelWnd::ChangeFarDistance(bool longer) {
  const double factor = std::pow(2.0, 0.2);
  const double far = m_settings.farDistance;
  const double next = std::floor(longer ? far * factor : far / factor);
  // The limits are applied while the value is still a double, so the cast to int cannot overflow.
  m_settings.farDistance = static_cast<int>(std::clamp(next, double{kMinFarDistance}, double{kMaxFarDistance}));
  if (m_landscape) {
    m_landscape->farDistance = m_settings.farDistance;
    // Only a longer distance changes frameVariance; going back does not undo the factor.
    if (longer) m_landscape->frameVariance *= 1.5f;
  }
  // The landscape, the skybox, the fog and the viewport take the new distance one after the other.
  // The skybox is not tested for null, so it must exist.
  m_skybox->farDistance = static_cast<float>(m_settings.farDistance);
  SetupFogCurrent();
  SetupViewportCurrent();
  StoreSetting("Terrain.FarDistance", QEV_TYPE_INT, &m_settings.farDistance);
}

void CVistrelWnd::ChangeTriangles(bool more) {
  if (!m_landscape) return;
  // A reference into the landscape, so the assignments below take effect directly. The value is
  // not stored as a setting.
  int& desired = m_landscape->desiredTriangles;
  const double root2 = std::sqrt(2.0);
  if (more) {
    // One step multiplies by the square root of 2: 10000 becomes 14142. The outer test leaves a
    // count that is already above the maximum alone instead of cutting it down.
    if (desired < kMaxTriangles) desired = std::min(kMaxTriangles, static_cast<int>(desired * root2));
  } else if (desired > kMinTriangles) {
    // The lower limit works in the same way: 10000 would fall to 7071 and is held at 8192. At 8192
    // nothing more happens, and frameVariance is not raised either.
    desired = std::max(kMinTriangles, static_cast<int>(desired / root2));
    m_landscape->frameVariance *= static_cast<float>(root2);
  }
}

void CVistrelWnd::OnDetailMap() {
  // Switching the detail map off is always allowed. Switching it on needs multi-texturing and at
  // least two texture units, so without them the user gets the message below and the setting stays
  // off.
  if (m_settings.detailShown || (m_multitexture && m_textureUnits > 1)) {
    SetPause(true);
    ToggleSetting(m_settings.detailShown, "Terrain.DetailMap.IsShown");
    if (m_landscape) m_landscape->Terrain().detailMapShown = m_settings.detailShown;
    SetPause(false);
    return;
  }
  const char* text = "Sorry, your system does not support OpenGL multi-texturing, and thus cannot render a detail map.";
  Log(text);
  ShowPluginMessageBox(text, kCaption, kBoxInfo);
}

// The colour passes through a host variable that the dialog edits. If the dialog is not confirmed,
// nothing is changed or stored.
void CVistrelWnd::EditColour(std::array<uint8_t, 3>& field, const char* name, const char* caption) {
  CqColour colour;
  if (!colour.SetValueEx(QEV_TYPE_COLOUR, field.data()) || !colour.EditUI(caption)) return;
  // The read goes into a copy, so a failed read cannot leave the setting half changed.
  std::array<uint8_t, 3> value = field;
  if (!colour.GetValueEx(QEV_TYPE_COLOUR, value.data())) return;
  field = value;
  StoreSetting(name, QEV_TYPE_COLOUR, field.data());
  SetupFogCurrent();
}

// Rendering is paused while the dialog is open. The work is nested instead of returning early, so
// that the closing SetPause(false) is reached on every path that returns normally.
void CVistrelWnd::EditFogDistance(float& field, const char* name, const char* caption) {
  SetPause(true);
  CqVar value;
  if (value.Create(QEV_TYPE_FLOAT) && value.SetValueEx(QEV_TYPE_FLOAT, &field) && value.EditUI(caption)) {
    float v = field;
    if (value.GetValueEx(QEV_TYPE_FLOAT, &v)) {
      // A negative entry is raised to zero: -0.5 is stored as 0.
      field = v < 0 ? 0 : v;
      StoreSetting(name, QEV_TYPE_FLOAT, &field);
    }
  }
  SetPause(false);
}

void CVistrelWnd::SelectTexture() {
  CqFunc func;
  // The function runs with its own, unfilled argument list. A failed lookup gives null and so
  // shares the error report below with a failed run.
  QevHVar result = func.GetFunc("project.GetMapList") ? func.Execute(func.GetArgs().GetHandle()) : nullptr;
  CqList list;
  if (!result || !list.Attach(result)) {
    g_ExtAPI.ReportError("CVistrelWnd::OnMenuSelecttexture error:\r\n - Cannot get map list.");
    return;
  }
  const int32_t n = list.nItems();
  // A project without maps is reported as an error, while one whose maps are all unsuitable gets a
  // plain message further down.
  if (n <= 0) {
    g_ExtAPI.ReportError("CVistrelWnd::OnMenuSelecttexture error:\r\n - No maps in project.");
    return;
  }
  std::string options;
  for (int32_t i = 0; i < n; ++i) {
    QevHVar item = list.GetItemI(i);
    const int32_t type = item ? g_ExtAPI.map_GetMapType(item) : 0;
    // Only these four map types are offered as textures; others are skipped silently.
    if (type != QEV_MAPTYPE_BYTE && type != QEV_MAPTYPE_RGB && type != QEV_MAPTYPE_TN && type != QEV_MAPTYPE_DWORD)
      continue;
    CqStr name;
    // A map without a readable, non-empty name is left out, since the choice comes back as a name
    // and SetTexture finds the map by it.
    if (!g_ExtAPI.map_GetNameInProject(item, name.GetHandle()) || !name.GetText() || !*name.GetText()) continue;
    // The separator goes in front of every name but the first, so maps A and B give "A|B" with no
    // empty entry at either end.
    if (!options.empty()) options += '|';
    options += name.GetText();
  }
  if (options.empty()) {
    ShowPluginMessageBox("No suitable texture images are loaded in the project.", kCaption, kBoxInfo);
    return;
  }
  SetPause(true);
  CqComboSel combo;
  std::string chosen;
  if (combo.SetOptions(options.c_str()) && combo.EditUI("Select texture") && combo.GetCurSel())
    chosen = combo.GetCurSel();
  SetPause(false);
  // An empty string means that the dialog was not confirmed or nothing was selected; the present
  // texture then stays. The change itself is made after the pause has ended.
  if (!chosen.empty()) SetTexture(chosen.c_str());
}

// ---- the record store ----

void CVistrelWnd::OnBackup() {
  // Maps are backed up only while the renderer is known to stand still. If the pause is refused,
  // nothing is done, and there is no pause to lift.
  if (!SetPause(true)) {
    g_ExtAPI.ReportError("CVistrelWnd::OnMenuBackup error:\r\n - renderer is busy");
    return;
  }
  switch (m_mouseMode) {
    case 2:
      if (m_landscape) {
        CvHeightfield& terrain = m_landscape->Terrain();
        // The order matters: the terrain is hidden and gives up its tile locks before the script
        // backs up the map, and it becomes visible again only once the locks are set up anew.
        terrain.visible = false;
        terrain.FreeTileLocks(false);
        RunScriptLine("Cresswold.ExtBackupMap \"HF\" \"Restore point for 'HF'\" 2 \"Vistrel.RefreshHF\"");
        terrain.InitTileLocks();
        terrain.visible = true;
      }
      break;
    case 3:
      // Mode 3 backs up two maps as one record, with the names joined by a bar. Mode 4 does the
      // same with TX and AM, and both name the same refresh command.
      RunScriptLine("Cresswold.ExtBackupMapList2 \"AM|AM-image\" \"Restore point for AM\" 2 \"Vistrel.RefreshTX\"");
      break;
    case 4: RunScriptLine("Cresswold.ExtBackupMapList2 \"TX|AM\" \"Restore point for TX\" 2 \"Vistrel.RefreshTX\""); break;
    // Other modes have nothing to back up. The menu disables the command there, but a direct call
    // can still arrive here.
    default: break;
  }
  SetPause(false);
}

void CVistrelWnd::OnRestore() {
  // The same refusal as in OnBackup: without the pause the restore is not attempted.
  if (!SetPause(true)) {
    g_ExtAPI.ReportError("CVistrelWnd::OnMenuRestore error:\r\n - renderer is busy");
    return;
  }
  RunScriptLine("Cresswold.ExtRestore");
  SetPause(false);
}

void CVistrelWnd::OnUndo() {
  if (!SetPause(true)) {
    g_ExtAPI.ReportError("CVistrelWnd::OnEditUndo error:\r\n - renderer is busy");
    return;
  }
  int32_t count = 0;
  // count is still zero when the query fails, so that case also ends in the "Nothing to undo"
  // message. Undo runs only when at least one record exists.
  if (RunLine("Cresswold.ExtGetRecordCount", QEV_TYPE_INT, &count) && count > 0)
    RunScriptLine("Cresswold.ExtUndo");
  else
    ShowPluginMessageBox("Nothing to undo.", kCaption, kBoxInfo);
  SetPause(false);
}

// ---- help and capture ----

void CVistrelWnd::OnListOfControls() {
  const std::string path = VistrelResourcesDir() + "/vistrel-controls.pdf";
  // A local copy of the list is preferred; the on-line one is offered only when the file is
  // missing.
  if (g_ExtAPI.file_FileExists(path.c_str())) {
    // The loop stays paused while the list is read.
    SetPause(true);
    // Leaves any active mouse mode before the document opens. Mode 0 is also what OnEditMode goes
    // back to when a tool is closed.
    if (m_mouseMode != 0) SetMouseMode(0);
    OpenPluginPage(kCaption, path.c_str());
    return;
  }
  const std::string text =
      Format("The file '%s' was not found.\r\n\r\nWould you like to read the on-line version?", path.c_str());
  // Any answer other than OK closes the matter without opening a page.
  if (ShowPluginMessageBox(text.c_str(), kCaption, kBoxOkCancelQuestion) == kQevAnswerOk)
    OpenPluginPage(kCaption, kControlsUrl);
}

void CVistrelWnd::OnCaptureToFile() {
  SetPause(true);
  CqFileSel file;
  // The steps are chained, so a cancelled dialog or an empty file name skips the capture. The
  // pause lasts until after ScreenCap, and the focus is fetched back whether or not a picture was
  // saved.
  if (file.InitFS(false, "",
                  "PNG images (*.png)|*.png|JPEG images (*.jpg)|*.jpg|Bitmap images (*.bmp)|*.bmp|", "", "png") &&
      file.EditUI("Select screencap file name") && file.GetFilename() && *file.GetFilename())
    ScreenCap(file.GetFilename());
  SetPause(false);
  RefocusWindow();
}

// ---- the Edit menu's modes ----

void CVistrelWnd::OnEditMode(int mode) {
  // Starts as false, so if the script that asks for the state cannot run, the tool counts as
  // hidden and its mode is entered.
  bool shown = false;
  if (mode == 2) {
    // The heightfield tool is asked directly. The two brushes belong to another plug-in and are
    // asked through a script line, AM for mode 3 and TX for mode 4.
    shown = HfTool().IsShown();
  } else {
    RunLine(mode == 3 ? "Halvery.ExtIsShownAM" : "Halvery.ExtIsShownTX", QEV_TYPE_BOOL, &shown);
  }
  // Makes the command a toggle: choosing the tool that is already shown goes back to mode 0, and
  // choosing another one switches to its mode.
  SetMouseMode(shown ? 0 : mode);
}

}  // namespace vorn::vistrel
