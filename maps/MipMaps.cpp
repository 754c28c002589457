/*
 * Keeps reduced copies of a map as variables in its settings list and finds each by a path built
 * from the skip size. One lookup hands out the variable itself, the other the map inside it,
 * initialised on first use. Freeing removes the whole branch, after which a request for a level
 * starts it afresh.
 */
#include "maps/MipMaps.h"

#include <string>

#include "core/Report.h"
#include "core/VarList.h"
#include "maps/MapWrap.h"

namespace vorn {

bool mxMip_FreeMipMaps(CMapWrap* map) {
  if (!map) return false;
  // A map without settings has nothing to delete, but its flag, step and maximum are still reset.
  if (CVarList* settings = map->GetSettings())
    if (settings->FindItemA("MipMaps") >= 0) settings->DeleteItemA("MipMaps");
  map->SetMipMapFlag(false);
  map->SetMipStep(0);
  map->SetMipMaxLevel(0);
  return true;
}

bool mxMip_GetMipMapVar(CMapWrap* map, int skipSize, CVar** ppVar, bool create) {
  if (skipSize < 2) {
    ReportErrorF("mxMip_GetMipMapVar error:\r\n - invalid SkipSize (%d)", skipSize);
    return false;
  }
  CVarList* settings = map ? map->GetSettings() : nullptr;
  if (!settings || !ppVar) return false;
  // Skip size 4 gives the path "MipMaps.4".
  const std::string path = "MipMaps." + std::to_string(skipSize);
  if (create) {
    if (!settings->GetOrCreateEx(VarID_map, path, ppVar)) {
      ReportError("mxMip_GetMipMapVar error:\r\n - can neither get nor create mipmap");
      return false;
    }
    return true;
  }
  CVar* var = settings->Find(path);
  if (!var) return false;
  // An item of another type is refused before *ppVar is written, so the caller's pointer keeps its
  // value.
  if (!var->IsType(VarID_map)) {
    ReportError("mxMip_GetMipMapVar error:\r\n - mipmap var type is incorrect");
    return false;
  }
  *ppVar = var;
  return true;
}

bool mxMip_GetMipMap(CMapWrap* map, int skipSize, CMapWrap** ppMip) {
  // Also keeps a zero out of the divisions below.
  if (skipSize < 2) {
    ReportErrorF("mxMip_GetMipMap error:\r\n - invalid SkipSize (%d)", skipSize);
    return false;
  }
  if (!map || !ppMip) return false;
  CVarList* settings = map->GetSettings();
  CVar* var = nullptr;
  if (!settings || !settings->GetOrCreateEx(VarID_map, "MipMaps." + std::to_string(skipSize), &var)) {
    ReportError("mxMip_GetMipMap error:\r\n - can neither get nor create mipmap");
    return false;
  }
  CMapWrap* mip = var->As<CMapWrap>();
  if (!mip) {
    ReportError("mxMip_GetMipMap error:\r\n - cannot access mipmap");
    return false;
  }
  // A level initialised earlier is handed back as it stands.
  if (!mip->IsInit()) {
    bool made = false;
    try {
      // Integer division drops the remainder: 1025 pixels at skip 4 give 256. The pixel spacing
      // grows to match, so a scale of 2.0 becomes 8.0.
      made = mip->InitMap(map->GetWidth() / skipSize, map->GetHeight() / skipSize, map->GetMapType(),
                          float(skipSize) * map->GetHorizScale(), map->GetWrapFlag());
    } catch (...) {
      // Called from SetPixel on any thread: nothing may escape from here.
      ShowNotification("mxMip_GetMipMap exception!", MB_ICONERROR);
      return false;
    }
    if (!made) {
      ReportError("mxMip_GetMipMap error:\r\n - cannot initialise mipmap (non-mosaic)");
      return false;
    }
    // Cleared just once, when the level is new; later calls skip this block and leave the flag
    // alone.
    mip->SetMapFlag(MAPFLAG_IsReady, false);
  }
  *ppMip = mip;
  return true;
}

}  // namespace vorn
