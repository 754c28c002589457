#pragma once
// The mask editor's rules without a window: the name OK saves under, the
// land-type rules of the fifth pane (rows, buttons, what the selector shows
// and stores) and the selector's climate and land-type matches.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class CMaskGen;
class CVarList;

// ---- Saving ----
// The name OK saves under: a last path element whose extension (after its
// first '.') is not "mask.xml" in any case becomes "<before the dot>.mask.xml".
std::string MaskSaveName(const std::string& name);
// The file a mask name stands for: absolute as it is, else in the masks folder.
std::string MaskFilePath(const std::string& name);

// ---- Land-type rules (CMaskEditPane5_dlg) ----
enum : uint32_t { kMaskExactClimate = 1, kMaskExactType = 2, kMaskMultiply = 4 };

struct SLandTypeRule {
  std::string climate, landType;
  float weight = 1.0f;  // a fraction
  uint32_t flags = 0;
};
using LandTypeRow = std::array<std::string, 4>;

// Rows for the list, in order; an entry that is not a list reports
// "CMaskEditPane5_dlg::PrepareTypeList error:\r\n - cannot get AlphaEntry"
// and ends the rows there (false).
bool LandTypeRows(const CVarList& params, std::vector<LandTypeRow>& rows);
LandTypeRow LandTypeRowText(const SLandTypeRule& rule);
// Reads entry i by index (missing items: empty, 0, 0); false when it is no list.
bool ReadLandTypeRule(const CVarList& params, int i, SLandTypeRule& rule);
// Writes the four items by name into entry i.
bool WriteLandTypeRule(CVarList& params, int i, const SLandTypeRule& rule);
// Appends an entry; reports "CMaskEditPane5_dlg::OnBnClickedNewButton
// error:\r\n - cannot create mask item" on failure.
bool AppendLandTypeRule(CVarList& params, const SLandTypeRule& rule);
// Moves entry from to to; false when either is out of range.
bool MoveLandTypeRule(CVarList& params, int from, int to);

struct SLandTypeButtons {
  bool edit = false, del = false, up = false, down = false;
  bool operator==(const SLandTypeButtons&) const = default;
};
SLandTypeButtons LandTypeButtons(int selection, int count);

// ---- The selector (CMaskTypeSel_dlg) ----
struct SMaskTypeSel {
  std::string climate, landType;
  bool exactClimate = false, exactType = false;
  float weighting = 100;  // per cent
  int mode = 0;           // 0 "Replace", 1 "Multiply"
};
// What Edit shows for a rule: an empty non-exact name as "*".
SMaskTypeSel SelectorFromRule(const SLandTypeRule& rule);
// What OK stores. editing: a non-exact "*" becomes empty again (New keeps it).
SLandTypeRule RuleFromSelector(const SMaskTypeSel& sel, bool editing);
// OK's weighting check; corrects and gives the message on failure.
bool CheckSelectorWeighting(float& weighting, std::string& message);
// Weighting typed: the text read as a whole number (37.9 -> 37); false and
// unchanged for no number.
bool ReadWholeWeighting(const std::string& text, float& weighting);

// The application's climate names, in list order.
std::vector<std::string> MaskClimateNames();
// The land types (from index 1) of the climate of exactly that name.
std::vector<std::string> MaskLandTypeNames(const std::string& climate);
bool IsClimateName(const std::string& name);
bool IsLandTypeName(const std::string& climate, const std::string& landType);

}  // namespace vorn
