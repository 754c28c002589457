// The water steps of the project: the sea from the design map's sea seeds,
// a water plane, the lakes, the combined water step, the water-table entry
// points and the manual flood's calculation (job 304). Each guards its maps
// with their busy flags for its whole run and records its result in map
// flags, operation flags and water-body records.
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/water/WaterCalc.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "maps/WaterBody.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcBridges.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {

namespace {

// Side in heightfield pixels of one progress-map cell in the plane and manual floods. The sea
// flood doesn't use it: its cells are design-map cells.
constexpr int kBlock = 64;
constexpr int kGridPalette = 3;
constexpr int kWthruWaterMap = 10;  // the walk-through guide's water page

// Rounds up so that a partial block at the edge still gets a cell: 1000 pixels in blocks of 64
// give 1063 / 64 = 16, the last one covering 40 pixels. Holds for a of zero or more and b above
// zero.
int CeilDiv(int64_t a, int64_t b) { return int((a + b - 1) / b); }

// Seconds since start, as the project setting "CalcTimers.<what>".
class CStepTimer {
 public:
  // The clock starts when the object is made, so declare it at the top of a step. A step that
  // returns early doesn't reach this call and leaves the earlier setting as it was.
  void Record(CMapGroup& group, const char* what) const {
    const float seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - m_start).count();
    group.SetGroupSetting((std::string("CalcTimers.") + what).c_str(), VarID_float, &seconds);
  }

 private:
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// The water map made ready for a flood: refused on an invalidated
// heightfield (invalidNotice; null: not tested), freed when invalid, made
// anew when missing or of another size.
bool PrepareWM(CMapGroup& group, CMapWrap* hf, CMapWrap* wm, const char* invalidNotice, const char* initError) {
  // Only the notice decides whether the test is made: the manual flood passes null and goes on
  // over an invalidated heightfield.
  if (invalidNotice && hf->GetMapFlag(MAPFLAG_IsInvalid)) {
    ShowNotification(invalidNotice, MB_ICONEXCLAMATION);
    return false;
  }
  // An invalid water map must go before the size test below, which would otherwise accept it for
  // its matching size.
  if (wm->IsInit() && wm->GetMapFlag(MAPFLAG_IsInvalid)) wm->FreeMap(true);
  // A valid map of the right size is kept with the water it holds, so successive floods add to one
  // another.
  if (wm->IsInit() && wm->GetWidth() == hf->GetWidth() && wm->GetHeight() == hf->GetHeight()) return true;
  if (wm->IsInit()) wm->FreeMap(true);
  if (!group.AutoInitWM()) {
    ReportError(initError);
    return false;
  }
  // The new map holds no sea yet, so the record of a finished sea flood and of what followed it
  // must go with the old map.
  group.DelOpFlag("FloodSea");
  group.DelOpsFollowing("FloodSea");
  return true;
}

constexpr const char* kInvalidHF = "Heightfield data has been invalidated\r\nPlease re-calculate map before proceeding";

// Ready, valid and modified: a water map a step has written.
void MarkWritten(const char* name) {
  SetMapFlag(name, MAPFLAG_IsReady, true);
  SetMapFlag(name, MAPFLAG_IsInvalid, false);
  SetMapFlag(name, MAPFLAG_IsModified, true);
}

// Does nothing for a water map held in one piece. A mosaic map is saved at once, and the project
// file with it if the project already has a path.
void SaveMosaicWM(CMapGroup& group, CMapWrap* wm) {
  if (!wm->GetMosaicFlag()) return;
  group.AutoSaveMap("WM");
  if (group.HasProjectPath()) group.SaveProjectFile();
}

// The test water map is scratch: its tiles are dropped, never written.
void FreeTestMap(CMapWrap* aux) {
  if (!aux->IsInit()) return;
  if (aux->GetMosaicFlag()) aux->DiscardMosaicTiles();
  aux->FreeMap(true);
}

// The engine's failures as a step reports them; -2 (abort) is silent.
void ReportSubroutineError(const char* func, int64_t result) {
  // Other codes pass without a word, kFloodSeaMet among them. Callers decide for themselves
  // whether such a code ends the step.
  if (result == kFloodAccess)
    ReportErrorF("%s error\r\n - calculation aborted due to subroutine error (code = ACCESS)", func);
  else if (result == kFloodInit)
    ReportErrorF("%s error\r\n - calculation aborted due to subroutine error (code = INIT)", func);
}

}  // namespace

// Works in two passes: first the sea seeds of the design map are gathered as heightfield pixels,
// then water of level 0 is spread from them. WM_FloodBasins gets the whole list first; the loop
// over single seeds runs only if it answers kEngine. Success invalidates WS and drops the
// operations that follow the sea flood.
bool WM_FloodSea(CMapGroup& group) {
  WriteLogStr("Flooding seas");
  CStepTimer timer;
  CCalcRun run("CMapGroup::WM_FloodSea");
  CMapWrap *dm = nullptr, *hf = nullptr, *wm = nullptr, *aux = nullptr;
  if (!GetMap("DM", &dm) || !GetMap("HF", &hf) || !GetMap("WM", &wm) || !GetMap("AuxWM", &aux)) return false;
  if (!dm->IsInit()) return run.Fail("design-map not initialised.");
  if (!hf->IsInit()) return run.Fail("heightfield not initialised.");
  if (!PrepareWM(group, hf, wm, kInvalidHF, "CMapGroup::WM_FloodSea error\r\n - cannot initialise water map"))
    return false;
  // One block is one design-map cell of t x t heightfield pixels; a design
  // map wider than the heightfield has no such cell.
  const int t = hf->GetWidth() / dm->GetWidth();
  // The division is on integers: a heightfield of 4096 over a design map of 1024 gives cells of 4
  // pixels, while 1024 over 4096 gives 0, which would be a divisor in the tile walk below.
  if (t < 1) return run.Fail("design map is larger than the heightfield");
  if (!group.WM_ClearTests()) {
    ReportError("CMapGroup::WM_FloodSea error\r\n - call to WM_ClearTests failed");
    return false;
  }
  // The chain stops at the first map that is busy, so the later ones are not asked for.
  if (!run.TakeBusy(dm, "Design map is busy") || !run.TakeBusy(wm, "Water map is busy") ||
      !run.TakeBusy(hf, "Heightfield is busy") || !run.TakeBusy(aux, "AuxWM is busy"))
    return false;
  CMapWrap* byteMap = nullptr;
  // One cell for each design-map cell; the horizontal scale set below tells how many heightfield
  // pixels a cell spans.
  if (!group.ProgMapInit2(dm->GetWidth(), dm->GetHeight(), MAPTYPE_BYTE, wm->GetWrapFlag(), &byteMap) || !byteMap)
    return run.Fail("Cannot initialise byte map");
  group.StartCalcProgressGrid("Flooding sea", kGridPalette, false, false);
  byteMap->SetHorizScale(float(t));
  group.AddCalcStage("Flood sea");

  // A map without mosaic is treated as a single tile. Its side is the longer dimension, so that
  // the one tile covers the map both ways.
  const int T = wm->GetMosaicFlag() ? wm->GetMosaicTileSize() : std::max(wm->GetWidth(), wm->GetHeight());
  const int tilesX = wm->GetMosaicFlag() ? wm->GetMosaicTilesX() : 1;
  const int tilesY = wm->GetMosaicFlag() ? wm->GetMosaicTilesY() : 1;
  const int ncx = dm->GetWidth(), ncy = dm->GetHeight();
  bool stopped = false;
  // The seeds in the walk's order, then their floods.
  std::vector<std::pair<int, int>> seeds;
  // Seeds are gathered tile by tile rather than row by row across the map, so neighbours in the
  // list mostly lie in the same water-map tile.
  for (int ty = 0; ty < tilesY && !stopped; ++ty) {
    for (int tx = 0; tx < tilesX && !stopped; ++tx) {
      // The end of a tile is computed just as the start of the next, so no cell is skipped or
      // taken twice even if t doesn't divide T. With T = 1024 and t = 3, tile 0 takes cells 0 to
      // 340 and tile 1 starts at 341. The 64-bit product keeps large maps from overflowing.
      const int cy2 = std::min(int(int64_t(ty + 1) * T / t), ncy), cx2 = std::min(int(int64_t(tx + 1) * T / t), ncx);
      for (int cy = int(int64_t(ty) * T / t); cy < cy2 && !stopped; ++cy) {
        for (int cx = int(int64_t(tx) * T / t); cx < cx2 && !stopped; ++cx) {
          if (group.IsAbortSet()) stopped = true;
          DMpxl cell{};
          // A cell that can't be read counts as one without a seed and doesn't stop the step.
          if (!dm->GetPixel(cx, cy, &cell) || cell.SpecialType != DM_SPECIAL_SEASEED) continue;
          // The seed is the pixel at the middle of the cell: with t = 4, cell 10 covers pixels 40
          // to 43 and gives 42. With t = 1 the fraction is cut off and the pixel is the cell
          // itself.
          const int x = int((cx + 0.5) * t), y = int((cy + 0.5) * t);
          float h = 0;
          WMpxl w{};
          AuxWMpxl a{};
          // Only the success of the three reads matters here; it shows that the seed lies on each
          // map before any water is written.
          if (!hf->GetPixel(x, y, &h) || !wm->GetPixel(x, y, &w) || !aux->GetPixel(x, y, &a)) {
            ReportError("CMapGroup::WM_FloodSea error\r\n - cannot get pixel");
            stopped = true;
            break;
          }
          seeds.emplace_back(x, y);
        }
      }
    }
  }
  SBasinWalk basins;
  basins.type = WM_TYPE_OCEAN;
  basins.level = 0.0f;
  basins.seeds = seeds;
  int resumeX = 0, resumeY = 0;
  // After an abort or a failed read the flood isn't started at all. Of the answers, kStopped ends
  // the step, kEngine hands the seeds to the loop below, and any other leaves nothing for that
  // loop to do.
  const EBasinEnd pooled =
      stopped ? EBasinEnd::kStopped : WM_FloodBasins(run, hf, wm, byteMap, basins, resumeX, resumeY);
  stopped = pooled == EBasinEnd::kStopped;
  for (size_t i = 0; pooled == EBasinEnd::kEngine && i < seeds.size() && !stopped; ++i) {
    const auto [x, y] = seeds[i];
    // Seeds may share one sea. Under the pixel rule a sea pixel takes water only at a higher
    // level, so a seed already reached at level 0 answers 0, and the step below passes it over
    // without a second water body.
    const int r = calc_WM_TestPixelFlood(hf, wm, aux, x, y, WM_TYPE_OCEAN, 0.0f, false, 0, true);
    if (r < 0) {
      ReportSubroutineError("CMapGroup::WM_FloodSea", kFloodAccess);
      stopped = true;
      break;
    }
    if (r == 0) continue;
    CWaterBody* body = nullptr;
    WMpxl w{};
    // The seed was flooded with water id 0, as no body existed yet. It gets the real id here,
    // before the flood starts from it. If no body can be made, the flood still runs, but without a
    // record.
    if (wm->GetPixel(x, y, &w) && mxWBL_AddWB(wm, &body) && body) {
      body->Type = WM_TYPE_OCEAN;
      body->WaterLevel = 0.0f;
      w.WaterID = uint16_t(body->WaterID);
      wm->SetPixel(x, y, &w);
    }
    // The order is first x, last x, first y, last y; the flood starts from this rectangle of one
    // pixel.
    int32_t rect[4] = {x, x, y, y};
    const int64_t n = WM_RunFlood_Tiled(group, hf, wm, aux, rect, byteMap, 0);
    // The body's size and position are filled in only when the flood gained pixels.
    if (n > 0 && body) {
      body->nPixels = n;
      body->xCoord = x;
      body->yCoord = y;
    }
    // Meeting sea water is no failure for a sea: the loop goes on with the next seed. Other
    // negative codes end the step, and with it the whole water map.
    if (n < 0 && n != kFloodSeaMet) {
      ReportSubroutineError("CMapGroup::WM_FloodSea", n);
      stopped = true;
    }
  }
  group.AdvanceCalcStage();
  run.ReleaseBusy(aux);
  run.ReleaseBusy(hf);
  run.ReleaseBusy(wm);
  run.ReleaseBusy(dm);
  if (hf->GetMosaicFlag()) hf->SaveMosaic(true);
  FreeTestMap(aux);
  if (stopped) {
    // A part-flooded sea is no sea: the next flood starts afresh.
    wm->FreeMap(true);
    return false;
  }
  // WS was made for the water map as it stood before this flood, so it can no longer be used as it
  // is.
  SetMapFlag("WS", MAPFLAG_IsInvalid, true);
  group.SetOpFlag("FloodSea", true);
  group.DelOpsFollowing("FloodSea");
  MarkWritten("WM");
  SaveMosaicWM(group, wm);
  // Only completed floods get here, so the stored time is not that of an aborted run.
  timer.Record(group, "WM.FloodSeas");
  return true;
}

// Floods all ground below the level, with no seeds from a design map. WM_FloodBasins tries the
// whole plane first; where it leaves work over, the pixel walk below looks for ground still under
// the level and starts a flood from each such pixel it finds.
bool WM_FloodPlane(CMapGroup& group, int32_t waterType, float level) {
  CCalcRun run("CMapGroup::WM_FloodPlane");
  CMapWrap *hf = nullptr, *wm = nullptr, *aux = nullptr;
  if (!GetMap("HF", &hf) || !GetMap("WM", &wm) || !GetMap("AuxWM", &aux)) return false;
  if (!hf->IsInit()) return false;
  WriteLogStr("Flooding water plane");
  if (!PrepareWM(group, hf, wm, "Heightfield data has been invalidated\nPlease re-calculate map before proceeding",
                 "CMapGroup::WM_FloodPlane error\n - cannot initialise map"))
    return false;
  // Freed and made anew, so that no test marks of an earlier flood remain in it.
  FreeTestMap(aux);
  group.AutoInitAuxWM();
  if (!run.TakeBusy(wm, "Water map is busy") || !run.TakeBusy(hf, "Heightfield is busy") ||
      !run.TakeBusy(aux, "AuxWM is busy"))
    return false;
  const int width = hf->GetWidth(), height = hf->GetHeight();
  CMapWrap* byteMap = nullptr;
  if (!group.ProgMapInit2(CeilDiv(width, kBlock), CeilDiv(height, kBlock), MAPTYPE_BYTE, wm->GetWrapFlag(), &byteMap) ||
      !byteMap)
    return run.Fail("Cannot initialise byte map");
  group.StartCalcProgressGrid("Flooding water plane", kGridPalette, false, false);
  byteMap->SetHorizScale(float(kBlock));

  // Whatever isn't a lake is flooded as ocean, so an unknown type in the settings still gives a
  // valid plane.
  const uint8_t type = waterType == WM_TYPE_LAKE ? WM_TYPE_LAKE : WM_TYPE_OCEAN;
  // The walk follows the tiles of the heightfield if it is a mosaic, else those of the water map,
  // else one tile over everything.
  CMapWrap* tiled = hf->GetMosaicFlag() ? hf : (wm->GetMosaicFlag() ? wm : nullptr);
  const int T = tiled ? tiled->GetMosaicTileSize() : std::max(width, height);
  const int tilesX = tiled ? tiled->GetMosaicTilesX() : 1, tilesY = tiled ? tiled->GetMosaicTilesY() : 1;
  SBasinWalk basins;
  basins.type = type;
  basins.level = level;
  basins.plane = true;
  basins.tileSide = T;
  basins.tilesX = tilesX;
  int fromX = 0, fromY = 0;
  const EBasinEnd pooled = WM_FloodBasins(run, hf, wm, byteMap, basins, fromX, fromY);
  bool stopped = pooled == EBasinEnd::kStopped;
  // The engine's walk: all of it, or from the seed of a lake flood that
  // meets sea water on.
  const int fromTile = (fromY / T) * tilesX + fromX / T;
  const bool engine = pooled == EBasinEnd::kEngine || pooled == EBasinEnd::kResume;
  // The tile index is split again into row and column. With T = 1024, four tiles across and a
  // resume point of (2100, 1500), the index is 1 * 4 + 2 = 6, so the walk starts at row 1, column
  // 2. Later rows start at column 0.
  for (int ty = fromTile / tilesX; engine && ty < tilesY && !stopped; ++ty) {
    for (int tx = ty == fromTile / tilesX ? fromTile % tilesX : 0; tx < tilesX && !stopped; ++tx) {
      const bool first = ty * tilesX + tx == fromTile;
      // Only the first tile starts part-way down, and only its first row starts part-way across;
      // from then on the walk uses the tile's own edges.
      for (int y = first ? fromY : ty * T; y < std::min((ty + 1) * T, height) && !stopped; ++y) {
        if (group.IsAbortSet()) {
          stopped = true;
          break;
        }
        for (int x = first && y == fromY ? fromX : tx * T; x < std::min((tx + 1) * T, width); ++x) {
          float h = 0;
          WMpxl w{};
          if (!hf->GetPixel(x, y, &h) || !wm->GetPixel(x, y, &w)) {
            run.Fail("CCall to GetPixel failed");
            stopped = true;
            break;
          }
          // A start pixel must lie strictly below the level and hold no water, or lower water. At
          // level 10, ground of 8 with water at 10 is passed over, which also keeps pixels filled
          // by an earlier start from starting again. Ground exactly at the level starts no flood.
          if (!(level > h) || (w.Type != 0 && !(w.Level < level))) continue;
          const int64_t r = WM_FloodLake(group, hf, wm, aux, x, y, level, 0, 0, type, kFloodDirect, 200, byteMap);
          // Only these three codes end the walk. Any other result, such as a lake that met the
          // sea, leaves the remaining pixels to be tried.
          if (r == kFloodAccess || r == kFloodInit || r == kFloodAborted) {
            ReportSubroutineError("CMapGroup::WM_FloodPlane", r);
            stopped = true;
            break;
          }
        }
      }
    }
  }
  run.ReleaseBusy(aux);
  run.ReleaseBusy(hf);
  run.ReleaseBusy(wm);
  FreeTestMap(aux);
  group.ProgMapFree();
  // The save comes before the test for a stop, so the water written up to an abort is kept, unlike
  // in the sea flood. Only the flags below are withheld.
  SaveMosaicWM(group, wm);
  if (stopped) return false;
  group.DelOpsFollowing("FloodLakes");
  MarkWritten("WM");
  SetMapFlag("WS", MAPFLAG_IsInvalid, true);
  return true;
}

// Needs a design map, and without one refers the user to manual flooding. The flood itself is done
// by calc_WM_FloodLakes2; the operation flag is set and the map saved only if that succeeds.
bool WM_FloodLakes(CMapGroup& group) {
  WriteLogStr("Flooding lakes");
  CMapWrap *dm = nullptr, *hf = nullptr, *wm = nullptr, *aux = nullptr;
  if (!GetMap("DM", &dm) || !GetMap("HF", &hf) || !GetMap("WM", &wm) || !GetMap("AuxWM", &aux)) return false;
  if (!dm->IsInit()) {
    ShowNotification("In the absence of a design map, lake-flooding must be done manually.", MB_ICONINFORMATION);
    return false;
  }
  if (!hf->IsInit()) {
    ReportError("CMapGroup::WM_FloodLakes error:\r\n - heightfield not initialised.");
    return false;
  }
  if (!PrepareWM(group, hf, wm, kInvalidHF, "CMapGroup::WM_FloodLakes error\r\n - cannot initialise water map"))
    return false;
  group.WM_ClearTests();
  if (!calc_WM_FloodLakes2(dm, hf, wm, aux)) return false;
  group.SetOpFlag("FloodLakes", true);
  group.DelOpsFollowing("FloodLakes");
  SaveMosaicWM(group, wm);
  return true;
}

bool FloodWaterTable(CMapGroup& group) { return WM_FloodWaterTable(group); }
bool ClearWaterTable(CMapGroup& group) { return WM_ClearWaterTable(group); }

// Runs the chosen steps in a fixed order and ends at the first that fails. What earlier steps
// wrote stays in the maps, but the FloodAll flag isn't set.
bool WM_FloodAll(CMapGroup& group) {
  WriteLogStr("Flooding water map");
  bool clear = false, plane = false, sea = false, lakes = false, wtable = false;
  int32_t planeType = 0;
  float planeLevel = 0;
  // All settings are read before any map is touched, so a missing one leaves the water as it was.
  if (!group.GetSetting("WM.FloodAll.ClearFlag", clear) || !group.GetSetting("WM.FloodAll.WplaneFlag", plane) ||
      !group.GetSetting("WM.FloodAll.WplaneType", planeType) ||
      !group.GetSetting("WM.FloodAll.WplaneLevel", planeLevel) || !group.GetSetting("WM.FloodAll.SeaFlag", sea) ||
      !group.GetSetting("WM.FloodAll.LakesFlag", lakes) || !group.GetSetting("WM.FloodAll.WtableFlag", wtable)) {
    ReportError("CMapGroup::WM_FloodAll error:\r\n - cannot get group setting");
    return false;
  }
  CMapWrap *wm = nullptr, *ws = nullptr;
  if (!GetMap("WM", &wm) || !GetMap("WS", &ws)) return false;
  // The backup must come before the clearing below, or it would hold empty maps.
  if (Vornundo_GetAutoBackupFlag()) Vornundo_BackupMaps("WM|WS", "Flood WM", 0, "view.ShowMap \"WM\"");
  if (clear) {
    if (wm->IsInit()) {
      wm->FreeMap(true);
      group.DelOpsFollowing("FloodSea");
    }
    if (ws->IsInit()) ws->FreeMap(true);
    group.DelOpFlag("FloodSea");
    group.DelOpFlag("FloodLakes");
    group.DelOpFlag("WaterTable");
  }
  if (plane && !WM_FloodPlane(group, planeType, planeLevel)) {
    ReportError("CMapGroup::WM_FloodAll error:\r\n - Call to WM_FloodPlane failed");
    return false;
  }
  // The order matters to the pixel rule. Sea at level 0 can't replace a plane that stands higher,
  // and a lake that reaches sea pixels is a conflict, which shows only if the sea is already there
  // when the lakes are flooded.
  if (sea && !WM_FloodSea(group)) {
    ReportError("CMapGroup::WM_FloodAll error:\r\n - Call to WM_FloodSea failed");
    return false;
  }
  if (lakes && !WM_FloodLakes(group)) {
    ReportError("CMapGroup::WM_FloodAll error:\r\n - Call to WM_Floodlakes failed");
    return false;
  }
  if (wtable && !FloodWaterTable(group)) {
    ReportError("CMapGroup::WM_FloodAll error:\r\n - Call to WM_FloodWaterTable failed");
    return false;
  }
  group.SetOpFlag("FloodAll", true);
  CHostUiCall().Shell().ShowWthru(kWthruWaterMap);
  return true;
}

// Floods from one chosen pixel in two stages. The water first spreads as a test, in the marks of
// the test map, and is counted; then WM_CommitFlood either carries it into the water map or clears
// the marks, depending on the area limits.
bool WM_ManualFloodCalc(CMapGroup& group) {
  CMapWrap *hf = nullptr, *wm = nullptr, *aux = nullptr;
  if (!GetMap("HF", &hf) || !GetMap("WM", &wm) || !GetMap("AuxWM", &aux)) return false;
  int32_t seedX = 0, seedY = 0, minArea = 0, maxArea = 0;
  float level = 0;
  uint8_t waterType = 0, testMode = 0, failType = 0;
  bool updateView = false;
  {
    // The lock covers only the copying of the parameters into locals. The block ends before the
    // flood, so the group isn't locked during a long calculation.
    std::lock_guard lock(group.GetGroupLock());
    CVar* req = nullptr;
    CVarList* list = group.GetGroupVarList()->GetItemA("Temp.ManualFlood", &req) && req ? req->As<CVarList>() : nullptr;
    if (!list) {
      ReportError("CMapGroup::WM_ManualFloodCalc error:\r\nCannot retrieve 'ManualFlood'");
      return false;
    }
    // Names the missing item in its report; the chain of calls below stops at the first failure,
    // so there is one report at most.
    const auto item = [&](const char* name, VarTypeID type, void* out) {
      if (list->GetItemValueA(name, type, out)) return true;
      ReportErrorF("CMapGroup::WM_ManualFloodCalc error:\r\nCannot retrieve '%s' in 'ManualFlood' list", name);
      return false;
    };
    if (!item("i", VarID_int, &seedX) || !item("j", VarID_int, &seedY) || !item("WaterLevel", VarID_float, &level) ||
        !item("MinArea", VarID_int, &minArea) || !item("MaxArea", VarID_int, &maxArea) ||
        !item("WaterType", VarID_byte, &waterType) || !item("TestMode", VarID_byte, &testMode) ||
        !item("FailTestType", VarID_byte, &failType) || !item("UpdateView", VarID_bool, &updateView))
      return false;
  }
  CCalcRun run("CMapGroup::WM_ManualFloodCalc");
  if (!hf->IsInit()) return run.Fail("Heightfield isn't initialised");
  if (!PrepareWM(group, hf, wm, nullptr, "CMapGroup::WM_ManualFloodCalc error:\r\n - cannot initialise WM map"))
    return false;
  FreeTestMap(aux);
  group.AutoInitAuxWM();
  // A type for which no shore type exists can't be flooded, since the rim pixels would have
  // nothing to become.
  if (WaterShoreType(waterType) == 0) return run.Fail("Water type is dodgy");
  const int width = hf->GetWidth(), height = hf->GetHeight();
  CMapWrap* byteMap = nullptr;
  if (!group.ProgMapInit2(CeilDiv(width, kBlock), CeilDiv(height, kBlock), MAPTYPE_BYTE, hf->GetWrapFlag(), &byteMap) ||
      !byteMap)
    return run.Fail("cannot initialise byte map");
  byteMap->SetHorizScale(float(kBlock));
  // This marks the start pixel in the test map. A negative answer covers a lake type put on sea
  // water, which the pixel rule treats as a conflict.
  if (calc_WM_TestPixelFlood(hf, wm, aux, seedX, seedY, waterType, level, true, 0, true) < 0) {
    ShowNotification("CMapGroup::WM_FloodManual report:\r\nFlood test failed at starting pixel", MB_ICONINFORMATION);
    return false;
  }
  if (!run.TakeBusy(wm, "Water map is busy") || !run.TakeBusy(hf, "Heightfield is busy") ||
      !run.TakeBusy(aux, "AuxWM is busy"))
    return false;
  group.StartCalcProgressGrid("Flooding lake", kGridPalette, false, false);
  int32_t rect[4] = {seedX, seedX, seedY, seedY};
  // The check may change the coordinates it is given, so the far corner is copied from the result
  // to keep the rectangle at one pixel.
  hf->CheckCoords(rect[0], rect[2]);
  rect[1] = rect[0];
  rect[3] = rect[2];
  const int64_t count = WM_RunFlood_Tiled(group, hf, wm, aux, rect, byteMap, maxArea);
  // The blocks the flood touched, for the redraw.
  std::vector<std::pair<int, int>> touched;
  for (int by = 0; by < byteMap->GetHeight(); ++by)
    for (int bx = 0; bx < byteMap->GetWidth(); ++bx) {
      uint8_t state = 0;
      if (byteMap->GetPixel(bx, by, &state) && state != kBlockUntouched) touched.emplace_back(bx, by);
    }
  group.HideCalcProgress();

  // Both limits are inclusive, and 0 switches a limit off. With 100 and 500, a count of 80 or 501
  // is rejected, while 100 and 500 pass. The engine's negative codes fall under the first test.
  const bool rejected = count <= 0 || (minArea > 0 && count < minArea) || (maxArea > 0 && count > maxArea);
  int32_t waterId = 0;
  if (!rejected) {
    CWaterBody* body = nullptr;
    // Made only for an accepted flood, so a rejected one leaves no empty record in the list of
    // water bodies.
    if (!mxWBL_AddWB(wm, &body) || !body) return run.Fail("couldn't create water body");
    body->xCoord = seedX;
    body->yCoord = seedY;
    body->Type = waterType;
    body->WaterLevel = level;
    body->nPixels = count;
    waterId = body->WaterID;
  } else {
    // The scale is metres per pixel, hence the division by 1e6 for square kilometres: 10000 pixels
    // at 30 m are 10000 * 900 / 1e6 = 9.0.
    const double s = wm->GetHorizScale();
    const double area = double(count) * s * s / 1e6, maxKm = double(maxArea) * s * s / 1e6;
    std::string notice;
    if (maxArea > 0 && count > maxArea)
      notice = StrFormat("Flood failed:\r\nMaximum area exceeded (%.1f sq. km / %.1f sq. km)", area, maxKm);
    else if (count > 0 && count < minArea)
      notice = "Flood failed:\r\nLake area did not reach minimum threshold";
    else if (count == kFloodSeaMet)
      notice = "Flood failed:\r\nLakes cannot overflood sea";
    else if (count == kFloodAborted)
      notice = "Calculation aborted";
    else if (count == kFloodInit)
      notice = "Flood failed:\r\nA required map was busy";
    else
      notice = "Flood failed:\r\nWater-level is under either water or land height";
    ShowNotification(notice, MB_ICONEXCLAMATION);
  }
  // An aborted flood's marks are cleared like a rejected one's: the abort
  // must not stop the pass.
  SFloodCommit commit{waterType, kFloodTestCommit, failType, rejected, waterId, level};
  // Must run before the test map is freed, as the marks to be committed or cleared lie there. The
  // rectangle and the byte map tell it where the flood went.
  WM_CommitFlood(wm, aux, byteMap, rect, commit, "CMapGroup::WM_ManualFloodCalc error\r\n - could not get WM pixel");
  run.ReleaseBusy(aux);
  run.ReleaseBusy(hf);
  run.ReleaseBusy(wm);
  FreeTestMap(aux);
  SetMapFlag("WM", MAPFLAG_IsReady, true);
  SetMapFlag("WM", MAPFLAG_IsInvalid, false);
  SetMapFlag("WM", MAPFLAG_IsModified, true);
  // The water table was computed from the former water, so its flag, the operations after it and
  // WS lose their validity.
  group.DelOpFlag("WaterTable");
  group.DelOpsFollowing("WaterTable");
  SetMapFlag("WS", MAPFLAG_IsInvalid, true);
  if (updateView && !rejected) {
    CHostUiCall ui;
    if (!ui.View().HasView()) {
      ReportError("CMapGroup::WM_ManualFloodCalc warning:\r\n - Cannot get view handle");
    } else if (ui.View().GetDisplayMode() != kDisplayModeWM) {
      ui.View().SetWaterTableDisplay(false, false);
      ui.View().ShowMap("WM", true, false);
    } else {
      // Block coordinates become inclusive pixel bounds: block (3, 2) is x from 192 to 255 and y
      // from 128 to 191.
      for (const auto& [bx, by] : touched)
        ui.View().FlagMapRedrawRegion(bx * kBlock, by * kBlock, bx * kBlock + kBlock - 1, by * kBlock + kBlock - 1,
                                      false);
    }
  }
  // A rejected flood ends here too: the user has had the notice, and the job itself has run to its
  // end.
  return true;
}

bool RegisterWaterFunctions() {
  // In the lines that follow, the call stands before "&& ok", so one failed registration doesn't
  // keep the later steps from being registered. The result is true only if all of them succeed.
  bool ok = RegisterCalcStep(kJobFloodAll, [](CMapGroup& g) { return WM_FloodAll(g); });
  ok = RegisterCalcStep(kJobFloodSea, [](CMapGroup& g) { return WM_FloodSea(g); }) && ok;
  ok = RegisterCalcStep(kJobFloodLakes, [](CMapGroup& g) { return WM_FloodLakes(g); }) && ok;
  ok = RegisterCalcStep(kJobWaterTable, [](CMapGroup& g) { return FloodWaterTable(g); }) && ok;
  ok = RegisterCalcStep(kJobManualFlood, [](CMapGroup& g) { return WM_ManualFloodCalc(g); }) && ok;
  return ok;
}

}  // namespace vorn
