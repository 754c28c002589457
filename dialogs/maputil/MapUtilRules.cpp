/*
 * Carries the logic behind the map utility dialogs: number entry, climate notes, new layers,
 * resizing, overlays and image drapes. Most functions take a plain settings structure or text,
 * check or complete it, and look up maps, climates and settings through the application when they
 * need them. Overlays are edited in a working list that Load fills from the settings tree and
 * Commit writes back. Drape settings follow a similar path: they are loaded from the tree, stored
 * again on acceptance, and converted for the view.
 */
#include "dialogs/maputil/MapUtilRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "app/VornApp.h"
#include "core/FileSelector.h"
#include "core/Report.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/resources/Climate.h"

namespace vorn {

namespace {

std::string Trim(const std::string& text) {
  const size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const size_t b = text.find_last_not_of(" \t\r\n");
  return text.substr(a, b - a + 1);
}

// std::from_chars neither skips blanks nor accepts a leading plus, so both are removed first. The
// whole rest must be consumed: " +12 " gives 12, while "12px" fails because parsing stops at the
// p. A value out of range for T fails too.
template <class T>
bool ParseWhole(const std::string& text, T& out) {
  const std::string t = Trim(text);
  const char* first = t.data();
  const char* last = first + t.size();
  if (first != last && *first == '+') ++first;
  auto [p, ec] = std::from_chars(first, last, out);
  return ec == std::errc() && p == last && first != last;
}

}  // namespace

// std::from_chars also reads "inf" and "nan", which the finite test turns away. On failure value
// keeps its old content and only message is written; the overloads below follow the same rule.
bool ExchangeNumber(const std::string& text, float& value, std::string& message) {
  float v = 0.0f;
  if (!ParseWhole(text, v) || !std::isfinite(v)) {
    message = "Please enter a number.";
    return false;
  }
  value = v;
  return true;
}

bool ExchangeNumber(const std::string& text, int& value, std::string& message) {
  int v = 0;
  if (!ParseWhole(text, v)) {
    message = "Please enter a whole number.";
    return false;
  }
  value = v;
  return true;
}

// For an unsigned type std::from_chars takes no minus sign, so "-1" is refused instead of wrapping
// to a huge number.
bool ExchangeNumber(const std::string& text, unsigned& value, std::string& message) {
  unsigned v = 0;
  if (!ParseWhole(text, v)) {
    message = "Please enter a whole number of 0 or more.";
    return false;
  }
  value = v;
  return true;
}

// The format must consume exactly one double. Text longer than 63 characters is cut off.
std::string FormatNumber(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// A delta of 0 or less goes up to the next power of two, a positive one down to the previous: 256
// becomes 512 or 128, and 300 becomes 512 or 256. The clamp then keeps the result within 64 to
// 4096, so a tile of 64 stays at 64 on the way down.
unsigned TileSizeSpinStep(unsigned tile, int delta) {
  unsigned v = 1;
  if (delta <= 0) {
    while (v <= tile && v < (1u << 31)) v <<= 1;
  } else if (tile > 2) {
    while ((v << 1) < tile) v <<= 1;
  }
  return std::clamp(v, 64u, 4096u);
}

// A negative delta raises the value, any other lowers it. The clamp makes 0.95 go to 1 and not
// beyond.
float TransparencySpinStep(float value, int delta) {
  const float v = delta < 0 ? value + 0.1f : value - 0.1f;
  return std::clamp(v, 0.0f, 1.0f);
}

// ---- Climate chooser ----

std::vector<SClimateRow> ClimateRows() {
  std::vector<SClimateRow> rows;
  CVornApp* app = GetVornApp();
  if (!app) return rows;
  // A row carries the application's climate index, not its own position, because climates that
  // cannot be fetched are skipped. If the second of three is missing, the rows hold 0 and 2.
  // ClimateNotesAt expects this index.
  for (int i = 0; i < app->GetClimateCount(); ++i) {
    CClimate* climate = nullptr;
    if (app->GetClimate(i, &climate) && climate) rows.push_back({i, climate->m_Name});
  }
  return rows;
}

std::string ClimateNotesText(const std::string& author, const std::string& notes) {
  if (notes.empty()) return {};
  if (author.empty()) return notes;
  return author + " sez:\r\n\r\n" + notes;
}

std::string ClimateNotesAt(int index) {
  CVornApp* app = GetVornApp();
  CClimate* climate = nullptr;
  if (!app || index < 0 || index >= app->GetClimateCount() || !app->GetClimate(index, &climate) || !climate)
    return {};
  return ClimateNotesText(climate->m_AuthorName, climate->m_AuthorsNotes);
}

const std::vector<std::string>& ClipModeRows() {
  static const std::vector<std::string> rows = {"Clip below", "Clip above"};
  return rows;
}

// ---- New map layer ----

const std::vector<SLayerTypeRow>& NewLayerTypes() {
  static const std::vector<SLayerTypeRow> rows = {
      {"8-bit integer", 1},  {"16-bit integer", 2}, {"32-bit integer", 41}, {"RGB colour", 3},     {"RGBA colour", 4},
      {"Heightfield", 20},   {"Water map", 50},     {"Normals map", 30},    {"Attributes map", 40},
  };
  return rows;
}

// "HF" is tried before "DM", and the first map with two non-zero sides decides. If neither
// qualifies, a side may stay 0, which CheckNewLayer refuses.
void NewLayerDefaultSize(SNewLayer& layer) {
  layer.width = layer.height = 0;
  for (const char* name : {"HF", "DM"}) {
    CMapWrap* map = nullptr;
    if (GetMap(name, &map) && map) {
      // A negative size would become a huge unsigned number without the lower bound.
      layer.width = unsigned(std::max(0, map->GetWidth()));
      layer.height = unsigned(std::max(0, map->GetHeight()));
    }
    if (layer.width != 0 && layer.height != 0) return;
  }
}

// A format needs both flags to be listed. The order of the list matters, since SelectLayerFormat
// falls back to the first entry.
std::vector<std::string> NewLayerFormats(const std::string& layerName, int mapType) {
  std::vector<std::string> exts;
  CVarList* list = nullptr;
  if (!GetFormatList(layerName.c_str(), mapType, &list) || !list) return exts;
  for (int i = 0; i < list->GetCount(); ++i) {
    CVar* var = list->At(i);
    const CFileConfig* fc = var ? var->As<CFileConfig>() : nullptr;
    if (fc && fc->HasFlag(FFF_NATIVE) && fc->HasFlag(FFF_MOSAIC)) exts.push_back(fc->FileExt);
  }
  return exts;
}

// A match ignores case and leaves format as spelled by the caller. Without one, format is replaced
// by the first entry, or cleared with -1 when there are none, so text and index stay in step.
int SelectLayerFormat(const std::vector<std::string>& formats, std::string& format) {
  for (size_t i = 0; i < formats.size(); ++i)
    if (strcasecmp(formats[i].c_str(), format.c_str()) == 0) return int(i);
  if (formats.empty()) {
    format.clear();
    return -1;
  }
  format = formats[0];
  return 0;
}

// A map of width 0 counts as absent, so creating a layer over it asks no overwrite question.
bool LayerExists(const std::string& name) {
  CMapWrap* map = nullptr;
  return GetMap(name, &map) && map && map->GetWidth() != 0;
}

// The overwrite question comes before the size checks, so a user who agrees can still be refused
// afterwards. Tile size matters only for a mosaic, and both size limits are inclusive.
ENewLayerCheck CheckNewLayer(SNewLayer& layer) {
  auto refuse = [](const char* text) {
    ShowNotification(text, MB_ICONINFORMATION);
    return ENewLayerCheck::Refuse;
  };
  if (layer.name.empty()) return refuse("Layer name is empty.");
  if (LayerExists(layer.name)) {
    const std::string q = "Layer '" + layer.name + "' already exists. Overwrite?";
    if (QueryUser(q, MB_OKCANCEL | MB_ICONQUESTION, IDOK) != IDOK) return ENewLayerCheck::Keep;
  }
  if (layer.mosaic && (layer.tileSize < 2 || layer.tileSize > 4096)) return refuse("Invalid tile size.");
  if (layer.width < 1 || layer.height < 1) return refuse("Invalid layer size.");
  const unsigned limit = layer.mosaic ? kMaxMosaicLayerSize : kMaxFlatLayerSize;
  if (layer.width <= limit && layer.height <= limit) return ENewLayerCheck::Accept;
  if (!layer.mosaic) {
    ShowNotification("Layer size is too large, please split into a mosaic.", MB_ICONINFORMATION);
    // The changed layer is not accepted yet: the caller has to check again, which then tests the
    // tile size and the larger mosaic limit.
    layer.mosaic = true;
    return ENewLayerCheck::SwitchedMosaic;
  }
  return refuse("Layer size is too large.");
}

// ---- Resize map ----

std::string ResizePercentText(unsigned newSize, int oldSize) {
  // An empty map has no size to compare with: 0 %.
  const float p = oldSize > 0 ? float(newSize) / float(oldSize) * 100.0f : 0.0f;
  // Two decimals are shown below 100 % only: 512 of 1024 gives "50.00%", 1536 of 1024 gives
  // "150%".
  return FormatNumber(p < 100.0f ? "%.2f%%" : "%.0f%%", p);
}

void UpdateResizeTexts(SResizeMap& r) {
  r.widthText = ResizePercentText(r.newWidth, r.oldWidth);
  r.heightText = ResizePercentText(r.newHeight, r.oldHeight);
  r.oldSizeText = "Original size:\r\n" + std::to_string(r.oldWidth) + " x " + std::to_string(r.oldHeight);
}

// Scales the other side by the same ratio as the changed one. It returns false and leaves other
// alone when the old side is 0 or less or the product is negative.
bool LockedAspectSide(unsigned changed, int oldChanged, int oldOther, unsigned& other) {
  if (oldChanged <= 0) return false;
  const float q = float(changed) / float(oldChanged);
  const float x = q * float(oldOther);
  const float whole = std::floor(x);
  if (!(whole >= 0.0f) || whole > 4294967295.0f) return false;
  // A fraction of exactly one half rounds down: 1000 to 500 with another side of 601 gives 300.5
  // and so 300, while 1000 to 750 gives 450.75 and so 451.
  other = unsigned(whole) + (x - whole > 0.5f ? 1u : 0u);
  return true;
}

void ResizeWidthChanged(SResizeMap& r) {
  // The height is derived from the original sizes, not from the last new height, so rounding does
  // not build up over repeated edits. The texts come afterwards because they show both sides.
  if (r.lockAspect) LockedAspectSide(r.newWidth, r.oldWidth, r.oldHeight, r.newHeight);
  UpdateResizeTexts(r);
}

void ResizeHeightChanged(SResizeMap& r) {
  if (r.lockAspect) LockedAspectSide(r.newHeight, r.oldHeight, r.oldWidth, r.newWidth);
  UpdateResizeTexts(r);
}

// ---- Overlays ----

void COverlayList::Load() {
  // Emptied first, so a missing tree or list leaves no overlays from an earlier load.
  m_items.DeleteAll();
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return;
  CSettingsTree::CLock lock(*tree);
  if (const CVarList* list = tree->GetList("Overlays", false)) m_items.CopyList(list);
}

// True means that the list in the settings tree was replaced; it says nothing about the outcome of
// the ini save.
bool COverlayList::Commit() {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return false;
  {
    // The inner block releases the lock before SaveOverlaysIni is called.
    CSettingsTree::CLock lock(*tree);
    CVarList* list = tree->GetList("Overlays", true);
    if (!list || !list->CopyList(&m_items)) return false;
  }
  if (CVornApp* app = GetVornApp()) app->SaveOverlaysIni();
  return true;
}

// Row 0 is the entry for a new overlay, so item i stands in row i + 1, which is also the number in
// its text.
std::vector<std::string> COverlayList::Rows() const {
  std::vector<std::string> rows{kNewOverlayRow};
  for (int i = 0; i < m_items.GetCount(); ++i) rows.push_back(std::to_string(i + 1) + ": " + NameAt(i));
  return rows;
}

std::string COverlayList::NameAt(int index) const {
  const CVar* var = m_items.At(index);
  return var ? var->GetName() : std::string();
}

// The user has already been told when this returns false. except lets an overlay keep its own name
// in Rename; New passes -1, which matches no item. The comparison is case-sensitive.
bool COverlayList::CheckName(const std::string& name, int except) const {
  // A dot would make the name a path: "a.b" becomes nested lists.
  if (name.empty() || name.find('.') != std::string::npos) {
    ShowNotification(name.empty() ? "Overlay names must be non-zero in length"
                                  : "Overlay names must not hold a '.'",
                     MB_ICONINFORMATION);
    return false;
  }
  for (int i = 0; i < m_items.GetCount(); ++i)
    if (i != except && NameAt(i) == name) {
      ShowNotification("Overlay name is taken", MB_ICONINFORMATION);
      return false;
    }
  return true;
}

bool COverlayList::New(const std::string& name, int& index) {
  if (!CheckName(name, -1)) return false;
  CVar* var = nullptr;
  CVarList* list = nullptr;
  if (!m_items.Create(VarID_varlist, name.c_str(), &var) || !var || !(list = var->As<CVarList>())) {
    ReportError("COverlayManager_dlg::OnBnClickedNewButton error:\r\n - cannot create overlay list");
    return false;
  }
  CFileSelector* sel = nullptr;
  if (list->CreateData(VarID_filesel, "FileName", &sel) && sel) sel->FilterStr = kOverlayFileFilter;
  // The dotted names put these values into nested lists, "VertScale" and "Resize", inside the
  // overlay.
  list->AddValueT<float>("VertScale.MinVal", 0.0f);
  list->AddValueT<float>("VertScale.MaxVal", 255.0f);
  list->AddValueT<bool>("VertScale.ApplyScaling", false);
  list->AddValueT<int32_t>("Resize.Width", 256);
  list->AddValueT<int32_t>("Resize.Height", 256);
  list->AddValueT<bool>("Resize.DoResize", false);
  // Takes the created overlay to be the last item; index is written only on success.
  index = m_items.GetCount() - 1;
  return true;
}

bool COverlayList::Rename(int index, const std::string& name) {
  CVar* var = m_items.At(index);
  if (!var || !CheckName(name, index)) return false;
  return var->Rename(name);
}

bool COverlayList::Delete(int index) {
  if (!m_items.At(index)) return false;
  return m_items.DeleteItemI(index);
}

CFileSelector* COverlayList::FileSelectorAt(int index) const {
  const CVar* var = m_items.At(index);
  const CVarList* list = var ? var->As<CVarList>() : nullptr;
  return list ? list->FindData<CFileSelector>("FileName") : nullptr;
}

bool COverlayList::Edit(int index) {
  CVar* var = m_items.At(index);
  if (!var) return false;
  std::string resources;
  CSettingsTree* tree = GetSettingsTree();
  if (!tree || !tree->GetPathSetting("Vorn.Resources", resources)) {
    ReportError("COverlayManager_dlg::OnBnClickedNewButton error:\r\n - cannot retrieve resources path from AppVarList");
    return false;
  }
  CFileSelector* sel = FileSelectorAt(index);
  // The default folder is set for the dialog only when the file name is empty or not an absolute
  // path.
  if (sel && (sel->FileName.empty() || sel->FileName[0] != '/')) sel->DefaultDir = resources + "/Overlays";
  const bool ok = CHostUiCall().Dialogs().VarUI_EditVar(var, nullptr, nullptr);
  // Fetched again because editing may have replaced the selector. Clearing the folder, even after
  // a cancelled edit, keeps this temporary value out of what Commit writes.
  if ((sel = FileSelectorAt(index))) sel->DefaultDir.clear();
  return ok;
}

// ---- Image drape ----

namespace {

std::string DrapeKey(const char* name) { return std::string(kDrapePresetPath) + name; }

// Red goes into the lowest byte: r = 255, g = 128, b = 0 packs to 0x000080FF. Unpacking ignores
// the top byte.
uint32_t PackColour(const ColourRGB& c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16; }
ColourRGB UnpackColour(uint32_t v) { return ColourRGB{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}; }

}  // namespace

// Each field changes only if its key can be read, so the caller's values serve as defaults for
// missing presets.
void LoadDrapePresets(SDrapeSettings& s) {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return;
  int32_t i = 0;
  float f = 0;
  bool b = false;
  std::string str;
  ColourRGB c{};
  if (tree->GetAppValueT(DrapeKey("SrcMode").c_str(), i)) s.srcMode = i;
  if (tree->GetAppValueT(DrapeKey("FileName").c_str(), str)) s.fileName = str;
  if (tree->GetAppValueT(DrapeKey("MapName").c_str(), str)) s.mapName = str;
  if (tree->GetAppValueT(DrapeKey("Transparency").c_str(), f)) s.transparency = f;
  if (tree->GetAppValueT(DrapeKey("TransColFlag").c_str(), b)) s.transColFlag = b;
  if (tree->GetAppValueT(DrapeKey("TransCol").c_str(), c)) s.transCol = PackColour(c);
  if (tree->GetAppValueT(DrapeKey("ForeTransColFlag").c_str(), b)) s.foreTransColFlag = b;
  if (tree->GetAppValueT(DrapeKey("ForeTransCol").c_str(), c)) s.foreTransCol = PackColour(c);
  if (tree->GetAppValueT(DrapeKey("BlinkFlag").c_str(), b)) s.blinkFlag = b;
  if (tree->GetAppValueT(DrapeKey("BlinkDelay").c_str(), i)) s.blinkDelay = unsigned(std::max(0, i));
}

void StoreDrapePresets(const SDrapeSettings& s) {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return;
  tree->SetAppValueT(DrapeKey("SrcMode").c_str(), int32_t(s.srcMode));
  tree->SetAppValueT(DrapeKey("FileName").c_str(), s.fileName);
  tree->SetAppValueT(DrapeKey("MapName").c_str(), s.mapName);
  tree->SetAppValueT(DrapeKey("Transparency").c_str(), s.transparency);
  tree->SetAppValueT(DrapeKey("TransColFlag").c_str(), s.transColFlag);
  tree->SetAppValueT(DrapeKey("TransCol").c_str(), UnpackColour(s.transCol));
  tree->SetAppValueT(DrapeKey("ForeTransColFlag").c_str(), s.foreTransColFlag);
  tree->SetAppValueT(DrapeKey("ForeTransCol").c_str(), UnpackColour(s.foreTransCol));
  tree->SetAppValueT(DrapeKey("BlinkFlag").c_str(), s.blinkFlag);
  // The delay is stored as a signed 32-bit number, so larger values are capped rather than turning
  // negative, which loading would make 0.
  tree->SetAppValueT(DrapeKey("BlinkDelay").c_str(), int32_t(std::min<unsigned>(s.blinkDelay, 0x7FFFFFFF)));
}

std::vector<std::string> DrapeMapRows() {
  std::vector<std::string> rows;
  CVarList* list = nullptr;
  if (!GetMapList(&list) || !list) return rows;
  for (int i = 0; i < list->GetCount(); ++i) {
    const CVar* var = list->At(i);
    const CMapWrap* map = var ? var->As<CMapWrap>() : nullptr;
    if (map && map->IsInit()) rows.push_back(var->GetName());
  }
  return rows;
}

int FindRowNoCase(const std::vector<std::string>& rows, const std::string& name) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (strcasecmp(rows[i].c_str(), name.c_str()) == 0) return int(i);
  return -1;
}

// The map is looked up again because it may have gone since the rows were built. Other source
// modes are not checked here, and presets are stored only on acceptance.
bool AcceptDrape(const SDrapeSettings& s) {
  if (s.srcMode == 0) {
    CMapWrap* map = nullptr;
    if (!GetMap(s.mapName, &map) || !map || !map->IsInit()) {
      ShowNotification("Invalid map selected. Please choose again.", MB_ICONWARNING);
      return false;
    }
  }
  StoreDrapePresets(s);
  return true;
}

IViewHost::SImageDrape ToImageDrape(const SDrapeSettings& s) {
  IViewHost::SImageDrape d;
  // Only mode 1 takes the file name; every other mode uses the map name.
  d.name = s.srcMode == 1 ? s.fileName : s.mapName;
  d.nameMode = s.srcMode;
  d.transparency = s.transparency;
  d.bgndKeyOn = s.transColFlag;
  d.bgndKey = s.transCol;
  d.foreKeyOn = s.foreTransColFlag;
  d.foreKey = s.foreTransCol;
  d.blink = s.blinkFlag;
  d.blinkPeriodMs = int(std::min<unsigned>(s.blinkDelay, 0x7FFFFFFF));
  return d;
}

}  // namespace vorn
