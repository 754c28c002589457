// One altitude scale for all tiles of a heightfield or water-map mosaic.
#include "core/Report.h"
#include "maps/MapHelpers.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"

namespace vorn {

namespace {

// The checks both functions share, in their order; the mosaic on success.
CMosaicMap* CheckMosaic(CMapWrap* map, const char* fn, int type, const char* notInit, const char* notMosaic) {
  // Every refusal returns a null pointer after its message, so each check below is a single return
  // statement. The order matters: the type test needs a non-null map, and the mosaic is fetched
  // last.
  auto fail = [&](const char* why) {
    ReportErrorF("%s error\r\n - %s", fn, why);
    return nullptr;
  };
  if (!map) return fail("invalid map handle");
  if (!map->IsInitAs(type)) return fail(notInit);
  if (!map->GetMosaicFlag()) return fail(notMosaic);
  CMosaicMap* mosaic = nullptr;
  if (!map->GetMosaicMap(&mosaic) || !mosaic) return fail("cannot get mosaic handle");
  return mosaic;
}

}  // namespace

bool mxHF_UnifyMosaicScale(CMapWrap* map) {
  CMosaicMap* mosaic = CheckMosaic(map, "mxHF_UnifyMosaicScale", MAPTYPE_HF, "map is not initialised as a heightfield",
                                   "heightfield isn't a mosaic");
  if (!mosaic) return false;
  // The mosaic call fills mn and mx while the busy flag is held. The inner scope ends the guard
  // before the layer itself takes over the range, and a failed call leaves the layer's old range
  // in place.
  float mn = 0, mx = 0;
  bool ok;
  {
    CMapBusyFlag busy(map);
    if (!busy.IsTaken()) {
      ReportError("mxHF_UnifyMosaicScale error\r\n - map is busy");
      return false;
    }
    ok = mosaic->UnifyMosaicScale_HF(&mn, &mx);
  }
  if (ok) map->SetMinMaxAlt(&mn, &mx);
  if (!ok) {
    ReportError("mxHF_UnifyMosaicScale error\r\n - Call to UnifyMosaicScale_HF failed");
    return false;
  }
  return true;
}

bool mxWM_UnifyMosaicScale(CMapWrap* map, float minLevel, float maxLevel) {
  CMosaicMap* mosaic = CheckMosaic(map, "mxWM_UnifyMosaicScale", MAPTYPE_WM, "map is not initialised as a water map",
                                   "water map isn't a mosaic");
  if (!mosaic) return false;
  // The guard lives until the return. The caller gives the levels here, so no range comes back and
  // none is stored in the layer afterwards.
  CMapBusyFlag busy(map);
  if (!busy.IsTaken()) {
    ReportError("mxWM_UnifyMosaicScale error\r\n - map is busy");
    return false;
  }
  return mosaic->WM_UnifyMosaicScale(minLevel, maxLevel);
}

}  // namespace vorn
