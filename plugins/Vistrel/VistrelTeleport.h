#pragma once
// The Teleport dialog's behaviour without its widgets: the five values the
// edit fields show (position, and azimuth and elevation in degrees), the
// preset list of the chosen store, the buttons' state and the operations.
// Presets are unnamed lists (Name, xPos, yPos, zPos, Azim, Elev) in the
// project's "Vistrel.TeleportList" (source "Project") or in the renderer
// settings' "Teleport.PointList" (source "Vistrel"); the choice is kept in
// the setting Teleport.UseProjectList.
#include <functional>
#include <string>
#include <vector>

#include "plugins/api/ExtAPI.h"

namespace vorn::vistrel {

class CVistrelWnd;

// Angles as the dialog shows them, with π taken as 3.14159265.
inline double RadiansToDegrees(double radians) { return radians / 3.14159265 * 180.0; }
inline double DegreesToRadians(double degrees) { return degrees * 3.14159265 / 180.0; }

class CTeleportModel {
 public:
  enum ESource { kProject = 0, kVistrel = 1 };

  explicit CTeleportModel(CVistrelWnd& wnd) : m_wnd(wnd) {}
  CVistrelWnd& Wnd() { return m_wnd; }

  // The values of the edit fields.
  float x = 0, y = 0, z = 0, azim = 0, elev = 0;

  // Selects the stored source (creating the setting as false when missing),
  // fills the list and leaves no row selected.
  void Init();
  static const char* SourceName(int source) { return source == kProject ? "Project" : "Vistrel"; }
  int Source() const { return m_source; }
  // The source combo's change: refills, selects row 0, stores the choice.
  void SetSource(int source);

  // The store of the selected source, got or created; null on failure
  // (reported).
  QevHVar GetPresetList();
  // Row 0 "[ New preset ]", then the Name of every preset in store order.
  bool PrepareList();
  const std::vector<std::string>& Rows() const { return m_rows; }
  // -1 for none.
  int Selected() const { return m_selected; }
  void Select(int row) { m_selected = row >= 0 && row < static_cast<int>(m_rows.size()) ? row : -1; }

  // The buttons: "Update" with Load and Remove on a preset row, else
  // "Create" with both off.
  bool PresetSelected() const { return m_selected > 0; }
  const char* SaveText() const { return PresetSelected() ? "Update" : "Create"; }

  // Creates a preset from row 0 or none (asking its name), or updates the
  // selected one, with the current values.
  void Save();
  // The selected preset's values into the fields; false without one.
  bool Load();
  // Asks, then deletes the selected preset; the row above is selected.
  void Remove();
  // Moves the camera to the values and draws a frame.
  void Apply();
  // A double click on the list: on row 0 as Save.
  void DoubleClick(int row);

 private:
  CVistrelWnd& m_wnd;
  int m_source = kVistrel;
  std::vector<std::string> m_rows;
  int m_selected = -1;
};

// Runs the dialog modally over the model; true for OK. Installed by the
// widgets' code; without one the command ends as cancelled.
using TeleportDialogRunner = std::function<bool(CTeleportModel&)>;
void SetTeleportDialogRunner(TeleportDialogRunner runner);
bool RunTeleportDialog(CTeleportModel& model);

}  // namespace vorn::vistrel
