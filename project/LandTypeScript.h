#pragma once
// The script-callable land-type functions ("classes.landtype.*"), each in
// the registry's calling form: result variable, argument list variable.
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

// Registers the three under "classes.landtype.*" with their prototypes.
bool RegisterLandTypeFunctions();

}  // namespace vorn
