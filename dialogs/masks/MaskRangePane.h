#pragma once
// The mask editor's four range panes without a window: the family table
// (altitude, gradient, water depth, salinity), the values a pane edits, its
// checks with their corrections and messages, and the transfer to and from
// the mask's range rule (the gradient pane shows degrees, the mask stores
// tangents, computed in single precision with p = 3.14159).
#include <string>

#include "core/FieldTable.h"
#include "project/resources/MaskRange.h"

namespace vorn {

class CMaskGen;

enum class EMaskRangeKind { Altitude = 0, Gradient = 1, WaterDepth = 2, Salinity = 3 };

struct SMaskRangeFamily {
  EMaskRangeKind kind;
  const char* tab;
  const char* group;
  bool sliders;  // min and max sliders over 0..limit
  float limit;   // 0: none
};
const SMaskRangeFamily& MaskRangeFamily(EMaskRangeKind kind);
// The range rule of a mask that a pane edits.
MaskRange& MaskRangeOf(CMaskGen& mask, EMaskRangeKind kind);

// The values of one range pane; weighting in per cent.
struct SMaskRangeValues {
  bool minFlag = false, maxFlag = false;
  float min = 0, minRamp = 0, max = 0, maxRamp = 0;
  float weighting = 100;
};
// The pane's values as rows in the order the pane reads them: the flags,
// then minimum, its ramp, maximum, its ramp, weighting.
FieldTable<SMaskRangeValues> MaskRangePaneFields();

// The rule's values as the pane shows them (gradients in degrees).
SMaskRangeValues MaskRangeToPane(EMaskRangeKind kind, const MaskRange& rule);
// The pane's values into the rule (gradients as tangents).
void PaneToMaskRange(EMaskRangeKind kind, const SMaskRangeValues& v, MaskRange& rule);

// The checks in order; the first failure corrects its value, gives its
// message and false. True when nothing had to be corrected.
bool ValidateMaskRange(EMaskRangeKind kind, SMaskRangeValues& v, std::string& message);

// A slider's position: the value truncated and limited to lo..hi.
int MaskSliderPos(float value, int lo, int hi);

}  // namespace vorn
