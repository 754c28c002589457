#pragma once
// CVegType (type 343): a kind of plant cover and the ranges of altitude,
// slope, water table and salinity in which it grows; read from "veg.xml"
// files (the program writes none).
#include <string>

#include "core/TypeIds.h"
#include "core/VarList.h"

namespace vorn {

// A range rule (also used by the mask rules).
struct SRangeRule {
  bool minFlag = false;
  bool maxFlag = false;
  float min = 0.0f;
  float max = 0.0f;
  float minBevel = 0.0f;
  float maxBevel = 0.0f;
  float weighting = 1.0f;
};

class CVegType {
 public:
  CVegType() = default;
  CVegType(const CVegType&) = delete;
  CVegType& operator=(const CVegType&) = delete;

  bool CopyTo(CVegType* target) const;
  bool LoadVegetationFile(const std::string& path);
  // Reads the items of a vegetation file (also the XML member form of type
  // 343); fields read before a failure keep their new values.
  bool ReadItems(const CVarList& items);
  // The items in the reader's form ("FileVer" ... "LandTypeParams").
  bool WriteItems(CVarList& items) const;

  std::string m_TypeName;
  std::string m_FileName;
  std::string m_Species;
  CVarList m_LandTypeParams;
  SRangeRule m_AltRange;
  SRangeRule m_GradRange;
  SRangeRule m_WtableRange;
  SRangeRule m_SalinRange;
};

template <>
struct VarTypeOf<CVegType> {
  static constexpr VarTypeID value = VarID_VegType;
};

}  // namespace vorn
