/*
 * Holds the settings of one land type and its link to a material. The link has two parts:
 * m_MaterialName is the lasting one, which is saved and copied, while m_Material is a borrowed
 * pointer that LoadMaterial looks up by that name and UnloadMaterial clears. LandTypeFields lists
 * the settings in file order, and CopyTo and the climate file code both run on it, so a new
 * setting needs a row there to be copied and saved.
 */
#include "project/resources/LandType.h"

#include "core/Report.h"
#include "core/Utils.h"
#include "project/resources/Climate.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceLibrary.h"

namespace vorn {

// Each new land type draws its own key; CopyTo, or a file that holds Noise.RandKey, replaces it.
CLandType::CLandType() : m_RandKey(Rand()) {}

// On false, *ppMaterial is left untouched, so callers should set it beforehand or test the result.
bool CLandType::GetMaterial(CMaterial** ppMaterial) const {
  if (!ppMaterial || !m_Material) return false;
  *ppMaterial = m_Material;
  return true;
}

// The lookup comes before the assignment, so when the name is empty or unknown an earlier binding
// stays in place. True means that a material was bound; the outcome of LoadTextures is not passed
// on.
bool CLandType::LoadMaterial() {
  if (m_MaterialName.empty()) return false;
  CMaterial* material = ResFindMaterial(m_MaterialName);
  if (!material) return false;
  m_Material = material;
  material->LoadTextures();
  return true;
}

// The textures must be freed before the pointer is cleared, as it is the only link to the material
// here. With nothing bound the call changes nothing and still returns true.
bool CLandType::UnloadMaterial() {
  if (m_Material) m_Material->UnloadTextures();
  m_Material = nullptr;
  return true;
}

namespace {

using LT = CLandType;
// Decides whether Noise.RandKey is written. Only the octave counts are asked, so an amplitude
// without octaves does not count as noise.
bool HasNoise(const LT& lt) { return lt.m_Noise1Oct != 0 || lt.m_Noise2Oct != 0; }
bool MinAltOn(const LT& lt) { return lt.m_MinAltFlag; }
bool MaxAltOn(const LT& lt) { return lt.m_MaxAltFlag; }
// The colour modulation is written whole once any part of it is set.
bool ColModSet(const LT& lt) {
  // Compares with the defaults in the table below. If only ColMod.g is changed, to 0.9, all five
  // ColMod items are written, including Enabled as false.
  return lt.m_ColModEnabled || lt.m_ColModR != 1.0f || lt.m_ColModG != 1.0f || lt.m_ColModB != 1.0f ||
         lt.m_ColModI != 1.0f;
}

constexpr unsigned kIfSet = kFieldIfNotDefault;

}  // namespace

// Made on first use, so that no other unit's start-up sees it unmade.
FieldTable<CLandType> LandTypeFields() {
  // Row order is the order in the file. A function in a row, such as MinAltOn, ties that item to
  // another setting: both MinAlt values are written only while the MinAlt flag is on.
  static const SField<LT> kLandTypeFields[] = {
      {.key = "Name", .member = &LT::m_Name, .def = "", .flags = kFieldNotInFile, .label = "Type name"},
      // An old reader's rule: the base probability only after the flag and
      // the colour.
      {.key = "Enabled", .member = &LT::m_Enabled, .def = true, .flags = kFieldChain, .label = "Enabled"},
      {.key = "DisplayCol", .member = &LT::m_DisplayCol, .def = ColourRGB{255, 255, 255}, .flags = kFieldChain,
       .label = "Display col."},
      // The coefficients' limits are the editor's slider ranges.
      {.key = "Params.BaseProb", .member = &LT::m_BaseProb, .def = 1.0f, .flags = kFieldChain, .label = "Base score",
       .lo = 0.f, .hi = 2.f},
      {.key = "Params.Grad", .member = &LT::m_Grad, .def = 0.0f, .flags = kIfSet, .label = "Gradient", .lo = -1.f,
       .hi = 1.f},
      {.key = "Params.Curv", .member = &LT::m_Curv, .def = 0.0f, .flags = kIfSet, .label = "Curvature", .lo = -1.f,
       .hi = 1.f},
      {.key = "Params.Water", .member = &LT::m_Water, .def = 0.0f, .flags = kIfSet, .label = "Water", .lo = -1.f,
       .hi = 1.f},
      {.key = "Params.Salin", .member = &LT::m_Salin, .def = 0.0f, .flags = kIfSet, .label = "Salinity", .lo = -1.f,
       .hi = 1.f},
      {"Noise.RandAmp", &LT::m_RandAmp, 0.0f, kIfSet},
      {"Noise.Gen1.Amp", &LT::m_Noise1Amp, 0.0f, kIfSet},
      {"Noise.Gen1.Freq", &LT::m_Noise1Freq, 0.0f, kIfSet},
      {"Noise.Gen1.nOct", &LT::m_Noise1Oct, int32_t(0), kIfSet},
      {"Noise.Gen2.Amp", &LT::m_Noise2Amp, 0.0f, kIfSet},
      {"Noise.Gen2.Freq", &LT::m_Noise2Freq, 0.0f, kIfSet},
      {"Noise.Gen2.nOct", &LT::m_Noise2Oct, int32_t(0), kIfSet},
      {"Noise.RandKey", &LT::m_RandKey, {}, 0, HasNoise, "RandKey"},
      {.key = "Params.MinAltFlag", .member = &LT::m_MinAltFlag, .def = false, .label = "Min alt"},
      {"Params.MinAlt1", &LT::m_MinAlt1, 0.0f, 0, MinAltOn},
      {"Params.MinAlt2", &LT::m_MinAlt2, 0.0f, 0, MinAltOn},
      {.key = "Params.MaxAltFlag", .member = &LT::m_MaxAltFlag, .def = false, .label = "Max alt"},
      {"Params.MaxAlt1", &LT::m_MaxAlt1, 0.0f, 0, MaxAltOn},
      {"Params.MaxAlt2", &LT::m_MaxAlt2, 0.0f, 0, MaxAltOn},
      {.key = "ColMod.Enabled", .member = &LT::m_ColModEnabled, .def = false, .when = ColModSet,
       .label = "Enable colour balancing"},
      {"ColMod.r", &LT::m_ColModR, 1.0f, 0, ColModSet},
      {"ColMod.g", &LT::m_ColModG, 1.0f, 0, ColModSet},
      {"ColMod.b", &LT::m_ColModB, 1.0f, 0, ColModSet},
      {"ColMod.I", &LT::m_ColModI, 1.0f, 0, ColModSet},
      {.key = "BlendRadius", .member = &LT::m_BlendRadius, .def = int32_t(-1), .label = "Blend radius:"},
      {.key = "MaterialName", .member = &LT::m_MaterialName, .def = "", .label = "Material:"},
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
  // The copy points to the source's climate, so a caller that copies into another climate must set
  // m_Climate afterwards, as CClimate::CopyTo does.
  t->m_Climate = m_Climate;
  // The material name was copied above, so LoadMaterial on the copy can bind it again.
  t->m_Material = nullptr;
  return true;
}

}  // namespace vorn
