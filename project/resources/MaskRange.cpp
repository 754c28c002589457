/*
 * Reads and writes a MaskRange as named list items, with one field table serving both directions.
 */
#include "project/resources/MaskRange.h"

#include <algorithm>

namespace vorn {

// Made on first use, so that no other unit's start-up sees it unmade.
FieldTable<MaskRange> MaskRangeFields() {
  using MR = MaskRange;
  static const SField<MR> kMaskRangeFields[] = {
      {"Weighting", &MR::Weighting, 1.0f, kFieldChain}, {"MinFlag", &MR::MinFlag, false, kFieldChain},
      {"Min", &MR::Min, 0.0f, kFieldChain},             {"MinBevel", &MR::MinBevel, 0.0f, kFieldChain},
      {"MaxFlag", &MR::MaxFlag, false, kFieldChain},    {"Max", &MR::Max, 0.0f, kFieldChain},
      {"MaxBevel", &MR::MaxBevel, 0.0f, kFieldChain},
  };
  return kMaskRangeFields;
}

// With a null argument *r stays as it was; otherwise it is reset first, so no old values survive a
// partial read.
bool LoadMaskRange(const CVarList* l, MaskRange* r) {
  if (!l || !r) return false;
  *r = MaskRange();
  const FieldTable<MaskRange> fields = MaskRangeFields();
  const SFieldsRead read = ReadFields(fields, *l, *r);
  // True only if every row of the table was found; one missing item gives false.
  return std::find(read.rows.begin(), read.rows.end(), false) == read.rows.end();
}

bool SaveMaskRange(CVarList* l, const MaskRange* r) { return l && r && SetFields(MaskRangeFields(), *r, *l); }

}  // namespace vorn
