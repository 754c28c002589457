#include "extensions/registry/Registry.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include "core/NameHash.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/settings/SettingsTree.h"

namespace vorn {

const char* const kQevFuncListPath = "Extensions.Functions.Fennmark";

namespace {

// Guards the structure of the registry list (adding names, walking paths).
// Function objects are not guarded: they do not change once registered.
std::shared_mutex g_registryLock;

// Counts every change under the registry list, whoever makes it: the
// registry's own registrations, var.Delete, var.Rename, DeleteAppVar, patch
// files, and the list's end with its tree (CVarList::SetChangeCounter).
std::atomic<uint64_t> g_registryChanges{0};

CVarList* RegistryListLocked() {
  RegisterQevFuncTypes();
  CSettingsTree* tree = GetSettingsTree();
  CVarList* list = tree ? tree->GetList(kQevFuncListPath, true) : nullptr;
  if (list) list->SetChangeCounter(&g_registryChanges);
  return list;
}

// The index from full dotted name to the registry's variable and its
// function: one per thread, so that a lookup reads it without a lock and
// without sharing a cache line. It holds what walks found (or did not find)
// while the change count and the tree stayed the same; any change empties
// it. Open addressing over a power-of-two table, at most half full.
// A thread's index goes with the thread's other thread-locals; lookups made
// after that (from a later thread-local's destructor, or from static
// destructors at the main thread's exit) walk without it.
thread_local bool t_indexGone = false;
class CNameIndex;
// The thread's index once a walk made it: a plain pointer, so that the
// lookup reads it without the guard of a thread-local object.
thread_local CNameIndex* t_indexMade = nullptr;

// The hash of a name in the index; never 0, which marks an empty slot.
[[gnu::always_inline]] inline uint64_t IndexHash(std::string_view name) { return HashName(name) | (uint64_t(1) << 63); }

class CNameIndex {
 public:
  // A slot a cache line: a hit reads one line of the table (and the name's
  // own text when it is too long to lie in the slot).
  struct alignas(64) SSlot {
    uint64_t hash = 0;         // 0: empty
    CQevFunc* func = nullptr;  // the function; null when var is none or not one
    CVar* var = nullptr;       // the item at the name, whatever its type; null: none
    std::string name;
  };

  ~CNameIndex() {
    t_indexGone = true;
    t_indexMade = nullptr;
  }
  // The count and the tree the entries hold for.
  uint64_t changes = ~uint64_t(0);
  const CSettingsTree* tree = nullptr;
  uint64_t treeSerial = 0;

  void Clear() {
    m_slots.clear();
    m_table = &kNoSlot;
    m_mask = 0;
    m_used = 0;
  }
  // The slot of an indexed name; null when it is not indexed.
  [[gnu::always_inline]] const SSlot* Find(std::string_view name, uint64_t hash) const {
    for (size_t s = hash & m_mask;; s = (s + 1) & m_mask) {
      const SSlot& slot = m_table[s];
      if (slot.hash == hash && SameName(slot.name, name)) return &slot;
      if (!slot.hash) return nullptr;
    }
  }
  // func: the function of var (read under the locks of the walk).
  void Add(std::string_view name, uint64_t hash, CVar* var, CQevFunc* func) {
    // Probes of ever new names (a script asking in a loop) must not grow
    // the index without bound: it starts again.
    if (m_used >= kMaxNames) Clear();
    if ((m_used + 1) * 2 > m_slots.size()) Grow();
    Place(SSlot{hash, func, var, std::string(name)});
    ++m_used;
  }

 private:
  static constexpr size_t kMaxNames = 1 << 16;
  // The table of an empty index: one empty slot, so that a lookup needs no
  // test for emptiness.
  static const SSlot kNoSlot;
  void Place(SSlot&& item) {
    size_t s = item.hash & m_mask;
    while (m_slots[s].hash) s = (s + 1) & m_mask;
    m_slots[s] = std::move(item);
  }
  void Grow() {
    std::vector<SSlot> old;
    old.swap(m_slots);
    m_slots.resize(old.empty() ? 64 : old.size() * 2);
    m_table = m_slots.data();
    m_mask = m_slots.size() - 1;
    for (SSlot& item : old)
      if (item.hash) Place(std::move(item));
  }
  const SSlot* m_table = &kNoSlot;
  size_t m_mask = 0;
  std::vector<SSlot> m_slots;
  size_t m_used = 0;
};
const CNameIndex::SSlot CNameIndex::kNoSlot{};
thread_local CNameIndex t_index;

// The thread's index entry of a name, when the index still holds for the
// registry's state: one load of the change count, one of the tree. Null:
// the name is to be walked. A tree that ends takes its function list with
// it, which counts as a change, so a later tree at the same address is
// never taken for the former one.
[[gnu::always_inline]] inline const CNameIndex::SSlot* IndexedSlot(std::string_view name, uint64_t hash) {
  const CNameIndex* index = t_indexMade;
  if (!index || index->changes != g_registryChanges.load(std::memory_order_acquire) || index->tree != GetSettingsTree())
    return nullptr;
  return index->Find(name, hash);
}

enum class ELookup { found, missing, noList };

// The walk of the path for a name not indexed yet, under the locks; the
// answer goes into the thread's index when nothing changed meanwhile.
[[gnu::noinline]] ELookup WalkRegistryItem(std::string_view name, uint64_t hash, CSettingsTree* tree, CVar** var) {
  const uint64_t changes = g_registryChanges.load(std::memory_order_acquire);
  CNameIndex* index = t_indexGone ? nullptr : &t_index;
  t_indexMade = index;
  if (index && (index->changes != changes || index->tree != tree || index->treeSerial != tree->GetSerial())) {
    index->Clear();
    index->changes = changes;
    index->tree = tree;
    index->treeSerial = tree->GetSerial();
  }
  // Walks use a NUL-terminated name.
  const std::string path(name);
  CQevFunc* func = nullptr;
  {
    std::shared_lock lock(g_registryLock);
    CSettingsTree::CLock treeLock(*tree);
    CVarList* list = RegistryListLocked();
    if (!list) return ELookup::noList;
    *var = list->Find(path.c_str());
    // Read here: once the locks are gone the item may go too.
    func = *var && (*var)->IsType(VarID_QevFunc) ? (*var)->As<CQevFunc>() : nullptr;
  }
  // A change during the walk may have made the answer stale for the index.
  // Names not found are indexed too: probes for optional functions
  // ("threadman.RunTiles") ask on every run.
  if (index && g_registryChanges.load(std::memory_order_acquire) == changes) index->Add(name, hash, *var, func);
  return *var ? ELookup::found : ELookup::missing;
}

// The item at the full name (whatever its type). noList: the registry list
// could not be had (no tree). hash: IndexHash(name).
ELookup FindRegistryItem(std::string_view name, uint64_t hash, CVar** var) {
  *var = nullptr;
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return ELookup::noList;
  if (const CNameIndex::SSlot* slot = IndexedSlot(name, hash)) {
    *var = slot->var;
    return *var ? ELookup::found : ELookup::missing;
  }
  return WalkRegistryItem(name, hash, tree, var);
}

// A name as a view; a null one is empty.
std::string_view NameOf(const char* fullName) { return fullName ? std::string_view(fullName) : std::string_view(); }

CVar* FindQevFuncVar(std::string_view name, uint64_t hash) {
  if (name.empty()) {
    ReportError("CExtManager::GetQevFuncVar error:\r\n - invalid function name");
    return nullptr;
  }
  CVar* var = nullptr;
  const ELookup found = FindRegistryItem(name, hash, &var);
  if (found == ELookup::noList) {
    ReportError("CExtManager::GetQevFuncVar error:\r\n - cannot retrieve function list");
    return nullptr;
  }
  if (!var) return nullptr;
  if (!var->IsType(VarID_QevFunc)) {
    ReportError("CExtManager::GetQevFuncVar error:\r\n - function var is incorrect type");
    return nullptr;
  }
  return var;
}
CVar* FindQevFuncVar(const char* fullName) {
  const std::string_view name = NameOf(fullName);
  return FindQevFuncVar(name, IndexHash(name));
}

// GetQevFunc for a name whose hash is known.
bool GetQevFuncHashed(std::string_view name, uint64_t hash, CQevFunc** ppFunc) {
  *ppFunc = nullptr;
  CVar* var = FindQevFuncVar(name, hash);
  if (!var) return false;
  *ppFunc = var->As<CQevFunc>();
  if (!*ppFunc) {
    ReportError("CExtManager::GetQevFunc error:\r\n -  call to GetData2 failed");
    return false;
  }
  return true;
}

// Cuts the functions of one plug-in in a list and its nested lists.
int UnbindInList(CVarList& list, const CQevOwner* owner) {
  int count = 0;
  for (CVar* var : list) {
    if (CVarList* nested = var->As<CVarList>()) {
      count += UnbindInList(*nested, owner);
    } else if (CQevFunc* func = var->As<CQevFunc>(); func && func->GetOwner().get() == owner) {
      func->Unbind();
      ++count;
    }
  }
  return count;
}

}  // namespace

int CQevRegistry::UnbindPlugin(const CQevOwner* owner) {
  if (!owner) return 0;
  std::unique_lock lock(g_registryLock);
  CVarList* list = RegistryListLocked();
  return list ? UnbindInList(*list, owner) : 0;
}

bool CQevRegistry::GetQevFuncList(CVarList** ppList) {
  if (!ppList) {
    ReportError("CExtManager::GetQevFuncVar error:\r\n - invalid ppList argument");
    return false;
  }
  std::shared_lock lock(g_registryLock);
  *ppList = RegistryListLocked();
  if (!*ppList) {
    ReportError("CExtManager::GetQevFuncVar error:\r\n - can neither get nor create function list");
    return false;
  }
  return true;
}

bool CQevRegistry::QevFuncExists(const char* fullName) {
  if (!fullName || !*fullName) return false;
  CVar* var = nullptr;
  const std::string_view name(fullName);
  if (FindRegistryItem(name, IndexHash(name), &var) == ELookup::noList) {
    ReportError("CExtManager::GetQevFuncVar error:\r\n - cannot get function list");
    return false;
  }
  return var != nullptr;
}

CVar* CQevRegistry::GetQevFuncVar(const char* fullName) { return FindQevFuncVar(fullName); }

bool CQevRegistry::GetQevFunc(const char* fullName, CQevFunc** ppFunc) {
  if (!ppFunc) return false;
  const std::string_view name = NameOf(fullName);
  return GetQevFuncHashed(name, IndexHash(name), ppFunc);
}

CVar* CQevRegistry::LoadQevFuncLocal(QevFuncProc entry, const char* fullName, VarTypeID returnType, const CVar* proto) {
  const CVarList* protoList = nullptr;
  if (proto) {
    protoList = proto->As<CVarList>();
    if (!protoList) {
      ReportError("CExtManager::LoadQevFuncLocal error:\r\n - cannot get arg list");
      return nullptr;
    }
  }
  std::unique_lock lock(g_registryLock);
  CVarList* list = RegistryListLocked();
  if (!list) {
    ReportError("CExtManager::LoadQevFuncLocal error:\r\n - cannot retrieve function list");
    return nullptr;
  }
  if (!fullName || !*fullName || list->Find(fullName)) {
    ReportError("CExtManager::LoadQevFuncLocal error:\r\n - function already defined");
    return nullptr;
  }
  CVar* var = nullptr;
  if (!list->CreateEx(VarID_QevFunc, fullName, &var) || !var) {
    ReportError("CExtManager::LoadQevFuncLocal error:\r\n - create failed");
    return nullptr;
  }
  CQevFunc* func = var->As<CQevFunc>();
  if (!func) {
    ReportError("CExtManager::LoadQevFuncLocal error:\r\n - GetData2 failed");
    return nullptr;
  }
  if (!func->Create(entry, var->GetName().c_str(), returnType, protoList)) {
    ReportError("CExtManager::LoadQevFuncLocal error:\r\n - CQevFunc::Create failed");
    return nullptr;
  }
  func->SetPluginName(kHostPluginName);
  return var;
}

CVar* CQevRegistry::LoadQevFuncEx(CVar* hID, const char* fullName, const char* exportName, VarTypeID returnType,
                                  const CVar* proto) {
  const CVarList* protoList = nullptr;
  if (proto) {
    protoList = proto->As<CVarList>();
    if (!protoList) {
      ReportError("CExtManager::LoadQevFuncEx error:\r\n - cannot get arg list");
      return nullptr;
    }
  }
  std::unique_lock lock(g_registryLock);
  CVarList* list = RegistryListLocked();
  if (!list) {
    ReportError("CExtManager::LoadQevFuncExerror:\r\n - cannot retrieve function list");
    return nullptr;
  }
  const char* name = fullName ? fullName : "";
  if (!*name) {
    ReportError("CExtManager::LoadQevFuncEx error:\r\n - create failed");
    return nullptr;
  }
  CVar* var = list->Find(name);
  if (var) {
    // The plug-in loaded again in this run binds what its last load lost.
    IQevLibrary* library = QevLibraryOf(hID);
    CQevFunc* func = var->As<CQevFunc>();
    if (!library || !func || !func->IsCutFrom(library->GetOwner().get())) {
      ReportErrorF("CExtManager::LoadQevFuncEx error:\r\n - function '%s' already defined", name);
      return nullptr;
    }
  } else if (!list->CreateEx(VarID_QevFunc, name, &var) || !var) {
    ReportError("CExtManager::LoadQevFuncEx error:\r\n - create failed");
    return nullptr;
  }
  CQevFunc* func = var->As<CQevFunc>();
  if (!func) {
    ReportError("CExtManager::LoadQevFuncEx error:\r\n - GetData2 failed");
    return nullptr;
  }
  if (!func->LoadFromDLL(hID, exportName, returnType, protoList)) {
    ReportError("CExtManager::LoadQevFuncEx error:\r\n - LoadFromDLL failed");
    return nullptr;
  }
  return var;
}

CQevRegistry::SIndexed CQevRegistry::FindIndexed(std::string_view name) noexcept {
  const uint64_t hash = IndexHash(name);
  const CNameIndex::SSlot* slot = IndexedSlot(name, hash);
  return {slot ? slot->func : nullptr, hash};
}

bool CQevRegistry::CallByNameWalked(const char* fullName, std::string_view name, uint64_t hash, CVar* hArgs,
                                    CVar* hRval) {
  CQevFunc* func = nullptr;
  if (!GetQevFuncHashed(name, hash, &func) || !func) {
    ReportErrorF("CExtManager::CallQevFunc error:\r\n - function '%s' is not registered", fullName ? fullName : "");
    return false;
  }
  return func->CallFunction(hArgs, hRval);
}

std::unique_ptr<CVar> MakeQevProto(std::span<const QevArg> args) {
  auto proto = std::make_unique<CVar>();
  if (!proto->Create(VarID_varlist, "ArgList")) return nullptr;
  CVarList* list = proto->As<CVarList>();
  for (const auto& [type, name] : args) {
    if (!list || !list->Create(type, name)) return nullptr;
  }
  return proto;
}

bool RegisterQevFunc(QevFuncProc entry, const char* fullName, VarTypeID returnType, std::span<const QevArg> args) {
  auto proto = MakeQevProto(args);
  return proto && CQevRegistry::LoadQevFuncLocal(entry, fullName, returnType, proto.get());
}

bool RegisterQevFuncTable(std::initializer_list<SQevFuncDef> table) {
  bool all = true;
  for (const SQevFuncDef& def : table) {
    const std::span<const QevArg> args(def.args.begin(), def.args.size());
    if (!RegisterQevFunc(def.entry, def.fullName, def.returnType, args)) all = false;
  }
  return all;
}

}  // namespace vorn
