#pragma once
// The variable factory: every piece of per-type work on the data of a CVar
// (names, sizes, create, delete, copy, compare, text forms, casts). CVar,
// CVarList, the XML form, the host API and the script engines go through
// these functions and never switch on type ids themselves.
//
// Every type id has one row: its name and size (core/TypeIds.h) and its
// hooks (VarTypeHooks below). The core fills the rows of the types it owns
// in one table (VarFactory.cpp); the functions below look the row up and
// call its hook, so a new built-in type is one new row, not one more case in
// each function.
//
// The factory is open: a subsystem that owns an object type (project, map,
// file format, water body, climate ...) registers its hooks once at start-up
// with VARFAC_RegisterType; the core never depends on it. Until registered,
// creating such a type fails with the factory's own message.
#include <string>

#include "core/TypeIds.h"

namespace vorn {

class CVar;
class CVarList;

// Opens an editor on a variable (the GUI's per-type editors); true when it
// ended with OK and the value may have changed.
using VarEditorFn = bool (*)(CVar* var);

// ---- Names and sizes ----
// Canonical names and aliases, case-sensitive; 0 for null, empty or unknown.
VarTypeID VARFAC_VarTypeInt(const char* name, bool reportErrors = true);
bool VARFAC_GetTypeStr(VarTypeID type, std::string& out, bool reportErrors = true);
// The canonical name, or the empty text for an unknown id (silent).
std::string VARFAC_TypeName(VarTypeID type);
// Value size in bytes (0 for void), -1 with a message for every other id.
int VARFAC_GetDataSize(VarTypeID type);
// Whether the id names a type (built in or registered), silent.
bool VARFAC_IsKnownType(VarTypeID type);

// ---- Data ----
bool VARFAC_CreateData(VarTypeID type, void** ppData);
bool VARFAC_DeleteData(VarTypeID type, void* data);
bool VARFAC_CompareData(VarTypeID type, const void* a, const void* b);
bool VARFAC_CopyValues(VarTypeID type, const void* src, void* dst);
// Plain text (decorated false) is the XML form; decorated is for display.
bool VARFAC_FormatDataStr(const CVar* var, std::string& out, bool decorated);
bool VARFAC_StrToData(CVar* var, const char* text);
bool VARFAC_CastVar(const CVar* from, CVar* to);

// ---- Open registration of object types ----
// Hooks of one type. Only create and destroy are required; a null hook means
// the operation refuses the type with the factory's message ("cannot be
// copied", "cannot compare", no text form, no XML form).
struct VarTypeHooks {
  void* (*create)() = nullptr;            // default-constructed object
  void (*destroy)(void* data) = nullptr;  // delete it
  bool (*copy)(const void* src, void* dst) = nullptr;
  bool (*compare)(const void* a, const void* b) = nullptr;
  // Plain (decorated false) and decorated text; false: no text.
  bool (*format)(const void* data, std::string& out, bool decorated) = nullptr;
  // Reads a value from text into data (report your own message on failure).
  bool (*parse)(void* data, const char* text) = nullptr;
  // XML member form: the members as value elements (or nested lists) in
  // writing order. An item attached without ownership (CVarList::AddData)
  // is written without copying it.
  bool (*toXmlMembers)(const void* data, CVarList& members) = nullptr;
  // Fills data from the members read; a missing member keeps the default.
  bool (*fromXmlMembers)(const CVarList& members, void* data) = nullptr;
  // Member strings written as held (no CR removal, no "<br/>" for LF).
  bool xmlRawStrings = false;
  // Float members written with "%f" (six decimals) instead of "%g".
  bool xmlFloatsFixed = false;
  // The editor slot: null until a higher layer fills it (VARFAC_SetEditor).
  VarEditorFn edit = nullptr;
};

// Registers (or replaces) the hooks of an object type. A type of the fixed
// table keeps its names (name may be null or must match); a new id needs a
// name not yet in use and may bring aliases (comma-free list, null ends).
// valueSize is -1 for objects. Thread-safe; usually called at start-up.
bool VARFAC_RegisterType(VarTypeID type, const char* name, const VarTypeHooks& hooks,
                         const char* const* aliases = nullptr, int valueSize = -1);
// Removes a registration (tests, plug-in unload); built-in types stay.
bool VARFAC_UnregisterType(VarTypeID type);
bool VARFAC_IsRegistered(VarTypeID type);
// The hooks of a built-in or registered type, or null (silent). A built-in
// row's pointer stays valid for good, a registered one's until the type is
// unregistered.
const VarTypeHooks* VARFAC_GetHooks(VarTypeID type);

// ---- The editor slot ----
// Sets (or, with null, clears) the editor of a type that has a row with
// hooks, built in or registered; false for any other id. Registering a type
// again keeps an editor already set unless the new hooks bring their own.
bool VARFAC_SetEditor(VarTypeID type, VarEditorFn editor);
// The editor of a type, null when none is set.
VarEditorFn VARFAC_GetEditor(VarTypeID type);
// Whether the XML form can hold the type, and whether as a one-line value
// element (void, numbers, string, colour, vectors, varid, mapid).
bool VARFAC_HasXmlForm(VarTypeID type);
bool VARFAC_IsXmlValueType(VarTypeID type);

// The names of the map types that a value of type 61 ("mapid") shows as
// text and is read from. The maps layer supplies them when it registers its
// types; until then a map id is written as its bare number.
struct SMapTypeNames {
  bool (*nameOf)(int mapType, std::string& name) = nullptr;
  int (*idOf)(const std::string& name) = nullptr;  // 0 when unknown
};
void VARFAC_SetMapTypeNames(const SMapTypeNames& names);

// Hooks for a C++ class T with a default constructor, a CopyTo(T*) member
// returning bool or plain assignment (as chosen by the caller):
//   VarTypeHooks h = VarTypeHooksFor<CMapGroup>();   // create + destroy only
template <class T>
VarTypeHooks VarTypeHooksFor() {
  VarTypeHooks h;
  h.create = []() -> void* { return new T(); };
  h.destroy = [](void* p) { delete static_cast<T*>(p); };
  return h;
}
template <class T>
VarTypeHooks VarTypeHooksWithCopyTo() {
  VarTypeHooks h = VarTypeHooksFor<T>();
  h.copy = [](const void* s, void* d) { return const_cast<T*>(static_cast<const T*>(s))->CopyTo(static_cast<T*>(d)); };
  return h;
}

}  // namespace vorn
