/*
 * Turns typed brush entries into numbers, works out which pixels a dab covers and writes the brush
 * into the map. A dab runs from PaintAtPixel, which checks the active map, through BrushFootprint
 * to ApplyToPixel; for the design map that step reads the pixel, lets ApplyDMSettings change it
 * and writes it back. OnApply sends a whole rectangle down the same ApplyToPixel path. Group and
 * view must be attached before painting. The radius and the RGBA value live on in the settings
 * tree under a key chosen by the brush mode. SEditPixelDM edits a single design-map pixel
 * separately, within the same altitude, slider and erosion limits.
 */
#include "view/BrushTools.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/ProjectClimates.h"
#include "project/calcthread/CalcBridges.h"
#include "project/resources/Climate.h"
#include "project/resources/ResourceLibrary.h"
#include "view/VornView.h"

namespace vorn {

// Text after the digits is ignored, so " 12px" gives 12 and "abc" gives 0.
int LeadingInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  int64_t v = 0;
  // Holding v at INT_MAX + 1 in each step keeps the 64-bit sum from overflowing however many
  // digits follow. The extra 1 lets "-2147483648" reach INT_MIN after the sign is applied; a
  // positive value is cut to INT_MAX at the return.
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    v = std::min<int64_t>(v * 10 + (text[i] - '0'), int64_t(INT_MAX) + 1);
  if (neg) v = -v;
  return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

SRadiusEntry ParseRadiusEntry(const std::string& text) {
  // "0", "-5" and "abc" all end up as radius 1 marked invalid, so callers can use the radius
  // without testing the flag.
  const int n = LeadingInt(text);
  if (n <= 0) return {1, false};
  return {n, true};
}

bool ParseByteEntry(const std::string& text, int& value) {
  // At most three characters means std::stoi below cannot run out of range. It also refuses
  // "0007", although its number would fit. On failure value stays as it was.
  if (text.empty() || text.size() > 3) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  const int n = std::stoi(text);
  if (n > 255) return false;
  value = n;
  return true;
}

bool ParseChannelEntry(const std::string& text, bool hex, uint8_t& value) {
  if (hex) {
    std::vector<uint8_t> bytes;
    // The size test refuses a longer hexadecimal text instead of taking its first byte.
    if (!HexToBin(text, bytes) || bytes.size() != 1) return false;
    value = bytes[0];
    return true;
  }
  int n = 0;
  if (!ParseByteEntry(text, n)) return false;
  value = uint8_t(n);
  return true;
}

std::string ChannelText(uint8_t value, bool hex) {
  return hex ? StrFormat("%02X", int(value)) : StrFormat("%d", int(value));
}

bool ParseAltitudeEntry(const std::string& text, int& value) {
  // Collects the characters that count and leaves the number itself to LeadingInt: "-1,250.75"
  // becomes "-1250".
  std::string kept;
  for (char c : text) {
    if (c == ',' || c == ' ') continue;
    // What follows the point is not looked at, so "12.x" is accepted as 12.
    if (c == '.') break;
    // A sign counts only while nothing has been kept. The blank stored for '+' makes kept
    // non-empty, so "+-5" fails at the '-', and LeadingInt later skips the blank.
    if ((c == '-' || c == '+') && kept.empty()) {
      if (c == '-')
        kept += c;
      else
        kept += ' ';  // a dropped '+' still takes the first place
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    kept += c;
  }
  value = LeadingInt(kept);
  return true;
}

std::vector<SPixel> BrushFootprint(int x, int y, int r, bool round, int w, int h) {
  std::vector<SPixel> out;
  // The radius counts the centre pixel, so the reach to either side is r - 1. Radius 1 is one
  // pixel; radius 3 is a 5 x 5 square, or 13 pixels when round.
  const int e = std::max(1, r) - 1;
  for (int j = y - e; j <= y + e; ++j)
    for (int i = x - e; i <= x + e; ++i) {
      // Pixels off the map are dropped one by one, so the centre may lie near or beyond the edge;
      // the result can then be empty.
      if (i < 0 || j < 0 || i >= w || j >= h) continue;
      if (round && (i - x) * (i - x) + (j - y) * (j - y) > e * e) continue;
      out.push_back({i, j});
    }
  return out;
}

void SliderRange(int slider, bool relative, int& lo, int& hi, int& tick) {
  const bool erosion = slider == kSliderErosion;
  // In relative mode one tick above lo is 0, the position that changes nothing: -256 + 256 and -10
  // + 10.
  if (relative) {
    lo = erosion ? -10 : -256, hi = erosion ? 10 : 255, tick = erosion ? 10 : 256;
  } else {
    lo = 0, hi = erosion ? 10 : 255, tick = erosion ? 1 : 26;
  }
}

namespace {

// Ties a slider index to its byte in the pixel. The order must match the on, rel and slider arrays
// of SDMBrushSettings; an index outside 0..3 gives Lakes. The pointer leads into p, so writing
// through it changes the pixel record.
uint8_t* SliderField(DMpxl& p, int slider) {
  switch (slider) {
    case 0: return &p.Peak;
    case 1: return &p.Frac;
    case 2: return &p.Cliffs;
    case 3: return &p.Erosion;
    default: return &p.Lakes;
  }
}

// Lies inside the int16_t range, so the casts to Alt after clamping cannot change the number.
constexpr int kAltLimit = 32000;

// Null without a settings tree or without the list. SpecialParamItems walks the list under the
// tree's lock; FillParam just tests it for null.
CVarList* OverlayList() {
  CSettingsTree* tree = GetSettingsTree();
  return tree ? tree->GetList("Overlays", false) : nullptr;
}

}  // namespace

bool ApplyDMSettings(const SDMBrushSettings& s, CMapGroup* group, DMpxl& p) {
  if (s.altOn) {
    // The sum is made in 64 bits because the typed altitude may be as large as an int. A pixel at
    // 31900 raised by 500 gives 32400 and is stored as 32000.
    const int64_t alt = s.altRel ? int64_t(p.Alt) + s.altitude : int64_t(s.altitude);
    p.Alt = int16_t(std::clamp<int64_t>(alt, -kAltLimit, kAltLimit));
  }
  for (int k = 0; k < SDMBrushSettings::kSliders; ++k) {
    if (!s.on[k]) continue;
    // The clamp runs on ints before the cast to a byte: a Peak of 200 with a relative 100 gives
    // 300 and is stored as 255, where a bare cast would wrap to 44.
    const int hi = k == kSliderErosion ? 10 : 255;
    uint8_t* f = SliderField(p, k);
    *f = uint8_t(std::clamp(s.rel[k] ? *f + s.slider[k] : s.slider[k], 0, hi));
  }
  if (s.climateOn) {
    static const char* kWhere = "CPaintTools_DM_dlg::ApplyToPixel error:\r\n - ";
    // climateApp is an application index, but the pixel stores the project's own index. The
    // climate is therefore put into the project first and then looked up there by name.
    if (!group || !group->AddClimate(s.climateApp)) {
      ReportError(std::string(kWhere) + "Call to AddClimate failed");
      return false;
    }
    const std::string name = AppClimateName(s.climateApp);
    if (name.empty()) {
      ReportError(std::string(kWhere) + "Cannot get app climate");
      return false;
    }
    const int index = group->GetClimateIndex(name.c_str());
    // The pixel has one byte for the climate; a larger index would wrap to a different one.
    if (index < 0 || index > 255) {
      ReportError(std::string(kWhere) + "cannot retrieve group climate");
      return false;
    }
    p.Climate = uint8_t(index);
  }
  if (s.specialOn) {
    // A type outside 0..6 leaves the pixel's type alone, while the parameter is written in either
    // case.
    if (s.specialType >= 0 && s.specialType <= 6) p.SpecialType = uint8_t(s.specialType);
    p.SpecialParam = uint8_t(s.specialParam);
  }
  return true;
}

std::vector<std::string> SpecialParamItems(int specialType) {
  switch (specialType) {
    // An item's position is the number stored in the pixel, so the order of these texts must stay:
    // "Small" is 0 for types 2 and 4 but 2 for type 3.
    case 2:
    case 4: return {"Small", "Big"};
    case 3: return {"Large", "Medium", "Small"};
    case 5: {
      std::vector<std::string> items;
      CSettingsTree* tree = GetSettingsTree();
      if (!tree) return items;
      // The list belongs to the tree, so the lock is held until the last name has been read. The
      // numbers shown start at 1, the stored ones at 0.
      CSettingsTree::CLock lock(*tree);
      CVarList* list = OverlayList();
      for (int i = 0; list && i < list->GetCount(); ++i) {
        std::string name;
        list->GetItemNameI(i, name);
        items.push_back(StrFormat("%d: %s", i + 1, name.c_str()));
      }
      return items;
    }
    default: return {"- none -"};
  }
}

int KeepSpecialParam(int specialType, int param, int itemCount) {
  // Without items an overlay number is kept, not reset: 7 stays 7 with an empty list and becomes 3
  // with four entries. For the other types a 7 outside the list becomes 0.
  if (specialType == 5) return itemCount <= 0 ? std::max(0, param) : std::clamp(param, 0, itemCount - 1);
  return param >= 0 && param < itemCount ? param : 0;
}

// ---- The paint tools ----

const char* CPaintToolCore::ClassName() const {
  switch (m_mode) {
    case kMouseBrushDM: return "CPaintTools_DM_dlg";
    case kMouseBrushByte: return "CPaintTools_BYTE_dlg";
    case kMouseBrushRgb: return "CPaintTools_RGB_dlg";
    default: return "CPaintTools_RGBA_dlg";
  }
}

// Root of the brush's stored settings. Changing one of these texts cuts that brush off from the
// values saved under it.
const char* CPaintToolCore::SettingsKey() const {
  switch (m_mode) {
    case kMouseBrushDM: return "Local.UI.Dialogs.DesignMapBrush";
    case kMouseBrushByte: return "Local.UI.Dialogs.ByteMapBrush";
    case kMouseBrushRgb: return "Local.UI.Dialogs.24bitMapBrush";
    default: return "Local.UI.Dialogs.RgbaMapBrush";
  }
}

// For the three value brushes this is the type check on the way to the pixel, since ApplyToPixel
// tests the type just for the design-map brush.
bool CPaintToolCore::MapTypeOk(int type) const {
  switch (m_mode) {
    case kMouseBrushDM: return type == MAPTYPE_DM;
    case kMouseBrushByte: return type == MAPTYPE_BYTE;
    case kMouseBrushRgb: return type == MAPTYPE_RGB;
    default: return type == MAPTYPE_RGBA || type == MAPTYPE_DWORD;
  }
}

bool CPaintToolCore::OnRadiusText(const std::string& text) {
  const SRadiusEntry r = ParseRadiusEntry(text);
  if (r.valid)
    if (CSettingsTree* tree = GetSettingsTree())
      tree->SetAppValueT<int32_t>((std::string(SettingsKey()) + ".LastUsedSize").c_str(), r.radius);
  // Invalid text still sets the view to radius 1, but the stored setting keeps the last valid
  // number.
  if (m_view) m_view->SetBrushRadius(r.radius);
  return r.valid;
}

void CPaintToolCore::ApplyStoredSettings() {
  CSettingsTree* tree = GetSettingsTree();
  if (!m_view || !tree) return;
  int32_t radius = m_view->GetBrushRadius();
  const std::string key = std::string(SettingsKey()) + ".LastUsedSize";
  if (!tree->GetAppValueT<int32_t>(key.c_str(), radius)) tree->SetAppValueT<int32_t>(key.c_str(), radius);
  if (m_mode == kMouseBrushRgba) {
    tree->GetAppValueT<bool>("Local.UI.Dialogs.RgbaMapBrush.HexFlag", hexFlag);
    uint32_t v = 0;
    // The four bytes are copied as they lie in memory, the mirror of StoreRgba, so a value written
    // there comes back with its channels in the same places.
    if (tree->GetAppValueT<uint32_t>("Local.UI.Dialogs.RgbaMapBrush.LastVal", v)) std::memcpy(value, &v, 4);
  }
  // A stored radius below 1 is passed over and the view keeps its own.
  if (radius >= 1) m_view->SetBrushRadius(radius);
}

void CPaintToolCore::StoreRgba() {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return;
  uint32_t v = 0;
  // On a little-endian machine the bytes 1, 2, 3, 4 are stored as 0x04030201.
  std::memcpy(&v, value, 4);
  tree->SetAppValueT<bool>("Local.UI.Dialogs.RgbaMapBrush.HexFlag", hexFlag);
  tree->SetAppValueT<uint32_t>("Local.UI.Dialogs.RgbaMapBrush.LastVal", v);
}

bool CPaintToolCore::ApplyToPixel(int64_t index, CMapWrap* map) {
  const bool dmBrush = m_mode == kMouseBrushDM;
  const std::string where =
      std::string(ClassName()) + (dmBrush ? "::ApplyToPixel error:\r\n - " : "::ApplyToPixel error\r\n - ");
  if (!m_group) {
    ReportError(where + "Group handle is null");
    return false;
  }
  if (!map) return false;
  // The value brushes replace the whole pixel, so there is nothing to read first.
  if (!dmBrush) return map->SetPixelByIndex(index, value);
  if (!map->IsInit()) {
    ReportError(where + "Design-map not initialised");
    return false;
  }
  if (map->GetMapType() != MAPTYPE_DM) {
    ReportError(where + "Map is not a design map");
    return false;
  }
  // The design-map brush changes chosen fields, so the pixel is read, edited and written back to
  // keep the others. The edit works on this local record; when ApplyDMSettings fails, the map's
  // pixel is untouched.
  DMpxl p;
  if (!map->GetPixelByIndex(index, &p)) {
    ReportError(where + "Cannot get pixel from DM");
    return false;
  }
  if (!ApplyDMSettings(dm, m_group, p)) return false;
  return map->SetPixelByIndex(index, &p);
}

bool CPaintToolCore::PaintAtPixel(int x, int y) {
  const bool dmBrush = m_mode == kMouseBrushDM;
  const std::string where =
      std::string(ClassName()) + (dmBrush ? "::PaintAtPixel error:\r\n - " : "::PaintAtPixel error\n");
  if (!m_group) {
    ReportError(where + "Group handle is null");
    return false;
  }
  CMapWrap* map = nullptr;
  const std::string name = m_view ? m_view->GetActiveMapName() : std::string();
  // Getting past this line also proves that m_view is set, because without a view the name is
  // empty. The calls on m_view below depend on that.
  if (name.empty() || !GetMap(name, &map) || !map) return false;
  if (!map->IsInit()) {
    ReportError(where + (dmBrush ? "Design-map not initialised" : "Active map map is not initialised"));
    return false;
  }
  if (!MapTypeOk(map->GetMapType())) {
    static const char* const wrong[] = {"Map is not a design map", "Map is not a byte map", "Map is not a 24 bit map"};
    const char* text = m_mode == kMouseBrushDM     ? wrong[0]
                       : m_mode == kMouseBrushByte ? wrong[1]
                       : m_mode == kMouseBrushRgb  ? wrong[2]
                                                   : nullptr;
    ReportError(text ? where + text
                     : std::string("CPaintTools_RGBA_dlg::PaintAtPixel error\r\nMap is not an RGBA map"));
    return false;
  }
  // e is the same reach that BrushFootprint uses, so the region redrawn below covers the whole
  // dab.
  const int r = std::max(1, m_view->GetBrushRadius()), e = r - 1;
  const bool round = !dmBrush || dm.shape != 0;
  // The first pixel that fails ends the dab; those written before it stay.
  for (const SPixel& px : BrushFootprint(x, y, r, round, map->GetWidth(), map->GetHeight()))
    if (!ApplyToPixel(map->GetPixelIndex(px.x, px.y), map)) return false;
  if (r == 1) {
    m_view->RedrawBufferPixel(x, y);
  } else {
    m_view->RedrawBufferRegion(x - e, y - e, x + e, y + e);
    m_view->RequestRepaint();
  }
  return true;
}

bool CPaintToolCore::OnApply() {
  static const char* kWhere = "CPaintTools_DM_dlg::OnApply error:\r\n - ";
  if (!m_view) {
    ReportError(std::string(kWhere) + "View handle is null");
    return false;
  }
  if (!m_group) {
    ReportError(std::string(kWhere) + "Group handle is null");
    return false;
  }
  CMapWrap* map = nullptr;
  const std::string name = m_view->GetActiveMapName();
  if (name.empty() || !GetMap(name, &map) || !map) return false;
  if (!map->IsInit()) {
    ReportError(std::string(kWhere) + "Design-map not initialised");
    return false;
  }
  if (map->GetMapType() != MAPTYPE_DM) {
    ReportError(std::string(kWhere) + "Map is not a design map");
    return false;
  }
  std::string selMap;
  const CVornView::SSelArea sel = m_view->GetSelArea(selMap);
  int x1 = 0, y1 = 0, x2 = map->GetWidth() - 1, y2 = map->GetHeight() - 1;
  // A selection counts if it lies on this map and spans more than one point. A plain click, with
  // both corners equal, therefore means the whole map.
  const bool selected = EqualNoCase(selMap, name) && sel.x1 >= 0 && (sel.x1 != sel.x2 || sel.y1 != sel.y2);
  if (selected) {
    // The corners may come in either order and may lie outside the map: x from 80 to 20 on a map
    // 64 wide becomes 20..63.
    x1 = std::max(0, std::min(sel.x1, sel.x2)), x2 = std::min(x2, std::max(sel.x1, sel.x2));
    y1 = std::max(0, std::min(sel.y1, sel.y2)), y2 = std::min(y2, std::max(sel.y1, sel.y2));
  }
  const char* ask = selected ? "Apply these settings to the selected area?" : "Apply these settings to the WHOLE map?";
  if (QueryUser(ask, MB_YESNO | MB_ICONQUESTION, IDYES) != IDYES) return false;
  // The backup has to come after the question and before the first write, or it would hold pixels
  // already changed.
  if (Vornundo_GetAutoBackupFlag())
    Vornundo_BackupMaps(name, "Apply to all", 0, StrFormat("view.ShowMap \"%s\"", name.c_str()));
  bool ok = true;
  for (int j = y1; j <= y2 && ok; ++j)
    for (int i = x1; i <= x2; ++i)
      if (!ApplyToPixel(map->GetPixelIndex(i, j), map)) {
        ok = false;
        break;
      }
  // Reached after a failure too, since pixels before the failing one have changed and must be
  // marked and shown.
  map->SetMapFlag(MAPFLAG_IsModified, true);
  m_view->RedrawMap(true);
  m_view->RequestRepaint();
  return ok;
}

// ---- The pixel editor ----

void SEditPixelDM::AttachPixel(const DMpxl& p, CMapGroup* group) {
  altitude = p.Alt;
  peak = p.Peak, frac = p.Frac, cliffs = p.Cliffs, lakes = p.Lakes;
  // The byte can hold up to 255, but the erosion control ends at 10.
  erosion = std::min<int>(p.Erosion, 10);
  specialType = p.SpecialType, specialParam = p.SpecialParam;
  // Stays -1 when the project, the library or the climate cannot be had; StorePixel then keeps the
  // pixel's own climate.
  climate = -1;
  CClimate* mine = nullptr;
  CResourceLibrary* lib = GetResourceLibrary();
  if (!group || !lib || !group->GetClimate(p.Climate, &mine) || !mine) return;
  for (int i = 0; i < lib->GetClimateCount(); ++i) {
    CClimate* c = nullptr;
    // Compares the objects themselves, which turns the pixel's project index into the library
    // index that the editor works with.
    if (lib->GetClimate(i, &c) && c == mine) {
      climate = i;
      break;
    }
  }
}

std::vector<std::string> SEditPixelDM::FillParam() {
  std::vector<std::string> items = SpecialParamItems(specialType);
  if (specialType == 5) {
    // An overlay list that exists but is empty sets the parameter to 0; with no list at all the
    // number is left alone.
    if (OverlayList() || !items.empty()) specialParam = std::clamp(specialParam, 0, std::max(0, int(items.size()) - 1));
  } else if (specialParam < 0 || specialParam >= int(items.size())) {
    specialParam = 0;
  }
  return items;
}

bool SEditPixelDM::StorePixel(DMpxl& p, CMapGroup* group) const {
  p.Alt = int16_t(std::clamp(altitude, -kAltLimit, kAltLimit));
  p.Peak = uint8_t(std::clamp(peak, 0, 255)), p.Frac = uint8_t(std::clamp(frac, 0, 255));
  p.Cliffs = uint8_t(std::clamp(cliffs, 0, 255)), p.Lakes = uint8_t(std::clamp(lakes, 0, 255));
  p.Erosion = uint8_t(std::clamp(erosion, 0, 10));
  p.SpecialType = uint8_t(specialType), p.SpecialParam = uint8_t(specialParam);
  // Without a chosen climate the pixel keeps its own.
  if (climate < 0 || !group) return true;
  const std::string name = AppClimateName(climate);
  if (name.empty()) return true;
  // The climate is added just when the project lacks it, and the index is asked for again
  // afterwards because it exists only then. On failure p already holds the other new values.
  if (group->GetClimateIndex(name.c_str()) < 0 && !group->AddClimate(climate)) return false;
  const int index = group->GetClimateIndex(name.c_str());
  if (index >= 0 && index <= 255) p.Climate = uint8_t(index);
  return true;
}

}  // namespace vorn
