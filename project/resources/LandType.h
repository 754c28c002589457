#pragma once
// CLandType (type 341): where one kind of ground cover occurs (altitude
// band, slope, curvature, water, salinity, noise), its display colour and
// the material that paints it. Owned by its climate's land-type list.
#include <cstdint>
#include <mutex>
#include <string>

#include "core/TypeIds.h"
#include "core/FieldTable.h"

namespace vorn {

class CClimate;
class CMaterial;

class CLandType {
 public:
  CLandType();
  ~CLandType() = default;
  CLandType(const CLandType&) = delete;
  CLandType& operator=(const CLandType&) = delete;

  // False when no material is bound.
  bool GetMaterial(CMaterial** ppMaterial) const;
  // Binds the application's material of m_MaterialName and loads its
  // textures; false when the name is empty or names no material.
  bool LoadMaterial();
  // Frees the bound material's textures and unbinds it.
  bool UnloadMaterial();
  // Every setting; the copy starts unbound.
  bool CopyTo(CLandType* target) const;

  CClimate* m_Climate = nullptr;  // not owned
  std::string m_Name;
  std::string m_MaterialName;
  CMaterial* m_Material = nullptr;  // not owned; bound at run time
  bool m_Enabled = true;
  float m_BaseProb = 1.0f;
  float m_MinAlt1 = 0.0f, m_MinAlt2 = 0.0f;
  float m_MaxAlt1 = 0.0f, m_MaxAlt2 = 0.0f;
  bool m_MinAltFlag = false;
  bool m_MaxAltFlag = false;
  float m_Grad = 0.0f, m_Curv = 0.0f, m_Water = 0.0f, m_Salin = 0.0f;
  float m_RandAmp = 0.0f;
  float m_Noise1Amp = 0.0f, m_Noise2Amp = 0.0f;
  float m_Noise1Freq = 0.0f, m_Noise2Freq = 0.0f;
  int32_t m_Noise1Oct = 0, m_Noise2Oct = 0;
  int32_t m_RandKey = 0;
  ColourRGB m_DisplayCol{255, 255, 255};
  int32_t m_BlendRadius = -1;
  float m_ColModR = 1.0f, m_ColModG = 1.0f, m_ColModB = 1.0f, m_ColModI = 1.0f;
  bool m_ColModEnabled = false;
  // Part of the record for the calculations; nothing here takes it.
  std::recursive_mutex m_Lock;
};

// The land type's fields in the order of a climate file's land-type list;
// "Name" is the list's own name there (kept in the XML member form).
FieldTable<CLandType> LandTypeFields();

// The land type of an attributes-map code (climate index of the project in
// the low byte, land-type index in the high byte); false, with its message,
// when either index is out of range. A whole-map pass asks once per code,
// not once per pixel, so that one unknown code gives one report.
bool calc_AM_GetLandType(uint16_t code, CLandType** ppLandType);
// The project climate of the code's low byte; false with its message.
bool calc_AM_GetClimate(uint16_t code, CClimate** ppClimate);
// The same lookups without a message, for texts that follow the mouse.
bool calc_AM_FindLandType(uint16_t code, CLandType** ppLandType);
bool calc_AM_FindClimate(uint16_t code, CClimate** ppClimate);

template <>
struct VarTypeOf<CLandType> {
  static constexpr VarTypeID value = VarID_LandType;
};

}  // namespace vorn
