#pragma once
// The host API families over typed variables: var, type, str, list and
// buffer (HostApiVars.cpp, HostApiLists.cpp). Handles are the host's CVar
// objects. A handle that is null or of the wrong type gives the entry's
// failure value without a message; the core services underneath report
// their own.
//
// Shared and temporary variables live in the settings tree: var.Create,
// var.GetVar and list.GetList address "Fennmark.mem.shared.<Name>" (Name
// may be a dotted path); var.CreateTemp appends unnamed variables to
// "Fennmark.mem.temp.<plug-in name>", a list that only grows until the
// program ends.
//
// Threads: an entry runs on its caller's thread. Only the entries that walk
// the tree from its root or change the list owning a handle take the tree
// lock (HostTree.h): var.Create, var.CreateTemp, var.Delete, var.Rename,
// var.GetVar, list.GetList. The others work on the plug-in's own handles
// without a lock, as the plug-in keeps its own data apart.
//
// var.EditUI, var.EditUI2 and var.EditUIEx open the variable editor of the
// window services (IDialogHost::VarUI_EditVar, core/hostui/HostUi.h); without
// windows they answer false, as a cancelled editor does.
//
// Where an entry does more than pass its call on:
// - var.Rename refuses a name another item of the same list uses: a list
//   holding one name twice cannot be saved and read back.
// - var.ReInit keeps the variable in its list (re-creating a variable cuts
//   the link to its owner, and var.Delete would then refuse it).
// - var.SetVarRef refuses a source that lies inside the destination's
//   value (freeing that value would free the source); a variable made to
//   refer to itself stays as it is.
#include "core/Var.h"
#include "core/VarList.h"
#include "extensions/hostapi/HostApi.h"

namespace vorn {

// The entries with handlers here, for the table (HostApiTable.cpp).
#define VORN_HOSTAPI_VARS_HANDLERS(H)                                                                               \
  H(var_Create)                                                                                                     \
  H(var_CreateTemp)                                                                                                 \
  H(var_Delete) H(var_ReInit) H(var_Rename) H(var_GetVar) H(var_GetName) H(var_GetTypeID) H(var_IsType)             \
      H(var_GetValue) H(var_SetValue) H(var_GetValueEx) H(var_SetValueEx) H(var_GetValueA) H(var_SetValueA)         \
          H(var_CopyValue) H(var_SetVarRef) H(var_EditUI) H(var_EditUI2) H(var_EditUIEx) H(var_GetDataPtr)          \
              H(type_GetTypeID) H(type_GetTypeName) H(str_GetText) H(str_SetText) H(list_GetList) H(list_nItems)    \
                  H(list_CreateItem) H(list_GetItemI) H(list_GetItemA) H(list_DelItemI) H(list_DelItemA)            \
                      H(list_DelAll) H(list_SortI) H(list_SortA) H(list_Append) H(buffer_Init) H(buffer_InitByType) \
                          H(buffer_Free) H(buffer_nItems) H(buffer_MemSize) H(buffer_ItemSize) H(buffer_ItemType)   \
                              H(buffer_GetPtr) H(buffer_GetValue) H(buffer_SetValue)

}  // namespace vorn
