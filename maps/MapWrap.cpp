/*
 * Manages the life, settings, pixels and altitude range of a map layer, held either as one flat
 * array or as a mosaic of tiles. Methods branch on m_mosaic: the flat side is done here on m_flat,
 * the tiled side goes to the Mosaic* members. A layer starts empty with type 0, is filled by an
 * Init, Load or Adopt call, and returns to empty through FreeMap, which releases the storage and
 * then lets Reset clear the description. Flags and the file format live as items of the settings
 * list, so emptying that list drops them too. Code that changes the init, mosaic, wrap or pixel
 * size members must end with RefreshAccess, or the inline pixel paths in the header act on old
 * values.
 */
#include "maps/MapWrap.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MipMaps.h"

namespace vorn {

namespace {

// Flag ids 1..7 and their item names, in id order.
constexpr const char* kMapFlagNames[] = {"IsReady",    "IsSaved",     "IsMosaic",   "IsInvalid",
                                         "IsModified", "SeamFixFlag", "NoFileScale"};
constexpr int kMapFlagCount = int(std::size(kMapFlagNames));

// Needs an id in 1..7, which SetMapFlag and GetMapFlag check first. Id 3 gives "Flags.IsMosaic".
std::string FlagPath(int flagId) { return std::string("Flags.") + kMapFlagNames[flagId - 1]; }

// Item size of the min/max buffer: the altitude of a design map, the float
// of a heightfield or a water map's level; 0 for types without a range.
int MinMaxItemSize(int mapType) {
  // A size of 0 makes InitMinMaxBuffer fail, and with it CalcMinMax and SetMinMaxAlt.
  switch (mapType) {
    case MAPTYPE_DM: return 2;
    case MAPTYPE_HF:
    case MAPTYPE_WM: return 4;
    default: return 0;
  }
}

// Needs count of at least 1, as the first item is read before the loop to seed both results. Items
// are stride bytes apart and are copied out with memcpy, so p need not be aligned for T. Values 5,
// 2, 9 start with mn = mx = 5 and end with 2 and 9.
template <class T>
void ScanRange(const uint8_t* p, int64_t count, int stride, T& mn, T& mx) {
  T v;
  std::memcpy(&v, p, sizeof v);
  mn = mx = v;
  for (int64_t i = 1; i < count; ++i) {
    p += stride;
    std::memcpy(&v, p, sizeof v);
    if (v < mn) mn = v;
    if (v > mx) mx = v;
  }
}

}  // namespace

const char* GetMapFlagName(int flagId) {
  // The null result doubles as the validity test for flag ids in SetMapFlag and GetMapFlag.
  return (flagId >= 1 && flagId <= kMapFlagCount) ? kMapFlagNames[flagId - 1] : nullptr;
}

CMapWrap::CMapWrap() {
  // Runs under a once-flag, so later layers do not register the types again.
  RegisterMapVarTypes();
  m_settings.Create(VarID_varlist, "Settings");
}

CMapWrap::~CMapWrap() {
  // FreeMap does nothing for a layer of type 0 and may fail, so MosaicDestroy is called
  // separately, whatever the result.
  FreeMap(true);
  MosaicDestroy();
}

// ---- Construction, initialisation, freeing ---------------------------------

bool CMapWrap::CheckMapSize(int nx, int ny, int mapType, bool mosaic, float horizScale) {
  if (nx <= 0 || ny <= 0) {
    ReportError("CMapWrap::CheckMapSize error:\r\n - nx or ny <0");
    return false;
  }
  // Widened before multiplying, so the product itself cannot overflow. 46340 x 46340 = 2147395600
  // passes; 46341 x 46341 = 2147488281 is over 2147483647 and is refused unless the layer is a
  // mosaic.
  if (!mosaic && int64_t(nx) * int64_t(ny) > int64_t(INT32_MAX)) {
    ReportErrorF(
        "CMapWrap::CheckMapSize error:\r\n - map size of %dx%d exceeds 32-bit limit for "
        "non-mosaic maps",
        nx, ny);
    return false;
  }
  // Written as a negation so that NaN is caught as well. This is a warning: the size is still
  // accepted.
  if (!(horizScale > 0.0f))
    ReportErrorF("CMapWrap::CheckMapSize warning:\r\n - invalid horizontal scale (%f)", double(horizScale));
  return true;
}

bool CMapWrap::InitMap(int nx, int ny, int mapType, float horizScale, bool wrap) {
  if (!CheckMapSize(nx, ny, mapType, false, horizScale)) {
    WriteLogStr("CMapWrap::InitMap error\r\n - invalid map size");
    return false;
  }
  // An initialised layer has to be freed first. The checks up to here change nothing, so a refused
  // call leaves the old map intact.
  if (IsInit()) {
    ReportError("CMapWrap::InitMap error\r\n - map already initialised");
    return false;
  }
  const int pixelSize = PixelMemSizeOf(mapType);
  if (pixelSize == 0) {
    ReportError("CMapWrap::InitMap error\r\n - unknown map type");
    return false;
  }
  if (!m_flat->InitMap(nx, ny, pixelSize)) {
    ReportError("CMapWrap::InitMap error\r\n - cannot allocate SubMap");
    return false;
  }
  SetFlatState(mapType, pixelSize, horizScale, wrap);
  return true;
}

void CMapWrap::SetFlatState(int mapType, int pixelSize, float horizScale, bool wrap) {
  // Must come before the assignments, because it puts these same members back to their defaults.
  // It also empties the settings and the file name, so a new flat layer starts without flags or
  // format.
  Reset(false);
  m_horizScale = horizScale;
  m_mapType = mapType;
  m_nominalType = mapType;
  m_pixelSize = pixelSize;
  m_wrap = wrap;
  m_init = true;
  mxMip_FreeMipMaps(this);
  // Last, since it derives the inline paths from m_init, m_wrap and m_pixelSize set above.
  RefreshAccess();
}

bool CMapWrap::InitMosaic(int nx, int ny, int tileSize, int mapType, const char* mapName, const char* masterFile,
                          CVar* configVar, float horizScale, bool wrap, bool saveMaster) {
  if (!CheckMapSize(nx, ny, mapType, true, horizScale)) {
    ReportError("CMapWrap::InitMosaic error\r\n - invalid map size");
    return false;
  }
  if (!configVar) configVar = GetDefaultFormat(mapName, mapType);
  if (!configVar) {
    ReportError(
        "CMapWrap::InitMosaic error\r\n - pConfigVar argument is NULL, and GetDefaultFormat "
        "failed");
    return false;
  }
  // Up to the Reset below a failure leaves the layer as it was; after it, failures go through
  // FreeMap(true).
  if (IsInit()) {
    ReportError("CMapWrap::InitMosaic error\r\n - map already initialised");
    return false;
  }
  const int pixelSize = PixelMemSizeOf(mapType);
  if (pixelSize == 0) {
    ReportErrorF("CMapWrap::InitMosaic error\r\n - unknown map type (code = %d)", mapType);
    return false;
  }
  // The format may live in this layer's own settings, which Reset empties.
  CVar configCopy;
  if (!configVar->CopyTo(&configCopy)) {
    ReportError("CMapWrap::InitMosaic error\r\n - cannot copy config var");
    return false;
  }
  Reset(false);
  m_horizScale = horizScale;
  m_pixelSize = pixelSize;
  m_mapType = mapType;
  m_nominalType = mapType;
  m_wrap = wrap;
  // Set before SetFormat, which looks at m_mosaic to decide whether there are tiles to convert.
  m_mosaic = true;
  m_init = true;
  RefreshAccess();
  // The name and the flag have to follow Reset(false), which clears both. A null masterFile leaves
  // just ".mmf".
  m_fileName = StripExt(masterFile ? masterFile : "") + ".mmf";
  SetMapFlag(MAPFLAG_IsMosaic, true);
  if (!SetFormat(&configCopy)) {
    ReportError("CMapWrap::InitMosaic error\r\n - error setting format");
    FreeMap(true);
    return false;
  }
  if (!MosaicInit(nx, ny, tileSize, mapType, mapName, horizScale, masterFile, saveMaster)) {
    ReportError("CMapWrap::InitMosaic error\r\n - cannot initialise mosaic");
    FreeMap(true);
    return false;
  }
  mxMip_FreeMipMaps(this);
  return true;
}

bool CMapWrap::LoadMosaic(const char* masterFile) {
  if (!MosaicLoad(masterFile)) {
    ReportError("CMapWrap::LoadMosaic error\r\n - error calling CMosaicMap::LoadMosaic");
    return false;
  }
  // The buffer's item size depends on m_mapType, so this has to follow MosaicLoad. Types without a
  // range skip it and leave the valid flag alone.
  if (InitMinMaxBuffer()) m_minMaxValid = MosaicGetGlobalMinMax(m_minMax.GetItemPtr(0), m_minMax.GetItemPtr(1));
  m_fileName = masterFile ? masterFile : "";
  SetMapFlag(MAPFLAG_IsModified, false);
  SetMapFlag(MAPFLAG_IsMosaic, true);
  SetMapFlag(MAPFLAG_IsSaved, true);
  SetMapFlag(MAPFLAG_IsReady, true);
  return true;
}

bool CMapWrap::FreeMap(bool clearSettings) { return FreeMapAs(clearSettings, GetBusyFlag()); }

bool CMapWrap::FreeMap(bool clearSettings, const CMapBusyFlag& hold) {
  const bool held = hold.IsTaken() && hold.GetMap() == this;
  return FreeMapAs(clearSettings, !held && GetBusyFlag());
}

bool CMapWrap::FreeMapAs(bool clearSettings, bool busyWarn) {
  // Type 0 marks an empty layer. The call then succeeds without touching settings or file name,
  // even when clearSettings is true.
  if (m_mapType == 0) return true;
  // A warning and no refusal: the map is freed all the same.
  if (busyWarn) ReportError("CMapWrap::FreeMap ** WARNING **\r\n - Map was in use");
  // If the storage cannot be freed, the function returns before Reset, so the layer still
  // describes the pixels it holds.
  if (m_init && m_mosaic) {
    if (!MosaicFree(true, true)) {
      ReportError("CMapWrap::FreeMap error\r\n - cannot free mosaic");
      return false;
    }
  } else if (m_init) {
    if (!m_flat->FreeMap()) {
      ReportError("CMapWrap::FreeMap error\r\n - cannot free map");
      return false;
    }
  }
  // Cleared explicitly because settings that are kept would otherwise still call the empty layer
  // ready.
  SetMapFlag(MAPFLAG_IsReady, false);
  // The sense is inverted: clearSettings false means Reset(true), which keeps the settings and the
  // file name.
  Reset(!clearSettings);
  return true;
}

bool CMapWrap::RenewMap(int nx, int ny, int mapType, float horizScale, bool wrap, bool zero) {
  const int pixelSize = PixelMemSizeOf(mapType);
  // The type itself is not compared: a new type with the same pixel size reuses the array. An
  // unknown type has size 0 and takes the other path, where InitMap reports it after the old map
  // has been freed.
  const bool keep = m_init && !m_mosaic && pixelSize != 0 && m_flat->GetWidth() == nx && m_flat->GetHeight() == ny &&
                    m_flat->GetPixelSize() == pixelSize;
  if (!keep) return FreeMap(false) && InitMap(nx, ny, mapType, horizScale, wrap);
  if (!CheckMapSize(nx, ny, mapType, false, horizScale)) {
    WriteLogStr("CMapWrap::InitMap error\r\n - invalid map size");
    return false;
  }
  // What FreeMap and InitMap leave, but the array.
  if (GetBusyFlag()) ReportError("CMapWrap::FreeMap ** WARNING **\r\n - Map was in use");
  SetMapFlag(MAPFLAG_IsReady, false);
  // The byte count is multiplied in size_t, as a flat map within the pixel limit can still exceed
  // 2^31 bytes.
  if (zero) std::memset(m_flat->GetDataPtr(), 0, size_t(m_flat->GetPixelCount()) * size_t(pixelSize));
  SetFlatState(mapType, pixelSize, horizScale, wrap);
  return true;
}

// Clears the description of the layer and does not release m_flat or the tiles, so callers free or
// hand over the storage first. The nominal type, the map name and the busy flag are left as they
// are.
void CMapWrap::Reset(bool keepSettings) {
  if (!keepSettings) {
    if (CVarList* list = GetSettings()) list->DeleteAll();
    m_fileName.clear();
  }
  m_horizScale = 1.0f;
  m_mapType = 0;
  m_mosaic = false;
  m_init = false;
  m_wrap = false;
  m_pixelSize = 0;
  m_minMaxValid = false;
  mxMip_FreeMipMaps(this);
  // With m_init false this turns both inline paths off, so GetPixel and SetPixel go through
  // CheckCoords, which refuses an uninitialised layer.
  RefreshAccess();
}

bool CMapWrap::SaveMosaic(bool free) {
  if (!m_mosaic) return false;
  // Both branches save. With free set the tiles go as well, but release is false, so the layer
  // stays an initialised mosaic. The flags change only after success.
  const bool ok = free ? MosaicFree(true, false) : MosaicSave();
  if (!ok) return false;
  SetMapFlag(MAPFLAG_IsSaved, true);
  SetMapFlag(MAPFLAG_IsModified, false);
  return true;
}

bool CMapWrap::SaveMosaicAs(const char* masterFile) {
  if (!IsInit() || !m_mosaic) return false;
  if (!MosaicSaveAs(masterFile)) return false;
  const std::string name = masterFile ? masterFile : "";
  // "world" is remembered as "world.mmf", while a name with an extension is kept as given.
  m_fileName = GetExt(name).empty() ? name + ".mmf" : name;
  SetMapFlag(MAPFLAG_IsSaved, true);
  SetMapFlag(MAPFLAG_IsModified, false);
  return true;
}

bool GetPendingMaster(const CMapWrap& map, std::string& master) {
  const CVarList* settings = map.GetSettings();
  master.clear();
  // An absent list or item gives false, as does an item holding an empty string; master has been
  // emptied by then.
  if (!settings || !settings->ItemExistsA("PendingMaster")) return false;
  return settings->GetValueA("PendingMaster", master) && !master.empty();
}

void SetPendingMaster(CMapWrap& map, const std::string& master) {
  CVarList* settings = map.GetSettings();
  if (!settings) return;
  if (master.empty())
    settings->DeleteItemA("PendingMaster");
  else
    settings->SetValueA("PendingMaster", master);
}

bool CMapWrap::AdoptPixels(CMapWrap& src) {
  // Adopting itself would make the layer free the very pixels it is about to take.
  if (&src == this || !src.IsInit()) return false;
  const float scale = src.GetHorizScale();  // before src's storage moves
  // Settings are kept, since items of src are merged into them below. From here on this layer's
  // old pixels are gone, even if adopting a mosaic then fails.
  if (!FreeMap(false)) return false;
  if (src.m_mosaic) {
    if (!MosaicAdopt(src)) return false;
  } else {
    // The arrays trade places: this layer's now empty array goes to src.
    std::swap(m_flat, src.m_flat);
  }
  m_mapType = src.m_mapType;
  // The nominal type follows the adopted pixels, although Reset and FreeMap leave it alone.
  m_nominalType = src.m_mapType;
  m_pixelSize = src.m_pixelSize;
  m_horizScale = scale;
  m_wrap = src.m_wrap;
  m_mosaic = src.m_mosaic;
  m_init = true;
  m_minMaxValid = false;
  RefreshAccess();
  // Items the loader attached (a water-body list, a format ...) come along;
  // the flags are the caller's to set.
  CVarList* from = src.GetSettings();
  CVarList* to = GetSettings();
  if (from && to) {
    // Runs backwards because RemoveItemI takes items out of the list being walked: the indices
    // still to visit do not shift.
    for (int i = from->GetCount() - 1; i >= 0; --i) {
      CVar* item = from->At(i);
      if (!item || item->GetName() == "Flags") continue;
      // Ownership moves in three steps: the item is detached from src, an item of the same name
      // here is deleted to make room, and the list takes the detached one. If Add refuses it,
      // nobody owns it, so it is deleted.
      from->RemoveItemI(i);
      to->DeleteItemA(item->GetName().c_str());
      if (!to->Add(item)) delete item;
    }
  }
  // The storage has already moved, so this just marks src as empty, with the settings that were
  // not taken.
  src.Reset(true);
  return true;
}

// ---- Attributes ---------------------------------------------------------------

float CMapWrap::GetHorizScale() {
  // A mosaic's scale is its master's; read without writing here, so that
  // the workers of a pooled pass may all ask.
  return m_mosaic ? MosaicHorizScale() : m_horizScale;
}

bool CMapWrap::SetHorizScale(float scale) {
  // The negated test refuses NaN along with zero and negative scales.
  if (!(scale > 0.0f)) {
    ReportError("CMapWrap::SetHorizScale error\r\n - scale must be greater than 0");
    return false;
  }
  // Compared with GetHorizScale and not m_horizScale, because a mosaic's scale is kept by its
  // master. It is read before the scale is changed.
  const bool changed = scale != GetHorizScale();
  if (m_mosaic) {
    // Taken for mosaics only. A caller that already holds this layer's busy flag gets the "map is
    // busy" failure here.
    CMapBusyFlag busy(this);
    if (!busy.IsTaken()) {
      ReportError("CMapWrap::SetHorizScale error\r\n - map is busy");
      return false;
    }
    if (!MosaicSetHorizScale(scale)) {
      ReportError("CMapWrap::SetHorizScale error\r\n - mosaic method failed");
      return false;
    }
  }
  // A scale given from now on is no stand-in for a missing one.
  if (changed && GetMapFlag(MAPFLAG_NoFileScale)) SetMapFlag(MAPFLAG_NoFileScale, false);
  m_horizScale = scale;
  return true;
}

bool CMapWrap::SetMosaicCacheSize(int tiles) { return m_mosaic && MosaicSetCacheSize(tiles); }

bool CMapWrap::GetMosaicMap(CMosaicMap** ppMosaic) {
  if (!m_mosaic || !ppMosaic || !m_pMosaic) return false;
  *ppMosaic = m_pMosaic;
  return true;
}

// Neither saves nor releases: changes not yet written are given up, while the layer stays a
// mosaic.
bool CMapWrap::DiscardMosaicTiles() { return m_mosaic && MosaicFree(false, false); }

CSubMap* CMapWrap::GetSubMap() {
  if (!m_init) {
    ReportError("CMapWrap::GetSubMap error\r\n - map is not initialised");
    return nullptr;
  }
  return m_flat.get();
}

// The result belongs to the settings list, so SetFormat or a Reset that clears the settings leaves
// it dangling.
CVar* CMapWrap::GetFormat() const {
  CVarList* settings = GetSettings();
  CVarList* formats = settings ? settings->FindData<CVarList>("FileFormat") : nullptr;
  CVar* first = formats ? formats->At(0) : nullptr;
  return (first && first->IsType(VarID_FileConfig)) ? first : nullptr;
}

bool CMapWrap::SetFormat(const CVar* formatVar) {
  if (!formatVar) {
    ReportError("CMapWrap::SetFormat error:\r\n - invalid handle to format");
    return false;
  }
  // Tiles are converted before the stored format is replaced, so a failed conversion leaves the
  // settings with the old format.
  if (m_mosaic && !MosaicIsEmpty() && !MosaicChangeFormat(formatVar)) {
    ReportError("CMapWrap::SetFormat error:\r\n - error changing mosaic format");
    return false;
  }
  CVarList* settings = GetSettings();
  CVarList* formats = nullptr;
  if (!settings || !settings->GetOrCreateData(VarID_varlist, "FileFormat", &formats)) return false;
  // Copy before emptying the list: the format given may be its own item.
  CVar* copy = nullptr;
  if (!formatVar->CopyTo(&copy)) {
    ReportError("CMapWrap::SetFormat error:\r\n - cannot create format copy");
    return false;
  }
  // "FileFormat" is a list, but it holds a single item after this, the one GetFormat returns.
  formats->DeleteAll();
  // The list owns the copy only once Add succeeds; until then it has to be deleted here.
  if (!formats->Add(copy)) {
    delete copy;
    ReportError("CMapWrap::SetFormat error:\r\n - cannot create format copy");
    return false;
  }
  return true;
}

bool CMapWrap::SetMapFlag(int flagId, bool value) {
  if (!GetMapFlagName(flagId)) {
    ReportError("CMapWrap::SetMapFlag error:\r\n - invalid map flag ID");
    return false;
  }
  CVarList* settings = GetSettings();
  // A layer without a settings list reports success although nothing is stored; GetMapFlag then
  // gives false.
  if (!settings) return true;
  const std::string path = FlagPath(flagId);
  // A flag is on when its item exists and off when it does not, so the item is void and carries no
  // value.
  if (value) {
    CVar* item = nullptr;
    settings->GetOrCreateEx(VarID_void, path, &item);
  } else if (settings->ItemExistsA(path)) {
    settings->DeleteItemA(path);
  }
  return true;
}

bool CMapWrap::GetMapFlag(int flagId) const {
  if (!GetMapFlagName(flagId)) {
    ReportError("CMapWrap::GetMapFlag error:\r\n - invalid map flag ID");
    return false;
  }
  CVarList* settings = GetSettings();
  return settings && settings->ItemExistsA(FlagPath(flagId));
}

// ---- Pixels -------------------------------------------------------------------

bool CMapWrap::GetPixelByIndex(int64_t index, void* out) {
  if (!m_init || index < 0 || index >= GetPixelCount()) return false;
  const int nx = GetWidth();
  // The index counts row by row: in a map 100 wide, 250 is x = 50, y = 2.
  if (m_mosaic) return MosaicGetPixel(int(index % nx), int(index / nx), out);
  // The cast cannot lose bits, as CheckMapSize limits flat layers to 2^31-1 pixels.
  return m_flat->GetPixel(int(index), out);
}

bool CMapWrap::SetPixelChecked(int x, int y, const void* in) {
  // On a wrapping map this also rewrites x and y, and the steps below rely on it: -1 in a map 100
  // wide becomes 99.
  if (!CheckCoords(x, y)) {
    ReportErrorF(
        "CMapWrap::SetPixel error:\r\n - invalid coordinates (%d, %d) in %dx%d map, type %d, "
        "name '%s'",
        x, y, GetWidth(), GetHeight(), m_mapType, m_mapName.c_str());
    return false;
  }
  if (!SetPixelFast(x, y, in)) {
    ReportError("CMapWrap::SetPixel error:\r\n - call to SetPixelFast failed");
    return false;
  }
  if (m_mipMaps) UpdateMipMaps(x, y, in);
  return true;
}

void CMapWrap::UpdateMipMaps(int x, int y, const void* in) {
  const int64_t s = m_mipStep;
  // A step of 1 would never reach the maximum.
  if (s < 2 || s > m_mipMax || x % s != 0 || y % s != 0) return;
  // A level holds the base pixels whose coordinates are multiples of k, not averages. With step 4
  // and maximum 64, pixel (32, 16) goes to (8, 4) at k = 4 and (2, 1) at k = 16, then stops at 64.
  // The 64-bit k keeps the multiplication from overflowing.
  for (int64_t k = s; k <= m_mipMax; k *= s) {
    // A coordinate that is no multiple of k is no multiple of k * s either, so the coarser levels
    // can be skipped.
    if (x % k != 0 || y % k != 0) break;
    CMapWrap* mip = nullptr;
    if (!mxMip_GetMipMap(this, int(k), &mip) || !mip) {
      ReportError("CMapWrap::SetPixel error\r\n - cannot get mipmap");
      break;
    }
    int mx = int(x / k), my = int(y / k);
    // A point past the edge of the smaller map is passed over and is not an error.
    if (mip->CheckCoords(mx, my) && !mip->SetPixel(mx, my, in)) {
      ReportError("CMapWrap::SetPixel error\r\n - call to SetPixel failed for mipmap");
      break;
    }
  }
}

bool CMapWrap::ClearPixels() {
  if (!IsInit()) return false;
  // The direct fill bypasses SetPixel, so it has to mark the range stale itself and is limited to
  // layers with no mip-maps to keep in step.
  if (!m_mosaic && !m_mipMaps) {
    InvalidateRange();
    std::memset(m_flat->GetDataPtr(), 0, size_t(GetPixelCount()) * size_t(m_pixelSize));
    return true;
  }
  // A mosaic tile by tile, so that each tile is done while it is in the
  // cache; tiles and mip-maps follow as for SetPixel.
  const size_t ps = size_t(m_pixelSize);
  // n counts pixels even for std::byte, hence the multiplication by the pixel size.
  return ForEachSpan<std::byte>(GetRect(), [ps](int, int, std::byte* p, int n) { std::memset(p, 0, size_t(n) * ps); });
}

bool CMapWrap::IsEmpty() {
  if (!IsInit()) return true;
  CMapBusyFlag busy(this);
  // The function takes the busy flag itself, so a caller holding it gets false and a message.
  // False can thus mean "not known" as well as "has data".
  if (!busy.IsTaken()) {
    ReportError("CMapWrap::IsEmpty error\r\n - cannot get map control");
    return false;
  }
  if (m_mosaic) return MosaicIsEmpty();
  const uint8_t* p = static_cast<const uint8_t*>(m_flat->GetDataPtr());
  const size_t n = size_t(GetPixelCount()) * size_t(m_pixelSize);
  // Compares raw bytes and stops at the first one set. A float of -0.0 counts as data because of
  // its sign bit.
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

bool CMapWrap::SetMosaicLockArea(int x1, int x2, int y1, int y2, bool lock) {
  if (!m_mosaic) return false;
  const int t = GetMosaicTileSize();
  if (t <= 0) return false;
  // Both ends are inclusive: with tiles of 512, x from 500 to 1030 covers tiles 0 to 2. The area
  // is clamped and not wrapped; one wholly past the right or bottom edge gives an empty loop and
  // true.
  int tx1 = x1 / t, tx2 = x2 / t, ty1 = y1 / t, ty2 = y2 / t;
  tx1 = std::max(tx1, 0);
  ty1 = std::max(ty1, 0);
  if (tx2 >= GetMosaicTilesX()) tx2 = GetMosaicTilesX() - 1;
  if (ty2 >= GetMosaicTilesY()) ty2 = GetMosaicTilesY() - 1;
  for (int ty = ty1; ty <= ty2; ++ty)
    for (int tx = tx1; tx <= tx2; ++tx)
      if (!MosaicSetTileLock(tx, ty, lock)) {
        // Tiles handled before the failing one keep their new lock state.
        ReportErrorF(
            "CMapWrap::SetMosaicLockArea error:\r\n - cannot set tile lock for area %d,%d -> "
            "%d,%d in map %s (state %d)",
            tx1, ty1, tx2, ty2, m_mapName.c_str(), lock ? 1 : 0);
        return false;
      }
  return true;
}

// ---- Minimum and maximum --------------------------------------------------------

bool CMapWrap::InitMinMaxBuffer() {
  const int itemSize = MinMaxItemSize(m_mapType);
  if (itemSize == 0) return false;
  // A buffer that fits is kept with its values, which CalcMinMax relies on when the range is still
  // valid. Going from a design map (2 bytes) to a heightfield (4 bytes) makes a new one.
  if (m_minMax.GetItemCount() == 2 && m_minMax.GetItemSize() == itemSize) return true;
  m_minMax.Free();
  if (!m_minMax.Init(2, itemSize)) {
    ReportError("CMapWrap::SetMinMaxAlt error:\r\n - cannot initialise buffer");
    return false;
  }
  return true;
}

bool CMapWrap::SetMinMaxAlt(const void* pMin, const void* pMax) {
  if (!IsInit() || !pMin || !pMax || !InitMinMaxBuffer()) return false;
  m_minMax.SetValue(0, pMin);
  m_minMax.SetValue(1, pMax);
  m_minMaxValid = true;
  // The mosaic is told the range only for the two float types; a design map's range stays in this
  // buffer.
  if (m_mosaic && (m_mapType == MAPTYPE_HF || m_mapType == MAPTYPE_WM)) MosaicSetGlobalMinMax(pMin, pMax);
  return true;
}

bool CMapWrap::CalcMinMax() {
  if (!IsInit()) {
    ReportError("CMapWrap::CalcMinMax error\n - map isn't initialised");
    return false;
  }
  if (!InitMinMaxBuffer()) {
    ReportError("CMapWrap::CalcMinMax error\r\n - cannot initialise min/max buf");
    return false;
  }
  // Later calls end here until a write marks the range stale.
  if (IsMinMaxValid()) return true;
  void* pMin = m_minMax.GetItemPtr(0);
  void* pMax = m_minMax.GetItemPtr(1);
  if (m_mosaic) {
    if (MosaicHasUnifiedScale()) {
      if (!MosaicGetGlobalMinMax(pMin, pMax)) {
        ReportError("CMapWrap::CalcMinMax error:\r\n - CMosaicMap::GetGlobalMinMax failed");
        return false;
      }
    } else if (!MosaicUnifyScale(pMin, pMax)) {
      ReportError("CMapWrap::CalcMinMax error:\r\n - CMosaicMap::UnifyMosaicScale_HF failed");
      return false;
    }
    // pMin and pMax point into m_minMax, the buffer SetMinMaxAlt writes to, so the values are
    // copied out first to keep source and target apart.
    std::vector<uint8_t> mn(size_t(m_minMax.GetItemSize())), mx(mn.size());
    std::memcpy(mn.data(), pMin, mn.size());
    std::memcpy(mx.data(), pMax, mx.size());
    return SetMinMaxAlt(mn.data(), mx.data());
  }
  const uint8_t* p = static_cast<const uint8_t*>(m_flat->GetDataPtr());
  const int64_t n = GetPixelCount();
  if (!p || n <= 0) {
    ReportError("CMapWrap::CalcMinMax error\r\n - call to GetPixel failed");
    return false;
  }
  if (m_mapType == MAPTYPE_DM) {
    int16_t mn, mx;
    // Reads the altitude from the first two bytes of each record and steps by the whole pixel
    // size.
    ScanRange(p, n, m_pixelSize, mn, mx);
    m_minMax.SetValue(0, &mn);
    m_minMax.SetValue(1, &mx);
  } else {
    const size_t offset = m_mapType == MAPTYPE_WM ? 4 : 0;  // the level of a WMpxl
    float mn, mx;
    ScanRange(p + offset, n, m_pixelSize, mn, mx);
    m_minMax.SetValue(0, &mn);
    m_minMax.SetValue(1, &mx);
  }
  // Set last, once both values are in the buffer.
  m_minMaxValid = true;
  return true;
}

bool CMapWrap::GetMinMaxAlt(void* pMin, void* pMax) {
  if (!IsInit()) return false;
  if (!IsMinMaxValid() && !CalcMinMax()) {
    ReportError("CMapWrap::GetMinMaxAlt error:\r\n - call to CalcMinMax failed");
    return false;
  }
  // Either pointer may be null when just one end of the range is wanted.
  if (pMin) m_minMax.GetValue(0, pMin);
  if (pMax) m_minMax.GetValue(1, pMax);
  return true;
}

bool CMapWrap::InvalidateMinMax() {
  m_minMaxValid = false;
  // Goes further than the stale mark of a pixel write: with the unified scale left in place,
  // CalcMinMax would fetch the mosaic's old range and not work it out again.
  if (m_mosaic) MosaicClearUnifiedScale();
  return true;
}

}  // namespace vorn
