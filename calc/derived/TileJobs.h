#pragma once
// Tile jobs of the derived maps (normals, light, texture): the area function
// cuts its output map into rectangles, describes each by a TileInfo record
// and hands the list with the registry's tile function to the tile runner
// (project/calcthread/TileRunner.h), which calls the tile function once per
// record on the calling thread, or on the worker pool (SetPooled).
//
// Area side:
//   CTileJob job("calc_TN_GenMapArea");
//   if (job.Begin("calc.TN.GenTile") != ETileJobBuild::kOk) ...  // own words
//   for (const STileRect& r : CutTiles(TileSideFor(*tn), x1, y1, x2, y2))
//     job.AddTile(r, [&](CVarList& info) { ...maps., params.... });
//   job.Run();
// Tile side: CTileWork reads the area and the progress items of a record
// and walks the progress cells that meet the rectangle, with progress,
// abort, throttle and the in-work colour of the grid.
//
// Threads: a job lives inside one call of its area function and runs there;
// a pooled job's tiles run on the pool's workers meanwhile, each with its own
// CTileWork. Progress cells straddling two tiles are painted under one lock.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/Var.h"
#include "core/VarList.h"
#include "maps/MapWrap.h"
#include "project/calcthread/TileRunner.h"

namespace vorn {

class CMapGroup;

class CCalcRun;
class CMapWrap;
class ICalcContext;
struct SWrapArg;

struct STileRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // inclusive
  bool operator==(const STileRect&) const = default;
};

// Tile side: the mosaic tile size of a mosaic output map, otherwise
// floor(sqrt(pixels / 16)), at least 1 (about 4 x 4 tiles).
int TileSide(int64_t pixelCount, int mosaicTileSize);
int TileSideFor(const CMapWrap& out);

// The tiles of the inclusive rectangle X1..X2, Y1..Y2 in row-major order.
// Each tile reaches s - 1 pixels from its clipped start, so a first column
// or row off the grid overlaps the next one. A side below 1 counts as 1.
std::vector<STileRect> CutTiles(int s, int X1, int Y1, int X2, int Y2);

// The tiles of a pooled job on a flat map cut into bands of whole rows of
// progress cells (cut at multiples of a band's rows from the map's top),
// about bands to a tile: a band writes the pixels and paints the cells its
// tile would, and more items than workers keep every worker busy to the
// end when one loses its core for a while.
std::vector<STileRect> PoolBands(const std::vector<STileRect>& tiles, int cellSide, int bands);
// The tiles of a whole-map job writing out: on a flat map with a pool of
// more than one worker its bands (PoolBands, 4 a tile); a mosaic's tile is
// its cache's unit and stays whole, as does every tile on one worker.
std::vector<STileRect> PooledTiles(const CMapWrap& out, std::vector<STileRect> tiles, int cellSide);

// A mosaic a pooled pass reads, how far past an item's rectangle (in the
// mosaic's pixels) an item holds it for its whole run, and how far past
// that it reads a rim once, a tile at a time (the four side bands, not the
// corners: border pixels copied at its start).
struct SFeedSource {
  const CMapWrap* map = nullptr;
  int margin = 0;
  int rim = 0;
};
// How the items (rectangles) of a pooled pass keep the tiles their workers
// read at once within each source mosaic's cache: of the items' own order
// and the orders by strips of w tile columns of the first mosaic source
// (down one strip and up the next, items by rows), the one that feeds the most workers,
// up to poolSize. k workers are fed when no k consecutive items of the
// order hold more tiles of a source than its cache holds. A rim's tiles
// need not stay beside the held ones, but a neighbour read long before the
// item holding it comes is loaded again: with a rim, of the orders feeding
// as many workers the one goes whose items, reading their tiles (rims and
// all) one after another through each cache, load the fewest (ties to the
// items' own order, then to wider strips). Flat sources and caches without
// a limit set none; the items' own order leaves the order empty, and
// feeding poolSize workers the workers 0.
SPoolFeed CacheFeed(const std::vector<STileRect>& items, const std::vector<SFeedSource>& sources, int poolSize);

// Progress cell side: min(s, 32) for normals and texture; the light map
// starts at s / 4 (at least 1) and doubles, never beyond s, while the grid
// of a width x height map would have more than 16384 cells.
// No two of the rectangles share a pixel.
bool TilesDisjoint(std::vector<STileRect> tiles);

int ProgressCellSide(int s);
int LightCellSide(int s, int width, int height);
// Cells of a side-c grid over a width x height map (ceil).
inline int GridCells(int length, int c) { return c < 1 ? length : (length + c - 1) / c; }

enum class ETileJobBuild { kOk, kArgs, kFnHandle, kLookup, kList, kInfo };

class CTileJob {
 public:
  CTileJob();
  CTileJob(const CTileJob&) = delete;
  CTileJob& operator=(const CTileJob&) = delete;

  // Creates "Args" with "hTileFn" (the registry's function of tileFnName,
  // attached without ownership) and an empty "TileList".
  ETileJobBuild Begin(const char* tileFnName);
  // Appends one TileInfo: the area, what fill writes (maps., params.), the
  // progress grid and this job's counters, and "TileStateFlag" 0 last.
  // False (kInfo) when the record cannot be made or fill fails.
  using FillFn = std::function<bool(CVarList& info)>;
  bool AddTile(const STileRect& r, CMapWrap* progMap, const FillFn& fill);
  // threadman_RunTiles over the job; true when every tile is done.
  bool Run();
  // The tiles of this job may run on the worker pool: each writes only its
  // own rectangle and reads nothing another tile of the job writes.
  void SetPooled(bool pooled) { m_pooled = pooled; }
  // The mosaics the tiles read (with the margin past their rectangle):
  // a pooled run takes the order and the workers their caches can feed.
  void SetFeedSources(std::vector<SFeedSource> sources) { m_sources = std::move(sources); }

  CTileRunCounters& Counters() { return m_counters; }
  CVar& Args() { return m_args; }
  CVarList* TileList() const;

 private:
  CVar m_args;
  CTileRunCounters m_counters;
  bool m_pooled = false;
  std::vector<STileRect> m_rects;
  std::vector<SFeedSource> m_sources;
};

// Attaches a map to a record item without ownership ("maps.pHF" ...).
bool AttachMap(CVarList& info, const char* path, CMapWrap* map);
// A map item of a record, or null.
CMapWrap* RecordMap(const CVarList& info, const char* path);

// The tile side of the contract. Read() fails with "<fn><sep>cannot
// retrieve <item>" (the sep and the item names given by the caller's Part),
// Walk() visits the cells.
class CTileWork {
 public:
  CTileWork(const char* fn, const char* sep);

  bool Fail(const char* reason) const;
  bool FailF(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

  // The argument list of the tile function as its record.
  CVarList* Record(CVar* hArgs);
  // "area.x1".."area.y2" and the two coordinate checks.
  bool ReadArea(const CVarList& info);
  // "prog.hProgMap" and the four counters (each missing one reported as
  // "cannot retrieve " + its name from names, in the order hProgMap,
  // pProgCnt64, pProgMax64, pSleepCnt32, pSleepMax32), then the context
  // (without one: noContextReason, or silently when that is null).
  bool ReadProg(const CVarList& info, const char* const names[5], const char* noContextReason);
  // Cell side c: output width / grid width (1 when either is 0).
  void SetCellSide(int outWidth);

  // Walks the cells meeting the rectangle (rows, then columns): per cell
  // counts progress (false on abort), paints the in-work colour, calls
  // pixel(x, y) for each pixel of the cell inside the rectangle after the
  // throttle step (abortPerPixel: the abort flag is read after each pixel),
  // then done(cx, cy, cellRect) to paint the cell's own colour.
  bool Walk(bool abortPerPixel, const std::function<bool(int x, int y)>& pixel,
            const std::function<void(int cx, int cy, const STileRect& cell)>& done);
  // The same walk a row of a cell at a time: the throttle steps of the
  // row's pixels, then row(y, x1, x2) (no abort check of its own).
  bool WalkRows(const std::function<bool(int y, int x1, int x2)>& row,
                const std::function<void(int cx, int cy, const STileRect& cell)>& done);
  // Paints a grid pixel (RGB) when it lies inside the grid.
  void PaintCell(int cx, int cy, uint8_t r, uint8_t g, uint8_t b);
  // Sets a progress cell's pixel under the lock PaintCell takes.
  bool SetCell(int cx, int cy, const void* px);
  // The throttle steps of a run of pixels, with the job's shared counter.
  int32_t Throttle(int pixels = 1);

  STileRect area;
  int cellSide = 1;
  CMapWrap* progMap = nullptr;
  STileProgRefs refs;
  ICalcContext* ctx = nullptr;
  bool aborted = false;

 private:
  const char* m_fn;
  const char* m_sep;
  // Progress, in-work colour, cellFn(cell), done: the cells of the walks.
  bool WalkCells(const std::function<bool(const STileRect& cell)>& cellFn,
                 const std::function<void(int cx, int cy, const STileRect& cell)>& done);
};

// The project's maps by name, each missing one failing the run with its
// reason: {"LM", &lm, "cannot get light map handle"}, ...
struct SMapFetch {
  const char* name;
  CMapWrap** out;
  const char* reason;
};
bool FetchProjectMaps(const CCalcRun& run, std::initializer_list<SMapFetch> maps);

// The shape AutoInit gives a derived map: flat beside a flat source (or as
// the texture's settings ask), its size, type, scale and wrap flag.
struct SMapShape {
  bool flat = true;
  int nx = 0, ny = 0, mapType = 0;
  float scale = 1.0f;
  bool wrap = false;
};
// The shape of a map made beside source at its size (AutoInitTN, LM ...).
SMapShape ShapeBeside(CMapWrap& source, int mapType);
// The fresh target of a whole-map run: a flat target of the flat shape that
// autoInit would make is renewed in place (CMapWrap::RenewMap, zeroed on
// the worker pool; settings and flags cleared as on a new map); any other
// is freed and made by autoInit. False when autoInit fails or leaves no map.
bool RenewTarget(CMapWrap& target, const SMapShape& shape, const std::function<bool()>& autoInit);

// Saves a step's output map as CMapGroup::AutoSaveMap does. A mosaic's
// modified tiles are first written to their files on the worker pool, side
// by side; the save then finds them written and only frees the cache and
// writes the master file. A tile not written there (held, or its write
// failed) is left to the save, which writes it and reports its failure.
bool SaveOutputMap(CMapGroup& group, const char* name);

// The script wrappers of the derived maps: "<fn> error:\r\n - invalid rval
// handle" / "cannot set rval" (the result must be a bool), then the call's
// success as the result. The area form reads four ints by position ("cannot
// get arg list", "cannot get arg N").
bool WrapWholeMap(const char* fn, CVar* hRval, bool (*calc)());
bool WrapMapArea(const char* fn, CVar* hRval, CVar* hArgs, bool (*calc)(int, int, int, int));
// The registered prototype of every tile function.
std::vector<SWrapArg> TileInfoPrototype();

// The mean colour of a progress cell's sample pixels, painted when the
// cell ends (a cell without samples keeps its in-work colour).
struct SCellMean {
  int64_t sum[3] = {};
  int64_t count = 0;
  void Add(int r, int g, int b) { sum[0] += r, sum[1] += g, sum[2] += b, ++count; }
  void PaintAndReset(CTileWork& work, int cx, int cy) {
    if (count > 0) work.PaintCell(cx, cy, uint8_t(sum[0] / count), uint8_t(sum[1] / count), uint8_t(sum[2] / count));
    *this = SCellMean();
  }
};

// The pixels of a map over a rectangle (clipped to the map), read as row
// spans: a tile function's block of input. At gives null outside it, or
// when it could not be read (the pixel size differs, a tile failed), and
// the caller reads that pixel through GetPixel instead.
template <class T>
struct SMapBlock {
  std::vector<T> px;
  int x1 = 0, y1 = 0, w = 0, h = 0;
  bool ok = false;

  void Fill(CMapWrap& m, int ax1, int ay1, int ax2, int ay2) {
    ok = false;
    x1 = std::max(ax1, 0), y1 = std::max(ay1, 0);
    w = std::min(ax2, m.GetWidth() - 1) - x1 + 1, h = std::min(ay2, m.GetHeight() - 1) - y1 + 1;
    if (w < 1 || h < 1 || m.GetPixelSize() != int(sizeof(T))) return;
    px.resize(size_t(w) * size_t(h));
    ok = m.CopyRect({x1, y1, w, h}, px.data());
  }
  const T* At(int x, int y) const {
    if (!ok || x < x1 || y < y1 || x >= x1 + w || y >= y1 + h) return nullptr;
    return &px[size_t(y - y1) * size_t(w) + size_t(x - x1)];
  }
};

// The grid's in-work colour (colour key 246 of the colour table, 0x78FFFF).
inline constexpr uint8_t kCellInWork[3] = {255, 255, 120};

}  // namespace vorn
