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
constexpr int kMinTriangles = 8192, kMaxTriangles = 1048576;
constexpr const char* kUserGuideUrl = "https://vorn.example.org/wiki/Vistrel/UserGuide";
constexpr const char* kControlsUrl = "https://vorn.example.org/wiki/Vistrel/Controls";

}  // namespace

bool CVistrelWnd::RunLine(const std::string& line, int32_t type, void* out) {
  CqVar result;
  result.Create(type);
  if (!g_ExtAPI.script_Execute("qta", line.c_str(), result.GetHandle())) return false;
  if (out) result.GetValueEx(type, out);
  return true;
}

void CVistrelWnd::SetupViewportCurrent() {
  if (!m_surface) return;
  const bool current = m_surface->MakeCurrent();
  SetupViewport();
  if (current) m_surface->DoneCurrent();
}

void CVistrelWnd::SetupFogCurrent() {
  const bool current = m_surface && m_surface->MakeCurrent();
  SetupFog();
  if (current) m_surface->DoneCurrent();
}

void CVistrelWnd::StoreSetting(const char* name, int32_t type, const void* value) {
  m_settingsList.Store(name, type, value);
}

void CVistrelWnd::ToggleSetting(bool& field, const char* name) {
  field = !field;
  StoreSetting(name, QEV_TYPE_BOOL, &field);
}

void CVistrelWnd::ResetFrameCounter() {
  if (m_landscape) m_landscape->ResetFrameCounter();
}

// ---- checks ----

void CVistrelWnd::RefreshChecks() {
  if (!m_surface || !m_settings.showMenu) return;
  IVistrelSurface& s = *m_surface;
  const int mode = m_mouseMode;
  const bool editing = mode >= 2 && mode <= 4;
  s.SetCheckEnable(12015, mode == 2, true);
  s.SetCheckEnable(12030, mode == 3, true);
  s.SetCheckEnable(12031, mode == 4, true);
  for (int id : {12017, 12019, 57643}) s.SetCheckEnable(id, false, editing);
  s.SetCheckEnable(32797, m_recording, true);
  s.SetCheckEnable(32818, IsPathRecording(), !IsPathPlaying());
  s.SetCheckEnable(32819, IsPathPlaying(), !IsPathRecording());
  const int render = m_landscape ? m_landscape->GetRenderMode() : -1;
  s.SetCheckEnable(12003, render == CvLandscape::kWireframe, true);
  s.SetCheckEnable(12004, render == CvLandscape::kPolygon, true);
  s.SetCheckEnable(12005, render == CvLandscape::kTextured, true);
  s.SetCheckEnable(32786, s.ToolbarVisible(), true);
  s.SetCheckEnable(32792, m_movementMode == 0, true);
  s.SetCheckEnable(32791, m_movementMode == 1, true);
  s.SetCheckEnable(32795, m_turbo, true);
  s.SetCheckEnable(12012, m_hud->visible, true);
  s.SetCheckEnable(12008, m_landscape ? m_landscape->waterEnabled : m_settings.waterShown, true);
  s.SetCheckEnable(12007, m_settings.fogEnabled, true);
  s.SetCheckEnable(12006, m_settings.skyboxShown, true);
  s.SetCheckEnable(32799, m_settings.frustumCulling, true);
  s.SetCheckEnable(12009, m_settings.optimiseForView, true);
  s.SetCheckEnable(12024, m_settings.elevLutEnabled, true);
  s.SetCheckEnable(12026, m_settings.useRuntimeLight, true);
  s.SetCheckEnable(12028, m_settings.detailShown, true);
  s.SetCheckEnable(32806, m_settings.cursorMeshShown, true);
}

// ---- commands ----

void CVistrelWnd::OnCommand(int id) {
  CvLandscape* land = m_landscape.get();
  switch (id) {
    case 12003: SetRenderMode(CvLandscape::kWireframe); break;
    case 12004: SetRenderMode(CvLandscape::kPolygon); break;
    case 12005: SetRenderMode(CvLandscape::kTextured); break;
    case 12006:
      ToggleSetting(m_settings.skyboxShown, "Skybox.IsShown");
      m_skybox->visible = m_settings.skyboxShown;
      SetupFogCurrent();
      break;
    case 12007:
      ToggleSetting(m_settings.fogEnabled, "Atmosphere.FogEnabled");
      SetupFogCurrent();
      break;
    case 12008:
      ToggleSetting(m_settings.waterShown, "WaterMap.IsShown");
      if (land) land->waterEnabled = m_settings.waterShown;
      break;
    case 12009:
      ToggleSetting(m_settings.optimiseForView, "Terrain.ROAM.OptimiseForView");
      if (land) land->optimiseForView = m_settings.optimiseForView;
      break;
    case 12012:
      m_hud->visible = !m_hud->visible;
      m_settings.showHud = m_hud->visible;
      StoreSetting("UI.ShowHUD", QEV_TYPE_BOOL, &m_settings.showHud);
      break;
    case 12024:
      ToggleSetting(m_settings.elevLutEnabled, "Terrain.ElevLUT.EnableFlag");
      if (land) land->Terrain().elevColourEnabled = m_settings.elevLutEnabled;
      break;
    case 12026:
      ToggleSetting(m_settings.useRuntimeLight, "Terrain.Texture.UseRuntimeLight");
      if (land) land->Terrain().useRuntimeLight = m_settings.useRuntimeLight;
      break;
    case 12028: OnDetailMap(); break;
    case 32799:
      ToggleSetting(m_settings.frustumCulling, "Camera.FrustumCulling");
      m_camera.visibilityTest = m_settings.frustumCulling;
      break;
    case 32806:
      ToggleSetting(m_settings.cursorMeshShown, "UI.CursorMesh.IsShown");
      if (m_cursorMesh) m_cursorMesh->visible = m_settings.cursorMeshShown;
      break;
    case 32786:
      if (m_surface) {
        m_settings.showToolbar = !m_surface->ToolbarVisible();
        m_surface->SetToolbarVisible(m_settings.showToolbar);
        SetupViewportCurrent();
      }
      break;
    case 32801: EditColour(m_settings.fogColour, "Atmosphere.FogColour", "Set fog colour"); break;
    case 32808: EditColour(m_settings.skyColour, "Atmosphere.SkyColour", "Set sky colour"); break;
    case 32811: EditFogDistance(m_settings.fogFactorMin, "Atmosphere.FogDistanceFactorMin", "Set min fog distance"); break;
    case 32812: EditFogDistance(m_settings.fogFactor, "Atmosphere.FogDistanceFactor", "Set max fog distance"); break;
    case 32787: ChangeFarDistance(true); break;
    case 32788: ChangeFarDistance(false); break;
    case 32789: ChangeTriangles(true); break;
    case 32790: ChangeTriangles(false); break;
    case 32791: m_movementMode = 1; break;
    case 32792: m_movementMode = 0; break;
    case 32795: m_turbo = !m_turbo; break;
    case 12025: SelectTexture(); break;
    case 12015: OnEditMode(2); break;
    case 12030: OnEditMode(3); break;
    case 12031: OnEditMode(4); break;
    case 12017: OnBackup(); break;
    case 12019: OnRestore(); break;
    case 57643: OnUndo(); break;
    case 12022: OnPauseCommand(); break;
    case 12010: OnTeleport(); break;
    case 12014: OnCaptureToFile(); break;
    case 32771: CaptureToClipboard(); break;
    case 32797: OnRecordVideo(); break;
    // The questions' dialogs belong to the main window: the focus comes back.
    case 32818:
      if (IsPathRecording()) {
        PathCapStop();
      } else {
        PathCapStartUI();
        RefocusWindow();
      }
      break;
    case 32819:
      if (IsPathPlaying()) {
        PathPlayStop();
      } else {
        PathPlayStartUI();
        RefocusWindow();
      }
      break;
    case 32822:
    case 32823:
      SetPause(true);
      RunScriptLine(id == 32822 ? "Quenta.RunScriptUI" : "Quenta.RunScriptFileUI");
      SetPause(false);
      break;
    case 12021: OnListOfControls(); break;
    case 12016: OpenPluginPage(kCaption, kUserGuideUrl); break;
    case 12013: HideWnd(); return;
    default: return;
  }
  if (m_shown) RefreshChecks();
}

void CVistrelWnd::SetRenderMode(int mode) {
  if (!m_landscape) return;
  m_landscape->SetRenderMode(mode);
  SetupFogCurrent();
  RefreshChecks();
}

bool CVistrelWnd::SetTexture(const char* name) {
  CqMap map(nullptr);
  QevHVar handle = name ? g_ExtAPI.project_GetMap(name) : nullptr;
  if (!handle || !map.Attach(handle) || !m_landscape) {
    g_ExtAPI.ReportError("CVistrelWnd::SetTexture error:\r\n - cannot get texture");
    return false;
  }
  const bool current = m_surface && m_surface->MakeCurrent();
  m_landscape->SetTerrainTexture(map.GetHandle());
  if (current) m_surface->DoneCurrent();
  return true;
}

void CVistrelWnd::ChangeFarDistance(bool longer) {
  const double factor = std::pow(2.0, 0.2);
  const double far = m_settings.farDistance;
  const double next = std::floor(longer ? far * factor : far / factor);
  m_settings.farDistance = static_cast<int>(std::clamp(next, double{kMinFarDistance}, double{kMaxFarDistance}));
  if (m_landscape) {
    m_landscape->farDistance = m_settings.farDistance;
    if (longer) m_landscape->frameVariance *= 1.5f;
  }
  m_skybox->farDistance = static_cast<float>(m_settings.farDistance);
  SetupFogCurrent();
  SetupViewportCurrent();
  StoreSetting("Terrain.FarDistance", QEV_TYPE_INT, &m_settings.farDistance);
}

void CVistrelWnd::ChangeTriangles(bool more) {
  if (!m_landscape) return;
  int& desired = m_landscape->desiredTriangles;
  const double root2 = std::sqrt(2.0);
  if (more) {
    if (desired < kMaxTriangles) desired = std::min(kMaxTriangles, static_cast<int>(desired * root2));
  } else if (desired > kMinTriangles) {
    desired = std::max(kMinTriangles, static_cast<int>(desired / root2));
    m_landscape->frameVariance *= static_cast<float>(root2);
  }
}

void CVistrelWnd::OnDetailMap() {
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

void CVistrelWnd::EditColour(std::array<uint8_t, 3>& field, const char* name, const char* caption) {
  CqColour colour;
  if (!colour.SetValueEx(QEV_TYPE_COLOUR, field.data()) || !colour.EditUI(caption)) return;
  std::array<uint8_t, 3> value = field;
  if (!colour.GetValueEx(QEV_TYPE_COLOUR, value.data())) return;
  field = value;
  StoreSetting(name, QEV_TYPE_COLOUR, field.data());
  SetupFogCurrent();
}

void CVistrelWnd::EditFogDistance(float& field, const char* name, const char* caption) {
  SetPause(true);
  CqVar value;
  if (value.Create(QEV_TYPE_FLOAT) && value.SetValueEx(QEV_TYPE_FLOAT, &field) && value.EditUI(caption)) {
    float v = field;
    if (value.GetValueEx(QEV_TYPE_FLOAT, &v)) {
      field = v < 0 ? 0 : v;
      StoreSetting(name, QEV_TYPE_FLOAT, &field);
    }
  }
  SetPause(false);
}

void CVistrelWnd::SelectTexture() {
  CqFunc func;
  QevHVar result = func.GetFunc("project.GetMapList") ? func.Execute(func.GetArgs().GetHandle()) : nullptr;
  CqList list;
  if (!result || !list.Attach(result)) {
    g_ExtAPI.ReportError("CVistrelWnd::OnMenuSelecttexture error:\r\n - Cannot get map list.");
    return;
  }
  const int32_t n = list.nItems();
  if (n <= 0) {
    g_ExtAPI.ReportError("CVistrelWnd::OnMenuSelecttexture error:\r\n - No maps in project.");
    return;
  }
  std::string options;
  for (int32_t i = 0; i < n; ++i) {
    QevHVar item = list.GetItemI(i);
    const int32_t type = item ? g_ExtAPI.map_GetMapType(item) : 0;
    if (type != QEV_MAPTYPE_BYTE && type != QEV_MAPTYPE_RGB && type != QEV_MAPTYPE_TN && type != QEV_MAPTYPE_DWORD)
      continue;
    CqStr name;
    if (!g_ExtAPI.map_GetNameInProject(item, name.GetHandle()) || !name.GetText() || !*name.GetText()) continue;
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
  if (!chosen.empty()) SetTexture(chosen.c_str());
}

// ---- the record store ----

void CVistrelWnd::OnBackup() {
  if (!SetPause(true)) {
    g_ExtAPI.ReportError("CVistrelWnd::OnMenuBackup error:\r\n - renderer is busy");
    return;
  }
  switch (m_mouseMode) {
    case 2:
      if (m_landscape) {
        CvHeightfield& terrain = m_landscape->Terrain();
        terrain.visible = false;
        terrain.FreeTileLocks(false);
        RunScriptLine("Cresswold.ExtBackupMap \"HF\" \"Restore point for 'HF'\" 2 \"Vistrel.RefreshHF\"");
        terrain.InitTileLocks();
        terrain.visible = true;
      }
      break;
    case 3:
      RunScriptLine("Cresswold.ExtBackupMapList2 \"AM|AM-image\" \"Restore point for AM\" 2 \"Vistrel.RefreshTX\"");
      break;
    case 4: RunScriptLine("Cresswold.ExtBackupMapList2 \"TX|AM\" \"Restore point for TX\" 2 \"Vistrel.RefreshTX\""); break;
    default: break;
  }
  SetPause(false);
}

void CVistrelWnd::OnRestore() {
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
  if (RunLine("Cresswold.ExtGetRecordCount", QEV_TYPE_INT, &count) && count > 0)
    RunScriptLine("Cresswold.ExtUndo");
  else
    ShowPluginMessageBox("Nothing to undo.", kCaption, kBoxInfo);
  SetPause(false);
}

// ---- help and capture ----

void CVistrelWnd::OnListOfControls() {
  const std::string path = VistrelResourcesDir() + "/vistrel-controls.pdf";
  if (g_ExtAPI.file_FileExists(path.c_str())) {
    // The loop stays paused while the list is read.
    SetPause(true);
    if (m_mouseMode != 0) SetMouseMode(0);
    OpenPluginPage(kCaption, path.c_str());
    return;
  }
  const std::string text =
      Format("The file '%s' was not found.\r\n\r\nWould you like to read the on-line version?", path.c_str());
  if (ShowPluginMessageBox(text.c_str(), kCaption, kBoxOkCancelQuestion) == kQevAnswerOk)
    OpenPluginPage(kCaption, kControlsUrl);
}

void CVistrelWnd::OnCaptureToFile() {
  SetPause(true);
  CqFileSel file;
  if (file.InitFS(false, "",
                  "PNG images (*.png)|*.png|JPEG images (*.jpg)|*.jpg|Bitmap images (*.bmp)|*.bmp|", "", "png") &&
      file.EditUI("Select screencap file name") && file.GetFilename() && *file.GetFilename())
    ScreenCap(file.GetFilename());
  SetPause(false);
  RefocusWindow();
}

// ---- the Edit menu's modes ----

void CVistrelWnd::OnEditMode(int mode) {
  bool shown = false;
  if (mode == 2) {
    shown = HfTool().IsShown();
  } else {
    RunLine(mode == 3 ? "Halvery.ExtIsShownAM" : "Halvery.ExtIsShownTX", QEV_TYPE_BOOL, &shown);
  }
  SetMouseMode(shown ? 0 : mode);
}

}  // namespace vorn::vistrel
