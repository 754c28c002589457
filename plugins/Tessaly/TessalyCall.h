#pragma once
// What the operations share: the call shape (result false from the start,
// arguments by position with a message each, one report per failure), the
// busy marks, the progress report, the block walk and the fitting of
// output maps.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugins/Tessaly/Tessaly.h"
#include "plugins/api/CqVar.h"
#include "plugins/api/PluginCall.h"
#include "plugins/api/PluginText.h"

namespace vorn::tessaly {

// Runs an operation's body; an exception stops at the boundary as a
// reported failure.
template <class Fn>
bool Guarded(const char* op, Fn&& body) {
  return GuardedFunc(kPluginName, op, "the operation has thrown an exception", body);
}

class CTessalyCall : public CPluginCall {
 public:
  CTessalyCall(const char* op, QevHVar hRval, QevHVar hArgs) : CPluginCall(kPluginName, op, hRval, hArgs) {}

  const char* Op() const { return Name(); }
  // Attaches the argument list and the result and stores false in it.
  bool Start();
  // Logs "Tessaly::<op> notification:\r\n - calculation aborted by user".
  void LogAbort() const;
  // Argument index of that type, or the failure reason.
  bool Arg(int32_t index, int32_t typeID, void* dest, const char* reason) const;
  // Flags with the bits above QIF_CALCSTAGE dropped.
  bool Flags(int32_t index, uint32_t& flags, const char* reason = "cannot get Flags arg") const;
  // A map handle argument, attached without owning it. A null handle is an
  // attach failure unless allowed; then the map stays empty.
  bool Map(int32_t index, CqMap& map, const char* accessReason, const char* attachReason, bool allowNull = false) const;
  // Stores the outcome; "cannot set return value (2)" and false when the
  // host refuses it, else true (the call completed).
  bool Finish(bool result);

 private:
  CqList m_args;
  CqVar m_rval;
};

// Initialised with at least one pixel.
bool IsMapInit(const CqMap& map);
// The map's identity for the input/output checks: its value in the host.
const void* MapIdentity(const CqMap& map);

// Busy marks of one operation. A map given twice is marked once; every
// mark made here is cleared when the guard ends, whatever the exit.
class CBusyMarks {
 public:
  CBusyMarks() = default;
  ~CBusyMarks() { Release(); }
  CBusyMarks(const CBusyMarks&) = delete;
  CBusyMarks& operator=(const CBusyMarks&) = delete;

  // False when another user holds the map.
  bool Mark(CqMap& map);
  void Release();

 private:
  std::vector<QevHVar> m_marked;
};

// The progress report of a walk: nothing, a host progress box, or one stage
// of the host's calculation progress (which is advanced when the report
// ends, also after an abort or a failure).
class CTessalyProgress {
 public:
  // Without QIF_PROGRESS it only counts. stage is null for operations that
  // never run as a calculation stage.
  CTessalyProgress(uint32_t flags, int64_t pixels, const char* title, const char* stage = nullptr);
  ~CTessalyProgress();
  CTessalyProgress(const CTessalyProgress&) = delete;
  CTessalyProgress& operator=(const CTessalyProgress&) = delete;

  // The next step; false when the user aborted.
  bool Step();
  int64_t Steps() const { return m_step; }

 private:
  enum class EMode { None, Box, Stage };
  EMode m_mode = EMode::None;
  int64_t m_total = 0;
  int64_t m_step = 0;
  std::unique_ptr<CqProgBox> m_box;
  std::unique_ptr<CqFunc> m_setProgress;  // bound once per walk
};

// Runs a bound "calcman.SetCalcProgress"; false when it fails or the user
// aborted the calculation.
bool RunSetCalcProgress(CqFunc& func, int64_t progress, int64_t progressMax);

enum class EWalk { Done, Aborted, Failed };

// Visits every pixel of a width x height map block by block: block rows
// top to bottom, blocks left to right, rows within a block top to bottom,
// pixels left to right; the last block of each direction cut at the edge.
// The progress steps before pixel 0, 1024, 2048 ... of the walk.
template <class Fn>
EWalk WalkBlocks(int32_t width, int32_t height, int32_t block, CTessalyProgress& progress, bool honourAbort,
                 Fn&& pixel) {
  if (block <= 0) block = 512;
  int64_t n = 0;
  for (int32_t by = 0; by < height; by += block) {
    const int32_t ey = std::min(height, by + block);
    for (int32_t bx = 0; bx < width; bx += block) {
      const int32_t ex = std::min(width, bx + block);
      for (int32_t y = by; y < ey; ++y)
        for (int32_t x = bx; x < ex; ++x) {
          if ((n++ & 1023) == 0 && !progress.Step() && honourAbort) return EWalk::Aborted;
          if (!pixel(x, y)) return EWalk::Failed;
        }
    }
  }
  return EWalk::Done;
}

// Pixel access of one map for a walk: rows through the host's pixel
// pointers (map.GetDataPtr of a flat map; of a mosaic the tile under the
// pixel, locked with tile.SetLock while the walk stays in it), else the
// host's pixel calls. Writes go through pointers only to flat maps without
// mip-maps and to mosaic tiles, and only for types without an altitude
// range (BYTE, RGB, RGBA); the first write into each locked tile goes
// through tile.SetPixel, which marks the tile for saving.
// One pixel's bytes; the usual sizes without a library call.
inline void CopyPixelBytes(void* dest, const void* src, int32_t size) {
  switch (size) {
    case 1: *static_cast<uint8_t*>(dest) = *static_cast<const uint8_t*>(src); return;
    case 3: std::memcpy(dest, src, 3); return;
    case 4: std::memcpy(dest, src, 4); return;
    default: std::memcpy(dest, src, size_t(size)); return;
  }
}

class CPixelPort {
 public:
  explicit CPixelPort(CqMap& map, bool write);
  ~CPixelPort() { ReleaseTile(); }
  CPixelPort(const CPixelPort&) = delete;
  CPixelPort& operator=(const CPixelPort&) = delete;

  bool Get(int32_t x, int32_t y, void* dest) {
    if (const uint8_t* p = Locate(x, y)) {
      CopyPixelBytes(dest, p, m_ps);
      return true;
    }
    return m_map.GetPixel(x, y, dest);
  }
  bool Set(int32_t x, int32_t y, const void* src) {
    uint8_t* p = m_fastWrite ? Locate(x, y) : nullptr;
    if (!p) return m_map.SetPixel(x, y, src);
    if (m_tile && !m_tileMarked) {
      m_tileMarked = true;
      return g_ExtAPI.tile_SetPixel(m_tile, x - m_tx * m_ts, y - m_ty * m_ts, src);
    }
    CopyPixelBytes(p, src, m_ps);
    return true;
  }

 private:
  // The pixel's bytes, or null when the host's calls must serve.
  uint8_t* Locate(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= m_w || y >= m_h) return nullptr;
    if (m_flat) return m_flat + (int64_t(y) * m_w + x) * m_ps;
    if (!m_ts) return nullptr;
    const int32_t tx = x / m_ts, ty = y / m_ts;
    if ((tx != m_tx || ty != m_ty) && !HoldTile(tx, ty)) return nullptr;
    return m_tileData + (int64_t(y - ty * m_ts) * m_ts + (x - tx * m_ts)) * m_ps;
  }
  bool HoldTile(int32_t tx, int32_t ty);
  void ReleaseTile();

  CqMap& m_map;
  int32_t m_w = 0, m_h = 0, m_ps = 0, m_ts = 0;
  uint8_t* m_flat = nullptr;
  bool m_fastWrite = false;
  QevHTile m_tile = nullptr;
  int32_t m_tx = -1, m_ty = -1;
  uint8_t* m_tileData = nullptr;
  bool m_tileMarked = false;
};

// The block size of a walk over the map: its tile size for a mosaic.
int32_t BlockSize(const CqMap& map);

// What an output must become.
struct SOutputShape {
  int32_t width = 0, height = 0, mapType = 0;
  float horizScale = 1.0f;
  bool wrap = false;
  int32_t tileSize = 512;  // a new mosaic's tiles
};

// Whether a new output is a mosaic: never, always, or when the output map
// itself reports a mosaic flag once a misfit is freed.
enum class EOutputKind { Flat, Mosaic, AsOutput };

// Frees an initialised output that does not fit, then creates a missing
// one: flat, or a mosaic ("<temp>/<op>/Temp<u>/Temp<u>", map name
// "<op>_Temp<u>") in the format given. Failures: "cannot initialise output
// map".
bool FitOutput(const CTessalyCall& call, CqMap& out, const SOutputShape& shape, EOutputKind kind, QevHVar format);

// Marks a finished output ready, and a flat one modified and unsaved.
void MarkOutputDone(CqMap& out);

}  // namespace vorn::tessaly
