#include "project/resources/LandType.h"

#include "core/Report.h"
#include "core/Utils.h"
#include "project/resources/Climate.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceLibrary.h"

namespace vorn {

CLandType::CLandType() : m_RandKey(Rand()) {}

bool CLandType::GetMaterial(CMaterial** ppMaterial) const {
  if (!ppMaterial || !m_Material) return false;
  *ppMaterial = m_Material;
  return true;
}

bool CLandType::LoadMaterial() {
  if (m_MaterialName.empty()) return false;
  CMaterial* material = ResFindMaterial(m_MaterialName);
  if (!material) return false;
  m_Material = material;
  material->LoadTextures();
  return true;
}

bool CLandType::UnloadMaterial() {
  if (m_Material) m_Material->UnloadTextures();
  m_Material = nullptr;
  return true;
}

bool CLandType::CopyTo(CLandType* t) const {
  if (!t) {
    ReportError("CLandType::CopyTo error:\r\n - invalid handle");
    return false;
  }
  if (t == this) return true;
  t->m_Climate = m_Climate;
  t->m_Name = m_Name;
  t->m_Enabled = m_Enabled;
  t->m_DisplayCol = m_DisplayCol;
  t->m_BaseProb = m_BaseProb;
  t->m_MinAlt1 = m_MinAlt1;
  t->m_MinAlt2 = m_MinAlt2;
  t->m_MaxAlt1 = m_MaxAlt1;
  t->m_MaxAlt2 = m_MaxAlt2;
  t->m_MinAltFlag = m_MinAltFlag;
  t->m_MaxAltFlag = m_MaxAltFlag;
  t->m_Grad = m_Grad;
  t->m_Curv = m_Curv;
  t->m_Water = m_Water;
  t->m_Salin = m_Salin;
  t->m_RandAmp = m_RandAmp;
  t->m_Noise1Amp = m_Noise1Amp;
  t->m_Noise1Freq = m_Noise1Freq;
  t->m_Noise1Oct = m_Noise1Oct;
  t->m_Noise2Amp = m_Noise2Amp;
  t->m_Noise2Freq = m_Noise2Freq;
  t->m_Noise2Oct = m_Noise2Oct;
  t->m_RandKey = m_RandKey;
  t->m_ColModR = m_ColModR;
  t->m_ColModG = m_ColModG;
  t->m_ColModB = m_ColModB;
  t->m_ColModI = m_ColModI;
  t->m_ColModEnabled = m_ColModEnabled;
  t->m_BlendRadius = m_BlendRadius;
  t->m_MaterialName = m_MaterialName;
  t->m_Material = nullptr;
  return true;
}

bool calc_AM_GetLandType(uint16_t code, CLandType** ppLandType) {
  CClimate* climate = nullptr;
  if (!ppLandType || !calc_AM_GetClimate(code, &climate)) return false;
  return climate->GetLandType(code >> 8, ppLandType);
}

}  // namespace vorn
