/*
 * Keeps a climate as one list of land types plus a set of plain fields. The methods reach the list
 * through LandTypes() and check it for null before use. ClimateFields describes the plain fields
 * once, and copying here as well as reading and writing climate files work from that table. List
 * positions carry meaning, so the constructor puts the reserved entry in before anything else can
 * be added.
 */
#include "project/resources/Climate.h"

#include "core/Report.h"
#include "core/Utils.h"
#include "project/resources/LandType.h"

namespace vorn {

CClimate::CClimate() {
  m_LandTypeList.Create(VarID_varlist, "LandTypeList");
  // The list is still empty here, so this entry takes position 0 and later ones start at 1. The
  // list must be created first, because AddLandType returns null without it.
  CLandType* invalid = AddLandType(kInvalidLandTypeName);
  if (invalid) invalid->m_DisplayCol = ColourRGB{255, 0, 255};
  // A new climate starts with its own random offsets; CopyTo and a loaded file replace them
  // through the RandOffset rows of ClimateFields.
  m_RandOffsetX = Rand();
  m_RandOffsetY = Rand();
}

CClimate::~CClimate() { ClearLandTypes(); }

void CClimate::ClearLandTypes() {
  if (CVarList* list = LandTypes()) list->DeleteAll();
}

int CClimate::GetLandTypeCount() const {
  CVarList* list = LandTypes();
  return list ? list->GetCount() : 0;
}

bool CClimate::GetLandType(int index, CLandType** ppLandType) const {
  CVarList* list = LandTypes();
  if (!list || !ppLandType) return false;
  CLandType* lt = nullptr;
  if (!list->GetDataI(index, VarID_LandType, &lt) || !lt) return false;
  *ppLandType = lt;
  return true;
}

CLandType* CClimate::AddLandType(const std::string& name) {
  CVarList* list = LandTypes();
  if (!list) return nullptr;
  CLandType* lt = nullptr;
  if (!list->CreateData(VarID_LandType, name.c_str(), &lt) || !lt) return nullptr;
  lt->m_Name = name;
  lt->m_Climate = this;
  return lt;
}

bool CClimate::LoadMaterials() {
  // Entry 0 starts without a material name, so LoadMaterial returns false for it. That result is
  // ignored, and the loop goes on to the other land types.
  for (int i = 0; i < GetLandTypeCount(); ++i) {
    CLandType* lt = nullptr;
    if (GetLandType(i, &lt)) lt->LoadMaterial();
  }
  return true;
}

bool CClimate::UnloadMaterials() {
  for (int i = 0; i < GetLandTypeCount(); ++i) {
    CLandType* lt = nullptr;
    if (GetLandType(i, &lt)) lt->UnloadMaterial();
  }
  return true;
}

namespace {
using CL = CClimate;
}  // namespace

// Made on first use, so that no other unit's start-up sees it unmade.
FieldTable<CClimate> ClimateFields() {
  static const SField<CL> kClimateFields[] = {
      {.key = "Name", .member = &CL::m_Name, .def = "Uninitialised climate", .flags = kFieldNotInFile,
       .label = "Name:"},
      {.key = "FileName", .member = &CL::m_FileName, .def = "", .flags = kFieldNotInFile, .label = "File name:"},
      {.key = "AuthorName", .member = &CL::m_AuthorName, .def = "", .flags = kFieldIfNotDefault, .label = "Author:"},
      {"DisplayCol", &CL::m_DisplayCol, ColourRGB{255, 0, 255}},
      {"GlobalParams.Grad", &CL::m_GradWeight, 1.0f},
      {"GlobalParams.Curv", &CL::m_CurvWeight, 1.0f},
      {"GlobalParams.Water", &CL::m_WaterWeight, 1.0f},
      {"GlobalParams.Salin", &CL::m_SalinWeight, 1.0f},
      {"RandOffset.x", &CL::m_RandOffsetX},
      {"RandOffset.y", &CL::m_RandOffsetY},
      {"AuthorsNotes", &CL::m_AuthorsNotes, "", kFieldIfNotDefault | kFieldAfterLists},
  };
  return kClimateFields;
}

bool CClimate::CopyTo(CClimate* target) const {
  if (!target) {
    ReportError("CClimate::CopyTo error:\r\n - invalid handle");
    return false;
  }
  // Without this check, ClearLandTypes below would delete the very land types that are to be
  // copied.
  if (target == this) return true;
  CopyFields(ClimateFields(), *this, *target);
  target->ClearLandTypes();
  CVarList* dst = target->LandTypes();
  // Starts at 0, unlike the file writer, because ClearLandTypes has removed the target's reserved
  // entry too.
  for (int i = 0; i < GetLandTypeCount(); ++i) {
    CLandType* src = nullptr;
    if (!GetLandType(i, &src)) {
      ReportError("CClimate::CopyTo error:\r\n - cannot get land type");
      continue;
    }
    CLandType* copy = nullptr;
    if (!dst || !dst->CreateData(VarID_LandType, src->m_Name.c_str(), &copy) || !copy) {
      ReportError("CClimate::CopyTo error:\r\n - cannot create copy land type");
      continue;
    }
    src->CopyTo(copy);
    // Must follow CLandType::CopyTo, which has just set this pointer to the source's climate.
    copy->m_Climate = target;
  }
  return true;
}

void CClimate::ShowInfo() const {
  if (m_AuthorsNotes.empty()) {
    ShowNotification("No information is available about this climate.", MB_ICONINFORMATION);
    return;
  }
  std::string text;
  if (!m_AuthorName.empty()) text = m_AuthorName + " sez:\r\n\r\n";
  text += m_AuthorsNotes;
  ShowNotification(text, MB_ICONINFORMATION);
}

}  // namespace vorn
