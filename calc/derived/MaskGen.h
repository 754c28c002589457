#pragma once
// CMaskGen (variable type 344, "MaskGen"): a mask definition. Four range
// rules over altitude, slope, water depth and salinity, and land-type
// parameter entries giving each attributes code a base weight. Lives in a
// "*.mask.xml" file of the resources' Masks folder, named relative to that
// folder when it lies there; the application reads them all into the
// settings list "Masks" at start-up.
//
// Land-type parameter entry: an unnamed varlist of "CliName" (string),
// "TypeName" (string), "Param" (float), "Flags" (uint; bit 0 exact climate
// name, bit 1 exact land-type name, bit 2 multiply instead of replace).
//
// No lock: a definition belongs to the variable that holds it.
#include <string>

#include "core/TypeIds.h"
#include "core/VarList.h"
#include "project/resources/MaskRange.h"

namespace vorn {

class CResourceLibrary;
class CVar;

class CMaskGen {
 public:
  CMaskGen() = default;
  ~CMaskGen() = default;
  CMaskGen(const CMaskGen&) = delete;
  CMaskGen& operator=(const CMaskGen&) = delete;

  bool CopyTo(CMaskGen* target) const;
  // The variable-tree form: "MaskVer", the four rule lists,
  // "LandTypeParams". LoadVar keeps what the list lacks.
  bool LoadVar(const CVar* var);
  bool SaveVar(CVar* var) const;
  bool LoadFile(const std::string& path);
  bool SaveFile();
  bool SaveFileAs(const std::string& path);

  std::string m_Name;
  CVarList m_LandTypeParams;
  MaskRange m_AltRange;
  MaskRange m_GradRange;
  MaskRange m_WtableRange;
  MaskRange m_SalinRange;
};

template <>
struct VarTypeOf<CMaskGen> {
  static constexpr VarTypeID value = VarID_MaskGen;
};

// The resources' Masks folder; empty without a resources path.
std::string GetMasksFolder();

// The weight a rule gives a value: 0..1 under the bounds and ramps, scaled
// towards 1 by (1 - Weighting).
float GetRangeWeight(const MaskRange* rule, float x);

// Registers type 344 with the variable factory and installs the reader of
// the mask files into the library, so that LoadMasks fills "Masks".
bool InstallMaskGen(CResourceLibrary* library);
// The registered functions whose names begin with prefix
// ("classes.maskgen.", "calc.MaskGen.").
bool RegisterMaskGenFunctions(const char* prefix);

}  // namespace vorn
