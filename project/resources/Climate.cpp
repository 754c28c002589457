#include "project/resources/Climate.h"

#include "core/Report.h"
#include "core/Utils.h"
#include "project/resources/LandType.h"

namespace vorn {

CClimate::CClimate() {
  m_LandTypeList.Create(VarID_varlist, "LandTypeList");
  CLandType* invalid = AddLandType(kInvalidLandTypeName);
  if (invalid) invalid->m_DisplayCol = ColourRGB{255, 0, 255};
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

bool CClimate::CopyTo(CClimate* target) const {
  if (!target) {
    ReportError("CClimate::CopyTo error:\r\n - invalid handle");
    return false;
  }
  if (target == this) return true;
  target->m_Name = m_Name;
  target->m_FileName = m_FileName;
  target->m_AuthorName = m_AuthorName;
  target->m_AuthorsNotes = m_AuthorsNotes;
  target->m_DisplayCol = m_DisplayCol;
  target->m_GradWeight = m_GradWeight;
  target->m_CurvWeight = m_CurvWeight;
  target->m_WaterWeight = m_WaterWeight;
  target->m_SalinWeight = m_SalinWeight;
  target->ClearLandTypes();
  CVarList* dst = target->LandTypes();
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
    copy->m_Climate = target;
  }
  target->m_RandOffsetX = m_RandOffsetX;
  target->m_RandOffsetY = m_RandOffsetY;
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
