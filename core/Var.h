#pragma once
// CVar: the one value carrier of the program. A named variable whose value
// is a block of data of the kind given by its type id (core/TypeIds.h). The
// per-type work is done by the variable factory (core/VarFactory.h).
//
// No lock: callers that share a variable between threads keep their writes
// apart.
//
// A list variable that refers to a list it does not own (SetDataPtr with
// owns false, Create with given data) is known to that list: when the list
// goes first (or drops its references, CVarList::DropReferences), the
// variable lets go of it, holds no data and remembers the loss
// (LostReferent), so that whoever reads it later gets a report instead of
// freed memory. Either may outlive the other.
#include <string>
#include <string_view>

#include "core/SmallPool.h"
#include "core/TypeIds.h"

namespace vorn {

class CVarList;

class CVar {
 public:
  CVar();
  virtual ~CVar();
  CVar(const CVar&) = delete;
  CVar& operator=(const CVar&) = delete;
  VORN_SMALL_POOL_OPERATORS

  // Gives an uncreated variable its type, name (null: empty) and data: new
  // data of the type (owned) when data is null, else the given data
  // (attached, not owned).
  bool Create(VarTypeID type, const char* name = nullptr, void* data = nullptr);
  bool Create(VarTypeID type, const std::string& name, void* data = nullptr) {
    return Create(type, name.c_str(), data);
  }
  // Create with a name given by its bytes (not NUL-terminated).
  bool CreateNamed(VarTypeID type, std::string_view name, void* data = nullptr);
  bool CreateAndGetData(VarTypeID type, const char* name, void** ppData);
  // Keeps the name, frees owned data and creates again with the new type.
  bool ReInit(VarTypeID type);
  // Frees owned data; empty name, type 0, no parent.
  void Reset();
  bool Rename(const char* name);
  bool Rename(const std::string& name) { return Rename(name.c_str()); }
  bool IsType(VarTypeID type) const { return m_type == type; }

  bool GetData(void** ppData) const;
  bool GetTypedData(VarTypeID type, void** ppData) const;
  template <class T>
  bool GetData(T** ppData) const {
    return GetData(reinterpret_cast<void**>(ppData));
  }
  template <class T>
  bool GetTypedData(VarTypeID type, T** ppData) const {
    return GetTypedData(type, reinterpret_cast<void**>(ppData));
  }

  bool GetParent(CVar** ppParent) const;
  void SetParent(CVar* parent) { m_parent = parent; }
  // Index in the parent's list; -1 without parent or when not held there.
  int GetIndex() const;
  // Dotted path from the outermost ancestor ("Local.UI.View").
  const std::string& GetFullName(std::string& out) const;
  std::string GetFullName() const;

  // Owned data (owns true) of a type the factory makes itself (values,
  // strings, lists ...) must come from VARFAC_CreateData, and data detached
  // from its variable goes back through VARFAC_DeleteData: the factory keeps
  // such data in the small-object pool (core/SmallPool.h), not with new.
  bool SetDataPtr(void* data, bool freeOld, bool owns);
  void DetachData();
  void FreeData();

  // Copies the value out of / into a caller's block of this variable's type
  // (int32_t for int, std::string for string, CVarList for varlist ...).
  bool GetValue(void* out) const;
  bool SetValue(const void* in);
  bool GetValue2(VarTypeID type, void* out) const;
  bool SetValue2(VarTypeID type, const void* in);

  bool IsSameAs(const CVar* other) const;
  // Re-creates the target with this type and name and deep-copies the value.
  bool CopyTo(CVar* target) const;
  // A null *ppTarget gets a new variable on success.
  bool CopyTo(CVar** ppTarget) const;

  // ---- Convenience for C++ callers ----
  const std::string& GetName() const { return m_name; }
  VarTypeID GetType() const { return m_type; }
  bool IsCreated() const { return m_type != 0; }
  void* GetDataPtr() const { return m_data; }
  bool OwnsData() const { return m_owns; }
  CVar* GetParentVar() const { return m_parent; }
  // The list this variable referred to is gone; cleared when it gets data.
  bool LostReferent() const { return m_lostReferent; }
  // The data as T when the type is VarTypeOf<T>, else null (no message):
  //   if (auto* list = var->As<CVarList>()) ...
  template <class T>
  T* As() const {
    return m_type == VarTypeOf<T>::value ? static_cast<T*>(m_data) : nullptr;
  }
  // Type-checked value copies (messages of GetValue2 / SetValue2).
  template <class T>
  bool Get(T& out) const {
    return GetValue2(VarTypeOf<T>::value, &out);
  }
  template <class T>
  bool Set(const T& in) {
    return SetValue2(VarTypeOf<T>::value, &in);
  }
  // The value's text (VARFAC_FormatDataStr) and reading (VARFAC_StrToData).
  bool ToText(std::string& out, bool decorated = false) const;
  std::string ToText(bool decorated = false) const;
  bool FromText(const char* text);
  bool FromText(const std::string& text) { return FromText(text.c_str()); }

 private:
  void Unbind();
  // A change of name, type or data counts as a change of the list holding
  // this variable (CVarList::SetChangeCounter).
  void NoteChangeInParent() const;
  // Registers this variable with the list it refers to without owning it,
  // and takes it off again (CVarList keeps the registry).
  void ReferToList();
  void StopReferring();
  friend class CVarList;

  std::string m_name;
  VarTypeID m_type = 0;
  void* m_data = nullptr;
  CVar* m_parent = nullptr;
  bool m_owns = false;
  // This variable was made the owner of its list (Create): only then has
  // Unbind anything to undo. A list bound by SetDataPtr stays its owner's,
  // and may be gone before this variable lets go of it.
  bool m_listOwner = false;
  // Registered with the list m_data points at (ReferToList).
  bool m_referring = false;
  bool m_lostReferent = false;
};

}  // namespace vorn
