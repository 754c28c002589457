#pragma once
// The whole attributes map ("AM") from the project's heightfield, design,
// water and salinity maps, block by block with a coloured progress grid;
// and the code filter that rewrites codes by land-type name through a rule
// list, caching each code's result in the caller's 65536-entry buffer.
#include <cstdint>

namespace vorn {

class CBufferWrap;
class CMapGroup;
class CMapWrap;
class CVarList;

// Block side of an attributes map: max(w, h) / 64, halved while larger
// than the tile side, at least 1.
int AM_BlockSide(int width, int height, int tileSide);

bool calc_AM_GenMap();
// Creates or updates the project map "AM-image": RGB, the size of "AM",
// each pixel its land type's colour, its invalid flag cleared.
bool calc_AM_ConvToImage_GenMap();
bool calc_AM_GenTile(CMapWrap* am, CMapWrap* dm, CMapWrap* hf, CMapWrap* wm, CMapWrap* ws, int tileCol, int tileRow,
                     int tileSide, int b, int bx, int by, CMapGroup* group, int64_t* count, int64_t total,
                     int32_t* throttle, int32_t K, CMapWrap* grid);
bool calc_AM_FilterPixel(uint16_t input, uint16_t* output, CVarList* filters, CBufferWrap* buffer);

}  // namespace vorn
