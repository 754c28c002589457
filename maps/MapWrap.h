#pragma once
// CMapWrap: one map layer (design map, heightfield, water map, mask, mip-map
// level, a calculation's temporary map). The value of a variable of type 60.
// Pixels live either in one flat CSubMap or in the tiles of a mosaic; callers
// read and write them through the same operations whatever the storage, by
// x (column) and y (row) from the top-left corner.
//
// Threads: a layer is shared between the UI thread and the calculation
// thread by the busy-flag convention alone (SetBusyFlag(true) fails while
// another operation holds it; CMapBusyFlag takes and releases it). The
// busy flag and the min/max valid flag are atomic; everything else belongs
// to whoever holds the busy flag.
//
// The mosaic paths go through the private Mosaic* members, implemented in
// maps/MapWrapMosaic.cpp beside the tiled storage.
//
// ---- Pixel access: which to use when ----
// - GetPixel / SetPixel: single points (a seed, a neighbour, a brush dab).
//   Each call checks and wraps its coordinates, and on a mosaic finds the
//   tile and publishes it in the thread's hazard slot: tens of cycles a
//   pixel, never for a pass over a whole map.
// - ForEachSpan<T>(rect, fn): whole-map or whole-rectangle passes, flat or
//   mosaic. fn(x, y, T* px, n) gets runs of n pixels of one row of one tile,
//   x and y being the first pixel's coordinates in the rectangle's own
//   frame (as given, before wrapping). A mosaic is walked tile by tile
//   (tile rows, the tiles of a row, the rows of a tile), each tile prepared
//   once and held by its lock count while fn runs, so fn may call GetPixel
//   and SetPixel on any map. T const: a read walk. T not const: a write
//   walk, which leaves the map as the same SetPixel calls would (tiles
//   modified, altitude range invalidated, a unified scale cleared, mip-maps
//   updated for the rectangle). T is the pixel record (sizeof(T) must be the
//   pixel size) or std::byte for raw pixels of any size (n still counts
//   pixels). fn returns void, or bool where false stops the walk.
//   ForEachSpanFrom<TS, TD>(src, srcRect, dx, dy, fn) walks a source
//   rectangle and the destination rectangle at (dx, dy) together:
//   fn(x, y, const TS* s, TD* d, n), x and y in the destination's frame.
//   A rectangle must lie inside a map that does not wrap; on a wrapping map
//   any rectangle is taken modulo the size. The walks take no busy flag:
//   the caller holds it, as for GetPixel/SetPixel.
// - FlatPixels<T>(busy): a flat-only kernel that wants the raw array (a
//   typed pointer and the row stride) and holds the layer's busy flag;
//   empty for a mosaic, so such a kernel falls back to the span walk.
//   Writes through it are the caller's: the range is invalidated when the
//   view is taken, and a layer with mip-maps gives no writable view.
//
// Example: raise a heightfield by 10 m, then sum it, flat or mosaic.
//   CMapBusyFlag busy(&hf);
//   if (!busy.IsTaken()) return false;
//   hf.ForEachSpan<float>(hf.GetRect(), [](int, int, float* p, int n) {
//     for (int i = 0; i < n; ++i) p[i] += 10.0f;
//   });
//   double sum = 0;
//   hf.ForEachSpan<const float>(hf.GetRect(), [&](int, int, const float* p, int n) {
//     for (int i = 0; i < n; ++i) sum += p[i];
//   });
//   if (auto v = hf.FlatPixels<const float>(busy))  // flat only
//     for (int y = 0; y < v.height; ++y) use(v.Row(y), v.width);
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "core/BufferWrap.h"
#include "core/TypeIds.h"
#include "core/Var.h"
#include "maps/SubMap.h"

namespace vorn {

class CVarList;
class CMosaicMap;
class CMapBusyFlag;

// A rectangle of pixels: first column and row, width and height.
struct SPixelRect {
  int x = 0, y = 0;
  int nx = 0, ny = 0;
};

// The typed array of a flat layer (CMapWrap::FlatPixels): pixel (x, y) is
// data[y * stride + x]. Empty (data null) when the layer gives no view.
template <class T>
struct SFlatPixels {
  T* data = nullptr;
  int width = 0, height = 0;
  ptrdiff_t stride = 0;  // pixels from one row to the next

  explicit operator bool() const { return data != nullptr; }
  T* Row(int y) const { return data + y * stride; }
  T& At(int x, int y) const { return data[y * stride + x]; }
};

// Map flag ids (stored as the items "Flags.<name>" of the "Settings" list).
// NoFileScale: the file the layer was loaded from held no horizontal scale,
// so its scale is a stand-in until the project gives it one; set by the
// load, cleared by any change of the scale (SetHorizScale).
enum : int {
  MAPFLAG_IsReady = 1,
  MAPFLAG_IsSaved = 2,
  MAPFLAG_IsMosaic = 3,
  MAPFLAG_IsInvalid = 4,
  MAPFLAG_IsModified = 5,
  MAPFLAG_SeamFixFlag = 6,
  MAPFLAG_NoFileScale = 7,
};
// "IsReady" ... "NoFileScale" for ids 1..7, null for others.
const char* GetMapFlagName(int flagId);

class CMapWrap {
 public:
  CMapWrap();
  virtual ~CMapWrap();
  CMapWrap(const CMapWrap&) = delete;
  CMapWrap& operator=(const CMapWrap&) = delete;

  // ---- Construction, initialisation, freeing ----
  // Flat layers must hold at most 2^31-1 pixels; mosaics have no limit here.
  static bool CheckMapSize(int nx, int ny, int mapType, bool mosaic, float horizScale);
  bool InitMap(int nx, int ny, int mapType, float horizScale, bool wrap);
  // configVar: a FileConfig variable (type 100) or null for the default
  // format of the map name and type.
  bool InitMosaic(int nx, int ny, int tileSize, int mapType, const char* mapName, const char* masterFile,
                  CVar* configVar, float horizScale, bool wrap, bool saveMaster);
  bool LoadMosaic(const char* masterFile);
  bool FreeMap(bool clearSettings);
  // FreeMap by the holder of the busy flag: hold has taken this layer's
  // flag so that nothing starts on it while it goes; the flag stays set
  // (its holder clears it) and is no sign of another user. A hold on
  // another layer, or one not taken, frees as FreeMap does.
  bool FreeMap(bool clearSettings, const CMapBusyFlag& hold);
  // FreeMap(false) then InitMap: a flat layer of the same width, height and
  // pixel size keeps its memory, zeroed again, so that a map made afresh at
  // one size run after run takes no new pages from the system. zero false:
  // a kept array is left for the caller to zero (e.g. on several threads).
  bool RenewMap(int nx, int ny, int mapType, float horizScale, bool wrap, bool zero = true);
  void Reset(bool keepSettings);
  bool SaveMosaic(bool free);
  bool SaveMosaicAs(const char* masterFile);
  // Takes the pixels of src (an initialised layer, flat or mosaic) with its
  // type, size, scale and wrap flag; frees this layer's pixels first. src is
  // left empty with its settings. Used to swap in a completed load.
  bool AdoptPixels(CMapWrap& src);

  // ---- Attributes ----
  int GetMapType() const { return m_mapType; }
  bool IsMapType(int mapType) const { return m_mapType == mapType; }
  int GetPixelSize() const { return m_pixelSize; }
  bool GetWrapFlag() const { return m_wrap; }
  void SetWrapFlag(bool wrap) {
    m_wrap = wrap;
    RefreshAccess();
  }
  bool GetMosaicFlag() const { return m_mosaic; }
  bool IsInit() const { return m_init && GetPixelCount() > 0; }
  bool IsInitAs(int mapType) const { return IsInit() && m_mapType == mapType; }
  int GetWidth() const { return m_mosaic ? MosaicWidth() : m_flat->GetWidth(); }
  int GetHeight() const { return m_mosaic ? MosaicHeight() : m_flat->GetHeight(); }
  int64_t GetPixelCount() const { return int64_t(GetWidth()) * GetHeight(); }
  float GetHorizScale();
  bool SetHorizScale(float scale);
  int GetMosaicTileSize() const { return m_mosaic ? MosaicTileSize() : -1; }
  int GetMosaicTilesX() const { return m_mosaic ? MosaicTilesX() : 0; }
  int GetMosaicTilesY() const { return m_mosaic ? MosaicTilesY() : 0; }
  int GetMosaicCacheSize() const { return m_mosaic ? MosaicCacheSize() : -1; }
  bool SetMosaicCacheSize(int tiles);
  bool GetMosaicMap(CMosaicMap** ppMosaic);
  bool DiscardMosaicTiles();
  // The unified scale of a mosaic (one altitude range for all its tiles);
  // false for a flat layer or a mosaic that carries none.
  bool GetGlobalMinMax(float& mn, float& mx) const;
  // The flat array when initialised; else reports and gives null.
  CSubMap* GetSubMap();
  void* GetDataPtr() const { return (m_init && !m_mosaic) ? m_flat->GetDataPtr() : nullptr; }

  // Nominal type: what the project expects the layer to hold; kept by
  // Reset and FreeMap.
  int GetNominalMapType() const { return m_nominalType; }
  void SetNominalMapType(int mapType) { m_nominalType = mapType; }
  const std::string& GetMapName() const { return m_mapName; }
  void SetMapName(const std::string& name) { m_mapName = name; }
  const std::string& GetFileName() const { return m_fileName; }
  void SetFileName(const std::string& name) { m_fileName = name; }

  // The "Settings" list (flags, "FileFormat", water bodies, mip-maps ...).
  CVar* GetSettingsVar() { return &m_settings; }
  CVarList* GetSettings() const { return m_settings.As<CVarList>(); }

  // First item of "FileFormat" when it is a FileConfig variable; else null.
  CVar* GetFormat() const;
  // Stores a copy of the format variable (a mosaic converts its tiles first).
  bool SetFormat(const CVar* formatVar);

  // Busy flag: setting fails (no message) while it is set; clearing always
  // succeeds. Atomic test-and-set, so two takers never both win.
  bool GetBusyFlag() const { return m_busy.load(std::memory_order_acquire); }
  bool SetBusyFlag(bool busy) {
    if (!busy) {
      m_busy.store(false, std::memory_order_release);
      return true;
    }
    bool expected = false;
    return m_busy.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
  }

  bool SetMapFlag(int flagId, bool value);
  bool GetMapFlag(int flagId) const;

  // ---- Coordinates and pixels ----
  // Not initialised: false. No wrap: inside the map. Wrap: brought into
  // 0..n-1 and true.
  bool CheckCoords(int& x, int& y) const {
    if (!m_init) return false;
    const int nx = GetWidth(), ny = GetHeight();
    if (nx <= 0 || ny <= 0) return false;
    if (!m_wrap) return x >= 0 && x < nx && y >= 0 && y < ny;
    x = WrapCoord(x, nx);
    y = WrapCoord(y, ny);
    return true;
  }
  bool IsValidCoord(int x, int y) const { return CheckCoords(x, y); }
  int64_t GetPixelIndex(int x, int y) const {
    if (!CheckCoords(x, y)) return -1;
    return int64_t(y) * GetWidth() + x;
  }
  int IndexToX(int64_t index) const { return (index >= 0 && index < GetPixelCount()) ? int(index % GetWidth()) : -1; }
  int IndexToY(int64_t index) const { return (index >= 0 && index < GetPixelCount()) ? int(index / GetWidth()) : -1; }

  bool GetPixel(int x, int y, void* out) {
    if (m_plainRead) {
      // Inline path of a flat layer that does not wrap: CheckCoords is the
      // range test. Fields go to locals before the copy, which may alias.
      const CSubMap& f = *m_flat;
      const int nx = f.GetWidth(), ny = f.GetHeight(), ps = m_pixelSize;
      if (unsigned(x) >= unsigned(nx) || unsigned(y) >= unsigned(ny)) return false;
      CopyPixel(out, static_cast<const uint8_t*>(f.GetDataPtr()) + (size_t(y) * nx + x) * ps, ps);
      return true;
    }
    if (!CheckCoords(x, y)) return false;
    return GetPixelFast(x, y, out);
  }
  // Mosaic: no coordinate check of its own; flat: the element at
  // GetPixelIndex.
  bool GetPixelFast(int x, int y, void* out) {
    if (m_mosaic) return MosaicGetPixel(x, y, out);
    const int64_t i = GetPixelIndex(x, y);
    if (i < 0) return false;
    CopyPixel(out, FlatPixel(i), m_pixelSize);
    return true;
  }
  bool GetPixelByIndex(int64_t index, void* out);
  bool SetPixel(int x, int y, const void* in) {
    if (m_plainWrite) {
      const CSubMap& f = *m_flat;
      const int nx = f.GetWidth(), ny = f.GetHeight(), ps = m_pixelSize;
      if (unsigned(x) < unsigned(nx) && unsigned(y) < unsigned(ny)) {
        InvalidateRange();
        CopyPixel(static_cast<uint8_t*>(f.GetDataPtr()) + (size_t(y) * nx + x) * ps, in, ps);
        return true;
      }
    }
    return SetPixelChecked(x, y, in);
  }
  // Marks the range stale; a flat layer checks only the element index.
  bool SetPixelFast(int x, int y, const void* in) {
    InvalidateRange();
    if (m_mosaic) return MosaicSetPixel(x, y, in);
    const int64_t i = int64_t(y) * m_flat->GetWidth() + x;
    if (i < 0 || i >= m_flat->GetPixelCount()) return false;
    CopyPixel(FlatPixel(i), in, m_pixelSize);
    return true;
  }
  bool SetPixelByIndex(int64_t index, const void* in) { return SetPixel(IndexToX(index), IndexToY(index), in); }
  bool ClearPixels();
  bool IsEmpty();
  bool SetMosaicLockArea(int x1, int x2, int y1, int y2, bool lock);

  // ---- Spans and the flat array (see "which to use when" above) ----
  SPixelRect GetRect() const { return {0, 0, GetWidth(), GetHeight()}; }
  template <class T, class Fn>
  bool ForEachSpan(const SPixelRect& rect, Fn&& fn);
  // failed (optional) names the map whose checks or tile failed.
  template <class TS, class TD, class Fn>
  bool ForEachSpanFrom(CMapWrap& src, const SPixelRect& srcRect, int dx, int dy, Fn&& fn,
                       const CMapWrap** failed = nullptr);
  template <class T>
  SFlatPixels<T> FlatPixels(const CMapBusyFlag& busy);
  // The pixels of rect into out, row after row, rect.nx to a row (T
  // std::byte: the pixels' bytes): a read walk of ForEachSpan<const T>,
  // false as that walk fails.
  template <class T>
  bool CopyRect(const SPixelRect& rect, T* out);

  // ---- Minimum and maximum ----
  // int16_t for a design map, float for a heightfield or water map.
  bool GetMinMaxAlt(void* pMin, void* pMax);
  bool SetMinMaxAlt(const void* pMin, const void* pMax);
  bool GetMinMaxAlt(float& mn, float& mx) { return GetMinMaxAlt(&mn, &mx); }
  bool GetMinMaxAlt(int16_t& mn, int16_t& mx) { return GetMinMaxAlt(&mn, &mx); }
  bool CalcMinMax();
  bool InitMinMaxBuffer();
  bool InvalidateMinMax();
  bool IsMinMaxValid() const { return m_minMaxValid.load(std::memory_order_relaxed); }
  // What SetPixel does to the range: stale, nothing else.
  void MarkRangeStale() { InvalidateRange(); }

  // ---- Mip-map members (used by the mip-map helpers) ----
  bool GetMipMapFlag() const { return m_mipMaps; }
  void SetMipMapFlag(bool on) {
    m_mipMaps = on;
    RefreshAccess();
  }
  int GetMipStep() const { return m_mipStep; }
  void SetMipStep(int step) { m_mipStep = step; }
  int GetMipMaxLevel() const { return m_mipMax; }
  void SetMipMaxLevel(int level) { m_mipMax = level; }

 private:
  // busyWarn: report a set busy flag (another operation still uses it).
  bool FreeMapAs(bool clearSettings, bool busyWarn);
  // A flat layer's state once its array is there (InitMap, RenewMap).
  void SetFlatState(int mapType, int pixelSize, float horizScale, bool wrap);
  static int WrapCoord(int c, int n) {
    int r = c % n;
    return r < 0 ? r + n : r;
  }
  // The inline pixel paths serve an initialised flat layer that does not
  // wrap (and, for writes, keeps no mip-maps). Called after every change of
  // those members.
  void RefreshAccess() {
    m_plainRead = m_init && !m_mosaic && !m_wrap && m_pixelSize > 0;
    m_plainWrite = m_plainRead && !m_mipMaps;
  }
  // The size is the layer's, so the caller's buffer always holds it; the
  // compiler cannot know and warns about the cases it does not take.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
  static void CopyPixel(void* dst, const void* src, int size) {
    switch (size) {
      case 4: std::memcpy(dst, src, 4); break;
      case 1: *static_cast<uint8_t*>(dst) = *static_cast<const uint8_t*>(src); break;
      case 2: std::memcpy(dst, src, 2); break;
      default: std::memcpy(dst, src, size_t(size)); break;
    }
  }
#pragma GCC diagnostic pop
  uint8_t* FlatPixel(int64_t index) const { return static_cast<uint8_t*>(m_flat->GetDataPtr()) + index * m_pixelSize; }
  void InvalidateRange() {
    // Read first: a pass over many pixels then leaves the flag's cache line
    // shared instead of writing it once per pixel.
    if (m_minMaxValid.load(std::memory_order_relaxed)) m_minMaxValid.store(false, std::memory_order_relaxed);
  }
  // SetPixel for every layer: coordinate check, write, mip-maps.
  bool SetPixelChecked(int x, int y, const void* in);
  void UpdateMipMaps(int x, int y, const void* in);

  // ---- Span walks (bodies in maps/MapSpans.h) ----
  // What a walk needs of the layer, read once. A flat layer is one tile
  // that covers it.
  struct SSpanGeometry {
    int width = 0, height = 0;
    int tile = 1;         // tile side
    size_t rowBytes = 0;  // from one row of a tile (or the array) to the next
    int pixelSize = 0;
    bool wrap = false;
    bool mosaic = false;
    bool mipMaps = false;  // a write walk updates them row by row
    uint8_t* flat = nullptr;
  };
  // Checks of a walk over rect with pixels of typeSize bytes (0: any);
  // reports and gives false, or fills g. A write walk over pixels marks the
  // range stale.
  bool SpanBegin(const SPixelRect& rect, size_t typeSize, bool write, SSpanGeometry& g);
  // One axis of a walk: from c (rectangle frame) towards end, the map
  // coordinate m, the run length n up to the next tile or map edge, and the
  // tile t.
  static void SpanCut(int64_t c, int64_t end, int size, int tile, bool wrap, int& m, int& n, int& t) {
    int64_t mm = c;
    if (wrap) {
      mm %= size;
      if (mm < 0) mm += size;
    }
    m = int(mm);
    t = m / tile;
    const int64_t stop = int64_t(t + 1) * tile < size ? int64_t(t + 1) * tile : size;
    n = int(stop - m < end - c ? stop - m : end - c);
  }
  // First byte of tile (tx, ty), held until SpanRelease; null (reported)
  // when the tile cannot be had. A flat layer has nothing to hold.
  uint8_t* SpanHold(const SSpanGeometry& g, int tx, int ty, bool write) {
    return g.mosaic ? MosaicHoldTile(tx, ty, write) : g.flat;
  }
  void SpanRelease(const SSpanGeometry& g, int tx, int ty) {
    if (g.mosaic) MosaicReleaseTile(tx, ty);
  }
  // After a walk that wrote pixels the range is stale again: fn may have
  // read it meanwhile.
  void SpanEnd(bool wrote) {
    if (wrote) InvalidateRange();
  }
  // Mip-maps of n pixels of row y from x (map coordinates).
  void SpanMipMaps(int x, int y, const uint8_t* px, int n);
  bool CheckFlatView(const CMapBusyFlag& busy, size_t typeSize, bool write);
  template <class T>
  static constexpr size_t SpanTypeSize() {
    return std::is_same_v<std::remove_const_t<T>, std::byte> ? 0 : sizeof(T);
  }

  // ---- Mosaic seam (maps/MapWrapMosaic.cpp) ----
  int MosaicWidth() const;
  int MosaicHeight() const;
  int MosaicTileSize() const;
  int MosaicTilesX() const;
  int MosaicTilesY() const;
  int MosaicCacheSize() const;
  bool MosaicSetCacheSize(int tiles);
  float MosaicHorizScale() const;
  bool MosaicSetHorizScale(float scale);
  bool MosaicGetPixel(int x, int y, void* out);
  bool MosaicSetPixel(int x, int y, const void* in);
  uint8_t* MosaicHoldTile(int tx, int ty, bool write);
  void MosaicReleaseTile(int tx, int ty);
  bool MosaicInit(int nx, int ny, int tileSize, int mapType, const char* mapName, float scale, const char* masterFile,
                  bool saveMaster);
  bool MosaicLoad(const char* masterFile);
  bool MosaicFree(bool save, bool release);
  bool MosaicSave();
  bool MosaicSaveAs(const char* masterFile);
  bool MosaicIsEmpty();
  bool MosaicChangeFormat(const CVar* formatVar);
  bool MosaicSetTileLock(int tx, int ty, bool lock);
  bool MosaicHasUnifiedScale() const;
  void MosaicClearUnifiedScale();
  bool MosaicGetGlobalMinMax(void* pMin, void* pMax);
  bool MosaicSetGlobalMinMax(const void* pMin, const void* pMax);
  bool MosaicUnifyScale(void* pMin, void* pMax);
  // Moves the tiled storage of src into this layer (AdoptPixels).
  bool MosaicAdopt(CMapWrap& src);
  void MosaicDestroy();

  std::unique_ptr<CSubMap> m_flat = std::make_unique<CSubMap>();  // never null
  CMosaicMap* m_pMosaic = nullptr;                                // owned; made by MosaicInit / MosaicLoad
  int m_mapType = 0;
  bool m_wrap = false;
  bool m_mosaic = false;
  bool m_init = false;
  std::atomic<bool> m_busy{false};
  int m_pixelSize = 0;
  float m_horizScale = 1.0f;
  int m_nominalType = 0;
  CVar m_settings;
  std::string m_fileName;
  std::string m_mapName;
  bool m_mipMaps = false;
  int m_mipStep = 4;
  int m_mipMax = 0;
  std::atomic<bool> m_minMaxValid{false};
  bool m_plainRead = false;  // RefreshAccess
  bool m_plainWrite = false;
  CBufferWrap m_minMax;
};

template <>
struct VarTypeOf<CMapWrap> {
  static constexpr VarTypeID value = VarID_map;
};

// Takes a layer's busy flag for one scope; IsTaken() false when another
// operation holds it (nothing to release then).
class CMapBusyFlag {
 public:
  explicit CMapBusyFlag(CMapWrap* map) : m_map(map), m_taken(map && map->SetBusyFlag(true)) {}
  ~CMapBusyFlag() {
    if (m_taken) m_map->SetBusyFlag(false);
  }
  CMapBusyFlag(const CMapBusyFlag&) = delete;
  CMapBusyFlag& operator=(const CMapBusyFlag&) = delete;
  bool IsTaken() const { return m_taken; }
  CMapWrap* GetMap() const { return m_map; }

 private:
  CMapWrap* m_map;
  bool m_taken;
};

// A mosaic whose tiles lie elsewhere than where it belongs (a re-tiled copy
// in the temporary folder whose save failed) keeps the master it must be
// written to, item "PendingMaster" of its settings: its next save writes
// there (SaveMosaicAs), never in place. Empty clears it.
bool GetPendingMaster(const CMapWrap& map, std::string& master);
void SetPendingMaster(CMapWrap& map, const std::string& master);

// Registers the variable types 60 (map) and 100 (FileConfig) with the
// variable factory. Idempotent and thread-safe; the application calls it at
// start-up, and the map and format code calls it before first use.
bool RegisterMapVarTypes();

}  // namespace vorn

#include "maps/MapSpans.h"
