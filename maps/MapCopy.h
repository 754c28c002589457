#pragma once
// Copies, exports and interpolation of a map layer, so that they work the
// same on flat and tiled layers and honour the wrap flag: the copies walk
// row spans tile by tile, the interpolation reads single pixels. They act as
// members of CMapWrap (their messages say "CMapWrap::..."); `self` is the
// layer the operation works on.
#include "maps/MapWrap.h"

namespace vorn {

// self becomes a flat copy of source (pixels, type, size, scale, wrap flag
// and settings; not the names or the cached range).
bool CopyMap(CMapWrap& self, CMapWrap* source);
// self becomes a mosaic copy of a mosaic source under masterFile, written
// out and freed from memory when done.
bool CopyMosaic(CMapWrap& self, CMapWrap* source, const char* masterFile);
// Writes self as a mosaic in another format; with another tile size (or
// from a flat layer) the layer is re-tiled through a temporary mosaic.
bool ExportMosaic(CMapWrap& self, const char* fileName, CVar* formatVar, const char* mapName, int tileSize);
// Bilinear interpolation at a fractional point into a pixel of self's type.
bool LinInterp(CMapWrap& self, double x, double y, void* out);

}  // namespace vorn
