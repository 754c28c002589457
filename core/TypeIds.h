#pragma once
// The variable type ids. The values are stored in files, handed to plug-ins
// and written in scripts, so they never change. The list with canonical
// names, aliases and value sizes is the plug-in header's (QEV_VAR_TYPES and
// QEV_VAR_TYPE_ALIASES of plugins/api/QevTypes.h).
#include <cstdint>
#include <string>

#include "core/Utils.h"
#include "plugins/api/QevTypes.h"

namespace vorn {

using VarTypeID = int32_t;

// X(enumerator suffix, plug-in name, id, canonical name, value size): see
// QEV_VAR_TYPES.
#define VORN_VAR_TYPES(X) QEV_VAR_TYPES(X)

// VarID_int == 7, VarID_varlist == 31, VarID_VarTypeID == 23 (varid) ...
enum : VarTypeID {
  VarID_none = 0,
#define X(sfx, NAME, id, name, size) VarID_##sfx = id,
  VORN_VAR_TYPES(X)
#undef X
};

// Value records of the fixed-layout types (layouts as stored and as handed
// to plug-ins). Colour, vector3f and rect32 are the records of core/Utils.h.
using ColourRGB = SColour;
using Vector3f = SVector3f;
using Rect32 = SRect32;
struct Vector3c {
  int8_t x, y, z;
};
struct Vector3i {
  int32_t x, y, z;
};
struct Vector3d {
  double x, y, z;
};
class CVar;
// Type 21: the address of some data and the type id of that data.
struct TypePtr {
  void* ptr;
  VarTypeID type;
};
// Type 22: the address of a variable and a second word.
struct VarTypePtr {
  CVar* var;
  int32_t word;
};
using VarFarProc = void (*)();
static_assert(sizeof(ColourRGB) == 3 && sizeof(Vector3c) == 3 && sizeof(Vector3i) == 12);
static_assert(sizeof(Vector3f) == 12 && sizeof(Vector3d) == 24 && sizeof(Rect32) == 16);

// The C++ type that holds the value of a type id, for the typed helpers of
// CVar and CVarList. Owners of later object types add their own
// specialisation beside their class: template <> struct VarTypeOf<CMapGroup>
// { static constexpr VarTypeID value = VarID_MapGroup; };
template <class T>
struct VarTypeOf;
class CVarList;
class CBufferWrap;
class CFileSelector;
class CDirSelector;
class CComboSelector;
class CBatchDef;
#define VORN_VARTYPEOF(T, id)              \
  template <>                              \
  struct VarTypeOf<T> {                    \
    static constexpr VarTypeID value = id; \
  }
VORN_VARTYPEOF(CVar, VarID_variant);
VORN_VARTYPEOF(bool, VarID_bool);
VORN_VARTYPEOF(char, VarID_char);
VORN_VARTYPEOF(uint8_t, VarID_byte);
VORN_VARTYPEOF(int8_t, VarID_sbyte);
VORN_VARTYPEOF(int16_t, VarID_short);
VORN_VARTYPEOF(uint16_t, VarID_ushort);
VORN_VARTYPEOF(int32_t, VarID_int);
VORN_VARTYPEOF(uint32_t, VarID_uint);
VORN_VARTYPEOF(int64_t, VarID_int64);
VORN_VARTYPEOF(float, VarID_float);
VORN_VARTYPEOF(double, VarID_double);
VORN_VARTYPEOF(std::string, VarID_string);
VORN_VARTYPEOF(Rect32, VarID_rect32);
VORN_VARTYPEOF(ColourRGB, VarID_colour);
VORN_VARTYPEOF(Vector3c, VarID_vector3c);
VORN_VARTYPEOF(Vector3i, VarID_vector3i);
VORN_VARTYPEOF(Vector3f, VarID_vector3f);
VORN_VARTYPEOF(Vector3d, VarID_vector3d);
VORN_VARTYPEOF(CBufferWrap, VarID_buffer);
VORN_VARTYPEOF(TypePtr, VarID_typeptr);
VORN_VARTYPEOF(VarTypePtr, VarID_VarTypePtr);
VORN_VARTYPEOF(CVarList, VarID_varlist);
VORN_VARTYPEOF(CFileSelector, VarID_filesel);
VORN_VARTYPEOF(CDirSelector, VarID_dirsel);
VORN_VARTYPEOF(CComboSelector, VarID_combosel);
VORN_VARTYPEOF(CBatchDef, VarID_BatchDef);
// varid (23), mapid (61), voidptr (20), hvar (25) ... have no C++ type of
// their own: use the id-taking calls (an int32_t block for 23 and 61).

}  // namespace vorn
