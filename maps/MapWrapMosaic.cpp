// The mosaic paths of CMapWrap. Until the tiled storage (CMosaicMap) is in
// place a layer cannot become a mosaic: every initialisation of one fails
// here, so the other members are never reached with m_mosaic set.
#include "maps/MapWrap.h"

namespace vorn {

int CMapWrap::MosaicWidth() const { return 0; }
int CMapWrap::MosaicHeight() const { return 0; }
int CMapWrap::MosaicTileSize() const { return -1; }
int CMapWrap::MosaicTilesX() const { return 0; }
int CMapWrap::MosaicTilesY() const { return 0; }
int CMapWrap::MosaicCacheSize() const { return -1; }
bool CMapWrap::MosaicSetCacheSize(int) { return false; }
float CMapWrap::MosaicHorizScale() const { return m_horizScale; }
bool CMapWrap::MosaicSetHorizScale(float) { return false; }
bool CMapWrap::MosaicGetPixel(int, int, void*) { return false; }
bool CMapWrap::MosaicSetPixel(int, int, const void*) { return false; }
bool CMapWrap::MosaicInit(int, int, int, int, const char*, float, const char*, bool) {
  return false;
}
bool CMapWrap::MosaicLoad(const char*) { return false; }
bool CMapWrap::MosaicFree(bool, bool) { return m_pMosaic == nullptr; }
bool CMapWrap::MosaicSave() { return false; }
bool CMapWrap::MosaicSaveAs(const char*) { return false; }
bool CMapWrap::MosaicIsEmpty() { return true; }
bool CMapWrap::MosaicChangeFormat(const CVar*) { return false; }
bool CMapWrap::MosaicSetTileLock(int, int, bool) { return false; }
bool CMapWrap::MosaicHasUnifiedScale() const { return false; }
void CMapWrap::MosaicClearUnifiedScale() {}
bool CMapWrap::MosaicGetGlobalMinMax(void*, void*) { return false; }
bool CMapWrap::MosaicSetGlobalMinMax(const void*, const void*) { return false; }
bool CMapWrap::MosaicUnifyScale(void*, void*) { return false; }
bool CMapWrap::MosaicAdopt(CMapWrap&) { return false; }
void CMapWrap::MosaicDestroy() { m_pMosaic = nullptr; }

}  // namespace vorn
