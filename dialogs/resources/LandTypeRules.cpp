/*
 * Converts between a land type's stored values and what its editor shows, and manages the
 * application materials it refers to. Number text passes IsLandTypeNumberText before
 * ParseLandTypeNumber converts it, and the altitude and noise functions come in pairs that undo
 * each other. The material functions reach the list through the application and hold the settings
 * tree's lock while they walk it themselves. CopyApplicationMaterial adds its copy to the
 * application at once, so a cancelled copy has to be taken out with DeleteApplicationMaterial.
 */
#include "dialogs/resources/LandTypeRules.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "app/VornApp.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "dialogs/resources/ClimateRules.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceLibrary.h"

namespace vorn {

int LandTypeSliderPos(double v, double lo, double hi) {
  // An empty or reversed range gives 0 and avoids a division by zero.
  if (hi <= lo) return 0;
  // Truncated, not rounded: 0.5 over 0..2 gives 25, and 0.999 over 0..1 gives 99. The limits are
  // applied while the value is still a double, so a far-off value cannot overflow the int.
  const double p = std::trunc((v - lo) * 100.0 / (hi - lo));
  return p < 0 ? 0 : p > 100 ? 100 : int(p);
}

// Position 25 over 0..2 gives 0.5. A value sent through LandTypeSliderPos and back may come out
// lower, since the position drops the fraction.
double LandTypeSliderValue(int pos, double lo, double hi) { return lo + pos / 100.0 * (hi - lo); }

std::string FormatLandTypeNumber(double x) {
  // Zero is taken out first; the smallest band would print it as "0.000e+00".
  if (x == 0) return "0";
  const double a = std::fabs(x);
  // The band is chosen before rounding: 56.789 prints "56.79" and 12000 prints "1.200e+04", but
  // 9.9999 stays in the band below 10 and prints "10.000".
  const char* fmt = a < 0.001 ? "%.3e" : a < 10 ? "%.3f" : a < 100 ? "%.2f" : a < 1000 ? "%.1f" : a < 10000 ? "%.0f" : "%.3e";
  return StrFormat(fmt, x);
}

namespace {
// The casts matter because std::isspace is undefined for negative char values. A text of blanks
// only gives an empty string.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}
}  // namespace

// Checks characters and their order only; size is left to the parser. A lone "." passes, while
// "1.e5" fails because the exponent needs a digit directly before it.
bool IsLandTypeNumberText(const std::string& text) {
  const std::string t = Trim(text);
  bool dot = false, exp = false, digit = false;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digit = true;
    } else if (c == '+' || c == '-') {
      // The test i != 0 comes first, so t[i - 1] is not read for the first character.
      if (i != 0 && t[i - 1] != 'e' && t[i - 1] != 'E') return false;
    } else if (c == '.') {
      if (dot || exp) return false;
      dot = true;
    } else if (c == 'e' || c == 'E') {
      if (exp || i == 0 || !std::isdigit(static_cast<unsigned char>(t[i - 1]))) return false;
      exp = true;
    } else {
      return false;
    }
  }
  // A sign or an exponent needs digits after it ("5-", "1e").
  if (!t.empty() && !std::isdigit(static_cast<unsigned char>(t.back())) && t.back() != '.') return false;
  (void)digit;
  return true;
}

bool ParseLandTypeNumber(const std::string& text, bool noNegative, double& value) {
  if (!IsLandTypeNumberText(text)) return false;
  std::string t = Trim(text);
  double v = 0;
  if (!t.empty()) {
    // std::from_chars does not accept a leading plus sign, though the text check does.
    if (t[0] == '+') t.erase(0, 1);
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be consumed, and the error code also catches numbers too large for a
    // double, such as "1e999".
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
      // A lone dot passes the text check but holds no digits for from_chars, so it is read as 0
      // here.
      if (t == ".") v = 0;
      else return false;
    }
  }
  if (noNegative && v < 0) return false;
  value = v;
  return true;
}

// Invalid text is white on red whatever the stored value is. Otherwise the sign decides: grey on
// white for zero, black on pale green for positive, black on pale red for negative.
SEditColours LandTypeEditColours(bool valid, double stored) {
  if (!valid) return {0xFFFFFF, 0xFF0000};
  if (stored == 0) return {0x969696, 0xFFFFFF};
  return stored > 0 ? SEditColours{0x000000, 0xE6FFE6} : SEditColours{0x000000, 0xFFE6E6};
}

// The inner altitudes are the limits and the ramps are the distances to the outer ones. Stored
// 100, 150, 900, 1000 (MinAlt1, MinAlt2, MaxAlt1, MaxAlt2) gives limits 150 and 900 with ramps 50
// and 100. The differences are taken in double precision.
SAltitudeEdits AltitudeEditsOf(const CLandType& lt) {
  SAltitudeEdits e;
  e.minLimit = lt.m_MinAlt2;
  e.maxLimit = lt.m_MaxAlt1;
  e.minRamp = double(lt.m_MinAlt2) - lt.m_MinAlt1;
  e.maxRamp = double(lt.m_MaxAlt2) - lt.m_MaxAlt1;
  return e;
}

// Inverse of AltitudeEditsOf: limit 150 with ramp 50 stores 150 and 100, and a ramp of 0 makes
// both altitudes equal.
void StoreAltitudeEdits(const SAltitudeEdits& e, CLandType& lt) {
  lt.m_MinAlt2 = float(e.minLimit);
  lt.m_MaxAlt1 = float(e.maxLimit);
  lt.m_MinAlt1 = float(e.minLimit - e.minRamp);
  lt.m_MaxAlt2 = float(e.maxLimit + e.maxRamp);
}

// StoreNoiseList finds the values by these same names, so a name or value type changed here must
// be changed there as well.
void NoiseListOf(const CLandType& lt, CVarList& list) {
  list.DeleteAll();
  list.AddValueT<float>("RandAmp", lt.m_RandAmp);
  list.AddValueT<float>("Perlin1.Amp", lt.m_Noise1Amp);
  list.AddValueT<float>("Perlin1.Freq", lt.m_Noise1Freq);
  list.AddValueT<int32_t>("Perlin1.nOct", lt.m_Noise1Oct);
  list.AddValueT<float>("Perlin2.Amp", lt.m_Noise2Amp);
  list.AddValueT<float>("Perlin2.Freq", lt.m_Noise2Freq);
  list.AddValueT<int32_t>("Perlin2.nOct", lt.m_Noise2Oct);
  list.AddValueT<int32_t>("PerlinKey", lt.m_RandKey);
}

void StoreNoiseList(const CVarList& list, CLandType& lt) {
  list.GetValueA("RandAmp", lt.m_RandAmp);
  list.GetValueA("Perlin1.Amp", lt.m_Noise1Amp);
  list.GetValueA("Perlin1.Freq", lt.m_Noise1Freq);
  list.GetValueA("Perlin1.nOct", lt.m_Noise1Oct);
  list.GetValueA("Perlin2.Amp", lt.m_Noise2Amp);
  list.GetValueA("Perlin2.Freq", lt.m_Noise2Freq);
  list.GetValueA("Perlin2.nOct", lt.m_Noise2Oct);
  list.GetValueA("PerlinKey", lt.m_RandKey);
}

// Names are compared without case: for "Rock", an existing "rock_2" leads to "Rock_3". The name is
// not reserved, and the lock ends with the call.
bool UniqueMaterialCopyName(const std::string& name, std::string& unique) {
  CVornApp* app = GetVornApp();
  CVarList* list = nullptr;
  if (!app || !app->GetMaterialList(&list) || !list) return false;
  CSettingsTree::CLock lock(app->Settings());
  for (int k = 2; k <= 999; ++k) {
    const std::string candidate = StrFormat("%s_%d", name.c_str(), k);
    bool taken = false;
    for (int i = 0; i < list->GetCount() && !taken; ++i) {
      CMaterial* m = nullptr;
      taken = list->GetDataI(i, VarID_Material, &m) && m && EqualNoCaseUtf8(m->m_Name, candidate);
    }
    if (!taken) {
      unique = candidate;
      return true;
    }
  }
  return false;
}

std::vector<std::string> LandTypeMaterialRows(const std::string& materialName, int& selected) {
  std::vector<std::string> rows{kNoMaterialRow};
  selected = 0;
  CVornApp* app = GetVornApp();
  CVarList* list = nullptr;
  if (!app || !app->GetMaterialList(&list) || !list) return rows;
  CSettingsTree::CLock lock(app->Settings());
  for (int i = 0; i < list->GetCount(); ++i) {
    CMaterial* m = nullptr;
    if (!list->GetDataI(i, VarID_Material, &m) || !m) continue;
    rows.push_back(m->m_Name);
    // Row 0 doubles as "not found yet", so the first match is kept. The row comes from rows.size()
    // because skipped items make it differ from the list index.
    if (selected == 0 && m->m_Name == materialName) selected = int(rows.size()) - 1;
  }
  return rows;
}

CMaterial* CopyApplicationMaterial(const std::string& name) {
  CVornApp* app = GetVornApp();
  CMaterial* source = nullptr;
  if (!app || !app->GetMaterialByName(name.c_str(), &source) || !source) return nullptr;
  std::string unique;
  // The name is settled before the material is created, so running out of names leaves no
  // half-made entry in the list.
  if (!UniqueMaterialCopyName(name, unique)) {
    ReportError("CLandTypePane3_dlg::OnBnClickedMatcopyButton error:\r\n - cannot get unique material name");
    return nullptr;
  }
  CMaterial* made = nullptr;
  if (!app->CreateMaterial(&made) || !made) {
    ReportError("CLandTypePane3_dlg::OnBnClickedMatcopyButton error:\r\n - cannot create material");
    return nullptr;
  }
  source->CopyTo(made);
  // Name and file name are set after the copy, so that the source's values cannot end up in them.
  // Without a file name the copy does not claim the source's file.
  made->m_Name = unique;
  made->m_FileName.clear();
  return made;
}

void DeleteApplicationMaterial(const CMaterial* material) {
  CVornApp* app = GetVornApp();
  CResourceLibrary* lib = app ? app->Resources() : nullptr;
  if (lib && material) lib->DeleteMaterial(material);
}

void SaveAllMaterialFiles(const char* where) {
  CVornApp* app = GetVornApp();
  if (!app) return;
  for (int i = 0; i < app->GetMaterialCount(); ++i) {
    CMaterial* m = nullptr;
    if (app->GetMaterial(i, &m) && m && !m->SaveMaterialFile())
      ReportError(StrFormat("%s error:\r\n - cannot save material file", where));
  }
  app->SaveMaterialIni();
}

}  // namespace vorn
