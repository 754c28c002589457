/*
 * Copies flat layers and mosaics, exports a layer as a mosaic and interpolates between pixels. The
 * copies validate the source first, then free and rebuild the target, move the pixels and take
 * over the settings last. The mosaic copy and the re-tiling export cut the layer into target tiles
 * and send each through CopyPixels. Interpolation is separate: it gathers up to four neighbours,
 * weights them and blends them by the rule of the map type.
 */
#include "maps/MapCopy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/progress/ProgressDlg.h"
#include "core/session/Session.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MosaicMap.h"
#include "maps/PixelRecords.h"

namespace vorn {

namespace {

// The rectangle of from into the same place of to, as row spans; a failure
// reports "<fn> error:\r\n - GetPixel failed" or "... - SetPixel failed in
// new mosaic", after the walk's own message.
bool CopyPixels(CMapWrap& from, const SPixelRect& r, CMapWrap& to, const char* fn) {
  // The byte count of a span comes from the source alone, so both layers must have the same pixel
  // size. The callers see to that by creating the target with the source's map type.
  const size_t ps = size_t(from.GetPixelSize());
  const CMapWrap* failed = nullptr;
  if (to.ForEachSpanFrom<const std::byte, std::byte>(
          from, r, r.x, r.y,
          [ps](int, int, const std::byte* s, std::byte* d, int n) { std::memcpy(d, s, size_t(n) * ps); }, &failed))
    return true;
  ReportErrorF(failed == &from ? "%s error:\r\n - GetPixel failed" : "%s error:\r\n - SetPixel failed in new mosaic",
               fn);
  return false;
}

}  // namespace

// The source is checked in full before self is freed, so a bad source costs self nothing. Once
// FreeMap has run the old contents are gone, and a later failure does not bring them back. Copying
// a layer onto itself succeeds without touching it; freeing first would destroy the source.
bool CopyMap(CMapWrap& self, CMapWrap* source) {
  if (!source) {
    ReportError("CMapWrap::CopyMap error\r\n - handle to map is NULL");
    return false;
  }
  if (!source->IsInit()) {
    ReportError("CMapWrap::CopyMap error\r\n - map not initialised");
    return false;
  }
  if (source->GetMosaicFlag()) {
    ReportError("CMapWrap::CopyMap error\r\n - cannot clone mosaic");
    return false;
  }
  if (source == &self) return true;
  if (self.IsInit() && !self.FreeMap(true)) return false;
  if (!self.InitMap(source->GetWidth(), source->GetHeight(), source->GetMapType(), source->GetHorizScale(),
                    source->GetWrapFlag())) {
    ReportError("CMapWrap::CopyMap error\r\n - cannot initialise map");
    return false;
  }
  CSubMap* dst = self.GetSubMap();
  if (!dst) {
    ReportError("CMapWrap::CopyMap error\r\n - cannot get sub map handle");
    return false;
  }
  CSubMap* src = source->GetSubMap();
  if (!src) {
    ReportError("CMapWrap::CopyMap error\r\n - cannot get sub map handle (2)");
    return false;
  }
  if (!dst->CloneSubMap(src)) {
    ReportError("CMapWrap::CopyMap error\r\n - call to CloseSubMap failed");
    return false;
  }
  CVarList* to = self.GetSettings();
  if (!to || !to->CopyList(source->GetSettings())) {
    ReportError("CMapWrap::CopyMap error\r\n - call to Settings::CopyList failed");
    return false;
  }
  return true;
}

bool CopyMosaic(CMapWrap& self, CMapWrap* source, const char* masterFile) {
  if (!source) {
    ReportError("CMapWrap::CopyMosaic error\r\n - handle to map is NULL");
    return false;
  }
  if (!source->IsInit()) {
    ReportError("CMapWrap::CopyMosaic error\r\n - map not initialised");
    return false;
  }
  if (!source->GetMosaicFlag()) {
    ReportError("CMapWrap::CopyMosaic error\r\n - cannot copy non-mosaic");
    return false;
  }
  // Must come before FreeMap, which would otherwise free the source too. Unlike CopyMap, copying
  // onto itself counts as a failure here.
  if (source == &self) return false;
  if (self.IsInit() && !self.FreeMap(true)) return false;
  const int t = source->GetMosaicTileSize();
  if (!self.InitMosaic(source->GetWidth(), source->GetHeight(), t, source->GetMapType(), source->GetMapName().c_str(),
                       masterFile, source->GetFormat(), source->GetHorizScale(), source->GetWrapFlag(), true)) {
    ReportError("CMapWrap::CopyMosaic error\r\n - cannot initialise mosaic map");
    return false;
  }
  // Tile by tile (columns, then the tiles of a column), so each target tile
  // is filled while it is in the cache.
  const int nx = source->GetWidth(), ny = source->GetHeight();
  for (int tx = 0; tx < source->GetMosaicTilesX(); ++tx)
    for (int ty = 0; ty < source->GetMosaicTilesY(); ++ty) {
      // The last column and row are cut to the layer: with a width of 1000 and tiles of 256,
      // column 3 starts at 768 and is 232 wide.
      const SPixelRect tile{tx * t, ty * t, std::min(t, nx - tx * t), std::min(t, ny - ty * t)};
      if (!CopyPixels(*source, tile, self, "CMapWrap::CopyMosaic")) return false;
    }
  // The settings list of the source is copied over that of self, so self's own format is saved
  // before the copy and set again after it. Saving the mosaic has to wait until the format is
  // back.
  CVar kept;
  CVar* own = self.GetFormat();
  if (!own || !own->CopyTo(&kept)) return false;
  CVarList* to = self.GetSettings();
  if (!to || !to->CopyList(source->GetSettings())) {
    ReportError("CMapWrap::CopyMosaic error\r\n - call to Settings::CopyList failed");
    return false;
  }
  if (!self.SetFormat(&kept)) return false;
  return self.SaveMosaic(true);
}

// A mosaic that already has the wanted tile size exports itself directly. Otherwise the pixels are
// copied into a temporary mosaic, either straight at fileName in the target format or, if the
// format needs the full map, at a temporary path from which a second export makes the final file.
bool ExportMosaic(CMapWrap& self, const char* fileName, CVar* formatVar, const char* mapName, int tileSize) {
  if (!self.IsInit()) {
    ReportError("CMapWrap::ExportMosaic error:\r\n - map is not initialised");
    return false;
  }
  if (!fileName || !*fileName) {
    ReportError("CMapWrap::ExportMosaic error:\r\n - zero-length file name");
    return false;
  }
  if (!formatVar) {
    ReportError("CMapWrap::ExportMosaic error:\r\n - invalid format handle");
    return false;
  }
  CMosaicMap* mosaic = nullptr;
  if (tileSize == self.GetMosaicTileSize() && self.GetMosaicMap(&mosaic) && mosaic) {
    if (!mosaic->ExportMosaic(fileName, mapName, formatVar)) {
      ReportError("CMapWrap::ExportMosaic error:\r\n - call to CMosaicMap::ExportMosaic failed");
      return false;
    }
    return true;
  }
  const CFileConfig* cfg = formatVar->As<CFileConfig>();
  if (!cfg) {
    ReportError("CMapWrap::ExportMosaic error:\r\n - cannot get format config var");
    return false;
  }
  const bool needsFull = cfg->GetOptionBool("MosaicExportNeedsFullMap");
  std::string target = fileName;
  CVar* targetFormat = formatVar;
  if (needsFull) {
    CSession* session = GetSession();
    const int uid = session ? session->GetNextUID() : 0;
    const std::string temp = session ? session->GetTempDir(true) : std::string();
    // The unique id names both folder and file, so id 7 gives ExportMosaic/7/7.mmf and exports
    // with different ids do not collide.
    target = StrFormat("%s/ExportMosaic/%d/%d.mmf", temp.c_str(), uid, uid);
    // The intermediate file uses the layer's own format, or the default for its type; formatVar is
    // applied only by the second export.
    targetFormat = self.GetFormat();
    if (!targetFormat) targetFormat = GetDefaultFormat(mapName, self.GetMapType());
  }
  CMapWrap temp;
  if (!temp.InitMosaic(self.GetWidth(), self.GetHeight(), tileSize, self.GetMapType(), mapName, target.c_str(),
                       targetFormat, self.GetHorizScale(), self.GetWrapFlag(), true)) {
    ReportError("CMapWrap::ExportMosaic error:\r\n - cannot initialise new mosaic map");
    return false;
  }
  CMosaicMap* out = nullptr;
  temp.GetMosaicMap(&out);
  if (!out || !temp.SetMosaicCacheSize(2)) {
    ReportError("CMapWrap::ExportMosaic error:\r\n - error setting cache");
    temp.FreeMap(true);
    return false;
  }
  float rmin = 0.0f, rmax = 0.0f;
  const bool keepRange = self.IsMapType(MAPTYPE_HF) && self.GetMinMaxAlt(rmin, rmax);
  const int nx = self.GetWidth(), ny = self.GetHeight();
  bool ok = true;
  {
    // The inner block ends the progress display before saving starts.
    CCalcProgress_dlg prog;
    CProgressDlgScope shown(prog, "Exporting mosaic", int64_t(out->GetTilesX()) * out->GetTilesY());
    int64_t step = 0;
    for (int ty = 0; ok && ty < out->GetTilesY(); ++ty)
      for (int tx = 0; ok && tx < out->GetTilesX(); ++tx) {
        // The source's height range is set again before each tile and once more after the loop, so
        // it is the last range given to the mosaic before it is saved.
        if (keepRange) out->SetGlobalMinMax(rmin, rmax);
        prog.SetProgress(++step);
        const SPixelRect tile{tx * tileSize, ty * tileSize, std::min(tileSize, nx - tx * tileSize),
                              std::min(tileSize, ny - ty * tileSize)};
        ok = CopyPixels(self, tile, temp, "CMapWrap::ExportMosaic");
      }
  }
  if (keepRange) out->SetGlobalMinMax(rmin, rmax);
  // A tile that could not be written fails the export.
  if (ok && !out->SaveMosaic()) ok = false;
  // Runs only after the save succeeded, since it exports from the temporary mosaic just written.
  if (ok && needsFull && !out->ExportMosaic(fileName, mapName, formatVar)) {
    ReportError("CMapWrap::ExportMosaic error:\r\n - Secondary call to CMosaicMap::ExportMosaic failed");
    ok = false;
  }
  // Reached after a failed copy or save as well, so the temporary mosaic is freed either way;
  // failing to free it fails the export.
  if (!temp.FreeMap(true)) ok = false;
  return ok;
}

// ---- Interpolation --------------------------------------------------------------------------

namespace {

int64_t Trunc(double v) { return int64_t(v); }

template <class T>
T ReadAs(const uint8_t* p) {
  T v;
  // Pixel bytes need not be aligned for T, and memcpy reads them without breaking alignment or
  // aliasing rules.
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void WriteAs(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace

// Finds the cell that holds the point, reads its four corners and blends them by distance. Corners
// that cannot be read are left out; only when none can be read does the call fail for lack of
// pixels. The result is built in a separate slot, so out must hold one pixel and is written only
// on success.
bool LinInterp(CMapWrap& self, double x, double y, void* out) {
  if (!self.IsInit()) {
    ReportError("CMapWrap::LinInterp error:\r\n - map not initialised.");
    return false;
  }
  // Beyond this no cell can be named: refused before the integer casts.
  constexpr double kMaxCoord = 4.0e18;
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kMaxCoord || std::fabs(y) > kMaxCoord) {
    ReportError("CMapWrap::LinInterp error:\r\n - point is not a pixel coordinate.");
    return false;
  }
  const int w = self.GetWidth(), h = self.GetHeight();
  if (!self.GetWrapFlag()) {
    // Without wrap the coordinates are shrunk slightly: on a layer 4 wide, x = 2.5 is looked up at
    // 2.5 * 4 / 5 = 2.0.
    x = x * w / (w + 1);
    y = y * h / (h + 1);
  }
  // The cast cuts toward zero, so negative values go one cell further down: -0.25 gives cell -1
  // and fraction 0.75. A whole -1.0 gives cell -2 and fraction 1, which puts the full weight on
  // pixel -1.
  const int64_t x0 = Trunc(x) - (x < 0 ? 1 : 0);
  const int64_t y0 = Trunc(y) - (y < 0 ? 1 : 0);
  const double fx = x - double(x0), fy = y - double(y0);
  const int ps = self.GetPixelSize();
  // The four pixels and the result: on the stack for every pixel record
  // (a shadow ray interpolates once a step, on every worker at once).
  uint8_t local[5 * 64];
  std::vector<uint8_t> heap;
  uint8_t* data = local;
  // Five slots are needed, four neighbours and the result, so pixels of up to 64 bytes fit on the
  // stack.
  if (size_t(ps) * 5 > sizeof local) {
    try {
      heap.assign(size_t(ps) * 5, 0);
    } catch (...) {
      ReportError("CMapWrap::LinInterp error:\r\n - cannot allocate pixel buffer.");
      return false;
    }
    data = heap.data();
  } else {
    std::memset(local, 0, size_t(ps) * 5);
  }

  bool got[4] = {};
  int count = 0, last = -1;
  double weight[4];
  double used = 0.0;
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i picks the column and bit 1 the row. With fx = 0.25 and fy = 0.5 the weights are
    // 0.375, 0.125, 0.375 and 0.125, which add up to 1.
    weight[i] = ((i & 1) ? fx : 1.0 - fx) * ((i >= 2) ? fy : 1.0 - fy);
    const int64_t px = x0 + (i & 1), py = y0 + i / 2;
    // The map takes int coordinates, and a narrowed 64-bit value could name a wrong pixel.
    if (px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX) continue;
    // Reading outside a layer without wrap is expected here: keep quiet.
    int cx = int(px), cy = int(py);
    if (!self.CheckCoords(cx, cy)) continue;
    got[i] = self.GetPixel(cx, cy, data + size_t(i) * size_t(ps));
    if (got[i]) {
      ++count;
      last = i;
      used += weight[i];
    }
  }
  uint8_t* res = data + size_t(4) * size_t(ps);
  if (count == 0) {
    ReportErrorF("CMapWrap::LinInterp error:\r\n - cannot get any pixels for point (%f, %f)", x, y);
    return false;
  }
  // A lone neighbour is copied whole, without weighting; the message is reported but the call
  // still succeeds.
  if (count == 1) {
    std::memcpy(out, data + size_t(last) * size_t(ps), size_t(ps));
    ReportErrorF("CMapWrap::LinInterp error:\r\n - only one pixel found for point (%f, %f)", x, y);
    return true;
  }
  // At the edge of a layer without wrap some neighbours are missing: the
  // sums are divided by the weights actually used there.
  const double norm = (count < 4 && used > 0.0) ? used : 1.0;
  auto px = [&](int i) { return data + size_t(i) * size_t(ps); };
  auto sum = [&](auto read) {
    double s = 0.0;
    for (int i = 0; i < 4; ++i)
      if (got[i]) s += weight[i] * read(px(i));
    return s / norm;
  };
  switch (self.GetMapType()) {
    // Integer types cut the fraction off instead of rounding, so halfway between 10 and 11 gives
    // 10.
    case MAPTYPE_BYTE: res[0] = uint8_t(Trunc(sum([](const uint8_t* p) { return double(p[0]); }))); break;
    case MAPTYPE_WORD:
      WriteAs<uint16_t>(res, uint16_t(Trunc(sum([](const uint8_t* p) { return double(ReadAs<uint16_t>(p)); }))));
      break;
    case MAPTYPE_DWORD:
      WriteAs<uint32_t>(res, uint32_t(Trunc(sum([](const uint8_t* p) { return double(ReadAs<uint32_t>(p)); }))));
      break;
    case MAPTYPE_RGB:
    case MAPTYPE_RGBA:
      for (int c = 0; c < ps; ++c) res[c] = uint8_t(Trunc(sum([c](const uint8_t* p) { return double(p[c]); })));
      break;
    case MAPTYPE_TN:
      // These bytes are signed. Read as unsigned, -10 would count as 246, and its mean with 10
      // would be 128 instead of 0.
      for (int c = 0; c < ps; ++c)
        res[c] = uint8_t(int8_t(Trunc(sum([c](const uint8_t* p) { return double(int8_t(p[c])); }))));
      break;
    case MAPTYPE_HF: WriteAs<float>(res, float(sum([](const uint8_t* p) { return double(ReadAs<float>(p)); }))); break;
    case MAPTYPE_DM: {
      DMpxl r;
      // Starts from the last neighbour found, because fields not overwritten below are carried
      // over and not blended.
      std::memcpy(&r, px(last), sizeof r);  // climate and special fields
      r.Alt = int16_t(Trunc(sum([](const uint8_t* p) { return double(ReadAs<int16_t>(p)); })));
      for (int layer = 1; layer <= 5; ++layer)
        *r.LayerByte(layer) = uint8_t(Trunc(sum([layer](const uint8_t* p) {
          DMpxl d;
          std::memcpy(&d, p, sizeof d);
          return double(*d.LayerByte(layer));
        })));
      std::memcpy(res, &r, sizeof r);
      break;
    }
    case MAPTYPE_WM: {
      // Only wet neighbours take part; a dry one adds nothing.
      WMpxl r{};
      double level = 0.0;
      int wet = -1;
      for (int i = 0; i < 4; ++i) {
        if (!got[i]) continue;
        WMpxl p;
        std::memcpy(&p, px(i), sizeof p);
        if (p.Type == 0) continue;
        level += weight[i] * double(p.Level);
        wet = i;
      }
      // Type and WaterID cannot be averaged, so they come from the last wet neighbour. If all are
      // dry, the result stays a zeroed record.
      if (wet >= 0) {
        WMpxl p;
        std::memcpy(&p, px(wet), sizeof p);
        r.Type = p.Type;
        r.WaterID = p.WaterID;
        r.Level = float(level / norm);
      }
      std::memcpy(res, &r, sizeof r);
      break;
    }
    default: ReportError("CMapWrap::LinInterp error:\r\n - unsupported map type."); return false;
  }
  std::memcpy(out, res, size_t(ps));
  return true;
}

}  // namespace vorn
