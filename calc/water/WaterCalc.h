#pragma once
// The water calculations: the pixel rule of every flood, the flooding
// engine, the lakes the design map asks for, the water table with salinity,
// and the water steps of the project, which reach the calculation thread
// through RegisterWaterFunctions.
//
// Water-map pixels: WMpxl (maps/PixelRecords.h), test pixels AuxWMpxl with
// the flood state 0 untouched, 1 front (flooded at or below the level, its
// neighbours still to test), 2 settled.
#include <cstdint>
#include <utility>
#include <vector>

namespace vorn {

class CCalcRun;
class CMapGroup;
class CMapWrap;

// Flood states of AuxWMpxl::FloodState.
enum : uint8_t { kFloodStateNone = 0, kFloodStateFront = 1, kFloodStateSettled = 2 };
// Block states of the byte map of a flood (also the progress grid's palette 3).
enum : uint8_t { kBlockUntouched = 0, kBlockPending = 1, kBlockDone = 2, kBlockInWork = 3 };
// The water table's water type.
inline constexpr uint8_t kWaterTableType = 90;

// Whether the pixel (x, y) joins a flood of waterType (10, 20, 30; 0 floods
// nothing) at level: 1 flooded and written, 0 not (also outside a map that
// does not wrap), -1 a lake flood met sea water, -4 a null map or a pixel
// that cannot be read. test: write only the test pixel (both maps must
// allow the flood); else the water pixel and the test pixel's flood state.
// seedRule: ground above the level does not flood.
int calc_WM_TestPixelFlood(CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM, int x, int y, uint8_t waterType,
                           float level, bool test, uint16_t waterId, bool seedRule);

// Which pixels the rule on pixels already read (calc/water/FloodRule.h)
// changed.
enum : uint8_t { kFloodWroteWM = 1, kFloodWroteAux = 2 };

// Shore code of a water type (11, 21, 31), or 0 for another type.
uint8_t WaterShoreType(uint8_t waterType);

// The commit pass of a flood: every pixel of the byte map's touched blocks
// inside the rectangle that belongs to the flood loses its test marks; an
// accepted test-and-commit flood is written into the water map, a rejected
// test flood leaves the fail type. readFailure: a pixel that cannot be read
// reports it and the pass goes on (null: the pass ends, false).
struct SFloodCommit {
  uint8_t waterType = 0;
  uint8_t mode = 0;
  uint8_t failType = 0;
  bool rejected = false;
  int32_t waterId = 0;
  float level = 0;
};
bool WM_CommitFlood(CMapWrap* pWM, CMapWrap* pTestWM, CMapWrap* pByteMap, const int32_t rect[4],
                    const SFloodCommit& commit, const char* readFailure);

// The lakes of the design map's lakes layer, raised in the pits of the
// heightfield's step-8 mip-map.
bool calc_WM_FloodLakes2(CMapWrap* pDM, CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM);

// ---- The flooding engine ----
// It works on the heightfield, the water map, the test water map and a byte
// map of blocks (states kBlock*; its horizontal scale is the block side).
// Results: a pixel count >= 0, or kFlood* below. The rectangle is
// {x1, x2, y1, y2}, inclusive. The project gives the abort flag and the
// throttle.
inline constexpr int32_t kFloodSeaMet = -1;
inline constexpr int32_t kFloodAborted = -2;
inline constexpr int32_t kFloodInit = -3;
inline constexpr int32_t kFloodAccess = -4;
enum EFloodMode : uint8_t { kFloodDirect = 0, kFloodTestCommit = 1, kFloodTestOnly = 2 };
// The block side of a flood given no byte map.
inline constexpr int kFloodBlockSide = 64;
int32_t WM_FloodTile(CMapGroup& group, CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM, int bx, int by, int32_t rect[4],
                     CMapWrap* pByteMap);
int64_t WM_RunFlood_Tiled(CMapGroup& group, CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM, int32_t rect[4],
                          CMapWrap* pByteMap, int64_t limit);
int64_t WM_FloodLake(CMapGroup& group, CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM, int seedX, int seedY,
                     float level, int64_t minPixels, int64_t maxPixels, uint8_t waterType, uint8_t mode,
                     uint8_t failType, CMapWrap* pByteMap);

// ---- The plane's and the sea's floods on the worker pool ----
// The direct floods of one walk at once (calc/water/BasinFloods.cpp): the
// water map and its records come out as the engine's floods, one after the
// other in the walk, leave them. plane: the walk seeds at every pixel below
// the level whose water it may raise, in the tiles (tileSide, tilesX) of
// the plane's walk; else at the seeds, in their order. The byte map's
// blocks the floods touched end done.
struct SBasinWalk {
  uint8_t type = 0;
  float level = 0;
  bool plane = false;
  int tileSide = 1, tilesX = 1;
  std::vector<std::pair<int, int>> seeds;
};
// kEngine: nothing done, the walk is the engine's; kResume: the bodies
// before (resumeX, resumeY), a lake flood that meets sea water, are
// written, and the engine's walk goes on from there; kStopped: aborted
// (reported once) or failed (reported); what was written stays.
enum class EBasinEnd { kDone, kEngine, kResume, kStopped };
EBasinEnd WM_FloodBasins(CCalcRun& run, CMapWrap* hf, CMapWrap* wm, CMapWrap* byteMap, const SBasinWalk& walk,
                         int& resumeX, int& resumeY);
// Off: every walk goes to the engine (tests compare the two).
void WM_SetPooledBasins(bool on);
bool WM_PooledBasins();

// ---- The water steps of the project ----
// Jobs 3, 301, 302, 303 (WM_FloodPlane runs within WM_FloodAll).
bool WM_FloodAll(CMapGroup& group);
bool WM_FloodSea(CMapGroup& group);
bool WM_FloodPlane(CMapGroup& group, int32_t waterType, float level);
bool WM_FloodLakes(CMapGroup& group);
bool FloodWaterTable(CMapGroup& group);
bool ClearWaterTable(CMapGroup& group);
bool WM_FloodWaterTable(CMapGroup& group);
bool WM_ClearWaterTable(CMapGroup& group);
// Job 304: the manual flood the project's WM_FloodManual queued in
// "Temp.ManualFlood".
bool WM_ManualFloodCalc(CMapGroup& group);

// Registers the water steps with the calculation thread (jobs 3, 301, 302,
// 303, 304). Idempotent.
bool RegisterWaterFunctions();

}  // namespace vorn
