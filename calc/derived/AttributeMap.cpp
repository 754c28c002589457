/*
 * Builds the attributes map from heightfield, design, water and salinity maps, and remaps single
 * codes through a filter list. The map is cut into square blocks; GenBlocks codes the pixels of a
 * range of blocks, writes them back as row spans and paints each block's mean colour into a
 * progress grid. The whole-map run takes its inputs busy, frees and re-initialises the output,
 * hands block rows to the shared worker pool, and sets the ready flags only if the pool finished.
 * The tile version drives the same block code from the caller's thread with the caller's own
 * counters. The filter stands apart and keeps its results in a buffer the caller supplies.
 */
#include "calc/derived/AttributeMap.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/derived/AttributeCodes.h"
#include "calc/derived/TileJobs.h"
#include "core/BufferWrap.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/calcthread/WorkerPool.h"
#include "project/resources/LandType.h"

namespace vorn {

namespace {
constexpr int32_t kThrottleK = 256;
constexpr const char* kInvalidHF = "Heightfield data has been invalidated\r\nPlease re-calculate map before proceeding";

// Passed by address to SetPixel on the RGB progress grid, so it has to stay three plain bytes in
// this order.
struct SRGB {
  uint8_t r, g, b;
};
}  // namespace

// One 64th of the longer side, at least 1, then halved until it is no larger than a tile. A side
// of 20000 gives 312; with tiles of 256 that becomes 156. Halving rounds down, so the result need
// not divide the tile side.
int AM_BlockSide(int width, int height, int tileSide) {
  int t = std::max(width, height) / 64;
  if (t < 1) t = 1;
  while (t > tileSide && t > 1) t /= 2;
  return t < 1 ? 1 : t;
}

namespace {

// Blocks c0 .. c1 - 1 of block rows r0 .. r1 - 1 (side b). nextBlock()
// before each block and nextPixel() before each pixel: false stops.
template <class Block, class Pixel>
bool GenBlocks(CMapWrap* am, CMapWrap* dm, CMapWrap* hf, CMapWrap* wm, CMapWrap* ws, int b, int c0, int c1, int r0,
               int r1, CMapWrap* grid, const std::vector<CClimate*>& climates, Block&& nextBlock, Pixel&& nextPixel) {
  const int W = am->GetWidth(), H = am->GetHeight();
  // Spacing of the pixels that feed the progress colour. A block of 64 has step 32 and takes 4
  // samples, at offsets 0 and 32 each way; a block of 1 has step 1 and takes its only pixel.
  const int step = std::max(1, b / 2);
  std::vector<uint16_t> codes;
  // The block's heightfield (with a one-pixel rim), water levels and
  // salinities are read as row spans; pixels whose slope needs a neighbour
  // outside the map take the per-pixel path, which handles the edges.
  const bool hfRows = hf->IsInitAs(MAPTYPE_HF) && hf->GetWidth() == W && hf->GetHeight() == H;
  // No pixel type is asked for here because the water spans are walked by the map's own pixel
  // size. Salinity is copied straight into floats, hence the size test on it.
  const bool wmRows = wm && wm->GetWidth() == W && wm->GetHeight() == H;
  const bool wsRows = ws && ws->GetWidth() == W && ws->GetHeight() == H && ws->GetPixelSize() == int(sizeof(float));
  const float scale = hfRows ? hf->GetHorizScale() : 1.0f;
  std::vector<float> heights, levels, salins;
  for (int br = r0; br < r1; ++br) {
    for (int bc = c0; bc < c1; ++bc) {
      if (!nextBlock()) return false;
      const bool inGrid = grid && grid->IsValidCoord(bc, br);
      if (inGrid) {
        // Red marks a block being worked on; the mean colour replaces it once the codes are
        // stored.
        const SRGB red{255, 0, 0};
        grid->SetPixel(bc, br, &red);
      }
      const int x0 = bc * b, y0 = br * b;
      // Blocks at the right and bottom sides are cut to the map: with W = 100 and b = 16, block 6
      // starts at 96 and is 4 pixels wide.
      const int nx = std::min(b, W - x0), ny = std::min(b, H - y0);
      if (nx <= 0 || ny <= 0) continue;
      codes.assign(size_t(nx) * ny, 0);
      // The rim is clamped to the map. For b = 64 in a wide map, block 1 reads columns 63 to 128
      // (hw = 66), while block 0 has no left rim and reads 0 to 64 (hw = 65). Heights are
      // therefore indexed from hx and hy, not from x0 and y0.
      const int hx = std::max(0, x0 - 1), hy = std::max(0, y0 - 1);
      const int hw = std::min(W, x0 + nx + 1) - hx, hh = std::min(H, y0 + ny + 1) - hy;
      bool fast = hfRows;
      if (fast) {
        heights.resize(size_t(hw) * hh);
        // A failed span read is not an error: the block falls back to the per-pixel path.
        fast = hf->ForEachSpan<const float>({hx, hy, hw, hh}, [&](int x, int y, const float* p, int n) {
          std::memcpy(&heights[size_t(y - hy) * hw + (x - hx)], p, sizeof(float) * n);
        });
      }
      // Levels are used only beside the row-read heights, so they are not fetched when those are
      // missing. If this read alone fails, the fast path still runs and asks for water pixel by
      // pixel.
      bool fastWater = fast && wmRows;
      if (fastWater) {
        levels.resize(size_t(nx) * ny);
        const int ps = wm->GetPixelSize();
        fastWater = wm->ForEachSpan<const std::byte>({x0, y0, nx, ny}, [&](int x, int y, const std::byte* p, int n) {
          float* out = &levels[size_t(y - y0) * nx + (x - x0)];
          for (int k = 0; k < n; ++k) out[k] = WaterLevelOf(p + size_t(k) * ps);
        });
      }
      bool fastSalin = fast && wsRows;
      if (fastSalin) {
        salins.resize(size_t(nx) * ny);
        fastSalin = ws->ForEachSpan<const float>({x0, y0, nx, ny}, [&](int x, int y, const float* p, int n) {
          std::memcpy(&salins[size_t(y - y0) * nx + (x - x0)], p, sizeof(float) * n);
        });
      }
      uint64_t sum[3] = {0, 0, 0};
      int samples = 0;
      // Column by column, as the block's pixels have always been visited.
      for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
          if (!nextPixel()) return false;
          uint16_t& code = codes[size_t(j) * nx + i];
          const int x = x0 + i, y = y0 + j;
          bool made = false;
          if (fast && x > 0 && y > 0 && x < W - 1 && y < H - 1) {
            // As mxHF_xDiff/yDiff/xCurv/yCurv compute them with both neighbours.
            const float* c = &heights[size_t(y - hy) * hw + (x - hx)];
            // The neighbours at -1, +1 and one row up or down are inside the buffer because the
            // test above excludes the map border and the rim covers the block sides.
            const float h = c[0], xm = c[-1], xp = c[1], ym = c[-ptrdiff_t(hw)], yp = c[hw];
            // The two differences add up to xp - xm over two pixel widths. With xm = 8, h = 10, xp
            // = 14 and scale 2 the slope is (2 + 4) / 4 = 1.5 and the curvature (4 - 2) / 2 = 1.
            // Adding in two steps can round differently from a direct xp - xm, so a shortened form
            // could drift from the edge path.
            float sx = 0.0f, sy = 0.0f;
            sx += h - xm;
            sx += xp - h;
            sy += h - ym;
            sy += yp - h;
            const float d[4] = {sx / (scale * 2.0f), sy / (scale * 2.0f), ((xp - h) - (h - xm)) / scale,
                                ((yp - h) - (h - ym)) / scale};
            SAMSample sample;
            sample.alt = h;
            calc_AM_SetShape(sample, d);
            const size_t k = size_t(j) * nx + i;
            if (wm) {
              if (fastWater) {
                sample.water = levels[k];
              } else {
                WMpxl w;
                // A failed read leaves the optional empty, so the pixel is scored as having no
                // water value rather than a level of 0.
                if (wm->GetPixel(x, y, &w)) sample.water = WaterLevelOf(&w);
              }
            }
            if (ws) {
              if (fastSalin) {
                sample.salin = salins[k];
              } else {
                float v = 0.0f;
                if (ws->GetPixel(x, y, &v)) sample.salin = v;
              }
            }
            made = calc_AM_GenPixelFrom(x, y, &code, dm, hf, sample, &climates);
          } else {
            made = calc_AM_GenPixel(x, y, &code, dm, hf, wm, ws, &climates);
          }
          if (!made) {
            // One pixel without a code ends the whole range, and the codes of the current block
            // are not written.
            ReportError("calc_AM_GenTile error\r\n - couldn't calculate attributes-map pixel");
            return false;
          }
          if (i % step == 0 && j % step == 0) {
            uint32_t colour = 0;
            // If the lookup fails, colour stays 0 and the sample counts as black; only the
            // progress picture is affected, not the code.
            calc_AM_GetPixelColour(code, &colour);
            sum[0] += colour & 0xFF;
            sum[1] += (colour >> 8) & 0xFF;
            sum[2] += (colour >> 16) & 0xFF;
            ++samples;
          }
        }
      }
      // The block's codes go in as row spans.
      if (!am->ForEachSpan<uint16_t>({x0, y0, nx, ny}, [&](int x, int y, uint16_t* p, int n) {
            std::memcpy(p, &codes[size_t(y - y0) * nx + (x - x0)], sizeof(uint16_t) * n);
          }))
        return false;
      if (inGrid && samples > 0) {
        // Whole-number mean per channel: samples of 200, 200, 100 and 100 give 150.
        const SRGB mean{uint8_t(sum[0] / samples), uint8_t(sum[1] / samples), uint8_t(sum[2] / samples)};
        grid->SetPixel(bc, br, &mean);
      }
    }
  }
  return true;
}

// The block columns (or rows) of tile i of side ts: those whose first
// pixel lies in the tile, so that each block belongs to one tile.
int FirstBlockOf(int i, int ts, int b) { return int((int64_t(i) * ts + b - 1) / b); }

}  // namespace

// Codes one tile on the calling thread. The count and throttle counters belong to the caller and
// carry on from tile to tile; dm, wm, ws and grid may be null. Returns false on a missing
// argument, a stop or a failed pixel, and blocks finished before that stay written.
bool calc_AM_GenTile(CMapWrap* am, CMapWrap* dm, CMapWrap* hf, CMapWrap* wm, CMapWrap* ws, int tileCol, int tileRow,
                     int tileSide, int b, int bx, int by, CMapGroup* group, int64_t* count, int64_t total,
                     int32_t* throttle, int32_t K, CMapWrap* grid) {
  if (!am || !hf || !group || !count || !throttle || b < 1) return false;
  // The start rounds down and the end rounds up, so the range takes in the blocks that touch the
  // tile. With tileSide 100 and b 16, tile 1 covers blocks 6 to 12. The end is also held to the
  // number of blocks in the map.
  const int c0 = int(int64_t(tileCol) * tileSide / b);
  const int c1 = std::min(bx, int((int64_t(tileCol + 1) * tileSide + b - 1) / b));
  const int r0 = int(int64_t(tileRow) * tileSide / b);
  const int r1 = std::min(by, int((int64_t(tileRow + 1) * tileSide + b - 1) / b));
  const std::vector<CClimate*> climates = calc_AM_ClimateTable();
  return GenBlocks(
      am, dm, hf, wm, ws, b, c0, c1, r0, r1, grid, climates,
      [&] {
        // Progress is reported before the count goes up, so it shows blocks finished, not the one
        // about to start. A refusal stops the tile.
        if (!group->SetCalcProgress(*count, total)) return false;
        ++*count;
        return true;
      },
      [&] {
        const int32_t delay = group->GetThrottleDelay();
        if (delay != 0) {
          // Pixels are counted only while a delay is set. With a period of 2 and K = 256 the
          // thread sleeps once the old count reaches 512, then counts again from 0.
          const int32_t old = (*throttle)++;
          if (old >= group->GetThrottlePeriod() * K) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            *throttle = 0;
          }
        }
        return !group->IsAbortSet();
      });
}

// Regenerates the whole map. The design, water and salinity handles must exist, but an
// uninitialised map of these is treated as absent; the heightfield must be initialised and valid.
// Once the old map is freed, a stopped or failed pool run leaves the output freed as well, never
// half filled.
bool calc_AM_GenMap() {
  CCalcRun run("calc_AM_GenMap", CCalcRun::kSepOld);
  WriteLogStr("Calculating attributes map");
  if (!run.FetchGroup("cannot get group handle")) return false;
  CMapGroup* group = run.Group();
  CMapWrap *dm = nullptr, *hf = nullptr, *am = nullptr, *wm = nullptr, *ws = nullptr;
  if (!GetMap("DM", &dm) || !dm) return run.Fail("cannot get design map handle");
  if (!GetMap("HF", &hf) || !hf) return run.Fail("cannot get heightfield handle");
  if (!hf->IsInitAs(MAPTYPE_HF)) return run.Fail("heightfield is not initialised");
  if (!GetMap("AM", &am) || !am) return run.Fail("cannot get attributes map handle");
  if (!GetMap("WM", &wm) || !wm) return run.Fail("cannot get water map handle");
  if (!GetMap("WS", &ws) || !ws) return run.Fail("cannot get salinity map handle");
  if (!dm->IsInit()) dm = nullptr;
  if (!wm->IsInit()) wm = nullptr;
  if (!ws->IsInit()) ws = nullptr;
  if (hf->GetMapFlag(MAPFLAG_IsInvalid)) {
    ShowNotification(kInvalidHF, MB_ICONWARNING);
    return false;
  }
  // A design map wider than the heightfield names no design cell.
  if (dm && dm->GetWidth() > hf->GetWidth()) return run.Fail("design map is larger than the heightfield");
  // The inputs are taken before the old map is freed: a refused run keeps it.
  if (dm) {
    WriteLogStr("Checking DM");
    if (!run.TakeBusy(dm, nullptr)) {
      ReportError("calc_DM_GenMap error\r\n - Design map is busy");
      return false;
    }
  }
  WriteLogStr("Checking HF");
  if (!run.TakeBusy(hf, "Heightfield is busy")) return false;
  if (wm) {
    WriteLogStr("Checking WM");
    if (!run.TakeBusy(wm, "Water map is busy")) return false;
  }
  if (ws) {
    WriteLogStr("Checking WS");
    if (!run.TakeBusy(ws, "Salinity map is busy")) return false;
  }
  // Salinity counts only together with water; without a water map it is left out of the scoring,
  // the cache feed and the later save.
  if (!wm) ws = nullptr;
  WriteLogStr("Checking AM");
  // This has to come before FreeMap, or a map in use elsewhere would lose its data.
  if (am->GetBusyFlag()) return run.Fail("Attributes map is busy");
  if (am->IsInit()) am->FreeMap(false);
  if (!group->AutoInitAM()) return run.Fail("cannot initialise map");
  if (!run.TakeBusy(am, "Attributes map is busy")) return false;

  WriteLogStr("Calculating block size");
  const int W = am->GetWidth(), H = am->GetHeight();
  const bool mosaic = am->GetMosaicFlag();
  // Without a mosaic the map is one tile as long as its longer side, so the tile loops below need
  // no special case.
  const int tileSide = mosaic ? am->GetMosaicTileSize() : std::max(W, H);
  const int tilesX = mosaic ? am->GetMosaicTilesX() : 1, tilesY = mosaic ? am->GetMosaicTilesY() : 1;
  const int b = AM_BlockSide(W, H, tileSide);
  // Rounded up so that the cut blocks at the far sides count: W = 1000 with b = 15 gives 67
  // blocks, the last one 10 pixels wide.
  const int bx = (W + b - 1) / b, by = (H + b - 1) / b;
  WriteLogStr("Creating progress display");
  // One grid pixel stands for one block.
  CMapWrap* grid = run.ProgressGrid(bx, by, MAPTYPE_RGB, false);
  if (!grid) return run.Fail("cannot create progress map");
  run.OpenProgressGrid("Calculating land types", 2, true, true);
  run.SetTitle("Calculating land types");
  if (ICalcContext* ctx = run.Context()) ctx->AddCalcStage("Generate attributes map");

  // Every block's codes depend on its inputs alone: a block row of one
  // tile is a pool item, the items of a tile next to each other so that
  // the workers of a mosaic share its tiles. Each block is made once.
  struct SItem {
    int c0, c1, row;
  };
  std::vector<SItem> items;
  for (int ty = 0; ty < tilesY; ++ty) {
    // A block goes to the tile holding its first pixel. With tiles of 100 and b = 16, block 6
    // starts at 96 and stays with tile 0, and tile 1 begins at block 7. The ranges meet without
    // overlap, so no two workers write the same block.
    const int r0 = FirstBlockOf(ty, tileSide, b), r1 = std::min(by, FirstBlockOf(ty + 1, tileSide, b));
    for (int tx = 0; tx < tilesX; ++tx) {
      const int c0 = FirstBlockOf(tx, tileSide, b), c1 = std::min(bx, FirstBlockOf(tx + 1, tileSide, b));
      for (int r = r0; r < r1 && c0 < c1; ++r) items.push_back({c0, c1, r});
    }
  }
  const int64_t total = int64_t(bx) * by;
  int64_t done = 0;
  SPoolPass pass;
  pass.count = int(items.size());
  pass.ctx = group;
  pass.report = [&](int64_t n) {
    if (!group->SetCalcProgress(done, total)) return false;
    done += n;
    return true;
  };
  pass.abortFlag = true;
  // A block reads the heightfield one pixel past its sides: in the items'
  // own order a tile's lower neighbour comes into a small cache for the
  // last blocks of the tile above and has left it when its own turn comes.
  // The feed orders the items so that the tiles stay cached between reads.
  std::vector<STileRect> rects;
  // Rectangles are in pixels with inclusive far corners, hence the - 1 after clamping to the map.
  for (const SItem& it : items)
    rects.push_back({it.c0 * b, it.row * b, std::min(it.c1 * b, W) - 1, std::min(it.row * b + b, H) - 1});
  // The rectangles are in attributes-map pixels, so only maps of the same size can be fed by them;
  // the others are passed as null.
  const bool sameSize = hf->GetWidth() == W && hf->GetHeight() == H;
  auto beside = [&](CMapWrap* m) { return m && m->GetWidth() == W && m->GetHeight() == H ? m : nullptr; };
  pass.feed = CacheFeed(rects, {{sameSize ? hf : nullptr, 0, 1}, {beside(wm), 0}, {beside(ws), 0}, {am, 0}},
                        CWorkerPool::Shared().Size());
  // Read once before the pool starts and shared by the workers, which only read it.
  const std::vector<CClimate*> climates = calc_AM_ClimateTable();
  const EPoolEnd end = CWorkerPool::Shared().Run(pass, [&](CPoolItem& item) {
    const SItem& it = items[size_t(item.Index())];
    const bool made = GenBlocks(
        am, dm, hf, wm, ws, b, it.c0, it.c1, it.row, it.row + 1, grid, climates,
        [&] {
          item.Units(1);
          return item.Go();
        },
        [&] {
          item.Throttle(kThrottleK);
          return item.Go();
        });
    // GenBlocks also returns false when the run is being stopped. Only a false while the item may
    // still go on is passed to the pool as a failure.
    return made || !item.Go();
  });
  const bool ok = end == EPoolEnd::kDone;

  run.ReleaseBusy(dm);
  run.ReleaseBusy(hf);
  run.ReleaseBusy(am);
  if (hf->GetMosaicFlag()) group->AutoSaveMap("HF");
  for (auto [map, name] : {std::pair<CMapWrap*, const char*>{wm, "WM"}, {ws, "WS"}}) {
    if (!map) continue;
    run.ReleaseBusy(map);
    if (map->GetMosaicFlag()) group->AutoSaveMap(name);
  }
  group->HideCalcProgress();
  if (ICalcContext* ctx = run.Context()) ctx->AdvanceCalcStage();
  if (!ok) {
    am->FreeMap(false);
    return false;
  }
  // Reached only after a complete run: the operation is recorded and those that follow it are
  // dropped, since they were made from the previous codes.
  group->SetOpFlag("GenAM", true);
  group->DelOpsFollowing("GenAM");
  CMapWrap* tx = nullptr;
  if (GetMap("TX", &tx) && tx) tx->SetMapFlag(MAPFLAG_IsInvalid, true);
  am->SetMapFlag(MAPFLAG_IsReady, true);
  am->SetMapFlag(MAPFLAG_IsInvalid, false);
  am->SetMapFlag(MAPFLAG_IsModified, true);
  if (mosaic) {
    SaveOutputMap(*group, "AM");
    group->SaveProjectFile();
  }
  run.RecordRunTime("AM.GenMap");
  return true;
}

namespace {
// The cast matters: tolower on a negative char, as a byte above 127 can be, is undefined.
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// Maps one code to the climate and type named by the first filter entry that matches its land
// type's name. The buffer caches results by input code alone, so a buffer filled under one filter
// list must not be used with another.
bool calc_AM_FilterPixel(uint16_t input, uint16_t* output, CVarList* filters, CBufferWrap* buffer) {
  auto fail = [](const char* why) {
    ReportErrorF("calc_AM_FilterPixel error:\r\n - %s", why);
    return false;
  };
  // Set before any check, so a failure or a missing match leaves the input code as the result.
  if (output) *output = input;
  CMapGroup* group = GetMapGroup();
  if (!group || !output) return false;
  if (!filters) return fail("null filter list");
  if (filters->GetCount() == 0) return fail("empty filter list");
  if (!buffer) return fail("null filter buffer");
  if (!buffer->GetPtr()) {
    // One 16-bit slot for each possible code, cleared because 0 means not looked up yet.
    if (!buffer->Init(65536, 2)) return fail("cannot initialise filter buffer");
    std::memset(buffer->GetPtr(), 0, 65536 * 2);
  }
  // A caller's buffer of another shape is not read past its end.
  uint16_t cached = 0;
  if (buffer->GetItemSize() != 2 || buffer->GetItemCount() <= input || !buffer->GetValue(input, &cached))
    return fail("cannot access buffer data");
  if (cached != 0) {
    *output = cached;
    return true;
  }
  CLandType* lt = nullptr;
  if (!calc_AM_GetLandType(input, &lt) || !lt) return fail("cannot get land type");
  const std::string lowName = Lower(lt->m_Name);
  // Entries are tried in list order and the first match wins, so an entry with "*" hides those
  // after it.
  for (int e = 0; e < filters->GetCount(); ++e) {
    const CVar* ev = filters->At(e);
    const CVarList* entry = ev ? ev->As<CVarList>() : nullptr;
    if (!entry) return fail("cannot get filter entry");
    bool match = false;
    // Whole-name comparison, ignoring case. The search below runs only if this finds nothing, and
    // accepts a part of the name: "forest" matches "Pine Forest".
    if (const CVarList* exact = entry->FindData<CVarList>("ExactMatch")) {
      for (int i = 0; i < exact->GetCount() && !match; ++i) {
        const std::string* s = exact->At(i) ? exact->At(i)->As<std::string>() : nullptr;
        if (!s) return fail("cannot get string item");
        match = *s == "*" || EqualNoCase(*s, lt->m_Name);
      }
    }
    if (!match) {
      if (const CVarList* search = entry->FindData<CVarList>("StringSearch")) {
        for (int i = 0; i < search->GetCount() && !match; ++i) {
          const std::string* s = search->At(i) ? search->At(i)->As<std::string>() : nullptr;
          if (!s) return fail("cannot get stringsearch string item");
          match = *s == "*" || lowName.find(Lower(*s)) != std::string::npos;
        }
      }
    }
    if (!match) continue;
    std::string cli, type;
    if (!entry->GetValueA("ClimateName", cli)) return fail("cannot get climate name");
    if (!entry->GetValueA("TypeName", type)) return fail("cannot get type name");
    // The climate must be registered before the code lookup, which finds it by name. Filtering can
    // therefore add climates to the project.
    if (group->GetClimateIndex(cli.c_str()) < 0 && !group->AddClimate(cli.c_str()))
      return fail("cannot register unknown climate");
    uint16_t code = 0;
    if (!calc_AM_GetID(cli.c_str(), type.c_str(), &code)) {
      ReportErrorF("calc_AM_FilterPixel error:\r\n - cannot get type ID for '%s'/'%s'", cli.c_str(), type.c_str());
      return false;
    }
    // A stored 0 would read as an empty slot, so it is refused as a result.
    if (code == 0) return fail("Type code is NULL");
    // Only matches are cached; a code that no entry matches goes through the whole list again on
    // its next call.
    buffer->SetValue(input, &code);
    *output = code;
    return true;
  }
  // No match is a success: the pixel keeps its own code.
  return true;
}

}  // namespace vorn
