#pragma once
// CClimate (type 340): a named set of land types. Entry 0 of the land-type
// list is always the reserved "[invalid land type]"; real land types start
// at 1, so an attributes-map code's land-type index is a list position.
#include <cstdint>
#include <string>

#include "core/TypeIds.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/FieldTable.h"

namespace vorn {

class CLandType;

class CClimate {
 public:
  CClimate();
  ~CClimate();
  CClimate(const CClimate&) = delete;
  CClimate& operator=(const CClimate&) = delete;

  // Deletes every land type, entry 0 included.
  void ClearLandTypes();
  int GetLandTypeCount() const;
  bool GetLandType(int index, CLandType** ppLandType) const;
  // Appends a land type named name (refused when the name is in use);
  // null on failure.
  CLandType* AddLandType(const std::string& name);
  bool LoadMaterials();
  bool UnloadMaterials();
  // Deep copy; the target's land types are replaced.
  bool CopyTo(CClimate* target) const;
  // Shows the author's notes.
  void ShowInfo() const;

  CVarList* LandTypes() const { return m_LandTypeList.As<CVarList>(); }

  std::string m_Name = "Uninitialised climate";
  std::string m_FileName;
  std::string m_AuthorName;
  std::string m_AuthorsNotes;
  CVar m_LandTypeList;  // type 31, items of type 341
  ColourRGB m_DisplayCol{255, 0, 255};
  float m_GradWeight = 1.0f;
  float m_CurvWeight = 1.0f;
  float m_WaterWeight = 1.0f;
  float m_SalinWeight = 1.0f;
  int32_t m_RandOffsetX = 0;
  int32_t m_RandOffsetY = 0;
};

// The climate's fields in the order of a climate file; "Name" is the file's
// root name (kept in the XML member form), "AuthorsNotes" follows the lists.
FieldTable<CClimate> ClimateFields();

inline constexpr const char* kInvalidLandTypeName = "[invalid land type]";

template <>
struct VarTypeOf<CClimate> {
  static constexpr VarTypeID value = VarID_Climate;
};

}  // namespace vorn
