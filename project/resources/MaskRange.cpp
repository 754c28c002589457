#include "project/resources/MaskRange.h"

namespace vorn {

bool LoadMaskRange(const CVarList* l, MaskRange* r) {
  if (!l || !r) return false;
  *r = MaskRange();
  return l->GetValueA("Weighting", r->Weighting) && l->GetValueA("MinFlag", r->MinFlag) &&
         l->GetValueA("Min", r->Min) && l->GetValueA("MinBevel", r->MinBevel) && l->GetValueA("MaxFlag", r->MaxFlag) &&
         l->GetValueA("Max", r->Max) && l->GetValueA("MaxBevel", r->MaxBevel);
}

bool SaveMaskRange(CVarList* l, const MaskRange* r) {
  if (!l || !r) return false;
  return l->SetValueA("Weighting", r->Weighting) && l->SetValueA("MinFlag", r->MinFlag) &&
         l->SetValueA("Min", r->Min) && l->SetValueA("MinBevel", r->MinBevel) && l->SetValueA("MaxFlag", r->MaxFlag) &&
         l->SetValueA("Max", r->Max) && l->SetValueA("MaxBevel", r->MaxBevel);
}

}  // namespace vorn
