#pragma once
// What the design-map feature passes share (peaks, mountains, plateaux,
// terraces, volcanoes, file overlays): the design map read into memory,
// the maps fetched (a null handle is the project's "HF" or "DM"), the
// progress grid of one cell per design-map pixel, the count of the pixels
// of a special type, the scale s = HF width / DM width, and the busy flags
// of DM, then HF, held by the run until it ends.
//
// A pass then reads:
//   CCalcRun run("calc_HF_VolcanoPass", CCalcRun::kSepOld);
//   CFeaturePass pass(run);
//   if (!pass.FetchMaps(hf, dm) || !pass.MakeGrid("cannot create prog map")) return false;
//   if (pass.CountSpecial(DM_SPECIAL_VOLCANO, PendingCell) == 0) return true;
//   if (!pass.CheckScale() || !pass.TakeMaps()) return false;
#include <algorithm>
#include <cstdint>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/CalcWalk.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"

namespace vorn {

class CMapWrap;

// The grid cell of a pending feature: 40 for the large kind (overlay index
// 1), else 33.
inline uint8_t PendingCell(const DMpxl& px) { return px.SpecialParam == 1 ? 40 : 33; }

// The feature position of design-map pixel (x, y) on the heightfield:
// trunc((x + 0.5 + 0.2 r1) s), trunc((y + 0.5 + 0.2 r2) s), r1 then r2
// drawn from RandSigned.
void FeatureCentre(int x, int y, int s, int& hx, int& hy);

class CFeaturePass {
 public:
  explicit CFeaturePass(CCalcRun& run) : m_run(run) {}

  // Null handles become the project's maps; false, silently, when a map is
  // missing or not initialised (or the design map cannot be read).
  bool FetchMaps(CMapWrap*& hf, CMapWrap*& dm);
  // Takes two initialised maps the pass fetched itself; false when the
  // design map cannot be read.
  bool Adopt(CMapWrap* hf, CMapWrap* dm);
  // The project's progress grid of the design map's size (failReason null:
  // the caller reports).
  bool MakeGrid(const char* failReason);
  bool SetCell(int x, int y, uint8_t value);
  // The pixels of a special type in pixel-index order, each cell set to
  // pending(pixel); -1 (failReason reported) when a cell cannot be set.
  int CountSpecial(uint8_t type, uint8_t (*pending)(const DMpxl&), const char* failReason = nullptr);
  // s = HF width / DM width; a design map wider than the heightfield is
  // refused.
  bool CheckScale();
  // DM's busy flag, then HF's (the DM's is released again when HF's is
  // refused: the run holds both to its end).
  bool TakeMaps(const char* dmBusy = "Design map is busy", const char* hfBusy = "Heightfield is busy");

  // fn(x, y) -> bool (false stops) for every design-map pixel, block by
  // block along the heightfield's tiles (backward or forward): the pixels
  // whose cells start in a block write into it and its neighbours only.
  template <class Fn>
  bool ForEachPixelByTiles(bool backward, Fn&& fn) {
    const STileGrid g = TileGridOf(*m_hf);
    const int W = m_hf->GetWidth(), H = m_hf->GetHeight(), s = m_s;
    return ForEachTile(g, backward, [&](int tx, int ty) {
      const int top = ty * g.side, left = tx * g.side;
      const int bottom = top + std::min(g.side, H - top), right = left + std::min(g.side, W - left);
      for (int y = top / s; y < bottom / s && y < m_h; ++y)
        for (int x = left / s; x < right / s && x < m_w; ++x)
          if (!fn(x, y)) return false;
      return true;
    });
  }
  // fn(x, y, pixel) for every pixel of a special type in row order, its
  // cell 70 while it is worked on and 240 after; false when the project's
  // abort flag is seen before a pixel.
  template <class Fn>
  bool ForEachFeature(uint8_t type, Fn&& fn) {
    for (int y = 0; y < m_h; ++y)
      for (int x = 0; x < m_w; ++x) {
        if (m_run.AbortFlag()) return false;
        const DMpxl& px = At(x, y);
        if (px.SpecialType != type) continue;
        SetCell(x, y, 70);
        fn(x, y, px);
        SetCell(x, y, 240);
      }
    return true;
  }

  int Scale() const { return m_s; }
  int Width() const { return m_w; }
  int Height() const { return m_h; }
  const DMpxl& At(int x, int y) const { return m_px[size_t(y) * size_t(m_w) + size_t(x)]; }
  CMapWrap* HF() const { return m_hf; }
  CMapWrap* DM() const { return m_dm; }

 private:
  CCalcRun& m_run;
  CMapWrap* m_hf = nullptr;
  CMapWrap* m_dm = nullptr;
  CMapWrap* m_grid = nullptr;
  int m_w = 0, m_h = 0, m_s = 0;
  std::vector<DMpxl> m_px;
};

}  // namespace vorn
