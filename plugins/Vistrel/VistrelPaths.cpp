// Camera paths and the teleport command of the render window.
#include "plugins/Vistrel/VistrelPaths.h"

#include <strings.h>
#include <cstring>
#include <string>

#include "plugins/Vistrel/VistrelTeleport.h"
#include "plugins/Vistrel/VistrelWnd.h"
#include "plugins/api/CqVar.h"
#include "plugins/api/PluginMsgBox.h"

namespace vorn::vistrel {

namespace {

// Caption of the message boxes shown from these commands.
constexpr const char* kCaption = "Vistrel";
constexpr const char* kPathList = "Vistrel.PathList";
// Offered as an extra option beside the stored paths and recognised by its text, so it must not
// contain a '|', which separates the options.
constexpr const char* kNewPath = "[ new path ]";
constexpr uint32_t kBoxInformation = 0x40;

// The null test comes first, so a project without settings gives false and Attach sees only a real
// handle.
bool AttachProjectSettings(CqList& list) {
  QevHVar settings = ProjectSettingsList();
  return settings && list.Attach(settings);
}

}  // namespace

// Runs the host function, whose result is a variable holding a handle, then unwraps that handle.
// Each test guards the one after it, so a missing function, an empty result or a handle that is
// not a list gives null.
QevHVar ProjectSettingsList() {
  CqFunc func;
  if (!func.GetFunc("project.GetSettingsListH")) return nullptr;
  QevHVar result = func.Execute(nullptr);
  QevHVar list = nullptr;
  if (!result || !g_ExtAPI.var_GetValueEx(result, QEV_TYPE_HVAR, &list) || !list ||
      !g_ExtAPI.var_IsType(list, QEV_TYPE_VARLIST))
    return nullptr;
  return list;
}

bool IsValidPathName(const char* name) { return name && *name && !std::strchr(name, '.') && !std::strchr(name, '|'); }

// ---- recording ----

bool CVistrelWnd::PathCapStart(const char* name) {
  // Reports the reason and yields false, so each check below can leave in one statement.
  auto fail = [](const char* reason) {
    g_ExtAPI.ReportError((std::string("CVistrelWnd::PathCapStart error:\r\n - ") + reason).c_str());
    return false;
  };
  // Recording and playback share m_path (list handle and tick count), so only one of them may run
  // at a time.
  if (m_path.recording) return fail("already recording a path");
  if (m_path.playing) return fail("already playing a path");
  if (!IsValidPathName(name)) return fail("invalid path name");
  CqList settings;
  if (!AttachProjectSettings(settings)) return fail("cannot get project settings list");
  CqList paths;
  if (!paths.Attach(settings.GetOrCreateItem(QEV_TYPE_VARLIST, kPathList)))
    return fail("can neither get nor create path list in project settings");
  // Nothing here empties a path that exists already: recording under its name appends new entries
  // after the old ones.
  QevHVar path = paths.GetOrCreateItem(QEV_TYPE_VARLIST, name);
  if (!path) return fail("cannot create path entry");
  m_path.path = path;
  // The starting pose is what PathTick compares the camera with; it is written only once the
  // camera leaves it.
  m_path.pos[0] = m_camera.position.x;
  m_path.pos[1] = m_camera.position.y;
  m_path.pos[2] = m_camera.position.z;
  m_path.azim = m_camera.azimuth;
  m_path.elev = m_camera.elevation;
  m_path.zoom = m_camera.zoom;
  m_path.ticks = 0;
  m_path.recording = true;
  return true;
}

namespace {

// Appends one entry; an entry that cannot be written whole is taken out again.
void WritePathEntry(QevHVar path, const SVistrelPathState& s) {
  // Entries have no name because LoadPathEntry fetches them by index.
  QevHVar item = g_ExtAPI.list_CreateItem(path, QEV_TYPE_VARLIST, nullptr);
  if (!item) return;
  CqList entry;
  const int32_t frames = s.ticks;
  // The names and type codes must match those in LoadPathEntry. The chain stops at the first write
  // that fails.
  const bool ok = entry.Attach(item) && entry.SetValue("pos", 103, s.pos) &&
                  entry.SetValue("azim", QEV_TYPE_DOUBLE, &s.azim) &&
                  entry.SetValue("elev", QEV_TYPE_DOUBLE, &s.elev) &&
                  entry.SetValue("zoom", QEV_TYPE_DOUBLE, &s.zoom) && entry.SetValue("frames", QEV_TYPE_INT, &frames);
  if (!ok) g_ExtAPI.var_Delete(&item);
}

}  // namespace

bool CVistrelWnd::PathCapStop() {
  if (!m_path.recording) return false;
  // PathTick writes a pose only when it changes, so the last one is still pending here. With zero
  // ticks it was never held and there is nothing to write.
  if (m_path.ticks > 0 && m_path.path) WritePathEntry(m_path.path, m_path);
  m_path.ticks = 0;
  m_path.path = nullptr;
  m_path.recording = false;
  return true;
}

// ---- playback ----

namespace {

// Puts the camera at the path's entry at the current index (a missing value
// stays as it was); false when the path has no such entry.
bool LoadPathEntry(SVistrelPathState& s, CvCamera& camera) {
  // An index past the last entry is the normal way for a path to end, not an error.
  QevHVar item = g_ExtAPI.list_GetItemI(s.path, s.entry);
  CqList entry;
  if (!item || !entry.Attach(item)) return false;
  // Seeded with the present values, so a value missing from the entry leaves the camera or the
  // tick count unchanged.
  double pos[3] = {camera.position.x, camera.position.y, camera.position.z};
  int32_t frames = s.ticks;
  entry.GetValue("pos", 103, pos);
  entry.GetValue("azim", QEV_TYPE_DOUBLE, &camera.azimuth);
  entry.GetValue("elev", QEV_TYPE_DOUBLE, &camera.elevation);
  entry.GetValue("zoom", QEV_TYPE_DOUBLE, &camera.zoom);
  entry.GetValue("frames", QEV_TYPE_INT, &frames);
  camera.position = Vec3d{pos[0], pos[1], pos[2]};
  s.ticks = frames;
  return true;
}

}  // namespace

bool CVistrelWnd::PathPlayStart(const char* name) {
  auto fail = [](const char* reason) {
    g_ExtAPI.ReportError((std::string("CVistrelWnd::PathPlayStart error:\r\n - ") + reason).c_str());
    return false;
  };
  if (m_path.recording || m_path.playing) return fail("already recording a path");
  if (!name || !*name) return fail("invalid path name");
  CqList settings;
  if (!AttachProjectSettings(settings)) return fail("cannot get project settings list");
  CqList paths;
  if (!paths.Attach(settings.GetOrCreateItem(QEV_TYPE_VARLIST, kPathList)))
    return fail("can neither get nor create path list in project settings");
  // A plain lookup, so a mistyped name fails and does not create an empty path.
  QevHVar path = g_ExtAPI.list_GetItemA(paths.GetHandle(), name);
  if (!path || !g_ExtAPI.var_IsType(path, QEV_TYPE_VARLIST)) return fail("cannot get path entry");
  m_path.path = path;
  m_path.entry = 0;
  // Must be set before PathPlayEntry: for a path without entries that calls PathPlayStop, which
  // does nothing unless playing is set.
  m_path.playing = true;
  PathPlayEntry();
  return true;
}

// Puts the camera at the current entry's pose, or ends a finished path.
void CVistrelWnd::PathPlayEntry() {
  if (!LoadPathEntry(m_path, m_camera)) {
    // Stopped before the box opens, so a tick that runs while it is up finds nothing to play.
    PathPlayStop();
    ShowPluginMessageBox("Path finished!", kCaption, kQevBoxOk | kBoxInformation);
    // The box belongs to the main window, which came to the front with it.
    RefocusWindow();
  }
  // The zoom changes the projection.
  if (m_surface && m_surface->MakeCurrent()) {
    SetupViewport();
    m_surface->DoneCurrent();
  }
  // The entry replaced azimuth and elevation, so the orientation has to be brought up to date.
  m_camera.UpdateOrientation();
}

bool CVistrelWnd::PathPlayStop() {
  if (!m_path.playing) return false;
  m_path.path = nullptr;
  m_path.playing = false;
  // A path that ends by itself unchecks its menu item.
  RefreshChecks();
  return true;
}

// One step per tick. Recording stores each pose with the ticks it was held; playback counts the
// same number down before it moves on.
void CVistrelWnd::PathTick() {
  if (m_path.recording) {
    // Counted before the comparison: a pose seen unchanged on one tick and changed on the next is
    // stored with 2 frames.
    ++m_path.ticks;
    const Vec3d& p = m_camera.position;
    if (p.x != m_path.pos[0] || p.y != m_path.pos[1] || p.z != m_path.pos[2] || m_camera.zoom != m_path.zoom ||
        m_camera.elevation != m_path.elev || m_camera.azimuth != m_path.azim) {
      // Writes the old pose, still in m_path; the new one replaces it below and starts again at 0
      // ticks.
      WritePathEntry(m_path.path, m_path);
      m_path.ticks = 0;
      m_path.pos[0] = p.x;
      m_path.pos[1] = p.y;
      m_path.pos[2] = p.z;
      m_path.azim = m_camera.azimuth;
      m_path.elev = m_camera.elevation;
      m_path.zoom = m_camera.zoom;
    }
  } else if (m_path.playing) {
    // An entry with 2 frames goes 2, 1, 0 and gives way on the second tick. A count of 0 or less
    // gives way on the next tick.
    if (--m_path.ticks < 1) {
      ++m_path.entry;
      PathPlayEntry();
    }
  }
}

// ---- the commands' questions ----

bool CVistrelWnd::PathCapStartUI() {
  auto fail = [](const char* reason) {
    g_ExtAPI.ReportError((std::string("CVistrelWnd::PathCapStartUI error:\r\n - ") + reason).c_str());
    return false;
  };
  CqList settings;
  if (!AttachProjectSettings(settings)) return fail("cannot get project settings list");
  CqList paths;
  if (!paths.Attach(settings.GetOrCreateItem(QEV_TYPE_VARLIST, kPathList)))
    return fail("can neither get nor create path list in project settings");
  // With stored paths A and B the text becomes "[ new path ]|A|B|".
  std::string options = std::string(kNewPath) + "|";
  for (int32_t i = 0, n = paths.nItems(); i < n; ++i) {
    const char* item = paths.GetItemName(i);
    options += std::string(item ? item : "") + "|";
  }
  CqComboSel choice;
  choice.SetOptions(options.c_str(), kNewPath);
  // The pause covers just the picker and is lifted before the answer is tested, so cancelling
  // releases it too.
  SetPause(true);
  const bool chosen = choice.EditUI("Please select path name");
  SetPause(false);
  if (!chosen) return false;
  const char* picked = choice.GetCurSel();
  std::string name = picked ? picked : "";
  if (strcasecmp(name.c_str(), kNewPath) == 0) {
    CqList editOptions;
    const bool no = false;
    editOptions.SetValue("AllowResize", QEV_TYPE_BOOL, &no);
    editOptions.SetValue("Multiline", QEV_TYPE_BOOL, &no);
    CqStr text;
    text.SetText("");
    for (;;) {
      // Cancelling the name box drops the whole command. An empty name leaves the loop but is
      // refused by PathCapStart.
      if (!text.EditUI2("Enter path name", editOptions.GetHandle())) return false;
      name = text.GetText() ? text.GetText() : "";
      // A '.' would nest lists that playback cannot read, a '|' would split
      // the picker's options: such a name is asked for again.
      if (name.find_first_of(".|") == std::string::npos) break;
      ShowPluginMessageBox("A path name cannot contain '.' or '|'.", kCaption, kQevBoxOk);
    }
  }
  return PathCapStart(name.c_str());
}

bool CVistrelWnd::PathPlayStartUI() {
  CqList settings;
  if (!AttachProjectSettings(settings)) {
    g_ExtAPI.ReportError("CVistrelWnd::PathPlayStart error:\r\n - cannot get project settings list");
    return false;
  }
  // Only looked up, never created: asking to play in a project without paths leaves its settings
  // as they were.
  QevHVar list = settings.GetItemA(kPathList);
  CqList paths;
  if (!list || !g_ExtAPI.var_IsType(list, QEV_TYPE_VARLIST) || !paths.Attach(list) || paths.nItems() == 0) {
    ShowPluginMessageBox("No paths have been recorded in this project.", kCaption, kQevBoxOk);
    return false;
  }
  std::string options;
  for (int32_t i = 0, n = paths.nItems(); i < n; ++i) {
    const char* item = paths.GetItemName(i);
    options += std::string(item ? item : "") + "|";
  }
  CqComboSel choice;
  const char* first = paths.GetItemName(0);
  choice.SetOptions(options.c_str(), first ? first : "");
  SetPause(true);
  const bool chosen = choice.EditUI("Please select path");
  SetPause(false);
  if (!chosen) return false;
  const char* picked = choice.GetCurSel();
  // Only the name is passed on; PathPlayStart finds the list again and makes its own checks.
  return PathPlayStart(picked ? picked : "");
}

// ---- teleport ----

void CVistrelWnd::OnTeleport() {
  SetPause(true);
  if (m_mouseMode != 0) SetMouseMode(0);
  // Kept in double precision for the cancel branch; the model's floats would bring back a rounded
  // pose.
  const Vec3d pos = m_camera.position;
  const double azim = m_camera.azimuth, elev = m_camera.elevation;
  CTeleportModel model(*this);
  model.x = static_cast<float>(pos.x);
  model.y = static_cast<float>(pos.y);
  model.z = static_cast<float>(pos.z);
  // The dialog works in degrees and the camera in radians: an azimuth of pi/2 is shown as 90.
  model.azim = static_cast<float>(RadiansToDegrees(azim));
  model.elev = static_cast<float>(RadiansToDegrees(elev));
  if (RunTeleportDialog(model)) {
    m_camera.position = Vec3d{model.x, model.y, model.z};
    m_camera.azimuth = DegreesToRadians(model.azim);
    m_camera.elevation = DegreesToRadians(model.elev);
  } else {
    // The model was given the window, so the camera may have moved while the dialog was open; the
    // saved pose undoes that.
    m_camera.position = pos;
    m_camera.azimuth = azim;
    m_camera.elevation = elev;
  }
  m_camera.UpdateOrientation();
  SetPause(false);
  if (m_surface && m_shown) m_surface->TakeFocus();
}

}  // namespace vorn::vistrel
