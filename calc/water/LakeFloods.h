#pragma once
// The outcomes of the lake step's probe and trial floods without running
// them: the heightfield and water map read in place (a flat map, which must
// stay as it is while the floods are asked; commits go straight into the
// water map's pixels) or copied (a mosaic, read tile by tile), and a merge
// tree of the ground over which lake water may spread (pixels joined in the
// order of the level from which they take lake water, union by size, each
// join stamped with its level). The tree answers how many pixels a flood
// from a seed at a level covers and whether it meets the sea; only a flood
// that may be accepted is walked pixel by pixel, for its shore ring and its
// commit. The answers are those of WM_FloodLake on the same maps: a lake
// committed by a trial only walls off levels at or below its own, and there
// the seed in it floods nothing, so the tree made before the first commit
// stays true for every seed that still floods.
//
// A mosaic, or a flat map whose tree does not fit the free memory, gets a
// tree over a window instead: a core (the mosaic tile of the seed, or a band
// of rows) and a margin round it, clamped to the map, made when a seed falls
// outside the core and reused for the next. Its summaries also tell whether
// a pixel of the component lies on the window's edge with a neighbour
// outside: a component without one lies wholly in the window and is
// answered as by the whole map's tree; one with it is answered where the
// part inside decides (it meets the sea, or is already too large), else the
// engine floods it (kAskEngine, kEngineTrial). Where the window's core is
// the seed's tile of the engine's own tiling, a probe whose part inside
// meets no sea is also answered by the engine's first steps: the engine
// floods the seed's tile to the end before any other, and counts after
// each block, so a flood that passes the limit within that tile is an
// answer > 0 without the rest; where the part inside meets the sea, the
// engine's blocks in that tile are walked in its order, and whichever comes
// first there, the sea or the limit, is the answer. Lakes the engine
// commits are whole components too, so the window's tree stays true after
// them once the window has read its water map again (Reload). The margin
// widens when the engine floods often for the windows' edges (WidenMargin).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "maps/PixelRecords.h"
#include "platform/Memory.h"

namespace vorn {

class CMapWrap;

class CLakeFloods {
 public:
  // A probe whose answer depends on the engine's block order (it meets the
  // sea and also passes its limit): the engine must run it.
  static constexpr int64_t kAskEngine = INT64_MIN;
  // A trial the window cannot decide: the engine must run it as a
  // test-and-commit flood (after Flush; Reload once it committed).
  static constexpr int64_t kEngineTrial = INT64_MIN + 1;
  // The most pixels of one tree (the whole map's or a window's): pixel
  // indices and counts keep three bits of a 32-bit word for flags, and the
  // count 2^29 - 1 beside all three marks a pixel not yet taken.
  static constexpr int64_t kMaxPixels = (int64_t(1) << 29) - 2;
  // The memory the tree takes while it is made, per pixel, besides the maps
  // (a window's copies and scratch add BytesPerPixel's difference): the
  // whole map's tree is made only where this fits the memory the system has
  // free, else windows are, and where not even a window fits the engine
  // floods.
  static int64_t BytesPerPixel(bool mosaic);
  // The most pixels of the whole map's tree (kMaxPixels unless a test
  // lowers it); 0 leaves every flood to the engine, to compare the two ways.
  static int64_t PixelLimit();
  static void SetPixelLimit(int64_t pixels);
  // Trees over windows even for flat maps that fit, of this core side
  // (core <= 0: the usual choice, windows only where needed) and margin
  // (margin < 0: an eighth of the core); for tests and benchmarks.
  static void SetWindow(int core, int margin);
  // Windows made and floods left to the engine by every tree of the
  // process since the last reset (benchmarks): all probes asked of it, and
  // the probes and trials only a window's edge left to it; and the probes
  // the engine's flood in the seed's tile answered (FirstTilePasses,
  // FirstTileNearSea).
  // Of the windows, those made ahead (windowsAhead), those of them that
  // read their water again when taken (aheadReread: a lake was committed
  // over them since), and the windows made ahead that were thrown away
  // (aheadDropped: a failed flood may have written anywhere, or the seeds
  // asked for another); the time the queries' thread spent making windows
  // or waiting for one made ahead (windowNs); the windows taken with the
  // wider margin (windowsWide).
  struct SStats {
    int64_t windows = 0, probesByEngine = 0, probesAtEdge = 0, trialsAtEdge = 0, probesFirstTile = 0;
    int64_t windowsAhead = 0, aheadReread = 0, aheadDropped = 0, windowNs = 0, windowsWide = 0;
  };
  static SStats Totals();
  static void ResetTotals();

  CLakeFloods();
  ~CLakeFloods();
  CLakeFloods(CLakeFloods&&) noexcept;
  CLakeFloods& operator=(CLakeFloods&&) noexcept;

  // Reads the maps and makes the whole map's tree, or gets ready for
  // windows (made by the queries, which must name these maps); false
  // (nothing kept) when the maps differ in size or wrapping, the limit is 0,
  // the tree or window does not fit the free memory, the maps cannot be
  // read, or aborted (asked now and then, also by the windows) says so.
  bool Build(CMapWrap* hf, CMapWrap* wm, const std::function<bool()>& aborted = {});
  // A test-only lake flood: > 0 it floods, 0 the seed floods nothing, < 0
  // it meets the sea, or kAskEngine; kFloodAborted or kFloodAccess (the
  // old window's lakes could not be written) when a new window was due.
  int64_t Probe(int x, int y, float level, int64_t limit);
  // A test-and-commit lake flood with no minimum: the count, committed into
  // the copy with a new water-body record of wm when 1 <= count <= limit
  // (limit <= 0: none); 0 the seed floods nothing (or no record could be
  // made); -1 it meets the sea; a count above the limit is rejected;
  // kEngineTrial, kFloodAborted or kFloodAccess.
  int64_t Trial(CMapWrap* wm, int x, int y, float level, int64_t limit);
  // Windows made ahead (a pool of more than one worker): points in the
  // order the queries will ask for their windows (the lake step's pits).
  // While the queries of one window run, the next planned windows (up to
  // seven, fewer on a small pool) are made on threads of their own from the
  // water map as it is then; while a window due is still being made, the
  // queries' thread makes the next ones itself. One that a commit touched
  // since (the windows' commits by their extent, the engine's by the reach
  // of their count: Reload) keeps its tree and reads its water again when
  // taken, as a window does after the engine's commits; after a failed
  // flood (Touched) every one is made again. The answers are those without
  // a plan.
  void PlanWindows(const std::vector<std::pair<int, int>>& points);
  // The water map may have changed anywhere (an engine's flood that
  // failed): every window made ahead is thrown away.
  void Touched();
  // Waits for the windows being made ahead and throws them away (before
  // the maps they read are saved or freed).
  void EndWindowsAhead();
  // Writes the committed rows back into a mosaic water map; a flat one has
  // them already, its changed rows are only marked written.
  bool Flush(CMapWrap* wm);
  // Reads the window's water map again after the engine committed into it
  // (the window's own lakes flushed before): a lake of count pixels from
  // the seed (x, y), which lies within count + 1 pixels of it; count < 0:
  // anywhere (every window made ahead is thrown away).
  bool Reload(CMapWrap* wm, int x = 0, int y = 0, int64_t count = -1);

 private:
  struct SAhead;
  struct SWalk {
    int64_t count = 0;
    bool sea = false, over = false;
  };
  // The window index of a map pixel, a new window made first where the
  // seed lies outside the core: kReady, or why there is none.
  enum class EAt { kReady, kNoWindow, kAborted, kFlushFailed };
  EAt Locate(int x, int y, uint32_t& s);
  // The window's place for a seed: its core, margin and edges.
  void PlaceWindow(int x, int y);
  // Windows placed from now on take the wider margin, once the engine's
  // floods for the windows' edges outnumber the windows taken so far and
  // at least four windows are made ahead at once.
  void WidenMargin();
  bool MakeWindow(int x, int y);
  // The window made ahead, when it is the one due for (x, y) and still
  // true: taken over (its arrays swapped with this one's).
  bool TakeAhead(int x, int y);
  // Starts the next planned windows after the current one.
  void StartAhead();
  // Starts one of them (here: makes it on this thread); false when it
  // cannot be.
  bool LaunchAhead(size_t planIndex, bool here = false);
  // Starts the next planned window while fewer than m_aheadMost are made
  // ahead; false when none is left or it cannot be started.
  bool LaunchNext(bool here);
  // A window made ahead done with: its thread joined, its arrays kept.
  void RetireAhead(std::unique_ptr<SAhead> a, bool dropped);
  // Marks the windows made ahead that overlap the map rectangle (corners
  // inclusive) as read before a lake there.
  void StaleAheadTouching(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
  void SwapWindow(CLakeFloods& o);
  // The window's copy of the water map read again (its cells with it; the
  // walks' labels void): after lakes were committed into the map.
  bool ReadWater(CMapWrap* wm);
  // The tree over the pixels in m_hf, m_wm; false when aborted. Its keys,
  // sort, roots and cells in bands of rows on the worker pool (m_poolParts),
  // the same tree as on one thread; the joins in level order on this one.
  bool MakeTree();
  bool OnBorder(uint32_t p) const;
  // The row of a tree pixel, by a multiplication (a division per pixel
  // cost the walks and the tree's build much of their time).
  uint32_t RowOf(uint32_t p) const {
    uint32_t y = uint32_t(double(p) * m_invW);
    const uint32_t w = uint32_t(m_w);
    if (y * w > p)
      --y;
    else if ((y + 1) * w <= p)
      ++y;
    return y;
  }
  bool SeedFloods(uint32_t s, float level) const;
  // The seed's component at the level: its pixel count and whether a pixel
  // of it borders the sea or the window's edge.
  void Component(uint32_t s, float level, int64_t& size, bool& sea, bool& border) const;
  // A walk's step to a neighbour q at the level: one it met already, a sea
  // pixel (left unmarked), or marked and recorded as blocked (a water body
  // the lake may not take), dry (the ring) or wet (flooded from).
  enum class EStep { kSeen, kSea, kBlocked, kDry, kWet };
  EStep StepTo(uint32_t q, float level);
  // The flood itself from a seed that floods: stops at the sea when
  // stopAtSea (else steps round it) and once the count passes the limit.
  SWalk Walk(uint32_t s, float level, int64_t limit, bool stopAtSea);
  // The engine's flood from a seed in the core while it stays in the
  // seed's tile (the core): its count once it passes the limit, else 0
  // (it does not, or it meets the sea or a pixel whose neighbours lie
  // beyond the window).
  int64_t FirstTilePasses(uint32_t s, float level, int64_t limit);
  // The same for a seed whose component in the window meets the sea, the
  // engine's flood in the seed's tile walked block by block in the
  // engine's order (its passes over the tile's blocks, forward and back,
  // each block flooded whole from its fronts, the count asked after each):
  // -1 it meets the sea before its count passes the limit, its count once
  // that passes the limit with no sea met, or when the flood ends in the
  // tile; else 0 (it leaves the tile undecided, or reaches a pixel whose
  // neighbours lie beyond the window).
  int64_t FirstTileNearSea(uint32_t s, float level, int64_t limit);
  // FirstTilePasses' walk: the engine's flood from s kept to the core,
  // ending at a pixel whose neighbours lie beyond the window, at the sea,
  // or once its wet pixels reach wetGoal. Core pixels it floods get the
  // label when it is not 0.
  struct STileWalk {
    int64_t count = 0, wet = 1;
    bool sea = false;
  };
  STileWalk WalkSeedTile(uint32_t s, float level, int64_t wetGoal, uint32_t label);
  // Both walks' end: the next stamp for their marks.
  void NextStamp();
  // What a pixel is to that walk, marked with the walk's stamp (a sea
  // pixel is left unmarked): from the window's cells (fast), else from its
  // water map and heightfield as StepTo reads them.
  EStep TileStep(uint32_t q, float level, bool fast);
  // The cells' view of a water pixel (SCell::allow).
  static float AllowLevel(const WMpxl& w);
  void FillCells();
  void ClearMarks();
  template <class Fn>
  void ForNeighbours(uint32_t p, Fn&& fn) const;

  // Vectors on huge pages whose new elements are left uninitialised: they
  // are written in full before they are read, so a zeroing pass would only
  // cost time. The build walks map-sized arrays in level order, all over the
  // map: with 4 KB pages nearly every step missed the TLB, and the arrays'
  // first touch cost a fault per 4 KB.
  template <class T>
  using raw_vector = std::vector<T, ZeroedLargeAllocator<T>>;

  // The tree's pixels: the whole map, or the window at (m_x0, m_y0) of the
  // map; wrapping across a side only where it spans the map.
  int m_w = 0, m_h = 0;
  double m_invW = 0;
  bool m_wrapX = false, m_wrapY = false;
  int m_mapW = 0, m_mapH = 0;
  bool m_mapWrap = false;
  bool m_windowed = false, m_haveWindow = false;
  int m_x0 = 0, m_y0 = 0;
  // The window's core (map pixels, end exclusive), its side; the margin of
  // windows placed from now on, and the wider one they may take (WidenMargin:
  // m_widened once they do; m_wide, this window was placed with it).
  int m_cx1 = 0, m_cy1 = 0, m_cx2 = 0, m_cy2 = 0;
  int m_coreW = 0, m_coreH = 0, m_margin = 0, m_marginWide = 0;
  bool m_widened = false, m_wide = false;
  // Windows taken, and probes and trials the engine ran for their edges.
  int64_t m_windowsSeen = 0, m_edgeFloods = 0;
  // The cores are the tiles in which the engine floods (FirstTilePasses).
  bool m_coreIsEngineTile = false;
  // The window's edges with pixels beyond: left, right, top, bottom.
  bool m_out[4] = {};
  CMapWrap* m_hfMap = nullptr;
  CMapWrap* m_wmMap = nullptr;
  std::function<bool()> m_aborted;
  raw_vector<uint64_t> m_order, m_sortTmp;
  // The heightfield and water map: a flat map's own pixels (held busy by the
  // step), else copies of the mosaic's.
  raw_vector<float> m_hfCopy;
  const float* m_hf = nullptr;
  raw_vector<WMpxl> m_wmCopy;
  WMpxl* m_wm = nullptr;
  // The tree, 12 bytes a pixel: its parent (itself for a root; none for sea)
  // with kSeaBit set where the pixel itself borders the sea, the level of its
  // join to it, and the pixel count of the parent's subtree just after the
  // join less the parent itself (kSeaBit: a pixel of them borders the sea;
  // kBorderBit: one lies on the window's edge).
  // A parent's joins only grow its subtree, so its children in join order
  // are in the order of these counts.
  struct SNode {
    uint32_t parent;
    float joinLevel;
    uint32_t running;
  };
  raw_vector<SNode> m_node;
  // Per node its children in join order: m_child[m_childStart[i] ..
  // m_childStart[i + 1]).
  raw_vector<uint32_t> m_childStart;
  raw_vector<uint32_t> m_child;
  // Pixels of the core labelled by FirstTilePasses with the walk that reached
  // them (an index in m_labels plus 1; those up to m_labelFloor are void):
  // its level and the wet pixels it met.
  struct SLabel {
    float level;
    int64_t wet;
  };
  raw_vector<uint32_t> m_label;
  raw_vector<uint8_t> m_coreFlag;
  // Per window pixel what the walks in the seed's tile read of it, in one
  // place: its ground and the level above which it may take lake water
  // (-inf: any; NaN: a sea pixel). Kept with the copy of the water map.
  struct SCell {
    float h, allow;
  };
  raw_vector<SCell> m_cell;
  // Those walks' marks: a pixel is marked when it holds the walk's stamp,
  // so that no list of marks is kept and cleared.
  raw_vector<uint8_t> m_seen;
  uint8_t m_stamp = 1;
  std::vector<SLabel> m_labels;
  uint32_t m_labelFloor = 0;
  // The walk's marks and its pixels (top two bits: ring, wet or walled off).
  raw_vector<uint8_t> m_mark;
  std::vector<uint32_t> m_walked, m_queue;
  // FirstTileNearSea's fronts not yet flooded from, per block of the core.
  std::vector<std::vector<uint32_t>> m_blockFronts;
  // The windows made ahead (SAhead in LakeFloods.cpp), in the plan's order,
  // and those done with, kept for their arrays; how many may be made at
  // once (0: none); the planned cores (their first column and row, in
  // order), the current one's place among them and the next to make.
  std::vector<std::unique_ptr<SAhead>> m_aheadQueue, m_aheadFree;
  int m_aheadMost = 0;
  std::vector<std::pair<int, int>> m_plan;
  size_t m_planAt = 0, m_planNext = 0;
  // The tree's passes that split run on the worker pool (not for a window
  // made ahead: those run beside each other, one thread each).
  bool m_poolParts = true;
  // Rows changed by commits: first and last column, or first > last.
  std::vector<int> m_dirtyX1, m_dirtyX2;
  bool m_dirty = false;
};

}  // namespace vorn
