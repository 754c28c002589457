#pragma once
// CWaterBody: one sea or lake of the water map (variable type 310), and the
// water-body list of a water map: the settings item "WaterBodyList" of the
// layer, with its list file (an XML variable file beside the map; an older
// "key: value" text form is still read).
//
// The list functions work on the caller's thread and take no lock; the
// layer's busy flag keeps two operations apart, as for all map helpers.
#include <cstdint>
#include <string>

#include "core/TypeIds.h"

namespace vorn {

class CMapWrap;
class CVar;
class CVarList;

class CWaterBody {
 public:
  CWaterBody() = default;
  virtual ~CWaterBody() = default;
  CWaterBody(const CWaterBody&) = default;
  CWaterBody& operator=(const CWaterBody&) = default;
  bool operator==(const CWaterBody& o) const {
    return Name == o.Name && WaterID == o.WaterID && xCoord == o.xCoord && yCoord == o.yCoord && Type == o.Type &&
           WaterLevel == o.WaterLevel && nPixels == o.nPixels;
  }

  std::string Name;
  int32_t WaterID = 0;  // unique in one list; pixels keep its low 16 bits
  int32_t xCoord = 0;   // the pixel the body was flooded from
  int32_t yCoord = 0;
  uint8_t Type = 0;      // water-type code of the flood that made it
  float WaterLevel = 0;  // surface altitude in metres
  int64_t nPixels = 0;   // pixels covered
};

template <>
struct VarTypeOf<CWaterBody> {
  static constexpr VarTypeID value = VarID_WaterBody;
};

// Registers type 310 (create, copy, compare, XML member form) with the
// variable factory when it is not registered; the list functions call it.
bool RegisterWaterBodyType();

// Largest water id in use; pixels hold ids in 16 bits and 0 means "no water".
inline constexpr int32_t kMaxWaterID = 65535;

// The layer's "WaterBodyList", created when missing.
bool mxWBL_GetList(CMapWrap* map, CVarList** ppList);
void mxWBL_FreeList(CMapWrap* map);
// 0 when there is no list (silent).
int mxWBL_GetCount(CMapWrap* map);
// The record at a list position / the first with that id (not copied).
bool mxWBL_GetWB(CMapWrap* map, int pos, CWaterBody** ppWB);
bool mxWBL_GetWB_by_ID(CMapWrap* map, int32_t id, CWaterBody** ppWB);
// Appends a record with a free id: one above the largest in use, else the
// lowest free one; refused when all 65535 are taken. ppWB may be null.
bool mxWBL_AddWB(CMapWrap* map, CWaterBody** ppWB);
// Appends a record with this id unless one exists.
bool mxWBL_AddWB_ID(CMapWrap* map, int32_t id, CWaterBody** ppWB);
void mxWM_DelWB_by_ID(CMapWrap* map, int32_t id);
// The list file of a map file: the map file without its extension + ".xml".
std::string mxWBL_GetListFileName(const std::string& mapFile);
// Writes the list file; false when there is nothing to write or the write
// failed (the old file is kept then).
bool mxWBL_SaveList(CMapWrap* map, const char* mapFile);
bool mxWBL_LoadList(CMapWrap* map, const char* mapFile);

}  // namespace vorn
