// Generation of the mip-maps of a layer: one point-sampled flat map per
// skip size step, step², ... kept in the layer's settings ("MipMaps.<skip>",
// maps/MipMaps.h); CMapWrap::SetPixel keeps them current afterwards.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/progress/CalcContext.h"
#include "core/session/Session.h"
#include "maps/MapHelpers.h"
#include "maps/MapOps.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MipMaps.h"

namespace vorn {

namespace {

// Every skip-th pixel of every skip-th row of a block into its level, from
// the block's corner, throttled by ctx (none: not throttled). written turns
// false when a level refused a pixel.
bool SampleBlock(CMapWrap* map, CMapWrap* mip, const SPixelRect& block, int64_t skip, ICalcContext* ctx,
                 int32_t& throttle, bool& written) {
  const size_t ps = size_t(map->GetPixelSize());
  const int64_t x0 = block.x, y0 = block.y;
  written = true;
  // A block whose corner is a sample and whose samples all lie in the
  // level is gathered whole and written into the level's rectangle at once:
  // one tile lookup a block, not one a pixel (the workers' blocks write one
  // level side by side).
  const int64_t cols = (int64_t(block.nx) + skip - 1) / skip, rows = (int64_t(block.ny) + skip - 1) / skip;
  const int64_t mx0 = x0 / skip, my0 = y0 / skip;
  if (x0 % skip == 0 && y0 % skip == 0 && mx0 + cols <= mip->GetWidth() && my0 + rows <= mip->GetHeight()) {
    std::vector<std::byte> samples(size_t(cols * rows) * ps);
    const bool read = map->ForEachSpan<const std::byte>(block, [&](int x, int y, const std::byte* p, int n) {
      if ((y - y0) % skip != 0) return;
      std::byte* out = samples.data() + size_t((y - y0) / skip * cols) * ps;
      for (int64_t at = x0 + (x - x0 + skip - 1) / skip * skip; at < int64_t(x) + n; at += skip) {
        std::memcpy(out + size_t((at - x0) / skip) * ps, p + size_t(at - x) * ps, ps);
        if (ctx) ctx->ThrottleWork(4096, &throttle);
      }
    });
    if (!read) return false;
    const SPixelRect rect{int(mx0), int(my0), int(cols), int(rows)};
    if (!mip->ForEachSpan<std::byte>(rect, [&](int x, int y, std::byte* d, int n) {
          std::memcpy(d, samples.data() + size_t((y - my0) * cols + (x - mx0)) * ps, size_t(n) * ps);
        }))
      return written = false;
    return true;
  }
  auto sample = [&](int x, int y, const std::byte* p, int n) {
    if ((y - y0) % skip != 0) return true;
    for (int64_t at = x0 + (x - x0 + skip - 1) / skip * skip; at < x + n; at += skip) {
      int mx = int(at / skip), my = int(y / skip);
      if (!mip->CheckCoords(mx, my)) continue;
      if (!mip->SetPixel(mx, my, p + size_t(at - x) * ps)) return written = false;
      if (ctx) ctx->ThrottleWork(4096, &throttle);
    }
    return true;
  };
  return map->ForEachSpan<const std::byte>(block, sample);
}

// Block (bx, by) of side c, clipped to the map; empty outside it.
SPixelRect MipBlock(CMapWrap* map, int64_t bx, int64_t by, int c) {
  const int64_t x0 = std::max<int64_t>(bx * c, 0), y0 = std::max<int64_t>(by * c, 0);
  const int64_t x1 = std::min<int64_t>(bx * c + c, map->GetWidth());
  const int64_t y1 = std::min<int64_t>(by * c + c, map->GetHeight());
  if (x0 >= x1 || y0 >= y1) return {0, 0, 0, 0};
  return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

const char* SampleFailure(bool written) {
  return written ? "mxMip_GenMipsForTile error:\r\n - cannot get pixel"
                 : "mxMip_GenMipsForTile error:\r\n - cannot set tile value";
}

// The levels a generation writes, made on this thread before its blocks
// run elsewhere; empty when one of them cannot be had or two blocks could
// write one pixel of a level: a block side that is no multiple of the
// skip, or a wrapping map whose side is none (its last sample wraps onto
// the first). Then the blocks run in order and report as they go.
std::vector<std::pair<int64_t, CMapWrap*>> PooledLevels(CMapWrap* map, int c) {
  std::vector<std::pair<int64_t, CMapWrap*>> levels;
  const int step = map->GetMipStep(), maxLevel = map->GetMipMaxLevel();
  if (step <= 1 || maxLevel < step || !map->IsInit()) return {};
  for (int64_t skip = step; skip <= c && skip <= maxLevel; skip *= step) {
    CMapWrap* mip = nullptr;
    const bool wrapShared = map->GetWrapFlag() && (map->GetWidth() % skip != 0 || map->GetHeight() % skip != 0);
    if (c % skip != 0 || wrapShared || !mxMip_GetMipMap(map, int(skip), &mip) || !mip) return {};
    levels.emplace_back(skip, mip);
  }
  return levels;
}

}  // namespace

bool mxMip_GenMipsForTile(CMapWrap* map, int bx, int by, int c) {
  ICalcContext* group = GetCalcContext();
  if (!group || !map) return false;
  const int step = map->GetMipStep(), maxLevel = map->GetMipMaxLevel();
  // A step of 1 would never leave the level loop.
  if (step <= 1) {
    ReportErrorF("mxMip_GenMipsForTile error:\r\n - invalid mipmap incr (%d)", step);
    return false;
  }
  if (maxLevel < step) {
    ReportErrorF("mxMip_GenMipsForTile error:\r\n - invalid mipmap max (%d)", maxLevel);
    return false;
  }
  if (!map->IsInit()) {
    ReportError("mxMip_GenMipsForTile error:\r\n - map is not initialised");
    return false;
  }
  const int type = map->GetMapType();
  float mn = 0, mx = 0;
  const bool haveRange = (type == MAPTYPE_HF || type == MAPTYPE_WM) && map->GetMinMaxAlt(mn, mx);
  const SPixelRect block = MipBlock(map, bx, by, c);
  if (block.nx <= 0) return true;
  int32_t throttle = 0;
  for (int64_t skip = step; skip <= c && skip <= maxLevel; skip *= step) {
    CMapWrap* mip = nullptr;
    if (!mxMip_GetMipMap(map, int(skip), &mip) || !mip) {
      ReportError("mxMip_GenMipsForTile error:\r\n - cannot get mipmap");
      continue;
    }
    bool written = true;
    if (!SampleBlock(map, mip, block, skip, group, throttle, written)) {
      ReportError(SampleFailure(written));
      return false;
    }
    mip->SetMapFlag(MAPFLAG_IsReady, true);
    if (haveRange) mip->SetMinMaxAlt(&mn, &mx);
  }
  return true;
}

bool mxMip_GenMipMaps(CMapWrap* map, int step, int maxLevel, int c, bool progress, const MipBlockRunner& runner) {
  ICalcContext* group = GetCalcContext();
  if (!group || !map) return false;
  if (maxLevel <= 1) maxLevel = 64;
  if (step <= 0) step = 2;
  if (c < 64) c = 64;
  const int64_t nbx = (int64_t(map->GetWidth()) + c - 1) / c;
  const int64_t nby = (int64_t(map->GetHeight()) + c - 1) / c;
  bool ok = true;
  {
    CMapBusyFlag busy(map);
    if (!busy.IsTaken()) {
      ReportError("mxMip_GenMipMaps error:\r\n - map is busy");
      return false;
    }
    if (progress) {
      group->StartCalcProgress("Calculating mip-maps", true, true);
      group->AddCalcStage("Calculate mip-maps");
    }
    map->SetMipMapFlag(true);
    map->SetMipStep(step);
    map->SetMipMaxLevel(maxLevel);
    const int64_t total = nbx * nby;
    const std::vector<std::pair<int64_t, CMapWrap*>> levels =
        runner && total > 1 ? PooledLevels(map, c) : std::vector<std::pair<int64_t, CMapWrap*>>();
    if (!levels.empty()) {
      const int type = map->GetMapType();
      float mn = 0, mx = 0;
      const bool haveRange = (type == MAPTYPE_HF || type == MAPTYPE_WM) && map->GetMinMaxAlt(mn, mx);
      ok = runner(total, [&](int64_t b) {
        const SPixelRect block = MipBlock(map, b % nbx, b / nbx, c);
        if (block.nx <= 0) return true;
        // The context of the thread the block runs on (a worker's stand-in).
        ICalcContext* ctx = GetCalcContext();
        int32_t throttle = 0;
        for (const auto& [skip, mip] : levels) {
          bool written = true;
          if (!SampleBlock(map, mip, block, skip, ctx, throttle, written)) {
            ReportError(SampleFailure(written));
            ReportError("CMapWrap::GenMipMaps error:\r\n - call to GetMipsForTile failed");
            return false;
          }
        }
        return true;
      });
      for (const auto& [skip, mip] : levels) {
        mip->SetMapFlag(MAPFLAG_IsReady, true);
        if (haveRange) mip->SetMinMaxAlt(&mn, &mx);
      }
    } else {
      for (int64_t by = 0; ok && by < nby; ++by)
        for (int64_t bx = 0; ok && bx < nbx; ++bx) {
          if (!group->SetCalcProgress(by * nbx + bx, total)) {
            ok = false;
          } else if (!mxMip_GenMipsForTile(map, int(bx), int(by), c)) {
            ReportError("CMapWrap::GenMipMaps error:\r\n - call to GetMipsForTile failed");
            ok = false;
          }
        }
    }
  }
  if (progress) {
    group->AdvanceCalcStage();
    group->SetCalcTitle("Saving mip-maps");
    group->ResetCalcProgress();
  }
  // A step of 1 is refused by every block; a map without blocks must refuse
  // it too, or the level loop below would never end.
  if (ok && step < 2) {
    ReportErrorF("mxMip_GenMipsForTile error:\r\n - invalid mipmap incr (%d)", step);
    ok = false;
  }
  if (!ok) {
    mxMip_FreeMipMaps(map);
    return false;
  }
  for (int64_t skip = step; skip <= maxLevel; skip *= step) {
    CVar* var = nullptr;
    CMapWrap* mip = nullptr;
    if (mxMip_GetMipMapVar(map, int(skip), &var, false) && (mip = var->As<CMapWrap>()) && mip->GetMosaicFlag())
      mip->SaveMosaic(false);
  }
  return true;
}

bool mxMip_GetMipFileName(CMapWrap* map, int skipSize, std::string& levelName, std::string& fileName) {
  ICalcContext* group = GetCalcContext();
  if (!group || !map) return false;
  CSession* session = GetSession();
  std::string folder;
  if (group->HasProjectPath())
    folder = GetDir(group->GetProjectPath());
  else if (session)
    folder = session->GetTempDir(true);
  // The name becomes two path components: file-name-safe characters only.
  const std::string name = MakeFileSafeName(
      !map->GetMapName().empty() ? map->GetMapName() : std::to_string(session ? session->GetNextUID() : 0));
  levelName = StrFormat("Mip%d", skipSize);
  fileName = StrFormat("%s/MipMaps/%s/%s/%s_%s.mmf", folder.c_str(), name.c_str(), levelName.c_str(), name.c_str(),
                       levelName.c_str());
  return true;
}

}  // namespace vorn
