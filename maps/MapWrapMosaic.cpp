// The mosaic paths of CMapWrap: each hands over to the layer's CMosaicMap,
// made on first use and owned by the layer.
#include <cstring>

#include "core/Report.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"

namespace vorn {

namespace {
// A CMosaicMap can exist without tiles, for instance after a failed InitMosaic, so the pointer
// alone does not show a usable mosaic. Methods that test only the pointer still pass their call on
// to such an object.
bool Active(const CMosaicMap* m) { return m && m->GetTileCount() > 0; }

// The layer's range items are 16-bit for a design map, float otherwise;
// the mosaic keeps floats.
void ToRangeItems(int mapType, float mn, float mx, void* pMin, void* pMax) {
  if (mapType == MAPTYPE_DM) {
    // The cast drops the fraction toward zero: 12.7 becomes 12 and -3.9 becomes -3. The truncated
    // value must fit 16 bits. Just two bytes go to each target, so a caller's int16_t is not
    // overrun.
    const int16_t a = int16_t(mn), b = int16_t(mx);
    std::memcpy(pMin, &a, 2);
    std::memcpy(pMax, &b, 2);
  } else {
    std::memcpy(pMin, &mn, 4);
    std::memcpy(pMax, &mx, 4);
  }
}
}  // namespace

int CMapWrap::MosaicWidth() const { return m_pMosaic ? m_pMosaic->GetWidth() : 0; }
int CMapWrap::MosaicHeight() const { return m_pMosaic ? m_pMosaic->GetHeight() : 0; }
// Without tiles the answer is -1, not the 0 that the width and height give when there is no
// mosaic.
int CMapWrap::MosaicTileSize() const { return Active(m_pMosaic) ? m_pMosaic->GetTileSize() : -1; }
int CMapWrap::MosaicTilesX() const { return m_pMosaic ? m_pMosaic->GetTilesX() : 0; }
int CMapWrap::MosaicTilesY() const { return m_pMosaic ? m_pMosaic->GetTilesY() : 0; }
int CMapWrap::MosaicCacheSize() const { return Active(m_pMosaic) ? m_pMosaic->GetCacheSize() : -1; }
bool CMapWrap::MosaicSetCacheSize(int tiles) { return Active(m_pMosaic) && m_pMosaic->SetCacheSize(tiles); }
// Falls back to the layer's own scale, so callers get a usable value before the mosaic has tiles.
float CMapWrap::MosaicHorizScale() const { return Active(m_pMosaic) ? m_pMosaic->GetHorizScale() : m_horizScale; }
bool CMapWrap::MosaicSetHorizScale(float scale) { return Active(m_pMosaic) && m_pMosaic->SetHorizScale(scale); }
bool CMapWrap::MosaicGetPixel(int x, int y, void* out) { return m_pMosaic && m_pMosaic->GetPixel(x, y, out); }
bool CMapWrap::MosaicSetPixel(int x, int y, const void* in) { return m_pMosaic && m_pMosaic->SetPixel(x, y, in); }

uint8_t* CMapWrap::MosaicHoldTile(int tx, int ty, bool write) {
  uint8_t* base = m_pMosaic ? m_pMosaic->HoldTile(tx, ty, write) : nullptr;
  // A layer without a mosaic and a refused hold both end here, so the caller has just the null
  // pointer to test.
  if (!base)
    ReportErrorF("CMapWrap::ForEachSpan error:\r\n - cannot hold tile x%dy%d of map '%s'", tx, ty, m_mapName.c_str());
  return base;
}

void CMapWrap::MosaicReleaseTile(int tx, int ty) {
  if (m_pMosaic) m_pMosaic->ReleaseTile(tx, ty);
}

bool CMapWrap::MosaicInit(int nx, int ny, int tileSize, int mapType, const char* mapName, float scale,
                          const char* masterFile, bool saveMaster) {
  // An object left from an earlier attempt is used again. If InitMosaic fails, the object stays,
  // and Active() tells the two cases apart.
  if (!m_pMosaic) m_pMosaic = new CMosaicMap();
  m_pMosaic->SetOwner(this);
  return m_pMosaic->InitMosaic(nx, ny, tileSize, mapType, mapName, scale, masterFile, saveMaster);
}

bool CMapWrap::MosaicLoad(const char* masterFile) {
  if (!m_pMosaic) m_pMosaic = new CMosaicMap();
  // The owner has to be set before loading: LoadMosaicMaster fails without one and initialises the
  // mosaic through it.
  m_pMosaic->SetOwner(this);
  return m_pMosaic->LoadMosaic(masterFile);
}

// A layer whose mosaic never came up (a failed initialisation) has nothing
// to free.
bool CMapWrap::MosaicFree(bool save, bool release) {
  if (!Active(m_pMosaic)) return true;
  return m_pMosaic->FreeMosaic(save, release);
}

bool CMapWrap::MosaicSave() { return Active(m_pMosaic) && m_pMosaic->SaveMosaic(); }
bool CMapWrap::MosaicSaveAs(const char* masterFile) { return Active(m_pMosaic) && m_pMosaic->SaveMosaicAs(masterFile); }
// No tiles counts as empty, so this answers true where the neighbouring calls answer false.
bool CMapWrap::MosaicIsEmpty() { return !Active(m_pMosaic) || m_pMosaic->IsEmpty(); }
bool CMapWrap::MosaicChangeFormat(const CVar* formatVar) {
  return Active(m_pMosaic) && m_pMosaic->ChangeMosaicFormat(formatVar);
}
bool CMapWrap::MosaicSetTileLock(int tx, int ty, bool lock) {
  return Active(m_pMosaic) && m_pMosaic->SetTileLock(tx, ty, lock);
}
bool CMapWrap::MosaicHasUnifiedScale() const { return m_pMosaic && m_pMosaic->HasUnifiedScale(); }
void CMapWrap::MosaicClearUnifiedScale() {
  if (m_pMosaic) m_pMosaic->ClearUnifiedScale();
}

bool CMapWrap::GetGlobalMinMax(float& mn, float& mx) const {
  // An object alone is not enough here; the layer's m_mosaic must be set too.
  return m_mosaic && m_pMosaic && m_pMosaic->GetGlobalMinMax(&mn, &mx);
}

bool CMapWrap::MosaicGetGlobalMinMax(void* pMin, void* pMax) {
  float mn, mx;
  // Without a global range the caller's two items stay untouched.
  if (!m_pMosaic || !m_pMosaic->GetGlobalMinMax(&mn, &mx)) return false;
  ToRangeItems(m_mapType, mn, mx, pMin, pMax);
  return true;
}

bool CMapWrap::MosaicSetGlobalMinMax(const void* pMin, const void* pMax) {
  if (!m_pMosaic) return false;
  float mn, mx;
  // Reverse of ToRangeItems: the layer type decides whether two or four bytes are read from each
  // item. Every 16-bit value fits a float exactly.
  if (m_mapType == MAPTYPE_DM) {
    int16_t a, b;
    std::memcpy(&a, pMin, 2);
    std::memcpy(&b, pMax, 2);
    mn = a;
    mx = b;
  } else {
    std::memcpy(&mn, pMin, 4);
    std::memcpy(&mx, pMax, 4);
  }
  m_pMosaic->SetGlobalMinMax(mn, mx);
  return true;
}

bool CMapWrap::MosaicUnifyScale(void* pMin, void* pMax) {
  float mn, mx;
  if (!Active(m_pMosaic) || !m_pMosaic->UnifyMosaicScale_HF(&mn, &mx)) return false;
  ToRangeItems(m_mapType, mn, mx, pMin, pMax);
  return true;
}

bool CMapWrap::MosaicAdopt(CMapWrap& src) {
  if (!Active(src.m_pMosaic)) return false;
  // Swapping frees nothing: src is left with this layer's former mosaic, or null if it had none.
  std::swap(m_pMosaic, src.m_pMosaic);
  // Both owners must follow the swap, because the mosaic reads its wrap and seam-fix flags from
  // the owner when it builds the master file.
  m_pMosaic->SetOwner(this);
  if (src.m_pMosaic) src.m_pMosaic->SetOwner(&src);
  return true;
}

void CMapWrap::MosaicDestroy() {
  delete m_pMosaic;
  // Cleared so that later calls take the no-mosaic path and MosaicInit or MosaicLoad makes a new
  // object.
  m_pMosaic = nullptr;
}

}  // namespace vorn
