/*
 * Keeps an ordered sequence of heap-allocated variables and lets callers reach them by index, by
 * name or by dotted path. A variable of type 31 holds another list, so lists nest into a tree, and
 * path functions handle one name and pass the rest to the sub-list. Once inserted, an item belongs
 * to the list, which deletes it unless it is removed or moved out first. Insertion, removal and
 * reordering report to the nearest list upwards that has a change counter. A mutex-guarded table
 * shared by the whole process records which variables refer to which list, so that a dying list
 * can clear their pointers before its items go.
 */
#include "core/VarList.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarFactory.h"

namespace vorn {

namespace {

// Limits the dots accepted in a path by GetOrCreateEx and, multiplied by four, the number of lists
// NoteChange climbs.
constexpr int kMaxPathDepth = 512;

// The list held by an item of type 31, or null.
CVarList* SubList(const CVar* var) {
  // The type test has to come before the cast, since the data pointer itself says nothing about
  // what it points to.
  return var && var->IsType(VarID_varlist) ? static_cast<CVarList*>(var->GetDataPtr()) : nullptr;
}

// Linear, exact and case-sensitive; with duplicate names the lowest index wins. An empty name
// would match the first unnamed item, so callers rule it out beforehand.
int FindName(const std::vector<CVar*>& items, std::string_view name) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i]->GetName() == name) return static_cast<int>(i);
  return -1;
}

// The value step shared by the merge and the update: sub-lists recurse
// through `recurse`, other values are copied; each failure has its message.
struct ItemCopyMsgs {
  const char* noSrcData;
  const char* noDstData;
  const char* recursion;
  const char* copy;
};
const ItemCopyMsgs kMergeMsgs = {"CVarList::CopyListEx error:\r\n - Cannot get var1 data",
                                 "CVarList::CopyListEx error:\r\n - Cannot get var2 data",
                                 "CVarList::CopyListEx error:\r\n - Recursive call for sub-list failed",
                                 "CVarList::CopyList error:\r\n - call to VARFAC_CopyValue failed"};
const ItemCopyMsgs kUpdateMsgs = {"CVarList::UpdateList error:\r\n - Cannot get src data",
                                  "CVarList::UpdateList error:\r\n - Cannot get dest data",
                                  "CVarList::UpdateList error:\r\n - Recursive call for sub-list failed",
                                  "CVarList::UpdateList error:\r\n - call to VARFAC_CopyValue failed"};

// Both variables must already have the same type, because the destination data is treated as the
// source's type. CopyListEx gets this from GetOrCreate, UpdateList from ReInit. A sub-list is
// merged into the existing destination list through `recurse`, not replaced.
bool CopyItemValue(const CVar* from, CVar* to, bool (CVarList::*recurse)(const CVarList*), const ItemCopyMsgs& msgs) {
  // A void item carries no value, so its presence in the destination is already the whole result.
  if (from->IsType(VarID_void)) return true;
  void *fd = nullptr, *td = nullptr;
  if (!from->GetData(&fd)) {
    ReportError(msgs.noSrcData);
    return false;
  }
  if (!to->GetData(&td)) {
    ReportError(msgs.noDstData);
    return false;
  }
  if (from->IsType(VarID_varlist)) {
    if (!(static_cast<CVarList*>(td)->*recurse)(static_cast<const CVarList*>(fd))) {
      ReportError(msgs.recursion);
      return false;
    }
  } else if (!VARFAC_CopyValues(from->GetType(), fd, td)) {
    ReportError(msgs.copy);
    return false;
  }
  return true;
}

}  // namespace

CVarList::CVarList() = default;

CVarList::~CVarList() {
  // References go first because DropReferences still walks the items to clear their parents; after
  // DeleteAll there would be none left to walk. The flag spares lists that nobody refers to the
  // global lock.
  if (m_referred.load(std::memory_order_acquire)) DropReferences();
  DeleteAll();
  // DeleteAll notes a change only when it had items, so this call also reports the end of an empty
  // list.
  NoteChange();
}

// Climbs from this list to its owner variable, to that variable's parent, and to the list the
// parent holds. Only the first counter met is raised; the climb ends without effect at a list with
// no owner or an owner with no parent.
void CVarList::NoteChange() const {
  // Bounded like CVar::GetFullName: a wrong SetParent must not hang here.
  const CVarList* list = this;
  // With a depth limit of 512 this gives up silently after 2048 lists, which also ends a cycle of
  // parents.
  for (int guard = 0; list && guard < kMaxPathDepth * 4; ++guard) {
    if (std::atomic<uint64_t>* counter = list->m_changeCounter.load(std::memory_order_relaxed)) {
      counter->fetch_add(1, std::memory_order_acq_rel);
      return;
    }
    const CVar* owner = list->m_owner;
    const CVar* up = owner ? owner->GetParentVar() : nullptr;
    list = up ? SubList(up) : nullptr;
  }
}

// An item's parent is the variable that owns the list, not the list itself, so it is null while
// the list has no owner.
void CVarList::Adopt(CVar* var) { var->SetParent(m_owner); }

// ---- Access by index ---------------------------------------------------------

bool CVarList::GetItemI(int index, CVar** ppVar) const {
  if (index < 0 || index >= GetCount()) return false;
  // A null ppVar turns the call into a plain range check.
  if (ppVar) *ppVar = m_items[size_t(index)];
  return true;
}

bool CVarList::GetItemNameI(int index, std::string& out) const {
  if (index < 0 || index >= GetCount()) return false;
  out = m_items[size_t(index)]->GetName();
  return true;
}

VarTypeID CVarList::GetItemTypeI(int index) const {
  // An index out of range gives 0 without a message.
  if (index < 0 || index >= GetCount()) return 0;
  return m_items[size_t(index)]->GetType();
}

bool CVarList::GetAnyDataI(int index, void** ppData) const {
  CVar* v = nullptr;
  if (!GetItemI(index, &v)) return false;
  // With a null ppData only the existence of the item is tested, and its data is not fetched.
  if (!ppData) return true;
  return v->GetData(ppData);
}

bool CVarList::GetDataI(int index, VarTypeID type, void** ppData) const {
  CVar* v = nullptr;
  // A wrong type fails silently here, whereas GetItemValueI reports it.
  if (!GetItemI(index, &v) || !v->IsType(type)) return false;
  if (!ppData) return true;
  return v->GetData(ppData);
}

// No conversion takes place: `type` must be the item's own type, and `out` must point to storage
// for a value of it. A bad index fails silently, a wrong type with a message.
bool CVarList::GetItemValueI(int index, VarTypeID type, void* out) const {
  CVar* v = nullptr;
  if (!GetItemI(index, &v)) return false;
  if (!v->IsType(type)) {
    ReportError("CVarList::GetItemValueI error:\r\n - type mismatch");
    return false;
  }
  if (!v->GetValue(out)) {
    ReportError("CVarList::GetItemValueI error:\r\n - cannot get value");
    return false;
  }
  return true;
}

// Writes only to an existing item of exactly this type; unlike SetItemValueA it creates nothing.
bool CVarList::SetItemValueI(int index, VarTypeID type, const void* in) {
  CVar* v = nullptr;
  if (!GetItemI(index, &v)) return false;
  if (!v->IsType(type)) {
    ReportError("CVarList::SetItemValueI error:\r\n - type mismatch");
    return false;
  }
  if (!v->SetValue(in)) {
    ReportError("CVarList::SetItemValueI error:\r\n - cannot set value");
    return false;
  }
  return true;
}

// ---- Access by name or path --------------------------------------------------

int CVarList::FindItemA(const char* name) const {
  // Looks at direct items only and treats a dot as an ordinary character. Null and empty names are
  // reported; an unknown name just gives -1.
  if (!name) {
    ReportError("CVarList::FindItemA error\r\n - item name is NULL");
    return -1;
  }
  if (!*name) {
    ReportError("CVarList::FindItemA error\r\n - Zero length item name");
    return -1;
  }
  return FindName(m_items, name);
}

// Compares addresses, not names or values.
int CVarList::FindVar(const CVar* var) const {
  if (!var) return -1;
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i] == var) return static_cast<int>(i);
  return -1;
}

// Splits at the first dot and recurses: for "a.b.c" it finds "a" here, then asks its list for
// "b.c". An item whose own name contains a dot is therefore not found by that name. *ppVar is
// written only on success.
bool CVarList::GetItemA(const char* path, CVar** ppVar) const {
  if (!path) {
    ReportError("CVarList::GetItemA error\r\n - VarTag is NULL");
    return false;
  }
  if (!*path) {
    ReportError("CVarList::GetItemA error\r\n - VarTag is zero-length");
    return false;
  }
  const char* dot = std::strchr(path, '.');
  int index;
  if (!dot) {
    index = FindItemA(path);
  } else if (dot == path) {
    index = FindItemA("");  // reports the empty name
  } else {
    // The view limits the comparison to the part before the dot without copying it.
    index = FindName(m_items, std::string_view(path, size_t(dot - path)));
  }
  if (index < 0) return false;
  CVar* item = m_items[size_t(index)];
  if (!dot) {
    if (ppVar) *ppVar = item;
    return true;
  }
  const CVarList* sub = SubList(item);
  if (!sub) return false;
  return sub->GetItemA(dot + 1, ppVar);
}

// The silent, iterative counterpart of GetItemA. Empty parts, as in "a..b" or "a.", end in null
// without a message, as does a middle name that is not a list.
CVar* CVarList::Walk(const char* path) const {
  if (!path || !*path) return nullptr;
  const CVarList* list = this;
  for (;;) {
    const char* dot = std::strchr(path, '.');
    std::string_view name = dot ? std::string_view(path, size_t(dot - path)) : std::string_view(path);
    if (name.empty()) return nullptr;
    int index = FindName(list->m_items, name);
    if (index < 0) return nullptr;
    CVar* item = list->m_items[size_t(index)];
    if (!dot) return item;
    list = SubList(item);
    if (!list) return nullptr;
    path = dot + 1;
  }
}

CVar* CVarList::At(int index) const { return index >= 0 && index < GetCount() ? m_items[size_t(index)] : nullptr; }

CVar* CVarList::Find(const char* path) const { return Walk(path); }

bool CVarList::ItemExistsA(const char* path) const {
  // Null and empty are screened here because GetItemA would report them, while a question about
  // existence should stay quiet. An empty part further inside the path can still produce a
  // message.
  if (!path || !*path) return false;
  return GetItemA(path, nullptr);
}

VarTypeID CVarList::GetItemTypeA(const char* path) const {
  CVar* v = nullptr;
  if (!path || !*path || !GetItemA(path, &v)) return 0;
  return v->GetType();
}

bool CVarList::GetAnyDataA(const char* path, void** ppData) const {
  CVar* v = nullptr;
  if (!GetItemA(path, &v)) return false;
  if (!ppData) return true;
  return v->GetData(ppData);
}

bool CVarList::GetDataA(const char* path, VarTypeID type, void** ppData) const {
  CVar* v = nullptr;
  if (!GetItemA(path, &v) || !v->IsType(type)) return false;
  if (!ppData) return true;
  return v->GetData(ppData);
}

bool CVarList::GetItemValueA(const char* path, VarTypeID type, void* out) const {
  CVar* v = nullptr;
  if (!GetItemA(path, &v)) return false;
  if (!v->IsType(type)) {
    ReportError("CVarList::GetItemValueA error:\r\n - type mismatch");
    return false;
  }
  if (!v->GetValue(out)) {
    ReportError("CVarList::GetItemValueA error:\r\n - cannot get value");
    return false;
  }
  return true;
}

// Order counts: items are compared pairwise by index, so the same items in another order are not
// equal. The tests for identity and count come first to avoid a deep comparison.
bool CVarList::IsSameAs(const CVarList* other) const {
  if (!other) return false;
  if (other == this) return true;
  if (other->GetCount() != GetCount()) return false;
  for (int i = 0; i < GetCount(); ++i) {
    CVar *a = nullptr, *b = nullptr;
    if (!GetItemI(i, &a) || !other->GetItemI(i, &b)) {
      ReportError("CVarList::IsSameAs error:\r\n - cannot get var");
      return false;
    }
    if (!a->IsSameAs(b)) return false;
  }
  return true;
}

// ---- Creation and insertion --------------------------------------------------

bool CVarList::Create(VarTypeID type, const char* name, CVar** ppVar) {
  // The name is checked as a path but stored whole, so "a.b" is refused if that path exists and
  // otherwise becomes one item with a dot in its name. A null or empty name makes an unnamed item,
  // and there may be several of those.
  if (name && ItemExistsA(name)) {
    ReportErrorF("CVarList::Create error\r\n - Name '%s' is already in use", name);
    return false;
  }
  return CreateUnchecked(type, name ? std::string_view(name) : std::string_view(), ppVar);
}

// Leaves the uniqueness of the name to the caller. The variable joins the list only after it was
// set up successfully, so a failure leaves the list as it was.
bool CVarList::CreateUnchecked(VarTypeID type, std::string_view name, CVar** ppVar) {
  CVar* var = new CVar();
  if (!var->CreateNamed(type, name, nullptr)) {
    ReportErrorF("CVarList::Create error\r\n - Could not instanciate %s", VARFAC_TypeName(type).c_str());
    delete var;
    return false;
  }
  m_items.push_back(var);
  Adopt(var);
  NoteChange();
  if (ppVar) *ppVar = var;
  return true;
}

bool CVarList::CreateData(VarTypeID type, const char* name, void** ppData) {
  CVar* var = nullptr;
  if (!Create(type, name, &var)) {
    ReportError("CVarList::CreateData error:\r\n - Create returned false");
    return false;
  }
  // If this fails, the item created above stays in the list.
  if (!var->GetData(ppData)) {
    ReportError("CVarList::CreateData error:\r\n - GetData returned false");
    return false;
  }
  return true;
}

// Differs from GetOrCreateEx in refusing a path that already exists. A null path skips that test
// and is then rejected by GetOrCreateEx.
bool CVarList::CreateEx(VarTypeID type, const char* path, CVar** ppVar) {
  if (path && ItemExistsA(path)) {
    ReportErrorF("CVarList::CreateEx error\r\n - Name '%s' already in use", path);
    return false;
  }
  CVar* var = nullptr;
  if (!GetOrCreateEx(type, path, &var)) {
    ReportError("CVarList::CreateEx error\r\n - Cannot create var");
    return false;
  }
  if (ppVar) *ppVar = var;
  return true;
}

bool CVarList::CreateDataEx(VarTypeID type, const char* path, void** ppData) {
  CVar* var = nullptr;
  if (!CreateEx(type, path, &var)) {
    ReportError("CVarList::CreateDataEx error:\r\n - CreateEx returned false");
    return false;
  }
  if (!var->GetData(ppData)) {
    ReportError("CVarList::CreateDataEx error:\r\n - GetData returned false");
    return false;
  }
  return true;
}

bool CVarList::GetOrCreate(VarTypeID type, const char* name, CVar** ppVar) {
  if (!name) {
    ReportError("CVarList::GetOrCreate error:\r\n - NULL handle to variable name");
    return false;
  }
  if (!*name) {
    ReportError("CVarList::GetOrCreate error:\r\n - Variable name has zero length");
    return false;
  }
  if (!ppVar) {
    ReportError("CVarList::GetOrCreate error:\r\n - ppVar argument is NULL");
    return false;
  }
  CVar* var = nullptr;
  // The two functions call each other without looping: GetOrCreateEx comes back here only with
  // names that contain no dot, and only dotted names are sent to it.
  if (std::strchr(name, '.')) {
    // An item of exactly this name (older files hold some) comes first;
    // otherwise the name is a path, and what is created must be reachable
    // by that path.
    int index = FindName(m_items, name);
    if (index >= 0) {
      var = m_items[size_t(index)];
    } else if (!GetOrCreateEx(type, name, &var)) {
      ReportError("CVarList::GetOrCreate error:\r\n - Can neither get nor create variable");
      return false;
    }
  } else if (!GetItemA(name, &var) && !Create(type, name, &var)) {
    ReportError("CVarList::GetOrCreate error:\r\n - Can neither get nor create variable");
    return false;
  }
  *ppVar = var;
  // The output is already set here, so on a type mismatch the caller gets false together with the
  // existing variable.
  if (!var->IsType(type)) {
    ReportError("CVarList::GetOrCreate error:\r\n - Variable type mismatch");
    return false;
  }
  return true;
}

// Creates the missing lists along the path. For "a.b.c" in an empty list it creates list "a",
// continues there with "b.c", creates list "b", and finally creates "c" with the requested type.
// Lists made on the way stay if a later step fails.
bool CVarList::GetOrCreateEx(VarTypeID type, const char* path, CVar** ppVar) {
  if (!path) {
    ReportError("CVarList::GetOrCreateEx error:\r\n - NULL handle to variable name");
    return false;
  }
  if (!*path) {
    ReportError("CVarList::GetOrCreateEx error:\r\n - Variable name has zero length");
    return false;
  }
  if (!ppVar) {
    ReportError("CVarList::GetOrCreateEx error:\r\n - ppVar argument is NULL");
    return false;
  }
  // Each name of a path may become one more level of lists; trees are
  // walked recursively, so an absurd depth from a script is refused.
  if (std::strlen(path) > size_t(kMaxPathDepth) && std::count(path, path + std::strlen(path), '.') >= kMaxPathDepth) {
    // 511 dots, meaning 512 names, still pass; 512 dots are refused. The length is tested first so
    // that ordinary short paths need no count of dots. Only the path is measured, not how deep
    // this list already lies.
    ReportErrorF("CVarList::GetOrCreateEx error:\r\n - path nested deeper than %d levels", kMaxPathDepth);
    return false;
  }
  CVar* var = nullptr;
  if (GetItemA(path, &var)) {
    // An existing item is never converted or replaced to suit the requested type.
    if (!var->IsType(type)) {
      ReportErrorF("CVarList::GetOrCreateEx error:\r\n - Variable type mismatch (%s vs. %s)",
                   VARFAC_TypeName(var->GetType()).c_str(), VARFAC_TypeName(type).c_str());
      return false;
    }
    *ppVar = var;
    return true;
  }
  const char* dot = std::strchr(path, '.');
  if (!dot) {
    if (!GetOrCreate(type, path, ppVar)) {
      ReportError("CVarList::GetOrCreateEx error:\r\n - Can neither get nor create variable");
      return false;
    }
    return true;
  }
  std::string head(path, size_t(dot - path));
  CVar* listVar = nullptr;
  // If the first name belongs to an item that is not a list, this fails with a type mismatch and
  // leaves that item alone.
  if (!GetOrCreate(VarID_varlist, head.c_str(), &listVar)) {
    ReportErrorF("CVarList::GetOrCreateEx error:\r\n - can neither get nore create required VarList '%s'",
                 head.c_str());
    return false;
  }
  CVarList* sub = SubList(listVar);
  if (!sub) {
    ReportErrorF("CVarList::GetOrCreateEx error:\r\n - cannot retrieve data from VarList '%s'", head.c_str());
    return false;
  }
  return sub->GetOrCreateEx(type, dot + 1, ppVar);
}

bool CVarList::GetOrCreateData(VarTypeID type, const char* name, void** ppData) {
  CVar* var = nullptr;
  if (!GetOrCreate(type, name, &var)) {
    ReportError("CVarList::GetOrCreateData error:\r\n - Call to GetOrCreate failed");
    return false;
  }
  if (!var->GetData(ppData)) {
    ReportError("CVarList::GetOrCreateData error:\r\n - Call to GetData failed");
    return false;
  }
  return true;
}

bool CVarList::GetOrCreateDataEx(VarTypeID type, const char* path, void** ppData) {
  CVar* var = nullptr;
  if (!GetOrCreateEx(type, path, &var)) {
    ReportError("CVarList::GetOrCreateDataEx error:\r\n - Call to GetOrCreateEx failed");
    return false;
  }
  if (!var->GetData(ppData)) {
    ReportError("CVarList::GetOrCreateDataEx error:\r\n - Call to GetData failed");
    return false;
  }
  return true;
}

// A missing item is created along with the lists leading to it, while an existing item of another
// type makes the call fail. If only SetValue fails, a newly created item remains.
bool CVarList::SetItemValueA(const char* path, VarTypeID type, const void* in) {
  CVar* var = nullptr;
  if (!GetOrCreateEx(type, path, &var)) {
    ReportError("CVarList::SetItemValueA error:\r\n - cannot neither get nor create var");
    return false;
  }
  if (!var->SetValue(in)) {
    ReportError("CVarList::SetItemValueA error:\r\n - cannot set value");
    return false;
  }
  return true;
}

// On true the list owns the variable and will delete it; on false it still belongs to the caller.
// A variable must not sit in two lists, since both would delete it.
bool CVarList::Add(CVar* var) {
  if (!var) {
    ReportError("CVarList::Add error\r\nNull handle to CVar");
    return false;
  }
  // Unnamed items skip the test, as they cannot clash. A name with a dot is looked up as a path.
  if (!var->GetName().empty() && GetItemA(var->GetName().c_str(), nullptr)) {
    ReportErrorF("CVarList::Add error\r\nVariable name '%s' already in use", var->GetName().c_str());
    return false;
  }
  m_items.push_back(var);
  Adopt(var);
  NoteChange();
  return true;
}

bool CVarList::AddAt(int index, CVar* var) {
  if (!var) {
    ReportError("CVarList::AddAt error\r\n - Null handle to CVar");
    return false;
  }
  if (!var->GetName().empty() && GetItemA(var->GetName().c_str(), nullptr)) {
    ReportError("CVarList::Add error\r\n - Variable name already exists");
    return false;
  }
  // An index equal to the count is valid and appends: a list of three items accepts 0 to 3.
  if (index < 0 || index > GetCount()) {
    ReportError("CVarList::AddAt error\r\n - Index is out of range");
    return false;
  }
  m_items.insert(m_items.begin() + index, var);
  Adopt(var);
  NoteChange();
  return true;
}

bool CVarList::AddCopy(const CVar* var) {
  if (!var) {
    ReportError("CVarList::AddCopy error\r\nNull handle to CVar");
    return false;
  }
  // Refuse a taken name before paying for a deep copy.
  if (!var->GetName().empty() && GetItemA(var->GetName().c_str(), nullptr)) {
    ReportErrorF("CVarList::Add error\r\nVariable name '%s' already in use", var->GetName().c_str());
    return false;
  }
  CVar* copy = new CVar();
  if (!var->CopyTo(copy)) {
    ReportError("CVarList::AddCopy error\r\nCannot copy CVar");
    delete copy;
    return false;
  }
  // Add takes ownership only when it succeeds, so a refused copy has to be deleted here.
  if (!Add(copy)) {
    delete copy;
    return false;
  }
  return true;
}

bool CVarList::AddData(VarTypeID type, const char* name, void* data) {
  if (name && ItemExistsA(name)) {
    ReportErrorF("CVarList::AddData error\n - Name '%s' is already in use", name);
    return false;
  }
  CVar* var = new CVar();
  // The caller's pointer is handed to the new variable instead of a value being copied into it,
  // which is the difference from AddValue.
  if (!var->Create(type, name, data)) {
    ReportErrorF("CVarList::AddData error\n - Could not instanciate %s", VARFAC_TypeName(type).c_str());
    delete var;
    return false;
  }
  m_items.push_back(var);
  Adopt(var);
  NoteChange();
  return true;
}

// Only a null path makes an unnamed item; an empty one is rejected by CreateEx. Existing paths are
// refused, and an item whose value cannot be set stays in the list.
bool CVarList::AddValue(VarTypeID type, const char* path, const void* in) {
  CVar* var = nullptr;
  if (path) {
    if (!CreateEx(type, path, &var)) {
      ReportError("CVarList::AddValue error\r\n - Call to CreateEx failed");
      return false;
    }
  } else if (!Create(type, nullptr, &var)) {
    ReportError("CVarList::AddValue error\r\n - Call to Create failed");
    return false;
  }
  if (!var->SetValue(in)) {
    ReportError("CVarList::AddValue error\r\n - Call to SetData failed");
    return false;
  }
  return true;
}

// ---- Removal, order and owner ------------------------------------------------

bool CVarList::RemoveItemI(int index) {
  // The variable is detached but not deleted, and ownership goes back to the caller. The pointer
  // is not returned, so it must be fetched before the call.
  if (index < 0 || index >= GetCount()) return false;
  CVar* var = m_items[size_t(index)];
  m_items.erase(m_items.begin() + index);
  var->SetParent(nullptr);
  NoteChange();
  return true;
}

bool CVarList::DeleteItemI(int index) {
  if (index < 0 || index >= GetCount()) return false;
  CVar* var = m_items[size_t(index)];
  // The item is out of the list and has no parent before it is deleted, so nothing run by its
  // destructor can find it here.
  m_items.erase(m_items.begin() + index);
  var->SetParent(nullptr);
  NoteChange();
  delete var;
  return true;
}

bool CVarList::DeleteItemA(const char* path) {
  if (!path) {
    ReportError("CVarList::DeleteItemA error\r\n - VarTag is NULL");
    return false;
  }
  if (!*path) {
    ReportError("CVarList::DeleteItemA error\r\n - VarTag is zero-length");
    return false;
  }
  // Splits at the last dot, since the list that holds the item is needed: for "a.b.c" the list at
  // "a.b" is looked up and "c" deleted from it.
  const char* lastDot = std::strrchr(path, '.');
  // An unknown name gives -1, which DeleteItemI rejects as out of range.
  if (!lastDot) return DeleteItemI(FindItemA(path));
  std::string head(path, size_t(lastDot - path));
  CVar* listVar = nullptr;
  if (!GetItemA(head.c_str(), &listVar)) return false;
  CVarList* sub = SubList(listVar);
  if (!sub) return false;
  return sub->DeleteItemI(sub->FindItemA(lastDot + 1));
}

void CVarList::DeleteAll() {
  // Deleted front to back; taken out first so that a long list costs linear
  // time and an item's destructor never sees a half-deleted list.
  std::vector<CVar*> items;
  items.swap(m_items);
  // Clearing a list that is already empty does not count as a change.
  if (!items.empty()) NoteChange();
  for (CVar* var : items) {
    var->SetParent(nullptr);
    delete var;
  }
}

// Moves a single item; nothing is ordered by value. The target is the item's final index: Sort(0,
// 2) on a, b, c, d takes out a and inserts it at 2, giving b, c, a, d.
bool CVarList::Sort(int fromIndex, int toIndex) {
  if (fromIndex < 0 || fromIndex >= GetCount()) {
    ReportError("CVarList::Sort error:\r\n - Invalid 'From' index");
    return false;
  }
  if (toIndex < 0 || toIndex >= GetCount()) {
    ReportError("CVarList::Sort error:\r\n - Invalid 'To' index");
    return false;
  }
  CVar* var = m_items[size_t(fromIndex)];
  m_items.erase(m_items.begin() + fromIndex);
  // One item fewer is held now, so the highest allowed target is exactly the end position and
  // remains valid for insert.
  m_items.insert(m_items.begin() + toIndex, var);
  NoteChange();
  return true;
}

bool CVarList::SortTo(const char* name, int toIndex) {
  // Only direct items can be moved this way, because the name is not read as a path.
  int index = FindItemA(name);
  if (index < 0) {
    ReportError("CVarList::SortTo error:\r\n - item not found");
    return false;
  }
  return Sort(index, toIndex);
}

// Accepts only a list variable whose data is this very list, so that owner and list point at each
// other; NoteChange depends on that link. Null clears the owner. Parents of items already held are
// not changed here.
bool CVarList::AssignParent(CVar* owner) {
  if (!owner) {
    m_owner = nullptr;
    return true;
  }
  if (!owner->IsType(VarID_varlist)) {
    ReportErrorF("CVarList::AssignParent error:\r\n - Parent is wrong type ('%s')",
                 VARFAC_TypeName(owner->GetType()).c_str());
    return false;
  }
  void* data = nullptr;
  if (!owner->GetData(&data)) {
    ReportError("CVarList::AssignParent error:\r\n - Cannot get parent data");
    return false;
  }
  if (data != this) {
    ReportError("CVarList::AssignParent error:\r\n - Parent data handle is incorrect");
    return false;
  }
  m_owner = owner;
  return true;
}

// ---- Variables referring to a list ----

namespace {

// The lock guards the table and also the clearing of referring variables in DropReferences. A list
// has an entry only while at least one variable refers to it.
struct SListReferrers {
  std::mutex lock;
  std::unordered_map<const CVarList*, std::vector<CVar*>> byList;
};
// Never destroyed: lists in static storage may go after it would.
SListReferrers& ListReferrers() {
  static SListReferrers* referrers = new SListReferrers;
  return *referrers;
}

}  // namespace

// The flag is set under the lock together with the entry, so the destructor knows that it has to
// look into the table. Duplicates are not filtered.
void CVarList::AddReferrer(CVarList* list, CVar* var) {
  SListReferrers& r = ListReferrers();
  std::lock_guard lock(r.lock);
  r.byList[list].push_back(var);
  list->m_referred.store(true, std::memory_order_release);
}

void CVarList::RemoveReferrer(CVarList* list, CVar* var) {
  SListReferrers& r = ListReferrers();
  std::lock_guard lock(r.lock);
  auto it = r.byList.find(list);
  // No entry means the list has already let go of its variables and may be gone, so `list` must
  // not be dereferenced on this path.
  if (it == r.byList.end()) return;
  std::erase(it->second, var);
  // The flag stays set while other variables still refer to the list.
  if (!it->second.empty()) return;
  r.byList.erase(it);
  list->m_referred.store(false, std::memory_order_release);
}

void CVarList::DropReferences() {
  std::vector<CVar*> vars;
  {
    SListReferrers& r = ListReferrers();
    std::lock_guard lock(r.lock);
    auto it = r.byList.find(this);
    // The last referrer may have taken itself off between the destructor's look at the flag and
    // this lock.
    if (it == r.byList.end()) return;
    // The pointers are moved out because the entry is erased next, while the loop after the lock
    // still needs them.
    vars.swap(it->second);
    r.byList.erase(it);
    m_referred.store(false, std::memory_order_release);
    // Let go under the lock: a variable taking itself off at the same time
    // waits, then finds itself unregistered.
    for (CVar* var : vars) {
      // Without data and ownership, the variable can neither reach nor delete the dying list; the
      // last flag records that it lost its list.
      var->m_data = nullptr;
      var->m_owns = false;
      var->m_listOwner = false;
      var->m_referring = false;
      var->m_lostReferent = true;
    }
  }
  // A referring variable made the list's owner (Create with the list) is no
  // longer: neither the list nor its items point at it.
  for (CVar* var : vars) {
    if (m_owner == var) m_owner = nullptr;
    for (CVar* item : m_items)
      if (item->m_parent == var) item->m_parent = nullptr;
  }
}

int CVarList::CountReferences() const {
  SListReferrers& r = ListReferrers();
  std::lock_guard lock(r.lock);
  auto it = r.byList.find(this);
  return it == r.byList.end() ? 0 : static_cast<int>(it->second.size());
}

// Hands over the pointers without copying, appending them in order and leaving src empty. Names
// are not checked for clashes, so the caller has to rule those out; CopyList does so by emptying
// the target first.
void CVarList::MoveItemsFrom(CVarList* src) {
  if (!src || src == this) return;
  std::vector<CVar*> items;
  items.swap(src->m_items);
  m_items.reserve(m_items.size() + items.size());
  for (CVar* var : items) {
    m_items.push_back(var);
    Adopt(var);
  }
  // The two lists may report to different counters, so both are notified.
  src->NoteChange();
  NoteChange();
}

// ---- Copying between lists ---------------------------------------------------

bool CVarList::CopyList(const CVarList* src) {
  if (!src) {
    ReportError("CVarList::CopyList error:\r\n - invalid list handle");
    return false;
  }
  if (src == this) return true;
  // Copies are made before this list is emptied: the source may live inside
  // one of the items about to be deleted.
  CVarList copies;
  // An item that cannot be copied, for instance because its name repeats an earlier one, is left
  // out and the rest still go through. False can therefore mean a partial copy.
  bool ok = true;
  for (CVar* var : src->m_items) {
    if (!copies.AddCopy(var)) {
      ReportError("CVarList::CopyList error:\r\n - cannot copy var");
      ok = false;
    }
  }
  // From here on src must not be touched, as it may have been deleted along with an item.
  DeleteAll();
  MoveItemsFrom(&copies);
  return ok;
}

// Named items whose name is already taken here are reported and skipped; the others are still
// appended, and the result is false.
bool CVarList::AppendList(const CVarList* src) {
  if (!src) {
    ReportError("CVarList::AppendList error:\r\n - invalid list handle");
    return false;
  }
  bool ok = true;
  const int count = src->GetCount();  // appending to itself copies each item once
  for (int i = 0; i < count; ++i) {
    // The source vector is indexed afresh each time because, when src is this list, AddCopy may
    // reallocate it.
    if (!AddCopy(src->m_items[size_t(i)])) {
      ReportError("CVarList::AppendList error:\r\n - cannot copy var");
      ok = false;
    }
  }
  return ok;
}

// Merges by name: this list with a=1, b=2 and a source with b=5, c=7 gives a=1, b=5, c=7. An item
// with the same name but another type stops the merge, and what was merged before that stays.
bool CVarList::CopyListEx(const CVarList* src) {
  if (!src) {
    ReportError("CVarList::CopyListEx error:\r\n - invalid list handle");
    return false;
  }
  const int count = src->GetCount();
  for (int i = 0; i < count; ++i) {
    CVar* from = nullptr;
    if (!src->GetItemI(i, &from)) {
      ReportError("CVarList::CopyListEx error:\r\n - Cannot retrieve list member");
      return false;
    }
    // An unnamed item has no name to merge by: it is appended as a copy
    // instead of failing the whole merge.
    if (from->GetName().empty()) {
      // Merging the same source again appends another copy of each unnamed item.
      if (!AddCopy(from)) {
        ReportError("CVarList::CopyListEx error:\r\n - GetOrCreate error");
        return false;
      }
      continue;
    }
    CVar* to = nullptr;
    if (!GetOrCreate(from->GetType(), from->GetName().c_str(), &to)) {
      ReportError("CVarList::CopyListEx error:\r\n - GetOrCreate error");
      return false;
    }
    if (!CopyItemValue(from, to, &CVarList::CopyListEx, kMergeMsgs)) return false;
  }
  return true;
}

// Matches by position, not by name: a=1, b=2, c=3 updated from x=9, y=8 becomes x=9, y=8, c=3.
// Surplus items at the end are kept, and a failure leaves the earlier positions updated.
bool CVarList::UpdateList(const CVarList* src) {
  if (!src) {
    ReportError("CVarList::UpdateList error:\r\n - invalid list handle");
    return false;
  }
  const int count = src->GetCount();
  for (int i = 0; i < count; ++i) {
    CVar* from = nullptr;
    if (!src->GetItemI(i, &from)) {
      ReportError("CVarList::UpdateList error:\r\n - Cannot retrieve src var");
      return false;
    }
    CVar* to = nullptr;
    // Create appends, yet the new item lands at index i because the earlier rounds have filled the
    // positions below it.
    if (!GetItemI(i, &to) && !Create(from->GetType(), from->GetName().c_str(), &to)) {
      ReportError("CVarList::UpdateList error:\r\n - Can neither get nor create dest var");
      return false;
    }
    if (to->GetName() != from->GetName() && !to->Rename(from->GetName())) {
      ReportError("CVarList::UpdateList error:\r\n - Cannot rename var");
      return false;
    }
    // The type has to be changed before the value is copied, since CopyItemValue writes the
    // destination as the source's type.
    if (!to->IsType(from->GetType()) && !to->ReInit(from->GetType())) {
      ReportError("CVarList::UpdateList error:\r\n - Cannot reinit var");
      return false;
    }
    if (!CopyItemValue(from, to, &CVarList::UpdateList, kUpdateMsgs)) return false;
  }
  return true;
}

}  // namespace vorn
