// Job 2001: an operation-script block run on the calculation thread. The
// starter queues the block's pair as a numbered entry of the settings-tree
// stack "ThreadOps"; the step takes the last entry (a job starts only while
// the project is idle, so the last entry is its own) and deletes it by name
// once the block has run.
#include <climits>
#include <cstdlib>
#include <string>

#include "core/Report.h"
#include "core/settings/SettingsTree.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {

namespace {

constexpr const char* kThreadOps = "ThreadOps";

// One above the highest decimal number among the entry names (names that
// are no number do not count); "0" for an empty stack.
std::string NextEntryName(const CVarList& stack) {
  long long next = 0;
  for (const CVar* item : stack) {
    const std::string& name = item->GetName();
    if (name.empty()) continue;
    char* end = nullptr;
    long long value = std::strtoll(name.c_str(), &end, 10);
    if (*end || value < 0 || value == LLONG_MAX) continue;
    if (value + 1 > next) next = value + 1;
  }
  return std::to_string(next);
}

// Deletes the entry of that name, if it is still there.
void DeleteEntry(const std::string& name) {
  WithSettingsTree([&](CVarList& tree) {
    if (CVarList* stack = tree.FindData<CVarList>(kThreadOps)) {
      int index = stack->FindItemA(name);
      if (index >= 0) stack->DeleteItemI(index);
    }
  });
}

}  // namespace

bool CMapGroup::BeginThreadOp(const TypePtr* pBlock) {
  const std::string prefix = "CMapGroup::BeginThreadOp error:\r\n - ";
  if (!pBlock) {
    ReportError(prefix + "invalid handle to block TypePtr");
    return false;
  }
  if (pBlock->type != VarID_QuillBlock) {
    ReportError(prefix + "invalid handle type for pBlock");
    return false;
  }
  if (!pBlock->ptr) {
    ReportError(prefix + "invalid data handle in pBlock");
    return false;
  }
  // Checked before queueing: a worker still alive could otherwise take the
  // entry as its own.
  if (!ReadyForNewJob()) return false;
  const char* failure = "cannot get or create 'ThreadOps' stack";
  std::string name;
  WithSettingsTree([&](CVarList& tree) {
    CVar* stackVar = GetOrCreateTreeItem(tree, kThreadOps, VarID_varlist);
    CVarList* stack = stackVar ? stackVar->As<CVarList>() : nullptr;
    if (!stack) return;
    failure = "cannot create list in 'ThreadOps' stack";
    name = NextEntryName(*stack);
    CVarList* entry = nullptr;
    if (!stack->CreateData(VarID_varlist, name.c_str(), &entry) || !entry) return;
    if (!entry->AddValueT<TypePtr>(nullptr, *pBlock)) {
      stack->DeleteItemA(name.c_str());
      return;
    }
    failure = nullptr;
  });
  if (failure) {
    ReportError(prefix + failure);
    return false;
  }
  if (RunThreadCalc(kJobOpThread)) return true;
  // Not started: the entry must not linger for a later job.
  DeleteEntry(name);
  return false;
}

bool CMapGroup::OpThreadProc(const ThreadOpRunner& run) {
  const std::string prefix = "CMapGroup::OpThreadProc error:\r\n - ";
  const char* failure = nullptr;
  std::string name;
  TypePtr block{nullptr, 0};
  WithSettingsTree([&](CVarList& tree) {
    CVarList* stack = tree.FindData<CVarList>(kThreadOps);
    if (!stack) {
      failure = "cannot get 'ThreadOps' stack";
      return;
    }
    CVar* last = stack->At(stack->GetCount() - 1);
    if (!last) {
      failure = "cannot retrieve item from 'ThreadOps' stack";
      return;
    }
    name = last->GetName();
    CVarList* entry = last->As<CVarList>();
    if (!entry) {
      failure = "cannot retrieve list data";
      return;
    }
    if (entry->GetItemTypeI(0) != VarID_typeptr || !entry->GetItemValueI(0, VarID_typeptr, &block)) {
      failure = "cannot retrieve pProg";
      return;
    }
    if (block.type != VarID_QuillBlock) failure = "argument pBlock is incorrect type";
  });
  if (failure) {
    ReportError(prefix + failure);
    return false;
  }
  // The entry goes on every way out, an exception of the block included.
  struct SEntryGuard {
    const std::string& name;
    ~SEntryGuard() { DeleteEntry(name); }
  } guard{name};
  if (!run) {
    ReportError(prefix + "no operation-script engine");
    return false;
  }
  return run(block.ptr);
}

void CMapGroup::DropThreadOp() {
  std::string name;
  WithSettingsTree([&](CVarList& tree) {
    if (CVarList* stack = tree.FindData<CVarList>(kThreadOps)) {
      if (CVar* last = stack->At(stack->GetCount() - 1)) name = last->GetName();
    }
  });
  if (name.empty()) return;
  WriteLogStrF("OpThreadProc: operation block '%s' not run", name.c_str());
  DeleteEntry(name);
}

}  // namespace vorn
