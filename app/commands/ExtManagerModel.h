#pragma once
// What the Extension Manager window decides without a window: the list's
// texts, the buttons' states and captions, the layout from its eight
// window settings, and the operations on "Extensions.DllInfo" behind each
// button with their questions and reports. Enabling takes effect at the
// next start; disabling and removing unload the plug-in at once. The
// changed flag tells the main frame afterwards that a restart is due.
//
// Threads: the GUI thread. The list is read and changed under the settings
// tree's lock, never held while the extension manager runs a plug-in's code.
#include <functional>
#include <string>
#include <vector>

namespace vorn {

class CCommandRouter;

struct SExtEntry {
  std::string name;
  bool enabled = true;
  bool global = false;
  bool isList = true;  // an entry that is no list has no flags to change
};
std::vector<SExtEntry> ReadExtEntries();
// "name", "name (global)", "name (disabled)", "name (global, disabled)".
std::string ExtEntryText(const SExtEntry& entry);

// Button ids of the window.
enum : int {
  IDC_EXT_LIST = 1260,
  IDC_EXT_LOAD = 1145,
  IDC_EXT_ENABLE = 1146,
  IDC_EXT_REMOVE = 1147,
  IDC_EXT_ENABLE_ALL = 1148,
  IDC_EXT_UP = 1151,
  IDC_EXT_DN = 1152,
  IDC_EXT_SCAN = 1382,
};

struct SExtButtons {
  bool enable = false, remove = false, up = false, dn = false;
  std::string enableCaption = "Enable";          // 1146
  std::string enableAllCaption = "Disable all";  // 1148
};
// sel: the list's selection, -1 for none.
SExtButtons ExtButtonStates(const std::vector<SExtEntry>& entries, int sel);

// The window settings "ExtManager.*" at 96 DPI defaults.
struct SExtManagerSizes {
  int wndCx = 300, wndCy = 300, minCx = 300, minCy = 300;
  int buttonCx = 75, buttonCy = 25, margin = 10, padding = 8;
};
// Read (created when missing) for the dialog class at the DPI given.
SExtManagerSizes ReadExtManagerSizes(int dpi);
void StoreExtManagerSize(int dpi, int cx, int cy);

struct SRectI {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const SRectI&) const = default;
};
struct SExtManagerLayout {
  SRectI list, load, enable, enableAll, remove, up, dn, scan, ok;
};
SExtManagerLayout LayoutExtManager(int clientW, int clientH, const SExtManagerSizes& sizes);

inline constexpr const char* kExtFileFilter = "Extension files (*.qev, *.dll)|*.qev;*.dll|";
inline constexpr const char* kExtFileTitle = "Please select extension";
inline constexpr const char* kNoNewExtText = "No new extensions found";
inline constexpr const char* kRestartQuestion = "Vorn must be restarted for your changes to be applied. Restart now?";

// The operations; each returns the selection to show afterwards and sets
// Changed() when it changed the list.
class CExtManagerOps {
 public:
  bool Changed() const { return m_changed; }
  // "Load": the file dialog in the extensions folder, then Load.
  int LoadFromDialog(int sel);
  int Load(const std::string& path, int sel);
  int ToggleEnable(int sel);
  int EnableAll(int sel);
  int Remove(int sel);
  // delta -1: Up, +1: Dn.
  int Move(int sel, int delta);
  // Every "qev" file below folder whose plug-in is not installed yet is
  // offered (Yes, No, Cancel); "No new extensions found" when there is none.
  int ScanFolder(const std::string& folder, int sel);
  // "Scan folder": only while the path setting "Vorn.ExtDir" is set, the
  // folder dialog there, then ScanFolder.
  int ScanFromDialog(int sel);

 private:
  bool m_changed = false;
};

// The Extension Manager command: the window (run by showDialog, which
// returns whether anything changed), extensions.ini.xml saved (deleted when
// empty) and, after a change, the question whether to restart now.
void RunExtensionManager(const std::function<bool()>& showDialog);
inline constexpr int ID_EXTENSION_MANAGER = 33030;
// Its row on the router (owner frame).
void RegisterExtensionManagerCommand(CCommandRouter& router, std::function<bool()> showDialog);

}  // namespace vorn
