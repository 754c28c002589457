// Local functions of the project, its maps, files, flags and climates, and
// the small object functions of climates, land types and formats: families
// project, classes.format, classes.climate, "classes.landtype.GetName" and
// climate. The project is the application's (GetMapGroup); without one the
// project functions give false without a message of their own.
#include <mutex>
#include <string>

#include "core/Report.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "extensions/local/LocalCall.h"
#include "extensions/local/LocalFunctions.h"
#include "extensions/registry/Registry.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/ResourceLibrary.h"

namespace vorn {

namespace {

// ---- Shapes shared by many of them ----

// No argument; a value of the project stored into the result's storage.
template <class R, class Fn>
bool ProjectValue(const char* msgName, CVar* hRval, CVar* hArgs, Fn&& get) {
  // hArgs is kept but not examined, so these getters also accept a null argument list. The result
  // is checked before the project is looked up, which means a wrong result type is reported even
  // when there is no project.
  CLocalCall c(msgName, hRval, hArgs);
  R* out = c.RvalData<R>();
  CMapGroup* group = LocalProject();
  if (!out || !group) return false;
  *out = get(*group);
  return true;
}

// A list of the program as the result, by reference.
bool ListRef(CLocalCall& c, CVarList* list) { return c.TestRval(VarID_varlist) && list && c.SetRvalRef(list); }

// ---- State, settings and maps ----

bool qevfunc_project_IsInit(CVar* hRval, CVar* hArgs) {
  // The return value and the result say different things here: for a project that is not
  // initialised the call returns true and the result holds false.
  return ProjectDo0("qevfunc_project_IsInit", hRval, hArgs, [](CMapGroup& g) { return g.IsProjectInit(); });
}

// ProjectDo0 has no failure reason to report, so a false from InitGroup reaches the caller only
// through the result, while the call itself returns true.
bool qevfunc_project_InitProject(CVar* hRval, CVar* hArgs) {
  return ProjectDo0("qevfunc_project_InitProject", hRval, hArgs, [](CMapGroup& g) { return g.InitGroup(); });
}

bool qevfunc_project_FreeProject(CVar* hRval, CVar* hArgs) {
  return ProjectDo0("qevfunc_project_FreeProject", hRval, hArgs, [](CMapGroup& g) { return g.FreeGroup(true); });
}

bool qevfunc_project_GetSettingsList(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_GetSettingsList", hRval, hArgs);
  // ListRef tests the type again, but this earlier test makes a wrong result get its message
  // before a missing project ends the call silently.
  if (!c.TestRval(VarID_varlist)) return false;
  CMapGroup* group = LocalProject();
  return group && ListRef(c, group->GetSettingsList());
}

bool qevfunc_project_GetSettingsListH(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_GetSettingsListH", hRval, hArgs);
  // The result is tested but not reset, so when the project is missing the caller's variable keeps
  // whatever handle it held before.
  if (!c.TestRval(VarID_hvar)) return false;
  CMapGroup* group = LocalProject();
  return group && c.SetRvalHandle(group->GetSettingsVar());
}

// "MinAlt" and "MaxAlt" set in the result's own list beside what it holds.
bool qevfunc_project_GetHeightfieldRange(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_GetHeightfieldRange", hRval, hArgs);
  CVarList* out = c.RvalData<CVarList>();
  CMapGroup* group = LocalProject();
  // The range is read into locals first, so the result list is not touched unless the map was
  // found and gave both altitudes. A missing map or range ends the call without a message; only a
  // failure to write the list is reported.
  CMapWrap* hf = nullptr;
  float minAlt = 0.0f, maxAlt = 0.0f;
  if (!out || !group || !GetMap("HF", &hf) || !hf->GetMinMaxAlt(minAlt, maxAlt)) return false;
  if (!out->SetValueA("MinAlt", minAlt) || !out->SetValueA("MaxAlt", maxAlt)) return c.Fail("cannot set rval");
  return true;
}

bool qevfunc_project_GetMapList(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_GetMapList", hRval, hArgs);
  CVarList* list = nullptr;
  // The map list comes from a free function and not from the project object, so the presence of a
  // project has to be tested separately.
  if (!c.TestRval(VarID_varlist) || !LocalProject()) return false;
  return GetMapList(&list) && ListRef(c, list);
}

bool qevfunc_project_GetMapListH(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_GetMapListH", hRval, hArgs);
  CVar* var = nullptr;
  if (!c.TestRval(VarID_hvar) || !LocalProject()) return false;
  // Unlike the by-reference form above, which fails silently when the list cannot be had, this one
  // reports it.
  if (!GetMapListVar(&var) || !var) return c.Fail("cannot get map list var");
  return c.SetRvalHandle(var);
}

// The map variable of a name, as a voidptr or an hvar; an unknown name
// leaves the result null.
bool GetMapHandle(const char* msgName, CVar* hRval, CVar* hArgs, bool asHvar) {
  CLocalCall c(msgName, hRval, hArgs);
  std::string name;
  // The start stores null before the arguments are read, so a bad argument or a missing project
  // leaves null in the result and not an old handle. The start must match the type that the
  // function is registered with: hvar for GetMapH, voidptr for GetMap.
  if (!(asHvar ? c.StartRvalHandle() : c.StartRvalPtr()) || !c.ArgList() || !c.Arg(0, name, "MapName")) return false;
  if (!LocalProject()) return false;
  CVar* var = nullptr;
  // An unknown name is an answer, not an error: the call returns true and reports nothing. Callers
  // therefore have to test the result for null and cannot rely on the return value.
  if (!GetMapVar(name.c_str(), &var) || !var) return true;
  // Both forms hand out the same CVar pointer. The voidptr form points at the map's variable too,
  // not at the map data inside it.
  return asHvar ? c.SetRvalHandle(var) : c.SetRvalPtr(var);
}

bool qevfunc_project_GetMap(CVar* hRval, CVar* hArgs) {
  return GetMapHandle("qevfunc_project_GetMap", hRval, hArgs, false);
}

bool qevfunc_project_GetMapH(CVar* hRval, CVar* hArgs) {
  return GetMapHandle("qevfunc_project_GetMapH", hRval, hArgs, true);
}

// A new, empty project map; the caller initialises it.
bool CreateMapHandle(const char* msgName, CVar* hRval, CVar* hArgs, bool asHvar) {
  CLocalCall c(msgName, hRval, hArgs);
  std::string name;
  // The result is only tested here, not set to null as in GetMapHandle, so after a failure it
  // still holds what the caller had in it.
  if (!c.TestRval(asHvar ? VarID_hvar : VarID_voidptr) || !c.ArgList() || !c.Arg(0, name, "MapName")) return false;
  if (!LocalProject()) return false;
  CVarList* maps = nullptr;
  if (!GetMapList(&maps) || !maps) return c.Fail("cannot get map list");
  CVar* var = nullptr;
  bool created = false;
  // The map is created inside WithSettingsTree for the lock it holds; the tree passed in is not
  // used. The outcome is carried out in a flag, so that the report is made after the callback has
  // ended. A success without a variable counts as a failure, because var is dereferenced below.
  WithSettingsTree([&](CVarList&) { created = maps->Create(VarID_map, name.c_str(), &var) && var; });
  if (!created) return c.Fail("cannot create map");
  CMapWrap* map = var->As<CMapWrap>();
  if (!map) return c.Fail("cannot access map data");
  // Create named the variable in the list; the map object inside it carries a name of its own,
  // which is set here to the same text.
  map->SetMapName(name);
  return asHvar ? c.SetRvalHandle(var, "SetValue failed") : c.SetRvalPtr(var, "SetVarRef failed");
}

bool qevfunc_project_CreateMap(CVar* hRval, CVar* hArgs) {
  return CreateMapHandle("qevfunc_project_CreateMap", hRval, hArgs, false);
}

bool qevfunc_project_CreateMapH(CVar* hRval, CVar* hArgs) {
  return CreateMapHandle("qevfunc_project_CreateMapH", hRval, hArgs, true);
}

bool qevfunc_project_GetMapDisplayName(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_GetMapDisplayName", hRval, hArgs);
  std::string* out = c.RvalData<std::string>();
  std::string name;
  if (!out || !c.ArgList() || !c.Arg(0, name, "MapName") || !LocalProject()) return false;
  // The long name is written straight into the result's storage. A map without one is shown under
  // its plain name, so if "HF" has no long name the result is "HF" and the call still succeeds.
  if (!GetMapLongName(name, *out)) *out = name;
  return true;
}

bool qevfunc_project_GetCurHorizScaleHF(CVar* hRval, CVar* hArgs) {
  return ProjectValue<float>("qevfunc_project_GetCurHorizScaleHF", hRval, hArgs,
                             [](CMapGroup& g) { return g.GetCurHorizScaleHF(); });
}

// The argument must be exactly a float: an int 2 is not converted but refused with "cannot get
// HorizScaleHF arg". A scale that the project turns down gives true with a false result and no
// message.
bool qevfunc_project_SetCurHorizScaleHF(CVar* hRval, CVar* hArgs) {
  return ProjectDo<float>("qevfunc_project_SetCurHorizScaleHF", hRval, hArgs, "HorizScaleHF",
                          [](CMapGroup& g, float scale) { return g.SetCurHorizScaleHF(scale); });
}

bool qevfunc_project_GetCurTileSizeDM(CVar* hRval, CVar* hArgs) {
  return ProjectValue<int32_t>("qevfunc_project_GetCurTileSizeDM", hRval, hArgs,
                               [](CMapGroup& g) { return g.GetCurTileSizeDM(); });
}

// Takes an int argument where the horizontal scale takes a float. The size is passed on unchecked,
// and the project's verdict becomes the result.
bool qevfunc_project_SetCurTileSizeDM(CVar* hRval, CVar* hArgs) {
  return ProjectDo<int32_t>("qevfunc_project_SetCurTileSizeDM", hRval, hArgs, "TileSizeDM",
                            [](CMapGroup& g, int32_t size) { return g.SetCurTileSizeDM(size); });
}

bool qevfunc_project_FixMapScales(CVar* hRval, CVar* hArgs) {
  // What FixMapScales did is not looked at; the lambda returns true so that the result says the
  // step was run.
  return ProjectDo0("qevfunc_project_FixMapScales", hRval, hArgs, [](CMapGroup& g) {
    g.FixMapScales();
    return true;
  });
}

bool qevfunc_project_FixWrapFlags(CVar* hRval, CVar* hArgs) {
  return ProjectDo0("qevfunc_project_FixWrapFlags", hRval, hArgs, [](CMapGroup& g) {
    g.FixWrapFlags();
    return true;
  });
}

// A false result is the flag's answer and not an error, which is why no failure reason is passed:
// with one, each lowered flag would be reported and would make the call fail.
bool qevfunc_project_GetOpFlag(CVar* hRval, CVar* hArgs) {
  return ProjectDo<std::string>("qevfunc_project_GetOpFlag", hRval, hArgs, "OpName",
                                [](CMapGroup& g, const std::string& op) { return g.GetOpFlag(op.c_str()); });
}

// Written out in full because ProjectDo reads a single argument and this function needs two. Both
// are read before the project is touched, so a missing FlagState changes no flag.
bool qevfunc_project_SetOpFlag(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_SetOpFlag", hRval, hArgs);
  std::string op;
  bool state = false;
  if (!c.StartRval(false) || !c.ArgList() || !c.Arg(0, op, "OpName") || !c.Arg(1, state, "FlagState")) return false;
  CMapGroup* group = LocalProject();
  if (!group) return false;
  group->SetOpFlag(op.c_str(), state);
  return c.SetRval(true);
}

bool qevfunc_project_DelOpsFollowing(CVar* hRval, CVar* hArgs) {
  return ProjectDo<std::string>("qevfunc_project_DelOpsFollowing", hRval, hArgs, "OpName",
                                [](CMapGroup& g, const std::string& op) {
                                  // As with FixMapScales, the result becomes true once the call
                                  // has been made, whatever it found to delete.
                                  g.DelOpsFollowing(op.c_str());
                                  return true;
                                });
}

// ---- Files ----

bool qevfunc_project_GetProjectPath(CVar* hRval, CVar* hArgs) {
  return ProjectValue<std::string>("qevfunc_project_GetProjectPath", hRval, hArgs,
                                   [](CMapGroup& g) { return g.GetProjectPath(); });
}

// Opens a project file after the question about unsaved changes.
bool qevfunc_project_LoadProject(CVar* hRval, CVar* hArgs) {
  // The return value tells whether the call ran and the result whether the file was opened. A user
  // who cancels gives true with a false result; a failed save or load gives false.
  CLocalCall c("qevfunc_project_LoadProject", hRval, hArgs);
  bool* out = c.RvalData<bool>();
  std::string path;
  // The storage is written directly from here on, so the false stored next stands on every path
  // that leaves before the file is open.
  if (!out) return false;
  *out = false;
  if (!c.ArgList() || !c.Arg(0, path, "FileName")) return false;
  CMapGroup* group = LocalProject();
  if (!group) return false;
  // An unmodified project is replaced without a question. For a modified one, an answer other than
  // cancel or yes goes straight on to OpenGroup, and the changes are not saved.
  if (group->IsModified()) {
    const int answer = QuerySaveChanges();
    if (answer == IDCANCEL) return true;
    if (answer == IDYES) {
      // A project with a path is saved in place; one without a path has to ask for it. Example:
      // modified, no path, answer yes, and the dialog gives false: the call returns true, the
      // result stays false and the current project stays open.
      if (group->HasProjectPath()) {
        // Must return before OpenGroup, as going on would replace a project whose changes could
        // not be saved. This function adds no message of its own here.
        if (!group->SaveAll(false)) return false;
      } else if (!group->SaveGroupAsDialog()) {
        return true;
      }
    }
  }
  if (!group->OpenGroup(path.c_str())) return c.Fail("cannot load file");
  *out = true;
  return true;
}

// The saves refuse a project that holds none.
CMapGroup* ProjectToSave(CLocalCall& c) {
  // Null covers two cases: no project at all, which is silent, and a project that is not
  // initialised, which is reported here. Callers just return false and must not report again.
  CMapGroup* group = LocalProject();
  if (!group) return nullptr;
  if (!group->IsProjectInit()) {
    c.Fail("project is not initialised");
    return nullptr;
  }
  return group;
}

bool qevfunc_project_SaveProject(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_SaveProject", hRval, hArgs);
  // The result is set to false before the project is looked at, and a result that cannot take it
  // stops the save before anything is written.
  CMapGroup* group = c.StartRval(false) ? ProjectToSave(c) : nullptr;
  if (!group) return false;
  if (!group->SaveAll(false)) return c.Fail("error saving file");
  return c.SetRval(true);
}

bool qevfunc_project_SaveProjectFile(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_SaveProjectFile", hRval, hArgs);
  CMapGroup* group = c.StartRval(false) ? ProjectToSave(c) : nullptr;
  if (!group) return false;
  // This form does not ask for a path, so a project that was never given one is refused with its
  // own message, apart from the one for a failed write.
  if (!group->HasProjectPath()) return c.Fail("project path has not been set");
  if (!group->SaveProjectFile()) return c.Fail("error saving file");
  return c.SetRval(true);
}

bool qevfunc_project_SaveProjectAs(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_SaveProjectAs", hRval, hArgs);
  std::string path;
  // The path is read before the project's state is tested, so a missing FileName is what gets
  // reported when both are wrong.
  if (!c.StartRval(false) || !c.ArgList() || !c.Arg(0, path, "FileName")) return false;
  CMapGroup* group = ProjectToSave(c);
  if (!group) return false;
  if (!group->SaveGroupAs(path.c_str())) return c.Fail("error saving file");
  return c.SetRval(true);
}

bool qevfunc_project_SaveProjectAsUI(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_SaveProjectAsUI", hRval, hArgs);
  // The result is a string here, not a bool as in the other saves. It starts empty, so an empty
  // text remains after any failure.
  CMapGroup* group = c.StartRval(std::string()) ? ProjectToSave(c) : nullptr;
  if (!group) return false;
  // A false from the dialog is reported as an error and fails the call, while LoadProject takes
  // the same false as a quiet stop.
  if (!group->SaveGroupAsDialog()) return c.Fail("error saving file");
  // The path is read after the dialog has saved, so that the result gives the path as the save
  // left it.
  return c.SetRval(group->GetProjectPath());
}

bool qevfunc_project_AutoSaveMap(CVar* hRval, CVar* hArgs) {
  // The reason at the end changes how a false is treated: "save failed" is reported and the call
  // returns false, so return value and result agree. AutoLoadMap below works the same way with
  // "load failed".
  return ProjectDo<std::string>(
      "qevfunc_project_AutoSaveMap", hRval, hArgs, "MapName",
      [](CMapGroup& g, const std::string& name) { return g.AutoSaveMap(name.c_str()); }, "save failed");
}

bool qevfunc_project_AutoLoadMap(CVar* hRval, CVar* hArgs) {
  return ProjectDo<std::string>(
      "qevfunc_project_AutoLoadMap", hRval, hArgs, "MapName",
      [](CMapGroup& g, const std::string& name) { return g.AutoLoadMap(name.c_str()); }, "load failed");
}

// ---- Climates and materials ----

// The argument list must be there although nothing is read from it.
bool qevfunc_project_nClimates(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_nClimates", hRval, hArgs);
  int32_t* out = c.RvalData<int32_t>();
  if (!out || !c.ArgList()) return false;
  CMapGroup* group = LocalProject();
  if (!group) return false;
  *out = group->GetClimateCount();
  return true;
}

// The project's climate variable at an index or of a name (exact); null
// when there is none.
CVar* ProjectClimateVar(CMapGroup& group, int index, const std::string* name) {
  // The lock covers both the search and the access, so that an index found by name still means the
  // same item when At reads it. Taking it twice would let the list change in between.
  std::lock_guard lock(group.GetGroupLock());
  CVarList* list = group.GetClimateList();
  // A name takes precedence and overwrites the index that was passed, which is why GetClimateA can
  // pass -1.
  if (name) index = list->FindItemA(*name);
  CVar* var = list->At(index);
  // An item of another type counts as no climate, so that callers can hand the variable out as a
  // climate handle without testing it again.
  return var && var->IsType(VarID_Climate) ? var : nullptr;
}

bool qevfunc_project_GetClimate(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_GetClimate", hRval, hArgs);
  int32_t index = 0;
  if (!c.TestRval(VarID_hvar) || !c.ArgList() || !c.Arg(0, index, "index")) return false;
  CMapGroup* group = LocalProject();
  if (!group) return false;
  // The null name selects the lookup by index. The index is the climate's place in the project's
  // list, not in the application's.
  CVar* var = ProjectClimateVar(*group, index, nullptr);
  if (!var) return c.Fail("invalid climate index");
  return c.SetRvalHandle(var);
}

bool qevfunc_project_GetClimateA(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_GetClimateA", hRval, hArgs);
  std::string name;
  if (!c.TestRval(VarID_hvar) || !c.ArgList() || !c.Arg(0, name, "CliName")) return false;
  CMapGroup* group = LocalProject();
  if (!group) return false;
  // An empty name is refused before the list is searched, so it cannot match an item without a
  // name. It gets the same message as a name that is not found.
  CVar* var = name.empty() ? nullptr : ProjectClimateVar(*group, -1, &name);
  if (!var) return c.Fail("cannot get climate");
  return c.SetRvalHandle(var);
}

// Whatever index the project gives for the name is stored, and the call returns true. An unknown
// name is not reported here as it is in GetClimateA, so callers have to judge the result.
bool qevfunc_project_GetClimateIndex(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_GetClimateIndex", hRval, hArgs);
  int32_t* out = c.RvalData<int32_t>();
  std::string name;
  if (!out || !c.ArgList() || !c.Arg(0, name, "CliName")) return false;
  CMapGroup* group = LocalProject();
  if (!group) return false;
  *out = group->GetClimateIndex(name.c_str());
  return true;
}

bool qevfunc_project_AddClimateToProject(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_project_AddClimateToProject", hRval, hArgs);
  int32_t* out = c.RvalData<int32_t>();
  std::string name;
  if (!out || !c.ArgList() || !c.Arg(0, name, "CliName")) return false;
  CMapGroup* group = LocalProject();
  if (!group) return false;
  if (!group->AddClimate(name.c_str())) return c.Fail("cannot add climate");
  // The project lists the climate under the application's spelling.
  CResourceLibrary* resources = GetResourceLibrary();
  CClimate* climate = nullptr;
  // Works back from the caller's spelling to the listed one: the name gives the application's
  // index, that gives the climate, and its m_Name is what the project is searched for. Searching
  // for the argument itself could miss a climate that was added under another spelling. Without a
  // library the index is -1, which ends the chain below before resources is dereferenced.
  const int appIndex = resources ? resources->FindClimate(name.c_str(), true) : -1;
  if (appIndex < 0 || !resources->GetClimate(appIndex, &climate) || !climate) return c.Fail("cannot add climate");
  *out = group->GetClimateIndex(climate->m_Name.c_str());
  return true;
}

// Every land type's material of every project climate, in climate order;
// the first failure ends it.
bool ClimateMaterials(const char* msgName, CVar* hRval, CVar* hArgs, bool load, const char* failure) {
  CLocalCall c(msgName, hRval, hArgs);
  if (!c.StartRval(false)) return false;
  CMapGroup* group = LocalProject();
  if (!group) return false;
  // With no climates the loop does not run and the result is true, as there was nothing that could
  // fail.
  for (int i = 0; i < group->GetClimateCount(); ++i) {
    CClimate* climate = nullptr;
    // An index that gives no climate is skipped and does not count as a failure.
    if (!group->GetClimate(i, &climate) || !climate) continue;
    // Nothing is rolled back. With three climates and a failure in the second, the first keeps its
    // loaded materials, the third is not tried, and the result stays false.
    if (!(load ? climate->LoadMaterials() : climate->UnloadMaterials())) return c.Fail(failure);
  }
  return c.SetRval(true);
}

bool qevfunc_project_LoadMaterials(CVar* hRval, CVar* hArgs) {
  return ClimateMaterials("qevfunc_project_LoadMaterials", hRval, hArgs, true, "call to LoadAllMaterialTex failed");
}

bool qevfunc_project_UnloadMaterials(CVar* hRval, CVar* hArgs) {
  return ClimateMaterials("qevfunc_project_UnloadMaterials", hRval, hArgs, false, "call to UnloadMaterials failed");
}

// ---- climate ----

bool qevfunc_climate_GetClimateList(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_climate_GetClimateList", hRval, hArgs);
  CResourceLibrary* resources = GetResourceLibrary();
  CVarList* list = nullptr;
  // The list belongs to the resource library, so this works without a project. A missing library
  // or list is silent; only a wrong result type is reported.
  if (!c.TestRval(VarID_varlist) || !resources || !resources->GetClimateList(&list)) return false;
  return ListRef(c, list);
}

bool qevfunc_climate_GetClimateListH(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_climate_GetClimateListH", hRval, hArgs);
  if (!c.TestRval(VarID_hvar)) return false;
  // The handle form finds the list's variable by its path in the settings tree and does not ask
  // the resource library, so it depends on the name "Climates" there.
  CVar* var = LocalTreeVar("Climates");
  if (!var) return c.Fail("cannot get climate list var");
  return c.SetRvalHandle(var);
}

// ---- classes.climate and classes.landtype ----
// The result's type tested, the one argument an hvar to the object; true
// once the result is set, whatever setting it gave.

template <class T, class Fn>
bool ObjectCall(const char* msgName, CVar* hRval, CVar* hArgs, VarTypeID resultType, const char* argName, Fn&& fn) {
  CLocalCall c(msgName, hRval, hArgs);
  CVar* handle = nullptr;
  if (!c.TestRval(resultType) || !c.ArgList() || !c.ArgHandle(0, handle, argName)) return false;
  // A null handle and a handle to something other than T end in the same report. For hClimate it
  // reads "cannot retrieve hClimate data".
  T* object = handle ? handle->As<T>() : nullptr;
  if (!object) return c.Fail(std::string("cannot retrieve ") + argName + " data");
  return fn(c, *object);
}

bool qevfunc_climate_GetTypeList(CVar* hRval, CVar* hArgs) {
  return ObjectCall<CClimate>("qevfunc_climate_GetTypeList", hRval, hArgs, VarID_hvar, "hClimate",
                              [](CLocalCall& c, CClimate& cli) {
                                // The handle points at a member of the climate and not at a copy:
                                // changes made through it reach the climate, and it must not be
                                // used after the climate is gone.
                                c.SetRvalHandle(&cli.m_LandTypeList);
                                return true;
                              });
}

bool qevfunc_climate_GetName(CVar* hRval, CVar* hArgs) {
  return ObjectCall<CClimate>("qevfunc_climate_GetName", hRval, hArgs, VarID_string, "hClimate",
                              [](CLocalCall& c, CClimate& cli) {
                                c.SetRval(cli.m_Name);
                                return true;
                              });
}

bool qevfunc_climate_GetProjID(CVar* hRval, CVar* hArgs) {
  return ObjectCall<CClimate>("qevfunc_climate_GetProjID", hRval, hArgs, VarID_int, "hClimate",
                              [](CLocalCall& c, CClimate& cli) {
                                CMapGroup* group = LocalProject();
                                // The index is one within the project, so without a project there
                                // is nothing to answer and the call fails. The false comes from
                                // the lambda and is passed on by ObjectCall.
                                if (!group) return false;
                                c.SetRval<int32_t>(group->GetClimateIndex(cli.m_Name.c_str()));
                                return true;
                              });
}

bool qevfunc_climate_GetAppID(CVar* hRval, CVar* hArgs) {
  return ObjectCall<CClimate>("qevfunc_climate_GetAppID", hRval, hArgs, VarID_int, "hClimate",
                              [](CLocalCall& c, CClimate& cli) {
                                CResourceLibrary* resources = GetResourceLibrary();
                                // A missing library gives -1 and the call still returns true,
                                // unlike GetProjID, which fails without its project. The explicit
                                // int32_t keeps the stored type equal to the VarID_int tested
                                // above.
                                c.SetRval<int32_t>(resources ? resources->FindClimate(cli.m_Name.c_str()) : -1);
                                return true;
                              });
}

bool qevfunc_landtype_GetName(CVar* hRval, CVar* hArgs) {
  return ObjectCall<CLandType>("qevfunc_landtype_GetName", hRval, hArgs, VarID_string, "hLandType",
                               [](CLocalCall& c, CLandType& lt) {
                                 c.SetRval(lt.m_Name);
                                 return true;
                               });
}

// ---- classes.format ----

// The result refers to the project's active format of a map (not owned) and
// takes the format's name.
bool qevfunc_format_GetActiveFormat(CVar* hRval, CVar* hArgs) {
  CLocalCall c("qevfunc_format_GetActiveFormat", hRval, hArgs);
  std::string name;
  int32_t mapType = 0;
  // The result must already be a FileConfig variable, as only its data pointer is exchanged below.
  // Both arguments are needed, since a map's active format is looked up by name and map type
  // together.
  if (!c.TestRval(VarID_FileConfig) || !c.ArgList() || !c.Arg(0, name, "MapName") || !c.Arg(1, mapType, "MapTypeID"))
    return false;
  CVar* format = GetActiveFormat(name.c_str(), mapType);
  // A format variable without data is refused as well; otherwise the result would be pointed at
  // null and the call would report success.
  if (!format || !format->GetDataPtr()) return c.Fail("cannot retrieve format");
  // hRval can be used directly because TestRval has ruled out null. The flags are those of
  // SetRvalRef, which itself accepts only lists and so cannot be used here.
  if (!hRval->SetDataPtr(format->GetDataPtr(), true, false)) return c.Fail("cannot set data pointer");
  // Renamed last, so that a failed call leaves the caller's variable with its old name. After a
  // success the variable can no longer be found under the name it had before.
  hRval->Rename(format->GetName());
  return true;
}

}  // namespace

// Each row gives the public name, the function, the result type and the arguments in order. The
// types repeat what the functions check themselves, so both must change together: "project.GetMap"
// is listed as voidptr because GetMapHandle starts a voidptr for it, and an hvar result would fail
// there.
bool RegisterLocalFunctions_Project() {
  return RegisterQevFuncTable({
      {"project.IsInit", &qevfunc_project_IsInit, VarID_bool, {}},
      {"project.InitProject", &qevfunc_project_InitProject, VarID_bool, {}},
      {"project.FreeProject", &qevfunc_project_FreeProject, VarID_bool, {}},
      {"project.GetSettingsList", &qevfunc_project_GetSettingsList, VarID_varlist, {}},
      {"project.GetSettingsListH", &qevfunc_project_GetSettingsListH, VarID_hvar, {}},
      {"project.GetHeightfieldRange", &qevfunc_project_GetHeightfieldRange, VarID_varlist, {}},
      {"project.GetMapList", &qevfunc_project_GetMapList, VarID_varlist, {}},
      {"project.GetMapListH", &qevfunc_project_GetMapListH, VarID_hvar, {}},
      {"project.GetMap", &qevfunc_project_GetMap, VarID_voidptr, {{VarID_string, "MapName"}}},
      {"project.GetMapH", &qevfunc_project_GetMapH, VarID_hvar, {{VarID_string, "MapName"}}},
      {"project.CreateMap", &qevfunc_project_CreateMap, VarID_voidptr, {{VarID_string, "MapName"}}},
      {"project.CreateMapH", &qevfunc_project_CreateMapH, VarID_hvar, {{VarID_string, "MapName"}}},
      {"project.GetMapDisplayName", &qevfunc_project_GetMapDisplayName, VarID_string, {{VarID_string, "MapName"}}},
      {"project.GetCurHorizScaleHF", &qevfunc_project_GetCurHorizScaleHF, VarID_float, {}},
      {"project.SetCurHorizScaleHF", &qevfunc_project_SetCurHorizScaleHF, VarID_bool, {{VarID_float, "HorizScaleHF"}}},
      {"project.GetCurTileSizeDM", &qevfunc_project_GetCurTileSizeDM, VarID_int, {}},
      {"project.SetCurTileSizeDM", &qevfunc_project_SetCurTileSizeDM, VarID_bool, {{VarID_int, "TileSizeDM"}}},
      {"project.FixMapScales", &qevfunc_project_FixMapScales, VarID_bool, {}},
      {"project.FixWrapFlags", &qevfunc_project_FixWrapFlags, VarID_bool, {}},
      {"project.GetOpFlag", &qevfunc_project_GetOpFlag, VarID_bool, {{VarID_string, "OpName"}}},
      {"project.SetOpFlag",
       &qevfunc_project_SetOpFlag,
       VarID_bool,
       {{VarID_string, "OpName"}, {VarID_bool, "FlagState"}}},
      {"project.DelOpsFollowing", &qevfunc_project_DelOpsFollowing, VarID_bool, {{VarID_string, "OpName"}}},
      {"project.GetProjectPath", &qevfunc_project_GetProjectPath, VarID_string, {}},
      {"project.LoadProject", &qevfunc_project_LoadProject, VarID_bool, {{VarID_string, "FileName"}}},
      {"project.SaveProject", &qevfunc_project_SaveProject, VarID_bool, {}},
      {"project.SaveProjectFile", &qevfunc_project_SaveProjectFile, VarID_bool, {}},
      {"project.SaveProjectAs", &qevfunc_project_SaveProjectAs, VarID_bool, {{VarID_string, "FileName"}}},
      {"project.SaveProjectAsUI", &qevfunc_project_SaveProjectAsUI, VarID_string, {}},
      {"project.AutoSaveMap", &qevfunc_project_AutoSaveMap, VarID_bool, {{VarID_string, "MapName"}}},
      {"project.AutoLoadMap", &qevfunc_project_AutoLoadMap, VarID_bool, {{VarID_string, "MapName"}}},
      {"project.nClimates", &qevfunc_project_nClimates, VarID_int, {}},
      {"project.GetClimate", &qevfunc_project_GetClimate, VarID_hvar, {{VarID_int, "index"}}},
      {"project.GetClimateA", &qevfunc_project_GetClimateA, VarID_hvar, {{VarID_string, "CliName"}}},
      {"project.GetClimateIndex", &qevfunc_project_GetClimateIndex, VarID_int, {{VarID_string, "CliName"}}},
      {"project.AddClimateToProject", &qevfunc_project_AddClimateToProject, VarID_int, {{VarID_string, "CliName"}}},
      {"project.LoadMaterials", &qevfunc_project_LoadMaterials, VarID_bool, {}},
      {"project.UnloadMaterials", &qevfunc_project_UnloadMaterials, VarID_bool, {}},
  });
}

// The order of the arguments matters, as they are read by position: MapName at 0 and MapTypeID at
// 1.
bool RegisterLocalFunctions_ClassesFormat() {
  return RegisterQevFuncTable({
      {"classes.format.GetActiveFormat",
       &qevfunc_format_GetActiveFormat,
       VarID_FileConfig,
       {{VarID_string, "MapName"}, {VarID_int, "MapTypeID"}}},
  });
}

// The public names start with "classes.climate", while the messages use the function names, such
// as "qevfunc_climate_GetName". A search for a reported name therefore leads to the function and
// not to this table.
bool RegisterLocalFunctions_ClassesClimate() {
  return RegisterQevFuncTable({
      {"classes.climate.GetTypeList", &qevfunc_climate_GetTypeList, VarID_hvar, {{VarID_hvar, "hClimate"}}},
      {"classes.climate.GetName", &qevfunc_climate_GetName, VarID_string, {{VarID_hvar, "hClimate"}}},
      {"classes.climate.GetProjID", &qevfunc_climate_GetProjID, VarID_int, {{VarID_hvar, "hClimate"}}},
      {"classes.climate.GetAppID", &qevfunc_climate_GetAppID, VarID_int, {{VarID_hvar, "hClimate"}}},
  });
}

bool RegisterLocalFunctions_ClassesLandType() {
  return RegisterQevFuncTable({
      {"classes.landtype.GetName", &qevfunc_landtype_GetName, VarID_string, {{VarID_hvar, "hLandType"}}},
  });
}

// These two give the application's climates, whereas the "project" rows above deal with the
// climates of the open project.
bool RegisterLocalFunctions_Climate() {
  return RegisterQevFuncTable({
      {"climate.GetClimateList", &qevfunc_climate_GetClimateList, VarID_varlist, {}},
      {"climate.GetClimateListH", &qevfunc_climate_GetClimateListH, VarID_hvar, {}},
  });
}

}  // namespace vorn
