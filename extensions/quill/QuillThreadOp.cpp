// Job 2001 and the programs it holds. A block queued with
// Project.proj_RunThreadOp runs on the calculation thread after its
// program's "main" has returned; the builder may meanwhile delete the
// program (to build the next one of that name). Such a program is set
// aside instead of freed while a "ThreadOps" entry names one of its blocks,
// and freed when the job has ended (the step deleted the entry) or was
// dropped without running.
#include <memory>
#include <set>
#include <string>

#include "core/Report.h"
#include "core/settings/SettingsTree.h"
#include "extensions/quill/QuillEngine.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {

namespace {

constexpr const char* kThreadOps = "ThreadOps";

// The blocks the "ThreadOps" entries name (caller holds the tree's lock).
// The pointers are only compared, never followed: an entry may outlive
// its block.
std::set<const void*> QueuedBlocks(const CVarList& tree) {
  std::set<const void*> blocks;
  const CVarList* stack = tree.FindData<CVarList>(kThreadOps);
  if (!stack) return blocks;
  for (const CVar* entry : *stack) {
    const CVarList* items = entry->As<CVarList>();
    if (!items) continue;
    for (const CVar* item : *items) {
      const TypePtr* pair = item->As<TypePtr>();
      if (pair && pair->type == VarID_QuillBlock && pair->ptr) blocks.insert(pair->ptr);
    }
  }
  return blocks;
}

// Whether a queued block is one of the program's blocks or one kept in its
// globals. Only the lists of blocks and globals are read: a running block
// changes its own variables and statements, never these.
bool HoldsQueuedBlock(const CVar* programVar, const std::set<const void*>& queued) {
  const CQuillProgram* program = programVar ? programVar->As<CQuillProgram>() : nullptr;
  if (!program || queued.empty()) return false;
  for (const CVarList* list : {program->GetBlockList(), program->GetGlobals()}) {
    for (const CVar* item : *list) {
      if (item->IsType(VarID_QuillBlock) && queued.count(item->GetDataPtr())) return true;
    }
  }
  return false;
}

// The list that holds the item of a dotted name within the program list.
CVarList* OwnerList(CVarList& programs, const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? &programs : programs.FindData<CVarList>(name.substr(0, dot));
}

bool OpThreadStep(CMapGroup& group) {
  // The entry is gone when OpThreadProc returns; the programs held for it
  // can go then, whatever the block did.
  struct SFreeAfter {
    ~SFreeAfter() {
      if (CQuillEngine* engine = GetQuillEngine()) engine->FreeSetAside();
    }
  } freeAfter;
  return group.OpThreadProc(
      [](void* block) { return CQuillEngine::ExecuteBlock(static_cast<CQuillBlock*>(block), nullptr); });
}

void OpThreadDrop(CMapGroup& group) {
  group.DropThreadOp();
  if (CQuillEngine* engine = GetQuillEngine()) engine->FreeSetAside();
}

}  // namespace

bool RegisterQuillThreadOp() { return RegisterCalcStep(kJobOpThread, OpThreadStep, OpThreadDrop); }

bool CQuillEngine::DeleteProgram(const char* name) {
  const std::string programName = name ? name : "";
  std::unique_ptr<CVar> taken;  // freed after the locks are released
  std::lock_guard hold(m_setAsideLock);
  bool haveList = false;
  bool queued = false;
  WithSettingsTree([&](CVarList& tree) {
    CVarList* list = ProgramList();
    if (!list) return;
    haveList = true;
    CVar* item = programName.empty() ? nullptr : list->Find(programName);
    CVarList* owner = item && item->IsType(VarID_QuillProgram) ? OwnerList(*list, programName) : nullptr;
    if (!owner || !owner->RemoveItemI(owner->FindVar(item))) return;
    taken.reset(item);
    queued = HoldsQueuedBlock(item, QueuedBlocks(tree));
  });
  if (!haveList) return false;
  if (taken && queued) {
    WriteLogStrF("Program '%s' waits for its operation block on the calculation thread", programName.c_str());
    m_setAside.push_back(std::move(taken));
  }
  return true;
}

int CQuillEngine::GetSetAsideCount() const {
  std::lock_guard hold(m_setAsideLock);
  return static_cast<int>(m_setAside.size());
}

void CQuillEngine::FreeSetAside() {
  std::vector<std::unique_ptr<CVar>> done;  // freed after the locks are released
  std::lock_guard hold(m_setAsideLock);
  if (m_setAside.empty()) return;
  std::set<const void*> queued;
  WithSettingsTree([&](CVarList& tree) { queued = QueuedBlocks(tree); });
  for (auto it = m_setAside.begin(); it != m_setAside.end();) {
    if (HoldsQueuedBlock(it->get(), queued)) {
      ++it;
    } else {
      done.push_back(std::move(*it));
      it = m_setAside.erase(it);
    }
  }
}

}  // namespace vorn
