// Deleting one water body from the water map. The body's pixels are found
// block by block: a block is visited when a pixel of the body lies on the
// edge it shares with a block already visited, so the sweep follows the body
// without walking the whole map pixel by pixel.
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "core/Report.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "maps/WaterBody.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

// Block side in pixels for maps that are not mosaics.
constexpr int kBlockSide = 64;
constexpr float kDryLevel = -1.0e10f;

// Marks of the blocks still to visit.
class CBlockMask {
 public:
  // One byte per block, row by row; nx and ny count blocks, not pixels.
  CBlockMask(int nx, int ny, bool wrap) : m_nx(nx), m_ny(ny), m_wrap(wrap), m_marks(size_t(nx) * ny, 0) {}
  // Outside the mask: wrapped when the map wraps, else passed over.
  void Mark(int bx, int by) {
    if (m_wrap) {
      // The remainder of a negative number is negative in C++, hence the added width: with 2
      // columns, -1 gives -1 + 2 = 1, the last column, and 2 gives 0.
      bx = (bx % m_nx + m_nx) % m_nx;
      by = (by % m_ny + m_ny) % m_ny;
    } else if (bx < 0 || by < 0 || bx >= m_nx || by >= m_ny) {
      return;
    }
    m_marks[size_t(by) * m_nx + bx] = 1;
  }
  bool IsMarked(int bx, int by) const { return m_marks[size_t(by) * m_nx + bx] != 0; }
  void Clear(int bx, int by) { m_marks[size_t(by) * m_nx + bx] = 0; }
  int Width() const { return m_nx; }
  int Height() const { return m_ny; }

 private:
  int m_nx, m_ny;
  bool m_wrap;
  std::vector<uint8_t> m_marks;
};

}  // namespace

// Checks that the listed position really lies in the body, dries the body's pixels block by block
// from there, and only then removes the list entry. The entry is needed until the end, since it
// supplies the id and the starting point.
bool CMapGroup::WM_DeleteWaterBody(int32_t waterId) {
  WriteLogStr("Deleting water body");
  CMapWrap* wm = nullptr;
  if (!GetMap("WM", &wm) || !wm->IsInitAs(MAPTYPE_WM)) {
    ReportError("CMapGroup::WM_DeleteWaterBody error:\r\n - Water map not initialised");
    return false;
  }
  CWaterBody* body = nullptr;
  if (!mxWBL_GetWB_by_ID(wm, waterId, &body) || !body) {
    ReportError("CMapGroup::WM_DeleteWaterBody error:\r\n - Invalid water body ID");
    return false;
  }
  // Pixels keep the low 16 bits of the id.
  const uint16_t pixelId = uint16_t(body->WaterID);
  const int seedX = body->xCoord;
  const int seedY = body->yCoord;
  WMpxl seed{};
  if (!wm->GetPixel(seedX, seedY, &seed)) {
    ReportError("CMapGroup::WM_DeleteWaterBody error:\r\n - Cannot get water map pixel");
    return false;
  }
  // The sweep starts from this pixel's block, so a position outside the body is refused before
  // anything is changed.
  if (seed.WaterID != pixelId) {
    ReportError("CMapGroup::WM_DeleteWaterBody error:\r\n - Position in WBL is incorrect");
    return false;
  }

  const int width = wm->GetWidth();
  const int height = wm->GetHeight();
  // On a mosaic the blocks coincide with its tiles, so one visit stays within one tile.
  const int d = (wm->GetMosaicFlag() && wm->GetMosaicTileSize() > 0) ? wm->GetMosaicTileSize() : kBlockSide;
  std::unique_ptr<CBlockMask> mask;
  try {
    // Rounded up so that a partial block at the right or bottom edge counts: a width of 100 with d
    // = 64 gives 163 / 64 = 2 columns.
    mask = std::make_unique<CBlockMask>((width + d - 1) / d, (height + d - 1) / d, wm->GetWrapFlag());
  } catch (const std::bad_alloc&) {
    ReportError("CMapGroup::WM_DeleteWaterBody error:\r\n - Cannot initialise mask map");
    return false;
  }
  mask->Mark(seedX / d, seedY / d);

  bool failed = false;
  {
    CMapBusyFlag hold(wm);
    if (!hold.IsTaken()) {
      ReportError("CMapGroup::WM_DeleteWaterBody error:\r\n - Water map is busy");
      return false;
    }
    const WMpxl dry{0, 0, 0, kDryLevel};
    bool marked = true;
    // Blocks marked to the right or below are reached in the same pass, those to the left or above
    // in the next one. The loop ends after a pass that finds no mark. For a nonzero id a dried
    // pixel no longer matches, so it cannot mark its neighbours a second time.
    while (marked && !failed) {
      marked = false;
      for (int by = 0; by < mask->Height() && !failed; ++by) {
        for (int bx = 0; bx < mask->Width() && !failed; ++bx) {
          if (!mask->IsMarked(bx, by)) continue;
          marked = true;
          const int x0 = bx * d, y0 = by * d;
          for (int y = y0; y < y0 + d && y < height && !failed; ++y) {
            for (int x = x0; x < x0 + d && x < width; ++x) {
              WMpxl px{};
              if (!wm->GetPixel(x, y, &px)) {
                ReportError("CMapGroup::WM_DeleteWaterBody error:\r\n - GetPixel returned false");
                failed = true;
                break;
              }
              if (px.WaterID != pixelId) continue;
              if (!wm->SetPixel(x, y, &dry)) {
                ReportError("CMapGroup::WM_DeleteWaterBody error:\r\n - SetPixel returned false");
                failed = true;
                break;
              }
              const int lx = x - x0, ly = y - y0;
              if (lx == 0) mask->Mark(bx - 1, by);
              // The second test serves a partial last block. With width 100 and d = 64, block 1
              // covers x 64 to 99, so its last pixel has lx = 35 and never reaches 63; on a
              // wrapping map it must still mark column 0.
              if (lx == d - 1 || x == width - 1) mask->Mark(bx + 1, by);
              if (ly == 0) mask->Mark(bx, by - 1);
              if (ly == d - 1 || y == height - 1) mask->Mark(bx, by + 1);
            }
          }
          // Cleared after the scan, because on a wrapping map one block wide or high the block
          // marks itself; it has been scanned in full, so that mark can go.
          mask->Clear(bx, by);
        }
      }
    }
  }
  mask.reset();
  if (failed) {
    ReportError("CMapGroup::WM_DeleteWaterBody error:\r\n - calculation aborted due to error");
    // Pixels dried before the error stay dry, so the map no longer agrees with its list of bodies;
    // it is marked invalid and the body keeps its entry.
    SetMapFlag("WM", MAPFLAG_IsInvalid, true);
    return false;
  }
  mxWM_DelWB_by_ID(wm, waterId);
  SetMapFlag("WM", MAPFLAG_IsModified, true);
  // Only a completed deletion gets here: the WaterTable operation and those following it are
  // withdrawn, and WS is marked invalid along with them.
  DelOpFlag("WaterTable");
  DelOpsFollowing("WaterTable");
  SetMapFlag("WS", MAPFLAG_IsInvalid, true);
  return true;
}

}  // namespace vorn
