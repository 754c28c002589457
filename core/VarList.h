#pragma once
// CVarList: the value of a variable of type 31. An ordered list of owned
// variables, addressed by index (…I operations) or by name / dotted path
// (…A operations: "Local.UI.View", every name before the last naming a
// list item). Names compare byte for byte; the empty name may repeat.
//
// Lookups of missing names fail silently so callers can probe; malformed
// arguments (null or empty names) are always reported.
//
// No lock: callers that share a list between threads keep their writes
// apart (the settings tree has its own lock in the application object).
// The variables that refer to a list without owning it (core/Var.h) are
// kept in one registry for all lists, behind its own lock (a leaf: nothing
// is called while it is held).
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/SmallPool.h"
#include "core/TypeIds.h"
#include "core/Var.h"

namespace vorn {

class CVarList {
 public:
  CVarList();
  virtual ~CVarList();
  CVarList(const CVarList&) = delete;
  CVarList& operator=(const CVarList&) = delete;
  VORN_SMALL_POOL_OPERATORS

  // ---- Access by index ----
  int GetCount() const { return static_cast<int>(m_items.size()); }
  bool GetItemI(int index, CVar** ppVar) const;
  bool GetItemNameI(int index, std::string& out) const;
  VarTypeID GetItemTypeI(int index) const;
  bool GetAnyDataI(int index, void** ppData) const;
  bool GetDataI(int index, VarTypeID type, void** ppData) const;
  bool GetItemValueI(int index, VarTypeID type, void* out) const;
  bool SetItemValueI(int index, VarTypeID type, const void* in);

  // ---- Access by name or dotted path ----
  // Index of the first item with exactly this name (no path), -1 when none.
  int FindItemA(const char* name) const;
  int FindVar(const CVar* var) const;
  bool GetItemA(const char* path, CVar** ppVar) const;
  bool ItemExistsA(const char* path) const;
  VarTypeID GetItemTypeA(const char* path) const;
  bool GetAnyDataA(const char* path, void** ppData) const;
  bool GetDataA(const char* path, VarTypeID type, void** ppData) const;
  bool GetItemValueA(const char* path, VarTypeID type, void* out) const;
  bool IsSameAs(const CVarList* other) const;

  // ---- Creation and insertion ----
  bool Create(VarTypeID type, const char* name, CVar** ppVar = nullptr);
  // Create without the check for a name in use, for a caller that knows
  // the name is free (the XML reader keeps an index of the names it added).
  bool CreateUnchecked(VarTypeID type, std::string_view name, CVar** ppVar = nullptr);
  bool CreateData(VarTypeID type, const char* name, void** ppData);
  bool CreateEx(VarTypeID type, const char* path, CVar** ppVar = nullptr);
  bool CreateDataEx(VarTypeID type, const char* path, void** ppData);
  bool GetOrCreate(VarTypeID type, const char* name, CVar** ppVar);
  bool GetOrCreateEx(VarTypeID type, const char* path, CVar** ppVar);
  bool GetOrCreateData(VarTypeID type, const char* name, void** ppData);
  bool GetOrCreateDataEx(VarTypeID type, const char* path, void** ppData);
  bool SetItemValueA(const char* path, VarTypeID type, const void* in);
  // The list takes ownership of var on success.
  bool Add(CVar* var);
  bool AddAt(int index, CVar* var);
  bool AddCopy(const CVar* var);
  // Wraps data (not owned by the new item) in a new variable.
  bool AddData(VarTypeID type, const char* name, void* data);
  bool AddValue(VarTypeID type, const char* path, const void* in);

  // ---- Removal, order, owner ----
  // Takes the item out without deleting it; the caller owns it then.
  bool RemoveItemI(int index);
  bool DeleteItemI(int index);
  bool DeleteItemA(const char* path);
  void DeleteAll();
  bool Sort(int fromIndex, int toIndex);
  bool SortTo(const char* name, int toIndex);
  bool AssignParent(CVar* owner);
  CVar* GetOwner() const { return m_owner; }
  // Moves every item of src to the end of this list (no name checks; src
  // ends empty). Used where a finished temporary list becomes the content.
  void MoveItemsFrom(CVarList* src);

  // ---- Variables referring to this list ----
  // Every variable that refers to this list without owning it lets go of it
  // as if the list were deleted (CVar::LostReferent). The list's destructor
  // does it; an owner whose list stays behind it (the project's map list in
  // the settings tree) calls it when it goes itself.
  void DropReferences();
  // How many variables refer to this list without owning it.
  int CountReferences() const;

  // ---- Change counting ----
  // Counts every change of this list's structure, and of the lists below
  // it (items added, removed, deleted, moved, renamed or re-typed, and the
  // list's own end), in counter. Whoever keeps pointers to items found by
  // name (the function registry's index) compares the count to know they
  // still hold. Null: not counted.
  void SetChangeCounter(std::atomic<uint64_t>* counter) { m_changeCounter.store(counter, std::memory_order_relaxed); }
  // Counts a change in the nearest counted list at or above this one.
  void NoteChange() const;

  // ---- Copying between lists ----
  bool CopyList(const CVarList* src);    // replace by deep copies
  bool AppendList(const CVarList* src);  // append deep copies
  bool CopyListEx(const CVarList* src);  // merge by name, recursively
  bool UpdateList(const CVarList* src);  // update by position, recursively

  // ---- Convenience for C++ callers ----
  // Typed out-pointer forms: list.GetDataA("UI", VarID_varlist, &pList).
  template <class T>
  bool GetAnyDataI(int index, T** pp) const {
    return GetAnyDataI(index, reinterpret_cast<void**>(pp));
  }
  template <class T>
  bool GetDataI(int index, VarTypeID type, T** pp) const {
    return GetDataI(index, type, reinterpret_cast<void**>(pp));
  }
  template <class T>
  bool GetAnyDataA(const char* path, T** pp) const {
    return GetAnyDataA(path, reinterpret_cast<void**>(pp));
  }
  template <class T>
  bool GetDataA(const char* path, VarTypeID type, T** pp) const {
    return GetDataA(path, type, reinterpret_cast<void**>(pp));
  }
  template <class T>
  bool CreateData(VarTypeID type, const char* name, T** pp) {
    return CreateData(type, name, reinterpret_cast<void**>(pp));
  }
  template <class T>
  bool CreateDataEx(VarTypeID type, const char* path, T** pp) {
    return CreateDataEx(type, path, reinterpret_cast<void**>(pp));
  }
  template <class T>
  bool GetOrCreateData(VarTypeID type, const char* name, T** pp) {
    return GetOrCreateData(type, name, reinterpret_cast<void**>(pp));
  }
  template <class T>
  bool GetOrCreateDataEx(VarTypeID type, const char* path, T** pp) {
    return GetOrCreateDataEx(type, path, reinterpret_cast<void**>(pp));
  }

  // std::string forms of the path operations.
  bool GetItemA(const std::string& path, CVar** ppVar) const { return GetItemA(path.c_str(), ppVar); }
  bool ItemExistsA(const std::string& path) const { return ItemExistsA(path.c_str()); }
  int FindItemA(const std::string& name) const { return FindItemA(name.c_str()); }
  bool DeleteItemA(const std::string& path) { return DeleteItemA(path.c_str()); }
  bool GetOrCreateEx(VarTypeID type, const std::string& path, CVar** ppVar) {
    return GetOrCreateEx(type, path.c_str(), ppVar);
  }

  // The item at index / path, or null (silent; null / empty path: null).
  CVar* At(int index) const;
  CVar* Find(const char* path) const;
  CVar* Find(const std::string& path) const { return Find(path.c_str()); }
  // The data at a path when it is of type VarTypeOf<T>, else null (silent):
  //   CVarList* ui = settings.FindData<CVarList>("Local.UI");
  template <class T>
  T* FindData(const char* path) const {
    CVar* v = Find(path);
    return v ? v->As<T>() : nullptr;
  }
  template <class T>
  T* FindData(const std::string& path) const {
    return FindData<T>(path.c_str());
  }
  // Typed value copies by path: GetValueA reports a type mismatch and is
  // silent for a missing path; SetValueA gets or creates the item.
  template <class T>
  bool GetValueA(const char* path, T& out) const {
    return GetItemValueA(path, VarTypeOf<T>::value, &out);
  }
  template <class T>
  bool SetValueA(const char* path, const T& in) {
    return SetItemValueA(path, VarTypeOf<T>::value, &in);
  }
  template <class T>
  bool GetValueA(const std::string& path, T& out) const {
    return GetValueA(path.c_str(), out);
  }
  template <class T>
  bool SetValueA(const std::string& path, const T& in) {
    return SetValueA(path.c_str(), in);
  }
  // The value at a path, or def when missing or of another type (silent).
  template <class T>
  T ValueOr(const char* path, T def) const {
    if (const T* p = FindData<T>(path)) return *p;
    return def;
  }
  // Appends a new item holding a copy of the value; the name may be a path.
  template <class T>
  bool AddValueT(const char* name, const T& in) {
    return AddValue(VarTypeOf<T>::value, name, &in);
  }

  // Iteration over the items: for (CVar* v : list) ...
  using const_iterator = std::vector<CVar*>::const_iterator;
  const_iterator begin() const { return m_items.begin(); }
  const_iterator end() const { return m_items.end(); }
  bool IsEmpty() const { return m_items.empty(); }

 private:
  // Walks the path without messages; null when any step is missing.
  CVar* Walk(const char* path) const;
  void Adopt(CVar* var);

  friend class CVar;
  static void AddReferrer(CVarList* list, CVar* var);
  static void RemoveReferrer(CVarList* list, CVar* var);

  std::vector<CVar*> m_items;
  CVar* m_owner = nullptr;
  // Some variable refers to this list (the registry has an entry for it).
  std::atomic<bool> m_referred{false};
  std::atomic<std::atomic<uint64_t>*> m_changeCounter{nullptr};
};

}  // namespace vorn
