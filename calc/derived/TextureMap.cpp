/*
 * Computes the texture map tile by tile and offers the job to scripts. calc_TX_GenMapAA checks the
 * project, renews the TX map and passes its whole rectangle to calc_TX_GenMapArea, which cuts it
 * into tiles, writes the maps and settings into one record per tile and runs the job.
 * qevfunc_calc_TX_GenTile works from such a record, reads the input maps and writes TX a row at a
 * time. The materials it reads are loaded before the job starts and unloaded after it ends, and
 * the tile function must be registered before a job can find it by name.
 */
#include "calc/derived/TextureMap.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/derived/TileJobs.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/progress/CalcContext.h"
#include "maps/MapCopy.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/WrapperTable.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"

namespace vorn {

namespace {

constexpr const char* kInvalidLM = "Light map data has been invalidated\r\nPlease re-calculate map before proceeding";

// Loading and unloading share this walk, so a run that called it with true has to call it with
// false on every way out. A climate that cannot be fetched is skipped without a report.
void ForEachClimate(CMapGroup* group, bool load) {
  for (int i = 0; i < group->GetClimateCount(); ++i) {
    CClimate* climate = nullptr;
    if (group->GetClimate(i, &climate) && climate) load ? climate->LoadMaterials() : climate->UnloadMaterials();
  }
}

// Flat maps and null pointers pass through untouched, so callers need not ask which of their maps
// are mosaics. The same rectangle has to be given for locking and unlocking.
void Lock(CMapWrap* map, int x1, int x2, int y1, int y2, bool lock) {
  if (map && map->GetMosaicFlag()) map->SetMosaicLockArea(x1, x2, y1, y2, lock);
}

// A negative blend radius stands for the run's maximum R; any other is cut to R. With R = 1, radii
// of -1, 0 and 5 give 1, 0 and 1.
int Radius(const CLandType* lt, int R) { return lt->m_BlendRadius < 0 ? R : std::min(lt->m_BlendRadius, R); }

// The settings both functions read.
struct STXSettings {
  // The defaults matter for the settings ReadSettings fetches without a check: ratios of 1 keep
  // the later divisions by them defined.
  bool useLM = false, useTX = false, useStrata = false, specular = false;
  int32_t txInHF = 1, lmInHF = 1, amInHF = 1;
  bool mosaic = false;
};

// The three TX.Use settings and TX_in_HF are required, and the first that cannot be read ends the
// call. Each error return uses the comma operator: report first, then yield false.
bool ReadSettings(CMapGroup* group, const char* fn, STXSettings& s) {
  static const struct {
    const char* name;
    const char* word;
  } kRequired[] = {{"TX.UseLM", "UseLM"}, {"TX.UseTX", "UseTX"}, {"TX.UseStrata", "UseStrata"}};
  // Runs parallel to kRequired: entry i of one names the setting that entry i of the other
  // receives, so both must be changed together.
  bool* out[3] = {&s.useLM, &s.useTX, &s.useStrata};
  for (int i = 0; i < 3; ++i)
    if (!group->GetSetting(kRequired[i].name, *out[i]))
      return ReportErrorF("%s error:\r\n - cannot get %s setting", fn, kRequired[i].word), false;
  if (!group->GetSetting("TX.TX_in_HF", s.txInHF))
    return ReportErrorF("%s error:\r\n - cannot get TX_in_HF setting", fn), false;
  // From here on a failed read does not stop the run; the results are ignored on purpose and the
  // defaults of s stand in.
  group->GetSetting("LM.SpecularFlag", s.specular);
  group->GetSetting("LM.LM_in_HF", s.lmInHF);
  group->GetSetting("AM.AM_in_HF", s.amInHF);
  group->GetSetting("TX.MosaicFlag", s.mosaic);
  return true;
}

// The project, its maps and the settings of a texture run.
bool BeginTXRun(CCalcRun& run, const char* fn, CMapWrap** hf, CMapWrap** am, CMapWrap** lm, CMapWrap** tx,
                STXSettings& s) {
  // The chain stops at the first failure, and its order counts: ReadSettings uses the group that
  // FetchGroup obtained. Once it returns true all four map pointers are non-null, though the maps
  // may still hold no pixels.
  return run.FetchGroup("cannot get group handle") &&
         FetchProjectMaps(run, {{"HF", hf, "cannot get heightfield handle"},
                                {"AM", am, "cannot get attributes map handle"},
                                {"LM", lm, "cannot get light map handle"},
                                {"TX", tx, "cannot get texture map handle"}}) &&
         ReadSettings(run.Group(), fn, s);
}

// With UseLM: a light map without pixels is left out with a warning, an
// invalidated one refuses the run.
bool CheckLightMap(const char* fn, CMapWrap* lm, STXSettings& s) {
  if (!s.useLM) return true;
  if (!lm->IsInit()) {
    ReportErrorF("%s warning\r\n - light map is not initialised", fn);
    // Both callers work out specular lighting from s.useLM after this call, so clearing it here
    // switches off the specular light map as well.
    s.useLM = false;
  } else if (lm->GetMapFlag(MAPFLAG_IsInvalid)) {
    ShowNotification(kInvalidLM, MB_ICONWARNING);
    return false;
  }
  return true;
}

}  // namespace

std::string TextureTitle(int width, int height) {
  if (width % 1024 == 0 && height % 1024 == 0)
    return StrFormat("Calculating texture (%dk x %dk)", width / 1024, height / 1024);
  return StrFormat("Calculating texture (%d x %d)", width, height);
}

uint8_t TextureChannel(float m, uint8_t l, bool specular, uint8_t s, float mS) {
  // Each term is cut to a whole number before the sum. With m = 200, l = 128, s = 50 and mS = 0.5
  // this gives 100 (from 100.39) plus 25, so 125.
  float v = std::trunc(float(l) * m / 255.0f);
  if (specular) v += std::trunc(float(s) * mS);
  // Written as a negated comparison so that a NaN also ends as 0, since converting one to uint8_t
  // would be undefined.
  if (!(v > 0)) return 0;
  return v >= 255.0f ? 255 : uint8_t(v);
}

// ---- The tile function ----

bool qevfunc_calc_TX_GenTile(CVar*, CVar* hArgs) {
  // All checks that return early stand before lockAll(true). After it the loops end through ok and
  // stop instead, so that the single lockAll(false) at the bottom is reached on every path.
  CTileWork work("qevfunc_calc_TX_GenTile", " error\r\n - ");
  CVarList* info = work.Record(hArgs);
  if (!info) return false;
  CMapWrap* hf = RecordMap(*info, "maps.pHF");
  if (!hf) return work.Fail("cannot retrieve heightfield");
  CMapWrap* am = RecordMap(*info, "maps.pAM");
  if (!am) return work.Fail("cannot retrieve attributes map");
  CMapWrap* tx = RecordMap(*info, "maps.pTX");
  if (!tx) return work.Fail("cannot retrieve texture map");
  // The light maps are optional here: a null pointer is sorted out below by switching the lighting
  // off, not by failing the tile.
  CMapWrap* lm = RecordMap(*info, "maps.pLM");
  CMapWrap* specLM = RecordMap(*info, "maps.pSpecLM");
  if (!work.ReadArea(*info)) return false;
  int32_t a = 0, l = 0, t = 0, R = 0;
  bool useTX = false, useLM = false, useStrata = false, specular = false;
  if (!info->GetValueA("params.AM_in_HF", a)) return work.Fail("cannot retrieve params.AM_in_HF");
  if (!info->GetValueA("params.LM_in_HF", l)) return work.Fail("cannot retrieve params.LM_in_HF");
  if (!info->GetValueA("params.TX_in_HF", t)) return work.Fail("cannot retrieve params.TX_in_HF");
  if (!info->GetValueA("params.UseTX", useTX)) return work.Fail("cannot retrieve params.UseTX");
  if (!info->GetValueA("params.UseLM", useLM)) return work.Fail("cannot retrieve params.UseLM");
  if (!info->GetValueA("params.UseStrata", useStrata)) return work.Fail("cannot retrieve params.UseStrata");
  if (!info->GetValueA("params.MaxRadAA", R)) return work.Fail("cannot retrieve params.MaxRadAA");
  info->GetValueA("params.SpecularFlag", specular);
  // The ratios divide every position: each must be at least 1.
  if (a < 1 || l < 1 || t < 1) return work.FailF("invalid resolution ratios (AM %d, LM %d, TX %d)", a, l, t);
  // The progress items are optional; given, they must come from a live run.
  const bool withProg = info->Find("prog.hProgMap") != nullptr;
  if (withProg) {
    static const char* const kProg[5] = {"prog.hProgMap", "prog.pProgCnt64", "prog.pProgMax64", "prog.pSleepCnt32",
                                         "prog.pSleepMax32"};
    if (!work.ReadProg(*info, kProg, "cannot retrieve group handle")) return false;
  } else {
    // On this path work.refs and work.progMap stay unset, which is why the shared counters are
    // touched only under withProg.
    work.ctx = GetCalcContext();
    if (!work.ctx) return work.Fail("cannot retrieve group handle");
  }
  if (!tx->IsInitAs(MAPTYPE_RGB) || !am->IsInitAs(MAPTYPE_AM)) return work.Fail("maps not initialised");
  // The order of these tests matters: without a usable light map useLM falls, then specular falls
  // with it, and only then may the size comparison read lm.
  if (!lm || !lm->IsInit()) useLM = false, lm = nullptr;
  if (!useLM) specular = false;
  if (specular && specLM && (specLM->GetWidth() != lm->GetWidth() || specLM->GetHeight() != lm->GetHeight())) {
    ReportError(
        "qevfunc_calc_TX_GenTile warning:\r\n - Specular light map size does nor match light map; disabling specular "
        "lighting");
    specular = false;
  }
  if (!specLM || !specLM->IsInit()) specular = false;
  if (R < 0) R = 0;
  // The largest number of samples one pixel can take, reached when every position within R is
  // read: 9 for R = 1. The buffers are sized once and reused for each pixel of the tile.
  const int n = (2 * R + 1) * (2 * R + 1);
  std::vector<CLandType*> samples(size_t(n), nullptr);
  std::vector<float> weights(size_t(n), 0.0f);

  const STileRect& ar = work.area;
  // Locks or unlocks the parts of the mosaic maps that this tile touches, with each rectangle
  // converted to its map's resolution. The attributes map gets the blend margin R on top, and the
  // extra pixel at the far side leaves room for rounding and interpolation. lm and specular must
  // not change between the two calls, or the locks would not pair up.
  auto lockAll = [&](bool lock) {
    const std::array<int, 4> amR{int(int64_t(ar.x1 - R) * a / t), int(int64_t(ar.x2 + R + 1) * a / t),
                                 int(int64_t(ar.y1 - R) * a / t), int(int64_t(ar.y2 + R + 1) * a / t)};
    const std::array<int, 4> lmR{int(int64_t(ar.x1) * l / t), int(int64_t(ar.x2 + 1) * l / t),
                                 int(int64_t(ar.y1) * l / t), int(int64_t(ar.y2 + 1) * l / t)};
    Lock(tx, ar.x1, ar.x2, ar.y1, ar.y2, lock);
    Lock(am, amR[0], amR[1], amR[2], amR[3], lock);
    if (lm) Lock(lm, lmR[0], lmR[1], lmR[2], lmR[3], lock);
    if (specular) Lock(specLM, lmR[0], lmR[1], lmR[2], lmR[3], lock);
    Lock(hf, ar.x1 / t, (ar.x2 + 1) / t, ar.y1 / t, (ar.y2 + 1) / t, lock);
  };
  lockAll(true);

  const int W = tx->GetWidth(), H = tx->GetHeight(), AW = am->GetWidth(), AH = am->GetHeight();
  // Cells follow the progress grid, so that one cell of output fills one grid pixel. Without a
  // progress map the side is 1 and each cell is a single pixel.
  work.SetCellSide(W);
  const int c = work.cellSide;
  // From texture to attribute coordinates, multiplied in 64 bits because v * a may leave the int
  // range. With a = 1 and t = 4, texture column 7 falls on attribute column 1.
  auto amPos = [&](int v) { return a == t ? v : int(int64_t(v) * a / t); };
  // The colour of one land type at (x, y) with its specular strength.
  auto landColour = [&](CLandType* lt, int x, int y, float col[3], float* spec) {
    CMaterial* mat = nullptr;
    lt->GetMaterial(&mat);
    *spec = mat ? mat->m_SpecStrength : 0.0f;
    // The display colour is the fallback: it stays when texturing is off or the land type has no
    // material.
    ColourRGB rgb = lt->m_DisplayCol;
    if (useTX && mat && !mat->GetTexCol(x, y, t, &rgb))
      return ReportError("qevfunc_calc_TX_GenTile error:\r\n - Cannot retrieve texture map pixel"), false;
    col[0] = rgb.r, col[1] = rgb.g, col[2] = rgb.b;
    if (useStrata && mat && mat->m_StrataEnabled.load()) {
      float alt = 0;
      // An altitude that cannot be interpolated only leaves the strata out for this pixel; a
      // strata colour that cannot be read fails the tile.
      if (LinInterp(*hf, double(x) / t, double(y) / t, &alt)) {
        ColourRGB strata{};
        if (!mat->GetStrataCol(alt, &strata))
          return ReportError("qevfunc_calc_TX_GenTile error:\r\n - Cannot retrieve strata map pixel"), false;
        const float k = mat->m_StrataStrength;
        // Walks the channels as consecutive bytes, so ColourRGB has to keep r, g and b next to
        // each other in that order.
        const uint8_t* sc = &strata.r;
        for (int i = 0; i < 3; ++i) {
          // A strata channel of 128 gives a factor of 1 and leaves the colour alone, higher ones
          // brighten and lower ones darken. The strength k draws the factor towards 1: for a
          // channel of 255 and k = 0.5 it is about 1.249, so a colour of 100 becomes 124.
          const float m = (float(sc[i]) + 127.0f) / 255.0f * k + 1.0f - k;
          col[i] = std::clamp(std::trunc(col[i] * m), 0.0f, 255.0f);
        }
      }
    }
    return true;
  };

  // Land types by attribute code, looked up once a tile.
  struct SLandEntry {
    uint16_t code = 0;
    CLandType* lt = nullptr;
  };
  // A direct-mapped cache: each code has one slot, and a later code with the same slot replaces
  // the earlier. It belongs to this call, so tiles on other workers never share it and it needs no
  // lock.
  std::array<SLandEntry, 256> landCache{};
  auto landType = [&](uint16_t code, CLandType** lt) {
    // Folds the high byte into the low one. Codes 0x0102 and 0x0003 both land in slot 3, which is
    // why the stored code is compared as well.
    SLandEntry& e = landCache[(code ^ (code >> 8)) & 255];
    // The pointer is tested first because an empty slot holds code 0, which would otherwise match
    // a real code 0.
    if (e.lt && e.code == code) return *lt = e.lt, true;
    if (!calc_AM_GetLandType(code, lt) || !*lt) return false;
    e = {code, *lt};
    return true;
  };
  // A cell's attribute codes (with the blend margin) and light pixels.
  SMapBlock<uint16_t> amBlock;
  SMapBlock<ColourRGB> lmBlock, specBlock;
  // Reads from the block copied for the cell where it covers the position and asks the map itself
  // otherwise, so a block that is unfilled or too small costs time but not correctness.
  auto getAM = [&](int px, int py, uint16_t* code) {
    if (const uint16_t* v = amBlock.At(px, py)) return *code = *v, true;
    return am->GetPixel(px, py, code);
  };
  auto getRGB = [](const SMapBlock<ColourRGB>& b, CMapWrap* m, int x, int y, ColourRGB* c) {
    if (const ColourRGB* v = b.At(x, y)) return *c = *v, true;
    return m->GetPixel(x, y, c);
  };
  // The texture pixels of a row of a cell, written as one span.
  std::vector<ColourRGB> txRow;
  // Position of the first pixel in txRow. Both are set at the start of each row, and flushRow
  // relies on them to place the span.
  int txRowX = 0, txRowY = 0;
  // Writes the collected pixels and empties the buffer; an empty row counts as written. The span
  // may arrive in pieces, each copied from its offset in the row: for a row starting at 64, a
  // piece at x = 128 begins at txRow[64].
  auto flushRow = [&] {
    if (txRow.empty()) return true;
    const bool written = tx->ForEachSpan<ColourRGB>(
        {txRowX, txRowY, int(txRow.size()), 1},
        [&](int x, int, ColourRGB* p, int n) { std::copy_n(txRow.begin() + (x - txRowX), n, p); });
    if (!written)
      ReportErrorF(
          "qevfunc_calc_TX_GenTile error:\r\n - cannot set TX pixel %d, %d\r\n - TX size was %d x %d\r\n - "
          "TX_in_HF was %d",
          txRowX, txRowY, W, H, t);
    txRow.clear();
    return written;
  };

  bool ok = true, stop = false;
  // Cells are numbered over the whole map, not from the tile's corner, so their indexes are also
  // those of the progress grid.
  const int cy1 = ar.y1 / c, cy2 = ar.y2 / c, cx1 = ar.x1 / c, cx2 = ar.x2 / c;
  for (int cy = cy1; cy <= cy2 && !stop; ++cy) {
    for (int cx = cx1; cx <= cx2 && !stop; ++cx) {
      work.PaintCell(cx, cy, kCellInWork[0], kCellInWork[1], kCellInWork[2]);
      int64_t sum[3] = {}, counted = 0;
      // The cell is cut to the tile and to the map, so only pixels of this tile are written. With
      // c = 32, cell 1 of a tile spanning 40 to 200 runs from 40 to 63.
      const int ys = std::max(cy * c, ar.y1), ye = std::min({cy * c + c - 1, ar.y2, H - 1});
      const int xs = std::max(cx * c, ar.x1), xe = std::min({cx * c + c - 1, ar.x2, W - 1});
      if (xs <= xe && ys <= ye) {
        // The copied block takes in the margin R because pixels at the cell's edge sample their
        // neighbours beyond it.
        amBlock.Fill(*am, amPos(std::max(xs - R, 0)), amPos(std::max(ys - R, 0)), amPos(xe + R), amPos(ye + R));
        // Only at equal resolution do texture coordinates address light pixels directly; otherwise
        // the light is interpolated per pixel further down and a block would not serve.
        if (useLM && l == t) lmBlock.Fill(*lm, xs, ys, xe, ye);
        if (useLM && l == t && specular) specBlock.Fill(*specLM, xs, ys, xe, ye);
      }
      for (int y = ys; y <= ye && !stop; ++y) {
        txRowX = xs, txRowY = y;
        // Abort, progress and throttle once a row of the cell: the counters
        // are the job's, shared by every tile, and touching them once a pixel
        // on each worker costs more than the pixels.
        if (work.ctx->IsAbortSet()) {
          ReportError("qevfunc_calc_TX_GenTile event\r\n - calculation aborted by user");
          stop = true, ok = false;
          break;
        }
        if (withProg && xs <= xe) {
          // fetch_add returns the count before this row, so progress is reported for the rows
          // already claimed. The unit is pixels, matching the pixel count that calc_TX_GenMapArea
          // sets as the maximum.
          const int64_t count = work.refs.progCount->fetch_add(xe - xs + 1);
          if (!work.ctx->SetCalcProgress(count, work.refs.progMax->load())) {
            ReportError("qevfunc_calc_TX_GenTile event\r\n - calculation aborted by user (case 2)");
            stop = true, ok = false;
            break;
          }
          work.Throttle(xe - xs + 1);
        }
        for (int x = xs; x <= xe && !stop; ++x) {
          uint16_t code = 0;
          CLandType* own = nullptr;
          if (!getAM(amPos(x), amPos(y), &code)) {
            ReportErrorF("qevfunc_calc_TX_GenTile error:\r\n - cannot get AM pixel x%dy%d of %dx%d", amPos(x), amPos(y),
                         AW, AH);
            ok = false, stop = true;
            break;
          }
          // The pixel's own land type is needed twice: its radius bounds the search, and its
          // display colour fills in when no sample counts.
          if (!landType(code, &own)) {
            ReportError("qevfunc_calc_TX_GenTile error:\r\n - cannot get land type handle");
            ok = false, stop = true;
            break;
          }
          const int r = Radius(own, R);
          // Wide radii are thinned out. With r = 8 the columns are 2 apart and the rows 1 apart,
          // and the offset sy % s shifts every other row by one column; with r = 1 all 9 positions
          // are read.
          const int s = std::max(r / 4, 1);
          int ns = 0;
          for (int sy = y - r; sy <= y + r && ok; sy += std::max(s / 2, 1)) {
            for (int sx = x - r + (sy % s); sx <= x + r && ns < n; sx += s) {
              CLandType* lt = nullptr;
              const int px = amPos(sx), py = amPos(sy);
              // sx and sy are tested besides px and py because integer division rounds towards
              // zero: with a = 1 and t = 4, column -1 would become attribute column 0 and look
              // inside the map. Samples off the map stay null and carry no weight.
              if (sx >= 0 && sy >= 0 && px >= 0 && py >= 0 && px < AW && py < AH) {
                uint16_t sc = 0;
                if (!getAM(px, py, &sc)) {
                  ReportError("qevfunc_calc_TX_GenTile error:\r\n - GetPixel failed for AM (4)");
                  ok = false;
                  break;
                }
                if (!landType(sc, &lt)) {
                  ReportError("qevfunc_calc_TX_GenTile error:\r\n - cannot get land type handle (2)");
                  ok = false;
                  break;
                }
                const int lr = Radius(lt, R);
                // A neighbour counts only if its own radius also reaches this pixel, along both
                // axes. Land with a radius of 0 therefore never bleeds into the pixels beside it.
                if (lr < std::abs(sx - x) || lr < std::abs(sy - y)) lt = nullptr;
              }
              samples[size_t(ns++)] = lt;
            }
          }
          if (!ok) {
            stop = true;
            break;
          }
          // Gathers equal land types: the first occurrence takes the whole count and the later
          // ones are cleared, so the colour is looked up once per land type. Samples A, B, A,
          // null, B become weights 2, 2, 0, 0, 0.
          for (int i = 0; i < ns; ++i) {
            // Counted in a register: the count is a small whole number, exact
            // in float either way.
            float w = 0;
            if (samples[size_t(i)]) {
              w = 1;
              for (int j = i + 1; j < ns; ++j)
                if (samples[size_t(j)] == samples[size_t(i)]) ++w, samples[size_t(j)] = nullptr;
            }
            weights[size_t(i)] = w;
          }
          // Slots 0 to 2 sum the weighted colour, 3 the weights and 4 the weighted specular
          // strength.
          float acc[5] = {};
          for (int i = 0; i < ns && ok; ++i) {
            if (!samples[size_t(i)]) continue;
            float col[3], spec = 0;
            if (!landColour(samples[size_t(i)], x, y, col, &spec)) {
              ok = false;
              break;
            }
            const float w = weights[size_t(i)];
            acc[0] += w * col[0], acc[1] += w * col[1], acc[2] += w * col[2], acc[3] += w, acc[4] += w * spec;
          }
          if (!ok) {
            stop = true;
            break;
          }
          float mean[3], mS = 0;
          // Dividing by the weights actually gathered keeps the brightness at map borders, where
          // fewer samples exist.
          if (acc[3] > 0) {
            for (int i = 0; i < 3; ++i) mean[i] = acc[i] / acc[3];
            mS = acc[4] / acc[3];
          } else {
            // Every sample empty: the pixel's own land type's colour.
            mean[0] = own->m_DisplayCol.r, mean[1] = own->m_DisplayCol.g, mean[2] = own->m_DisplayCol.b;
          }
          // White light and black specular are the neutral values: with them TextureChannel
          // returns the blended colour, merely cut to a whole number.
          ColourRGB lc{255, 255, 255}, sc{0, 0, 0};
          if (useLM) {
            if (l == t) {
              if (!getRGB(lmBlock, lm, x, y, &lc)) {
                ReportError("qevfunc_calc_TX_GenTile error:\r\n - GetPixel failed for LM");
                ok = false, stop = true;
                break;
              }
              if (specular && !getRGB(specBlock, specLM, x, y, &sc)) {
                ReportError("qevfunc_calc_TX_GenTile error:\r\n - GetPixel failed for SpecLM");
                ok = false, stop = true;
                break;
              }
            } else {
              // Kept as a fraction for the interpolation: x = 5 with l = 1 and t = 4 lies at 1.25
              // in the light map. A failure here is only a warning and falls back to the neutral
              // value, whereas at equal resolution it ends the tile.
              const double lx = double(x) * l / t, ly = double(y) * l / t;
              if (!LinInterp(*lm, lx, ly, &lc)) {
                ReportError("qevfunc_calc_TX_GenTile warning\r\n - LinInterp failed for LM");
                lc = {255, 255, 255};
              }
              if (specular && !LinInterp(*specLM, lx, ly, &sc)) {
                ReportError("qevfunc_calc_TX_GenTile warning\r\n - LinInterp failed for SpecLM");
                sc = {0, 0, 0};
              }
            }
          }
          const ColourRGB out{TextureChannel(mean[0], lc.r, specular, sc.r, mS),
                              TextureChannel(mean[1], lc.g, specular, sc.g, mS),
                              TextureChannel(mean[2], lc.b, specular, sc.b, mS)};
          txRow.push_back(out);
          const int x0 = cx * c, y0 = cy * c;
          // The preview colour is the mean of at most four pixels, at the cell's start and middle
          // along each axis: offsets 0 and 16 for a side of 32. A cell cut by the tile may hold
          // none of them.
          if ((x == x0 || x == x0 + c / 2) && (y == y0 || y == y0 + c / 2)) {
            sum[0] += out.r, sum[1] += out.g, sum[2] += out.b;
            ++counted;
          }
        }
        // The pixels made so far, also when the row stopped early.
        if (!flushRow()) ok = false, stop = true;
      }
      // A count of 0 would divide by zero, so such a cell keeps its in-work colour. The bounds are
      // needed because the cell side is rounded down: 100 pixels over a grid 30 wide give a side
      // of 3 and columns up to 33.
      if (counted > 0 && work.progMap && cx < work.progMap->GetWidth() && cy < work.progMap->GetHeight()) {
        const ColourRGB mean{uint8_t(sum[0] / counted), uint8_t(sum[1] / counted), uint8_t(sum[2] / counted)};
        if (!work.SetCell(cx, cy, &mean)) {
          ReportErrorF("qevfunc_calc_TX_GenTile error:\r\n - cannot set prog map pixel %d , %d", cx, cy);
          ok = false, stop = true;
        }
      }
    }
  }
  lockAll(false);
  return ok;
}

// ---- The area and whole-map functions ----

bool calc_TX_GenMapArea(int x1, int y1, int x2, int y2) {
  // The corners are inclusive. Everything that can refuse the run comes before the materials are
  // loaded, except a busy map, which has its own clean-up below.
  CCalcRun run("calc_TX_GenMapArea", CCalcRun::kSepOld);
  WriteLogStr("Calculating texture map area (with anti-aliasing)");
  CMapWrap *hf = nullptr, *am = nullptr, *lm = nullptr, *tx = nullptr, *specLM = nullptr;
  STXSettings s;
  if (!BeginTXRun(run, "calc_TX_GenMapArea", &hf, &am, &lm, &tx, s)) return false;
  CMapGroup* group = run.Group();
  if (!CheckLightMap("calc_TX_GenMapArea", lm, s)) return false;
  // Has to follow CheckLightMap, which may have cleared s.useLM.
  bool specular = s.useLM && s.specular;
  if (specular) {
    if (!GetMap("SpecLM", &specLM) || !specLM)
      return ReportError("calc_TX_GenMapAA error:\r\n - cannot get specular light map handle"), false;
    if (specLM->GetWidth() != lm->GetWidth() || specLM->GetHeight() != lm->GetHeight()) {
      ReportError(
          "calc_TX_GenMapAA warning:\r\n - specular light map size does not match light map; disabling specular "
          "lighting");
      specular = false;
    }
  }
  if (!am->IsInitAs(MAPTYPE_AM)) return run.Fail("attributes map not initialised");
  // An existing texture is kept, so an area run changes only its rectangle. The type is tested
  // again afterwards, and the size is read only once the map is known to exist.
  if (!tx->IsInit() && !group->AutoInitTX()) return run.Fail("cannot initialise map");
  if (!tx->IsInitAs(MAPTYPE_RGB)) return run.Fail("cannot initialise map");
  const int W = tx->GetWidth(), H = tx->GetHeight();
  // A rectangle reaching outside the map is cut to it.
  x1 = std::max(x1, 0), y1 = std::max(y1, 0), x2 = std::min(x2, W - 1), y2 = std::min(y2, H - 1);
  if (x2 < x1 || y2 < y1) return run.Fail("invalid area");
  const int side = TileSideFor(*tx), c0 = ProgressCellSide(side);
  CMapWrap* grid = run.ProgressGrid(GridCells(W, c0), GridCells(H, c0), MAPTYPE_RGB, false);
  if (!grid) return run.Fail("cannot create progress map");
  CTileJob job;
  job.Counters().progMax = tx->GetPixelCount();
  run.OpenProgressGrid(TextureTitle(W, H), 2, true, true);
  ICalcContext* ctx = run.Context();
  if (ctx) ctx->AddCalcStage("Generate texture map"), ctx->ResetCalcProgress();

  // Picked by the numeric value of ETileJobBuild, so the order of the messages must follow that
  // enum.
  static const char* const kBuild[] = {nullptr, "Cannot create tile function args list",
                                       "Cannot create tile function handle", "Cannot retrieve tile function)",
                                       "Cannot create tile list"};
  const ETileJobBuild built = job.Begin("calc.TX.GenTile");
  if (built != ETileJobBuild::kOk) return run.Fail(kBuild[int(built)]);
  // Each tile gets a complete record of its own, since the tile function sees nothing of this
  // function's variables.
  for (const STileRect& r : CutTiles(side, x1, y1, x2, y2)) {
    const bool added = job.AddTile(r, grid, [&](CVarList& info) {
      return AttachMap(info, "maps.pHF", hf) && AttachMap(info, "maps.pAM", am) && AttachMap(info, "maps.pLM", lm) &&
             (!specular || AttachMap(info, "maps.pSpecLM", specLM)) && AttachMap(info, "maps.pTX", tx) &&
             info.SetValueA<int32_t>("params.AM_in_HF", s.amInHF) &&
             info.SetValueA<int32_t>("params.LM_in_HF", s.lmInHF) &&
             info.SetValueA<int32_t>("params.TX_in_HF", s.txInHF) && info.SetValueA<bool>("params.UseTX", s.useTX) &&
             info.SetValueA<bool>("params.UseLM", s.useLM) && info.SetValueA<bool>("params.UseStrata", s.useStrata) &&
             info.SetValueA<int32_t>("params.MaxRadAA", 1) && info.SetValueA<bool>("params.SpecularFlag", specular);
    });
    if (!added) return run.Fail("Cannot create tile info (list)");
  }
  ForEachClimate(group, true);
  // Takes a map for this run or, failing that, unloads the materials first, so each of the returns
  // below leaves them as they were found.
  auto busy = [&](CMapWrap* map, const char* why) {
    if (run.TakeBusy(map, why)) return true;
    ForEachClimate(group, false);
    return false;
  };
  if (!busy(tx, "Texture map is busy")) return false;
  if (s.useLM && !busy(lm, "Light map map is busy")) return false;
  if (specular && !busy(specLM, "Specular light map map is busy")) return false;

  job.SetPooled(true);  // each tile writes its own rectangle only
  const bool ok = job.Run();
  // Only reports: the function goes on, because unloading and releasing are due after a failed job
  // too.
  if (!ok) run.Fail("call to calcman failed");
  if (ctx) ctx->SetCalcTitle("Unloading materials"), ctx->ResetCalcProgress();
  // Waits until the job is over, since the tiles read the materials while they run.
  ForEachClimate(group, false);
  if (ctx) ctx->SetCalcTitle("Finalising texture map"), ctx->ResetCalcProgress();
  run.ReleaseBusy(tx);
  if (s.useLM) run.ReleaseBusy(lm);
  if (specular) run.ReleaseBusy(specLM);
  // Held in a local because the failure branch asks for it again after FreeMap.
  const bool mosaic = tx->GetMosaicFlag();
  if (mosaic) SaveOutputMap(*group, "TX");
  if (!ok) {
    ReportError("Operation failed or was aborted by user");
    if (mosaic) tx->DiscardMosaicTiles();
    tx->FreeMap(false);
    if (mosaic) tx->SetMapFlag(MAPFLAG_IsSaved, false);
    return false;
  }
  // The project's record and the ready, modified and invalid flags change only on success; a
  // failed job has already returned above.
  group->SetOpFlag("GenTX", true);
  group->DelOpsFollowing("GenTX");
  tx->SetMapFlag(MAPFLAG_IsReady, true);
  tx->SetMapFlag(MAPFLAG_IsModified, true);
  tx->SetMapFlag(MAPFLAG_IsInvalid, false);
  if (ctx) ctx->SetCalcTitle("Texture complete"), ctx->ResetCalcProgress(), ctx->AdvanceCalcStage();
  return true;
}

// The refusals come first and the texture is renewed last, since renewing it loses the old pixels.
// The area run then fetches the maps and settings again for itself.
bool calc_TX_GenMapAA() {
  CCalcRun run("calc_TX_GenMapAA", CCalcRun::kSepOld);
  WriteLogStr("Calculating texture map (with anti-aliasing)");
  CMapWrap *hf = nullptr, *am = nullptr, *lm = nullptr, *tx = nullptr, *specLM = nullptr;
  STXSettings s;
  if (!BeginTXRun(run, "calc_TX_GenMapAA", &hf, &am, &lm, &tx, s)) return false;
  CMapGroup* group = run.Group();
  // Only a project never saved is asked for a file.
  if (s.mosaic && !group->HasProjectPath() && !group->RequireSavedProject()) {
    ShowNotification("Calculation aborted", MB_ICONINFORMATION);
    return false;
  }
  if (!CheckLightMap("calc_TX_GenMapAA", lm, s)) return false;
  if (s.useLM && s.specular) {
    if (!GetMap("SpecLM", &specLM) || !specLM)
      return ReportError("calc_TX_GenMapAA error:\r\n - cannot get specular light map handle"), false;
    // Only warned about here: calc_TX_GenMapArea compares the sizes again and drops the specular
    // lighting itself.
    if (specLM->GetWidth() != lm->GetWidth() || specLM->GetHeight() != lm->GetHeight())
      ReportError(
          "calc_TX_GenMapAA warning:\r\n - specular light map size does not match light map; disabling specular "
          "lighting");
  }
  // Asked before RenewTarget, which would free or reuse pixels that another user of the map still
  // holds.
  if (tx->GetBusyFlag()) {
    ShowNotification("Texture map is busy", MB_ICONINFORMATION);
    return false;
  }
  // Made afresh; a flat map of the shape AutoInitTX gives is renewed in
  // place.
  SMapShape shape;
  bool mosaicSetting = true;
  int32_t tileSize = 0;
  // Renewing in place is tried only if the mosaic settings can be read, mosaics are off, the ratio
  // is positive and the heightfield has a size to derive the texture's from. In any other case
  // AutoInitTX makes the map.
  shape.flat = group->GetSetting("TX.MosaicFlag", mosaicSetting) && !mosaicSetting &&
               group->GetSetting("TX.MosaicSize", tileSize) && s.txInHF > 0 && hf->IsInit();
  if (shape.flat) {
    // Multiplied in 64 bits, as 70000 x 40000 already exceeds an int. A side that does not fit
    // clears shape.flat, and RenewTarget then ignores the other members.
    const int64_t nx = int64_t(hf->GetWidth()) * s.txInHF, ny = int64_t(hf->GetHeight()) * s.txInHF;
    shape.flat = nx <= INT32_MAX && ny <= INT32_MAX;
    // With four texture pixels per heightfield pixel, a width of 2048 becomes 8192 and a
    // horizontal scale of 10 becomes 2.5.
    shape = {shape.flat, int(nx), int(ny), MAPTYPE_RGB, hf->GetHorizScale() / float(s.txInHF), hf->GetWrapFlag()};
  }
  // Without an attributes map the area run cannot start: refused before the
  // texture the project has is thrown away.
  if (!am->IsInitAs(MAPTYPE_AM)) return run.Fail("attributes map not initialised");
  if (!RenewTarget(*tx, shape, [&] { return group->AutoInitTX(); })) return run.Fail("cannot initialise map");
  if (!calc_TX_GenMapArea(0, 0, tx->GetWidth() - 1, tx->GetHeight() - 1)) {
    // The renewed map holds no texture: nothing of it may be saved or read
    // as ready.
    if (tx->IsInit()) {
      if (tx->GetMosaicFlag()) tx->DiscardMosaicTiles();
      tx->FreeMap(false);
    }
    tx->SetMapFlag(MAPFLAG_IsReady, false);
    tx->SetMapFlag(MAPFLAG_IsSaved, false);
    return run.Fail("call to GenMapArea failed");
  }
  if (tx->GetMosaicFlag()) {
    group->AutoSaveMap("TX");
    group->SaveProjectFile();
  }
  run.RecordRunTime("TX.GenMap");
  return true;
}

// ---- Script wrappers ----

namespace {

// The outcome of the calculation goes into hRval; the return value only says whether the call
// itself could be made.
bool qevfunc_calc_TX_GenMap(CVar* hRval, CVar*) {
  return WrapWholeMap("qevfunc_calc_TX_GenMap", hRval, &calc_TX_GenMapAA);
}

bool qevfunc_calc_TX_GenMapArea(CVar* hRval, CVar* hArgs) {
  return WrapMapArea("qevfunc_calc_TX_GenMapArea", hRval, hArgs, &calc_TX_GenMapArea);
}

// The name in the tile function's row has to equal the one calc_TX_GenMapArea passes to job.Begin,
// and the four arguments of the area row stand in the order in which WrapMapArea reads them.
const SWrapperDef kTXRows[] = {
    {"qevfunc_calc_TX_GenTile", "calc.TX.GenTile", TileInfoPrototype(), nullptr, nullptr, VarID_bool,
     &qevfunc_calc_TX_GenTile},
    {"qevfunc_calc_TX_GenMapArea",
     "calc.TX.GenMapArea",
     {ArgIn(VarID_int, "x1"), ArgIn(VarID_int, "y1"), ArgIn(VarID_int, "x2"), ArgIn(VarID_int, "y2")},
     nullptr,
     nullptr,
     VarID_bool,
     &qevfunc_calc_TX_GenMapArea},
    {"qevfunc_calc_TX_GenMap", "calc.TX.GenMap", {}, nullptr, nullptr, VarID_bool, &qevfunc_calc_TX_GenMap},
};

}  // namespace

// Has to run before the first texture calculation, because the tile function is looked up by its
// registered name.
bool RegisterTXCalcFunctions() { return RegisterWrapperTable<kTXRows>(); }

}  // namespace vorn
