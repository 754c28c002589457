// The design-map steps: the cone map, the random design map of job 1, the
// derivations from the heightfield and the altitude copy.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/derived/TileJobs.h"
#include "calc/heightfield/HFChannel.h"
#include "calc/heightfield/HFOverlay.h"
#include "calc/heightfield/HFPlateauTerrace.h"
#include "calc/heightfield/HFRange.h"
#include "calc/heightfield/HFThermal.h"
#include "calc/steps/GenSteps.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/hostui/HostUi.h"
#include "maps/MapCopy.h"
#include "maps/MapList.h"
#include "maps/MapOps.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcBridges.h"

namespace vorn {

namespace {

// A limit on the area, not on the sides: 4096 x 1024 passes as well.
constexpr int64_t kMaxDMPixels = 2048 * 2048;
constexpr const char* kDerivedMaps[] = {"WM", "WS", "AM", "TN", "LM", "TX"};

void InvalidateDerived() {
  for (const char* name : kDerivedMaps) SetMapFlag(name, MAPFLAG_IsInvalid, true);
}

// The heightfield pixel (column or row) the sub-sample of index i reads
// first, as LinInterp places it.
int SampledPixel(const CMapWrap& hf, int i, double f, bool column) {
  // Has to follow LinInterp's own placing, or the tiles planned for an item would not be the ones
  // it reads. On an open map 100 wide, index 9 with f = 10 gives 90 * 100 / 101, so column 89.
  const int n = column ? hf.GetWidth() : hf.GetHeight();
  double at = i * f;
  if (!hf.GetWrapFlag()) at = at * n / (n + 1);
  return std::clamp(int(at), 0, n - 1);
}

// The heightfield's pixels each item of a sub-sample reads.
std::vector<STileRect> SampledReads(const CMapWrap& hf, const std::vector<STileRect>& items, double fx, double fy) {
  // The ends are inclusive and go one pixel further, for the second sample of the interpolation;
  // at the far edge that names a column or row just past the map.
  std::vector<STileRect> reads;
  for (const STileRect& r : items)
    reads.push_back({SampledPixel(hf, r.x1, fx, true), SampledPixel(hf, r.y1, fy, false),
                     SampledPixel(hf, r.x2, fx, true) + 1, SampledPixel(hf, r.y2, fy, false) + 1});
  return reads;
}

// The items of a sub-sample of nx x ny pixels: bands of kPoolBandRows rows,
// unless the bands' workers would need more tiles of a mosaic at once than
// its cache holds (a band reads every tile of a row of tiles, eight
// workers the tiles of eight rows): then the pixels sampling one tile each,
// by tile rows, so that the workers at work at once read tiles next to
// each other and the cache feeds them all.
std::vector<STileRect> SampleItems(const CMapWrap& hf, int nx, int ny, double fx, double fy, int poolSize) {
  std::vector<STileRect> items;
  for (int y = 0; y < ny; y += kPoolBandRows) items.push_back({0, y, nx - 1, std::min(y + kPoolBandRows, ny) - 1});
  // Without tiles, or with a single band, there is nothing to gain from another split.
  if (!hf.GetMosaicFlag() || hf.GetMosaicTileSize() < 1 || items.size() < 2) return items;
  const int fed = CacheFeed(SampledReads(hf, items, fx, fy), {{&hf, 0}}, poolSize).workers;
  // The bands stay when the feed reports 0 or enough workers for the pool or for the number of
  // bands, whichever is smaller.
  if (fed == 0 || fed >= std::min(poolSize, int(items.size()))) return items;
  items.clear();
  const int side = hf.GetMosaicTileSize();
  // Where the tile changes: the first index of each run of one tile.
  auto cuts = [&](int n, double f, bool column) {
    // Starts with 0 and ends with n, so neighbouring entries enclose one run each. On a wrapping
    // map 1024 wide with tiles of 512, f = 64 and n = 16 give 0, 8, 16.
    std::vector<int> at{0};
    for (int i = 1; i < n; ++i)
      if (SampledPixel(hf, i, f, column) / side != SampledPixel(hf, i - 1, f, column) / side) at.push_back(i);
    at.push_back(n);
    return at;
  };
  const std::vector<int> xs = cuts(nx, fx, true), ys = cuts(ny, fy, false);
  // Tile rows are still split into bands, and all tile columns of a band come before the next
  // band. Items that follow each other therefore read neighbouring tiles, and none overlap.
  for (size_t j = 0; j + 1 < ys.size(); ++j)
    for (int y = ys[j]; y < ys[j + 1]; y += kPoolBandRows)
      for (size_t i = 0; i + 1 < xs.size(); ++i)
        items.push_back({xs[i], y, xs[i + 1] - 1, std::min(y + kPoolBandRows, ys[j + 1]) - 1});
  return items;
}

// The heightfield resampled to nx x ny into a new flat temp, as
// calc_map_Resize makes it (each pixel interpolated on its own), in the
// items of SampleItems on the worker pool. False (reported) on an abort or
// a failed read.
bool ResampleToTemp(CCalcRun& run, CMapWrap* hf, CMapWrap& temp, int nx, int ny) {
  // Keeps the ground area: 1024 x 1024 pixels at scale 10 become 16 x 16 at 640.
  const float scale =
      float(hf->GetHorizScale() * std::sqrt(double(hf->GetPixelCount()) / (double(nx) * double(ny))));
  if (!temp.InitMap(nx, ny, hf->GetMapType(), scale, hf->GetWrapFlag())) {
    ReportError("calc_map_Resize error:\r\n - cannot initialise working map");
    return false;
  }
  if (!run.TakeBusy(hf, nullptr)) {
    ReportError("calc_map_Resize error:\r\n - source map is busy");
    return false;
  }
  float mn = 0, mx = 0;
  // Taken from the source and handed to the temp at the end, so the temp carries the whole map's
  // range even where its samples miss the extremes.
  if (!hf->GetMinMaxAlt(mn, mx)) {
    ReportError("calc_map_Resize error:\r\n - cannot retrieve global scaling");
    return false;
  }
  const double fx = double(hf->GetWidth()) / nx, fy = double(hf->GetHeight()) / ny;
  // Progress is counted in target pixels, which the items report run by run.
  run.BeginUnits(int64_t(nx) * ny, ECalcPoll::Report);
  const int poolSize = CWorkerPool::Shared().Size();
  const std::vector<STileRect> items = SampleItems(*hf, nx, ny, fx, fy, poolSize);
  const SPoolFeed feed = CacheFeed(SampledReads(*hf, items, fx, fy), {{hf, 0}}, poolSize);
  const EPoolEnd end = run.Pool(int(items.size()), [&](CPoolItem& item) {
    const STileRect& r = items[size_t(item.Index())];
    // Tells this item's own failed read from a stop asked for elsewhere; both end the span walk
    // with false.
    bool failed = false;
    // Each item writes only its own rectangle of the temp, so the workers share no pixel.
    temp.ForEachSpan<float>({r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1}, [&](int x, int y, float* p, int n) {
      item.Units(n);
      if (!item.Go()) return false;
      for (int i = 0; i < n; ++i)
        if (!LinInterp(*hf, (x + i) * fx, y * fy, p + i)) {
          ReportError("calc_map_Resize error:\r\n - call to CMapWrap::LinInterp failed");
          failed = true;
          return false;
        }
      return true;
    });
    return !failed;  // stopped by an abort or another band's failure: not this band's
  });
  // Released before the outcome is looked at, so an abort lets go of the source too.
  run.ReleaseBusy(hf);
  if (end != EPoolEnd::kDone) return false;
  temp.SetMinMaxAlt(&mn, &mx);
  if (hf->GetMosaicFlag()) hf->SaveMosaic(true);
  temp.SetMapFlag(MAPFLAG_IsReady, true);
  temp.SetMapFlag(MAPFLAG_IsModified, true);
  return true;
}

// The cone counts of each level: level count from the feature size, then
// the base count halved by the decay per level.
std::vector<int64_t> ConeCounts(int w, int h, float s) {
  const double L = w > h ? w : h;
  // s is a fraction of the longer side. For s = 0.5 and a side of 256, e is 0.375 * 256 = 96,
  // which gives n = 6 levels. HF_GenConeMap starts at radius 2 and doubles, so the last level has
  // radius 64, the largest power of two within e.
  const double e = std::trunc((0.5 * double(s) * s + 0.5 * s) * L);
  // No logarithm of zero: a feature size below a pixel gives one level.
  int n = e > 0 ? int((std::log(e) - std::log(2.0)) / std::log(2.0) + 1) : 1;
  n = std::max(n, 1);
  // The decay exponent: each level has 2^-k times the cones of the one before. For s = 0.5, k is
  // about 3.03, so roughly an eighth.
  const float k = float(6.0 - 3.0 * std::pow((100.0 - s) / 100.0, 2));
  // The first level's count. 256 x 256 pixels with 6 levels give 1092266 cones, computed in 64
  // bits and double because large maps would overflow an int.
  const int64_t m = int64_t(double(int64_t(w) * h) * (100.0 / n));
  std::vector<int64_t> c(static_cast<size_t>(n), 0);
  // At least one cone a level, so the largest radii are not lost when the count decays below 1.
  for (int i = 0; i < n; ++i) c[size_t(i)] = std::max<int64_t>(1, int64_t(double(m) * std::pow(2.0, -double(k) * i)));
  return c;
}

}  // namespace

// Adds random cones to the map, many small ones first and then fewer and larger ones, and finally
// brings the result to the range 0 to 1. The map must be initialised and flat, and its earlier
// heights become part of the sum.
bool HF_GenConeMap(CMapGroup& group, CMapWrap* map, float s) {
  if (!map) {
    ReportError("CMapGroup::HF_GenConeMap error:\r\n - invalid heightfield argument");
    return false;
  }
  if (!map->IsInit()) {
    ReportError("CMapGroup::HF_GenConeMap error:\r\n - heightfield is not initialised!");
    return false;
  }
  if (map->GetMosaicFlag()) {
    ReportError("CMapGroup::HF_GenConeMap error:\r\n - heightfield is mosaic (not supported in this fn)");
    return false;
  }
  group.StartCalcProgress("Generating cone map", false, false);
  const int W = map->GetWidth(), H = map->GetHeight();
  const std::vector<int64_t> counts = ConeCounts(W, H, s);
  // The total is needed beforehand, as progress is reported for each cone.
  int64_t T = 0;
  for (int64_t c : counts) T += c;
  group.StartCalcProgress("Generating peak map", true, false);
  const bool wrap = map->GetWrapFlag();
  int64_t done = 0;
  bool aborted = false;
  int r = 2;
  // The radius doubles with each level, in step with the counts from ConeCounts.
  for (size_t i = 0; i < counts.size() && !aborted; ++i, r *= 2) {
    for (int64_t c = 0; c < counts[i] && !aborted; ++c) {
      if (!group.SetCalcProgress(done++, T)) {
        ReportError("CMapGroup::HF_NewConeMap error:\r\n - calculation aborted by user");
        aborted = true;
      }
      const int x = Rand() % W;
      const int y = Rand() % H;
      // Height grows with the radius, so cones of each level are equally steep. The offset favours
      // hills over pits: with r = 2 a draw of 1 gives 200, a draw of -1 gives -160.
      float h = (RandSigned() * 0.9f + 0.1f) * float(r) * 100.0f;
      if (!wrap) {
        const int half = r / 2;
        // How far the centre lies inside a margin of half the radius along an open edge. With r =
        // 64 and x = 10 that is 22, and the cone becomes 1 + 0.5 * 22 / 64, about 1.17 times as
        // high. Both sides mirror each other: x = 250 on a width of 256 gives 27, as x = 5 does.
        const int dx = x < half ? half - x : (W - x - 1 < half ? x + half - W + 1 : 0);
        const int dy = y < half ? half - y : (H - y - 1 < half ? y + half - H + 1 : 0);
        if (dx || dy) h *= float(1.0 + 0.5 * std::sqrt(double(dx) * dx + double(dy) * dy) / r);
      }
      calc_HF_ApplyPeakOverlay(map, x, y, r, h, 0);
    }
  }
  // The map holds only part of the cones by now, so it is marked invalid instead of being left
  // looking complete.
  if (aborted) {
    map->SetMapFlag(MAPFLAG_IsInvalid, true);
    return false;
  }
  if (!calc_HF_ClampMap(map, 0.0f, 1.0f, false)) return false;
  map->SetMapFlag(MAPFLAG_IsModified, true);
  return true;
}

bool DM_GenMap(CMapGroup& group) {
  WriteLogStr("Generating design map");
  CCalcRun run("CMapGroup::DM_GenMap");
  std::string algorithm;
  if (!group.GetSetting("DM.Algorithm", algorithm)) return run.Fail("No design map algorithm has been identified");
  if (!EqualNoCase(algorithm, "PeakDM")) return run.Fail("Unrecognised design map algorithm");
  // The backup has to come first, because DM_GenMapRandom frees the existing design map.
  if (Vornundo_GetAutoBackupFlag()) Vornundo_BackupMaps("DM", "Calc DM", 0, "view.ShowMap \"DM\"");
  if (!DM_GenMapRandom(group)) return false;
  CHostUiCall().Shell().ShowWthru(5);
  run.FetchGroup(nullptr);
  run.RecordRunTime("DM.GenMap");
  return true;
}

// Builds the terrain in a temporary heightfield with one pixel per design-map pixel, shapes and
// erodes it, copies its altitudes into a new design map and derives the other layers from them.
bool DM_GenMapRandom(CMapGroup& group) {
  WriteLogStr("Generating design map (random)");
  // Comes before the first random draw, which the cone map below makes.
  SeedStepRand();
  CCalcRun run("CMapGroup::DM_GenMapRandom");
  // hfInDM keeps its 64 when the project has no such setting; the settings in the table below are
  // required.
  int32_t nx = 0, ny = 0, seaLand = 0, flatSteep = 0, featureScale = 0, erosion = 0, hfInDM = 64;
  bool wrap = false;
  float horizScale = 0;
  // The pointer carries no type of its own, so each row's type must match the variable behind it.
  struct SRead {
    const char* name;
    VarTypeID type;
    void* out;
  } reads[] = {{"DM.nx", VarID_int, &nx},
               {"DM.ny", VarID_int, &ny},
               {"DM.SeaLand", VarID_int, &seaLand},
               {"DM.FlatSteep", VarID_int, &flatSteep},
               {"DM.FeatureScale", VarID_int, &featureScale},
               {"DM.Erosion", VarID_int, &erosion},
               {"WrapFlag", VarID_bool, &wrap}};
  for (const SRead& r : reads)
    if (!group.GetGroupSetting(r.name, r.type, r.out)) return run.FailF("cannot get '%s' setting", r.name);
  if (group.GroupSettingExists("DM.HF_in_DM") && !group.GetSetting("DM.HF_in_DM", hfInDM))
    return run.Fail("cannot get 'DM.HF_in_DM' setting");
  if (!group.GetSetting("HF.HorizScale", horizScale)) return run.Fail("cannot get 'HF.HorizScale' setting");
  group.SetCurHorizScaleHF(horizScale);
  group.SetCurTileSizeDM(hfInDM);
  group.SetWrapFlag(wrap);
  // The width of a design-map pixel on the ground: 64 heightfield pixels at scale 10 make 640.
  const float D = float(hfInDM) * horizScale;
  // Multiplied in 64 bits, since two large int sides would overflow before the limit could be
  // tested.
  const int64_t area = int64_t(nx) * int64_t(ny);
  if (nx < 1 || ny < 1 || area < 0) {
    ReportError("CMapGroup::DM_GenMapRandom error\r\n - one or more side lengths are negative");
    return false;
  }
  if (area > kMaxDMPixels) {
    ReportError("CMapGroup::DM_GenMapRandom error\r\n - area too large (2048 x 2048 DM pxls max)");
    return false;
  }
  CMapWrap* dm = nullptr;
  if (!GetMap("DM", &dm)) return false;
  if (dm->IsInit()) {
    if (dm->GetBusyFlag()) {
      ReportError("DM_GenMapRandom error:\r\n - Design map is busy");
      return false;
    }
    // DM_GenLayer_AltFromHF creates the map in the right size only when it is not initialised; an
    // old one of another size would fail its check of the extents.
    dm->FreeMap(true);
  }
  // Six stages, each closed by one AdvanceCalcStage call below; a stage added here needs its own
  // call.
  for (const char* stage : {"Generate cone map", "Rescale heightfield", "Apply thermal erosion",
                            "Apply channelling erosion", "Copy HF to DM", "Generate other DM layers"})
    group.AddCalcStage(stage);
  auto fail = [](const char* what) {
    ReportErrorF("CMapGroup::DM_GenMapRandom error\r\n - %s", what);
    return false;
  };
  CMapWrap temp;
  if (!temp.InitMap(nx, ny, MAPTYPE_HF, D, wrap)) return fail("cannot initialise temporary heightfield");
  if (!HF_GenConeMap(group, &temp, float(featureScale) / 100.0f)) return fail("HF_NewConeMap returned false");
  group.AdvanceCalcStage();
  // The side of a square with the same area, so long and square maps get comparable relief.
  const double m = std::trunc(std::sqrt(double(area)));
  const double o = (featureScale * 0.95 / 100 + 0.05) * (flatSteep * 0.95 / 100 + 0.05);
  // The total relief, held between 10 and 10000. 256 x 256 pixels of 64 with both settings at 50
  // give 0.5 * 256 * 64 * 0.2756, about 2258.
  const double R = std::clamp(0.5 * m * D * o, 10.0, 10000.0);
  const double half = 0.5 * R;
  // Shifts the range around sea level: 50 centres it on 0, 0 puts it wholly below and 100 wholly
  // above. With half = 1129, a setting of 75 gives about -564 to 1693.
  const double z = half * (seaLand - 50) / 50.0;
  if (!calc_HF_ClampMap(&temp, float(z - half), float(z + half), false)) return fail("HF_ClampMap returned false");
  if (!calc_HF_TerracePassNoDM(&temp, 0.2f, 10)) return fail("HF_TerracePassSmall returned false");
  if (!calc_HF_PowerFilterNorm(&temp, 1.2f, false)) return fail("HF_PowerFilterNorm returned false");
  group.AdvanceCalcStage();
  if (!calc_HF_ErodeThermal(&temp, 20, 2, 0.2f, float(std::atan(0.5235983489377797)), true))
    return fail("calc_HF_ErodeThermal returned false");
  group.AdvanceCalcStage();
  if (!calc_HF_ErodeChannel(&temp, 5 * erosion, 2, 8, 0.05f, 0.2f, true, true))
    return fail("calc_HF_ErodeChannel returned false");
  group.AdvanceCalcStage();
  if (!DM_GenLayer_AltFromHF(group, dm, &temp)) return fail("DM_GenLayer_AltFromHF returned false");
  // The altitudes are in the design map now and the remaining layers read them there, so the temp
  // can go.
  temp.FreeMap(true);
  group.AdvanceCalcStage();
  group.StartCalcProgress("Generating other DM layers", false, false);
  if (!DM_GenAuxLayers(group)) return fail("DM_GenAuxLayer returned false");
  group.AdvanceCalcStage();
  // Set only once each layer has succeeded; the failures above return before this point.
  dm->SetMapFlag(MAPFLAG_IsReady, true);
  dm->SetMapFlag(MAPFLAG_IsModified, true);
  for (const char* name : {"HF", "WM", "WS", "AM", "TN", "LM", "TX"}) {
    // These maps belong to the former design map. Only those that are ready are marked invalid.
    CMapWrap* other = nullptr;
    if (GetMap(name, &other) && other->GetMapFlag(MAPFLAG_IsReady)) other->SetMapFlag(MAPFLAG_IsInvalid, true);
  }
  group.SetOpFlag("GenDM", true);
  group.DelOpsFollowing("GenDM");
  return true;
}

// Turns the heightfield into the design map pixel for pixel, so that a larger heightfield can be
// inflated from it afterwards. The heightfield's own pixels are given up on the way.
bool DM_CreateFromHF(CMapGroup& group) {
  WriteLogStr("Generating design map from heightfield");
  CCalcRun run("CMapGroup::DM_CreateFromHF");
  if (!group.IsProjectInit()) return run.Fail("project not initialised");
  CMapWrap *hf = nullptr, *dm = nullptr;
  if (!GetMap("HF", &hf)) return run.Fail("cannot get HF");
  if (!GetMap("DM", &dm)) return run.Fail("cannot get DM");
  if (!hf->IsInit()) return run.Fail("heightfield not initialised");
  // Tested before the old design map is freed, so a heightfield that is too large costs nothing.
  if (hf->GetPixelCount() > kMaxDMPixels) return run.Fail("area too large (2048 x 2048 DM pxls max)");
  if (dm->IsInit()) {
    if (dm->GetBusyFlag()) return run.Fail("Design map is busy");
    dm->FreeMap(true);
  }
  float horizScale = 0;
  int32_t hfInDM = 0;
  // Read before the "HF" settings are deleted, which would take the scale with them; it is written
  // back afterwards.
  if (!group.GetSetting("HF.HorizScale", horizScale)) return run.Fail("cannot get 'HF.HorizScale' setting");
  group.SetCurHorizScaleHF(horizScale);
  if (!group.GetSetting("DM.HF_in_DM", hfInDM)) return run.Fail("cannot get 'DM.HF_in_DM' setting");
  group.SetCurTileSizeDM(hfInDM);
  group.DelGroupSetting("HF");
  group.DelGroupSetting("Ops");
  group.SetSetting("HF.Algorithm", StrFormat("InflateDM%d", hfInDM));
  if (!group.SetSetting("HF.HorizScale", horizScale)) return run.Fail("cannot set 'HF.HorizScale' setting");
  // Each heightfield pixel now stands for a design-map pixel. The scale must change before the
  // copy, because the new design map takes it over: 10 becomes 640 with 64 pixels each.
  hf->SetHorizScale(float(hfInDM) * horizScale);
  if (!DM_GenLayer_AltFromHF(group, dm, hf)) {
    ReportError("CMapGroup::DM_CreateFromHF error\r\n - DM_CreateFromHF returned false");
    return false;
  }
  hf->FreeMap(true);
  if (!DM_GenAuxLayers(group)) {
    ReportError("CMapGroup::DM_CreateFromHF error\r\n - DM_GenAuxLayers returned false");
    return false;
  }
  group.SetSetting("DM.nx", int32_t(dm->GetWidth()));
  group.SetSetting("DM.ny", int32_t(dm->GetHeight()));
  dm->SetMapFlag(MAPFLAG_IsReady, true);
  dm->SetMapFlag(MAPFLAG_IsModified, true);
  SetMapFlag("HF", MAPFLAG_IsInvalid, true);
  InvalidateDerived();
  return true;
}

// Makes a design map with one pixel for f x f heightfield pixels. The heightfield itself stays,
// resized only when its sides are no multiples of f.
bool DM_CreateFromHF_SubSample(CMapGroup& group, int32_t f) {
  WriteLogStr("Generating design map from heightfield (sub-sampled)");
  CCalcRun run("CMapGroup::DM_CreateFromHF_SubSample");
  if (!group.IsProjectInit()) return run.Fail("project not initialised");
  CMapWrap *hf = nullptr, *dm = nullptr;
  if (!GetMap("HF", &hf)) return run.Fail("cannot get HF");
  if (!GetMap("DM", &dm)) return run.Fail("cannot get DM");
  if (!hf->IsInit()) return run.Fail("heightfield not initialised");
  const int W = hf->GetWidth(), H = hf->GetHeight();
  // A factor below 1 has no size: refused before it divides.
  if (f < 1) return run.Fail("invalid map size");
  group.SetCurTileSizeDM(f);
  // Rounds to the nearest count, an exact half downwards: with f = 64 a width of 1056 gives 16 and
  // 1057 gives 17.
  int64_t nx = W / f, ny = H / f;
  if (W % f > f / 2) ++nx;
  if (H % f > f / 2) ++ny;
  if (nx < 1 || ny < 1 || nx * ny > kMaxDMPixels) return run.Fail("invalid map size");
  // The project expects the heightfield to be exactly f times the design map, so the sides are
  // adjusted first. The user is asked because this changes the heightfield itself; declining ends
  // the step before the design map is touched.
  if (W % f || H % f) {
    const std::string q = StrFormat(
        "This map must be resampled slightly to fit\r\ninto the required 64a x 64b size.\r\n\r\nOriginal size = %d x "
        "%d\r\nNew size = %d x %d\r\n\r\nIs this OK?",
        W, H, int(nx * f), int(ny * f));
    if (QueryUser(q, MB_YESNO | MB_ICONQUESTION, IDYES) != IDYES) return false;
    if (!calc_map_Resize(hf, hf, int(nx * f), int(ny * f), 0)) return run.Fail("cannot resample heightfield");
    // Only needed here: without the resize the heightfield is as it was, and so are the maps
    // derived from it.
    InvalidateDerived();
  }
  if (dm->IsInit()) {
    if (dm->GetBusyFlag()) {
      ReportError("DM_CreateFromHF_SubSample error:\r\n - Design map is busy");
      return false;
    }
    dm->FreeMap(true);
  }
  group.DelGroupSetting("HF");
  group.DelGroupSetting("Ops");
  group.SetSetting("HF.Algorithm", StrFormat("InflateDM%d", f));
  // Read after the possible resize, so the settings below describe the heightfield as it is now
  // and not as it was loaded.
  const float s = hf->GetHorizScale();
  group.SetCurHorizScaleHF(s);
  group.SetSetting("HF.HorizScale", s);
  group.SetSetting("DM.nx", int32_t(nx));
  group.SetSetting("DM.ny", int32_t(ny));
  group.SetSetting("DM.HF_in_DM", f);
  group.SetSetting("WrapFlag", hf->GetWrapFlag());
  group.SetSetting("HF.nx", int32_t(hf->GetWidth()));
  group.SetSetting("HF.ny", int32_t(hf->GetHeight()));
  group.SetSetting("HF.MosaicFlag", hf->GetMosaicFlag());
  // A flat map has no tile size of its own, so 512 is stored for it.
  group.SetSetting("HF.MosaicSize", int32_t(hf->GetMosaicFlag() ? hf->GetMosaicTileSize() : 512));
  CMapWrap temp;
  if (!ResampleToTemp(run, hf, temp, int(nx), int(ny))) return run.Fail("cannot resample to temporary heightfield");
  // Replaces the scale that ResampleToTemp derived from the pixel counts with exactly f times the
  // heightfield's, which the new design map then takes over.
  temp.SetHorizScale(s * float(f));
  if (!DM_GenLayer_AltFromHF(group, dm, &temp)) {
    ReportError("CMapGroup::DM_CreateFromHF_SubSample error\r\n - DM_CreateFromHF returned false");
    return false;
  }
  temp.FreeMap(true);
  if (!DM_GenAuxLayers(group)) {
    ReportError("CMapGroup::DM_CreateFromHF_SubSample error\r\n - DM_GenAuxLayers returned false");
    return false;
  }
  dm->SetMapFlag(MAPFLAG_IsReady, true);
  dm->SetMapFlag(MAPFLAG_IsModified, true);
  return true;
}

// Copies heights into the altitude field of a design map of equal size, creating that map first if
// needed. Size, scale and wrapping then come from the heightfield.
bool DM_GenLayer_AltFromHF(CMapGroup& group, CMapWrap* dm, CMapWrap* hf) {
  WriteLogStr("Generating design map alt layer from heightfield");
  CCalcRun run("DM_GenLayer_AltFromHF");
  if (!dm) return run.Fail("Design map argument is NULL");
  if (!hf) return run.Fail("Heightfield argument is NULL");
  if (!hf->IsInit()) return run.Fail("Heightfield not initialised");
  if (hf->GetPixelCount() > kMaxDMPixels) return run.FailF("Heightfield extents exceed %d x %d limit", 2048, 2048);
  if (!dm->IsInit() &&
      !dm->InitMap(hf->GetWidth(), hf->GetHeight(), MAPTYPE_DM, hf->GetHorizScale(), hf->GetWrapFlag()))
    return run.Fail("Cannot initialise design map");
  if (dm->GetWidth() != hf->GetWidth() || dm->GetHeight() != hf->GetHeight())
    return run.Fail("Mismatch in extents for heightfield and design map");
  // Both maps are held during the copy, so a busy one stops the step before any pixel is written.
  if (!run.TakeBusy(hf, "Heightfield is busy") || !run.TakeBusy(dm, "Design map is busy")) return false;
  group.StartCalcProgress("Copying HF to DM", true, false);
  const int W = hf->GetWidth(), H = hf->GetHeight();
  bool ok = true;
  for (int y = 0; y < H && ok; ++y) {
    // Progress and the abort request are handled once a row, not for each pixel.
    if (!group.SetCalcProgress(int64_t(y) * W, int64_t(W) * H)) ok = false;
    for (int x = 0; x < W && ok; ++x) {
      float a = 0;
      DMpxl px{};
      // The whole record is read first, so that writing it back changes the altitude and keeps the
      // other layers.
      if (!hf->GetPixel(x, y, &a) || !dm->GetPixel(x, y, &px)) {
        ok = false;
        break;
      }
      // Cut towards zero and held within the 16-bit field: -0.7 becomes 0 and 40000 becomes 32000.
      // Clamping after the conversion would be too late.
      px.Alt = int16_t(std::clamp(std::trunc(double(a)), -32000.0, 32000.0));
      ok = dm->SetPixel(x, y, &px);
    }
  }
  if (!ok) return run.Fail("A pixel access error has occurred");
  return true;
}

}  // namespace vorn
