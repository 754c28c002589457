// The view's brushes: the radius, the brush plug-ins reached by Quenta
// lines, and the strokes with their undo records.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/VornApp.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "extensions/ExtManager.h"
#include "extensions/ScriptRun.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcBridges.h"
#include "view/VornView.h"

namespace vorn {

namespace {

// The values index kLines, so the two lists must keep the same order. The static_assert under the
// table catches a missing or extra row, not two rows swapped.
enum EBrushOp {
  kDesignIsShown,
  kDesignShow,
  kDesignHide,
  kDesignRadius,
  kDesignApply,
  kAttribIsShownAM,
  kAttribIsShownTX,
  kAttribShowAM,
  kAttribShowTX,
  kAttribHide,
  kAttribRadius,
  kAttribApplyAM,
  kAttribApplyTX,
  kIndexIsShown,
  kIndexShow,
  kIndexHide,
  kIndexRadius,
  kIndexApply,
  kIndexUpdate,
};

enum class EResult { kBool, kRun, kRadius, kFlags };

// One plug-in call: the operation's name in messages, the line (its
// arguments appended), what comes back, whether it waits for the second
// start-up stage, and the name looked up first (null: none).
struct SBrushLine {
  const char* op;
  const char* line;
  EResult result;
  bool guarded;
  const char* lookup;
  bool logOnly;  // a failed query is logged, not reported
};

constexpr SBrushLine kLines[] = {
    {"DesignBrush_IsShown", "Orlisk.ExtIsShown", EResult::kBool, true, "Orlisk.ExtIsShown", true},
    {"DesignBrush_ShowWnd", "Orlisk.ExtShowWnd 0", EResult::kRun, true, "Orlisk.ExtShowWnd", false},
    {"DesignBrush_HideWnd", "Orlisk.ExtHideWnd", EResult::kRun, true, "Orlisk.ExtHideWnd", false},
    {"DesignBrush_SetRadius", "Orlisk.ExtSetRadius", EResult::kRadius, false, "Orlisk.ExtSetRadius", false},
    {"DesignBrush_Apply", "Orlisk.ExtApplyBrush", EResult::kFlags, true, "Orlisk.ExtApplyBrush", false},
    {"AttribBrush_IsShownAM", "Halvery.ExtIsShownAM", EResult::kBool, true, "Halvery.ExtIsShownAM", true},
    {"AttribBrush_IsShownTX", "Halvery.ExtIsShownTX", EResult::kBool, true, "Halvery.ExtIsShownTX", true},
    {"AttribBrush_ShowWndAM", "Halvery.ExtShowWndAM 0", EResult::kRun, true, nullptr, false},
    {"AttribBrush_ShowWndTX", "Halvery.ExtShowWndTX 0", EResult::kRun, true, nullptr, false},
    {"AttribBrush_HideWnd", "Halvery.ExtHideWnd", EResult::kRun, true, nullptr, false},
    {"AttribBrush_SetRadius", "Halvery.ExtSetRadius", EResult::kRadius, false, nullptr, false},
    {"AttribBrush_ApplyAM", "Halvery.ExtApplyBrushAM", EResult::kFlags, true, nullptr, false},
    {"AttribBrush_ApplyTX", "Halvery.ExtApplyBrushTX", EResult::kFlags, true, nullptr, false},
    {"IndexBrush_IsShown", "Penmarrow.ExtIsShown", EResult::kBool, true, nullptr, false},
    {"IndexBrush_ShowWnd", "Penmarrow.ExtShowWnd", EResult::kRun, true, nullptr, false},
    {"IndexBrush_HideWnd", "Penmarrow.ExtHideWnd", EResult::kRun, true, nullptr, false},
    {"IndexBrush_SetRadius", "Penmarrow.ExtSetRadius", EResult::kRadius, false, nullptr, false},
    {"IndexBrush_Apply", "Penmarrow.ExtApplyBrush", EResult::kFlags, true, nullptr, false},
    {"IndexBrush_Update", "Penmarrow.ExtUpdate", EResult::kRun, false, nullptr, false},
};
static_assert(std::size(kLines) == kIndexUpdate + 1);

// " %f" without the locale: six digits after a point.
void AppendFixed(std::string& line, double v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, 6);
  line += ' ';
  line.append(buf, res.ptr);
}

// The result as a number: the registry re-creates a result variable of
// another type than the script function's own, so a bool may come back as
// an integer and the flags as a bool.
bool ReadResult(const CVar& v, uint32_t& out) {
  uint32_t u = 0;
  int32_t i = 0;
  bool b = false;
  if (v.Get(u)) return out = u, true;
  // A negative integer keeps its bits through the cast, so the flag tests still work on it. A bool
  // true becomes 1, which as flags means that the stroke goes on and nothing is redrawn.
  if (v.Get(i)) return out = uint32_t(i), true;
  if (v.Get(b)) return out = b ? 1u : 0u, true;
  return false;
}

std::string Where(const SBrushLine& l) { return std::string("CVornView::") + l.op + " error:\r\n - "; }

}  // namespace

bool CVornView::AppInitialised() const {
  if (m_initialised) return m_initialised();
  CVornApp* app = GetVornApp();
  return app && app->IsInitialised();
}

void CVornView::SetPaintTool(int mode, IPaintTool* tool) {
  if (IsMouseMode(mode)) m_tools[mode] = tool;
}

IPaintTool* CVornView::PaintTool(int mode) const { return IsMouseMode(mode) ? m_tools[mode] : nullptr; }

// A zero or negative delta grows the radius and a positive one shrinks it, by a tenth but at least
// 1, within 1 to 200. At 50 the next radius is 55 or 45; at 5 the integer division gives 0, so the
// step is raised to 1 and the result is 6 or 4.
int CVornView::WheelBrushRadius(int radius, int delta) {
  const int step = std::max(1, radius / 10);
  return std::clamp(delta <= 0 ? radius + step : radius - step, 1, 200);
}

bool CVornView::SetBrushRadiusEx(int radius, bool reflect) {
  try {
    if (radius < 1) {
      ReportError(StrFormat("CVornView::SetBrushRadiusEx error:\r\n - invalid brush radius (%d)", radius));
      return false;
    }
    // The radius is kept even when the tool then fails to reflect it, so false can also be
    // returned with the new radius already in force. No upper limit applies here, unlike in
    // WheelBrushRadius.
    m_brushRadius = radius;
    RequestRepaint();
    if (!reflect) return true;
    CBrushTool* brush = BrushTool(GetMouseMode());
    return !brush || brush->ReflectRadius(radius);
  } catch (...) {
    ReportError("CVornView::SetBrushRadius exception");
    throw;
  }
}

// Runs one row of kLines: the start-up guard, then the lookup, then either the built-in tool's
// answer or the script line, and last the reading of the result. True means that no step failed,
// or for an IsShown query that the window is shown.
bool CVornView::RunBrushLine(int op, int x, int y, int r) {
  const SBrushLine& l = kLines[op];
  if (l.guarded && !AppInitialised()) return false;
  const bool registered = !l.lookup || CExtManager::QevFuncExists(l.lookup);
  IPaintTool* builtIn = PaintTool(kMouseBrushDM);
  if (!registered) {
    switch (op) {
      case kDesignIsShown: return builtIn && builtIn->IsShownFlag();
      case kDesignShow:
        if (!GetMapGroup() || !builtIn) return false;
        builtIn->Core().Attach(GetMapGroup(), this);
        builtIn->ShowTool();
        return true;
      case kDesignHide:
        if (builtIn) builtIn->HideTool();
        return true;
      case kDesignRadius:
        if (builtIn) builtIn->ShowRadius(GetBrushRadius());
        return true;
      case kDesignApply: {
        CMapWrap* map = nullptr;
        const std::string name = GetActiveMapName();
        if (!builtIn || name.empty() || !GetMap(name, &map) || !map) return false;
        // The altitude range is taken before and after the dab. If it goes from 0..100 to 0..120,
        // say, the whole map is redrawn and not just the dab's surroundings.
        int16_t mn0 = 0, mx0 = 0, mn1 = 0, mx1 = 0;
        map->GetMinMaxAlt(mn0, mx0);
        if (!builtIn->Core().PaintAtPixel(x, y)) {
          SetMouseMode(kMouseInfo);
          m_stroking = false;
          return true;
        }
        map->GetMinMaxAlt(mn1, mx1);
        if (mn0 != mn1 || mx0 != mx1) {
          RedrawBufferRegion(0, 0, m_mapW, m_mapH);
          RequestRepaint();
        }
        map->SetMapFlag(MAPFLAG_IsModified, true);
        return true;
      }
      default: return false;  // the Halvery queries read hidden
    }
  }
  // With x 12, y 7 and r 3 the design line becomes "Orlisk.ExtApplyBrush 12.000000 7.000000
  // 3.000000"; with a brush radius of 5 the radius line becomes "Orlisk.ExtSetRadius 5".
  std::string line = l.line;
  if (l.result == EResult::kRadius) line += ' ' + std::to_string(GetBrushRadius());
  if (l.result == EResult::kFlags) AppendFixed(line, x), AppendFixed(line, y), AppendFixed(line, r);
  CVar rval;
  CVar* result = nullptr;
  if (l.result == EResult::kBool) rval.Create(VarID_bool, "rval"), result = &rval;
  if (l.result == EResult::kFlags) rval.Create(VarID_uint, "rval"), result = &rval;
  if (!RunScript("qta", line.c_str(), result, nullptr, nullptr)) {
    // A failed show or hide returns false without a message; IndexBrush_Update is also a kRun row
    // but is reported.
    if (l.result == EResult::kRun && op != kIndexUpdate) return false;
    const std::string text = Where(l) + "script failed";
    if (l.logOnly)
      WriteLogStr(text);
    else
      ReportError(text);
    return false;
  }
  if (l.result != EResult::kBool && l.result != EResult::kFlags) return true;
  uint32_t flags = 0;
  if (!ReadResult(rval, flags)) {
    ReportError(Where(l) + "cannot get return value");
    return false;
  }
  if (l.result == EResult::kBool) return flags != 0;
  // Cleared before the flags are looked at, so that a dab whose flags ask for no redraw does not
  // leave the previous dab's rectangle behind.
  m_lastBrushRedraw = {};
  // Value 1 lets the stroke go on and value 4 asks for a redraw. So 5 does both, 1 goes on without
  // a redraw, and 4 alone ends the stroke and draws nothing. Ending here finalises an open undo
  // record through EndStroke, and the method still returns true.
  if (!(flags & 1)) {
    m_stroking = false;
    EndStroke();
  } else if (flags & 4) {
    // The rectangle reaches r - 1 pixels each way, both ends included: radius 3 at 10, 10 gives 8
    // to 12 on both axes. It is not clipped to the map here.
    m_lastBrushRedraw = r == 1 ? SMapRect{x, y, x, y} : SMapRect{x - r + 1, y - r + 1, x + r - 1, y + r - 1};
    if (r == 1) {
      RedrawBufferPixel(x, y);
    } else {
      RedrawBufferRegion(m_lastBrushRedraw.x1, m_lastBrushRedraw.y1, m_lastBrushRedraw.x2, m_lastBrushRedraw.y2);
      RequestRepaint();
    }
  }
  return true;
}

// These wrappers pass zeros where a row takes no position; only the Apply rows read x, y and r.
bool CVornView::DesignBrush_IsShown() { return RunBrushLine(kDesignIsShown, 0, 0, 0); }
bool CVornView::DesignBrush_ShowWnd() { return RunBrushLine(kDesignShow, 0, 0, 0); }
bool CVornView::DesignBrush_HideWnd() { return RunBrushLine(kDesignHide, 0, 0, 0); }
bool CVornView::DesignBrush_SetRadius() { return RunBrushLine(kDesignRadius, 0, 0, 0); }
bool CVornView::DesignBrush_Apply(int x, int y, int r) { return RunBrushLine(kDesignApply, x, y, r); }
bool CVornView::AttribBrush_IsShownAM() { return RunBrushLine(kAttribIsShownAM, 0, 0, 0); }
bool CVornView::AttribBrush_IsShownTX() { return RunBrushLine(kAttribIsShownTX, 0, 0, 0); }
bool CVornView::AttribBrush_ShowWndAM() { return RunBrushLine(kAttribShowAM, 0, 0, 0); }
bool CVornView::AttribBrush_ShowWndTX() { return RunBrushLine(kAttribShowTX, 0, 0, 0); }
bool CVornView::AttribBrush_HideWnd() { return RunBrushLine(kAttribHide, 0, 0, 0); }
bool CVornView::AttribBrush_SetRadius() { return RunBrushLine(kAttribRadius, 0, 0, 0); }
bool CVornView::AttribBrush_ApplyAM(int x, int y, int r) { return RunBrushLine(kAttribApplyAM, x, y, r); }
bool CVornView::AttribBrush_ApplyTX(int x, int y, int r) { return RunBrushLine(kAttribApplyTX, x, y, r); }
bool CVornView::IndexBrush_IsShown() { return RunBrushLine(kIndexIsShown, 0, 0, 0); }
bool CVornView::IndexBrush_ShowWnd() { return RunBrushLine(kIndexShow, 0, 0, 0); }
bool CVornView::IndexBrush_HideWnd() { return RunBrushLine(kIndexHide, 0, 0, 0); }
bool CVornView::IndexBrush_SetRadius() { return RunBrushLine(kIndexRadius, 0, 0, 0); }
bool CVornView::IndexBrush_Apply(int x, int y, int r) { return RunBrushLine(kIndexApply, x, y, r); }
bool CVornView::IndexBrush_Update() { return RunBrushLine(kIndexUpdate, 0, 0, 0); }

// ---- Strokes ----

bool CVornView::BrushShown(int mode) {
  CBrushTool* brush = BrushTool(mode);
  return brush && brush->IsShown();
}

void CVornView::HideBrush(int mode) {
  if (CBrushTool* brush = BrushTool(mode)) brush->Hide();
}

// The exchange clears the flag and returns its old value in one step, so the record is finalised
// once even when a script's flags end the stroke and the button release then calls this again.
void CVornView::EndStroke() {
  m_stroking = false;
  if (m_recordOpen.exchange(false)) Vornundo_FinaliseEditRecord();
}

// Starts a stroke and paints its first dab; true only when a stroke was started. A brush that does
// not fit the display mode, or whose window is closed, drops the view back to kMouseInfo.
bool CVornView::BrushPress(int sx, int sy) {
  try {
    const int mode = GetMouseMode();
    CBrushTool* b = BrushTool(mode);
    if (!b) return false;
    const bool shown = b->IsShown();
    if (!b->FitsDisplay(GetDisplayMode())) {
      if (shown) b->Hide();
      SetMouseMode(kMouseInfo);
      m_stroking = false;
      return false;
    }
    if (!shown) {
      SetMouseMode(kMouseInfo);
      return false;
    }
    if (m_stroking) return false;
    const std::string active = GetActiveMapName();
    // The backup flag is read once: the record opened here is the one the
    // stroke's end finalises.
    if (Vornundo_GetAutoBackupFlag()) {
      // The TX brush records both TX and AM, any other brush the active map. For the AM brush the
      // image is added only when it is initialised, valid, RGB and of the map's size, which gives
      // "AM|AM-image" when AM is active.
      std::string maps = mode == kMouseBrushTX ? std::string("TX|AM") : active;
      if (mode == kMouseBrushAM) {
        CMapWrap* image = nullptr;
        if (GetMap("AM-image", &image) && image && image->IsInit() && image->GetWidth() == m_mapW &&
            image->GetHeight() == m_mapH && image->GetMapType() == MAPTYPE_RGB && !image->GetMapFlag(MAPFLAG_IsInvalid))
          maps += "|AM-image";
      }
      m_recordOpen =
          Vornundo_InitEditRecord(b->StrokeRecord(), maps, -1, 0, StrFormat("view.RefreshMap \"%s\"", active.c_str()));
    }
    m_stroking = true;
    // Forgets the last stroke's pixel. If that stroke ended on 40, 20 and this press lands off the
    // map, moving onto 40, 20 must still paint; BrushMove would skip it otherwise.
    m_lastPaintX = m_lastPaintY = -1;
    int x = 0, y = 0;
    if (GetMapX(sx, x) && GetMapY(sy, y)) MousePaintPixel(x, y);
    return true;
  } catch (...) {
    ReportError("CVornView::OnLButtonDown exception");
    throw;
  }
}

void CVornView::BrushMove(int sx, int sy) {
  try {
    int x = 0, y = 0;
    if (!m_stroking || !GetMapX(sx, x) || !GetMapY(sy, y)) return;
    if (x == m_lastPaintX && y == m_lastPaintY) return;
    MousePaintPixel(x, y);
  } catch (...) {
    ReportError("CVornView::OnMouseMove exception");
    throw;
  }
}

void CVornView::BrushRelease() { EndStroke(); }

void CVornView::MousePaintPixel(int x, int y) {
  try {
    CMapGroup* group = GetMapGroup();
    if (!group) return;
    // The render job takes this lock per block: a dab and a block never
    // interleave.
    std::lock_guard lock(m_buffer.Lock());
    CMapWrap* map = nullptr;
    const std::string active = GetActiveMapName();
    if (active.empty() || !GetMap(active, &map) || !map) return;
    const int r = GetBrushRadius();
    // Must come before Apply, while the map still holds the old values. The area is one pixel
    // wider on each side than the redraw rectangle: radius 3 at 10, 10 records 7 to 13.
    if (m_recordOpen) Vornundo_AddMapAreaToEditRecord(x - r, y - r, x + r, y + r);
    // Noted before the checks below, so BrushMove does not try a refused dab again until the
    // pointer reaches another pixel.
    m_lastPaintX = x, m_lastPaintY = y;
    CBrushTool* b = BrushTool(GetMouseMode());
    if (!b) return;
    // This does not call EndStroke itself; an open undo record is still finalised by BrushRelease,
    // because EndStroke tests m_recordOpen and not m_stroking.
    auto leave = [this] {
      SetMouseMode(kMouseInfo);
      m_stroking = false;
    };
    if (!b->FitsDisplay(GetDisplayMode())) {
      if (b->IsShown()) {
        b->Hide();
        leave();
      }
      return;
    }
    if (!b->IsShown()) return leave();
    // The value read is not used: the call only shows that the pixel can be read. A pixel wider
    // than the 16 bytes would overrun the buffer, so its size is tested first. A refusal here
    // leaves the stroke open, and it resumes on the next readable pixel.
    uint8_t probe[16];
    if (map->GetPixelSize() > int(sizeof(probe)) || !map->GetPixel(x, y, probe)) return;
    if (!b->Apply(x, y, r)) return leave();
    map->SetMapFlag(MAPFLAG_IsModified, true);
  } catch (...) {
    ShowNotification("CVornView::MousePaintPixel exception", MB_ICONERROR);
    throw;
  }
}

// Radius 5 at zoom 2 gives 4.5 * 2 = 9 screen pixels. Radius 1 at zoom 1 gives 0.5, which is cut
// to 0 and raised to 1.
int CVornView::BrushScreenRadius() const { return std::max(1, int((GetBrushRadius() - 0.5) * m_zoom)); }

// Only the built-in design brush can be square; once the plug-in's window function is registered,
// the built-in tool's shape no longer counts.
bool CVornView::BrushIsSquare() {
  if (GetMouseMode() != kMouseBrushDM || CExtManager::QevFuncExists("Orlisk.ExtShowWnd")) return false;
  IPaintTool* tool = PaintTool(kMouseBrushDM);
  return tool && tool->Core().dm.shape == 0;
}

// The copy is made under m_lock, which GetSchemeDMCopy also takes, so a reader cannot see a
// half-written scheme. The redraw is posted after the lock is released, and only while the DM
// display is the current one.
void CVornView::SetSchemeDMCopy(const CSchemeDM& scheme) {
  {
    std::lock_guard lock(m_lock);
    m_schemeDM.CopyFrom(&scheme);
    m_hasSchemeDM = true;
  }
  if (GetDisplayMode() == kDisplayDM) m_mailbox.PostRedraw(true);
}

bool CVornView::GetSchemeDMCopy(CSchemeDM& scheme) const {
  std::lock_guard lock(m_lock);
  if (!m_hasSchemeDM) return false;
  scheme.CopyFrom(&m_schemeDM);
  return true;
}

}  // namespace vorn
