#include "maps/MosaicMap.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <thread>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/ReportList.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VecTypes.h"
#include "core/progress/ProgressDlg.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"

namespace vorn {

namespace {

using Lock = std::lock_guard<CMosaicLock>;

int64_t TileTableBytes(int count) { return int64_t(count) * int64_t(sizeof(MosaicTile)); }

// Raises a tile's lock count for one scope (under the state lock).
class CTileHold {
 public:
  CTileHold(CMosaicMap* m, MosaicTile& t, void (CMosaicMap::*add)(MosaicTile&, int)) : m_map(m), m_tile(t), m_add(add) {
    (m_map->*m_add)(m_tile, 1);
  }
  ~CTileHold() { (m_map->*m_add)(m_tile, -1); }
  CTileHold(const CTileHold&) = delete;
  CTileHold& operator=(const CTileHold&) = delete;

 private:
  CMosaicMap* m_map;
  MosaicTile& m_tile;
  void (CMosaicMap::*m_add)(MosaicTile&, int);
};

// A variable of type 60 that refers to the layer without owning it.
bool MakeTempMapVar(CVar& var, CMapWrap* owner) { return owner && var.Create(VarID_map, "TempMap", owner); }

}  // namespace

// ---- The threads of whole-mosaic writes ------------------------------------------------

namespace {
std::mutex g_runnerLock;
MosaicTileRunner g_runner;  // g_runnerLock

MosaicTileRunner TileRunner() {
  std::lock_guard lock(g_runnerLock);
  return g_runner;
}
}  // namespace

void SetMosaicTileRunner(MosaicTileRunner runner) {
  std::lock_guard lock(g_runnerLock);
  g_runner = std::move(runner);
}

// ---- Hazard slots of pixel accesses ----------------------------------------------------

thread_local constinit SPixelHazard* t_pixelHazard = nullptr;

namespace {
std::atomic<SPixelHazard*> g_hazards{nullptr};  // push-only list

// Gives the thread's record back when the thread ends.
struct SHazardRelease {
  SPixelHazard* record = nullptr;
  ~SHazardRelease() {
    if (!record) return;
    record->tile.store(nullptr, std::memory_order_release);
    record->inUse.store(false, std::memory_order_release);
    t_pixelHazard = nullptr;
  }
};
}  // namespace

SPixelHazard* RegisterPixelHazard() {
  static thread_local SHazardRelease release;
  for (SPixelHazard* h = g_hazards.load(std::memory_order_acquire); h; h = h->next) {
    bool expected = false;
    if (!h->inUse.load(std::memory_order_relaxed) &&
        h->inUse.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
      release.record = t_pixelHazard = h;
      return h;
    }
  }
  auto* h = new SPixelHazard;
  h->inUse.store(true, std::memory_order_relaxed);
  h->next = g_hazards.load(std::memory_order_relaxed);
  while (!g_hazards.compare_exchange_weak(h->next, h, std::memory_order_acq_rel)) {}
  release.record = t_pixelHazard = h;
  return h;
}

void WaitForPixelAccess(const MosaicTile& t) {
  // An access lasts one pixel copy and never blocks, so the wait is short.
  for (SPixelHazard* h = g_hazards.load(std::memory_order_acquire); h; h = h->next)
    while (h->tile.load(std::memory_order_seq_cst) == &t) std::this_thread::yield();
}

CTileClaim::CTileClaim(MosaicTile& t) : m_tile(t) {
  t.closing.fetch_add(1, std::memory_order_seq_cst);
  WaitForPixelAccess(t);
}

// ---- A thread's own tile locks ------------------------------------------------------------

namespace {
// The tiles the calling thread holds by a finished SetTileLock(.., true),
// of every mosaic, and the span holds HoldTile took on them without the
// state lock (they add nothing to the tile's lock count).
struct SOwnHold {
  const MosaicTile* tile;
  uint64_t serial;  // the mosaic's hold serial when the lock was taken
  int locks;
  int spans;
};
thread_local std::vector<SOwnHold> t_ownHolds;
std::atomic<uint64_t> g_holdSerials{0};

SOwnHold* FindOwnHold(const MosaicTile* t) {
  for (SOwnHold& h : t_ownHolds)
    if (h.tile == t) return &h;
  return nullptr;
}
void DropOwnHold(const SOwnHold* h) { t_ownHolds.erase(t_ownHolds.begin() + (h - t_ownHolds.data())); }
}  // namespace

// The tiles the calling thread fills now (nested when a format plug-in
// reaches for another tile from inside a fill).
thread_local std::vector<const MosaicTile*> t_ownFills;

namespace {
bool IsOwnFill(const MosaicTile& t) {
  return std::find(t_ownFills.begin(), t_ownFills.end(), &t) != t_ownFills.end();
}
}  // namespace

void CMosaicMap::RenewHoldSerial() { m_holdSerial.store(++g_holdSerials, std::memory_order_release); }

// ---- Pooled workers waiting for room in a cache -----------------------------------------

// A thread's record as a pooled worker; records are kept until the program
// ends, so that a mosaic's list of holders never names a freed one.
struct STileWaiter {
  std::atomic<bool> inItem{false};
  std::atomic<bool> waiting{false};  // written under g_waitLock
};

namespace {
std::mutex g_waitLock;  // after any state lock
std::condition_variable g_waitCv;
uint64_t g_waitSerial = 0;  // g_waitLock: bumped by every notice
std::atomic<int> g_waiters{0};
thread_local STileWaiter* t_waiter = nullptr;
std::vector<std::unique_ptr<STileWaiter>>& WaiterRecords() {
  static auto* records = new std::vector<std::unique_ptr<STileWaiter>>;  // g_waitLock
  return *records;
}

// The workers waiting for room now (g_waitLock), flagged waiting.
std::vector<STileWaiter*> g_roomWaiters;

void Unflag(std::vector<STileWaiter*>& waiters) {
  for (STileWaiter* w : waiters) w->waiting.store(false);
  waiters.clear();
}

void Forget(std::vector<STileWaiter*>& waiters, STileWaiter* w) {
  waiters.erase(std::remove(waiters.begin(), waiters.end(), w), waiters.end());
}

// Wakes the workers waiting for room. With progress (a slot, an evictable
// tile, a holder gone) they count as at work at once, not only once they
// run again: a worker looking at the holders meanwhile must not take a
// woken one for a waiting one and grow the cache past its budget.
void NoticeLocked(bool progress) {
  ++g_waitSerial;
  if (progress) Unflag(g_roomWaiters);
  g_waitCv.notify_all();
}

// Something a waiter waits for happened: a slot or an evictable tile.
void NoticeRoom() {
  if (g_waiters.load(std::memory_order_seq_cst) == 0) return;
  std::lock_guard wl(g_waitLock);
  NoticeLocked(true);
}
}  // namespace

CMosaicWorkerScope::CMosaicWorkerScope() {
  if (!t_waiter) {
    std::lock_guard wl(g_waitLock);
    WaiterRecords().push_back(std::make_unique<STileWaiter>());
    t_waiter = WaiterRecords().back().get();
  }
  m_outer = !t_waiter->inItem.load();
  t_waiter->inItem.store(true);
}

CMosaicWorkerScope::~CMosaicWorkerScope() {
  if (!m_outer) return;
  t_waiter->inItem.store(false);
  // No longer a holder anyone waits for. A waiter counts itself before it
  // looks at the holders, so either it sees this or this sees it.
  if (g_waiters.load(std::memory_order_seq_cst) == 0) return;
  std::lock_guard wl(g_waitLock);
  NoticeLocked(true);
}

int MosaicTileWaiters() { return g_waiters.load(); }

void CMosaicMap::WaitForRoom(int self) {
  STileWaiter* me = t_waiter;
  if (!me || !me->inItem.load()) return;
  const int depth = m_stateLock.Depth();
  if (t_mosaicLocksHeld != depth) return;  // inside a load, save or another mosaic: never wait there
  for (;;) {
    // Another worker may have loaded the tile meanwhile, or be filling it.
    const MosaicTile& t = m_tiles[size_t(self)];
    if (t.GetState() == MOSAIC_TILE_LOADED || (t.filling && !IsOwnFill(t))) return;
    if (m_cacheSize < 1 || m_pool.GetUsedCount() < m_cacheSize || FindVictim(self, nullptr) >= 0) return;
    std::unique_lock wl(g_waitLock);
    g_waiters.fetch_add(1, std::memory_order_seq_cst);  // before the holders are looked at
    bool atWork = false;
    for (const auto& [w, n] : m_workerHolds)
      if (w != me && n > 0 && w->inItem.load(std::memory_order_seq_cst) && !w->waiting.load()) atWork = true;
    // Every other holder waits too: this one goes on past the budget.
    if (!atWork) {
      g_waiters.fetch_sub(1, std::memory_order_seq_cst);
      return;
    }
    NoticeLocked(false);  // one more waiter: a holder waiting elsewhere may go on now
    me->waiting.store(true);
    g_roomWaiters.push_back(me);
    const uint64_t seen = g_waitSerial;
    for (int i = 0; i < depth; ++i) m_stateLock.unlock();
    g_waitCv.wait(wl, [&] { return g_waitSerial != seen; });
    me->waiting.store(false);
    Forget(g_roomWaiters, me);
    g_waiters.fetch_sub(1, std::memory_order_seq_cst);
    wl.unlock();
    for (int i = 0; i < depth; ++i) m_stateLock.lock();
  }
}

// ---- Fills without the state lock --------------------------------------------------------

void CMosaicMap::WaitForFillNotice() {
  const int depth = m_stateLock.Depth();
  // A pooled worker waiting for a fill is no holder at work: a filler that
  // waits for room must not wait for it (it would wait for itself).
  STileWaiter* me = t_waiter && t_waiter->inItem.load() ? t_waiter : nullptr;
  if (me) {
    std::lock_guard wl(g_waitLock);
    NoticeLocked(false);
    me->waiting.store(true);
    m_fillWaitRecords.push_back(me);
  }
  std::unique_lock fl(m_fillLock);
  // Taken before the state lock goes, so no notice falls between.
  const uint64_t seen = m_fillNotices;
  m_fillWaiters.fetch_add(1);
  for (int i = 0; i < depth; ++i) m_stateLock.unlock();
  m_fillCv.wait(fl, [&] { return m_fillNotices != seen; });
  m_fillWaiters.fetch_sub(1);
  fl.unlock();
  if (me) {
    std::lock_guard wl(g_waitLock);
    me->waiting.store(false);
    Forget(m_fillWaitRecords, me);
  }
  for (int i = 0; i < depth; ++i) m_stateLock.lock();
}

bool CMosaicMap::AwaitFill(MosaicTile& t) {
  const uint32_t ended = t.fillsEnded;
  while (t.fillsEnded == ended) WaitForFillNotice();
  return !t.fillFailed;
}

bool CMosaicMap::FollowFill(MosaicTile& t) {
  while (t.filling)
    if (!AwaitFill(t)) {
      ReportError(t.fillError.c_str());
      return false;
    }
  return true;
}

namespace {
// Reports msg and keeps it for the caller that passes its message on.
void ReportKept(const char* msg, std::string* kept) {
  ReportError(msg);
  if (kept) *kept = msg;
}
}  // namespace

void CMosaicMap::WaitForFills() {
  for (;;) {
    int own = 0;
    for (const MosaicTile* f : t_ownFills) own += f->mosaic == this ? 1 : 0;
    if (m_fills <= own) return;
    WaitForFillNotice();
  }
}

int CMosaicMap::GetFillsInFlight() const {
  Lock state(m_stateLock);
  return m_fills;
}

bool CMosaicMap::FillTile(MosaicTile& t, bool fromFile) {
  CVar* formatVar = nullptr;
  CFileConfig* cfg = nullptr;
  if (fromFile) {
    formatVar = GetFormat();
    if (!formatVar) {
      ReportError("CMosaicMap::LoadTile error:\r\n - Cannot get file config");
      return false;
    }
    cfg = formatVar->As<CFileConfig>();
    if (!cfg) {
      ReportError("CMosaicMap::LoadTile error:\r\n - Cannot get format data");
      return false;
    }
    AgeAll();
  } else if (m_cacheSize < 1) {
    SetCacheSize(16);
  }
  // The hold keeps the tile from being freed (a free refuses it as locked).
  CTileHold hold(this, t, &CMosaicMap::AddLockCount);
  // Filling from here: making room may let go of the lock (a write-back),
  // and no second thread may start a fill of the tile meanwhile.
  t.filling = true;
  ++m_fills;
  t_ownFills.push_back(&t);
  std::string error;
  bool missing = false;
  auto fail = [&](const char* msg) {
    ReportKept(msg, &error);
    return false;
  };
  const int slot = TakeSlotLocked(t, false, !fromFile, &error);
  if (slot < 0) {
    if (fromFile) fail("CMosaicMap::LoadTile error:\r\n - cannot init sub map");
    EndFill(t, false, error);
    return false;
  }
  // What the fill reads of the mosaic, taken while the lock is held.
  std::string name;
  const bool named = !cfg || GetTileNameEx(t.x, FileRow(t.y, cfg), name, cfg->FileExt.c_str(), m_path.c_str());
  const int index = TileIndex(t);
  t.slot.store(slot, std::memory_order_relaxed);

  const int depth = m_stateLock.Depth();
  for (int i = 0; i < depth; ++i) m_stateLock.unlock();
  auto fill = [&]() -> bool {
    if (m_fillHook) m_fillHook(index);
    if (!m_pool.FillSlot(slot, !fromFile)) {
      if (!fromFile) return fail("CMosaicMap::AllocTile error\r\n - cannot init map in mem table");
      ReportError("CMosaicMap::AllocTile error\r\n - cannot init map in mem table");
      return fail("CMosaicMap::LoadTile error:\r\n - cannot init sub map");
    }
    if (!fromFile) return true;
    CSubMap* buffer = nullptr;
    if (!m_pool.GetTileHandle(slot, &buffer))
      return fail("CMosaicMap::LoadTile error:\r\n - cannot get SubMap handle from MemTable");
    if (!buffer->IsInit()) return fail("CMosaicMap::LoadTile error:\r\n - SubMap is not initialised");
    if (buffer->GetWidth() != m_tileSize || buffer->GetHeight() != m_tileSize)
      return fail("CMosaicMap::LoadTile error:\r\n - SubMapSize isn't correct");
    if (!cfg->IsPluginFormat) return fail("CMosaicMap::LoadTile error:\r\n - Unsupported format");
    if (!named) return fail("CMosaicMap::LoadTile error:\r\n - Cannot get tile name");
    if (!FileExists(name)) {
      ReportErrorF(
          "CMosaicMap::LoadTile warning for map '%s':\r\n - Map file for sub map x%dy%d was not found "
          "(tile has been initialised empty)",
          GetMapName() ? GetMapName() : "", t.x, t.y);
      missing = true;
      return true;
    }
    CVar mapVar;
    if (!MakeTempMapVar(mapVar, m_owner) || !cfg->LoadTileFile(&mapVar, &t, name.c_str(), formatVar))
      return fail(StrFormat("CMosaicMap::LoadTile error\r\n - call to format-specific LoadTile failed for file '%s'",
                            name.c_str())
                      .c_str());
    return true;
  };
  bool ok = false;
  try {
    ok = fill();
  } catch (...) {
    fail("CMosaicMap::LoadTile error:\r\n - exception while filling the tile");
  }
  for (int i = 0; i < depth; ++i) m_stateLock.lock();

  if (ok) {
    MAP_PAGED -= m_tileBytes;
    if (fromFile) {
      if (missing) t.onDisk = false;
      t.modified.store(false, std::memory_order_release);
    }
    t.stamp = m_prepCounter;
    SetState(t, MOSAIC_TILE_LOADED);
    if (fromFile && !missing) Touch(t);
  } else {
    // Nothing partly filled stays: the slot goes back, the tile as it was.
    m_pool.FreeTile(slot);
    t.slot.store(-1, std::memory_order_relaxed);
    t.stamp = -1;
  }
  EndFill(t, ok, error);
  return ok;
}

void CMosaicMap::EndFill(MosaicTile& t, bool ok, const std::string& error) {
  t_ownFills.erase(std::find(t_ownFills.begin(), t_ownFills.end(), &t));
  --m_fills;
  t.filling = false;
  ++t.fillsEnded;
  t.fillFailed = !ok;
  t.fillError = error;
  {
    std::lock_guard fl(m_fillLock);
    ++m_fillNotices;
  }
  m_fillCv.notify_all();
  // The fill's waiters are at work again from here (see NoticeLocked).
  std::lock_guard wl(g_waitLock);
  Unflag(m_fillWaitRecords);
  NoticeLocked(true);
}

CMosaicMap::CMosaicMap() = default;

CMosaicMap::~CMosaicMap() {
  if (m_mapType != 0 && m_tileCount > 0) FreeMosaic(false, true);
  m_pool.FreeTable();
}

// ---- Helpers (state lock held) ------------------------------------------------------

void CMosaicMap::SyncEvictable(MosaicTile& t) {
  const bool want = t.state.load(std::memory_order_relaxed) == MOSAIC_TILE_LOADED && t.lockCount == 0;
  if (t.evictable && (!want || t.evictStamp != t.stamp)) {
    m_evictable.erase({t.evictStamp, TileIndex(t)});
    t.evictable = false;
  }
  if (want && !t.evictable) {
    m_evictable.insert({t.stamp, TileIndex(t)});
    t.evictable = true;
    t.evictStamp = t.stamp;
    NoticeRoom();
  }
}

void CMosaicMap::AddLockCount(MosaicTile& t, int delta) {
  t.lockCount += delta;
  if (STileWaiter* w = t_waiter; w && w->inItem.load()) {
    auto it = m_workerHolds.emplace(w, 0).first;
    if ((it->second += delta) <= 0) m_workerHolds.erase(it);
  }
  SyncEvictable(t);
}

int CMosaicMap::FindVictim(int except, const std::set<int>* skip) const {
  for (const auto& entry : m_evictable) {
    if (entry.second == except) continue;
    if (skip && skip->count(entry.second)) continue;
    return entry.second;
  }
  return -1;
}

CFileConfig* CMosaicMap::GetFormatConfig() const {
  CVar* var = GetFormat();
  return var ? var->As<CFileConfig>() : nullptr;
}

int CMosaicMap::FileRow(int ty, const CFileConfig* cfg) const {
  return (cfg && cfg->GetOptionBool("InvertY")) ? m_tilesY - 1 - ty : ty;
}

CVar* CMosaicMap::GetFormat() const { return m_owner ? m_owner->GetFormat() : nullptr; }

const char* CMosaicMap::GetMapName() const { return m_owner ? m_owner->GetMapName().c_str() : nullptr; }

const char* CMosaicMap::GetMapFileExt() {
  CVar* var = GetFormat();
  if (!var) {
    ReportError("CMosaicMap::GetMapFileExt error:\r\n - cannot get config var");
    return nullptr;
  }
  CFileConfig* cfg = var->As<CFileConfig>();
  if (!cfg) {
    ReportError("CMosaicMap::GetMapFileExt error:\r\n - cannot get format data");
    return nullptr;
  }
  return cfg->FileExt.c_str();
}

// ---- Life -----------------------------------------------------------------------------

bool CMosaicMap::ReadCacheBudget(const char* mapName) {
  int64_t mb = 0;
  CSettingsTree* settings = GetSettingsTree();
  if (settings) {
    if (mapName && *mapName)
      settings->GetAppValueT<int64_t>(StrFormat("Local.MosaicCache.ProjectMaps.%s", mapName).c_str(), mb);
    std::string typeName;
    if (mb <= 0 && GetMapTypeName(m_mapType, typeName))
      settings->GetAppValueT<int64_t>(StrFormat("Local.MosaicCache.GenericMaps.%s", typeName.c_str()).c_str(), mb);
    if (mb <= 0) {
      const char* key = "Local.MosaicCache.GenericMaps.Default";
      if (!settings->GetAppValueT<int64_t>(key, mb) || mb <= 0) {
        if (!settings->AppVarExists(key)) {
          mb = 64;
          settings->SetAppValueT<int64_t>(key, mb);
        }
      }
    }
  }
  if (mb <= 0) mb = 64;
  int64_t tiles = m_tileBytes > 0 ? mb * 1048576 / m_tileBytes : 32;
  if (tiles < 32) tiles = 32;
  m_cacheSize = int(std::min<int64_t>(tiles, INT32_MAX));
  return true;
}

bool CMosaicMap::InitMosaic(int width, int height, int tileSize, int mapType, const char* mapName, float horizScale,
                            const char* masterFile, bool saveMaster) {
  Lock state(m_stateLock);
  WaitForFills();
  RenewHoldSerial();
  WriteLogStr("Initialising mosaic");
  CVar* formatVar = GetFormat();
  if (!formatVar) {
    ReportError("CMosaicMap::InitMosaic error\r\n - No format set");
    return false;
  }
  CFileConfig* cfg = formatVar->As<CFileConfig>();
  if (!cfg) {
    ReportError("CMosaicMap::InitMosaic error\r\n - GetData failed for format variable");
    return false;
  }
  if (!cfg->HasFlag(FFF_MOSAIC)) {
    ReportErrorF("CMosaicMap::InitMosaic error\r\n - File format '%s' is not mosaic-friendly", cfg->FileExt.c_str());
    return false;
  }
  if (int64_t(width) * int64_t(height) <= 0 || width <= 0 || height <= 0) {
    ReportError("CMosaicMap::InitMosaic error\r\n - size must be greater than zero");
    return false;
  }
  if (!masterFile || !*masterFile) {
    ReportError("CMosaicMap::InitMosaic error\r\n - path string is empty");
    return false;
  }
  if (tileSize <= 0) {
    ReportError("CMosaicMap::InitMosaic error\r\n - size must be greater than zero");
    return false;
  }
  const int pixelSize = PixelMemSizeOf(mapType);
  if (pixelSize <= 0) return false;
  if (m_tileCount > 0) ReleaseGrid();
  const std::string path = StripExt(masterFile);
  const std::string dir = GetDir(path);
  if (!dir.empty()) CreateDir(dir);
  const int64_t cols = width / tileSize + (width % tileSize ? 1 : 0);
  const int64_t rows = height / tileSize + (height % tileSize ? 1 : 0);
  if (cols * rows > kMaxTiles) {
    ReportError("CMosaicMap::InitMosaic error\r\n - Too many mosaic tiles! (8k &times; 8k limit)");
    return false;
  }
  try {
    m_tiles.reset(new MosaicTile[size_t(cols * rows)]);
  } catch (...) {
    ReportError("CMosaicMap::InitMosaic error\r\n - cannot initialise map array");
    return false;
  }
  m_tileCount = int(cols * rows);
  MAP_RAM += TileTableBytes(m_tileCount);
  m_width = width;
  m_height = height;
  m_tileSize = tileSize;
  m_tilesX = int(cols);
  m_tilesY = int(rows);
  m_path = path;
  m_scale = horizScale;
  m_mapType = mapType;
  m_pixelSize = pixelSize;
  m_tileBytes = int64_t(tileSize) * tileSize * pixelSize;
  m_unified = false;
  VoidKeptRange();
  m_prepCounter = 0;
  m_evictable.clear();
  if (m_owner) m_owner->SetMapName(mapName ? mapName : "");
  ReadCacheBudget(mapName);
  if (!m_pool.InitTable(m_tileCount, tileSize, pixelSize)) {
    ReportError("CMosaicMap::InitMosaic error\r\n - cannot initialise MemTable");
    MAP_RAM -= TileTableBytes(m_tileCount);
    m_tiles.reset();
    m_tileCount = 0;
    m_pool.FreeTable();
    m_width = m_height = m_tileSize = m_tilesX = m_tilesY = m_mapType = 0;
    m_path.clear();
    return false;
  }
  for (int i = 0; i < m_tileCount; ++i) {
    MosaicTile& t = m_tiles[size_t(i)];
    t.mosaic = this;
    t.x = i % m_tilesX;
    t.y = i / m_tilesX;
  }
  std::string typeName;
  GetMapTypeName(mapType, typeName);
  WriteLogStr(StrFormat(">> Mosaic name: '%s'", mapName ? mapName : ""));
  WriteLogStr(StrFormat(">> Map type: '%s' (code = %d)", typeName.c_str(), mapType));
  WriteLogStr(StrFormat(">> Filename: '%s'", m_path.c_str()));
  WriteLogStr(StrFormat(">> Size (pixels): %d x %d", width, height));
  WriteLogStr(StrFormat(">> Size (tiles): %d x %d", m_tilesX, m_tilesY));
  WriteLogStr(StrFormat(">> Tile size: %d", tileSize));
  WriteLogStr(StrFormat(">> File format: '%s' (ext = '%s')", formatVar->GetName().c_str(), cfg->FileExt.c_str()));
  WriteLogStr(StrFormat(">> Cached tiles: %d", m_cacheSize));
  WriteLogStr(StrFormat(">> Cached bytes: %lld", (long long)(int64_t(m_cacheSize) * m_tileBytes)));
  if (saveMaster) SaveMosaicMaster();
  MAP_PAGED += m_tileBytes * m_tileCount;
  WriteLogStr(">> Initialised OK");
  return true;
}

void CMosaicMap::ReleaseGrid() {
  MAP_PAGED -= m_tileBytes * m_tileCount;
  MAP_RAM -= TileTableBytes(m_tileCount);
  m_tiles.reset();
  m_tileCount = 0;
  m_evictable.clear();
  m_pool.FreeTable();
  m_tilesX = m_tilesY = m_width = m_height = m_tileSize = m_mapType = 0;
  m_path.clear();
  m_unified = false;
  VoidKeptRange();
}

bool CMosaicMap::FreeMosaic(bool save, bool release) {
  Lock state(m_stateLock);
  if (m_tileCount <= 0) {
    ReportError("CMosaicMap::FreeMosaic error\r\n - mosaic is not active");
    return false;
  }
  // A failed save keeps every tile: nothing modified is dropped. The tiles
  // it closes leave with the cache, their buffers freed, not erased for
  // reuse.
  if (save) {
    ++m_freeing;
    const bool saved = SaveMosaic();
    --m_freeing;
    if (!saved) {
      ReportError("CMosaicMap::FreeMosaic error\r\n - cannot save mosaic");
      return false;
    }
  }
  for (int i = 0; i < m_tileCount; ++i) {
    const MosaicTile& t = m_tiles[size_t(i)];
    if (t.lockCount > 0) {
      ReportError("CMosaicMap::FreeMosaic error\r\n - Tile is locked");
      return false;
    }
    const int32_t s = t.GetState();
    if (s != MOSAIC_TILE_FREE && s != MOSAIC_TILE_LOADED && s != MOSAIC_TILE_SAVED) {
      ReportError("CMosaicMap::FreeMosaic error\r\n - unknown map state");
      return false;
    }
  }
  // Only a mosaic that frees its tiles renews the serial: a refused free
  // leaves the holders' own locks, and their span holds, as they were.
  RenewHoldSerial();
  // Modified tiles dropped unsaved: the pixels go back to their files.
  if (!save) VoidKeptRange();
  for (int i = 0; i < m_tileCount; ++i) {
    MosaicTile& t = m_tiles[size_t(i)];
    if (t.GetState() != MOSAIC_TILE_LOADED) continue;
    CTileClaim claim(t);
    t.slot.store(-1, std::memory_order_relaxed);
    t.stamp = -1;
    SetState(t, t.onDisk ? MOSAIC_TILE_SAVED : MOSAIC_TILE_FREE);
    MAP_PAGED += m_tileBytes;
  }
  m_pool.FreeAllTiles();
  if (release) ReleaseGrid();
  return true;
}

bool CMosaicMap::SetCacheSize(int n) {
  Lock state(m_stateLock);
  if (n <= 1) {
    ReportError("CMosaicMap::SetCacheSize error:\r\n - cache size must exceed 1 map");
    return false;
  }
  m_cacheSize = std::min(n, std::max(m_tileCount, 1));
  // A tile whose save fails stays in memory and is not tried again here, so
  // the loop ends; the failure is the result.
  std::set<int> failed;
  while (m_pool.GetUsedCount() >= m_cacheSize) {
    const int victim = FindVictim(-1, &failed);
    if (victim < 0) {
      if (failed.empty()) {
        ReportError("CMosaicMap::SetCacheSize error\r\n - cannot find map to de-allocate");
        return false;
      }
      break;
    }
    MosaicTile& v = m_tiles[size_t(victim)];
    CTileClaim claim(v);
    if (!SaveTileLocked(v)) {
      ReportError("CMosaicMap::SetCacheSize error:\r\n - call to SaveTile failed");
      failed.insert(victim);
    }
  }
  return failed.empty();
}

// ---- Tiles -------------------------------------------------------------------------------

MosaicTile* CMosaicMap::GetTilePtr(int index) {
  if (index < 0 || index >= m_tileCount) {
    ReportError("CMosaicMap::GetTilePtr error\r\n - map index is out of range");
    return nullptr;
  }
  if (!m_tiles) {
    ReportError("CMosaicMap::GetTilePtr error\r\n - map pointer is NULL");
    return nullptr;
  }
  return &m_tiles[size_t(index)];
}

MosaicTile* CMosaicMap::GetTilePtrXY(int tx, int ty) {
  if (tx < 0 || ty < 0 || tx >= m_tilesX || ty >= m_tilesY) {
    ReportError("CMosaicMap::GetTilePtr error\r\n - map index is out of range");
    return nullptr;
  }
  return GetTilePtr(tx + ty * m_tilesX);
}

int CMosaicMap::GetTileState(int index) const {
  if (index < 0 || index >= m_tileCount) return 0;
  return m_tiles[size_t(index)].GetState();
}

bool CMosaicMap::SetTileState(int index, int s) {
  Lock state(m_stateLock);
  if (index < 0 || index >= m_tileCount) return false;
  SetState(m_tiles[size_t(index)], s);
  return true;
}

int64_t CMosaicMap::GetTileAge(int index) const {
  if (index < 0 || index >= m_tileCount) return -1;
  const MosaicTile& t = m_tiles[size_t(index)];
  return t.stamp < 0 ? -1 : m_prepCounter - t.stamp;
}

int CMosaicMap::GetUsedSlotCount() const {
  Lock state(m_stateLock);
  return m_pool.GetUsedCount();
}

bool CMosaicMap::GetTileHandleXY(int tx, int ty, CSubMap** ppBuffer) {
  if (tx < 0 || ty < 0 || tx >= m_tilesX || ty >= m_tilesY) return false;
  const MosaicTile& t = m_tiles[size_t(tx + ty * m_tilesX)];
  // A tile this thread fills: the format plug-in filling it asks for it.
  if (t.GetState() != MOSAIC_TILE_LOADED && !IsOwnFill(t)) return false;
  const int slot = t.slot.load(std::memory_order_relaxed);
  if (slot < 0 || !m_pool.SlotData(slot)) return false;
  return m_pool.GetTileHandle(slot, ppBuffer);
}

int CMosaicMap::GetTileLockCount(int tx, int ty) {
  Lock state(m_stateLock);
  if (tx < 0 || ty < 0 || tx >= m_tilesX || ty >= m_tilesY) return 0;
  return m_tiles[size_t(tx + ty * m_tilesX)].lockCount;
}

bool CMosaicMap::PrepareTile(int tx, int ty) {
  if (tx < 0 || ty < 0 || tx >= m_tilesX || ty >= m_tilesY) {
    ReportError("CMosaicMap::PrepareTile error\r\n - map out of range");
    return false;
  }
  return PrepareTile(tx + ty * m_tilesX);
}

bool CMosaicMap::PrepareTile(int index) {
  Lock state(m_stateLock);
  if (index < 0 || index >= m_tileCount) {
    ReportError("CMosaicMap::PrepareTile error\r\n - map out of range");
    return false;
  }
  AgeAll();
  MosaicTile& t = m_tiles[size_t(index)];
  for (;;) {
    if (t.filling) {
      // The calling thread's own fill (a format plug-in reaching for the
      // tile it loads): the tile as loaded so far.
      if (IsOwnFill(t)) {
        Touch(t);
        return true;
      }
      const bool load = t.GetState() == MOSAIC_TILE_SAVED;
      if (!FollowFill(t)) {
        ReportError(load ? "CMosaicMap::PrepareTile error\r\n - cannot load sub map"
                         : "CMosaicMap::PrepareTile error\r\n - cannot init sub map");
        return false;
      }
      continue;
    }
    if (t.GetState() == MOSAIC_TILE_LOADED) break;
    WaitForRoom(index);
    if (!t.filling) break;
  }
  const bool mayFill = MayDropStateLock();
  switch (t.GetState()) {
    case MOSAIC_TILE_FREE:
      if (!(mayFill ? FillTile(t, false) : AllocTileLocked(t, true))) {
        ReportError("CMosaicMap::PrepareTile error\r\n - cannot init sub map");
        return false;
      }
      return true;
    case MOSAIC_TILE_LOADED: Touch(t); return true;
    case MOSAIC_TILE_SAVED:
      if (!LoadTileLocked(t, mayFill)) {
        ReportError("CMosaicMap::PrepareTile error\r\n - cannot load sub map");
        return false;
      }
      return true;
    default: ReportError("CMosaicMap::PrepareTile error\r\n - unknown map state"); return false;
  }
}

bool CMosaicMap::AllocTile(int tx, int ty, bool erase) {
  if (tx < 0 || ty < 0 || tx >= m_tilesX || ty >= m_tilesY) {
    ReportError("CMosaicMap::AllocTile error\r\n - cannot get sub map pointer");
    return false;
  }
  return AllocTile(tx + ty * m_tilesX, erase);
}

bool CMosaicMap::AllocTile(int index, bool erase) {
  Lock state(m_stateLock);
  if (index < 0 || index >= m_tileCount) {
    ReportError("CMosaicMap::AllocTile error\r\n - map index out of range");
    return false;
  }
  return AllocTileLocked(m_tiles[size_t(index)], erase);
}

bool CMosaicMap::AllocTileLocked(MosaicTile& t, bool erase) {
  // Another thread's fill of the tile: its outcome is this allocation's.
  if (t.filling && !IsOwnFill(t)) {
    if (!FollowFill(t)) return false;
    // Filled, and maybe written back and evicted since.
    if (t.GetState() == MOSAIC_TILE_LOADED) return true;
    if (t.GetState() == MOSAIC_TILE_SAVED) return LoadTileLocked(t);
  }
  if (m_cacheSize < 1) SetCacheSize(16);
  CTileHold hold(this, t, &CMosaicMap::AddLockCount);
  const int slot = TakeSlotLocked(t, true, erase, nullptr);
  if (slot < 0) return false;
  t.slot.store(slot, std::memory_order_relaxed);
  t.stamp = m_prepCounter;
  SetState(t, MOSAIC_TILE_LOADED);
  MAP_PAGED -= m_tileBytes;
  return true;
}

int CMosaicMap::TakeSlotLocked(MosaicTile& t, bool fill, bool erase, std::string* error) {
  const int self = TileIndex(t);
  bool grow = false, waitAgain = false;
  for (;;) {
    if (m_pool.GetUsedCount() < m_cacheSize || grow) {
      const int slot = fill ? m_pool.AllocTile(erase) : m_pool.ReserveSlot();
      if (slot < 0) ReportKept("CMosaicMap::AllocTile error\r\n - cannot init map in mem table", error);
      return slot;
    }
    const int victim = FindVictim(self, nullptr);
    if (victim < 0 && waitAgain) {
      // The room a write-back made went to another thread meanwhile (or the
      // victim was locked again): wait for room as before the first try.
      waitAgain = false;
      WaitForRoom(self);
      continue;
    }
    if (victim < 0) {
      WriteLogStr("CMosaicMap::AllocTile warning\r\n - growing tile cache");
      grow = true;
      continue;
    }
    WriteLogStr(StrFormat("CMosaicMap::AllocTile report\r\n - deallocating tile %d to make room for tile %d in map %s",
                          victim, self, GetMapName() ? GetMapName() : ""));
    MosaicTile& v = m_tiles[size_t(victim)];
    CTileClaim claim(v);
    // A fill (not a slot filled at once) may write the victim back without
    // the state lock.
    if (!SaveTileLocked(v, !fill)) {
      ReportKept("CMosaicMap::AllocTile error\r\n - call to SaveTile failed", error);
      return -1;
    }
    waitAgain = !fill;
  }
}

bool CMosaicMap::CloseTile(int tx, int ty) {
  if (tx < 0 || ty < 0 || tx >= m_tilesX || ty >= m_tilesY) {
    ReportError("CMosaicMap::CloseTile error\r\n - map coordiantes out of range");
    return false;
  }
  return CloseTile(tx + ty * m_tilesX);
}

bool CMosaicMap::CloseTile(int index) {
  Lock state(m_stateLock);
  if (index < 0 || index >= m_tileCount) {
    ReportError("CMosaicMap::CloseTile error\r\n - map index out of range");
    return false;
  }
  if (!m_tiles) {
    ReportError("CMosaicMap::CloseTile error\r\n - mosaic not initialised");
    return false;
  }
  return CloseTileLocked(m_tiles[size_t(index)]);
}

bool CMosaicMap::CloseTileLocked(MosaicTile& t, bool force) {
  if (t.lockCount != 0 && !force) {
    ReportError("CMosaicMap::CloseTile error\r\n - tile is locked");
    return false;
  }
  const int slot = t.slot.load(std::memory_order_relaxed);
  if (t.GetState() != MOSAIC_TILE_LOADED || slot < 0) return true;
  CTileClaim claim(t);
  if (m_pool.IsInit()) {
    if (m_pool.GetUsedCount() > m_cacheSize || m_freeing > 0) {
      if (!m_pool.FreeTile(slot)) {
        ReportError("CMosaicMap::CloseTile error\r\n - cannot close MemMap");
        return false;
      }
    } else if (!m_pool.EraseTile(slot)) {
      ReportError("CMosaicMap::CloseTile error\r\n - cannot erase MemMap");
      return false;
    }
  }
  t.stamp = -1;
  t.slot.store(-1, std::memory_order_relaxed);
  SetState(t, MOSAIC_TILE_FREE);
  MAP_PAGED += m_tileBytes;
  NoticeRoom();
  return true;
}

bool CMosaicMap::SetTileLock(int tx, int ty, bool lock) {
  Lock state(m_stateLock);
  MosaicTile* t =
      (tx >= 0 && ty >= 0 && tx < m_tilesX && ty < m_tilesY) ? &m_tiles[size_t(tx + ty * m_tilesX)] : nullptr;
  if (!t) {
    ReportError("CMosaicMap::SetTileLock error\r\n - cannot get sub map handle");
    return false;
  }
  if (lock) {
    {
      Lock lockLock(m_tileLockLock);
      AddLockCount(*t, 1);
    }
    // Without the count lock: a pooled worker may wait for room in there.
    if (!PrepareTile(tx, ty)) {
      ReportErrorF("CMosaicMap::SetTileLock error\r\n - cannot prepare sub map %d, %d in map %s", tx, ty,
                   GetMapName() ? GetMapName() : "");
      Lock lockLock(m_tileLockLock);
      AddLockCount(*t, -1);
      return false;
    }
    const uint64_t serial = m_holdSerial.load(std::memory_order_acquire);
    SOwnHold* own = FindOwnHold(t);
    if (own && own->serial != serial) *own = {t, serial, 0, own->spans};
    if (own) ++own->locks;
    else t_ownHolds.push_back({t, serial, 1, 0});
    return true;
  }
  Lock lockLock(m_tileLockLock);
  if (SOwnHold* own = FindOwnHold(t); own && own->locks > 0) {
    // The thread's last lock of the tile: span holds it still has become
    // real ones, released later by the slow path.
    if (--own->locks == 0) {
      if (own->spans > 0 && own->serial == m_holdSerial.load(std::memory_order_acquire) && t->lockCount > 0)
        AddLockCount(*t, own->spans);
      DropOwnHold(own);
    }
  }
  if (t->lockCount <= 0) {
    ReportErrorF(
        "CMosaicMap::SetTileLock error\r\n - cannot decrement %d lock count for tile %d, %d in map "
        "%s; set lock count to 0",
        t->lockCount, tx, ty, GetMapName() ? GetMapName() : "");
    t->lockCount = 0;
    SyncEvictable(*t);
    return false;
  }
  AddLockCount(*t, -1);
  return true;
}

// ---- Tile input and output ---------------------------------------------------------------

bool CMosaicMap::LoadTile(int tx, int ty) {
  if (tx < 0 || ty < 0 || tx >= m_tilesX || ty >= m_tilesY) {
    ReportError("CMosaicMap::LoadTile error:\r\n - Cannot get sub map wrapper (case 1)");
    return false;
  }
  return LoadTile(tx + ty * m_tilesX);
}

bool CMosaicMap::LoadTile(int index) {
  Lock state(m_stateLock);
  if (index < 0 || index >= m_tileCount) {
    ReportError("CMosaicMap::LoadTile error\r\n - map index out of range");
    return false;
  }
  return LoadTileLocked(m_tiles[size_t(index)]);
}

bool CMosaicMap::LoadTileLocked(MosaicTile& t, bool mayFill) {
  if (t.filling) {
    // The calling thread's own fill: loaded as far as it is concerned.
    if (IsOwnFill(t)) return true;
    // Another thread's load of the tile: its outcome is this one's.
    if (!FollowFill(t)) return false;
    if (t.GetState() == MOSAIC_TILE_LOADED) return true;
  }
  if (mayFill && t.GetState() == MOSAIC_TILE_SAVED && MayDropStateLock()) return FillTile(t, true);
  Lock io(m_ioLock);
  CVar* formatVar = GetFormat();
  if (!formatVar) {
    ReportError("CMosaicMap::LoadTile error:\r\n - Cannot get file config");
    return false;
  }
  CFileConfig* cfg = formatVar->As<CFileConfig>();
  if (!cfg) {
    ReportError("CMosaicMap::LoadTile error:\r\n - Cannot get format data");
    return false;
  }
  const int32_t s = t.GetState();
  if (s == MOSAIC_TILE_LOADED) {
    WriteLogStr(StrFormat("CMosaicMap::LoadTile warning:\r\n - map state of x%dy%d was 'LOADED' (%d); aborting load",
                          t.x, t.y, s));
    return true;
  }
  if (s != MOSAIC_TILE_SAVED) {
    ReportErrorF("CMosaicMap::LoadTile error:\r\n - map state of x%dy%d is not 'SAVED' (%d)", t.x, t.y, s);
    return false;
  }
  AgeAll();
  CTileHold hold(this, t, &CMosaicMap::AddLockCount);
  // No pixel access sees the tile until its pixels are in.
  CTileClaim claim(t);
  if (!AllocTileLocked(t, false)) {
    ReportError("CMosaicMap::LoadTile error:\r\n - cannot init sub map");
    return false;
  }
  // From here a failure closes the tile back: partial pixels are never
  // served as the tile's content.
  auto fail = [&](const char* msg) {
    if (msg) ReportError(msg);
    CloseTileLocked(t, true);
    SetState(t, MOSAIC_TILE_SAVED);
    return false;
  };
  CSubMap* buffer = nullptr;
  if (!m_pool.GetTileHandle(t.slot.load(std::memory_order_relaxed), &buffer))
    return fail("CMosaicMap::LoadTile error:\r\n - cannot get SubMap handle from MemTable");
  if (!buffer->IsInit()) return fail("CMosaicMap::LoadTile error:\r\n - SubMap is not initialised");
  if (buffer->GetWidth() != m_tileSize || buffer->GetHeight() != m_tileSize)
    return fail("CMosaicMap::LoadTile error:\r\n - SubMapSize isn't correct");
  if (!cfg->IsPluginFormat) return fail("CMosaicMap::LoadTile error:\r\n - Unsupported format");
  std::string name;
  if (!GetTileNameEx(t.x, FileRow(t.y, cfg), name, cfg->FileExt.c_str(), m_path.c_str()))
    return fail("CMosaicMap::LoadTile error:\r\n - Cannot get tile name");
  if (!FileExists(name)) {
    ReportErrorF(
        "CMosaicMap::LoadTile warning for map '%s':\r\n - Map file for sub map x%dy%d was not found "
        "(tile has been initialised empty)",
        GetMapName() ? GetMapName() : "", t.x, t.y);
    t.onDisk = false;
    t.modified.store(false, std::memory_order_release);
    return true;
  }
  CVar mapVar;
  if (!MakeTempMapVar(mapVar, m_owner) || !cfg->LoadTileFile(&mapVar, &t, name.c_str(), formatVar)) {
    ReportErrorF("CMosaicMap::LoadTile error\r\n - call to format-specific LoadTile failed for file '%s'",
                 name.c_str());
    return fail(nullptr);
  }
  t.modified.store(false, std::memory_order_release);
  Touch(t);
  return true;
}

bool CMosaicMap::SaveTile(int tx, int ty) {
  if (tx < 0 || ty < 0 || tx >= m_tilesX || ty >= m_tilesY) {
    ReportError("CMosaicMap::SaveTile error\r\n - cannot retrieve mosaic sub map handle");
    return false;
  }
  return SaveTile(tx + ty * m_tilesX);
}

bool CMosaicMap::SaveTile(int index) {
  Lock state(m_stateLock);
  if (index < 0 || index >= m_tileCount) {
    ReportError("CMosaicMap::SaveTile error\r\n - map index out of range");
    return false;
  }
  MosaicTile& t = m_tiles[size_t(index)];
  CTileClaim claim(t);
  return SaveTileLocked(t);
}

bool CMosaicMap::WriteBackTile(int index) {
  Lock state(m_stateLock);
  if (index < 0 || index >= m_tileCount) return false;
  MosaicTile& t = m_tiles[size_t(index)];
  if (t.filling || t.GetState() != MOSAIC_TILE_LOADED || !t.IsModified()) return true;
  if (t.lockCount > 0) return false;
  CTileClaim claim(t);
  ++m_freeing;
  const bool ok = SaveTileLocked(t, true);
  --m_freeing;
  return ok;
}

namespace {
// A loaded tile with changes that nobody holds or fills: a save writes it.
bool WritableNow(const MosaicTile& t) {
  return !t.filling && t.GetState() == MOSAIC_TILE_LOADED && t.IsModified() && t.lockCount == 0;
}
}  // namespace

bool CMosaicMap::RunOnTileRunner(int count, int workers, const std::function<bool(int)>& item) {
  const MosaicTileRunner runner = count > 1 && MayDropStateLock() ? TileRunner() : MosaicTileRunner();
  if (!runner) return false;
  const int depth = m_stateLock.Depth();
  for (int i = 0; i < depth; ++i) m_stateLock.unlock();
  bool ran = false;
  try {
    ran = runner(count, workers, item);
  } catch (...) {
    ran = false;
  }
  for (int i = 0; i < depth; ++i) m_stateLock.lock();
  WaitForFills();
  return ran;
}

std::vector<bool> CMosaicMap::WriteTilesSideBySide() {
  std::vector<int> todo;
  for (int i = 0; i < m_tileCount; ++i)
    if (WritableNow(m_tiles[size_t(i)])) todo.push_back(i);
  // Per item, set by the thread that wrote it.
  std::vector<uint8_t> written(todo.size(), 0);
  const auto write = [&](int k) {
    CReportList quiet;
    Lock state(m_stateLock);
    MosaicTile& t = m_tiles[size_t(todo[size_t(k)])];
    if (!WritableNow(t)) return true;
    CTileClaim claim(t);
    // Modified again after its write (a holder's edit): the save writes
    // it again in turn.
    written[size_t(k)] = SaveTileLocked(t, true) && !t.IsModified();
    return true;
  };
  std::vector<bool> out;
  if (!RunOnTileRunner(int(todo.size()), 0, write)) return out;
  out.assign(size_t(m_tileCount), false);
  for (size_t k = 0; k < todo.size(); ++k)
    if (todo[k] < m_tileCount) out[size_t(todo[k])] = written[k] != 0;
  return out;
}

bool CMosaicMap::RewriteTileOnScale(int index) {
  Lock state(m_stateLock);
  MosaicTile& t = m_tiles[size_t(index)];
  const int32_t s = t.GetState();
  if (s == MOSAIC_TILE_FREE) return true;
  // Read as a fill, without the state lock, beside the other threads'.
  if (s == MOSAIC_TILE_SAVED && !LoadTileLocked(t, true)) return false;
  if (t.GetState() != MOSAIC_TILE_LOADED) return true;
  t.modified.store(true, std::memory_order_release);
  CTileClaim claim(t);
  return SaveTileLocked(t, true);
}

// The caller holds the state lock and a claim on the tile, so no pixel
// access runs on it while it is written and closed.
bool CMosaicMap::SaveTileLocked(MosaicTile& t, bool mayDrop) {
  // Another thread's fill or write-back of the tile: this save follows it
  // (a write-back's failure is its writer's; the tile stays as it was).
  while (t.filling && !IsOwnFill(t)) AwaitFill(t);
  const bool unlocked = mayDrop && MayDropStateLock();
  Lock io(m_ioLock);
  CVar* formatVar = GetFormat();
  if (!formatVar) {
    ReportError("CMosaicMap::SaveTile error\r\n - handle to file config var is NULL");
    return false;
  }
  const int32_t s = t.GetState();
  if (s == MOSAIC_TILE_SAVED) {
    WriteLogStr(StrFormat("CMosaicMap::SaveTile warning:\r\n - map state of x%dy%d was 'SAVED' (%d); aborting save",
                          t.x, t.y, s));
    return true;
  }
  if (s != MOSAIC_TILE_LOADED) {
    ReportErrorF("CMosaicMap::SaveTile error:\r\n - map state of x%dy%d is not 'SAVED' (%d)", t.x, t.y, s);
    return false;
  }
  if (!t.IsModified() && t.lockCount == 0) {
    if (!CloseTileLocked(t)) {
      ReportErrorF("CMosaicMap::SaveTile error:\r\n - CloseTile failed for tile x%dy%d in map %s", t.x, t.y,
                   GetMapName() ? GetMapName() : "");
      return false;
    }
    if (t.onDisk) SetState(t, MOSAIC_TILE_SAVED);
    return true;
  }
  if (!GetMapFileExt()) {
    ReportError("CMosaicMap::SaveTile error\r\n - file extension is null");
    return false;
  }
  CSubMap* buffer = nullptr;
  if (!m_pool.GetTileHandle(t.slot.load(std::memory_order_relaxed), &buffer)) {
    ReportErrorF(
        "CMosaicMap::SaveTile error\r\n - cannot get SubMap handle from MemTable for tile (%d,%d) "
        "in map %s",
        t.x, t.y, GetMapName() ? GetMapName() : "");
    return false;
  }
  if (buffer->GetWidth() != m_tileSize || buffer->GetHeight() != m_tileSize) {
    ReportError("CMosaicMap::SaveTile error\r\n - SubMapSize isn't correct");
    return false;
  }
  CFileConfig* cfg = formatVar->As<CFileConfig>();
  if (!cfg) {
    ReportError("MosaicMap::SaveTile error:\r\n - cannot get config data");
    return false;
  }
  if (!cfg->IsPluginFormat) {
    ReportError("CMosaicMap::SaveTile error\r\n - unrecognised file extension");
    return false;
  }
  std::string name;
  if (!GetTileNameEx(t.x, FileRow(t.y, cfg), name, cfg->FileExt.c_str(), m_path.c_str())) {
    ReportError("CMosaicMap::SaveTile error:\r\n - Cannot get tile name");
    return false;
  }
  bool ok;
  VoidKeptRange();
  {
    CTileHold hold(this, t, &CMosaicMap::AddLockCount);
    CVar mapVar;
    if (unlocked) {
      // The write without the state lock (nor the input/output lock, which
      // is only ever taken under it): the tile counts as filling, so that
      // every thread that wants it waits, and the caller's claim keeps
      // pixel accesses off. Nothing writes the tile meanwhile.
      t.filling = true;
      ++m_fills;
      t_ownFills.push_back(&t);
      const int depth = m_stateLock.Depth();
      m_ioLock.unlock();
      for (int i = 0; i < depth; ++i) m_stateLock.unlock();
      try {
        if (m_fillHook) m_fillHook(TileIndex(t));
        ok = MakeTempMapVar(mapVar, m_owner) && cfg->SaveTileFile(&mapVar, &t, name.c_str(), formatVar);
      } catch (...) {
        ok = false;
      }
      for (int i = 0; i < depth; ++i) m_stateLock.lock();
      m_ioLock.lock();
      EndFill(t, true, std::string());
    } else {
      ok = MakeTempMapVar(mapVar, m_owner) && cfg->SaveTileFile(&mapVar, &t, name.c_str(), formatVar);
    }
  }
  if (!ok) {
    ReportError("CMosaicMap::SaveTile error\r\n - call to format-specific SaveTile failed");
    return false;
  }
  t.onDisk = true;
  t.modified.store(false, std::memory_order_release);
  if (t.lockCount > 0) {
    WriteLogStr(
        StrFormat("CMosaicMap::SaveTile warning:\r\n - tile x%dy%d was locked, so it won't be closed. Will "
                  "now return true...",
                  t.x, t.y));
    return true;
  }
  if (m_mapType != MAPTYPE_HF) {
    if (!CloseTileLocked(t))
      WriteLogStr(StrFormat("CMosaicMap::SaveTile error:\r\n - call to CloseTile failed for tile x%dy%d in map %s", t.x,
                            t.y, GetMapName() ? GetMapName() : ""));
    else
      SetState(t, MOSAIC_TILE_SAVED);
  }
  return true;
}

// ---- Pixels -------------------------------------------------------------------------------

bool CMosaicMap::PixelSlow(bool write, int x, int y, void* buf) {
  const char* op = write ? "CMosaicMap::SetPixel error" : "CMosaicMap::GetPixel error";
  const int ts = m_tileSize;
  const int tx = ts > 0 && x >= 0 ? x / ts : -1, ty = ts > 0 && y >= 0 ? y / ts : -1;
  if (tx < 0 || ty < 0 || tx >= m_tilesX || ty >= m_tilesY) {
    ReportErrorF("%s\r\n - cannot access sub-map %d,%d to get pixel %d,%d", op, tx, ty, x, y);
    return false;
  }
  // The state lock keeps the tile in memory for the access.
  Lock state(m_stateLock);
  MosaicTile& t = m_tiles[size_t(tx + ty * m_tilesX)];
  if ((t.GetState() != MOSAIC_TILE_LOADED || t.filling) && !PrepareTile(tx, ty)) {
    ReportErrorF("%s\r\n - cannot prepare tile", op);
    return false;
  }
  const int slot = t.slot.load(std::memory_order_relaxed);
  uint8_t* base = slot >= 0 ? m_pool.SlotData(slot) : nullptr;
  if (!base) {
    ReportErrorF(
        "%s\r\n - cannot get SubMap handle from MemTable for map '%s'\r\n - tile %d,%d\r\n - pixel "
        "%d,%d\r\n - tile size %d",
        op, GetMapName() ? GetMapName() : "", tx, ty, x, y, ts);
    return false;
  }
  uint8_t* p = base + (size_t(y - ty * ts) * size_t(ts) + size_t(x - tx * ts)) * size_t(m_pixelSize);
  if (write) {
    MarkWritten(t);
    std::memcpy(p, buf, size_t(m_pixelSize));
  } else {
    std::memcpy(buf, p, size_t(m_pixelSize));
  }
  return true;
}

bool CMosaicMap::GetPixelSlow(int x, int y, void* out) { return PixelSlow(false, x, y, out); }
bool CMosaicMap::SetPixelSlow(int x, int y, const void* in) { return PixelSlow(true, x, y, const_cast<void*>(in)); }

uint8_t* CMosaicMap::HoldTile(int tx, int ty, bool write) {
  if (tx >= 0 && ty >= 0 && tx < m_tilesX && ty < m_tilesY) {
    MosaicTile& t = m_tiles[size_t(tx) + size_t(ty) * size_t(m_tilesX)];
    SOwnHold* own = FindOwnHold(&t);
    // Held by this thread's own lock: prepared, and neither evicted nor
    // closed until that lock ends.
    if (own && own->locks > 0 && own->serial == m_holdSerial.load(std::memory_order_acquire)) {
      const int slot = t.slot.load(std::memory_order_acquire);
      uint8_t* base = slot >= 0 && t.GetState() == MOSAIC_TILE_LOADED ? m_pool.SlotData(slot) : nullptr;
      if (base) {
        ++own->spans;
        if (write) MarkWritten(t);
        return base;
      }
    }
  }
  Lock state(m_stateLock);
  if (!SetTileLock(tx, ty, true)) return nullptr;
  MosaicTile& t = m_tiles[size_t(tx) + size_t(ty) * size_t(m_tilesX)];
  const int slot = t.slot.load(std::memory_order_relaxed);
  uint8_t* base = slot >= 0 ? m_pool.SlotData(slot) : nullptr;
  if (!base) {
    ReportErrorF("CMosaicMap::HoldTile error:\r\n - no pixels for tile x%dy%d in map %s", tx, ty,
                 GetMapName() ? GetMapName() : "");
    SetTileLock(tx, ty, false);
    return nullptr;
  }
  if (write) MarkWritten(t);
  return base;
}

void CMosaicMap::ReleaseTile(int tx, int ty) {
  if (tx >= 0 && ty >= 0 && tx < m_tilesX && ty < m_tilesY) {
    SOwnHold* own = FindOwnHold(&m_tiles[size_t(tx) + size_t(ty) * size_t(m_tilesX)]);
    if (own && own->spans > 0) {
      --own->spans;
      return;
    }
  }
  SetTileLock(tx, ty, false);
}

bool CMosaicMap::GetPixelByIndex(int64_t index, void* out) {
  if (m_width <= 0 || index < 0) return false;
  return GetPixel(int(index % m_width), int(index / m_width), out);
}

bool CMosaicMap::IsEmpty() {
  if (GetPixelCount() <= 0) return true;
  Lock state(m_stateLock);
  bool error = false;
  for (int i = 0; i < m_tileCount && !error; ++i) {
    MosaicTile& t = m_tiles[size_t(i)];
    if (t.GetState() == MOSAIC_TILE_FREE) continue;
    if (t.GetState() == MOSAIC_TILE_SAVED && !LoadTileLocked(t)) {
      ReportError("CMosaicMap:::IsEmpty error\r\n - LoadTile failed");
      error = true;
      break;
    }
    CSubMap* buffer = nullptr;
    if (!m_pool.GetTileHandle(t.slot.load(std::memory_order_relaxed), &buffer)) {
      ReportError("CMosaicMap::IsEmpty error:\r\n - cannot get SubMap handle from MemTable");
      error = true;
      continue;
    }
    const uint8_t* p = static_cast<const uint8_t*>(buffer->GetDataPtr());
    if (std::any_of(p, p + m_tileBytes, [](uint8_t b) { return b != 0; })) return false;
  }
  return !error;
}

// ---- Ranges and scale -----------------------------------------------------------------------

bool CMosaicMap::GetGlobalMinMax(float* pMin, float* pMax) const {
  if (!HasUnifiedScale()) return false;
  if (pMin) *pMin = m_globalMin;
  if (pMax) *pMax = m_globalMax;
  return true;
}

void CMosaicMap::SetGlobalMinMax(float mn, float mx) {
  m_globalMin = mn;
  m_globalMax = mx;
  m_unified.store(true, std::memory_order_release);
}

bool CMosaicMap::GetTileMinMaxAlt(int tx, int ty, float* pMin, float* pMax, bool useGlobal) {
  if (m_mapType != MAPTYPE_DM && m_mapType != MAPTYPE_HF && m_mapType != MAPTYPE_WM && m_mapType != MAPTYPE_AuxWM) {
    ReportError("CMosaicMap::GetTileMinMaxAlt error:\r\n - incorrect map type");
    return false;
  }
  if (useGlobal && GetGlobalMinMax(pMin, pMax)) return true;
  Lock state(m_stateLock);
  if (tx < 0 || ty < 0 || tx >= m_tilesX || ty >= m_tilesY) {
    ReportErrorF("CMosaicMap::GetTileMinMaxAlt error\n - cannot get pointer to mosaic map (%d, %d)", tx, ty);
    return false;
  }
  MosaicTile& t = m_tiles[size_t(tx + ty * m_tilesX)];
  if (t.GetState() == MOSAIC_TILE_FREE) return true;
  if (t.GetState() == MOSAIC_TILE_SAVED && !LoadTileLocked(t)) return true;
  CSubMap* buffer = nullptr;
  if (!m_pool.GetTileHandle(t.slot.load(std::memory_order_relaxed), &buffer)) {
    ReportError("CMosaicMap::GetTileMinMaxAlt error error\n - cannot get SubMap handle from MemTable");
    return false;
  }
  // The whole buffer: a format stores the whole tile on this range.
  const uint8_t* p = static_cast<const uint8_t*>(buffer->GetDataPtr());
  const int64_t n = int64_t(m_tileSize) * m_tileSize;
  for (int64_t i = 0; i < n; ++i, p += m_pixelSize) {
    float v;
    if (m_mapType == MAPTYPE_DM) {
      int16_t a;
      std::memcpy(&a, p, 2);
      v = a;
    } else if (m_mapType == MAPTYPE_HF) {
      std::memcpy(&v, p, 4);
    } else {
      std::memcpy(&v, p + 4, 4);
    }
    if (i == 0) {
      *pMin = *pMax = v;
    } else {
      if (v < *pMin) *pMin = v;
      if (v > *pMax) *pMax = v;
    }
  }
  return true;
}

namespace {

// The running range of the scan: the first value opens it, a later one
// moves the minimum when below it, else the maximum when above it.
struct SRangeScan {
  bool any = false;
  float mn = 0.0f, mx = 0.0f;

  void Take(float v) {
    if (!any) {
      mn = mx = v;
      any = true;
    } else if (v < mn) {
      mn = v;
    } else if (v > mx) {
      mx = v;
    }
  }
  // Take over a row of floats, in lanes: once open (mn <= mx, or both NaN)
  // the minimum and maximum move independently, so each lane keeps its
  // own and the lanes merge in order. Equal values have equal bits except
  // 0 and -0, of which the scan keeps the first seen: where lanes disagree
  // on the sign of a zero extreme the row is taken again value by value.
  void TakeRow(const float* p, int n) {
    constexpr int kLanes = 8;
    int i = 0;
    if (!any && n > 0) Take(p[i++]);
    if (n - i < 2 * kLanes) {
      for (; i < n; ++i) Take(p[i]);
      return;
    }
    // Two vectors of four lanes: lane j takes p[i + j].
    v4f lo4[2], hi4[2];
    for (int h = 0; h < 2; ++h) {
      lo4[h] = v4f{mn, mn, mn, mn};
      hi4[h] = v4f{mx, mx, mx, mx};
    }
    const int start = i;
    for (; i + kLanes <= n; i += kLanes)
      for (int h = 0; h < 2; ++h) {
        v4f v;
        std::memcpy(&v, p + i + 4 * h, sizeof v);
        lo4[h] = v < lo4[h] ? v : lo4[h];
        hi4[h] = v > hi4[h] ? v : hi4[h];
      }
    float lo[kLanes], hi[kLanes];
    std::memcpy(lo, lo4, sizeof lo);
    std::memcpy(hi, hi4, sizeof hi);
    float nmn = mn, nmx = mx;
    for (int j = 0; j < kLanes; ++j) {
      nmn = lo[j] < nmn ? lo[j] : nmn;
      nmx = hi[j] > nmx ? hi[j] : nmx;
    }
    auto zeroSignsAgree = [](const float* lanes, float extreme) {
      if (extreme != 0.0f) return true;
      for (int j = 0; j < kLanes; ++j)
        if (lanes[j] == 0.0f && std::signbit(lanes[j]) != std::signbit(extreme)) return false;
      return true;
    };
    if (!zeroSignsAgree(lo, nmn) || !zeroSignsAgree(hi, nmx)) {
      for (int k = start; k < n; ++k) Take(p[k]);
      return;
    }
    mn = nmn;
    mx = nmx;
    for (; i < n; ++i) Take(p[i]);
  }
};

}  // namespace

// The range over every pixel inside the map: stored tiles are read (and put
// back when the scan alone brought them in), tiles never written count as
// zero. A tile that cannot be read fails the scan.
bool CMosaicMap::UnifyMosaicScale_HF(float* pMin, float* pMax) {
  if (!pMin || !pMax || m_tileCount <= 0) return false;
  Lock state(m_stateLock);
  // Nothing written since the last scan: its range stands, and no tile is
  // read back from its file for it (a save of a mosaic the step left alone).
  if (m_range.load(std::memory_order_acquire) == kRangeKept) {
    *pMin = m_keptMin;
    *pMax = m_keptMax;
    return true;
  }
  m_range.store(kRangeScanning, std::memory_order_relaxed);
  SRangeScan scan;
  const int offset = (m_mapType == MAPTYPE_WM || m_mapType == MAPTYPE_AuxWM) ? 4 : 0;
  const bool plainFloats = m_mapType != MAPTYPE_DM && offset == 0 && m_pixelSize == 4;
  for (int i = 0; i < m_tileCount; ++i) {
    MosaicTile& t = m_tiles[size_t(i)];
    if (t.GetState() == MOSAIC_TILE_FREE) {
      scan.Take(0.0f);
      continue;
    }
    const bool wasSaved = t.GetState() == MOSAIC_TILE_SAVED;
    if (wasSaved && !LoadTileLocked(t)) return false;
    const int slot = t.slot.load(std::memory_order_relaxed);
    const uint8_t* base = slot >= 0 ? m_pool.SlotData(slot) : nullptr;
    if (!base) return false;
    const int w = std::min(m_tileSize, m_width - t.x * m_tileSize);
    const int h = std::min(m_tileSize, m_height - t.y * m_tileSize);
    for (int y = 0; y < h; ++y) {
      const uint8_t* p = base + size_t(y) * size_t(m_tileSize) * size_t(m_pixelSize);
      if (plainFloats) {
        scan.TakeRow(reinterpret_cast<const float*>(p), w);
        continue;
      }
      for (int x = 0; x < w; ++x, p += m_pixelSize) {
        if (m_mapType == MAPTYPE_DM) {
          int16_t a;
          std::memcpy(&a, p, 2);
          scan.Take(float(a));
        } else {
          float v;
          std::memcpy(&v, p + offset, 4);
          scan.Take(v);
        }
      }
    }
    if (wasSaved && !t.IsModified() && t.lockCount == 0) {
      CTileClaim claim(t);
      SaveTileLocked(t);
    }
  }
  *pMin = scan.mn;
  *pMax = scan.mx;
  // Kept only where nothing was written or saved during the scan (its
  // mark stands) and no holder could still be writing a tile: new holds
  // take the state lock held here, and mark their writes after it.
  bool held = false;
  for (int i = 0; i < m_tileCount && !held; ++i) held = m_tiles[size_t(i)].lockCount > 0;
  if (scan.any && !held) {
    m_keptMin = scan.mn;  // read under the state lock only
    m_keptMax = scan.mx;
    uint8_t scanning = kRangeScanning;
    m_range.compare_exchange_strong(scanning, kRangeKept);
  }
  return scan.any;
}

bool CMosaicMap::WM_UnifyMosaicScale(float mn, float mx) {
  if (HasUnifiedScale() && mn == m_globalMin && mx == m_globalMax) return true;
  SetGlobalMinMax(mn, mx);
  Lock state(m_stateLock);
  WaitForFills();
  CCalcProgress_dlg prog;
  CProgressDlgScope shown(prog, "Saving mosaic maps", m_tileCount);
  bool ok = true;
  // The tiles side by side on the tile runner, when it takes them: each is
  // read and written on its own, and the messages come in tile order. As
  // many threads as the cache holds tiles beside one another's.
  std::vector<uint8_t> failed(size_t(m_tileCount), 0);
  if (RunOnTileRunner(m_tileCount, std::max(1, m_cacheSize - 1), [&](int i) {
        failed[size_t(i)] = RewriteTileOnScale(i) ? 0 : 1;
        return true;
      })) {
    prog.SetProgress(m_tileCount - 1);
    ok = std::find(failed.begin(), failed.end(), uint8_t(1)) == failed.end();
    if (!SaveMosaicMaster()) ok = false;
    return ok;
  }
  for (int i = 0; i < m_tileCount; ++i) {
    prog.SetProgress(i);
    MosaicTile& t = m_tiles[size_t(i)];
    const int32_t s = t.GetState();
    if (s == MOSAIC_TILE_FREE) continue;
    if (s == MOSAIC_TILE_SAVED && !LoadTile(i)) {
      ok = false;
      continue;
    }
    t.modified.store(true, std::memory_order_release);
    if (!SaveTile(i)) ok = false;
  }
  if (!SaveMosaicMaster()) ok = false;
  return ok;
}

bool CMosaicMap::SetHorizScale(float scale) {
  if (!(scale > 0.0f)) {
    ReportError("CMosaicMap::SetHorizScale error:\r\n - invalid scale argument");
    return false;
  }
  static const char* const kScaledExts[] = {"HFF", "HFZ", "HF2", "HF2.GZ", "TER", "WMF"};
  const char* ext = GetFormatConfig() ? GetFormatConfig()->FileExt.c_str() : "";
  bool rewrite = false;
  for (const char* e : kScaledExts) rewrite = rewrite || strcasecmp(e, ext) == 0;
  bool ok = true;
  // A fill in flight may read the scale (a format plug-in's header).
  Lock state(m_stateLock);
  WaitForFills();
  if (rewrite && GetPixelCount() > 0) {
    for (int i = 0; i < m_tileCount; ++i) {
      MosaicTile& t = m_tiles[size_t(i)];
      if (t.GetState() == MOSAIC_TILE_FREE) continue;
      if (t.GetState() == MOSAIC_TILE_SAVED) {
        if (!LoadTile(i)) {
          ok = false;
          continue;
        }
      }
      const float old = m_scale;
      m_scale = scale;
      t.modified.store(true, std::memory_order_release);
      if (!SaveTile(i)) ok = false;
      m_scale = old;
    }
  }
  m_scale = scale;
  if (!SaveMosaicMaster()) ok = false;
  return ok;
}

}  // namespace vorn
