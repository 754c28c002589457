/*
 * Runs the logic behind the teleport dialog without drawing it: a separately installed runner
 * shows the model. Presets live in one of two host lists, in the project or in the renderer's
 * settings, and the current source decides which one is used by loading, saving and removing. The
 * visible rows are a copy of that list with one extra row on top, so they are rebuilt after each
 * change and the selection is set again. Applying moves the renderer's camera to the model's
 * position and angles and draws a frame at once.
 */
#include "plugins/Vistrel/VistrelTeleport.h"

#include "plugins/Vistrel/VistrelWnd.h"
#include "plugins/api/CqVar.h"
#include "plugins/api/PluginMsgBox.h"
#include "plugins/api/PluginText.h"

namespace vorn::vistrel {

namespace {

constexpr const char* kCaption = "Vistrel";
constexpr const char* kUseProjectList = "Teleport.UseProjectList";
// These and the answer below equal the Win32 values MB_YESNO, MB_ICONQUESTION and IDYES.
constexpr uint32_t kBoxYesNo = 0x4, kBoxQuestion = 0x20;
constexpr int kAnswerYes = 6;

TeleportDialogRunner& Runner() {
  // A function-local static is constructed on first use, so a runner can be installed during
  // start-up whatever order the globals are built in.
  static TeleportDialogRunner runner;
  return runner;
}

void Report(const char* scope, const char* reason) {
  g_ExtAPI.ReportError((std::string(scope) + " error:\r\n - " + reason).c_str());
}

}  // namespace

void SetTeleportDialogRunner(TeleportDialogRunner runner) { Runner() = std::move(runner); }

// Returns false when no runner is installed, the same as when the runner itself returns false.
bool RunTeleportDialog(CTeleportModel& model) { return Runner() && Runner()(model); }

void CTeleportModel::Init() {
  bool useProject = false;
  CqList settings;
  if (m_wnd.SettingsList().GetList(settings)) {
    QevHVar item = settings.GetItemA(kUseProjectList);
    // A missing setting is created as false, so the list and the field agree from the first
    // opening on. Without a settings list the value also stays false.
    if (!item) {
      item = settings.CreateItem(QEV_TYPE_BOOL, kUseProjectList);
      if (item) g_ExtAPI.var_SetValueEx(item, QEV_TYPE_BOOL, &useProject);
    }
    if (item) g_ExtAPI.var_GetValueEx(item, QEV_TYPE_BOOL, &useProject);
  }
  m_wnd.Settings().teleportUseProjectList = useProject;
  // Must come before PrepareList, which reads the rows from whichever list the source selects.
  m_source = useProject ? kProject : kVistrel;
  PrepareList();
  m_selected = -1;
}

void CTeleportModel::SetSource(int source) {
  // Values other than kProject fall back to kVistrel.
  m_source = source == kProject ? kProject : kVistrel;
  PrepareList();
  Select(0);
  const bool useProject = m_source == kProject;
  // The field and the list are both updated: the running renderer uses the first, while the next
  // Init and the settings file depend on the second.
  m_wnd.Settings().teleportUseProjectList = useProject;
  m_wnd.SettingsList().Store(kUseProjectList, QEV_TYPE_BOOL, &useProject);
}

// Creates the preset list on first use, so an empty store is not an error. Null comes back only
// after the reason has been reported.
QevHVar CTeleportModel::GetPresetList() {
  constexpr const char* kScope = "CTeleportDlg::GetPresetList";
  CqList owner;
  if (m_source > kProject) {
    if (!m_wnd.SettingsList().GetList(owner)) {
      Report(kScope, "cannot get vistrel settings list");
      return nullptr;
    }
    QevHVar list = owner.GetOrCreateItem(QEV_TYPE_VARLIST, "Teleport.PointList");
    if (!list) Report(kScope, "can neither get nor create preset list in Vistrel settings");
    return list;
  }
  QevHVar settings = ProjectSettingsList();
  if (!settings || !owner.Attach(settings)) {
    Report(kScope, "cannot get project settings list");
    return nullptr;
  }
  QevHVar list = owner.GetOrCreateItem(QEV_TYPE_VARLIST, "Vistrel.TeleportList");
  if (!list) Report(kScope, "can neither get nor create preset list in project settings");
  return list;
}

bool CTeleportModel::PrepareList() {
  m_rows.clear();
  m_selected = -1;
  CqList store;
  if (!store.Attach(GetPresetList())) {
    Report("CTeleportDlg::PrepareList", "cannot get presets list");
    return false;
  }
  // Row 0 is not a preset, which shifts the rest by one: the preset at store index 2 is shown in
  // row 3, and the other methods subtract 1 to get back.
  m_rows.emplace_back("[ New preset ]");
  for (int32_t i = 0, n = store.nItems(); i < n; ++i) {
    CqList preset;
    CqStr name;
    std::string text;
    if (preset.Attach(store.GetItemI(i)) && name.CopyValue(preset.GetItemA("Name")) && name.GetText())
      text = name.GetText();
    // A preset without a readable name still gets a row, with empty text. Skipping it would make
    // later rows point at the wrong presets.
    m_rows.push_back(text);
  }
  return true;
}

void CTeleportModel::Save() {
  constexpr const char* kScope = "CTeleportDlg::OnBnClickedSaveButton";
  CqList store;
  if (!store.Attach(GetPresetList())) {
    Report(kScope, "cannot get presets list");
    return;
  }
  // Remembered because PrepareList resets the selection to -1 before the last line restores it.
  const int before = m_selected;
  QevHVar hPreset = nullptr;
  // No selection and row 0 both mean a new preset; a higher row overwrites the position and angles
  // of an existing one and keeps its name.
  if (m_selected <= 0) {
    CqStr name;
    name.SetText("");
    CqList options;
    const bool no = false;
    options.SetValue("AllowResize", QEV_TYPE_BOOL, &no);
    options.SetValue("Multiline", QEV_TYPE_BOOL, &no);
    // Asked before anything is created, so cancelling leaves the store unchanged.
    if (!name.EditUI2("Enter name", options.GetHandle())) return;
    hPreset = g_ExtAPI.list_CreateItem(store.GetHandle(), QEV_TYPE_VARLIST, nullptr);
    if (!hPreset) {
      Report(kScope, "cannot get create preset entry");
      return;
    }
    const char* text = name.GetText();
    QevHVar item = g_ExtAPI.list_CreateItem(hPreset, QEV_TYPE_STRING, "Name");
    if (!item || !g_ExtAPI.str_SetText(item, text ? text : "")) {
      // No preset stays without its name.
      g_ExtAPI.var_Delete(&hPreset);
      Report(kScope, "cannot set presets name");
      return;
    }
  } else {
    hPreset = store.GetItemI(m_selected - 1);
    if (!hPreset) {
      Report(kScope, "cannot get preset item");
      return;
    }
  }
  CqList preset;
  if (!preset.Attach(hPreset)) {
    Report(kScope, "cannot attach preset item");
    return;
  }
  preset.SetValue("xPos", QEV_TYPE_FLOAT, &x);
  preset.SetValue("yPos", QEV_TYPE_FLOAT, &y);
  preset.SetValue("zPos", QEV_TYPE_FLOAT, &z);
  preset.SetValue("Azim", QEV_TYPE_FLOAT, &azim);
  preset.SetValue("Elev", QEV_TYPE_FLOAT, &elev);
  PrepareList();
  Select(before);
}

bool CTeleportModel::Load() {
  if (!PresetSelected()) return false;
  CqList store, preset;
  if (!store.Attach(GetPresetList()) || !preset.Attach(store.GetItemI(m_selected - 1))) return false;
  preset.GetValue("xPos", QEV_TYPE_FLOAT, &x);
  preset.GetValue("yPos", QEV_TYPE_FLOAT, &y);
  preset.GetValue("zPos", QEV_TYPE_FLOAT, &z);
  preset.GetValue("Azim", QEV_TYPE_FLOAT, &azim);
  preset.GetValue("Elev", QEV_TYPE_FLOAT, &elev);
  return true;
}

void CTeleportModel::Remove() {
  if (!PresetSelected()) return;
  // Kept in a local because PrepareList clears m_selected, and the row is needed again afterwards.
  const int row = m_selected;
  CqList store;
  if (!store.Attach(GetPresetList())) return;
  QevHVar preset = store.GetItemI(row - 1);
  if (!preset) return;
  const std::string text = Format("Delete preset '%s'?", m_rows[row].c_str());
  if (ShowPluginMessageBox(text.c_str(), kCaption, kBoxYesNo | kBoxQuestion) != kAnswerYes) return;
  g_ExtAPI.var_Delete(&preset);
  PrepareList();
  // The selection moves to the row above: removing row 3 selects row 2, and removing row 1 lands
  // on the new-preset row.
  Select(row - 1);
}

void CTeleportModel::Apply() {
  CvCamera& camera = m_wnd.Camera();
  camera.position = Vec3d{x, y, z};
  // The model and the stored presets hold degrees, the camera radians. UpdateOrientation has to
  // follow once both angles are set.
  camera.azimuth = DegreesToRadians(azim);
  camera.elevation = DegreesToRadians(elev);
  camera.UpdateOrientation();
  IVistrelSurface* surface = m_wnd.Surface();
  // Without a surface, or if it cannot be made current, the camera has still moved but no frame is
  // drawn here.
  if (surface && surface->MakeCurrent()) {
    // The loop is paused while the dialog is open: this frame is drawn anyway.
    m_wnd.DrawScene(true);
    surface->DoneCurrent();
    surface->RequestPaint();
  }
}

void CTeleportModel::DoubleClick(int row) {
  // Save goes by the current selection and not by this row, so row 0 must already be selected for
  // a new preset to be made.
  if (row == 0) Save();
}

}  // namespace vorn::vistrel
