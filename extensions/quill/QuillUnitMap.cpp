// Unit MemberFunc.map: operations on one map object, passed as the pair
// (map, 60). The initialisers fail their statement when the map cannot be
// initialised; the exports and the seam fix are bridges to the project.
#include <cstdint>
#include <string>

#include "calc/steps/GenSteps.h"
#include "core/StrFormat.h"
#include "extensions/quill/QuillArgs.h"
#include "extensions/quill/QuillUnits.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

using namespace quill;

namespace {

// The frame of MemberFunc.map.Init and MemberFunc.map.InitMosaic: the
// result (set false), the count, the map and the flat map's parameters by
// position.
struct SInitArgs {
  // Stays null until ReadInitArgs has found the result slot; the initialisers write true through
  // it as their last step.
  bool* result = nullptr;
  CMapWrap* map = nullptr;
  int32_t nx = 0, ny = 0, mapType = 0;
  float horizScale = 0.0f;
  bool wrap = false;
};

// Reads the six leading arguments that both initialisers share, while expected is the full count
// of the calling function. The mosaic version passes 10 and reads indices 6 to 9 itself. After a
// true return, result and map are both non-null.
bool ReadInitArgs(CVar* rval, CVarList* args, const char* fn, int expected, SInitArgs& a) {
  auto fail = [fn](const char* reason) { return Fail(StrFormat("%s error: %s", fn, reason)); };
  // The result comes first so that it can be set to false before anything else is checked. Each
  // failure after that leaves a false behind as well as failing the statement.
  if (!(a.result = Result<bool>(rval))) return fail("error retrieving rval handle");
  *a.result = false;
  const int count = ArgCount(args);
  // Calling Init with five arguments, for example, gives "qfunc_Init error: function does not take
  // 5 arguments".
  if (count != expected) return Fail(StrFormat("%s error: function does not take %d arguments", fn, count));
  TypePtr pair{nullptr, 0};
  if (!ReadArg(args, 0, pair)) return fail("error retrieving map pointer");
  // The pair carries a type beside the pointer, and MapOf turns it into a map pointer or null. The
  // null check keeps a pair of another kind from being used as a map.
  if (!(a.map = MapOf(pair))) return fail("map pointer is wrong type");
  if (!ReadArg(args, 1, a.nx)) return fail("error retrieving nx");
  if (!ReadArg(args, 2, a.ny)) return fail("error retrieving ny");
  if (!ReadArg(args, 3, a.mapType)) return fail("error retrieving MapType");
  if (!ReadArg(args, 4, a.horizScale)) return fail("error retrieving HorizScale");
  if (!ReadArg(args, 5, a.wrap)) return fail("error retrieving WrapFlag");
  return true;
}

// A refused initialisation fails the whole statement here, whereas the exports below report their
// outcome through the result alone.
bool qfunc_Init(CVar* rval, CVarList* args, CQuillBlock*) {
  SInitArgs a;
  if (!ReadInitArgs(rval, args, "qfunc_Init", 6, a)) return false;
  if (!a.map->InitMap(a.nx, a.ny, a.mapType, a.horizScale, a.wrap))
    return Fail("qfunc_Init error: error initialising map");
  // The ready flag is set after InitMap has succeeded, so this function does not mark a map as
  // ready when its initialisation failed.
  a.map->SetMapFlag(MAPFLAG_IsReady, true);
  *a.result = true;
  return true;
}

// Adds file, tile size, format and map name to the shared arguments and then follows the same
// order as Init: initialise, set the ready flag, set the result to true.
bool qfunc_InitMosaic(CVar* rval, CVarList* args, CQuillBlock*) {
  SInitArgs a;
  if (!ReadInitArgs(rval, args, "qfunc_InitMosaic", 10, a)) return false;
  std::string file, mapName;
  int32_t tileSize = 0;
  CVar* format = nullptr;  // null: the default format of the map name
  if (!ReadArg(args, 6, file)) return Fail("qfunc_InitMosaic error: error retrieving FileName");
  // Argument 8 is read explicitly as VarID_hvar, a handle to a variable. A successful read may
  // still leave format null, which is a valid choice.
  if (!ReadArg(args, 7, tileSize) || !ReadArg(args, 8, VarID_hvar, &format))
    return Fail("qfunc_InitMosaic error: error retrieving TileSize");
  if (!ReadArg(args, 9, mapName)) return Fail("qfunc_InitMosaic error: error retrieving MapName");
  // InitMosaic takes its parameters in another order than the script does: tileSize is script
  // argument 7 but comes third here, and the map name precedes the file name.
  if (!a.map->InitMosaic(a.nx, a.ny, tileSize, a.mapType, mapName.c_str(), file.c_str(), format, a.horizScale, a.wrap,
                         true))
    return Fail("qfunc_InitMosaic error: error initialising map");
  // As in Init, this must follow the success check, because the flag tells others that the map can
  // be used.
  a.map->SetMapFlag(MAPFLAG_IsReady, true);
  *a.result = true;
  return true;
}

// The frame of the two exports, read by name: the project, the map, the
// file, the format (the first item of FileConfig, a FileConfig variable),
// the result and the new size.
struct SExportArgs {
  // The pointers in this struct are borrowed, and nothing here frees them. The struct is meant to
  // live for a single call.
  CMapGroup* group = nullptr;
  CMapWrap* map = nullptr;
  std::string file;
  // Refers to an item inside the FileConfig list and not to a copy, so it depends on the argument
  // list staying alive during the export.
  CVar* format = nullptr;
  bool* result = nullptr;
  int32_t nx = 0, ny = 0;
};

// Completes every shared read and check before the caller starts the export, so a bad argument
// cannot leave a partly written file. Lookup goes by name, so the spelling here must match the
// names in the registration table.
bool ReadExportArgs(CVar* rval, CVarList* args, const char* fn, SExportArgs& a) {
  auto fail = [fn](const char* reason) { return Fail(StrFormat("%s error: %s", fn, reason)); };
  if (!(a.group = GetMapGroup())) return fail("cannot get group");
  TypePtr pair{nullptr, 0};
  if (!ReadArg(args, "pMap", pair)) return fail("error retrieving pMap argument");
  if (!(a.map = MapOf(pair))) return fail("pointer to map is incorrect type");
  if (!ReadArg(args, "FileName", a.file)) return fail("error retrieving FileName argument");
  const CVarList* config = ArgData<CVarList>(args, "FileConfig");
  if (!config) return fail("error retrieving FileConfig container");
  // Just the first item of the list is used; further items are ignored. It is checked for null
  // before its type is examined.
  if (!(a.format = config->At(0))) return fail("error retrieving FileConfig argument");
  if (!a.format->IsType(VarID_FileConfig)) return fail("incorrect data type for FileConfig argument");
  if (!(a.result = Result<bool>(rval))) return fail("error retrieving rreturn data");
  if (!ReadArg(args, "nxNew", a.nx)) return fail("error retrieving nxNew argument");
  if (!ReadArg(args, "nyNew", a.ny)) return fail("error retrieving nyNew argument");
  return true;
}

// The outcome of ExportMap goes into the result while the statement itself succeeds. A script has
// to test the result to notice a failed export.
bool qfunc_Export(CVar* rval, CVarList* args, CQuillBlock*) {
  SExportArgs a;
  if (!ReadExportArgs(rval, args, "qfunc_Export", a)) return false;
  *a.result = a.group->ExportMap(a.map, a.file.c_str(), a.format, a.nx, a.ny);
  return true;
}

bool qfunc_map_ExportMosaic_int(CVar* rval, CVarList* args, CQuillBlock*) {
  SExportArgs a;
  if (!ReadExportArgs(rval, args, "qfunc_map_ExportMosaic_int", a)) return false;
  // Tile size and map name exist just for the mosaic export, so they are read here after the
  // shared frame. ExportMap has no counterpart for them.
  int32_t tileSize = 0;
  std::string mapName;
  if (!ReadArg(args, "TileSize", tileSize))
    return Fail("qfunc_map_ExportMosaic_int error: error retrieving TileSize argument");
  if (!ReadArg(args, "MapName", mapName))
    return Fail("qfunc_map_ExportMosaic_int error: error retrieving MapName argument");
  *a.result = a.group->ExportMosaic(a.map, a.file.c_str(), a.format, mapName.c_str(), tileSize, a.nx, a.ny);
  return true;
}

// The seam fix and its undo: the project, the map by name, the result.
bool SeamFixBridge(CVar* rval, CVarList* args, const char* fn, bool (*op)(CMapWrap*)) {
  auto fail = [fn](const char* reason) { return Fail(StrFormat("%s error: %s", fn, reason)); };
  // The group is not handed to op; this check makes the call fail early when there is no project
  // object.
  CMapGroup* group = GetMapGroup();
  if (!group) return fail("cannot get group");
  TypePtr pair{nullptr, 0};
  if (!ReadArg(args, "pMap", pair)) return fail("error retrieving pMap argument");
  CMapWrap* map = MapOf(pair);
  if (!map) return fail("pointer to map is incorrect type");
  // The result slot is secured before op runs, so the map is not changed by a call that could not
  // report its outcome.
  bool* result = Result<bool>(rval);
  if (!result) return fail("cannot get return value data");
  *result = op(map);
  return true;
}

// Differs from the undo below just in the function pointer and the name used in messages; argument
// handling and result are the same.
bool qfunc_map_mosaic_SeamFix(CVar* rval, CVarList* args, CQuillBlock*) {
  return SeamFixBridge(rval, args, "qfunc_map_mosaic_SeamFix", &FixMosaicSeams);
}

bool qfunc_map_mosaic_SeamFixUndo(CVar* rval, CVarList* args, CQuillBlock*) {
  return SeamFixBridge(rval, args, "qfunc_map_mosaic_SeamFixUndo", &FixMosaicSeamsUndo);
}

}  // namespace

// The first six arguments of Init and InitMosaic must stay identical in order and type, because
// ReadInitArgs reads both by position. The exports and the seam functions look theirs up by name,
// so for them the names matter: renaming "pMap" here would break those lookups.
bool qfunc_map_Register() {
  return RegisterQuillTable({
      {"MemberFunc.map.Init",
       qfunc_Init,
       VarID_bool,
       {{VarID_typeptr, "pMap"},
        {VarID_int, "nx"},
        {VarID_int, "ny"},
        {VarID_int, "MapType"},
        {VarID_float, "HorizScale"},
        {VarID_bool, "WrapFlag"}}},
      {"MemberFunc.map.InitMosaic",
       qfunc_InitMosaic,
       VarID_bool,
       {{VarID_typeptr, "pMap"},
        {VarID_int, "nx"},
        {VarID_int, "ny"},
        {VarID_int, "MapType"},
        {VarID_float, "HorizScale"},
        {VarID_bool, "WrapFlag"},
        {VarID_string, "FileName"},
        {VarID_int, "TileSize"},
        {VarID_hvar, "pFormat"},
        {VarID_string, "MapName"}}},
      {"MemberFunc.map.Export_int",
       qfunc_Export,
       VarID_bool,
       {{VarID_typeptr, "pMap"},
        {VarID_string, "FileName"},
        {VarID_varlist, "FileConfig"},
        {VarID_int, "nxNew"},
        {VarID_int, "nyNew"}}},
      {"MemberFunc.map.ExportMosaic_int",
       qfunc_map_ExportMosaic_int,
       VarID_bool,
       {{VarID_typeptr, "pMap"},
        {VarID_string, "FileName"},
        {VarID_varlist, "FileConfig"},
        {VarID_string, "MapName"},
        {VarID_int, "TileSize"},
        {VarID_int, "nxNew"},
        {VarID_int, "nyNew"}}},
      {"MemberFunc.map.mosaic_SeamFix", qfunc_map_mosaic_SeamFix, VarID_bool, {{VarID_typeptr, "pMap"}}},
      {"MemberFunc.map.mosaic_SeamFixUndo", qfunc_map_mosaic_SeamFixUndo, VarID_bool, {{VarID_typeptr, "pMap"}}},
  });
}

}  // namespace vorn
