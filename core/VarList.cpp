#include "core/VarList.h"

namespace vorn {

CVarList::CVarList() = default;
CVarList::~CVarList() { DeleteAll(); }
bool CVarList::GetItemI(int, CVar**) const { return false; }
bool CVarList::GetItemNameI(int, std::string&) const { return false; }
VarTypeID CVarList::GetItemTypeI(int) const { return 0; }
bool CVarList::GetAnyDataI(int, void**) const { return false; }
bool CVarList::GetDataI(int, VarTypeID, void**) const { return false; }
bool CVarList::GetItemValueI(int, VarTypeID, void*) const { return false; }
bool CVarList::SetItemValueI(int, VarTypeID, const void*) { return false; }
int CVarList::FindItemA(const char*) const { return -1; }
int CVarList::FindVar(const CVar*) const { return -1; }
bool CVarList::GetItemA(const char*, CVar**) const { return false; }
bool CVarList::ItemExistsA(const char*) const { return false; }
VarTypeID CVarList::GetItemTypeA(const char*) const { return 0; }
bool CVarList::GetAnyDataA(const char*, void**) const { return false; }
bool CVarList::GetDataA(const char*, VarTypeID, void**) const { return false; }
bool CVarList::GetItemValueA(const char*, VarTypeID, void*) const { return false; }
bool CVarList::IsSameAs(const CVarList*) const { return false; }
bool CVarList::Create(VarTypeID, const char*, CVar**) { return false; }
bool CVarList::CreateData(VarTypeID, const char*, void**) { return false; }
bool CVarList::CreateEx(VarTypeID, const char*, CVar**) { return false; }
bool CVarList::CreateDataEx(VarTypeID, const char*, void**) { return false; }
bool CVarList::GetOrCreate(VarTypeID, const char*, CVar**) { return false; }
bool CVarList::GetOrCreateEx(VarTypeID, const char*, CVar**) { return false; }
bool CVarList::GetOrCreateData(VarTypeID, const char*, void**) { return false; }
bool CVarList::GetOrCreateDataEx(VarTypeID, const char*, void**) { return false; }
bool CVarList::SetItemValueA(const char*, VarTypeID, const void*) { return false; }
bool CVarList::Add(CVar*) { return false; }
bool CVarList::AddAt(int, CVar*) { return false; }
bool CVarList::AddCopy(const CVar*) { return false; }
bool CVarList::AddData(VarTypeID, const char*, void*) { return false; }
bool CVarList::AddValue(VarTypeID, const char*, const void*) { return false; }
bool CVarList::RemoveItemI(int) { return false; }
bool CVarList::DeleteItemI(int) { return false; }
bool CVarList::DeleteItemA(const char*) { return false; }
void CVarList::DeleteAll() {}
bool CVarList::Sort(int, int) { return false; }
bool CVarList::SortTo(const char*, int) { return false; }
bool CVarList::AssignParent(CVar*) { return false; }
bool CVarList::CopyList(const CVarList*) { return false; }
bool CVarList::AppendList(const CVarList*) { return false; }
bool CVarList::CopyListEx(const CVarList*) { return false; }
bool CVarList::UpdateList(const CVarList*) { return false; }
CVar* CVarList::At(int) const { return nullptr; }
CVar* CVarList::Find(const char*) const { return nullptr; }
CVar* CVarList::Walk(const char*) const { return nullptr; }
void CVarList::Adopt(CVar*) {}

}  // namespace vorn
