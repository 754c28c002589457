/*
 * Translates mask land-type rules between their stored form, the list rows and the selector's
 * fields, and settles mask file names. A stored rule is a nested list of four items, read by
 * position but rewritten by name, so the order in which a new entry is filled matters. Weights are
 * fractions in storage and per cent in the selector, while the exact-match and multiply choices
 * are packed into one flags value. The name lookups go to the running application's climates and
 * find nothing when there is none.
 */
#include "dialogs/masks/MaskEditRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "app/VornApp.h"
#include "calc/derived/MaskGen.h"
#include "core/Report.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"

namespace vorn {

std::string MaskSaveName(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // Searching from the last path element keeps dots in folder names out of it. "a.b/hills.v2.xml"
  // has the extension "v2.xml" and becomes "a.b/hills.mask.xml"; a name without a dot is kept
  // whole and extended.
  const size_t dot = name.find('.', start);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (strcasecmp(ext.c_str(), "mask.xml") == 0) return name;
  return name.substr(0, dot) + ".mask.xml";
}

std::string MaskFilePath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  const std::string folder = GetMasksFolder();
  // Without a masks folder the relative name is returned unchanged, not turned into a path from
  // the root.
  return folder.empty() ? name : folder + "/" + name;
}

bool ReadLandTypeRule(const CVarList& params, int i, SLandTypeRule& rule) {
  const CVar* entry = params.At(i);
  const CVarList* list = entry ? entry->As<CVarList>() : nullptr;
  if (!list) return false;
  rule = SLandTypeRule{};
  // The struct starts at a weight of 1, but an entry lacking its third item must read as 0.
  rule.weight = 0.0f;
  // Positions 0 to 3 match the order in which AppendLandTypeRule adds the items; changing one side
  // alone would mix up the fields.
  if (const CVar* v = list->At(0)) v->Get(rule.climate);
  if (const CVar* v = list->At(1)) v->Get(rule.landType);
  if (const CVar* v = list->At(2)) v->Get(rule.weight);
  if (const CVar* v = list->At(3)) v->Get(rule.flags);
  return true;
}

LandTypeRow LandTypeRowText(const SLandTypeRule& r) {
  char value[32];
  std::snprintf(value, sizeof value, "%.0f%%", double(r.weight * 100.0f));
  // A trailing "*" marks a name that need not match exactly: "Alp" shows as "Alp*", and an empty
  // name as a bare "*".
  return {(r.flags & kMaskExactClimate) ? r.climate : r.climate + "*",
          (r.flags & kMaskExactType) ? r.landType : r.landType + "*", value,
          (r.flags & kMaskMultiply) ? "Multply" : "Replace"};
}

bool LandTypeRows(const CVarList& params, std::vector<LandTypeRow>& rows) {
  rows.clear();
  for (int i = 0; i < params.GetCount(); ++i) {
    SLandTypeRule r;
    if (!ReadLandTypeRule(params, i, r)) {
      // Rows gathered before the bad entry stay in the vector, so a caller has to look at the
      // result to know the list is incomplete.
      ReportError("CMaskEditPane5_dlg::PrepareTypeList error:\r\n - cannot get AlphaEntry");
      return false;
    }
    rows.push_back(LandTypeRowText(r));
  }
  return true;
}

bool WriteLandTypeRule(CVarList& params, int i, const SLandTypeRule& r) {
  CVar* entry = params.At(i);
  CVarList* list = entry ? entry->As<CVarList>() : nullptr;
  if (!list) return false;
  // Writing stops at the first item that fails, so after false the earlier items may already hold
  // new values.
  return list->SetValueA("CliName", r.climate) && list->SetValueA("TypeName", r.landType) &&
         list->SetValueA("Param", r.weight) && list->SetValueA("Flags", r.flags);
}

bool AppendLandTypeRule(CVarList& params, const SLandTypeRule& r) {
  CVar* var = nullptr;
  // Entries get an empty name because they are addressed by index throughout.
  if (!params.CreateUnchecked(VarID_varlist, "", &var) || !var || !var->As<CVarList>()) {
    ReportError("CMaskEditPane5_dlg::OnBnClickedNewButton error:\r\n - cannot create mask item");
    return false;
  }
  CVarList* list = var->As<CVarList>();
  const bool ok = list->AddValueT("CliName", r.climate) && list->AddValueT("TypeName", r.landType) &&
                  list->AddValueT("Param", r.weight) && list->AddValueT("Flags", r.flags);
  if (!ok) {
    // Takes the half-filled entry out again; it is the last one, having just been appended.
    params.DeleteItemI(params.GetCount() - 1);
    ReportError("CMaskEditPane5_dlg::OnBnClickedNewButton error:\r\n - cannot create mask item");
  }
  return ok;
}

bool MoveLandTypeRule(CVarList& params, int from, int to) {
  const int n = params.GetCount();
  // Equal positions also give false, as there is nothing to move.
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
  return params.Sort(from, to);
}

// -1 means no selection. With three rows, row 0 can only go down, row 2 only up, and row 1 both
// ways.
SLandTypeButtons LandTypeButtons(int s, int n) {
  SLandTypeButtons b;
  b.edit = b.del = s != -1;
  b.up = s >= 1;
  b.down = s != -1 && s < n - 1;
  return b;
}

SMaskTypeSel SelectorFromRule(const SLandTypeRule& r) {
  SMaskTypeSel s;
  s.exactClimate = (r.flags & kMaskExactClimate) != 0;
  s.exactType = (r.flags & kMaskExactType) != 0;
  // Only a non-exact empty name turns into "*"; an exact one stays empty, so the two cases remain
  // distinct on screen.
  s.climate = !s.exactClimate && r.climate.empty() ? "*" : r.climate;
  s.landType = !s.exactType && r.landType.empty() ? "*" : r.landType;
  s.weighting = r.weight * 100.0f;
  s.mode = (r.flags & kMaskMultiply) ? 1 : 0;
  return s;
}

SLandTypeRule RuleFromSelector(const SMaskTypeSel& s, bool editing) {
  SLandTypeRule r;
  r.flags = (s.exactClimate ? uint32_t(kMaskExactClimate) : 0u) | (s.exactType ? uint32_t(kMaskExactType) : 0u) |
            (s.mode == 1 ? uint32_t(kMaskMultiply) : 0u);
  // Undoes the "*" that SelectorFromRule put in for an empty name, so opening and confirming a
  // rule leaves its stored name as it was.
  r.climate = editing && !s.exactClimate && s.climate == "*" ? std::string() : s.climate;
  r.landType = editing && !s.exactType && s.landType == "*" ? std::string() : s.landType;
  r.weight = s.weighting / 100.0f;
  return r;
}

// The result is false even though the value has been corrected, so the message can be shown and
// the limit appears in the field: 120 becomes 100.
bool CheckSelectorWeighting(float& w, std::string& message) {
  if (w < 0) {
    w = 0;
    message = "Weighting must be 0 or greater!";
    return false;
  }
  if (w > 100) {
    w = 100;
    message = "Weighting must be 100 or lower!";
    return false;
  }
  return true;
}

bool ReadWholeWeighting(const std::string& text, float& weighting) {
  const char* s = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  // No characters consumed means no number; "inf" and "nan" are refused too. Text after the number
  // is ignored, so "37.9%" gives 37. The 0 to 100 limits are left to CheckSelectorWeighting.
  if (end == s || !std::isfinite(v)) return false;
  weighting = float(std::trunc(v));
  return true;
}

namespace {

// Gives the first climate whose name matches including case, or null when no application runs or
// none matches.
CClimate* ClimateNamed(const std::string& name) {
  CVornApp* app = GetVornApp();
  if (!app) return nullptr;
  for (int i = 0; i < app->GetClimateCount(); ++i) {
    CClimate* c = nullptr;
    if (app->GetClimate(i, &c) && c && c->m_Name == name) return c;
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> MaskClimateNames() {
  std::vector<std::string> names;
  CVornApp* app = GetVornApp();
  if (!app) return names;
  for (int i = 0; i < app->GetClimateCount(); ++i) {
    CClimate* c = nullptr;
    // Unreadable climates are skipped, so a position in this list need not equal the climate's
    // index in the application.
    if (app->GetClimate(i, &c) && c) names.push_back(c->m_Name);
  }
  return names;
}

std::vector<std::string> MaskLandTypeNames(const std::string& climate) {
  std::vector<std::string> names;
  const CClimate* c = ClimateNamed(climate);
  if (!c) return names;
  // Index 0 is left out of the choice, so IsLandTypeName, which searches this list, does not
  // accept that entry on its own account.
  for (int i = 1; i < c->GetLandTypeCount(); ++i) {
    CLandType* lt = nullptr;
    if (c->GetLandType(i, &lt) && lt) names.push_back(lt->m_Name);
  }
  return names;
}

bool IsClimateName(const std::string& name) { return ClimateNamed(name) != nullptr; }

bool IsLandTypeName(const std::string& climate, const std::string& landType) {
  const std::vector<std::string> names = MaskLandTypeNames(climate);
  return std::find(names.begin(), names.end(), landType) != names.end();
}

}  // namespace vorn
