#pragma once
// CMosaicMap: the tiled storage of a mosaic map layer. The pixels live in
// square tiles, stored as separate tile files beside a text master file
// ("<path>.mmf", tiles "<path>_x<col>y<row>.<ext>") and held in memory only
// while needed, within a cache budget. Embedded (by pointer) in its owning
// CMapWrap, which gives the map name, the file format and the flags.
//
// Tile fills: a tile coming into the cache (read from its file, or a new
// buffer allocated and zeroed) takes its slot under the state lock, which
// counts it against the budget, and is marked filling; the file read and
// the buffer's first touch then run without the state lock, so other
// threads' span walks, holds and locks go on meanwhile. The filler takes
// the lock again to publish the tile LOADED, or on a failure to give the
// slot back, the tile as it was. A filling tile is never evicted, and a
// free refuses it as a locked tile (the fill holds a lock count). A thread
// that wants a filling tile waits for that fill and shares its outcome: a
// failed fill fails every waiter's operation with the filler's message.
// Whole-mosaic operations that change what a fill reads (the path, the
// format, the scale, the grid) or save the mosaic wait for the fills in
// flight first. Only threads whose state-lock holds are their only mosaic
// locks fill without the lock (not inside a tile load or save, nor inside
// another mosaic), through PrepareTile; every other load runs under the
// state lock. A fill that must evict a modified tile to make room
// writes it back the same way: the victim counts as filling (every thread
// that wants it waits; its claim keeps pixel accesses off), and the input/
// output lock is let go with the state lock. A format plug-in may thus be
// asked to read or write two tiles of one mosaic at once, as it already
// could for two mosaics. A whole-mosaic save, and a water map's new unified
// scale, write their tiles that way side by side on the tile runner
// (SetMosaicTileRunner), each thread its own tiles' fills and writes.
//
// Tile cache: eviction takes the unlocked LOADED tile that was prepared
// least recently (greatest age, ties to the lower index), saving it first
// when modified. Ages are kept as preparation stamps (age = counter -
// stamp) and the evictable tiles in an ordered set, so that a preparation
// and an eviction cost O(log n) whatever the number of tiles.
//
// Locks (all re-entrant):
//   1. m_stateLock     - tile states, slots, lock counts, ages, the pool;
//                        taken first by every operation that changes them
//   2. m_tileLockLock  - SetTileLock's count changes
//   3. m_ioLock        - tile file input and output (LoadTile, SaveTile)
//   then the settings tree's lock and the format plug-in's own; the
//   tile-wait lock (below) and the fill lock come after the state lock.
// The tile-lock and input/output locks are only ever taken with the state
// lock held, so the state lock serialises them: a plug-in may lock tiles
// from inside a tile load or save without a deadlock. Saving raises the
// tile's lock count directly instead of calling SetTileLock. Never call
// into a mosaic while holding the settings tree's lock.
// Budget under pooled workers: a worker of a pooled pass (within a
// CMosaicWorkerScope) that needs a tile while every cached tile is locked
// waits until another worker's lock ends, instead of growing the cache
// past its budget. It waits only while some other worker holding locks of
// this mosaic is still at work (not waiting itself), and only when this
// mosaic's state lock is the only mosaic lock it holds, so a wait never
// closes a circle: when every other holder waits, the cache grows by the
// tiles this worker needs, as a one-thread run's cache does.
// Any other thread grows the cache as it always has.
// Pixel reads and writes of a LOADED tile take no lock: the accessing
// thread publishes the tile in its own hazard slot for the length of the
// access. Every operation that frees or parks a tile buffer first marks the
// tile closing and waits until no hazard slot names it, so a buffer is
// never freed under a reader or writer. Two threads writing the same pixel
// is still the callers' business. Span walks (HoldTile) hold a tile by its
// lock count instead, for a whole tile's worth of pixels.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "maps/MosaicMemTable.h"

namespace vorn {

class CMapWrap;
class CMosaicMap;
class CVar;
class CFileConfig;

enum : int32_t {
  MOSAIC_TILE_FREE = 0,    // nothing in memory, nothing worth storing
  MOSAIC_TILE_LOADED = 1,  // pixels in a pool slot
  MOSAIC_TILE_SAVED = 2,   // pixels only in the tile file
};

// One record per tile; the tile handle handed to format plug-ins.
struct MosaicTile {
  CMosaicMap* mosaic = nullptr;
  int32_t x = 0, y = 0;
  std::atomic<int32_t> slot{-1};
  std::atomic<int32_t> state{MOSAIC_TILE_FREE};
  int64_t stamp = -1;  // preparation stamp; -1 after closing (age -1)
  std::atomic<bool> modified{false};
  bool onDisk = false;
  int32_t lockCount = 0;  // under the state lock
  // Closers at work on the tile: pixel accesses keep off while above 0.
  std::atomic<int32_t> closing{0};
  // Where the tile sits in the eviction set (state lock).
  bool evictable = false;
  int64_t evictStamp = -1;
  // A thread fills the tile's slot outside the state lock (state lock):
  // the tile keeps its FREE or SAVED state until the fill is published.
  bool filling = false;
  uint32_t fillsEnded = 0;  // fills published so far
  bool fillFailed = false;  // how the last one ended, and its message
  std::string fillError;

  bool IsModified() const { return modified.load(std::memory_order_acquire); }
  int32_t GetState() const { return state.load(std::memory_order_acquire); }
};

// One per thread that has touched mosaic pixels: the tile it is accessing
// right now, or null. Records are never freed; a finished thread's record is
// reused by the next one.
struct SPixelHazard {
  std::atomic<const MosaicTile*> tile{nullptr};
  std::atomic<bool> inUse{false};
  SPixelHazard* next = nullptr;
};
extern thread_local constinit SPixelHazard* t_pixelHazard;
SPixelHazard* RegisterPixelHazard();
// Waits until no thread's hazard slot names the tile.
void WaitForPixelAccess(const MosaicTile& t);

// The mosaic locks the calling thread holds, of every mosaic.
inline thread_local int t_mosaicLocksHeld = 0;

// A re-entrant lock that knows how deep the owning thread holds it, so
// that a tile wait can let go of it wholly and take it again as deep.
class CMosaicLock {
 public:
  void lock() {
    m_mutex.lock();
    ++m_depth;
    ++t_mosaicLocksHeld;
  }
  void unlock() {
    --t_mosaicLocksHeld;
    --m_depth;
    m_mutex.unlock();
  }
  // Only for the thread holding the lock.
  int Depth() const { return m_depth; }

 private:
  std::recursive_mutex m_mutex;
  int m_depth = 0;  // under m_mutex
};

struct STileWaiter;

// Marks the calling thread, for its scope, as a worker of a pooled pass:
// one that lets go of every tile lock it takes before its item ends and
// meanwhile waits for nothing but tiles. Nested scopes count as one.
class CMosaicWorkerScope {
 public:
  CMosaicWorkerScope();
  ~CMosaicWorkerScope();
  CMosaicWorkerScope(const CMosaicWorkerScope&) = delete;
  CMosaicWorkerScope& operator=(const CMosaicWorkerScope&) = delete;

 private:
  bool m_outer;
};

// Workers waiting for room in a mosaic's cache now (tests wait for it).
int MosaicTileWaiters();

// The threads whole-mosaic writes run their tiles on (SaveMosaic's
// modified tiles, a water map's new unified scale): item(i) for every i
// below count, on up to `workers` threads (0: all it has), the calling one
// among them, waiting for all; the items' messages are reported on the
// calling thread afterwards, in item order. False when it ran none: another
// pass holds the threads, or the calling thread is itself at work in one.
// The project installs its worker pool here; with none every tile is
// written in turn on the calling thread.
using MosaicTileRunner = std::function<bool(int count, int workers, const std::function<bool(int)>& item)>;
void SetMosaicTileRunner(MosaicTileRunner runner);

class CMosaicMap {
 public:
  static constexpr int64_t kMaxTiles = 65545216;  // 8096 x 8096

  CMosaicMap();
  virtual ~CMosaicMap();
  CMosaicMap(const CMosaicMap&) = delete;
  CMosaicMap& operator=(const CMosaicMap&) = delete;

  void SetOwner(CMapWrap* owner) { m_owner = owner; }
  CMapWrap* GetOwner() const { return m_owner; }

  // ---- Life ----
  bool InitMosaic(int width, int height, int tileSize, int mapType, const char* mapName, float horizScale,
                  const char* masterFile, bool saveMaster);
  // save: write modified tiles and the master file first (a failed save
  // fails the call and keeps every tile); release: drop the grid too.
  bool FreeMosaic(bool save, bool release);
  bool SetCacheSize(int tiles);

  // ---- Tiles ----
  bool PrepareTile(int index);
  bool PrepareTile(int tx, int ty);
  bool AllocTile(int tx, int ty, bool erase);
  bool AllocTile(int index, bool erase);
  bool LoadTile(int tx, int ty);
  bool LoadTile(int index);
  bool SaveTile(int tx, int ty);
  bool SaveTile(int index);
  // Writes a modified tile that nobody holds to its file, as a save would,
  // and lets go of the state lock during the write when the calling thread
  // holds no other mosaic lock, so that several threads write tiles side
  // by side. True when written or nothing to write; false when it was not
  // written (a later save writes it, with its messages). A tile closed
  // after its write gives its buffer back rather than keeping it erased
  // for reuse: the save that follows frees the cache.
  bool WriteBackTile(int index);
  bool CloseTile(int index);
  bool CloseTile(int tx, int ty);
  bool SetTileLock(int tx, int ty, bool lock);
  MosaicTile* GetTilePtr(int index);
  MosaicTile* GetTilePtrXY(int tx, int ty);
  int GetTileState(int index) const;
  bool SetTileState(int index, int state);
  // Age as the cache sees it: preparations since the last one; -1 closed.
  int64_t GetTileAge(int index) const;
  bool GetTileHandleXY(int tx, int ty, CSubMap** ppBuffer);
  // The tile's lock count (SetTileLock); 0 outside the grid.
  int GetTileLockCount(int tx, int ty);
  int GetUsedSlotCount() const;

  // ---- Pixels ----
  bool GetPixel(int x, int y, void* out) {
    uint8_t* p;
    SPixelHazard* h;
    MosaicTile* t = PinPixel(x, y, &p, &h);
    if (!t) return GetPixelSlow(x, y, out);
    CopyPixel(out, p);
    h->tile.store(nullptr, std::memory_order_release);
    return true;
  }
  bool SetPixel(int x, int y, const void* in) {
    uint8_t* p;
    SPixelHazard* h;
    MosaicTile* t = PinPixel(x, y, &p, &h);
    if (!t) return SetPixelSlow(x, y, in);
    MarkWritten(*t);
    CopyPixel(p, in);
    h->tile.store(nullptr, std::memory_order_release);
    return true;
  }
  bool GetPixelByIndex(int64_t index, void* out);
  bool IsEmpty();
  // Span walks: the tile prepared and held by its lock count rather than
  // the thread's hazard slot, so the holder may read and write other
  // pixels meanwhile; its first pixel, or null (reported). A write hold
  // marks the tile written as SetPixel would. A tile the calling thread
  // holds already by SetTileLock (a tile function's locked area) is held
  // again without the state lock: workers walking their own locked tiles
  // do not queue on it once a span.
  uint8_t* HoldTile(int tx, int ty, bool write);
  void ReleaseTile(int tx, int ty);
  // A write into a tile held by HoldTile(tx, ty, false): what SetPixel
  // marks beside the store (the tile modified, the unified scale gone).
  // Holding the tile keeps it from being saved or closed, so one call
  // covers every write of the hold.
  void MarkTileWritten(int tx, int ty) { MarkWritten(m_tiles[size_t(tx) + size_t(ty) * size_t(m_tilesX)]); }

  // ---- Ranges and scale ----
  bool GetTileMinMaxAlt(int tx, int ty, float* pMin, float* pMax, bool useGlobal);
  bool GetGlobalMinMax(float* pMin, float* pMax) const;
  void SetGlobalMinMax(float mn, float mx);
  bool HasUnifiedScale() const { return m_unified.load(std::memory_order_acquire); }
  void ClearUnifiedScale() { m_unified.store(false, std::memory_order_release); }
  bool UnifyMosaicScale_HF(float* pMin, float* pMax);
  bool WM_UnifyMosaicScale(float mn, float mx);
  bool SetHorizScale(float scale);

  // ---- Files (maps/MosaicFile.cpp) ----
  bool GetTileNameEx(int tx, int ty, std::string& out, const char* ext, const char* path) const;
  bool GetTileName(int tx, int ty, std::string& out);
  bool SaveMosaicMasterEx(const char* fileName, const char* mapName, CVar* formatVar);
  bool SaveMosaicMaster();
  bool LoadMosaic(const char* masterFile) { return LoadMosaicMaster(masterFile); }
  bool LoadMosaicMaster(const char* masterFile);
  bool SaveMosaic();
  // Whether a save would write anything: a loaded tile was modified, or
  // the master file no longer says what the mosaic holds (or is missing).
  // Freeing a mosaic without either writes nothing.
  bool HasUnsavedChanges();
  // Copies the tiles (in memory and on disk) to the new name without writing
  // the old place, then moves the mosaic there; a failure leaves it as it was.
  bool SaveMosaicAs(const char* masterFile);
  // Where the mosaic's tiles are: taken before a save as, it lets a failed
  // save of a whole project point the mosaic back. Restoring writes nothing
  // and is refused once a tile has come into or gone out of memory since.
  struct SPlace {
    std::string path;
    std::vector<int8_t> states;
    std::vector<bool> onDisk;
  };
  SPlace GetPlace();
  bool RestorePlace(const SPlace& place);
  bool ChangeMosaicFormat(const CVar* formatVar);
  bool ExportMosaic(const char* fileName, const char* mapName, CVar* formatVar);
  bool ExportTile(int tx, int ty, CVar* formatVar, const char* path);
  bool ExportTile(int index, CVar* formatVar, const char* path);

  // ---- Owner's attributes ----
  const char* GetMapFileExt();
  CVar* GetFormat() const;
  const char* GetMapName() const;

  // ---- Members ----
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetTilesX() const { return m_tilesX; }
  int GetTilesY() const { return m_tilesY; }
  int GetTileCount() const { return m_tileCount; }
  int GetTileSize() const { return m_tileSize; }
  int GetMapType() const { return m_mapType; }
  float GetHorizScale() const { return m_scale; }
  int GetCacheSize() const { return m_cacheSize; }
  int64_t GetPixelCount() const { return int64_t(m_width) * m_height; }
  const std::string& GetPath() const { return m_path; }
  void SetPath(const std::string& path) { m_path = path; }
  int64_t GetTileBytes() const { return m_tileBytes; }

 private:
  friend class CTileClaim;

  // The tile, published in this thread's hazard slot, and its pixel; null
  // (slot cleared) when the slow path must run.
  MosaicTile* PinPixel(int x, int y, uint8_t** pp, SPixelHazard** ph) {
    if (x < 0 || y < 0 || m_tileSize <= 0) return nullptr;
    const int tx = x / m_tileSize, ty = y / m_tileSize;
    if (tx >= m_tilesX || ty >= m_tilesY) return nullptr;
    MosaicTile* t = &m_tiles[size_t(tx) + size_t(ty) * size_t(m_tilesX)];
    SPixelHazard* h = t_pixelHazard;
    if (!h) h = RegisterPixelHazard();
    h->tile.store(t, std::memory_order_seq_cst);
    if (t->closing.load(std::memory_order_seq_cst) == 0 &&
        t->state.load(std::memory_order_acquire) == MOSAIC_TILE_LOADED) {
      uint8_t* base = m_pool.SlotData(t->slot.load(std::memory_order_relaxed));
      if (base) {
        const int lx = x - tx * m_tileSize, ly = y - ty * m_tileSize;
        *pp = base + (size_t(ly) * size_t(m_tileSize) + size_t(lx)) * size_t(m_pixelSize);
        *ph = h;
        return t;
      }
    }
    h->tile.store(nullptr, std::memory_order_release);
    return nullptr;
  }
  void CopyPixel(void* dst, const void* src) const {
    switch (m_pixelSize) {
      case 1: *static_cast<uint8_t*>(dst) = *static_cast<const uint8_t*>(src); break;
      case 2: std::memcpy(dst, src, 2); break;
      case 4: std::memcpy(dst, src, 4); break;
      case 8: std::memcpy(dst, src, 8); break;
      default: std::memcpy(dst, src, size_t(m_pixelSize)); break;
    }
  }
  void MarkWritten(MosaicTile& t) {
    if (!t.modified.load(std::memory_order_relaxed)) t.modified.store(true, std::memory_order_relaxed);
    if ((m_mapType == 20 || m_mapType == 50) && m_unified.load(std::memory_order_relaxed))
      m_unified.store(false, std::memory_order_relaxed);
    VoidKeptRange();
  }
  bool GetPixelSlow(int x, int y, void* out);
  bool SetPixelSlow(int x, int y, const void* in);
  bool PixelSlow(bool write, int x, int y, void* buf);

  // State-lock helpers.
  void AgeAll() { ++m_prepCounter; }
  void Touch(MosaicTile& t) {
    t.stamp = m_prepCounter;
    SyncEvictable(t);
  }
  void SyncEvictable(MosaicTile& t);
  void AddLockCount(MosaicTile& t, int delta);
  // -1 when no tile can be evicted; skips `except` and `skip` indexes.
  int FindVictim(int except, const std::set<int>* skip) const;
  void SetState(MosaicTile& t, int32_t state) {
    t.state.store(state, std::memory_order_release);
    SyncEvictable(t);
  }
  bool CloseTileLocked(MosaicTile& t, bool force = false);
  bool SaveTileCopy(MosaicTile& t, CFileConfig* cfg, CVar* formatVar, const std::string& fileName);
  // The master file's text; false (reported) when it cannot be made.
  bool MasterText(const char* mapName, CVar* formatVar, const std::vector<bool>* onDisk, std::string& text);
  // Writes the master file unless it already holds exactly that text.
  bool WriteMaster(const std::string& fileName, const char* mapName, CVar* formatVar, const std::vector<bool>* onDisk);
  // mayDrop: the file may be written without the state lock (an eviction
  // that makes room for a fill).
  bool SaveTileLocked(MosaicTile& t, bool mayDrop = false);
  // mayFill: the load may run as a fill without the state lock (PrepareTile).
  bool LoadTileLocked(MosaicTile& t, bool mayFill = false);
  // The modified tiles nobody holds, written side by side on the tile
  // runner before a save writes the rest in turn (state lock held once or
  // more by the caller, let go meanwhile): per tile whether its file now
  // holds it. Empty when the runner wrote none (RunOnTileRunner). The writes' own
  // messages go nowhere: a tile whose write failed is written again in
  // turn, and reports there.
  std::vector<bool> WriteTilesSideBySide();
  // item(i) for i below count on the tile runner, the state lock let go
  // meanwhile (held by the caller once or more) and the fills in flight
  // waited for after; false when the runner ran none (none installed, busy,
  // fewer than two items, another mosaic's lock held).
  bool RunOnTileRunner(int count, int workers, const std::function<bool(int)>& item);
  // A tile of a new unified scale, on a thread of the tile runner: loaded
  // when stored, marked modified and written; false when either failed.
  bool RewriteTileOnScale(int index);
  bool AllocTileLocked(MosaicTile& t, bool erase);
  // Room for one more tile (evicting as needed) and a slot for t: filled at
  // once, or only reserved for a fill; -1 after the report.
  int TakeSlotLocked(MosaicTile& t, bool fill, bool erase, std::string* error);
  // Brings t into the cache as a fill (see above); fromFile: a load of a
  // SAVED tile, else a zeroed buffer for a FREE one.
  bool FillTile(MosaicTile& t, bool fromFile);
  // Whether the calling thread may let go of the state lock here.
  bool MayDropStateLock() const { return m_stateLock.Depth() == t_mosaicLocksHeld; }
  // Publishes the end of t's fill (or write-back) to its waiters.
  void EndFill(MosaicTile& t, bool ok, const std::string& error);
  // Waits for another thread's fill of t; false when that fill failed.
  bool AwaitFill(MosaicTile& t);
  // Waits until no other thread fills t (a write-back may follow a fill);
  // false, with that fill's message reported, when one failed.
  bool FollowFill(MosaicTile& t);
  // Waits until no other thread fills a tile of this mosaic.
  void WaitForFills();
  // One wait for the next published fill, the state lock let go meanwhile.
  void WaitForFillNotice();
  // A pooled worker's wait for a free or evictable slot before tile `self`
  // takes one (see the budget rule above).
  void WaitForRoom(int self);
  int TileIndex(const MosaicTile& t) const { return t.x + t.y * m_tilesX; }
  CFileConfig* GetFormatConfig() const;
  int FileRow(int ty, const CFileConfig* cfg) const;
  void ReleaseGrid();
  bool ReadCacheBudget(const char* mapName);

  std::string m_path;
  std::unique_ptr<MosaicTile[]> m_tiles;
  int m_tileCount = 0;
  CMosaicMemTable m_pool;
  CMosaicLock m_tileLockLock;
  mutable CMosaicLock m_stateLock;
  CMosaicLock m_ioLock;
  // Tile locks held by pooled workers, by worker (state lock).
  std::map<STileWaiter*, int> m_workerHolds;
  int m_cacheSize = 0;
  // While above 0 (a FreeMosaic's save, a write-back ahead of one), a
  // closed tile's buffer is freed rather than erased for reuse (state lock).
  int m_freeing = 0;
  int m_width = 0, m_height = 0;
  int m_tilesX = 0, m_tilesY = 0;
  int m_tileSize = 0;
  int m_mapType = 0;
  int m_pixelSize = 0;
  int64_t m_tileBytes = 0;
  float m_scale = 1.0f;
  std::atomic<bool> m_unified{false};
  float m_globalMin = 0.0f, m_globalMax = 0.0f;
  // The tiles' range as the last full scan found it, while it still holds:
  // void on any write, any tile file written (a format may round what it
  // stores), any tile dropped unsaved, and a new or released grid.
  // A scan in progress marks it kRangeScanning; the mark must survive the
  // scan for its range to be kept.
  enum : uint8_t { kRangeVoid = 0, kRangeScanning = 1, kRangeKept = 2 };
  std::atomic<uint8_t> m_range{kRangeVoid};
  float m_keptMin = 0.0f, m_keptMax = 0.0f;
  void VoidKeptRange() {
    if (m_range.load(std::memory_order_relaxed) != kRangeVoid) m_range.store(kRangeVoid, std::memory_order_relaxed);
  }
  CMapWrap* m_owner = nullptr;
  int64_t m_prepCounter = 0;
  // Renewed whenever tile lock counts may be reset behind their holders'
  // backs (a new or reloaded mosaic, a count repaired): a thread's own
  // holds (HoldTile's fast path) of an older serial no longer count.
  std::atomic<uint64_t> m_holdSerial{0};
  void RenewHoldSerial();
  // Evictable tiles (LOADED, lock count 0) by (stamp, index): the first is
  // the eviction choice.
  std::set<std::pair<int64_t, int>> m_evictable;
  // Fills in flight (state lock); their ends are noticed under m_fillLock.
  int m_fills = 0;
  std::mutex m_fillLock;  // after the state lock
  std::condition_variable m_fillCv;
  uint64_t m_fillNotices = 0;  // m_fillLock
  std::atomic<int> m_fillWaiters{0};
  // Pooled workers waiting now for a fill of this mosaic, flagged waiting
  // (under the tile-wait lock).
  std::vector<STileWaiter*> m_fillWaitRecords;
  std::function<void(int)> m_fillHook;

 public:
  // Tests: runs on the filling thread with the tile's index once the state
  // lock is let go, before the buffer is filled. Set while no thread uses
  // the mosaic.
  void SetFillHookForTest(std::function<void(int)> hook) { m_fillHook = std::move(hook); }
  // Threads waiting now for another thread's fill of this mosaic.
  int GetFillWaiters() const { return m_fillWaiters.load(); }
  // Fills in flight now.
  int GetFillsInFlight() const;
};

// What a master file (.mmf) says, read by the master file's own token reader
// and checked against the map limits (ReadMosaicMasterFile).
struct SMosaicMasterInfo {
  std::string mapName;   // "#MosaicName:" (empty when absent)
  std::string typeName;  // "#MosaicType:" as written
  std::string fileExt;
  int mapType = 0;
  int width = 0, height = 0, tileSize = 0;
  float scale = 10.0f;
  bool seamFix = false, wrap = false, unified = false, haveMin = false, haveMax = false;
  float globalMin = 0.0f, globalMax = 0.0f;
  bool haveStates = false;
  std::vector<bool> states;  // "#TileState:" entries by tile index
};
// Reads a master file without touching any map; false after the reader's
// message when the file cannot make a mosaic. Nothing is allocated past the
// checked sizes.
bool ReadMosaicMasterFile(const char* masterFile, SMosaicMasterInfo& out);

// Claims a tile for closing: marks it closing and waits until no pixel
// access holds it. Taken under the state lock; nests.
class CTileClaim {
 public:
  explicit CTileClaim(MosaicTile& t);
  ~CTileClaim() { m_tile.closing.fetch_sub(1, std::memory_order_seq_cst); }
  CTileClaim(const CTileClaim&) = delete;
  CTileClaim& operator=(const CTileClaim&) = delete;

 private:
  MosaicTile& m_tile;
};

}  // namespace vorn
