// The families var, type and str of the host API.
#include "extensions/hostapi/HostApiVars.h"

#include <string>

#include "core/Report.h"
#include "core/VarFactory.h"
#include "core/hostui/HostUi.h"
#include "extensions/hostapi/HostApiArgs.h"
#include "extensions/hostapi/HostTree.h"

namespace vorn {

namespace {

// Puts a plug-in's name under the shared root, the same way for var.Create and var.GetVar, so one
// plug-in can find by name what another created.
std::string SharedPath(const char* name) { return std::string(kHostSharedPath) + "." + (name ? name : ""); }

// Whether var lies, at any depth, inside the value that holder owns (its
// list items and their values, a variant's inner variable): freeing that
// value would free var. Values held by reference are not followed.
bool HoldsVar(const CVar* holder, const CVar* var) {
  if (!holder->OwnsData()) return false;
  if (const CVarList* list = holder->As<CVarList>()) {
    // Goes down depth first. For a list L holding a list S that holds var, S is not var itself, so
    // the search repeats inside S and finds it there.
    for (const CVar* item : *list)
      if (item == var || HoldsVar(item, var)) return true;
    return false;
  }
  if (const CVar* inner = holder->As<CVar>()) return inner == var || HoldsVar(inner, var);
  return false;
}

// Common body of the three EditUI entries. Exceptions from the editor end here, as they must not
// pass into the plug-in that called; they are reported and count as a failed edit.
bool EditVar(QevHVar hVar, const char* title, QevHVar hOptions) {
  CVar* var = HVar(hVar);
  if (!var) return false;
  try {
    return CHostUiCall().Dialogs().VarUI_EditVar(var, title ? title : "", HData<CVarList>(hOptions));
  } catch (...) {
    ReportError("ExtFunc_var_EditUI error:\r\n - the variable editor failed with an exception");
    return false;
  }
}

}  // namespace

// ---- var ---------------------------------------------------------------------

QevHVar ExtFunc_var_Create(QevHVar hID, int32_t TypeID, const char* Name) {
  const std::string path = SharedPath(Name);
  // Holds the settings tree's lock until the entry returns, so the variable is made as one step
  // for other threads.
  CHostTree tree;
  CVar* var = nullptr;
  if (!tree.Root() || !tree.Root()->CreateEx(TypeID, path.c_str(), &var)) return nullptr;
  return var;
}

QevHVar ExtFunc_var_CreateTemp(QevHVar hID, int32_t TypeID) {
  const CVar* id = HVar(hID);
  // hID must be the plug-in's own variable, because its name selects the list: a plug-in called
  // "abc" gets its temporaries in the list "abc" under kHostTempPath.
  if (!id || !id->IsType(VarID_ExtDLL)) return nullptr;
  const std::string path = std::string(kHostTempPath) + "." + id->GetName();
  // Under the tree's lock: a recipe on the calculation thread and code on
  // the GUI thread may append to the same plug-in's list.
  CHostTree tree;
  CVarList* temp = nullptr;
  CVar* var = nullptr;
  // No name is given, so repeated calls add further variables instead of meeting an existing one.
  if (!tree.Root() || !tree.Root()->GetOrCreateDataEx(VarID_varlist, path.c_str(), &temp) ||
      !temp->Create(TypeID, nullptr, &var))
    return nullptr;
  return var;
}

bool ExtFunc_var_Delete(QevHVar hID, QevHVar hVar) {
  CVar* var = HVar(hVar);
  if (!var) return false;
  {
    // Taken out of its list under the lock; deleted once it is out of reach.
    CHostTree tree;
    const CVar* owner = var->GetParentVar();
    CVarList* list = owner ? owner->As<CVarList>() : nullptr;
    // A variable that is not an item of a list, such as the inner variable of a variant, gives -1
    // here and is left alone: only what was really taken out of a list is deleted.
    const int index = list ? list->FindVar(var) : -1;
    if (index < 0 || !list->RemoveItemI(index)) return false;
  }
  delete var;
  return true;
}

bool ExtFunc_var_ReInit(QevHVar hID, QevHVar hVar, int32_t TypeID) {
  CVar* var = HVar(hVar);
  if (!var) return false;
  // Re-creating a variable forgets its owner; it stays in its list.
  CVar* owner = var->GetParentVar();
  const bool made = var->ReInit(TypeID);
  // Done even if ReInit failed, since the variable is still in its list and var.Delete finds that
  // list through the parent.
  var->SetParent(owner);
  return made;
}

bool ExtFunc_var_Rename(QevHVar hID, QevHVar hVar, const char* Name) {
  CVar* var = HVar(hVar);
  if (!var || !var->IsCreated()) return false;
  const std::string name = Name ? Name : "";
  bool taken = false;
  {
    // The search for the name and the renaming share one lock, so no other thread can take the
    // name in between. The error is reported after the lock is released.
    CHostTree tree;
    const CVar* owner = var->GetParentVar();
    // Names are unique within one list, but any number of items may be unnamed, so an empty name
    // skips the search. In a list with "a" and "b", renaming "b" to "a" is refused, while renaming
    // "a" to "a" passes because the item itself is skipped.
    if (const CVarList* list = owner ? owner->As<CVarList>() : nullptr; list && !name.empty())
      for (const CVar* item : *list)
        if (item != var && item->GetName() == name) taken = true;
    if (!taken) var->Rename(name);
  }
  if (taken) {
    ReportErrorF("ExtFunc_var_Rename error:\r\n - name '%s' is already in use", name.c_str());
    return false;
  }
  return true;
}

QevHVar ExtFunc_var_GetVar(QevHVar hID, const char* Name) {
  if (!Name || !*Name) return nullptr;
  const std::string path = SharedPath(Name);
  CHostTree tree;
  return tree.Root() ? tree.Root()->Find(path) : nullptr;
}

const char* ExtFunc_var_GetName(QevHVar hID, QevHVar hVar) {
  const CVar* var = HVar(hVar);
  return var ? var->GetName().c_str() : nullptr;
}

int32_t ExtFunc_var_GetTypeID(QevHVar hID, QevHVar hVar) {
  const CVar* var = HVar(hVar);
  // 0 stands for no type, as in type.GetTypeID.
  return var ? var->GetType() : 0;
}

bool ExtFunc_var_IsType(QevHVar hID, QevHVar hVar, int32_t TypeID) {
  const CVar* var = HVar(hVar);
  return var && var->IsType(TypeID);
}

bool ExtFunc_var_GetValue(QevHVar hID, QevHVar hVar, void* Dest) {
  const CVar* var = HVar(hVar);
  // Dest is untyped, so the caller must provide room for a value of the variable's type;
  // GetValueEx lets it state which type it expects.
  return var && var->GetDataPtr() && var->GetValue(Dest);
}

bool ExtFunc_var_SetValue(QevHVar hID, QevHVar hVar, const void* Src) {
  CVar* var = HVar(hVar);
  return var && var->GetDataPtr() && var->SetValue(Src);
}

bool ExtFunc_var_GetValueEx(QevHVar hID, QevHVar hVar, int32_t TypeID, void* Dest) {
  const CVar* var = HVar(hVar);
  // The type test comes before the copy: a plug-in that names the float type for a double variable
  // gets false, and Dest is not written.
  return var && var->IsType(TypeID) && var->GetDataPtr() && var->GetValue(Dest);
}

bool ExtFunc_var_SetValueEx(QevHVar hID, QevHVar hVar, int32_t TypeID, const void* Src) {
  CVar* var = HVar(hVar);
  return var && var->IsType(TypeID) && var->GetDataPtr() && var->SetValue(Src);
}

bool ExtFunc_var_GetValueA(QevHVar hID, QevHVar hVar, QevHVar hStr) {
  const CVar* var = HVar(hVar);
  CVar* str = HVar(hStr);
  if (!var || !str) return false;
  // The text is built apart and stored last, so a value that cannot be formatted leaves hStr as it
  // was.
  std::string text;
  if (!VARFAC_FormatDataStr(var, text, false)) return false;
  return str->SetValue2(VarID_string, &text);
}

bool ExtFunc_var_SetValueA(QevHVar hID, QevHVar hVar, const char* Value) {
  CVar* var = HVar(hVar);
  return var && VARFAC_StrToData(var, Value);
}

bool ExtFunc_var_CopyValue(QevHVar hID, QevHVar hDest, QevHVar hSrc) {
  CVar* dest = HVar(hDest);
  const CVar* src = HVar(hSrc);
  // No conversion is made: the types must be equal and both sides must hold a value. The two stay
  // independent afterwards, unlike with var.SetVarRef.
  if (!dest || !src || dest->GetType() != src->GetType() || !src->GetDataPtr() || !dest->GetDataPtr()) return false;
  return VARFAC_CopyValues(src->GetType(), src->GetDataPtr(), dest->GetDataPtr());
}

// Makes dest show src's value without owning it. With equal types dest points at src's data, so a
// write through either is seen in both; an hvar stores the handle of src; a variant has its inner
// variable point at the data. Other pairs, such as int and double, are refused. The value must
// outlive the reference, as dest does not keep it alive.
bool ExtFunc_var_SetVarRef(QevHVar hID, QevHVar hDest, QevHVar hSrc) {
  CVar* dest = HVar(hDest);
  CVar* src = HVar(hSrc);
  if (!dest) {
    ReportError("ExtFunc_var_SetVarRef error:\r\n - invalid destination handle");
    return false;
  }
  if (!src) {
    ReportError("ExtFunc_var_SetVarRef error:\r\n - invalid source handle");
    return false;
  }
  void* data = src->GetDataPtr();
  if (!data) {
    ReportError("ExtFunc_var_SetVarRef error:\r\n - cannot get source data");
    return false;
  }
  // A variable already refers to its own value; marking it not owned would
  // leak it.
  if (dest == src) return true;
  // Tested before dest is changed, because replacing its value frees the old one, and with it src
  // and the data about to be referred to.
  if (HoldsVar(dest, src)) {
    ReportError("ExtFunc_var_SetVarRef error:\r\n - source lies inside the destination");
    return false;
  }
  // Equal types are handled before the two special ones, so an hvar given an hvar shares its value
  // instead of pointing at that variable, and a variant given a variant shares the inner variable
  // instead of nesting.
  if (dest->GetType() == src->GetType()) {
    if (!dest->SetDataPtr(data, true, false)) {
      ReportError("ExtFunc_var_SetVarRef error:\r\n - call to SetDataPtr failed");
      return false;
    }
    return true;
  }
  // The value of an hvar is itself a variable pointer, hence the address of src.
  if (dest->IsType(VarID_hvar)) return dest->SetValue(&src);
  if (!dest->IsType(VarID_variant)) {
    ReportError("ExtFunc_var_SetVarRef error:\r\n - data type mismatch");
    return false;
  }
  CVar* inner = dest->As<CVar>();
  if (!inner) {
    ReportError("ExtFunc_var_SetVarRef error:\r\n - cannot retrieve variant data");
    return false;
  }
  // HoldsVar has refused this case where dest owns its inner variable, so it arises only for a
  // variant whose value is held by reference. Nothing is to be done: the inner variable would
  // refer to its own data.
  if (inner == src) return true;
  if (inner->GetType() != src->GetType()) {
    // The inner variable is remade with src's type and name before it can point at the data. If
    // Create fails, its former value is already gone.
    inner->Reset();
    if (!inner->Create(src->GetType(), src->GetName().c_str())) {
      ReportError("ExtFunc_var_SetVarRef error:\r\n - cannot reinit variant data");
      return false;
    }
  }
  if (!inner->SetDataPtr(data, true, false)) {
    ReportError("ExtFunc_var_SetVarRef error:\r\n - call to SetDataPtr failed for variant data");
    return false;
  }
  return true;
}

bool ExtFunc_var_EditUI(QevHVar hID, QevHVar hVar, const char* Title) { return EditVar(hVar, Title, nullptr); }

bool ExtFunc_var_EditUI2(QevHVar hID, QevHVar hVar, const char* Title, QevHVar hOptions) {
  return EditVar(hVar, Title, hOptions);
}

bool ExtFunc_var_EditUIEx(QevHVar hID, QevHVar hVar, const char* Title, int32_t Reserved, QevHVar hOptions) {
  // Reserved is ignored, which makes this the same as EditUI2.
  return EditVar(hVar, Title, hOptions);
}

void* ExtFunc_var_GetDataPtr(QevHVar hID, QevHVar hVar) {
  const CVar* var = HVar(hVar);
  return var ? var->GetDataPtr() : nullptr;
}

// ---- type --------------------------------------------------------------------

int32_t ExtFunc_type_GetTypeID(QevHVar hID, const char* TypeName) {
  if (!TypeName || !*TypeName) return 0;
  return VARFAC_VarTypeInt(TypeName);
}

bool ExtFunc_type_GetTypeName(QevHVar hID, int32_t TypeID, QevHVar hStr) {
  std::string* str = HData<std::string>(hStr);
  std::string name;
  // The name goes into a local text first, so an unknown type id leaves the caller's string
  // unchanged.
  if (!str || !VARFAC_GetTypeStr(TypeID, name)) return false;
  *str = name;
  return true;
}

// ---- str ---------------------------------------------------------------------

const char* ExtFunc_str_GetText(QevHVar hID, QevHVar hStr) {
  const std::string* str = HData<std::string>(hStr);
  // This is the variable's own buffer, not a copy; a later str.SetText on the variable may
  // invalidate it.
  return str ? str->c_str() : nullptr;
}

bool ExtFunc_str_SetText(QevHVar hID, QevHVar hStr, const char* Value) {
  // Only a variable that holds a string is accepted; var.SetValueA is the entry that converts text
  // to other types.
  std::string* str = HData<std::string>(hStr);
  if (!str) return false;
  *str = Value ? Value : "";
  return true;
}

}  // namespace vorn
