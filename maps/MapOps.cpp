// Whole-map operations (resize, copy area / crop, conversions, design-map
// layers). The registered wrappers are in maps/MapOpsFunc.cpp.
#include "maps/MapOps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "core/BufferWrap.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/progress/CalcContext.h"
#include "core/progress/ProgressDlg.h"
#include "core/session/Session.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "maps/MapCopy.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"

namespace vorn {

namespace {

// ---- Progress of one operation ----------------------------------------------
// Bit 0: a window of the operation's own; bit 1: the project's calculation
// progress with a named stage. Step() is false once the user has aborted.
class COpProgress {
 public:
  // The own window wins when both bits are set. With the project bit but no calculation context,
  // or with neither bit, nothing is shown and the operation simply runs to its end.
  COpProgress(uint32_t flags, const char* title, const char* stage, int64_t maximum) : m_max(maximum) {
    if (flags & MAPOP_OWN_PROGRESS) {
      m_own = std::make_unique<CCalcProgress_dlg>();
      m_own->SetTitle(title);
      m_own->SetProgressMax(maximum);
      m_own->Show(PROGDLG_CANCEL);
    } else if ((flags & MAPOP_PROJECT_PROGRESS) && (m_group = GetCalcContext())) {
      m_group->StartCalcProgress(title, true, true);
      m_group->AddCalcStage(stage);
      m_staged = true;
    }
    if (m_own || m_group) WriteLogStr(title);
  }
  // A plain project progress without a stage (the conversions).
  COpProgress(bool show, const char* title, int64_t maximum) : m_max(maximum) {
    // m_staged stays false here, so AdvanceStage does nothing for an operation started this way.
    if (show && (m_group = GetCalcContext())) m_group->StartCalcProgress(title, true, true);
  }
  ~COpProgress() {
    // Only the own window is closed here. The project's progress belongs to the calculation
    // context and stays open for whatever follows.
    if (m_own) m_own->Hide();
  }
  bool Set(int64_t count) {
    if (m_own) return m_own->SetProgress(count);
    // Without a display the answer is true, so an operation that shows nothing cannot be stopped
    // by the user.
    return !m_group || m_group->SetCalcProgress(count, m_max);
  }
  // Counts n pixels, reporting by 1024 at every 1025th (the copy and the
  // conversions): the reports n single counts would make.
  bool Pixels(int64_t n) {
    while (n > 0) {
      // m_counter stays between 0 and 1024 from one call to the next, so a step is at least 1 and
      // the loop ends. From a fresh start, n = 3000 is taken as 1025, 1025 and 950: it reports
      // 1024 and then 2048, and keeps 950 for the next call.
      const int64_t step = std::min<int64_t>(n, 1025 - m_counter);
      m_counter += int(step);
      n -= step;
      if (m_counter <= 1024) continue;
      m_counter = 0;
      m_done += 1024;
      if (!Set(m_done)) return false;
    }
    return true;
  }
  void AdvanceStage() {
    // Clearing m_staged makes a second call harmless: the stage is advanced once per operation.
    if (m_group && m_staged) m_group->AdvanceCalcStage();
    m_staged = false;
  }

 private:
  std::unique_ptr<CCalcProgress_dlg> m_own;
  ICalcContext* m_group = nullptr;
  bool m_staged = false;
  int64_t m_max = 0;
  int64_t m_done = 0;
  int m_counter = 0;
};

// These are the types whose altitude range must travel with the pixels when a map is resized.
bool IsAltMap(int type) { return type == MAPTYPE_HF || type == MAPTYPE_WM; }

// ---- Working maps and swapping in ----------------------------------------------

std::string TempDirOfProgram() {
  CSession* session = GetSession();
  return session ? session->GetTempDir(true) : std::string();
}

// A unique temporary master file for a mosaic built beside the program's
// temporary folder (counter "calc_map_CopyArea").
std::string TempMosaicMaster() {
  CSettingsTree* tree = GetSettingsTree();
  const int n = tree ? tree->GetNamedUID("calc_map_CopyArea") : 0;
  return StrFormat("%s/calc_map_CopyArea/Temp%d/Temp%d", TempDirOfProgram().c_str(), n, n);
}

// Replaces the source's pixels with the finished working map. A mosaic keeps
// its master file: the new tiles are written there once they are complete.
bool SwapIn(CMapWrap* src, CMapWrap& work, const std::string& master, const char* func) {
  // Callers hold the source's busy flag through their own guard. It is lowered for the swap and
  // raised again on success and on failure, so the guard finds the flag as it left it.
  src->SetBusyFlag(false);
  bool ok = src->AdoptPixels(work);
  // The master name is a parameter because callers must read it before the swap. An empty name, as
  // for a flat source, skips the saving.
  if (ok && src->GetMosaicFlag() && !master.empty()) ok = src->SaveMosaicAs(master.c_str());
  if (!ok) ReportErrorF("%s error:\r\n - cannot re-initialise map", func);
  src->SetBusyFlag(true);
  return ok;
}

// Copies every pixel of work into a new layer shaped like src's storage and
// swaps it in; used when the working map is flat but the source a mosaic.
bool RebuildAsMosaic(CMapWrap* src, CMapWrap& work, float scale, bool wrap, int tileSize, COpProgress& prog,
                     int64_t& done, const char* func) {
  // The new mosaic is filled under a temporary master first. The source keeps its old pixels until
  // the last one is copied, so a stop or a failure in this loop leaves it as it was.
  CMapWrap fresh;
  const std::string master = src->GetFileName();
  if (!fresh.InitMosaic(work.GetWidth(), work.GetHeight(), tileSize, work.GetMapType(), src->GetMapName().c_str(),
                        TempMosaicMaster().c_str(), src->GetFormat(), scale, wrap, false)) {
    ReportErrorF("%s error:\r\n - cannot re-initialise mosaic", func);
    return false;
  }
  // Tile by tile of the new mosaic.
  const size_t ps = size_t(work.GetPixelSize());
  // Tells a stop by the user from a refused pixel: both end the walk with false, but only the
  // second is reported.
  bool stopped = false;
  const CMapWrap* failed = nullptr;
  const bool ok = fresh.ForEachSpanFrom<const std::byte, std::byte>(
      work, work.GetRect(), 0, 0,
      [&](int, int, const std::byte* s, std::byte* d, int n) {
        std::memcpy(d, s, size_t(n) * ps);
        // done goes on from the caller's count, so the progress fills the second half of a total
        // that the resize has doubled.
        done += n;
        stopped = !prog.Set(done);
        return !stopped;
      },
      &failed);
  if (!ok) {
    if (!stopped)
      ReportErrorF(failed == &work ? "%s error:\r\n - call to CMapWrap::GetPixel failed"
                                   : "%s error:\r\n - call to CMapWrap::SetPixel failed (2)",
                   func);
    return false;
  }
  return SwapIn(src, fresh, master, func);
}

}  // namespace

// Letters, digits, minus and underscore pass; each other byte becomes an underscore, so "My map.1"
// gives "My_map_1". Slashes and dots go too, which keeps the result a single path component that
// cannot climb to another folder. An empty name gives "_", since an empty component would change
// the path. The ranges are spelled out, so the result does not depend on the locale.
std::string MakeFileSafeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    out += ok ? c : '_';
  }
  return out.empty() ? "_" : out;
}

// ---- Resize ------------------------------------------------------------------------

bool calc_map_Resize(CMapWrap* src, CMapWrap* dest, int nx, int ny, uint32_t flags) {
  static const char* const kFn = "calc_map_Resize";
  auto fail = [](const char* why) {
    ReportErrorF("calc_map_Resize error:\r\n - %s", why);
    return false;
  };
  if (!src) return fail("NULL handle to source map");
  if (!src->IsInit()) return fail("source map isn't initialised");
  if (nx <= 0 || ny <= 0) return fail("invalid size arguments");
  const int type = src->GetMapType();
  const size_t ps = size_t(src->GetPixelSize());
  if (!GetCalcContext()) return fail("cannot get map group");

  // Keeps the ground area the same: the pixel size grows with the square root of the ratio of the
  // pixel counts. From 1000 x 1000 pixels at scale 10 to 500 x 500 the ratio is 4, so the new
  // scale is 20. When the proportions change, one scale still serves both axes. The product is
  // taken in double because two int sides could overflow.
  const float scale = float(src->GetHorizScale() * std::sqrt(double(src->GetPixelCount()) / (double(nx) * double(ny))));
  // A null dest and dest == src both mean resizing in place. The result is then built in work,
  // since the source must stay readable until its last pixel has been interpolated.
  const bool inPlace = !dest || dest == src;
  CMapWrap work;
  CMapWrap* target = inPlace ? &work : dest;
  // A target of another size, or of another type (its pixels would not
  // hold the source's), is made anew.
  if (target->IsInit() && (target->GetWidth() != nx || target->GetHeight() != ny || target->GetMapType() != type))
    target->FreeMap(false);
  // A target that already fits is written as it is and keeps its own storage, flat or mosaic. One
  // made here is flat, which is why a mosaic source resized in place needs RebuildAsMosaic at the
  // end.
  if (!target->IsInit() && !target->InitMap(nx, ny, type, scale, src->GetWrapFlag()))
    return fail("cannot initialise working map");

  CMapBusyFlag busy(src);
  if (!busy.IsTaken()) return fail("source map is busy");
  float mn = 0, mx = 0;
  const bool alt = IsAltMap(type);
  // Read before the first write, because an in-place resize replaces the source and must give the
  // range back to it afterwards.
  if (alt && !src->GetMinMaxAlt(mn, mx)) return fail("cannot retrieve global scaling");

  // Source pixels per target pixel. From 1000 to 500 columns fx is 2, so target column 0 reads
  // source column 0 and column 499 reads 998.
  const double fx = double(src->GetWidth()) / nx, fy = double(src->GetHeight()) / ny;
  // In place each pixel counts twice, once for the resampling and once for bringing the result
  // back into the source.
  const int64_t total = int64_t(nx) * ny * (inPlace ? 2 : 1);
  COpProgress prog(flags, "Resizing map", "Resize map", total);
  int64_t done = 0;
  // Blocks match the target's tiles, so a block of a mosaic stays in one tile. The counts are
  // rounded up: 1000 columns with 256 a tile give 4 blocks, the last 232 wide.
  const int t = target->GetMosaicFlag() ? target->GetMosaicTileSize() : 256;
  const int ntx = (nx + t - 1) / t, nty = (ny + t - 1) / t;
  bool ok = true;
  // Each target pixel interpolated straight into the target's row span.
  auto resample = [&](int x, int y, std::byte* p, int n) {
    for (int i = 0; i < n; ++i, p += ps)
      if (!LinInterp(*src, (x + i) * fx, y * fy, p)) return ok = fail("call to CMapWrap::LinInterp failed");
    done += n;
    // Every exit of the lambda stores its result in ok. A stop by the user therefore ends all
    // loops without an error message.
    return ok = prog.Set(done);
  };
  for (int tx = 0; ok && tx < ntx; ++tx)
    for (int ty = 0; ok && ty < nty; ++ty) {
      const SPixelRect block{tx * t, ty * t, std::min(t, nx - tx * t), std::min(t, ny - ty * t)};
      // If ok is still true after a failed walk, the target itself refused the pixels and nothing
      // has been reported yet. Otherwise the lambda has already reported the failure or the user
      // stopped, and a second message would be wrong.
      if (!target->ForEachSpan<std::byte>(block, resample) && ok) ok = fail("call to CMapWrap::SetPixel failed");
      if (ok && alt) target->SetMinMaxAlt(&mn, &mx);
    }

  if (ok && inPlace) {
    if (src->GetMosaicFlag()) {
      ok = RebuildAsMosaic(src, work, scale, work.GetWrapFlag(), src->GetMosaicTileSize(), prog, done, kFn);
    } else {
      ok = SwapIn(src, work, std::string(), kFn);
      // A flat map is swapped in one go, so the whole second half of the progress is counted at
      // once. The answer is ignored because the swap can no longer be stopped.
      done += int64_t(nx) * ny;
      prog.Set(done);
    }
    if (ok && alt) src->SetMinMaxAlt(&mn, &mx);
  }
  prog.AdvanceStage();
  if (!ok) return false;
  if (src->GetMosaicFlag()) src->SaveMosaic(true);
  if (!inPlace && dest->GetMosaicFlag()) dest->SaveMosaic(true);
  CMapWrap* result = inPlace ? src : dest;
  result->SetMapFlag(MAPFLAG_IsReady, true);
  result->SetMapFlag(MAPFLAG_IsModified, true);
  return true;
}

// ---- Copy area and crop ----------------------------------------------------------

bool calc_map_CopyArea(CMapWrap* src, int sx0, int sy0, int snx, int sny, CMapWrap* dest, int dx0, int dy0,
                       uint32_t flags) {
  auto fail = [](const char* why) {
    ReportErrorF("calc_map_CopyArea error:\r\n - %s", why);
    return false;
  };
  if (!src) return fail("invalid source map");
  if (!dest) return fail("invalid destination map");
  ICalcContext* group = GetCalcContext();
  if (!group) return fail("cannot get map group");
  // Source and destination being one map means a crop. The area is copied into work and swapped in
  // at the end, so dest stands for work from here on and src keeps its pixels during the copy.
  const bool crop = dest == src;
  CMapWrap work;
  if (crop) dest = &work;
  if (!src->IsInit()) return fail("source map is not initialised");
  if (snx < 1 || sny < 1) return fail("invalid copy size");
  // In 64 bits: script arguments near the int limits must not wrap round
  // into a rectangle that passes the checks.
  const int64_t sx1 = int64_t(sx0) + snx - 1, sy1 = int64_t(sy0) + sny - 1;
  // A wrapping source may be read from negative coordinates or past its edge, so only the int
  // limit applies to it. For other sources the whole rectangle must lie inside.
  if (sx1 > INT_MAX || sy1 > INT_MAX ||
      (!src->GetWrapFlag() && (sx0 < 0 || sy0 < 0 || sx1 >= src->GetWidth() || sy1 >= src->GetHeight())))
    return fail("invalid source coordinates");
  // Only overflow is refused here. Whether the copy lies inside the destination is decided further
  // down, once the destination exists and its wrap flag is known.
  if (int64_t(dx0) + snx - 1 > INT_MAX || int64_t(dy0) + sny - 1 > INT_MAX)
    return fail("invalid destination coordinates");

  const int type = src->GetMapType();
  // Walking in the source's tile size keeps each block within one source tile.
  const int v = src->GetMosaicFlag() ? src->GetMosaicTileSize() : 512;
  // A missing destination takes the source's storage kind, type and scale. It is exactly as large
  // as the copied area and does not wrap, since an excerpt's edges need not match.
  if (!dest->IsInit()) {
    if (src->GetMosaicFlag()) {
      CVar* format = src->GetFormat();
      if (!format) return fail("cannot get mosaic format variable");
      std::string master;
      // A named map in a saved project gets its master beside the project file: project Alps and
      // map HF give Alps_HF/Alps_HF in the project's folder. In other cases the master goes to the
      // temporary folder.
      if (!dest->GetMapName().empty() && group->HasProjectPath()) {
        // Both names go into a path: only file-name-safe characters.
        const std::string path = group->GetProjectPath();
        const std::string proj = MakeFileSafeName(StripExt(StripDir(path)));
        const std::string name = MakeFileSafeName(dest->GetMapName());
        master =
            StrFormat("%s/%s_%s/%s_%s", GetDir(path).c_str(), proj.c_str(), name.c_str(), proj.c_str(), name.c_str());
      } else {
        master = TempMosaicMaster();
      }
      if (!dest->InitMosaic(snx, sny, v, type, dest->GetMapName().c_str(), master.c_str(), format, src->GetHorizScale(),
                            false, false))
        return fail("cannot initialise mosaic map");
    } else if (!dest->InitMap(snx, sny, type, src->GetHorizScale(), false)) {
      return fail("cannot initialise map");
    }
  }
  // A wrapping destination is not written round its edge; the copy is cut there instead. With
  // width 1000, dx0 = 900 and snx = 200, snx becomes 100. A start at or beyond the edge leaves no
  // column and fails.
  if (dest->GetWrapFlag()) {
    if (dx0 < 0 || dy0 < 0) return fail("invalid destination coordinates");
    if (int64_t(dx0) + snx > dest->GetWidth()) {
      snx = dest->GetWidth() - dx0;
      if (snx < 1) return fail("invalid destination coordinates / copy width");
    }
    if (int64_t(dy0) + sny > dest->GetHeight()) {
      sny = dest->GetHeight() - dy0;
      if (sny < 1) return fail("invalid destination coordinates / copy height");
    }
  }
  const int64_t ex = int64_t(sx0) + snx - 1, ey = int64_t(sy0) + sny - 1;  // after narrowing
  // This matters for a destination that existed before the call: the spans below copy raw pixel
  // bytes, so both maps must have the same pixel layout.
  if (dest->GetMapType() != type) return fail("map type mis-match");
  std::vector<uint8_t> px(size_t(src->GetPixelSize()));

  bool ok = true;
  {
    // Both guards live in this inner scope. They must be gone before the crop takes the source's
    // flag again, or it would find its own map busy.
    CMapBusyFlag busySrc(src);
    if (!busySrc.IsTaken()) return fail("source map is busy");
    CMapBusyFlag busyDest(dest);
    if (!busyDest.IsTaken()) return fail("destination map is busy");
    COpProgress prog(flags, "Copying map area", "Copy map area", int64_t(snx) * sny);
    // A destination that does not wrap and does not hold the whole copy
    // takes pixels one by one up to the first outside it.
    const bool fits = dest->GetWrapFlag() || (dx0 >= 0 && dy0 >= 0 && int64_t(dx0) + snx <= dest->GetWidth() &&
                                              int64_t(dy0) + sny <= dest->GetHeight());
    const size_t ps = px.size();
    // Storing the result in ok lets the loops below tell a stop by the user, which stays silent,
    // from a pixel that one of the maps refused.
    auto copySpan = [&](int, int, const std::byte* s, std::byte* d, int n) {
      std::memcpy(d, s, size_t(n) * ps);
      return ok = prog.Pixels(n);
    };
    // Blocks of the source, rows outer; floor division also for negative
    // (wrapped) coordinates.
    auto fdiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // Plain division rounds towards zero and would put column -1 into block 0. With v = 512, fdiv
    // gives block -1 for columns -512 to -1 and block -2 for -513.
    for (int64_t by = fdiv(sy0, v); ok && by <= fdiv(ey, v); ++by)
      for (int64_t bx = fdiv(sx0, v); ok && bx <= fdiv(ex, v); ++bx) {
        // Both ends are inclusive. With sx0 = 100, snx = 1000 and v = 512, ex is 1099 and the
        // blocks cover columns 100..511, 512..1023 and 1024..1099.
        const int64_t x0 = std::max<int64_t>(sx0, bx * v), x1 = std::min<int64_t>(ex, bx * v + v - 1);
        const int64_t y0 = std::max<int64_t>(sy0, by * v), y1 = std::min<int64_t>(ey, by * v + v - 1);
        if (fits) {
          // Set by the walk to the map that failed, so that the message can name the right side.
          const CMapWrap* failed = nullptr;
          const SPixelRect block{int(x0), int(y0), int(x1 - x0 + 1), int(y1 - y0 + 1)};
          if (!dest->ForEachSpanFrom<const std::byte, std::byte>(*src, block, int(dx0 + x0 - sx0), int(dy0 + y0 - sy0),
                                                                 copySpan, &failed) &&
              ok)
            ok = fail(failed == src ? "call to GetPixel failed for source map"
                                    : "call to SetPixel failed for destination map");
          continue;
        }
        for (int64_t y = y0; ok && y <= y1; ++y)
          for (int64_t x = x0; ok && x <= x1; ++x) {
            // The source is read through the checked accessor into px, a buffer of one pixel.
            // Pixels written before the first refusal stay in the destination.
            if (!src->GetPixel(int(x), int(y), px.data()))
              ok = fail("call to GetPixel failed for source map");
            else if (!dest->SetPixel(int(dx0 + x - sx0), int(dy0 + y - sy0), px.data()))
              ok = fail("call to SetPixel failed for destination map");
            else
              ok = prog.Pixels(1);
          }
      }
    prog.AdvanceStage();
  }
  if (!ok) return false;
  // The flags are set only after a complete copy, so a stopped or failed one does not mark the
  // destination as ready.
  dest->SetMapFlag(MAPFLAG_IsModified, true);
  dest->SetMapFlag(MAPFLAG_IsReady, true);
  if (!crop) return true;

  // Crop: the finished working map replaces the source, which then does
  // not wrap; a mosaic keeps its master file and format.
  CMapBusyFlag busy(src);
  // SwapIn expects the flag to be held, as it lowers and raises it around the swap. The guard
  // drops it for good when the function returns.
  if (!busy.IsTaken()) return fail("source map is busy");
  // Read before the swap, since the new tiles must go to the source's own master file and not to
  // the temporary one of work.
  const std::string master = src->GetFileName();
  if (src->GetMosaicFlag() && !src->GetFormat()) return fail("cannot retrieve mosaic format");
  if (!SwapIn(src, work, src->GetMosaicFlag() ? master : std::string(), "calc_map_CopyArea")) return false;
  src->SetWrapFlag(false);
  src->SetMapFlag(MAPFLAG_IsModified, true);
  src->SetMapFlag(MAPFLAG_IsReady, true);
  return true;
}

// ---- Conversions ---------------------------------------------------------------------

namespace {

// The members of the conversion family differ only by these.
struct SConvDef {
  const char* fn;  // message prefix
  int inType, outType;
  const char* outExt;    // format of a mosaic output
  const char* baseName;  // output name when it has none
  const char* title;     // project progress title
  const char* notInit;   // input of the wrong type
  const char* empty;     // input all zero
  const char* outBusy;
  const char* inBusy;
};
constexpr SConvDef kToRGB{"calc_HF_ConvToRGB",
                          MAPTYPE_HF,
                          MAPTYPE_RGB,
                          "png",
                          "HF_RGB",
                          "Converting HF to RGB",
                          "map not initialised as heightfield",
                          "heightfield is empty",
                          "output image is busy",
                          "heightfield is busy"};
constexpr SConvDef kToByte{"calc_HF_ConvToByte",
                           MAPTYPE_HF,
                           MAPTYPE_BYTE,
                           "png",
                           "HF_BYTE",
                           "Converting HF to byte map",
                           "map not initialised as heightfield",
                           "heightfield is empty",
                           "output map is busy",
                           "heightfield is busy"};
constexpr SConvDef kToHF{"calc_BYTE_ConvToHF",
                         MAPTYPE_BYTE,
                         MAPTYPE_HF,
                         "hfz",
                         "BYTE_HF",
                         "Converting byte map to HF",
                         "map not initialised as byte map",
                         "input map is empty",
                         "output map is busy",
                         "input map is busy"};

// First name of the series that names no project map; the last when all do.
std::string PickOutputName(const char* base) {
  CMapWrap* existing = nullptr;
  if (!GetMap(base, &existing)) return base;
  std::string name;
  // For base "HF_RGB" the candidates are HF_RGB, HF_RGB_2, HF_RGB_3 and so on up to HF_RGB_1023.
  // Only names under which GetMap finds a layer count as taken.
  for (int i = 2; i <= 1023; ++i) {
    name = StrFormat("%s_%d", base, i);
    if (!GetMap(name.c_str(), &existing)) return name;
  }
  return name;
}

// Values of n output pixels from n input pixels.
using ConvFn = bool (*)(const std::byte* in, std::byte* out, int n, const void* ctx);

// The common body of the three conversions. It readies the output, walks both maps block by block
// while fn turns each span of input pixels into output pixels, then sets the flags and saves a
// mosaic. ctx is handed to fn unchanged and must outlive the call. mn and mx matter only when the
// output is a heightfield.
bool Convert(const SConvDef& d, CMapWrap* in, CMapWrap* out, bool show, float mn, float mx, ConvFn fn,
             const void* ctx) {
  auto fail = [&](const char* why) {
    ReportErrorF("%s error:\r\n - %s", d.fn, why);
    return false;
  };
  // Replacing the output must never free the input itself.
  if (out == in) return fail("cannot initialise map");
  const int nx = in->GetWidth(), ny = in->GetHeight();
  const int block = in->GetMosaicFlag() ? in->GetMosaicTileSize() : 512;
  // Output: one of the right type and size is used; another is replaced.
  if (out->IsInit() && (out->GetMapType() != d.outType || out->GetWidth() != nx || out->GetHeight() != ny))
    out->FreeMap(false);
  if (!out->IsInit()) {
    std::string name = out->GetMapName().empty() ? PickOutputName(d.baseName) : out->GetMapName();
    // The output copies the input's storage kind, and a mosaic also its tile size, so one block
    // touches one tile on each side. The map keeps the plain name, while the path uses the
    // file-safe form.
    if (in->GetMosaicFlag()) {
      CVar* format = GetFormatByExt(name.c_str(), d.outType, d.outExt);
      if (!format) return fail("cannot get format handle map");
      const std::string safe = MakeFileSafeName(name);
      const std::string master = StrFormat("%s/%s/%s.mmf", TempDirOfProgram().c_str(), safe.c_str(), safe.c_str());
      if (!out->InitMosaic(nx, ny, block, d.outType, name.c_str(), master.c_str(), format, in->GetHorizScale(),
                           in->GetWrapFlag(), false))
        return fail("cannot initialise map");
    } else if (!out->InitMap(nx, ny, d.outType, in->GetHorizScale(), in->GetWrapFlag())) {
      return fail("cannot initialise map");
    }
    // InitMap is not given a name, so a flat output that had none gets the chosen one here.
    if (out->GetMapName().empty()) out->SetMapName(name);
  }
  bool ok = true;
  {
    CMapBusyFlag busyIn(in);
    if (!busyIn.IsTaken()) return fail(d.inBusy);
    CMapBusyFlag busyOut(out);
    if (!busyOut.IsTaken()) return fail(d.outBusy);
    COpProgress prog(show, d.title, int64_t(nx) * ny);
    // fn fails only when it cannot supply a value, and that is reported at once. A stop by the
    // progress clears ok without a message of its own.
    auto convert = [&](int, int, const std::byte* s, std::byte* o, int n) {
      if (!fn(s, o, n, ctx)) return ok = fail("cannot get buffer colour");
      return ok = prog.Pixels(n);
    };
    for (int by = 0; ok && by < ny; by += block)
      for (int bx = 0; ok && bx < nx; bx += block) {
        const CMapWrap* failed = nullptr;
        // The last block of a row or column is cut to the map: with 1000 columns and a block of
        // 512 the second one is 488 wide.
        const SPixelRect r{bx, by, std::min(block, nx - bx), std::min(block, ny - by)};
        if (!out->ForEachSpanFrom<const std::byte, std::byte>(*in, r, bx, by, convert, &failed) && ok)
          ok = fail(failed == in ? "cannot get input pixel" : "cannot set output pixel");
      }
    // Set while the output is still flagged busy, and only after all pixels are written. For other
    // output types the range has no place to go.
    if (ok && d.outType == MAPTYPE_HF) ok = out->SetMinMaxAlt(&mn, &mx);
  }
  // This general message follows the specific one and also appears when the progress stopped the
  // conversion. The output then gets neither flag and is not saved.
  if (!ok) return fail("an error has occurred");
  out->SetMapFlag(MAPFLAG_IsReady, true);
  out->SetMapFlag(MAPFLAG_IsModified, true);
  if (out->GetMosaicFlag()) out->SaveMosaic(true);
  return true;
}

// Checks shared by the two heightfield conversions; the range on success.
bool CheckHFInput(const SConvDef& d, CMapWrap* hf, CMapWrap* out, float& mn, float& mx) {
  auto fail = [&](const char* why) {
    ReportErrorF("%s error:\r\n - %s", d.fn, why);
    return false;
  };
  if (!GetCalcContext()) return fail("cannot get map group handle");
  if (!hf) return fail("invalid heightfield handle");
  if (!hf->IsInitAs(MAPTYPE_HF)) return fail(d.notInit);
  if (hf->IsEmpty()) return fail(d.empty);
  if (!hf->GetMinMaxAlt(mn, mx)) return fail("cannot get alt range");
  // Written as a negation so that a NaN range is refused together with an empty or inverted one.
  // The conversions divide by mx - mn and rely on it being above zero.
  if (!(mx - mn > 0)) return fail("invalid alt range");
  if (!out) return fail("cannot initialise map");
  return true;
}

// The values a heightfield conversion needs for each pixel, passed through Convert as an untyped
// pointer. It lives on the caller's stack, which is enough because Convert calls back only before
// it returns.
struct SGreyCtx {
  float mn, range;
  // Number of colours or greys to choose from; the RGB conversion uses n - 1 as its highest index.
  int n;
  const CBufferWrap* palette;  // colour items, or null for grey
};

}  // namespace

bool calc_HF_ConvToRGB(CMapWrap* hf, CMapWrap* out, CBufferWrap* palette, bool showProgress) {
  float mn, mx;
  if (!CheckHFInput(kToRGB, hf, out, mn, mx)) return false;
  SGreyCtx ctx{mn, mx - mn, 256, nullptr};
  // A palette of another item type, or an empty one, is ignored and the output becomes grey. This
  // also keeps n at 1 or more, so index n - 1 exists.
  if (palette && palette->GetItemType() == VarID_colour && palette->GetItemCount() > 0) {
    ctx.palette = palette;
    ctx.n = palette->GetItemCount();
  }
  return Convert(
      kToRGB, hf, out, showProgress, mn, mx,
      [](const std::byte* in, std::byte* o, int n, const void* c) {
        const auto* g = static_cast<const SGreyCtx*>(c);
        for (int k = 0; k < n; ++k, in += 4, o += 3) {
          float h;
          // Copied bytewise because the span is raw bytes; this avoids alignment and aliasing
          // trouble and compiles to a plain load.
          std::memcpy(&h, in, 4);
          // Splits the range into n equal steps. With mn = 0, a range of 1000 and 256 greys,
          // altitude 500 gives index 128. Altitude 1000 would give 256 and is held at 255; values
          // below mn give 0, and so does NaN, because it fails both comparisons.
          const double v = double(h - g->mn) * g->n / g->range;
          const int i = v >= g->n - 1 ? g->n - 1 : (v > 0 ? int(v) : 0);
          if (g->palette) {
            // The colour is written straight into the three output bytes. A failed read ends the
            // conversion through Convert's lambda.
            if (!g->palette->GetValue(i, o)) return false;
          } else {
            o[0] = o[1] = o[2] = std::byte(i);
          }
        }
        return true;
      },
      &ctx);
}

bool calc_HF_ConvToByte(CMapWrap* hf, CMapWrap* out, bool showProgress) {
  float mn, mx;
  if (!CheckHFInput(kToByte, hf, out, mn, mx)) return false;
  SGreyCtx ctx{mn, mx - mn, 255, nullptr};
  return Convert(
      kToByte, hf, out, showProgress, mn, mx,
      [](const std::byte* in, std::byte* o, int n, const void* c) {
        const auto* g = static_cast<const SGreyCtx*>(c);
        for (int k = 0; k < n; ++k, in += 4) {
          float h;
          std::memcpy(&h, in, 4);
          // Scales by 255, not 256 as the grey conversion does, so only the top of the range
          // reaches 255. With mn = 0 and a range of 1000, altitude 500 gives 127 and 999 gives
          // 254. The tests come before the cast, so values outside the range, or NaN, never reach
          // it.
          const double v = double(h - g->mn) * 255.0 / g->range;
          o[k] = std::byte(v >= 255 ? 255 : (v > 0 ? int(v) : 0));
        }
        return true;
      },
      &ctx);
}

bool calc_BYTE_ConvToHF(CMapWrap* bytes, CMapWrap* out, float minAlt, float maxAlt, bool showProgress) {
  auto fail = [](const char* why) {
    ReportErrorF("calc_BYTE_ConvToHF error:\r\n - %s", why);
    return false;
  };
  if (!GetCalcContext()) return fail("cannot get map group handle");
  if (!bytes) return fail("invalid heightfield handle");
  if (!bytes->IsInitAs(MAPTYPE_BYTE)) return fail("map not initialised as byte map");
  if (bytes->IsEmpty()) return fail("input map is empty");
  // Only equal limits are refused. A minimum above the maximum is allowed and turns the relief
  // upside down: byte 0 then becomes the highest altitude.
  if (minAlt == maxAlt) return fail("invalid alt range");
  if (!out) return fail("cannot initialise map");
  const float range[2] = {minAlt, maxAlt};
  // The output's range is (MinAlt, MaxAlt) as given, even when inverted.
  return Convert(
      kToHF, bytes, out, showProgress, minAlt, maxAlt,
      [](const std::byte* in, std::byte* o, int n, const void* c) {
        // ctx is the array of two floats, the altitude for byte 0 first and the upper limit
        // second. With 0 and 1000, byte 0 gives 0, byte 128 about 501.86 and byte 255 about
        // 999.80.
        const auto* r = static_cast<const float*>(c);
        for (int k = 0; k < n; ++k, o += 4) {
          // 255.05: byte 255 stays just below the maximum.
          const float h = float(r[0] + (r[1] - r[0]) * std::to_integer<uint8_t>(in[k]) / 255.05);
          std::memcpy(o, &h, 4);
        }
        return true;
      },
      range);
}

// ---- Design-map layers ------------------------------------------------------------------

namespace {

// The altitude layer travels as a float heightfield, the other layers as byte maps. The pixel
// loops below rely on this when they step 4 bytes or 1 byte a pixel.
int LayerType(int id) { return id == DM_LAYER_ALT ? MAPTYPE_HF : MAPTYPE_BYTE; }
// Relies on the layer numbers being consecutive between these two. It must pass before LayerByte
// is called with the number.
bool ValidLayerId(int id) { return id >= DM_LAYER_ALT && id <= DM_LAYER_SPECIALPARAM; }

// The 16-bit altitude of a float: truncated, and clamped to the 16-bit range
// instead of wrapping round.
int16_t AltFromFloat(float h) {
  // Only NaN differs from itself. It has to be caught first, as it would fail both comparisons
  // below and reach the cast, whose result is undefined for it.
  if (!(h == h)) return 0;
  // Casting a float outside the target's range is undefined in C++, so both ends are settled
  // before the cast. 123.9 becomes 123, -1.9 becomes -1 and 40000 becomes 32767.
  if (h >= 32767.0f) return 32767;
  if (h <= -32768.0f) return -32768;
  return int16_t(h);
}

}  // namespace

// Writes one field of each design-map pixel from a layer of the same size and leaves the other
// fields alone. The layer sets the size: a design map of another size or type is freed and made
// anew, and its other fields go with it.
bool calc_DM_SetLayer(CMapWrap* dm, CMapWrap* layer, int id) {
  auto fail = [](const char* kind, const char* why) {
    ReportErrorF("calc_DM_SetLayer %s:\r\n - %s", kind, why);
    return false;
  };
  if (!dm) return fail("error", "invalid design map handle");
  if (!layer) return fail("error", "invalid layer handle");
  // The layer is copied into the design map, so it cannot be the map itself.
  if (layer == dm) return fail("error", "invalid layer handle");
  if (!layer->IsInit()) return fail("error", "layer is not initialised");
  if (id == DM_LAYER_ALT && !layer->IsMapType(MAPTYPE_HF))
    return fail("error", "layer is not initialised as heightfield");
  if (!ValidLayerId(id)) return fail("error", "unsupported layer ID");
  if (id != DM_LAYER_ALT && !layer->IsMapType(MAPTYPE_BYTE))
    return fail("error", "layer is not initialised as byte map");
  const int nx = layer->GetWidth(), ny = layer->GetHeight();
  // These two cases are warnings: the old map is freed and the work goes on. The creation below
  // then runs because the map is no longer initialised.
  if (dm->IsInit() && !dm->IsMapType(MAPTYPE_DM)) {
    ReportError("calc_DM_SetLayer warning:\r\n - design map initialised as wrong type; freeing");
    dm->FreeMap(false);
  } else if (dm->IsInit() && (dm->GetWidth() != nx || dm->GetHeight() != ny)) {
    ReportError("calc_DM_SetLayer warning:\r\n - design map initialised as wrong size; freeing");
    dm->FreeMap(false);
  }
  if (!dm->IsInit() && !dm->InitMap(nx, ny, MAPTYPE_DM, layer->GetHorizScale(), layer->GetWrapFlag()))
    return fail("warning", "cannot initialise design map");
  const CMapWrap* failed = nullptr;
  // The lambda returns nothing, so it cannot end the walk; only a map that refuses a span can.
  auto setField = [id](int, int, const std::byte* s, DMpxl* d, int n) {
    for (int i = 0; i < n; ++i) {
      if (id == DM_LAYER_ALT) {
        float h;
        // The layer comes as raw bytes with 4 a pixel, so pixel i starts at byte i * 4. In a byte
        // map it is simply byte i.
        std::memcpy(&h, s + size_t(i) * 4, 4);
        d[i].Alt = AltFromFloat(h);
      } else {
        *d[i].LayerByte(id) = std::to_integer<uint8_t>(s[i]);
      }
    }
  };
  if (!dm->ForEachSpanFrom<const std::byte, DMpxl>(*layer, {0, 0, nx, ny}, 0, 0, setField, &failed)) {
    // A failure on the design map's side, where the pixels are written, is told apart from one on
    // the layer's side, which is named by the layer's type.
    if (failed != layer) return fail("warning", "cannot get DM pixel value");
    return fail("warning", id == DM_LAYER_ALT ? "cannot get heightfield pixel" : "cannot get byte map pixel");
  }
  dm->SetMapFlag(MAPFLAG_IsReady, true);
  dm->SetMapFlag(MAPFLAG_IsModified, true);
  return true;
}

// The reverse of calc_DM_SetLayer: copies one field of each pixel into a layer map. Here the
// design map sets the size and must already exist, while the layer is created, or replaced when
// its type or size differs.
bool calc_DM_GetLayer(CMapWrap* dm, CMapWrap* layer, int id) {
  auto fail = [](const char* kind, const char* why) {
    ReportErrorF("calc_DM_GetLayer %s:\r\n - %s", kind, why);
    return false;
  };
  if (!dm) return fail("error", "invalid design map handle");
  if (!layer || layer == dm) return fail("error", "invalid layer handle");
  if (!dm->IsInitAs(MAPTYPE_DM)) return fail("error", "design map is not initialised");
  if (!ValidLayerId(id)) return fail("error", "unsupported layer ID");
  const int nx = dm->GetWidth(), ny = dm->GetHeight();
  if (layer->IsInit() && !layer->IsMapType(LayerType(id))) {
    ReportError("calc_DM_GetLayer warning:\r\n - layer initialised as wrong type; freeing");
    layer->FreeMap(false);
  } else if (layer->IsInit() && (layer->GetWidth() != nx || layer->GetHeight() != ny)) {
    ReportError("calc_DM_GetLayer warning:\r\n - layer initialised as wrong size; freeing");
    layer->FreeMap(false);
  }
  // A layer that already fits is overwritten in place and keeps its own scale and wrap flag; only
  // a new one takes them from the design map.
  if (!layer->IsInit() && !layer->InitMap(nx, ny, LayerType(id), dm->GetHorizScale(), dm->GetWrapFlag()))
    return fail("warning", "cannot initialise layer map");
  const CMapWrap* failed = nullptr;
  auto getField = [id](int, int, const DMpxl* s, std::byte* d, int n) {
    for (int i = 0; i < n; ++i) {
      if (id == DM_LAYER_ALT) {
        // Any 16-bit whole number is exact as a float, so setting an unchanged altitude layer back
        // gives the same altitudes.
        const float h = s[i].Alt;
        std::memcpy(d + size_t(i) * 4, &h, 4);
      } else {
        d[i] = std::byte(*s[i].LayerByte(id));
      }
    }
  };
  // The roles are swapped against calc_DM_SetLayer: the design map is now the side that is read,
  // so a failure there is the "get" message and one on the layer the "set" message.
  if (!layer->ForEachSpanFrom<const DMpxl, std::byte>(*dm, {0, 0, nx, ny}, 0, 0, getField, &failed)) {
    if (failed == dm) return fail("warning", "cannot get DM pixel value");
    return fail("warning", id == DM_LAYER_ALT ? "cannot set heightfield pixel" : "cannot set byte map pixel");
  }
  // Reached only after every pixel is copied, so a layer made here is not marked ready after a
  // failed walk.
  layer->SetMapFlag(MAPFLAG_IsReady, true);
  layer->SetMapFlag(MAPFLAG_IsModified, true);
  return true;
}

}  // namespace vorn
