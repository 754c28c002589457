#pragma once
// CVegType (type 343): a kind of plant cover and the ranges of altitude,
// slope, water table and salinity in which it grows; read from "veg.xml"
// files (the program writes none).
#include <string>

#include "core/TypeIds.h"
#include "core/VarList.h"
#include "project/resources/MaskRange.h"

namespace vorn {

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
  MaskRange m_AltRange;
  MaskRange m_GradRange;
  MaskRange m_WtableRange;
  MaskRange m_SalinRange;
};

// The vegetation type's own fields in file order (the ranges and
// "LandTypeParams" follow them); "TypeName" and "Species" are required.
FieldTable<CVegType> VegTypeFields();

template <>
struct VarTypeOf<CVegType> {
  static constexpr VarTypeID value = VarID_VegType;
};

}  // namespace vorn
