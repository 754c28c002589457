/*
 * Answers script queries about the land type behind an attributes-map code. The two name lookups
 * hand their variables to LandTypeOfArgs, which empties the result, reads the code from the first
 * argument and resolves it through calc_AM_GetLandType; they then fill the result. A table
 * describes the entries, and RegisterLandTypeFunctions passes its rows to the registry.
 */
#include "project/LandTypeScript.h"

#include <string>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/VarList.h"
#include "extensions/registry/Registry.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/ResourceUtil.h"

namespace vorn {

namespace {

// The checks both lookups share; the land type of the argument's code, or
// null after the message "<fn> error:\r\n - <reason>".
CLandType* LandTypeOfArgs(const char* fn, CVar* hRval, CVar* hArgs) {
  auto fail = [fn](const char* reason) -> CLandType* {
    ReportErrorF("%s error:\r\n - %s", fn, reason);
    return nullptr;
  };
  if (!hRval) return fail("invalid rval handle");
  if (!hRval->IsType(VarID_string)) return fail("incorrect rval type");
  // Emptied before the arguments are looked at, so that a call failing further down leaves an
  // empty string and not the value of an earlier call.
  if (!hRval->Set(std::string())) return fail("cannot set rval");
  if (!hArgs) return fail("invalid arg list handle");
  const CVarList* args = hArgs->As<CVarList>();
  if (!args) return fail("cannot retrieve arg list data");
  uint16_t code = 0;
  CVar* first = args->At(0);
  if (!first || !first->IsType(VarID_ushort) || !first->GetValue(&code)) return fail("cannot retrieve input code");
  CLandType* lt = nullptr;
  // calc_AM_GetLandType has already reported the cause; the message here adds which script
  // function was asked.
  if (!calc_AM_GetLandType(code, &lt) || !lt) return fail("cannot retrieve land type");
  return lt;
}

}  // namespace

bool qevfunc_landtype_GetTypeNameByID(CVar* hRval, CVar* hArgs) {
  CLandType* lt = LandTypeOfArgs("qevfunc_landtype_GetTypeNameByID", hRval, hArgs);
  return lt && hRval->Set(lt->m_Name);
}

// Takes the first layer that names a file. A land type whose material is not found, or whose
// layers name no file, still counts as success, and the result stays the empty string set by
// LandTypeOfArgs. False is left for bad arguments, a layer that cannot be read or a result that
// cannot be set.
bool qevfunc_landtype_GetBaseTextureNameByID(CVar* hRval, CVar* hArgs) {
  const char* fn = "qevfunc_landtype_GetBaseTextureNameByID";
  CLandType* lt = LandTypeOfArgs(fn, hRval, hArgs);
  if (!lt) return false;
  CMaterial* material = ResFindMaterial(lt->m_MaterialName);
  if (!material) return true;
  for (int i = 0; i < material->GetLayerCount(); ++i) {
    CTexLayer* layer = nullptr;
    if (!material->GetLayer(i, &layer)) {
      ReportErrorF("%s error:\r\n - error retrieving texture layer", fn);
      return false;
    }
    if (layer->m_TexFileName.empty()) continue;
    const std::string name = ResToSlashes(layer->m_TexFileName);
    std::string folder;
    CMaterial::GetTexturePath(folder);
    // An absolute name, also one from an older file with a drive letter, is
    // given as it stands.
    const bool absolute = IsAbsolutePath(name) || name.find(':') != std::string::npos;
    // name, the converted copy, serves for the test and the join. An absolute file goes back in
    // its stored spelling, while a relative one such as rock/a.png is joined to the texture
    // folder.
    return hRval->Set(absolute ? layer->m_TexFileName : ResJoin(folder, name));
  }
  return true;
}

bool qevfunc_landtype_GetTexturePixelByID(CVar*, CVar*) {
  ReportError("qevfunc_landtype_GetTexturePixelByID error:\r\n - function is deprecated");
  return false;
}

const std::vector<SLandTypeFuncDef>& LandTypeFunctionTable() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::vector<SLandTypeFuncDef> table = {
      {"classes.landtype.GetTypeNameByID",
       &qevfunc_landtype_GetTypeNameByID,
       VarID_string,
       {{VarID_ushort, "InputCode"}}},
      {"classes.landtype.GetBaseTextureNameByID",
       &qevfunc_landtype_GetBaseTextureNameByID,
       VarID_string,
       {{VarID_ushort, "InputCode"}}},
      {"classes.landtype.GetTexturePixelByID",
       &qevfunc_landtype_GetTexturePixelByID,
       VarID_colour,
       {{VarID_ushort, "InputCode"}, {VarID_int, "x"}, {VarID_int, "y"}, {VarID_int, "ResRatio"}}}};
  return table;
}

bool RegisterLandTypeFunctions() {
  bool all = true;
  for (const SLandTypeFuncDef& def : LandTypeFunctionTable()) {
    // A name already in the registry is passed over and counts as done, which makes repeat calls
    // harmless. A row that fails turns the result false but does not stop the rows after it.
    if (CQevRegistry::QevFuncExists(def.fullName)) continue;
    if (!RegisterQevFunc(def.entry, def.fullName, def.returnType, def.args)) all = false;
  }
  return all;
}

}  // namespace vorn
