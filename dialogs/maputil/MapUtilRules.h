#pragma once
// The rules of the map utility dialogs that need no window: the number
// exchange every edit shares, the climate chooser and the clip dialog, the
// new-layer and resize dialogs, the overlay list and the image drape
// settings. The dialogs (dialogs/ui/MapUtilDialogs.h) only show these values
// and forward their controls' changes here.
#include <cstdint>
#include <string>
#include <vector>

#include "core/VarList.h"
#include "core/hostui/HostUi.h"

namespace vorn {

// ---- Number exchange ----
// The text as a number (surrounding blanks allowed). A non-number leaves
// value as it was and gives false with the message to show.
bool ExchangeNumber(const std::string& text, float& value, std::string& message);
bool ExchangeNumber(const std::string& text, unsigned& value, std::string& message);
bool ExchangeNumber(const std::string& text, int& value, std::string& message);
// Printf-style text of a float or an unsigned for an edit.
std::string FormatNumber(const char* format, double value);

// ---- Spin steps ----
// Tile size: delta <= 0 the next power of two above, delta > 0 the one
// below (1 at 2 or less), then clamped to 64..4096.
unsigned TileSizeSpinStep(unsigned tile, int delta);
// Drape transparency: a negative delta adds 0.1, any other subtracts it;
// clamped to 0..1.
float TransparencySpinStep(float value, int delta);

// ---- Climate chooser (CSelectClimate_dlg) ----
struct SClimateRow {
  int index = -1;
  std::string name;
};
// One row per readable application climate, in list order.
std::vector<SClimateRow> ClimateRows();
// The message of the "notes" button for a climate's author and notes;
// empty when there are no notes (the button is then disabled).
std::string ClimateNotesText(const std::string& author, const std::string& notes);
// The notes text of the application climate at index; empty when the index
// is no climate's or the climate has no notes.
std::string ClimateNotesAt(int index);

// ---- Clip dialog (CClipHeight_dlg) ----
struct SClipHeight {
  float clipAlt = 0.0f;
  float setAlt = 0.0f;
  int clipMode = 0;  // 0 "Clip below", 1 "Clip above"
};
const std::vector<std::string>& ClipModeRows();

// ---- New map layer (CNewMapLayer_dlg) ----
struct SNewLayer {
  std::string name;
  unsigned width = 0, height = 0;
  int mapType = 1;
  bool mosaic = false;
  unsigned tileSize = 512;
  std::string format;  // the extension of the chosen file format
};
struct SLayerTypeRow {
  const char* text;
  int code;
};
const std::vector<SLayerTypeRow>& NewLayerTypes();
// Width and height from the project map "HF", else "DM", else 0 x 0.
void NewLayerDefaultSize(SNewLayer& layer);
// The extensions of the formats for that layer name and map type that can
// be a map's own format and store mosaic tiles.
std::vector<std::string> NewLayerFormats(const std::string& layerName, int mapType);
// The row whose extension equals format (any case), else row 0, whose
// extension becomes the format; -1 and an empty format for an empty list.
int SelectLayerFormat(const std::vector<std::string>& formats, std::string& format);

inline constexpr unsigned kMaxFlatLayerSize = 8193;
inline constexpr unsigned kMaxMosaicLayerSize = 2097152;

enum class ENewLayerCheck {
  Accept,          // end with OK
  Refuse,          // message shown, stay open
  Keep,            // the overwrite question was not answered OK: stay open
  SwitchedMosaic,  // too large: now a mosaic, the user confirms again
};
// OK's checks in order, showing their messages (information icon) and
// asking the overwrite question; exists: a project map of that name with a
// non-zero width.
ENewLayerCheck CheckNewLayer(SNewLayer& layer);
// True when a project map of that name exists with a non-zero width.
bool LayerExists(const std::string& name);

// ---- Resize map (CResizeMap_dlg) ----
struct SResizeMap {
  bool lockAspect = true;
  unsigned newWidth = 0, newHeight = 0;
  int oldWidth = 0, oldHeight = 0;
  std::string widthText, heightText, oldSizeText;
};
// "%.2f%%" below 100 %, "%.0f%%" from 100 %; an old size of 0 gives 0 %.
std::string ResizePercentText(unsigned newSize, int oldSize);
void UpdateResizeTexts(SResizeMap& r);
// The locked side: (changed / oldChanged) x oldOther in single precision,
// rounded half down. False (nothing to follow) when oldChanged is 0.
bool LockedAspectSide(unsigned changed, int oldChanged, int oldOther, unsigned& other);
// After a width edit or a click that locks (height follows), after a height
// edit (width follows); texts updated in any case.
void ResizeWidthChanged(SResizeMap& r);
void ResizeHeightChanged(SResizeMap& r);

// ---- Overlay manager (COverlayManager_dlg) ----
inline constexpr const char* kNewOverlayRow = "<< New overlay >>";
inline constexpr const char* kOverlayFileFilter =
    "All terrain files|*.hff;*.ter;*.bt;*.bmp;*.png;*.jpg;*.jpeg;|All files (*.*)|*.*|";

// A working copy of the settings list "Overlays": rows, new, rename,
// delete, and OK's write-back. Names compare exactly.
class COverlayList {
 public:
  // Copies "Overlays" when the settings tree holds it.
  void Load();
  // Replaces the items of "Overlays" (created when missing) by copies of the
  // working list's, then saves the overlays file when an application runs.
  bool Commit();
  CVarList& Items() { return m_items; }
  // Row 0 kNewOverlayRow, then "%d: %s" from 1.
  std::vector<std::string> Rows() const;
  // Empty, dotted or taken names are refused with their message (shown,
  // information icon); index: the overlay's index when accepted.
  bool New(const std::string& name, int& index);
  bool Rename(int index, const std::string& name);
  bool Delete(int index);
  // The overlay's name, empty when the index is none.
  std::string NameAt(int index) const;
  // The "FileName" selector of an overlay, null when it has none.
  CFileSelector* FileSelectorAt(int index) const;
  // Edits overlay index through the variable editor, the selector's default
  // folder at "<resources>/Overlays" while it runs for a relative name.
  bool Edit(int index);

 private:
  bool CheckName(const std::string& name, int except) const;
  CVarList m_items;
};

// ---- Image drape (CViewImageOverlay_dlg) ----
inline constexpr const char* kDrapeFileFilter = "Image files|*.bmp;*.jpg;*.jpeg;*.png;*.tif;|All files (*.*)|*.*|";
inline constexpr const char* kDrapePresetPath = "Presets.Dialogs.ImageDrape.LastUsed.";

struct SDrapeSettings {
  int srcMode = 0;  // 0 project map, 1 file
  std::string fileName;
  std::string mapName = "HF";
  float transparency = 0.0f;
  bool transColFlag = false;
  uint32_t transCol = 0x00FFFFFF;  // 0x00BBGGRR
  bool foreTransColFlag = false;
  uint32_t foreTransCol = 0x00FFFFFF;
  bool blinkFlag = false;
  unsigned blinkDelay = 0;
};
// Reads the presets that exist over the caller's values.
void LoadDrapePresets(SDrapeSettings& s);
void StoreDrapePresets(const SDrapeSettings& s);
// The initialised project maps, in list order.
std::vector<std::string> DrapeMapRows();
// The row equal to name without regard to case, -1 when none.
int FindRowNoCase(const std::vector<std::string>& rows, const std::string& name);
// OK's check: in map mode a missing or uninitialised map warns "Invalid map
// selected. Please choose again." and gives false; else stores the presets.
bool AcceptDrape(const SDrapeSettings& s);
// What the view loads on OK.
IViewHost::SImageDrape ToImageDrape(const SDrapeSettings& s);

}  // namespace vorn
