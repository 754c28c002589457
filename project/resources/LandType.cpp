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

namespace {

using LT = CLandType;
bool HasNoise(const LT& lt) { return lt.m_Noise1Oct != 0 || lt.m_Noise2Oct != 0; }
bool MinAltOn(const LT& lt) { return lt.m_MinAltFlag; }
bool MaxAltOn(const LT& lt) { return lt.m_MaxAltFlag; }
// The colour modulation is written whole once any part of it is set.
bool ColModSet(const LT& lt) {
  return lt.m_ColModEnabled || lt.m_ColModR != 1.0f || lt.m_ColModG != 1.0f || lt.m_ColModB != 1.0f ||
         lt.m_ColModI != 1.0f;
}

constexpr unsigned kIfSet = kFieldIfNotDefault;

}  // namespace

// Made on first use, so that no other unit's start-up sees it unmade.
FieldTable<CLandType> LandTypeFields() {
  static const SField<LT> kLandTypeFields[] = {
      {"Name", &LT::m_Name, "", kFieldNotInFile},
      // An old reader's rule: the base probability only after the flag and
      // the colour.
      {"Enabled", &LT::m_Enabled, true, kFieldChain},
      {"DisplayCol", &LT::m_DisplayCol, ColourRGB{255, 255, 255}, kFieldChain},
      {"Params.BaseProb", &LT::m_BaseProb, 1.0f, kFieldChain},
      {"Params.Grad", &LT::m_Grad, 0.0f, kIfSet},
      {"Params.Curv", &LT::m_Curv, 0.0f, kIfSet},
      {"Params.Water", &LT::m_Water, 0.0f, kIfSet},
      {"Params.Salin", &LT::m_Salin, 0.0f, kIfSet},
      {"Noise.RandAmp", &LT::m_RandAmp, 0.0f, kIfSet},
      {"Noise.Gen1.Amp", &LT::m_Noise1Amp, 0.0f, kIfSet},
      {"Noise.Gen1.Freq", &LT::m_Noise1Freq, 0.0f, kIfSet},
      {"Noise.Gen1.nOct", &LT::m_Noise1Oct, int32_t(0), kIfSet},
      {"Noise.Gen2.Amp", &LT::m_Noise2Amp, 0.0f, kIfSet},
      {"Noise.Gen2.Freq", &LT::m_Noise2Freq, 0.0f, kIfSet},
      {"Noise.Gen2.nOct", &LT::m_Noise2Oct, int32_t(0), kIfSet},
      {"Noise.RandKey", &LT::m_RandKey, {}, 0, HasNoise, "RandKey"},
      {"Params.MinAltFlag", &LT::m_MinAltFlag, false},
      {"Params.MinAlt1", &LT::m_MinAlt1, 0.0f, 0, MinAltOn},
      {"Params.MinAlt2", &LT::m_MinAlt2, 0.0f, 0, MinAltOn},
      {"Params.MaxAltFlag", &LT::m_MaxAltFlag, false},
      {"Params.MaxAlt1", &LT::m_MaxAlt1, 0.0f, 0, MaxAltOn},
      {"Params.MaxAlt2", &LT::m_MaxAlt2, 0.0f, 0, MaxAltOn},
      {"ColMod.Enabled", &LT::m_ColModEnabled, false, 0, ColModSet},
      {"ColMod.r", &LT::m_ColModR, 1.0f, 0, ColModSet},
      {"ColMod.g", &LT::m_ColModG, 1.0f, 0, ColModSet},
      {"ColMod.b", &LT::m_ColModB, 1.0f, 0, ColModSet},
      {"ColMod.I", &LT::m_ColModI, 1.0f, 0, ColModSet},
      {"BlendRadius", &LT::m_BlendRadius, int32_t(-1)},
      {"MaterialName", &LT::m_MaterialName, ""},
  };
  return kLandTypeFields;
}

bool CLandType::CopyTo(CLandType* t) const {
  if (!t) {
    ReportError("CLandType::CopyTo error:\r\n - invalid handle");
    return false;
  }
  if (t == this) return true;
  CopyFields(LandTypeFields(), *this, *t);
  t->m_Climate = m_Climate;
  t->m_Material = nullptr;
  return true;
}

}  // namespace vorn
