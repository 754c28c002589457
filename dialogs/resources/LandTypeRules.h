#pragma once
// What the land-type editor decides without a window: the slider mapping of
// the coefficients, the number display and parser of the Parameters edits
// and their colours, the altitude limit and ramp form of the stored
// altitudes, the noise list, and the unique name of a copied material.
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class CLandType;
class CMaterial;
class CVarList;

inline constexpr const char kNoMaterialRow[] = "[None selected]";

// Slider position 0 to 100 of a value over lo..hi, and back.
int LandTypeSliderPos(double v, double lo, double hi);
double LandTypeSliderValue(int pos, double lo, double hi);

// "0"; else by |x|: below 0.001 "%.3e", below 10 "%.3f", below 100 "%.2f",
// below 1000 "%.1f", below 10000 "%.0f", else "%.3e".
std::string FormatLandTypeNumber(double x);

// Blanks trimmed; digits, a sign first or right after E/e, at most one '.'
// (none after the exponent), at most one E/e after a digit. Empty is valid.
bool IsLandTypeNumberText(const std::string& text);
// The edit's number: false (value untouched) for an invalid text and, with
// noNegative, for a negative number; "" reads as 0.
bool ParseLandTypeNumber(const std::string& text, bool noNegative, double& value);

// Edit colours as 0xRRGGBB.
struct SEditColours {
  uint32_t text, back;
};
SEditColours LandTypeEditColours(bool valid, double stored);

// The Parameters pane's altitude edits: limits and ramps.
struct SAltitudeEdits {
  double minLimit = 0, maxLimit = 0, minRamp = 0, maxRamp = 0;
};
SAltitudeEdits AltitudeEditsOf(const CLandType& lt);
void StoreAltitudeEdits(const SAltitudeEdits& e, CLandType& lt);

// The noise settings as the tree editor shows them, and back.
void NoiseListOf(const CLandType& lt, CVarList& list);
void StoreNoiseList(const CVarList& list, CLandType& lt);

// The first "%s_%d" (2 to 999) that no application material bears; false
// when all are taken.
bool UniqueMaterialCopyName(const std::string& name, std::string& unique);

// The Appearance pane's material list: "[None selected]", then every
// application material; the row of the land type's material (exact name),
// else 0.
std::vector<std::string> LandTypeMaterialRows(const std::string& materialName, int& selected);

// "Copy": a new application material copied from the named one, named by
// UniqueMaterialCopyName, without a file name; null with the
// "CLandTypePane3_dlg::OnBnClickedMatcopyButton error" messages.
CMaterial* CopyApplicationMaterial(const std::string& name);
// Removes an application material again (a cancelled copy).
void DeleteApplicationMaterial(const CMaterial* material);
// After the material manager's OK: every material's file, then the material
// index; each failing file reported with where's message, the rest saved.
void SaveAllMaterialFiles(const char* where);

}  // namespace vorn
