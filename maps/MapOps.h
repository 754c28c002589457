#pragma once
// Whole-map operations: resize by bilinear resampling, copy an area (or crop
// in place), heightfield to grey/palette image and to byte map and back,
// and one design-map field to or from a map of its own. Flat maps and
// mosaics alike; mosaics are walked tile by tile.
//
// Each has a script-callable wrapper registered under its dotted name
// ("calc.map.Resize" ...). A wrapper returns false only when its result
// variable or an argument cannot be read; otherwise it runs the operation
// and returns true, the operation's own success being the bool result.
//
// The operations run on the caller's thread and share maps with other
// threads only through the maps' busy flags. An in-place resize or crop
// builds the new map completely before it replaces the source, so a failure
// leaves the source whole.
#include <cstdint>
#include <string>

namespace vorn {

class CMapWrap;
class CBufferWrap;
class CVar;

// Flags of resize and copy: bit 0 a progress window of the operation's own,
// bit 1 (when bit 0 is clear) the project's calculation progress with a
// stage of the operation's own.
enum : uint32_t {
  MAPOP_OWN_PROGRESS = 1u,
  MAPOP_PROJECT_PROGRESS = 2u,
};

// dest may be null or the source itself: the source is resized in place.
bool calc_map_Resize(CMapWrap* src, CMapWrap* dest, int nx, int ny, uint32_t flags);
// dest may be the source itself: the source is cropped to the rectangle.
bool calc_map_CopyArea(CMapWrap* src, int sx0, int sy0, int snx, int sny, CMapWrap* dest, int dx0, int dy0,
                       uint32_t flags);
// palette may be null; a buffer of colour items (type 13) gives the colours.
bool calc_HF_ConvToRGB(CMapWrap* hf, CMapWrap* out, CBufferWrap* palette, bool showProgress);
bool calc_HF_ConvToByte(CMapWrap* hf, CMapWrap* out, bool showProgress);
bool calc_BYTE_ConvToHF(CMapWrap* bytes, CMapWrap* out, float minAlt, float maxAlt, bool showProgress);
// Layer ids: 0 altitude (heightfield layer), 1..8 the bytes 2..9 (byte maps).
bool calc_DM_SetLayer(CMapWrap* dm, CMapWrap* layer, int layerId);
bool calc_DM_GetLayer(CMapWrap* dm, CMapWrap* layer, int layerId);

// The registered wrappers (result variable, argument list).
bool qevfunc_calc_map_Resize(CVar* hRval, CVar* hArgs);
bool qevfunc_calc_map_CopyArea(CVar* hRval, CVar* hArgs);
bool qevfunc_calc_HF_ConvToRGB(CVar* hRval, CVar* hArgs);
bool qevfunc_calc_HF_ConvToByte(CVar* hRval, CVar* hArgs);
bool qevfunc_calc_BYTE_ConvToHF(CVar* hRval, CVar* hArgs);
bool qevfunc_calc_DM_SetLayer(CVar* hRval, CVar* hArgs);
bool qevfunc_calc_DM_GetLayer(CVar* hRval, CVar* hArgs);

// Registers the seven wrappers with the function registry, or those whose
// full name begins with prefix (the start-up registers them family by
// family); a name registered already is kept.
bool RegisterMapOpFunctions(const char* prefix = nullptr);

// A name reduced to characters that are safe in a file name: letters,
// digits, '-' and '_'; anything else becomes '_' (a '.' too: a file's
// extension starts at the first one); empty gives "_".
std::string MakeFileSafeName(const std::string& name);

}  // namespace vorn
