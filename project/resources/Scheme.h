#pragma once
// Display schemes of the map view: CSchemeDM (type 320) colours a design
// map layer by layer, CSchemeHF (321) holds the contour lines (CContourLine,
// 322) drawn over a heightfield. The application keeps them under
// "Display.Schemes.DM" and "Display.Schemes.HF"; user design-map schemes are
// stored in schemes.ini (project/SchemeFile.h).
#include <cstdint>
#include <string>

#include "core/TypeIds.h"
#include "core/VarList.h"
#include "core/FieldTable.h"

namespace vorn {

// One layer of a design-map scheme.
struct SSchemeLayer {
  int32_t schemeId = 0;
  int32_t r = 0, g = 0, b = 0;
  uint8_t logPalette = 0;
  uint8_t textFlag = 0;
  int32_t textPriority = 0;
  int32_t overlayMode = 0;
};

constexpr int SCHEME_DM_LAYERS = 16;

// Named layers in the order schemes.ini writes them. Slots 2 and 9 have no
// name: they are copied with a scheme but never read or written by name.
struct SSchemeLayerName {
  int slot;
  const char* name;
};
inline constexpr SSchemeLayerName kSchemeLayerNames[] = {
    {0, "Alt"},      {1, "Sea"},      {3, "Peak"},    {4, "Frac"},        {5, "Cliffs"},
    {6, "Erosion"},  {7, "Lakes"},    {8, "Climate"}, {10, "SeaSeed"},    {11, "Mountain"},
    {13, "Volcano"}, {12, "Plateau"}, {14, "Crater"}, {15, "FileOverlay"}};
// Slot of a layer name (case ignored), -1 when it names none.
int SchemeLayerSlot(const char* name);

class CSchemeDM {
 public:
  CSchemeDM() = default;
  // Name, built-in flag and all sixteen entries, slots 2 and 9 included.
  bool CopyFrom(const CSchemeDM* other);

  std::string m_Name = "Unnamed Scheme";
  SSchemeLayer m_Layers[SCHEME_DM_LAYERS];
  bool m_BuiltIn = false;
};

class CContourLine {
 public:
  // true: one line at m_Level; false: a line every m_Interval metres.
  bool m_Single = false;
  float m_Level = 0.0f;
  float m_MinAlt = -1e10f;
  float m_MaxAlt = 1e10f;
  float m_Interval = 100.0f;
  int32_t m_R = 0, m_G = 0, m_B = 0;
  int32_t m_Enabled = 1;
  // 1: r, g, b are added to the pixel's colour (negative darkens).
  int32_t m_Additive = 0;
};

class CSchemeHF {
 public:
  CSchemeHF() = default;
  ~CSchemeHF();
  CSchemeHF(const CSchemeHF&) = delete;
  CSchemeHF& operator=(const CSchemeHF&) = delete;

  // Its flags, and copies of the source's lines in place of its own.
  bool CopyFrom(const CSchemeHF* other);
  // Appends an unnamed contour line and gives it (null on failure).
  CContourLine* AddContourLine();

  CVarList m_ContourLines;  // items of type 322
  bool m_ShowContours = true;
  bool m_GradientColouring = false;
};

// The view's contour rule for one pixel of altitude a with its left, right,
// upper and lower neighbours: the first enabled line whose range holds a and
// whose level (single, or trunc(a / interval) * interval) lies in [0, a] and
// strictly between either neighbour pair colours rgb (replacing or adding,
// clamped to 0..255). False when no line hits.
bool ApplyContourLines(const CSchemeHF& scheme, float a, float left, float right, float up, float down, uint8_t rgb[3]);

// The fields of the XML member forms, in writing order: a design-map
// scheme's own (its sixteen layer lists "Layer0".. follow), a layer's, a
// heightfield scheme's (its "ContourLines" list follows) and a contour
// line's. schemes.ini has keys and rules of its own (SchemeFile.h).
FieldTable<CSchemeDM> SchemeDMFields();
FieldTable<SSchemeLayer> SchemeLayerFields();
FieldTable<CSchemeHF> SchemeHFFields();
FieldTable<CContourLine> ContourLineFields();

template <>
struct VarTypeOf<CSchemeDM> {
  static constexpr VarTypeID value = VarID_SchemeDM;
};
template <>
struct VarTypeOf<CSchemeHF> {
  static constexpr VarTypeID value = VarID_SchemeHF;
};
template <>
struct VarTypeOf<CContourLine> {
  static constexpr VarTypeID value = VarID_ContourLine;
};

}  // namespace vorn
