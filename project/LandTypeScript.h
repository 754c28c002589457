#pragma once
// The script-callable land-type functions ("classes.landtype.*"), each in
// the registry's calling form: result variable, argument list variable.
#include <utility>
#include <vector>

#include "core/TypeIds.h"

namespace vorn {

class CVar;

// string (11) <- ushort "InputCode": the land type's name.
bool qevfunc_landtype_GetTypeNameByID(CVar* hRval, CVar* hArgs);
// string (11) <- ushort "InputCode": the first texture file of the land
// type's material, as a full path.
bool qevfunc_landtype_GetBaseTextureNameByID(CVar* hRval, CVar* hArgs);
// colour (13) <- ushort "InputCode", int "x", int "y", int "ResRatio":
// deprecated, always refused.
bool qevfunc_landtype_GetTexturePixelByID(CVar* hRval, CVar* hArgs);

// The three as registry rows: dotted name, entry, return type and the
// argument prototype (type, name) in call order. The registry registers
// them under these names at start-up.
struct SLandTypeFuncDef {
  const char* fullName;
  bool (*entry)(CVar* hRval, CVar* hArgs);
  VarTypeID returnType;
  std::vector<std::pair<VarTypeID, const char*>> args;  // (type, name)
};
const std::vector<SLandTypeFuncDef>& LandTypeFunctionTable();
// Registers the table with the function registry; true when they all are
// (or already were) registered.
bool RegisterLandTypeFunctions();

}  // namespace vorn
