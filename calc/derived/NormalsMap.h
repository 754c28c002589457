#pragma once
// The terrain normals map "TN": one surface normal per heightfield pixel,
// three signed bytes (the unit normal times 128, cut toward zero, clamped to
// -128..127; level ground is (0, 0, 127)). The whole-map and area functions
// are tile jobs (calc/derived/TileJobs.h) over "calc.TN.GenTile".
#include <cstdint>

namespace vorn {

class CMapWrap;
class CVar;

struct STNpxl {
  int8_t x = 0, y = 0, z = 0;
};

// One normal of the heightfield at normals pixel (x, y). TN_in_HF > 1
// interpolates the slopes between heightfield pixels. tangent (3 bytes)
// and am are optional; am does not enter the result.
bool calc_TN_GenPixel(int x, int y, int TN_in_HF, int AM_in_HF, bool BumpMapFlag, STNpxl* px, int8_t* tangent,
                      CMapWrap* hf, CMapWrap* am);
// The normal of slopes dx and dy (height per horizontal unit) as bytes.
STNpxl NormalFromSlopes(float dx, float dy);
// A normal component (already times 128) as its byte.
int8_t TNByte(float v);
// The normals of n pixels of a row whose four neighbours all exist: the
// heights of the row are mid[-1 .. n], those above and below up[0 .. n-1]
// and down[0 .. n-1]; the slopes are the mean of the two differences over
// scale, as calc_TN_GenPixel takes them. Equal byte for byte to
// NormalFromSlopes.
void NormalsRow(const float* up, const float* mid, const float* down, int n, float scale, STNpxl* out);

// The inclusive rectangle of the project's normals map (kept when it
// exists, created otherwise).
bool calc_TN_GenMapArea(int x1, int y1, int x2, int y2);
// The whole normals map, made afresh.
bool calc_TN_GenMap();

// The tile function "calc.TN.GenTile": one TileInfo record.
bool qevfunc_calc_TN_GenTile(CVar* hRval, CVar* hArgs);

// Registers "calc.TN.GenTile", "calc.TN.GenMap", "calc.TN.GenMapArea".
bool RegisterTNCalcFunctions();

}  // namespace vorn
