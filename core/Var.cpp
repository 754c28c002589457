/*
 * Binds a name and a type to a block of data and keeps track of who must free it, while the
 * variable factory makes, copies, compares and deletes the data itself. Create sets up the
 * binding; Reset, SetDataPtr, DetachData and FreeData undo or replace it. Lists carry extra ties:
 * a list created here or given to Create may take the variable as its owner, and a list held
 * without ownership has the variable registered with it. StopReferring and Unbind work through
 * m_data, so they must run before that pointer changes.
 */
#include "core/Var.h"

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarFactory.h"
#include "core/VarList.h"

namespace vorn {

CVar::CVar() = default;

void CVar::NoteChangeInParent() const {
  if (const CVarList* list = m_parent ? m_parent->As<CVarList>() : nullptr) list->NoteChange();
}

// Reset also tells the parent list of the change and takes this variable off a list it merely
// refers to.
CVar::~CVar() { Reset(); }

bool CVar::Create(VarTypeID type, const char* name, void* data) {
  return CreateNamed(type, name ? std::string_view(name) : std::string_view(), data);
}

bool CVar::CreateNamed(VarTypeID type, std::string_view name, void* data) {
  if (type == 0) {
    ReportError("CVar::Create error:\r\n VTID is invalid");
    return false;
  }
  if (m_type != 0 || m_data) {
    ReportErrorF("CVar::Create error\r\nvariable already created (as %s : %s)", VARFAC_TypeName(type).c_str(),
                 m_name.c_str());
    return false;
  }
  // Appended where empty (the usual case, and no copy of the string's
  // machinery for overlapping text); assigned over an old name, which the
  // given one may be a piece of.
  if (m_name.empty())
    m_name.append(name.data(), name.size());
  else
    m_name.assign(name.data(), name.size());
  // The dot separates the names in GetFullName. A name holding one is reported, but the variable
  // is still created.
  for (char c : m_name)
    if (c == '.')
      ReportErrorF("CVar::Create error\r\n - Variable name '%s' contains illegal character '%c'", m_name.c_str(), c);
  // Must be settled before VARFAC_CreateData fills data in; after that, given and newly made data
  // look alike.
  m_owns = (data == nullptr);
  if (!data && !VARFAC_CreateData(type, &data)) {
    ReportErrorF("CVar::Create error:\r\n - invalid VarID: %d", type);
    // Besides the type and data, this clears the name just set and the parent.
    Reset();
    return false;
  }
  m_type = type;
  m_data = data;
  m_lostReferent = false;
  // Has to come before the branch below, which drops m_parent for any type but a list. For the
  // same reason a parent set before Create lasts only on a list variable.
  NoteChangeInParent();
  if (type == VarID_varlist) {
    // AssignParent decides whether this variable becomes the owner; Unbind later relies on the
    // flag. ReferToList then does nothing if the list was made here, since m_owns is set.
    m_listOwner = m_data && static_cast<CVarList*>(m_data)->AssignParent(this);
    ReferToList();
  } else {
    m_parent = nullptr;
  }
  return true;
}

bool CVar::CreateAndGetData(VarTypeID type, const char* name, void** ppData) {
  if (!Create(type, name, nullptr)) {
    ReportError("CVar::CreateAndGetData error:\r\n - creation failed");
    return false;
  }
  if (!GetData(ppData)) {
    ReportError("CVar::CreateAndGetData error:\r\n - cannot retieve data");
    return false;
  }
  return true;
}

bool CVar::ReInit(VarTypeID type) {
  std::string name = m_name;
  FreeData();
  // Create refuses a variable that still has a type or data. FreeData has already cleared the
  // pointer, so the type is what remains.
  m_type = 0;
  if (!Create(type, name.c_str(), nullptr)) {
    // For type 0 Create returns before touching any field, which would leave the ownership flag of
    // the freed data standing.
    m_type = 0;
    m_data = nullptr;
    m_owns = false;
    return false;
  }
  return true;
}

void CVar::Reset() {
  // Comes first because m_parent is cleared below; FreeData likewise still needs the old type and
  // ownership flag.
  NoteChangeInParent();
  FreeData();
  m_lostReferent = false;
  m_name.clear();
  m_type = 0;
  m_owns = false;
  m_parent = nullptr;
}

bool CVar::Rename(const char* name) {
  m_name = name ? name : "";
  NoteChangeInParent();
  return true;
}

bool CVar::GetData(void** ppData) const {
  if (!ppData) return false;
  *ppData = m_data;
  return m_data != nullptr;
}

bool CVar::GetTypedData(VarTypeID type, void** ppData) const {
  if (m_type != type) return false;
  return GetData(ppData);
}

bool CVar::GetParent(CVar** ppParent) const {
  if (ppParent) *ppParent = m_parent;
  return m_parent != nullptr;
}

int CVar::GetIndex() const {
  if (!m_parent || !m_parent->IsType(VarID_varlist)) return -1;
  const auto* list = static_cast<const CVarList*>(m_parent->m_data);
  return list ? list->FindVar(this) : -1;
}

const std::string& CVar::GetFullName(std::string& out) const {
  out = m_name;
  // Bounded walk: a parent chain never legitimately loops, but a wrong
  // SetParent must not hang the program.
  int guard = 0;
  for (const CVar* p = m_parent; p && guard < 100000; p = p->m_parent, ++guard) out = p->m_name + "." + out;
  return out;
}

std::string CVar::GetFullName() const {
  std::string s;
  GetFullName(s);
  return s;
}

bool CVar::SetDataPtr(void* data, bool freeOld, bool owns) {
  StopReferring();
  // Given the pointer it already holds, the variable frees nothing and only takes on the new
  // ownership. Otherwise freeOld deletes the old data if it was owned, and without freeOld that
  // data is left to the caller.
  if (data != m_data) {
    if (freeOld)
      FreeData();
    else
      Unbind();
  }
  m_data = data;
  m_owns = owns;
  m_listOwner = false;
  m_lostReferent = false;
  // Runs after the type's data and m_owns are in place, because it registers only with a list that
  // is present and not owned.
  ReferToList();
  NoteChangeInParent();
  return true;
}

void CVar::ReferToList() {
  if (m_type != VarID_varlist || !m_data || m_owns || m_referring) return;
  CVarList::AddReferrer(static_cast<CVarList*>(m_data), this);
  m_referring = true;
}

void CVar::StopReferring() {
  if (!m_referring) return;
  CVarList::RemoveReferrer(static_cast<CVarList*>(m_data), this);
  m_referring = false;
}

void CVar::Unbind() {
  // A list attached from outside outlives this variable: it must not keep
  // pointing at it, nor its items.
  if (m_type != VarID_varlist || !m_data || !m_listOwner) return;
  // Cleared before the owner test, so the ties are undone at most once. If the list has another
  // owner by now, it and its items are left as they are.
  m_listOwner = false;
  auto* list = static_cast<CVarList*>(m_data);
  if (list->GetOwner() != this) return;
  list->AssignParent(nullptr);
  for (CVar* item : *list)
    if (item->m_parent == this) item->m_parent = nullptr;
}

// Hands the data over instead of freeing it: the name and type stay, and data that was owned
// becomes the caller's to give back.
void CVar::DetachData() {
  StopReferring();
  Unbind();
  m_data = nullptr;
  m_owns = false;
}

void CVar::FreeData() {
  StopReferring();
  // An owned list is deleted on the next line; only one that lives on needs its ties to this
  // variable undone. A repeated call finds m_data null and deletes nothing.
  if (!m_owns) Unbind();
  if (m_data && m_owns) VARFAC_DeleteData(m_type, m_data);
  m_data = nullptr;
}

bool CVar::GetValue(void* out) const {
  if (!out) {
    ReportError("CVar::GetValue error:\r\n - NULL data handle");
    return false;
  }
  // Tested ahead of the copy so that the report names the variable and the real cause, not just a
  // failed copy.
  if (m_lostReferent) {
    ReportErrorF("CVar::GetValue error:\r\n - the list that '%s' referred to was deleted by its owner",
                 m_name.c_str());
    return false;
  }
  // A void variable carries no value: the call succeeds and out is left untouched.
  if (m_type == VarID_void) return true;
  if (!VARFAC_CopyValues(m_type, m_data, out)) {
    ReportError("CVar::GetValue error:\r\n - cannot copy data");
    return false;
  }
  return true;
}

bool CVar::SetValue(const void* in) {
  if (!in) {
    ReportError("CVar::SetValue error:\r\n - NULL data handle");
    return false;
  }
  if (m_type == VarID_void) return true;
  if (!VARFAC_CopyValues(m_type, in, m_data)) {
    ReportError("CVar::SetValue error:\r\n - cannot copy data");
    return false;
  }
  return true;
}

bool CVar::GetValue2(VarTypeID type, void* out) const {
  if (m_type != type) {
    ReportError("CVar::GetValue2 error:\r\n - incorrect data type");
    return false;
  }
  return GetValue(out);
}

bool CVar::SetValue2(VarTypeID type, const void* in) {
  if (m_type != type) {
    ReportError("CVar::SetValue2 error:\r\n - incorrect data type");
    return false;
  }
  return SetValue(in);
}

bool CVar::IsSameAs(const CVar* other) const {
  if (!other || other->m_type != m_type) return false;
  // The name counts as well: equal values under different names are not the same.
  if (other->m_name != m_name) return false;
  if (m_type == VarID_void) return true;
  if (!other->m_data) {
    ReportError("CVar::IsSameAs error:\r\n - cannot get data");
    return false;
  }
  return VARFAC_CompareData(m_type, m_data, other->m_data);
}

bool CVar::CopyTo(CVar* target) const {
  if (!target) {
    ReportError("CVar::CopyTo error\r\n - null var handle");
    return false;
  }
  // Copying onto itself would free the very data it copies from.
  if (target == this) return true;
  // Cleared by hand instead of with Reset, which would also drop m_parent: Create still needs it
  // to tell the list holding the target of the change. From here on the target's old value is
  // gone, even if a later step fails.
  target->FreeData();
  target->m_name.clear();
  target->m_type = 0;
  target->m_owns = false;
  if (!target->Create(m_type, m_name.c_str(), nullptr)) {
    ReportError("CVar::CopyTo error\r\n - cannot create new var");
    return false;
  }
  if (m_type == VarID_void) return true;
  if (!target->m_data) {
    ReportError("CVar::CopyTo error\r\n - cannot access data of new var");
    return false;
  }
  if (!VARFAC_CopyValues(m_type, m_data, target->m_data)) {
    ReportError("CVar::CopyTo error\r\n - cannot copy data");
    return false;
  }
  return true;
}

bool CVar::CopyTo(CVar** ppTarget) const {
  if (!ppTarget) {
    ReportError("CVar::CopyTo error\r\n - null var handle");
    return false;
  }
  CVar* made = nullptr;
  // A new variable is made only for a null *ppTarget and handed over only after the copy
  // succeeded. On failure it is deleted and *ppTarget stays null, while a target the caller passed
  // in is not deleted.
  if (!*ppTarget) made = new CVar();
  if (!CopyTo(*ppTarget ? *ppTarget : made)) {
    ReportError("CVar::CopyTo error\r\n - CopyTo failed");
    delete made;
    return false;
  }
  if (made) *ppTarget = made;
  return true;
}

bool CVar::ToText(std::string& out, bool decorated) const { return VARFAC_FormatDataStr(this, out, decorated); }

std::string CVar::ToText(bool decorated) const {
  std::string s;
  ToText(s, decorated);
  return s;
}

bool CVar::FromText(const char* text) { return VARFAC_StrToData(this, text); }

}  // namespace vorn
