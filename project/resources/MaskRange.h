#pragma once
// MaskRange: one range rule over a per-pixel terrain value (altitude, slope,
// water depth, salinity), shared by the mask definitions (calc/derived,
// type 344) and the vegetation types (CVegType, type 343). Its list form is
// seven items in this order: "Weighting", "MinFlag", "Min", "MinBevel",
// "MaxFlag", "Max", "MaxBevel".
#include "core/VarList.h"
#include "core/FieldTable.h"

namespace vorn {

struct MaskRange {
  bool MinFlag = false;  // the lower bound is in force
  bool MaxFlag = false;  // the upper bound is in force
  float Min = 0.0f;
  float Max = 0.0f;
  float MinBevel = 0.0f;   // ramp above Min over which the weight rises 0 -> 1
  float MaxBevel = 0.0f;   // ramp below Max over which the weight falls 1 -> 0
  float Weighting = 1.0f;  // 0: neutral (weight 1 everywhere), 1: in full
};

// Resets the rule, then reads the seven items by name in their order; the
// first one missing or of another type ends the read with false, the fields
// not read keeping their reset values. A null list or rule gives false.
bool LoadMaskRange(const CVarList* list, MaskRange* rule);
// Sets the seven items in their order, creating those that are absent; the
// first failure gives false.
bool SaveMaskRange(CVarList* list, const MaskRange* rule);
// The seven items in their order, chained.
FieldTable<MaskRange> MaskRangeFields();

}  // namespace vorn
