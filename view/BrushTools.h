#pragma once
// The view's own brushes without their windows: what the typed entries
// mean, which pixels a dab covers, and what it writes. The 8-bit, RGB and
// RGBA brushes paint one fixed value under a round brush; the design-map
// brush sets chosen fields of every pixel under a round or square brush,
// or over the selection or the whole map at once. The windows (view/ui)
// edit a CPaintToolCore and show what it answers.
//
// Threads: GUI thread. A dab runs under the view's buffer lock (taken by
// CVornView::MousePaintPixel).
#include <cstdint>
#include <string>
#include <vector>

#include "maps/PixelRecords.h"

namespace vorn {

class CMapGroup;
class CMapWrap;
class CVornView;

// The entries' backgrounds: valid and invalid.
inline constexpr uint32_t kEntryValid = 0x00FFFFFF;    // 255, 255, 255
inline constexpr uint32_t kEntryInvalid = 0x00E6E6FF;  // 255, 230, 230 (0x00BBGGRR)

// A brush radius typed into a radius edit: the leading integer (a sign,
// then digits; none counts as 0). Below 1: radius 1 and invalid (the
// setting is not stored).
struct SRadiusEntry {
  int radius = 1;
  bool valid = false;
};
SRadiusEntry ParseRadiusEntry(const std::string& text);
// The leading integer of a text (sign, digits), held to the int range; 0
// without digits.
int LeadingInt(const std::string& text);
// The 8-bit brush value: valid when every character is a digit and the
// number lies in 0..255.
bool ParseByteEntry(const std::string& text, int& value);
// An RGBA channel: in hexadecimal exactly one byte ("FF", "0a"); in
// decimal 0..255.
bool ParseChannelEntry(const std::string& text, bool hex, uint8_t& value);
// The channel as shown: two upper-case hexadecimal digits, or decimal.
std::string ChannelText(uint8_t value, bool hex);
// The design-map altitude entry: commas and spaces skipped, a sign only
// first ('+' dropped), '.' ends it (decimals ignored), anything else
// invalid. Empty text gives 0.
bool ParseAltitudeEntry(const std::string& text, int& value);

// The pixels a dab at (x, y) of radius r covers on a w x h map, row by row
// from y - r + 1 upwards: round brushes those within distance r - 1 of the
// centre, square ones the whole square.
struct SPixel {
  int x = 0, y = 0;
  bool operator==(const SPixel&) const = default;
};
std::vector<SPixel> BrushFootprint(int x, int y, int r, bool round, int w, int h);

// The design-map brush's settings (its window's members).
struct SDMBrushSettings {
  int altitude = 0;
  int shape = 1;  // 0 square, 1 circular
  bool altOn = false, altRel = false;
  // Peak roughness, fractal roughness, terraces, erosion, lakes.
  static constexpr int kSliders = 5;
  bool on[kSliders] = {}, rel[kSliders] = {};
  int slider[kSliders] = {};
  bool climateOn = false;
  int climateApp = -1;  // application climate index of the chosen item
  bool specialOn = false;
  int specialType = 0, specialParam = 0;
};
// Slider index of erosion (range 0..10, the others 0..255).
inline constexpr int kSliderErosion = 3;
// The slider's range: absolute 0..255 (erosion 0..10); relative -256..255
// (erosion -10..10).
void SliderRange(int slider, bool relative, int& lo, int& hi, int& tick);
// Applies the checked fields to one pixel: relative values added and held
// to their range, absolute ones set; the altitude always within
// -32000..32000. The climate is added to the project when it lacks it.
// False (reported) when the climate cannot be had.
bool ApplyDMSettings(const SDMBrushSettings& s, CMapGroup* group, DMpxl& p);

// The special-parameter choices of a special type: the texts of the items
// (index = value). File overlays: "%d: %s" of the settings list "Overlays".
std::vector<std::string> SpecialParamItems(int specialType);
// The parameter kept when the list changes: in range stays, else 0; file
// overlays beyond the list take the last entry.
int KeepSpecialParam(int specialType, int param, int itemCount);
inline constexpr const char* kSpecialTypeNames[] = {"Normal",  "Sea seed", "Mountain",
                                                    "Plateau", "Volcano",  "File overlay"};

// One of the view's own brushes, without its window.
class CPaintToolCore {
 public:
  // Mode 4 (design map), 7 (8-bit), 8 (RGB), 9 (RGBA).
  explicit CPaintToolCore(int mode) : m_mode(mode) {}
  int Mode() const { return m_mode; }
  const char* ClassName() const;
  void Attach(CMapGroup* group, CVornView* view) { m_group = group, m_view = view; }
  CMapGroup* Group() const { return m_group; }
  CVornView* View() const { return m_view; }

  // One dab centred on map pixel (x, y) of the view's active map; false,
  // reported, without a project, an initialised map of the brush's type or
  // when a pixel cannot be written. Redraws what it painted.
  bool PaintAtPixel(int x, int y);
  // The brush value into one pixel of the map.
  bool ApplyToPixel(int64_t index, CMapWrap* map);
  // "Apply to all": the selection of the design map or the whole map,
  // asked first; backed up while automatic backup is on.
  bool OnApply();

  // The value painted: 8-bit value 0..255, RGB and RGBA bytes.
  uint8_t value[4] = {0, 0, 0, 0};
  SDMBrushSettings dm;

  // The radius edit changed: the view's radius set, the setting stored
  // when valid ("Local.UI.Dialogs.<key>.LastUsedSize").
  bool OnRadiusText(const std::string& text);
  // First show: the stored radius (or the view's, then stored) becomes the
  // view's; the RGBA brush reads its "HexFlag" and "LastVal".
  void ApplyStoredSettings();
  bool hexFlag = false;  // RGBA
  void StoreRgba();      // "HexFlag" and "LastVal"
  const char* SettingsKey() const;

 private:
  bool MapTypeOk(int type) const;
  int m_mode;
  CMapGroup* m_group = nullptr;
  CVornView* m_view = nullptr;
};

// A built-in brush window as the view sees it.
class IPaintTool {
 public:
  virtual ~IPaintTool() = default;
  virtual CPaintToolCore& Core() = 0;
  virtual bool IsShownFlag() const = 0;
  // Shown with the project and the view already attached to the core.
  virtual void ShowTool() = 0;
  virtual void HideTool() = 0;
  // The radius into the window's radius edit, while shown.
  virtual void ShowRadius(int radius) = 0;
};

// The design-map pixel editor's values (CEditPixel_DM_dlg) without its
// window.
struct SEditPixelDM {
  int altitude = 0;
  int peak = 0, frac = 0, cliffs = 0, lakes = 0, erosion = 0;
  int climate = -1;  // application climate index chosen, -1 none
  int specialType = 0, specialParam = 0;

  // The pixel's fields as the controls show them (sliders held to their
  // ranges); the climate found by the project's climate object.
  void AttachPixel(const DMpxl& p, CMapGroup* group);
  // The parameter list of the special type, the selection held to it.
  std::vector<std::string> FillParam();
  // OK: the values into the pixel, the altitude held to -32000..32000, the
  // chosen climate added to the project when missing.
  bool StorePixel(DMpxl& p, CMapGroup* group) const;
};

}  // namespace vorn
