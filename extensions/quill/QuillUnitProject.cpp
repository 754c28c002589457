// Unit Project: bridges to the project object (open, initialise, free, map
// files, settings, climates, calculation jobs, operation blocks on the
// calculation thread).
#include <cstdint>
#include <mutex>
#include <string>

#include "calc/steps/GenSteps.h"
#include "core/StrFormat.h"
#include "extensions/quill/QuillArgs.h"
#include "extensions/quill/QuillUnits.h"
#include "maps/MapList.h"
#include "project/MapGroup.h"

namespace vorn {

using namespace quill;

namespace {

// The frame of the bool bridges of one argument: the project, the argument
// by position, the result, then the operation's outcome into the result.
template <class T, class Op>
bool BoolBridge(CVar* rval, CVarList* args, const char* noGroup, const char* noArg, const char* noResult, Op op) {
  // Everything that can fail in the call itself, namely group, argument and result slot, is
  // settled before op runs. The operation therefore does not take place unless its outcome can be
  // stored.
  CMapGroup* group = GetMapGroup();
  if (!group) return Fail(noGroup);
  // T selects the ReadArg overload and so must fit the type declared in the table, such as
  // std::string for VarID_string or uint8_t for VarID_byte.
  T value{};
  if (!ReadArg(args, 0, value)) return Fail(noArg);
  bool* result = Result<bool>(rval);
  if (!result) return Fail(noResult);
  *result = op(*group, value);
  // This true means that the operation was carried out, not that it worked: a false from op is
  // found in the result alone, and the statement still succeeds.
  return true;
}

// The frame of the void bridges without arguments.
template <class Op>
bool VoidBridge(const char* noGroup, Op op) {
  // There is no result slot, so the one failure a script can see from these calls is a missing
  // project object.
  CMapGroup* group = GetMapGroup();
  if (!group) return Fail(noGroup);
  op(*group);
  return true;
}

// A file that cannot be opened gives a false result and not a failed statement, so a script has to
// test the result before it works with the project.
bool qfunc_proj_Open(CVar* rval, CVarList* args, CQuillBlock*) {
  return BoolBridge<std::string>(rval, args, "qfunc_proj_Open error:\r\ncannot get group",
                                 "qfunc_proj_Open error:\r\ncannot get filename",
                                 "qfunc_proj_Open error:\r\ncannot get rval data",
                                 [](CMapGroup& g, const std::string& file) { return g.OpenGroup(file.c_str()); });
}

bool qfunc_proj_Init(CVar*, CVarList*, CQuillBlock*) {
  return VoidBridge("qfunc_proj_Init error: cannot get group", [](CMapGroup& g) { g.InitGroup(); });
}

// Acts on the contents of the group through FreeGroup; the group object itself is not deleted
// here.
bool qfunc_proj_Free(CVar*, CVarList*, CQuillBlock*) {
  return VoidBridge("qfunc_proj_Free error: cannot get group", [](CMapGroup& g) { g.FreeGroup(true); });
}

bool qfunc_proj_GetMap_TP(CVar* rval, CVarList* args, CQuillBlock*) {
  // The group is just tested for existence, since GetMap finds the map by name without being given
  // the group.
  if (!GetMapGroup()) return Fail("qfunc_proj_GetMap_TP error: cannot get group");
  std::string name;
  if (!ReadArg(args, 0, name)) return Fail("qfunc_proj_GetMap_TP error: error retrieving map name argument");
  TypePtr* result = Result<TypePtr>(rval);
  // The result is set to the null pair before the lookup, so a failed search cannot leave an older
  // map pointer in it.
  if (!result) return Fail("qfunc_proj_GetMap_TP error: error retrieving rval data");
  *result = {nullptr, 0};
  CMapWrap* map = nullptr;
  // Both the return value and the pointer are tested, so a lookup that succeeds with a null map
  // counts as a failure too.
  if (!GetMap(name, &map) || !map) return Fail("qfunc_proj_GetMap_TP error: error retrieving map");
  *result = {map, VarID_map};
  return true;
}

// Has two arguments and reads them by name, so it does not fit BoolBridge, but it keeps the same
// order: group, arguments, result slot, operation.
bool qfunc_proj_LoadMap(CVar* rval, CVarList* args, CQuillBlock*) {
  CMapGroup* group = GetMapGroup();
  if (!group) return Fail("qfunc_proj_LoadMap error:\r\ncannot get group");
  std::string file, mapName;
  if (!ReadArg(args, "FileName", file)) return Fail("qfunc_proj_LoadMap error:\r\ncannot get filename");
  if (!ReadArg(args, "MapName", mapName)) return Fail("qfunc_proj_LoadMap error:\r\ncannot get map name");
  bool* result = Result<bool>(rval);
  if (!result) return Fail("qfunc_proj_LoadMap error:\r\ncannot get rval data");
  *result = group->LoadMapFile(file.c_str(), mapName.c_str());
  return true;
}

// Takes no map name, in contrast to the plain map load; the file name is all that LoadMosaic is
// given.
bool qfunc_proj_LoadMosaic(CVar* rval, CVarList* args, CQuillBlock*) {
  return BoolBridge<std::string>(rval, args, "qfunc_proj_LoadMosaic error: cannot get group",
                                 "qfunc_proj_LoadMosaic error:\r\ncannot get filename",
                                 "qfunc_proj_LoadMosaic error:\r\ncannot set rval data",
                                 [](CMapGroup& g, const std::string& file) { return g.LoadMosaic(file.c_str()); });
}

// Name and value pairs: item 2k names a setting, item 2k+1 is its value
// (usually a nested Core.GetVar, evaluated before the call).
bool qfunc_proj_RegSettings(CVar* rval, CVarList* args, CQuillBlock*) {
  CMapGroup* group = GetMapGroup();
  if (!group) return Fail("qfunc_proj_RegSettings error: cannot get group");
  const CVarList* pairs = ArgData<CVarList>(args, 0);
  if (!pairs) return Fail("qfunc_proj_RegSettings error:\r\ncannot get var list");
  // Each round consumes one pair: a list of four items gives the pairs (0, 1) and (2, 3). Settings
  // are stored as the loop goes, so when a later pair fails, the earlier ones stay in force.
  for (int i = 0; i < pairs->GetCount(); i += 2) {
    const CVar* name = pairs->At(i);
    if (!name) return Fail("qfunc_proj_RegSettings error: GetVar returned false (name case)");
    const CVar* value = pairs->At(i + 1);
    // There is no separate test for an odd number of items; this null check is what guards a name
    // without a value.
    if (!value) return Fail("qfunc_proj_RegSettings error: GetVar returned false (data case)");
    const std::string* text = name->As<std::string>();
    // The text pointer is not dereferenced until both the type check and the null check have
    // passed.
    if (!name->IsType(VarID_string)) return Fail("qfunc_proj_RegSettings error: Name argument is not type VTID_string");
    if (!text) return Fail("qfunc_proj_RegSettings error: GetData returned false (name case)");
    // A void value may come without data and is passed on with whatever pointer it has. For other
    // types a null pointer means that the value could not be read.
    if (!value->IsType(VarID_void) && !value->GetDataPtr())
      return Fail("qfunc_proj_Regettings error: GetData returned false (data case)");
    // The value travels as an untyped pointer, so the type passed beside it is the group's means
    // of knowing how to read it.
    if (!group->SetGroupSetting(text->c_str(), value->GetType(), value->GetDataPtr()))
      return Fail("qfunc_proj_RegSettings error: pGroup->SetGroupSetting returned false");
  }
  // The result is fetched after the settings have been stored. It receives true or nothing at all,
  // since each failure above ends the statement first.
  bool* result = Result<bool>(rval);
  if (!result) return Fail("qfunc_proj_RegSettings error:\r\ncannot get rval data");
  *result = true;
  return true;
}

// Takes settings as named variables, not as name and value pairs, and merges them into the
// project's settings list.
bool qfunc_proj_RegSettingsEx(CVar* rval, CVarList* args, CQuillBlock*) {
  CMapGroup* group = GetMapGroup();
  if (!group) return Fail("qfunc_proj_RegSettingsEx error: cannot get group");
  const CVarList* list = ArgData<CVarList>(args, 0);
  if (!list) return Fail("qfunc_proj_RegSettingsEx error: cannot get arg data");
  bool merged = false;
  {
    // The lock covers fetching the settings list and the whole merge, so other holders of the same
    // lock never see a half-merged list. The inner scope releases it before any error is reported
    // or the result is written.
    std::lock_guard lock(group->GetGroupLock());
    CVarList* settings = group->GetSettingsList();
    // This flag is also the loop condition. A null settings list skips the loop, and the first
    // failed item ends it, though items merged before that remain.
    merged = settings != nullptr;
    // An unnamed list (the value of "Core.GetVar" "Settings") is a whole
    // settings list: its items merge by name, like the named ones.
    for (int i = 0; merged && i < list->GetCount(); ++i) {
      CVar* item = list->At(i);
      // The name decides how an item is treated. An unnamed list holding A and B merges A and B
      // separately, while a list named A is merged as the single setting A.
      const CVarList* whole = item && item->GetName().empty() ? item->As<CVarList>() : nullptr;
      if (whole) {
        merged = settings->CopyListEx(whole);
      } else {
        // CopyListEx works on lists, so a single item is wrapped in a temporary one. It holds a
        // copy, which leaves the argument itself in place, and a null item clears the flag before
        // anything is added.
        CVarList one;
        merged = item && one.AddCopy(item) && settings->CopyListEx(&one);
      }
    }
  }
  // A missing settings list, a null item and a failed copy all arrive here and share one message.
  if (!merged) return Fail("qfunc_proj_RegSettingsEx error: Call to CopylistEx failed");
  bool* result = Result<bool>(rval);
  if (!result) return Fail("qfunc_proj_RegSettingsEx error:\r\ncannot get rval data");
  *result = true;
  return true;
}

// Adds one climate per call and stores what AddClimate returns, so a climate that was not accepted
// shows up as a false result.
bool qfunc_proj_RegClimate(CVar* rval, CVarList* args, CQuillBlock*) {
  return BoolBridge<std::string>(rval, args, "qfunc_proj_RegisterClimate error: cannot get group",
                                 "qfunc_proj_RegClimate error: GetData returned false",
                                 "qfunc_proj_RegSettings error:\r\ncannot get rval data",
                                 [](CMapGroup& g, const std::string& name) { return g.AddClimate(name.c_str()); });
}

// The identifier is a byte, so 0 to 255 can be passed. The cast to int selects the numeric form of
// AddClimate beside the one that takes a name.
bool qfunc_proj_RegClimateByID(CVar* rval, CVarList* args, CQuillBlock*) {
  return BoolBridge<uint8_t>(rval, args, "qfunc_proj_RegisterClimateByID error: cannot get group",
                             "qfunc_proj_RegClimateByID error: GetData returned false",
                             "qfunc_proj_RegSettingsByID error:\r\ncannot get rval data",
                             [](CMapGroup& g, uint8_t id) { return g.AddClimate(int(id)); });
}

// Pairs with the two registration calls above: a script that wants a fresh set clears first and
// then registers.
bool qfunc_proj_ClearClimates(CVar*, CVarList*, CQuillBlock*) {
  return VoidBridge("qfunc_proj_ClearClimates error: cannot get group", [](CMapGroup& g) { g.ClearClimates(); });
}

// Hands the number to the group unchecked and returns true. The outcome of the calculation does
// not come back through this call, which is registered as void.
bool qfunc_proj_RunThreadCalc(CVar*, CVarList* args, CQuillBlock*) {
  CMapGroup* group = GetMapGroup();
  if (!group) return Fail("qfunc_proj_RunThreadCalc error: cannot get group");
  int32_t calcId = 0;
  if (!ReadArg(args, 0, calcId)) return Fail("qfunc_proj_RunThreadCalc error: GetData returned false");
  group->RunThreadCalc(calcId);
  return true;
}

// The block is shared, not copied: it runs later on the calculation thread
// as job 2001, after this block has returned.
bool qfunc_proj_RunThreadOp(CVar*, CVarList* args, CQuillBlock*) {
  CMapGroup* group = GetMapGroup();
  if (!group) return Fail("qfunc_proj_RunThreadOp error: cannot get group");
  const int count = ArgCount(args);
  if (count != 1) return Fail(StrFormat("qfunc_proj_RunThreadOp error: function does not take %d arguments", count));
  TypePtr block{nullptr, 0};
  if (!ReadArg(args, 0, block)) return Fail("qfunc_proj_RunThreadOp error: cannot retrieve arg 0 data (pThreadBlock)");
  // The argument is declared as a general typed pointer, so the table cannot restrict it to
  // blocks. This check does so, and a map pair, for example, is refused here.
  if (block.type != VarID_QuillBlock)
    return Fail("qfunc_proj_RunThreadOp error: invalid handle to pThreadBlock var argument (incorrect TypePtr)");
  // The pair is a local variable and ends with this call, but the block it points to must stay
  // alive until the calculation thread has finished running it.
  group->BeginThreadOp(&block);
  return true;
}

// The imports: a failed import leaves the result false and the program
// goes on.
bool qfunc_proj_ImportHF(CVar* rval, CVarList* args, CQuillBlock*) {
  // Follows the order of the bool bridges: the import starts after the file name and the result
  // slot are both available.
  CMapGroup* group = GetMapGroup();
  if (!group) return Fail("qfunc_proj_ImportHF error: cannot get group");
  std::string file;
  if (!ReadArg(args, 0, file)) return Fail("qfunc_proj_ImportHF error:\r\ncannot get filename");
  bool* result = Result<bool>(rval);
  if (!result) return Fail("qfunc_proj_ImportHF error:\r\ncannot get rval data");
  *result = HF_ImportFromFile(*group, file.c_str());
  return true;
}

// Reads none of its arguments itself. The complete list goes to HF_ImportFromImage, so the six
// names and types in the table have to suit what that function looks up.
bool qfunc_proj_ImportHF_Image(CVar* rval, CVarList* args, CQuillBlock*) {
  CMapGroup* group = GetMapGroup();
  if (!group) return Fail("qfunc_proj_ImportHF_Image error: cannot get group");
  // The slot is checked before the import, so the project is not altered by a call that has
  // nowhere to put its outcome.
  bool* result = Result<bool>(rval);
  if (!result) return Fail("qfunc_proj_ImportHF error:\r\ncannot get rval data");
  *result = HF_ImportFromImage(*group, args);
  return true;
}

}  // namespace

// Functions that go through BoolBridge read position 0, whereas proj_LoadMap looks up "FileName"
// and "MapName" and depends on those spellings. An empty prototype marks a call without arguments.
// The return type listed must match the type the function requests with Result, for example
// VarID_typeptr for the TypePtr of proj_GetMap_TP.
bool qfunc_proj_Register() {
  return RegisterQuillTable({
      {"Project.proj_Open", qfunc_proj_Open, VarID_bool, {{VarID_string, "FileName"}}},
      {"Project.proj_Init", qfunc_proj_Init, VarID_void, {}},
      {"Project.proj_Free", qfunc_proj_Free, VarID_void, {}},
      {"Project.proj_GetMap_TP", qfunc_proj_GetMap_TP, VarID_typeptr, {{VarID_string, "MapName"}}},
      {"Project.proj_LoadMap", qfunc_proj_LoadMap, VarID_bool, {{VarID_string, "FileName"}, {VarID_string, "MapName"}}},
      {"Project.proj_LoadMosaic", qfunc_proj_LoadMosaic, VarID_bool, {{VarID_string, "FileName"}}},
      {"Project.proj_ImportHF", qfunc_proj_ImportHF, VarID_bool, {{VarID_string, "FileName"}}},
      {"Project.proj_ImportHF_Image",
       qfunc_proj_ImportHF_Image,
       VarID_bool,
       {{VarID_string, "FileName"},
        {VarID_float, "HorizScale"},
        {VarID_bool, "WrapFlag"},
        {VarID_bool, "DoVscale"},
        {VarID_float, "MinAlt"},
        {VarID_float, "MaxAlt"}}},
      {"Project.proj_RegSettings", qfunc_proj_RegSettings, VarID_bool, {{VarID_varlist, "ArgList"}}},
      {"Project.proj_RegSettingsEx", qfunc_proj_RegSettingsEx, VarID_bool, {{VarID_varlist, "ArgList"}}},
      {"Project.proj_RegClimate", qfunc_proj_RegClimate, VarID_bool, {{VarID_string, "CliName"}}},
      {"Project.proj_RegClimateByID", qfunc_proj_RegClimateByID, VarID_bool, {{VarID_byte, "CliID"}}},
      {"Project.proj_ClearClimates", qfunc_proj_ClearClimates, VarID_void, {}},
      {"Project.proj_RunThreadCalc", qfunc_proj_RunThreadCalc, VarID_void, {{VarID_int, "CalcID"}}},
      {"Project.proj_RunThreadOp", qfunc_proj_RunThreadOp, VarID_void, {{VarID_typeptr, "pThreadBlock"}}},
  });
}

}  // namespace vorn
