#pragma once
// Mip-maps of a map layer: the items "MipMaps.<skip>" (type 60) of the
// layer's "Settings" list, one flat map per skip size, kept up to date by
// CMapWrap::SetPixel while the layer's mip-map flag is set. Generation of
// the levels belongs with the other map helpers.
namespace vorn {

class CVar;
class CMapWrap;

// Deletes "MipMaps" and clears the layer's mip-map flag, step and maximum.
bool mxMip_FreeMipMaps(CMapWrap* map);
// The "MipMaps.<skip>" variable; created when asked, else it must exist
// (missing: false without a message).
bool mxMip_GetMipMapVar(CMapWrap* map, int skipSize, CVar** ppVar, bool create);
// The mip-map of a skip size, initialised as a flat map of (width div skip)
// × (height div skip) when new.
bool mxMip_GetMipMap(CMapWrap* map, int skipSize, CMapWrap** ppMip);

}  // namespace vorn
