/*
 * Supplies the machinery that the derived-map calculations share: cutting an area into tiles,
 * building and running a job over them, and reading a tile's record on the worker. A calculation
 * calls CTileJob::Begin, adds a record for each tile and then calls Run, which decides whether the
 * tiles may run side by side and in which order they best use the mosaic caches. The tile function
 * unpacks its record through CTileWork and walks its area in progress cells. The records share the
 * job's counters, so progress, throttling and aborting work across all its tiles.
 */
#include "calc/derived/TileJobs.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "calc/CalcFrame.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/progress/CalcContext.h"
#include "extensions/registry/QevFunc.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "project/MapGroup.h"
#include "maps/WrapperTable.h"

namespace vorn {

// A mosaic keeps its own tile size, so that one job tile covers one stored tile. A flat map gets
// the side of a square holding a sixteenth of its pixels: 1024 x 1024 gives 256 and thus 16 tiles.
// Tiny maps end at a side of 1.
int TileSide(int64_t pixelCount, int mosaicTileSize) {
  if (mosaicTileSize > 0) return mosaicTileSize;
  int64_t n = pixelCount / 16;
  if (n < 1) n = 1;
  int64_t s = int64_t(std::sqrt(double(n)));
  while (s * s > n) --s;  // floor, whatever the rounding of sqrt
  while ((s + 1) * (s + 1) <= n) ++s;
  return int(std::max<int64_t>(s, 1));
}

int TileSideFor(const CMapWrap& out) {
  // The -1 stands for no mosaic and makes TileSide work from the pixel count.
  return TileSide(out.GetPixelCount(), out.GetMosaicFlag() ? out.GetMosaicTileSize() : -1);
}

// Coordinates are inclusive. An empty or negative rectangle gives no tiles, and a side below 1
// counts as 1.
std::vector<STileRect> CutTiles(int s, int X1, int Y1, int X2, int Y2) {
  std::vector<STileRect> tiles;
  if (s < 1) s = 1;
  if (X2 < X1 || Y2 < Y1 || X1 < 0 || Y1 < 0) return tiles;
  for (int j = Y1 / s; j <= Y2 / s; ++j) {
    for (int i = X1 / s; i <= X2 / s; ++i) {
      STileRect r;
      r.x1 = std::max(X1, i * s);
      r.y1 = std::max(Y1, j * s);
      // Measured from the tile's own start, not from the grid line. With s = 100 and an area from
      // 50 to 250 the columns are 50 to 149, 100 to 199 and 200 to 250, so the first two overlap.
      // The sum is made in 64 bits so that it cannot pass the int range.
      r.x2 = int(std::min<int64_t>(X2, int64_t(r.x1) + s - 1));
      r.y2 = int(std::min<int64_t>(Y2, int64_t(r.y1) + s - 1));
      tiles.push_back(r);
    }
  }
  return tiles;
}

// Takes its own copy because it sorts. In order of x1, the inner loop can stop at the first tile
// that starts beyond the right edge of tile i, as no later one starts further left. Edges are
// inclusive, so sharing one pixel row or column counts as overlap.
bool TilesDisjoint(std::vector<STileRect> tiles) {
  std::sort(tiles.begin(), tiles.end(), [](const STileRect& a, const STileRect& b) { return a.x1 < b.x1; });
  for (size_t i = 0; i < tiles.size(); ++i)
    for (size_t j = i + 1; j < tiles.size() && tiles[j].x1 <= tiles[i].x2; ++j)
      if (tiles[j].y1 <= tiles[i].y2 && tiles[i].y1 <= tiles[j].y2) return false;
  return true;
}

std::vector<STileRect> PoolBands(const std::vector<STileRect>& tiles, int cellSide, int bands) {
  cellSide = std::max(cellSide, 1);
  std::vector<STileRect> out;
  for (const STileRect& t : tiles) {
    // The band height is a whole number of cell rows, at least one. A tile of 256 rows with a cell
    // side of 32 and 4 bands gets 64 rows a band.
    const int rows = cellSide * std::max(1, (t.y2 - t.y1 + 1) / std::max(bands, 1) / cellSide);
    for (int y = t.y1; y <= t.y2;) {
      // Cuts fall on multiples of the band height counted from the top of the map, so no band ends
      // inside a progress cell. A tile starting at row 100 with bands of 64 has a short first
      // band, 100 to 127.
      const int next = int(std::min<int64_t>(int64_t(t.y2) + 1, (int64_t(y) / rows + 1) * rows));
      out.push_back({t.x1, y, t.x2, next - 1});
      y = next;
    }
  }
  return out;
}

std::vector<STileRect> PooledTiles(const CMapWrap& out, std::vector<STileRect> tiles, int cellSide) {
  constexpr int kBandsPerTile = 4;
  // A mosaic's tiles stay whole, and with a single worker there is nothing to gain from smaller
  // items.
  if (out.GetMosaicFlag() || CWorkerPool::Shared().Size() <= 1) return tiles;
  return PoolBands(tiles, cellSide, kBandsPerTile);
}

namespace {
// The tiles of a mosaic (indexes into its grid) under each item's
// rectangle grown by margin; with a rim, also those under the four bands
// of rim pixels along its sides.
std::vector<std::vector<int>> ItemTiles(const std::vector<STileRect>& items, const CMapWrap& m, int margin,
                                        int rim = 0) {
  const int side = std::max(m.GetMosaicTileSize(), 1), tx = m.GetMosaicTilesX(), ty = m.GetMosaicTilesY();
  std::vector<std::vector<int>> out(items.size());
  auto add = [&](std::vector<int>& to, int64_t ax1, int64_t ay1, int64_t ax2, int64_t ay2, bool band) {
    // Positions are clamped to the map before the division, so a margin reaching over the border
    // counts the border tile instead of one that does not exist.
    const int x1 = int(std::clamp<int64_t>(ax1, 0, m.GetWidth() - 1)) / side;
    const int x2 = int(std::clamp<int64_t>(ax2, 0, m.GetWidth() - 1)) / side;
    const int y1 = int(std::clamp<int64_t>(ay1, 0, m.GetHeight() - 1)) / side;
    const int y2 = int(std::clamp<int64_t>(ay2, 0, m.GetHeight() - 1)) / side;
    // Tile numbers run row by row: column 2 of row 1 in a grid 5 wide is 7. Within one rectangle
    // no number repeats, so only the bands, which can touch tiles already listed, search first.
    for (int y = y1; y <= std::min(y2, ty - 1); ++y)
      for (int x = x1; x <= std::min(x2, tx - 1); ++x)
        if (!band || std::find(to.begin(), to.end(), x + y * tx) == to.end()) to.push_back(x + y * tx);
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const STileRect& r = items[i];
    const int64_t x1 = int64_t(r.x1) - margin, x2 = int64_t(r.x2) + margin;
    const int64_t y1 = int64_t(r.y1) - margin, y2 = int64_t(r.y2) + margin;
    // The held tiles come before the rim's, and LoadsInOrder replays the reads in this sequence.
    add(out[i], x1, y1, x2, y2, false);
    if (rim <= 0) continue;
    // A band wholly off the map reads nothing.
    if (y1 > 0) add(out[i], x1, y1 - rim, x2, y1 - 1, true);
    if (y2 < m.GetHeight() - 1) add(out[i], x1, y2 + 1, x2, y2 + rim, true);
    if (x1 > 0) add(out[i], x1 - rim, y1, x1 - 1, y2, true);
    if (x2 < m.GetWidth() - 1) add(out[i], x2 + 1, y1, x2 + rim, y2, true);
  }
  return out;
}

// Whether every k consecutive items of the order read at most cache tiles.
bool WindowsFit(const std::vector<int>& order, const std::vector<std::vector<int>>& tiles, int tileCount, int cache,
                int k) {
  // A sliding window: uses counts how many items in it need each tile, and distinct counts the
  // tiles in use. Items needing {0,1}, {1,2} and {2,3} fit a cache of 3 for k = 2, but for k = 3
  // they need 4 tiles.
  std::vector<int> uses(size_t(std::max(tileCount, 1)), 0);
  int distinct = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    for (int t : tiles[size_t(order[i])])
      if (uses[size_t(t)]++ == 0) ++distinct;
    // The item that left the window is taken out before the test, so the test sees at most k
    // items.
    if (i >= size_t(k))
      for (int t : tiles[size_t(order[i - size_t(k)])])
        if (--uses[size_t(t)] == 0) --distinct;
    if (distinct > cache) return false;
  }
  return true;
}

// The tiles an order loads when its items read theirs one after another
// through a cache of the given size that evicts the tile read least
// recently (the mosaic cache's own rule).
int64_t LoadsInOrder(const std::vector<int>& order, const std::vector<std::vector<int>>& tiles, int tileCount,
                     int cache) {
  // Holds the time of each tile's last read, or -1 while it is not cached. For a cache of 2 and
  // reads 0, 1, 0, 2, 1, tile 2 pushes out tile 1, which has to be loaded again: 4 loads.
  std::vector<int64_t> lastRead(size_t(std::max(tileCount, 1)), -1);
  std::set<std::pair<int64_t, int>> cached;  // by last read
  int64_t loads = 0, clock = 0;
  for (int i : order) {
    for (int t : tiles[size_t(i)]) {
      int64_t& last = lastRead[size_t(t)];
      if (last >= 0) {
        // The entry is taken out and inserted again with the new time, because the set is ordered
        // by time and its first element must remain the one to evict.
        cached.erase({last, t});
      } else {
        ++loads;
        if (int(cached.size()) >= cache) {
          lastRead[size_t(cached.begin()->second)] = -1;
          cached.erase(cached.begin());
        }
      }
      last = clock++;
      cached.insert({last, t});
    }
  }
  return loads;
}
}  // namespace

// Finds an order of the items, and a number of workers, for which the tiles needed at once fit
// each mosaic source's cache. Flat maps and mosaics without a cache play no part; if no source is
// left, or there is one worker or item, the result is an empty feed.
SPoolFeed CacheFeed(const std::vector<STileRect>& items, const std::vector<SFeedSource>& sources, int poolSize) {
  struct SFed {
    const CMapWrap* map;
    std::vector<std::vector<int>> held, read;  // read: held and rim (empty without one)
  };
  std::vector<SFed> fed;
  bool rims = false;
  for (const SFeedSource& s : sources)
    if (s.map && s.map->GetMosaicFlag() && s.map->GetMosaicCacheSize() >= 1 && s.map->GetMosaicTilesX() > 0) {
      fed.push_back({s.map, ItemTiles(items, *s.map, s.margin), {}});
      if (s.rim > 0) fed.back().read = ItemTiles(items, *s.map, s.margin, s.rim), rims = true;
    }
  if (poolSize <= 1 || items.size() <= 1 || fed.empty()) return {};
  auto tileCount = [](const CMapWrap& m) { return m.GetMosaicTilesX() * m.GetMosaicTilesY(); };
  // Raises the number of workers for as long as every source's cache holds the tiles of that many
  // consecutive items. It starts at 1, so even an item too big for the cache is still given to one
  // worker.
  auto workersFor = [&](const std::vector<int>& order) {
    int k = 1;
    while (k < poolSize && k < int(order.size())) {
      bool fits = true;
      for (const SFed& f : fed)
        fits = fits && WindowsFit(order, f.held, tileCount(*f.map), f.map->GetMosaicCacheSize(), k + 1);
      if (!fits) break;
      ++k;
    }
    return k;
  };
  struct SChoice {
    SPoolFeed feed;
    int64_t loads = 0;  // counted only with rims
  };
  auto choice = [&](std::vector<int> order) {
    // Both figures are taken from the order before it is moved into the result.
    SChoice c{{{}, workersFor(order)}, 0};
    if (rims)
      for (const SFed& f : fed)
        c.loads +=
            LoadsInOrder(order, f.read.empty() ? f.held : f.read, tileCount(*f.map), f.map->GetMosaicCacheSize());
    c.feed.order = std::move(order);
    return c;
  };
  std::vector<int> own(items.size());
  for (size_t i = 0; i < own.size(); ++i) own[i] = int(i);
  // The order given is the starting point, so another has to be strictly better to replace it.
  SChoice best = choice(own);
  const CMapWrap& first = *fed.front().map;
  const int side = std::max(first.GetMosaicTileSize(), 1);
  // Wider strips first: of two feeding as many workers the wider reads
  // each tile fewer times. The strips go down and up in turn. With rims
  // every order is weighed: a neighbour read before the item holding it
  // comes is loaded again unless it stays cached meanwhile, so of the
  // orders feeding as many workers the one loading the fewest tiles goes.
  for (int w = first.GetMosaicTilesX() - 1; w >= 1 && (rims || best.feed.workers < poolSize); --w) {
    std::vector<int> order = own;
    // The strip an item belongs to is taken from its left edge: with tiles of 256 and strips 2
    // tiles wide, x1 = 1100 lies in tile column 4 and so in strip 2.
    auto strip = [&](int i) { return items[size_t(i)].x1 / side / w; };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const STileRect &ra = items[size_t(a)], &rb = items[size_t(b)];
      if (strip(a) != strip(b)) return strip(a) < strip(b);
      // Every other strip upwards: the next strip starts beside the last
      // rows of the one before.
      if (ra.y1 != rb.y1) return (ra.y1 < rb.y1) != (strip(a) % 2 == 1);
      return ra.x1 < rb.x1;
    });
    SChoice c = choice(std::move(order));
    // More workers win outright and loads only break a tie. Without rims the loads are all 0, so a
    // tie keeps the order found earlier.
    if (c.feed.workers > best.feed.workers || (c.feed.workers == best.feed.workers && c.loads < best.loads))
      best = std::move(c);
  }
  // An order that feeds the whole pool is returned with workers at 0, and one that equals the
  // given order with an empty list.
  if (best.feed.workers >= poolSize) best.feed.workers = 0;
  if (best.feed.order == own) best.feed.order.clear();
  // best.feed is a member, which a plain return would copy; the move hands its order over instead.
  return std::move(best.feed);
}

// A cell is never larger than its tile: a tile side of 256 gives 32, a side of 7 gives 7.
int ProgressCellSide(int s) { return std::clamp(s, 1, 32); }

int LightCellSide(int s, int width, int height) {
  // Small maps (s < 4) have no cell side of their own: 1.
  int c = std::max(s / 4, 1);
  while (int64_t(GridCells(width, c)) * GridCells(height, c) > 16384 && c < s) c = std::min(c * 2, s);
  // Doubling ends once the grid has at most 16384 cells or the cell is as large as the tile. For s
  // = 64 on 8192 x 8192 the side goes from 16 to 32 to 64, where 128 x 128 cells just meet the
  // limit.
  return c;
}

// ---- CTileJob ----

CTileJob::CTileJob() { m_counters.sleepMax = 1024; }

// Sets up the argument list with the function handle and an empty TileList. It has to succeed
// before AddTile, which finds no list otherwise, and the function must already be registered under
// the given name.
ETileJobBuild CTileJob::Begin(const char* tileFnName) {
  if (!m_args.Create(VarID_varlist, "Args")) return ETileJobBuild::kArgs;
  CVarList* args = m_args.As<CVarList>();
  CQevFunc* fn = nullptr;
  if (!CQevRegistry::GetQevFunc(tileFnName, &fn) || !fn) return ETileJobBuild::kLookup;
  if (!args->AddData(VarID_QevFunc, "hTileFn", fn)) return ETileJobBuild::kFnHandle;
  if (!args->Create(VarID_varlist, "TileList")) return ETileJobBuild::kList;
  return ETileJobBuild::kOk;
}

CVarList* CTileJob::TileList() const {
  CVarList* args = m_args.As<CVarList>();
  return args ? args->FindData<CVarList>("TileList") : nullptr;
}

// Builds the record that CTileWork later reads: the area, the caller's own items through fill, the
// progress items and the state flag. A progress map is required, since AttachMap refuses null.
// After a false return the half-filled record is still in the list, so the caller has to give up
// the job.
bool CTileJob::AddTile(const STileRect& r, CMapWrap* progMap, const FillFn& fill) {
  CVarList* list = TileList();
  CVarList* info = nullptr;
  if (!list || !list->CreateData(VarID_varlist, "", &info) || !info) return false;
  if (!info->SetValueA<int32_t>("area.x1", r.x1) || !info->SetValueA<int32_t>("area.x2", r.x2) ||
      !info->SetValueA<int32_t>("area.y1", r.y1) || !info->SetValueA<int32_t>("area.y2", r.y2))
    return false;
  if (fill && !fill(*info)) return false;
  if (!AttachMap(*info, "prog.hProgMap", progMap)) return false;
  if (!m_counters.WriteToRecord(*info)) return false;
  if (!info->SetValueA<int32_t>("TileStateFlag", kTilePending)) return false;
  // Noted only once the record is complete; Run judges overlap and cache use from these
  // rectangles, so they must match the tile list in number and order.
  m_rects.push_back(r);
  return true;
}

bool CTileJob::Run() {
  CVar rval;
  if (!rval.Create(VarID_bool, "rval")) return false;
  // An area starting off the tile grid has a first row or column of tiles
  // overlapping the next: those tiles run one after another.
  const bool pooled = m_pooled && TilesDisjoint(m_rects);
  // The cache feed matters only when several workers read at once, so a serial run keeps the order
  // in which the tiles were added.
  const SPoolFeed feed = pooled ? CacheFeed(m_rects, m_sources, CWorkerPool::Shared().Size()) : SPoolFeed();
  // Two results have to agree: that the tiles could be run, and the value left in rval. The second
  // is read only if the first is true.
  return RunTiles(&rval, &m_args, pooled, feed) && *rval.As<bool>();
}

bool AttachMap(CVarList& info, const char* path, CMapWrap* map) {
  if (!map) return false;
  const std::string p(path);
  // Splits at the last dot: "maps.pHF" puts item pHF into the list "maps", which is created on
  // first use and then shared by the maps that follow. A path without a dot goes straight into
  // info.
  const size_t dot = p.rfind('.');
  CVarList* parent = &info;
  if (dot != std::string::npos) {
    parent = nullptr;
    if (!info.GetOrCreateDataEx(VarID_varlist, p.substr(0, dot).c_str(), &parent) || !parent) return false;
  }
  const std::string name = dot == std::string::npos ? p : p.substr(dot + 1);
  return parent->AddData(VarID_map, name.c_str(), map);
}

CMapWrap* RecordMap(const CVarList& info, const char* path) {
  // A missing item gives null without a report, which lets a tile function treat some maps as
  // optional.
  CVar* var = info.Find(path);
  return var ? var->As<CMapWrap>() : nullptr;
}

// ---- CTileWork ----

CTileWork::CTileWork(const char* fn, const char* sep) : m_fn(fn), m_sep(sep) {}

bool CTileWork::Fail(const char* reason) const {
  // Returns false in every case so that a caller can report and leave in one statement.
  ReportError(std::string(m_fn) + m_sep + reason);
  return false;
}

bool CTileWork::FailF(const char* fmt, ...) const {
  va_list ap;
  va_start(ap, fmt);
  const std::string reason = StrFormatV(fmt, ap);
  va_end(ap);
  // The text is already formatted and goes on as plain text, so a percent sign in an argument is
  // not read as a format again.
  return Fail(reason.c_str());
}

CVarList* CTileWork::Record(CVar* hArgs) {
  if (!hArgs) {
    Fail("invalid arg list handle");
    return nullptr;
  }
  CVarList* info = hArgs->As<CVarList>();
  if (!info) Fail("cannot retrieve arg list");
  return info;
}

bool CTileWork::ReadArea(const CVarList& info) {
  static const char* const kItems[4] = {"area.x1", "area.x2", "area.y1", "area.y2"};
  // Same order as kItems, x1, x2, y1, y2, which differs from the usual order of corners.
  int* const out[4] = {&area.x1, &area.x2, &area.y1, &area.y2};
  for (int i = 0; i < 4; ++i) {
    const int32_t* v = info.FindData<int32_t>(kItems[i]);
    CVar* var = info.Find(kItems[i]);
    if (!v || !var || !var->IsType(VarID_int)) return FailF("cannot retrieve %s", kItems[i]);
    *out[i] = *v;
  }
  // Corners are inclusive: equal values describe a tile one pixel wide, so only a smaller x2 is
  // refused.
  if (area.x2 < area.x1) return Fail("invalid x1/x2 coords");
  if (area.y2 < area.y1) return Fail("invalid y1/y2 coords");
  return true;
}

// names serves the messages only; the look-ups use the fixed paths in kItems. As names[0] belongs
// to the progress map, item i is reported as names[i + 1].
bool CTileWork::ReadProg(const CVarList& info, const char* const names[5], const char* noContextReason) {
  progMap = RecordMap(info, "prog.hProgMap");
  if (!progMap) return FailF("cannot retrieve %s", names[0]);
  static const char* const kItems[4] = {"prog.pProgCnt64", "prog.pProgMax64", "prog.pSleepCnt32", "prog.pSleepMax32"};
  for (int i = 0; i < 4; ++i)
    if (!info.Find(kItems[i])) return FailF("cannot retrieve %s", names[i + 1]);
  // A caller's list may carry any address: only those of a live run pass.
  if (!GetTileProgRefs(info, &refs, m_fn)) return false;
  if (!refs.progCount || !refs.progMax || !refs.sleepCount || !refs.sleepMax) {
    const int missing = !refs.progCount ? 1 : !refs.progMax ? 2 : !refs.sleepCount ? 3 : 4;
    return FailF("cannot retrieve %s", names[missing]);
  }
  ctx = GetCalcContext();
  // A null noContextReason makes a missing context fail without a message.
  if (!ctx) return noContextReason ? Fail(noContextReason) : false;
  return true;
}

void CTileWork::SetCellSide(int outWidth) {
  const int gw = progMap ? progMap->GetWidth() : 0;
  // Only the widths are compared, so the grid is taken to have the same scale in both directions.
  // 1024 pixels over 32 grid columns give a side of 32; a grid wider than the output gives 0,
  // which is raised to 1.
  cellSide = gw > 0 ? outWidth / gw : 0;
  if (cellSide < 1) cellSide = 1;
}

namespace {
// Two tiles of a pooled job may share a progress cell.
std::mutex g_paintLock;
}  // namespace

void CTileWork::PaintCell(int cx, int cy, uint8_t r, uint8_t g, uint8_t b) {
  if (!progMap || cx < 0 || cy < 0 || cx >= progMap->GetWidth() || cy >= progMap->GetHeight()) return;
  // Three bytes are about to be written, so a grid with any other pixel size is left alone.
  if (progMap->GetPixelSize() != 3) return;
  const uint8_t px[3] = {r, g, b};
  // The lock is taken inside SetCell. Taking it here as well would deadlock, as std::mutex cannot
  // be locked twice by one thread.
  SetCell(cx, cy, px);
}

// px has to point to a pixel in the progress map's own format; nothing here checks its size.
bool CTileWork::SetCell(int cx, int cy, const void* px) {
  std::lock_guard lock(g_paintLock);
  return progMap && progMap->SetPixel(cx, cy, px);
}

int32_t CTileWork::Throttle(int pixels) {
  // The project's rule, once a pixel, with this job's multiplier and shared
  // counter.
  const int32_t start = refs.sleepCount->load();
  // The steps run on a local copy, so a whole row of pixels costs one load and at most one store
  // of the counter that the workers share.
  int32_t count = start;
  const int32_t block = refs.sleepMax->load();
  for (int i = 0; i < pixels; ++i) {
    const int32_t before = count;
    // Without a delay a step neither counts nor sleeps, and nor would the
    // rest of the run's.
    if (!ctx->ThrottleWork(block, &count) && count == before) break;
  }
  // Written back only when it moved: with no delay set (the usual case)
  // the workers of a pooled job then only read the shared counter.
  if (count != start) refs.sleepCount->store(count);
  return count;
}

// Visits the cells the tile touches, row by row, and hands on each one's rectangle cut to the
// tile. It uses refs and ctx unchecked, so ReadProg must have succeeded before.
bool CTileWork::WalkCells(const std::function<bool(const STileRect& cell)>& cellFn,
                          const std::function<void(int cx, int cy, const STileRect& cell)>& done) {
  const int c = std::max(cellSide, 1);
  // Rounds up and steps back one, which gives the cell holding the last pixel: with c = 32, x2 =
  // 63 ends in cell 1 and x2 = 64 in cell 2.
  const int cy1 = area.y1 / c, cy2 = (area.y2 + 1 + c - 1) / c - 1;
  const int cx1 = area.x1 / c, cx2 = (area.x2 + 1 + c - 1) / c - 1;
  for (int cy = cy1; cy <= cy2; ++cy) {
    for (int cx = cx1; cx <= cx2; ++cx) {
      // Progress advances by one for each cell, so a job walking this way needs its maximum
      // counted in cells, not pixels.
      const int64_t count = ++*refs.progCount;
      if (!ctx->SetCalcProgress(count, refs.progMax->load())) {
        // Tells a stop by the user from a failure: when cellFn returns false by itself, aborted is
        // left as it was.
        aborted = true;
        return false;
      }
      PaintCell(cx, cy, kCellInWork[0], kCellInWork[1], kCellInWork[2]);
      const STileRect cell{std::max(cx * c, area.x1), std::max(cy * c, area.y1), std::min(cx * c + c - 1, area.x2),
                           std::min(cy * c + c - 1, area.y2)};
      if (!cellFn(cell)) return false;
      // Reached only for a cell completed without failure; a stopped cell keeps its in-work
      // colour.
      if (done) done(cx, cy, cell);
    }
  }
  return true;
}

bool CTileWork::Walk(bool abortPerPixel, const std::function<bool(int x, int y)>& pixel,
                     const std::function<void(int cx, int cy, const STileRect& cell)>& done) {
  return WalkCells(
      [&](const STileRect& cell) {
        for (int y = cell.y1; y <= cell.y2; ++y) {
          for (int x = cell.x1; x <= cell.x2; ++x) {
            Throttle();
            if (!pixel(x, y)) return false;
            // Asked after the pixel is done, so that pixel is finished even when the walk ends
            // here. Without abortPerPixel a stop is noticed only between cells.
            if (abortPerPixel && ctx->IsAbortSet()) {
              aborted = true;
              return false;
            }
          }
        }
        return true;
      },
      done);
}

bool CTileWork::WalkRows(const std::function<bool(int y, int x1, int x2)>& row,
                         const std::function<void(int cx, int cy, const STileRect& cell)>& done) {
  return WalkCells(
      [&](const STileRect& cell) {
        for (int y = cell.y1; y <= cell.y2; ++y) {
          // The throttle is charged for the whole row at once, before its work, so the row
          // function need not call it for each pixel.
          Throttle(cell.x2 - cell.x1 + 1);
          if (!row(y, cell.x1, cell.x2)) return false;
        }
        return true;
      },
      done);
}

// ---- Shared pieces of the derived-map functions ----

bool FetchProjectMaps(const CCalcRun& run, std::initializer_list<SMapFetch> maps) {
  // Stops at the first map that cannot be had and reports that map's own reason. After true, each
  // pointer in the list is non-null.
  for (const SMapFetch& m : maps)
    if (!GetMap(m.name, m.out) || !*m.out) return run.Fail(m.reason);
  return true;
}

SMapShape ShapeBeside(CMapWrap& source, int mapType) {
  // Same size, scale and wrapping as the source but with the given pixel type. A mosaic source
  // clears the flat flag, which sends RenewTarget to its autoInit path.
  return {!source.GetMosaicFlag(), source.GetWidth(),   source.GetHeight(), mapType,
          source.GetHorizScale(),  source.GetWrapFlag()};
}

namespace {
// Zeroes a renewed flat array on the worker pool, in blocks: on one thread
// zeroing a large map cost the lighting of a whole map as much as a fifth
// of its time on eight cores.
void ZeroOnPool(void* data, size_t bytes) {
  constexpr size_t kBlock = size_t(4) << 20;
  SPoolPass pass;
  // Rounded up so that a remainder gets its own block: 10 MiB makes blocks of 4, 4 and 2 MiB, the
  // last cut by the min below.
  pass.count = int((bytes + kBlock - 1) / kBlock);
  CWorkerPool::Shared().Run(pass, [&](CPoolItem& item) {
    const size_t at = size_t(item.Index()) * kBlock;
    std::memset(static_cast<uint8_t*>(data) + at, 0, std::min(kBlock, bytes - at));
    return true;
  });
}
}  // namespace

bool RenewTarget(CMapWrap& target, const SMapShape& shape, const std::function<bool()>& autoInit) {
  // Only a flat map that already has the wanted type and size is renewed in place; then its pixels
  // are zeroed here. Any other is freed and made again by autoInit. The old contents are lost
  // either way, so callers have to settle their refusals first.
  if (shape.flat && target.IsInitAs(shape.mapType) && !target.GetMosaicFlag() && target.GetWidth() == shape.nx &&
      target.GetHeight() == shape.ny) {
    if (!target.RenewMap(shape.nx, shape.ny, shape.mapType, shape.scale, shape.wrap, false)) return false;
    if (void* data = target.GetDataPtr()) ZeroOnPool(data, size_t(target.GetPixelCount()) * size_t(target.GetPixelSize()));
    return true;
  }
  if (target.IsInit()) target.FreeMap(false);
  // autoInit's own word is not enough: the target must also hold pixels afterwards.
  return autoInit() && target.IsInit();
}

bool SaveOutputMap(CMapGroup& group, const char* name) {
  CMapWrap* map = nullptr;
  CMosaicMap* mosaic = nullptr;
  // With more than one worker a mosaic's tiles are written back in parallel first. The results are
  // ignored because AutoSaveMap runs in every case and alone decides what is returned.
  if (GetMap(name, &map) && map && map->GetMosaicFlag() && map->GetMosaicMap(&mosaic) && mosaic &&
      CWorkerPool::Shared().Size() > 1) {
    SPoolPass pass;
    pass.count = mosaic->GetTileCount();
    CWorkerPool::Shared().Run(pass, [&](CPoolItem& item) {
      CReportGather quiet;  // the save reports what is left unwritten
      mosaic->WriteBackTile(item.Index());
      return true;
    });
  }
  return group.AutoSaveMap(name);
}

bool WrapWholeMap(const char* fn, CVar* hRval, bool (*calc)()) {
  if (!hRval) return ReportErrorF("%s error:\r\n - invalid rval handle", fn), false;
  // Set to false before anything else, so that a call that fails later leaves a definite result
  // behind.
  if (!hRval->IsType(VarID_bool) || !hRval->Set(false))
    return ReportErrorF("%s error:\r\n - cannot set rval", fn), false;
  hRval->Set(calc());
  // True even when the calculation failed: that outcome is in hRval, while false is kept for a
  // call that could not be made.
  return true;
}

bool WrapMapArea(const char* fn, CVar* hRval, CVar* hArgs, bool (*calc)(int, int, int, int)) {
  if (!hRval) return ReportErrorF("%s error:\r\n - invalid rval handle", fn), false;
  if (!hRval->IsType(VarID_bool) || !hRval->Set(false))
    return ReportErrorF("%s error:\r\n - cannot set rval", fn), false;
  CVarList* list = hArgs ? hArgs->As<CVarList>() : nullptr;
  if (!list) return ReportErrorF("%s error:\r\n - cannot get arg list", fn), false;
  int32_t v[4] = {};
  // Arguments are taken by position, so their order in the registered prototype must match calc's
  // parameters. The message counts them from 1.
  for (int i = 0; i < 4; ++i) {
    const CVar* item = list->At(i);
    if (!item || !item->IsType(VarID_int) || !item->GetValue(&v[i]))
      return ReportErrorF("%s error:\r\n - cannot get arg %d", fn, i + 1), false;
  }
  hRval->Set(calc(v[0], v[1], v[2], v[3]));
  return true;
}

std::vector<SWrapArg> TileInfoPrototype() {
  // Names the top-level items of the records that CTileJob::AddTile builds; items inside the lists
  // are checked by the tile functions as they read them.
  return {ArgIn(VarID_int, "TileStateFlag"), ArgList("maps"), ArgList("area"), ArgList("params"), ArgList("prog")};
}

}  // namespace vorn
