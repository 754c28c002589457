/*
 * Defines the display schemes' field tables, their deep copies and the test that colours a point
 * lying on a contour line. Each table row ties a stored name to a member and a default, and
 * copying, saving and loading all go through these tables. ApplyContourLines uses the lines a
 * CSchemeHF holds and changes nothing but the colour passed in.
 */
#include "project/resources/Scheme.h"

#include <strings.h>
#include <algorithm>
#include <cmath>

namespace vorn {

// Case is ignored and the first match wins. Callers must check for -1 before using the result as
// an index.
int SchemeLayerSlot(const char* name) {
  if (!name) return -1;
  for (const auto& n : kSchemeLayerNames)
    if (strcasecmp(n.name, name) == 0) return n.slot;
  return -1;
}

// Each table is made on first use, so that no other unit's start-up sees it
// unmade.
FieldTable<CSchemeDM> SchemeDMFields() {
  static const SField<CSchemeDM> kRows[] = {
      {"Name", &CSchemeDM::m_Name, "Unnamed Scheme"},
      {"BuiltIn", &CSchemeDM::m_BuiltIn, false},
  };
  return kRows;
}

FieldTable<SSchemeLayer> SchemeLayerFields() {
  using SL = SSchemeLayer;
  static const SField<SL> kRows[] = {
      {"SchemeID", &SL::schemeId, int32_t(0)},       {"r", &SL::r, int32_t(0)},
      {"g", &SL::g, int32_t(0)},                     {"b", &SL::b, int32_t(0)},
      {"LogPalette", &SL::logPalette, false},        {"TextFlag", &SL::textFlag, false},
      {"TextPriority", &SL::textPriority, int32_t(0)}, {"OverlayMode", &SL::overlayMode, int32_t(0)},
  };
  return kRows;
}

FieldTable<CSchemeHF> SchemeHFFields() {
  static const SField<CSchemeHF> kRows[] = {
      {"ShowContours", &CSchemeHF::m_ShowContours, true},
      {"GradientColouring", &CSchemeHF::m_GradientColouring, false},
  };
  return kRows;
}

FieldTable<CContourLine> ContourLineFields() {
  using CL = CContourLine;
  // With these defaults a line repeats every 100 units in black, and its limits shut out no
  // ordinary altitude.
  static const SField<CL> kRows[] = {
      {"Single", &CL::m_Single, false},         {"Level", &CL::m_Level, 0.0f},
      {"MinAlt", &CL::m_MinAlt, -1e10f},        {"MaxAlt", &CL::m_MaxAlt, 1e10f},
      {"Interval", &CL::m_Interval, 100.0f},    {"r", &CL::m_R, int32_t(0)},
      {"g", &CL::m_G, int32_t(0)},              {"b", &CL::m_B, int32_t(0)},
      {"Enabled", &CL::m_Enabled, int32_t(1)},  {"Additive", &CL::m_Additive, int32_t(0)},
  };
  return kRows;
}

bool CSchemeDM::CopyFrom(const CSchemeDM* other) {
  if (!other) return false;
  if (other == this) return true;
  CopyFields(SchemeDMFields(), *other, *this);
  for (int slot = 0; slot < SCHEME_DM_LAYERS; ++slot)
    CopyFields(SchemeLayerFields(), other->m_Layers[slot], m_Layers[slot]);
  return true;
}

CSchemeHF::~CSchemeHF() { m_ContourLines.DeleteAll(); }

bool CSchemeHF::CopyFrom(const CSchemeHF* other) {
  if (!other) return false;
  if (other == this) return true;
  CopyFields(SchemeHFFields(), *other, *this);
  // A copy replaces the lines: copied back over an original, nothing doubles.
  m_ContourLines.DeleteAll();
  bool ok = true;
  // A line that cannot be copied makes the result false, but the lines after it are still copied.
  for (CVar* line : other->m_ContourLines) {
    CVar* copy = nullptr;
    if (!line->CopyTo(&copy)) {
      ok = false;
      continue;
    }
    if (!m_ContourLines.Add(copy)) delete copy;
  }
  return ok;
}

CContourLine* CSchemeHF::AddContourLine() {
  CContourLine* line = nullptr;
  // The list keeps the new line and deletes it with the others; the caller only fills it in.
  if (!m_ContourLines.CreateData(VarID_ContourLine, nullptr, &line)) return nullptr;
  return line;
}

namespace {
bool StrictlyBetween(float v, float p, float q) { return v > std::min(p, q) && v < std::max(p, q); }
uint8_t Clamp255(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
}  // namespace

// Tests the point's altitude a and its four neighbours against the lines in list order. The first
// line that passes colours the point and ends the search, so order decides where lines overlap; on
// false rgb is untouched.
bool ApplyContourLines(const CSchemeHF& scheme, float a, float left, float right, float up, float down,
                       uint8_t rgb[3]) {
  for (CVar* v : scheme.m_ContourLines) {
    const CContourLine* line = v->As<CContourLine>();
    if (!line || !line->m_Enabled) continue;
    if (a < line->m_MinAlt || a > line->m_MaxAlt) continue;
    float level;
    if (line->m_Single) {
      level = line->m_Level;
    } else {
      // A zero interval has no lines (it would divide by zero).
      if (!(line->m_Interval > 0.0f)) continue;
      // Rounds towards zero to the nearest multiple: with an interval of 100, 250 gives 200 and
      // -250 gives -200.
      level = std::trunc(a / line->m_Interval) * line->m_Interval;
    }
    // The level must lie between zero and a, ends included. At a = 250 a single line at 300 is
    // skipped, though one at 200 goes on to the next test.
    if (level < std::min(0.0f, a) || level > std::max(0.0f, a)) continue;
    // One crossing is enough, across or up and down. With level 200, neighbours at 190 and 260
    // count, but 200 and 260 do not, because a neighbour exactly on the level is no crossing.
    if (!StrictlyBetween(level, left, right) && !StrictlyBetween(level, up, down)) continue;
    if (line->m_Additive) {
      // The sum is made in int and then clamped, so 200 + 100 gives 255 instead of wrapping to 44,
      // and a negative component darkens down to 0 at most.
      rgb[0] = Clamp255(rgb[0] + line->m_R);
      rgb[1] = Clamp255(rgb[1] + line->m_G);
      rgb[2] = Clamp255(rgb[2] + line->m_B);
    } else {
      rgb[0] = Clamp255(line->m_R);
      rgb[1] = Clamp255(line->m_G);
      rgb[2] = Clamp255(line->m_B);
    }
    return true;
  }
  return false;
}

}  // namespace vorn
