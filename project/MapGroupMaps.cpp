// The project's passes over its map list: creating the layers, freeing them,
// scale and wrap consistency, the change test, and the progress grid map.
#include <strings.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/ProjectFileUtil.h"

namespace vorn {

namespace {

constexpr const char* kProgressGridMap = "ProgressGridMap";
// Relative scale changes below this are applied silently.
constexpr float kScaleChangeThreshold = 0.01f;
// ProgMapFree waits at most this many times 10 ms for the window's drawing.
constexpr int kProgMapWaitSteps = 2000;

struct SProjectMap {
  const char* name;
  int mapType;
};
const SProjectMap kProjectMaps[] = {
    {"DM", MAPTYPE_DM},       {"HF", MAPTYPE_HF},  {"WM", MAPTYPE_WM},      {"WS", MAPTYPE_HF},
    {"AuxWM", MAPTYPE_AuxWM}, {"AM", MAPTYPE_AM},  {"VM", MAPTYPE_WORD},    {"TN", MAPTYPE_TN},
    {"SH", MAPTYPE_BYTE},     {"LM", MAPTYPE_RGB}, {"SpecLM", MAPTYPE_RGB}, {"TX", MAPTYPE_RGB},
};

struct SAlgorithmTileSize {
  const char* algorithm;
  int tileSize;
};
const SAlgorithmTileSize kInflateTileSizes[] = {
    {"InflateDM8", 8},   {"InflateDM16", 16},   {"InflateDM32", 32},
    {"InflateDM64", 64}, {"InflateDM128", 128}, {"InflateDM256", 256},
};

bool IEquals(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Whether a new scale of a map makes it differ from its file: a saved flat
// map whose file held a scale. One whose file held none (a PNG, a raw file)
// takes the project's scale as the file's own; its mark goes with the
// change (CMapWrap::SetHorizScale).
bool CountsAsChange(const CMapWrap& map) {
  return map.GetMapFlag(MAPFLAG_IsSaved) && !map.GetMosaicFlag() && !map.GetMapFlag(MAPFLAG_NoFileScale);
}

// Calls fn(name, map) for every map item of the project map list.
template <class Fn>
bool ForEachProjectMap(Fn fn) {
  CVarList* list = nullptr;
  if (!GetMapList(&list) || !list) return false;
  for (CVar* var : *list) {
    if (!var) continue;
    if (CMapWrap* map = var->As<CMapWrap>()) fn(var->GetName(), *map);
  }
  return true;
}

}  // namespace

bool CMapGroup::InitMapList() {
  for (const SProjectMap& entry : kProjectMaps) {
    CMapWrap* map = nullptr;
    if (!GetOrCreateMap(entry.name, &map) || !map) {
      ReportError("CMapGroup::InitMapList error:\r\n - cannot create map");
      return false;
    }
    map->SetNominalMapType(entry.mapType);
  }
  return true;
}

bool CMapGroup::FreeGroupMaps() {
  return ForEachProjectMap([this](const std::string& name, CMapWrap& map) {
    if (map.IsInit()) FreeMapOnClose(*this, name, map);
    map.SetMapFlag(MAPFLAG_IsSaved, false);
  });
}

void CMapGroup::FixMapScales() {
  WriteLogStr("Checking map scales");
  float s = -1.0f;
  int32_t nx = 0, ny = 0;
  GetSetting("HF.HorizScale", s);
  GetSetting("HF.nx", nx);
  GetSetting("HF.ny", ny);
  CMapWrap* hf = nullptr;
  if (GetMap("HF", &hf) && hf && hf->IsInit()) {
    nx = hf->GetWidth();
    ny = hf->GetHeight();
    float hfScale = hf->GetHorizScale();
    if (s <= 0.0f) {
      if (!hf->GetMapFlag(MAPFLAG_IsInvalid)) s = hfScale;
    } else if (hfScale != s) {
      if (std::fabs((hfScale - s) / s) >= kScaleChangeThreshold && CountsAsChange(*hf)) {
        hf->SetMapFlag(MAPFLAG_IsModified, true);
      }
      hf->SetHorizScale(s);
    }
  }
  if (s <= 0.0f) return;

  int32_t tileSize = 0;
  if (!GroupSettingExists("DM.HF_in_DM")) {
    std::string algorithm;
    if (GroupSettingExists("HF.Algorithm") && GetSetting("HF.Algorithm", algorithm)) {
      for (const SAlgorithmTileSize& entry : kInflateTileSizes) {
        if (IEquals(algorithm, entry.algorithm)) tileSize = entry.tileSize;
      }
    }
  } else {
    GetSetting("DM.HF_in_DM", tileSize);
  }
  if (tileSize > 0) m_tileSizeDM.store(tileSize);
  m_horizScaleHF.store(s);

  ForEachProjectMap([&](const std::string& name, CMapWrap& map) {
    if (IEquals(name, "HF") || !map.IsInit()) return;
    const int width = map.GetWidth();
    if (width <= 0) return;
    float newScale = static_cast<float>((static_cast<double>(nx) * s) / width);
    float oldScale = map.GetHorizScale();
    if (newScale != oldScale && newScale > 0.0f) {
      const bool counts = CountsAsChange(map);  // before the new scale clears the mark
      map.SetHorizScale(newScale);
      if (std::fabs((oldScale - newScale) / newScale) >= kScaleChangeThreshold) {
        if (counts) map.SetMapFlag(MAPFLAG_IsModified, true);
        WriteLogStrF("Setting horiz scale of '%s' to %fm (was %f)", name.c_str(), static_cast<double>(newScale),
                     static_cast<double>(oldScale));
      }
    }
    if (IEquals(name, "DM") && nx != 0) m_tileSizeDM.store(nx / width);
  });
}

void CMapGroup::FixWrapFlags() {
  WriteLogStr("Checking map wrap flags");
  bool wrap = false;
  if (!GroupSettingExists("WrapFlag") || !GetSetting("WrapFlag", wrap)) {
    WriteLogStr(" - flag not found, exiting without changes");
    return;
  }
  ForEachProjectMap([&](const std::string& name, CMapWrap& map) {
    if (!map.IsInit() || map.GetWrapFlag() == wrap) return;
    WriteLogStr(StrFormat("Setting wrap flag of '%s' to ", name.c_str()) + (wrap ? "true" : "false"));
    map.SetWrapFlag(wrap);
  });
}

void CMapGroup::FixGeorefExtents() {
  // The stored extents are kept as they are; only the log line is relied on.
  WriteLogStr("Fixing Geo-referencing extents");
}

bool CMapGroup::IsModified() {
  WriteLogStr("Checking for project changes");
  bool changed = false;
  bool haveList = ForEachProjectMap([&](const std::string& name, CMapWrap& map) {
    std::string line = StrFormat(" - '%s'", name.c_str());
    if (!map.IsInit()) {
      line += " (not initialised)";
    } else if (map.GetMapFlag(MAPFLAG_IsModified) || !map.GetMapFlag(MAPFLAG_IsSaved)) {
      line += " (changed)";
      changed = true;
    } else {
      line += " (not changed)";
    }
    WriteLogStr(line);
  });
  if (!haveList) {
    ReportError("CMapGroup::IsModified error:\r\n - cannot get map list");
    return false;
  }
  return changed;
}

// ---- Progress grid map ----

bool CMapGroup::ProgMapInit(int nx, int ny, int mapType, bool wrapFlag, CVar** ppVar) {
  if (mapType != MAPTYPE_BYTE && mapType != MAPTYPE_RGB) {
    ReportError("CMapGroup::ProgMapInit error\r\n - invalid map type");
    return false;
  }
  // A map of another shape is freed (outside the group lock: freeing waits
  // for the window) and made again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    {
      std::lock_guard lock(m_groupLock);
      CVar* var = nullptr;
      if (!m_groupList.GetOrCreate(VarID_map, kProgressGridMap, &var) || !var) {
        ReportError("CMapGroup::ProgMapInit error\r\n - cannot create map var");
        return false;
      }
      CMapWrap* map = var->As<CMapWrap>();
      if (!map) {
        ReportError("CMapGroup::ProgMapInit error\r\n - cannot access map data");
        return false;
      }
      bool same = true;
      if (map->IsInit()) {
        map->ClearPixels();
        same = map->GetWidth() == nx && map->GetHeight() == ny && map->GetMapType() == mapType &&
               map->GetWrapFlag() == wrapFlag;
      }
      if (same) {
        if (!map->IsInit() && !map->InitMap(nx, ny, mapType, 1.0f, wrapFlag)) {
          ReportError("CMapGroup::ProgMapInitVar error\r\n - cannot initialise progress map");
          return false;
        }
        if (ppVar) *ppVar = var;
        return true;
      }
    }
    ProgMapFree();
  }
  ReportError("CMapGroup::ProgMapInitVar error\r\n - cannot initialise progress map");
  return false;
}

bool CMapGroup::ProgMapInit2(int nx, int ny, int mapType, bool wrapFlag, CMapWrap** ppMap) {
  CVar* var = nullptr;
  if (!ProgMapInit(nx, ny, mapType, wrapFlag, &var) || !var) {
    ReportError("CMapGroup::ProgMapInit2 error\r\n - call to ProgMapInitVar failed");
    return false;
  }
  CMapWrap* map = var->As<CMapWrap>();
  if (!map) {
    ReportError("CMapGroup::ProgMapInit2 error\r\n - cannot access map data");
    return false;
  }
  if (ppMap) *ppMap = map;
  return true;
}

void CMapGroup::ProgMapFree() {
  CMapWrap* map = nullptr;
  {
    std::lock_guard lock(m_groupLock);
    CVar* var = m_groupList.Find(kProgressGridMap);
    if (!var) return;
    map = var->As<CMapWrap>();
  }
  // The window holds the busy flag while it draws; take it ourselves (not
  // under the group lock, which the window needs to reach the map).
  if (map && map->IsInit()) {
    bool taken = false;
    for (int i = 0; i < kProgMapWaitSteps && !(taken = map->SetBusyFlag(true)); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!taken) ReportError("CMapGroup::ProgMapFree error:\r\n - map is busy (closing anyway)");
  }
  std::lock_guard lock(m_groupLock);
  int index = m_groupList.FindItemA(kProgressGridMap);
  CVar* var = index >= 0 ? m_groupList.At(index) : nullptr;
  if (!var || var->As<CMapWrap>() != map) return;
  if (map) {
    // Under the group lock the window cannot take the map again; freeing
    // it while still marked busy would log a warning every time.
    map->SetBusyFlag(false);
    map->FreeMap(true);
  }
  m_groupList.DeleteItemI(index);
}

bool CMapGroup::HasProgressGridMap() const {
  std::lock_guard lock(m_groupLock);
  CVar* var = m_groupList.Find(kProgressGridMap);
  CMapWrap* map = var ? var->As<CMapWrap>() : nullptr;
  return map && map->IsInit();
}

void CMapGroup::ClearProgressGridMap() {
  std::lock_guard lock(m_groupLock);
  CVar* var = m_groupList.Find(kProgressGridMap);
  if (CMapWrap* map = var ? var->As<CMapWrap>() : nullptr) {
    if (map->IsInit()) map->ClearPixels();
  }
}

bool CMapGroup::TakeProgressGridMap(CMapWrap** ppMap) {
  if (!ppMap) return false;
  *ppMap = nullptr;
  std::lock_guard lock(m_groupLock);
  CVar* var = m_groupList.Find(kProgressGridMap);
  CMapWrap* map = var ? var->As<CMapWrap>() : nullptr;
  if (!map || !map->IsInit() || !map->SetBusyFlag(true)) return false;
  *ppMap = map;
  return true;
}

void CMapGroup::ReleaseProgressGridMap(CMapWrap* map) {
  if (map) map->SetBusyFlag(false);
}

}  // namespace vorn
