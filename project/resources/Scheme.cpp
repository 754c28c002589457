#include "project/resources/Scheme.h"

#include <strings.h>
#include <algorithm>
#include <cmath>

namespace vorn {

int SchemeLayerSlot(const char* name) {
  if (!name) return -1;
  for (const auto& n : kSchemeLayerNames)
    if (strcasecmp(n.name, name) == 0) return n.slot;
  return -1;
}

bool CSchemeDM::CopyFrom(const CSchemeDM* other) {
  if (!other) return false;
  if (other == this) return true;
  m_Name = other->m_Name;
  m_BuiltIn = other->m_BuiltIn;
  std::copy(std::begin(other->m_Layers), std::end(other->m_Layers), std::begin(m_Layers));
  return true;
}

CSchemeHF::~CSchemeHF() { m_ContourLines.DeleteAll(); }

bool CSchemeHF::CopyFrom(const CSchemeHF* other) {
  if (!other) return false;
  if (other == this) return true;
  m_ShowContours = other->m_ShowContours;
  m_GradientColouring = other->m_GradientColouring;
  // A copy replaces the lines: copied back over an original, nothing doubles.
  m_ContourLines.DeleteAll();
  bool ok = true;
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
  if (!m_ContourLines.CreateData(VarID_ContourLine, nullptr, &line)) return nullptr;
  return line;
}

namespace {
bool StrictlyBetween(float v, float p, float q) { return v > std::min(p, q) && v < std::max(p, q); }
uint8_t Clamp255(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
}  // namespace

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
      level = std::trunc(a / line->m_Interval) * line->m_Interval;
    }
    if (level < std::min(0.0f, a) || level > std::max(0.0f, a)) continue;
    if (!StrictlyBetween(level, left, right) && !StrictlyBetween(level, up, down)) continue;
    if (line->m_Additive) {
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
