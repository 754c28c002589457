#pragma once
// Mask maps: one BYTE map per definition (a mask definition or a
// vegetation type), of the attributes map's size and tiling, whose pixel is
// 255 x the base weight of the pixel's attributes code (from the
// definition's land-type entries) x the weights of its four range rules at
// the pixel's altitude, slope, water depth and salinity.
//
// calc_MaskGen_ProcessList runs a job list (items: varlists of a MaskGen
// and an hvar to a map variable); calc_VM_GenMasks makes "VegMask-<name>"
// for each type of the project's "VM.TypeList". Both run on the caller's
// thread, take no busy flag, and walk the attributes map in blocks of its
// own tiling (512 when flat) with the row spans of the maps.
#include <cstdint>
#include <vector>

#include "project/resources/MaskRange.h"

namespace vorn {

class CCalcRun;
class CMapGroup;
class CMapWrap;
class CVarList;

bool calc_MaskGen_ProcessList(CVarList* list);
bool calc_VM_GenMasks();

// Registers the rows whose names begin with prefix ("calc.MaskGen.",
// "calc.VM.").
bool RegisterMaskMapFunctions(const char* prefix);

// ---- The shared engine (for the two callers and their tests) ----

// Attributes-map pixels per heightfield pixel along each axis: the project
// setting "AM.AM_in_HF" where present (at least 1), else the ratio of the
// two maps' sizes, which must be one whole number on both axes. False when
// neither gives one.
bool AttributesPerHeightfieldPixel(const CMapGroup& group, const CMapWrap& am, const CMapWrap& hf, int& ratio);

// What one mask is made of.
struct SMaskSource {
  const CVarList* params = nullptr;  // land-type entries
  const MaskRange* rules[4] = {};    // altitude, slope, water depth, salinity
};

// The base weight of each of the 65536 attributes codes.
bool MaskBuildWeights(CCalcRun& run, const CVarList* params, std::vector<float>& weights, bool vegTexts);
// The mask pixel of a product (cut toward zero, clamped to 0..255).
inline uint8_t MaskPixel(float w) {
  const float v = w * 255.0f;
  return v >= 255.0f ? 255 : (v > 0.0f ? uint8_t(v) : 0);
}

}  // namespace vorn
