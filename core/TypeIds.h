#pragma once
// The variable type ids. The values are stored in files, handed to plug-ins
// and written in scripts, so they never change. One X-macro table holds
// every id with its canonical name, its accepted aliases and its value size
// (-1: object or pointer pair without a value size; 0: void).
#include <cstdint>
#include <string>

#include "core/Utils.h"

namespace vorn {

using VarTypeID = int32_t;

#define VORN_COMMA ,
// X(enumerator suffix, id, canonical name, alias list (a braced
// initialiser), value size). Handles are pointer-sized here: voidptr,
// FARPROC, hvar and varref hold 8 bytes.
#define VORN_VAR_TYPES(X)                                              \
  X(void, 1, "void", {}, 0)                                            \
  X(variant, 2, "variant", {"var"}, -1)                                \
  X(bool, 3, "bool", {}, 1)                                            \
  X(char, 4, "char", {}, 1)                                            \
  X(byte, 5, "byte", {"ubyte"}, 1)                                     \
  X(sbyte, 104, "sbyte", {}, 1)                                        \
  X(short, 6, "short", {}, 2)                                          \
  X(ushort, 105, "ushort", {}, 2)                                      \
  X(int, 7, "int", {}, 4)                                              \
  X(uint, 106, "uint", {}, 4)                                          \
  X(int64, 8, "int64", {}, 8)                                          \
  X(float, 9, "float", {}, 4)                                          \
  X(double, 10, "double", {}, 8)                                       \
  X(string, 11, "string", {}, -1)                                      \
  X(rect32, 12, "rect32", {}, 16)                                      \
  X(colour, 13, "colour", {}, 3)                                       \
  X(vector3c, 101, "vector3c", {}, 3)                                  \
  X(vector3i, 102, "vector3i", {}, 12)                                 \
  X(vector3f, 14, "vector3f", {}, 12)                                  \
  X(vector3d, 103, "vector3d", {}, 24)                                 \
  X(buffer, 15, "buffer", {}, -1)                                      \
  X(voidptr, 20, "voidptr", {"LPVOID"}, 8)                             \
  X(typeptr, 21, "typeptr", {}, -1)                                    \
  X(VarTypePtr, 22, "VarTypePtr", {}, -1)                              \
  X(VarTypeID, 23, "varid", {}, 4)                                     \
  X(FARPROC, 24, "FARPROC", {}, 8)                                     \
  X(hvar, 25, "hvar", {"hVar"}, 8)                                     \
  X(varref, 26, "varref", {}, 8)                                       \
  X(varlist, 31, "varlist", {"VarList"}, -1)                           \
  X(QuillProgram, 40, "QuillProgram", {}, -1)                          \
  X(QuillBlock, 41, "QuillBlock", {}, -1)                              \
  X(QuillFunc, 42, "QuillFunc", {}, -1)                                \
  X(QuillToken, 44, "QuillToken", {}, -1)                              \
  X(MapGroup, 50, "MapGroup", {}, -1)                                  \
  X(map, 60, "map", {"MapWrap"}, -1)                                   \
  X(mapid, 61, "mapid", {}, 4)                                         \
  X(FileConfig, 100, "FileConfig", {"codec" VORN_COMMA "format"}, -1)  \
  X(WizardPane_Open, 201, "WizardPane_Open", {}, -1)                   \
  X(WizardPane_Import, 202, "WizardPane_Import", {}, -1)               \
  X(WizardPane_ImportImageHF, 203, "WizardPane_ImportImageHF", {}, -1) \
  X(WizardPane_ImportDM, 204, "WizardPane_ImportDM", {}, -1)           \
  X(WizardPane_Algorithms, 205, "WizardPane_Algorithms", {}, -1)       \
  X(WizardPane_Design, 206, "WizardPane_Design", {}, -1)               \
  X(WizardPane_Design2, 207, "WizardPane_Design2", {}, -1)             \
  X(WizardPane_Fractal, 208, "WizardPane_Fractal", {}, -1)             \
  X(WizardPane_Perlin, 209, "WizardPane_Perlin", {}, -1)               \
  X(WizardPane_WaterFlood, 210, "WizardPane_WaterFlood", {}, -1)       \
  X(WizardPane_WaterTable, 211, "WizardPane_WaterTable", {}, -1)       \
  X(WizardPane_LightMap, 212, "WizardPane_LightMap", {}, -1)           \
  X(WizardPane_LightMap2, 2121, "WizardPane_LightMap2", {}, -1)        \
  X(WizardPane_LM_Water, 2122, "WizardPane_LM_Water", {}, -1)          \
  X(WizardPane_Texture, 213, "WizardPane_Texture", {}, -1)             \
  X(WizardPane_TX_Alpha, 214, "WizardPane_TX_Alpha", {}, -1)           \
  X(WizardPane_TX_Alpha2, 215, "WizardPane_TX_Alpha2", {}, -1)         \
  X(WizardPane_Export, 216, "WizardPane_Export", {}, -1)               \
  X(WizardPane_Mosaic, 217, "WizardPane_Mosaic", {}, -1)               \
  X(WizardPane_Automation, 218, "WizardPane_Automation", {}, -1)       \
  X(WizardPane_AM, 219, "WizardPane_AM", {}, -1)                       \
  X(WizardPane_Normals, 220, "WizardPane_Normals", {}, -1)             \
  X(WizardPane_HF, 221, "WizardPane_HF", {}, -1)                       \
  X(filesel, 300, "filesel", {"FileSelector"}, -1)                     \
  X(dirsel, 301, "dirsel", {"DirSelector"}, -1)                        \
  X(combosel, 302, "combosel", {"ComboSelector"}, -1)                  \
  X(font, 305, "font", {}, -1)                                         \
  X(WaterBody, 310, "WaterBody", {}, -1)                               \
  X(SchemeDM, 320, "SchemeDM", {}, -1)                                 \
  X(SchemeHF, 321, "SchemeHF", {}, -1)                                 \
  X(ContourLine, 322, "ContourLine", {}, -1)                           \
  X(BatchDef, 330, "BatchDef", {}, -1)                                 \
  X(Climate, 340, "Climate", {}, -1)                                   \
  X(LandType, 341, "LandType", {}, -1)                                 \
  X(Material, 342, "Material", {}, -1)                                 \
  X(VegType, 343, "VegType", {}, -1)                                   \
  X(MaskGen, 344, "MaskGen", {}, -1)                                   \
  X(ComUI_Ctrl, 400, "ComUI_Ctrl", {}, -1)                             \
  X(ComUI_Dialog, 401, "ComUI_Dialog", {}, -1)                         \
  X(ComUI_Edit, 402, "ComUI_Edit", {}, -1)                             \
  X(ComUI_Combo, 403, "ComUI_Combo", {}, -1)                           \
  X(ComUI_Button, 404, "ComUI_Button", {}, -1)                         \
  X(ComUI_Static, 405, "ComUI_Static", {}, -1)                         \
  X(ComUI_Check, 406, "ComUI_Check", {}, -1)                           \
  X(ExtDLL, 500, "ExtDLL", {}, -1)                                     \
  X(QevFunc, 510, "QevFunc", {}, -1)                                   \
  X(ExtMenuOption, 520, "ExtMenuOption", {}, -1)                       \
  X(progbox, 600, "progbox", {}, -1)

// VarID_int == 7, VarID_varlist == 31, VarID_VarTypeID == 23 (varid) ...
enum : VarTypeID {
  VarID_none = 0,
#define X(sfx, id, name, aliases, size) VarID_##sfx = id,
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
