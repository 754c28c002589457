/*
 * Hands arguments to a job through a named list in the group state, where the newest entry is
 * taken first. The starter fills an entry under the group lock and releases the lock before
 * starting the job; TakeArgs then detaches that entry and gives its ownership to the caller, who
 * reads it through CArgReader.
 */
#include "project/calcthread/ArgStack.h"

#include <mutex>

#include "core/Report.h"
#include "project/MapGroup.h"

namespace vorn {

bool AddMapArg(CVarList& entry, const char* name, CMapWrap* map) {
  return entry.AddValueT<TypePtr>(name, TypePtr{map, VarID_map});
}

bool PushArgsAndStart(CMapGroup& group, const char* func, const char* stackName, int32_t job,
                      const std::function<bool(CVarList&)>& fill) {
  CVar* entryVar = nullptr;
  {
    std::lock_guard lock(group.GetGroupLock());
    CVarList* stack = nullptr;
    if (!group.GetGroupVarList()->GetOrCreateDataEx(VarID_varlist, stackName, &stack) || !stack) {
      ReportErrorF("CMapGroup::%s error:\r\n - cannot get or create '%s' stack", func, stackName);
      return false;
    }
    CVarList* entry = nullptr;
    if (!stack->Create(VarID_varlist, nullptr, &entryVar) || !entryVar || !(entry = entryVar->As<CVarList>())) {
      ReportErrorF("CMapGroup::%s error:\r\n - cannot create list in '%s' stack", func, stackName);
      return false;
    }
    if (!fill(*entry)) {
      ReportErrorF("CMapGroup::%s error:\r\n - cannot fill list in '%s' stack", func, stackName);
      // A half-filled entry must not stay behind, or the next TakeArgs would pick it up.
      stack->DeleteItemI(stack->FindVar(entryVar));
      return false;
    }
  }
  if (group.RunThreadCalc(job)) return true;
  std::lock_guard lock(group.GetGroupLock());
  if (CVarList* stack = group.GetGroupVarList()->FindData<CVarList>(stackName)) {
    // The lock was released meanwhile, so the entry is searched again by address; a negative index
    // means it is already gone.
    int index = stack->FindVar(entryVar);
    if (index >= 0) stack->DeleteItemI(index);
  }
  return false;
}

std::unique_ptr<CVar> TakeArgs(CMapGroup& group, const char* func, const char* stackName) {
  std::lock_guard lock(group.GetGroupLock());
  CVarList* stack = group.GetGroupVarList()->FindData<CVarList>(stackName);
  if (!stack) {
    ReportErrorF("CMapGroup::%s error:\r\n - cannot get '%s' stack", func, stackName);
    return nullptr;
  }
  int last = stack->GetCount() - 1;
  CVar* item = last >= 0 ? stack->At(last) : nullptr;
  // An empty stack gives last = -1 and a null item. RemoveItemI detaches without deleting, since
  // the returned pointer becomes the owner.
  if (!item || !item->IsType(VarID_varlist) || !stack->RemoveItemI(last)) {
    ReportErrorF("CMapGroup::%s error:\r\n - cannot retrieve list from '%s' stack", func, stackName);
    return nullptr;
  }
  return std::unique_ptr<CVar>(item);
}

// *ppMap is written only on success.
bool CArgReader::Map(const char* name, CMapWrap** ppMap) {
  TypePtr ptr{nullptr, 0};
  if (!Value(name, ptr)) return false;
  if (ptr.type != VarID_map) return Fail(StrFormat("'%s' is incorrect type", name));
  if (!ptr.ptr) return Fail(StrFormat("'%s' is NULL", name));
  *ppMap = static_cast<CMapWrap*>(ptr.ptr);
  return true;
}

bool CArgReader::Fail(const std::string& reason) {
  ReportErrorF("CMapGroup::%s error:\r\n - %s", m_func, reason.c_str());
  return false;
}

}  // namespace vorn
