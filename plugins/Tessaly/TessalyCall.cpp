/*
 * Carries an operation through its stages: start the call, read arguments, fit outputs, mark maps
 * busy, walk pixels with progress and store the outcome. The result variable gets false first, so
 * an exit before Finish leaves that value standing. FitOutput has to run before a CPixelPort is
 * built on the same map, because the port takes size, pixel size and data pointer once, in its
 * constructor. Busy marks, tile locks and the calculation stage are given back by destructors,
 * which covers early returns too.
 */
#include "plugins/Tessaly/TessalyCall.h"

namespace vorn::tessaly {

// ---- The call shape ----------------------------------------------------------------

bool CTessalyCall::Start() {
  if (!Args() || !m_args.Attach(Args())) return Fail("cannot access arg list");
  if (!Rval() || !m_rval.Attach(Rval())) return Fail("cannot access return value");
  const uint8_t no = 0;
  if (!m_rval.SetValueEx(QEV_TYPE_BOOL, &no)) return Fail("cannot set return value");
  return true;
}

void CTessalyCall::LogAbort() const {
  g_ExtAPI.WriteToLog(Format("Tessaly::%s notification:\r\n - calculation aborted by user", Op()).c_str());
}

bool CTessalyCall::Arg(int32_t index, int32_t typeID, void* dest, const char* reason) const {
  return m_args.GetValueI(index, typeID, dest) || Fail(reason);
}

bool CTessalyCall::Flags(int32_t index, uint32_t& flags, const char* reason) const {
  if (!Arg(index, QEV_TYPE_UINT, &flags, reason)) return false;
  flags &= QIF_ALL;
  return true;
}

bool CTessalyCall::Map(int32_t index, CqMap& map, const char* accessReason, const char* attachReason,
                       bool allowNull) const {
  QevHVar h = nullptr;
  if (!m_args.GetValueI(index, QEV_TYPE_HVAR, &h)) return Fail(accessReason);
  if (!h && allowNull) return true;
  return map.Attach(h) || Fail(attachReason);
}

bool CTessalyCall::Finish(bool result) {
  const uint8_t value = result ? 1 : 0;
  if (!m_rval.SetValueEx(QEV_TYPE_BOOL, &value)) return Fail("cannot set return value (2)");
  return true;
}

// ---- Maps --------------------------------------------------------------------------

bool IsMapInit(const CqMap& map) { return map.GetMapType() != QEV_MAPTYPE_NONE && map.GetPixelCount() > 0; }

// Comparing the host's data pointer recognises one map behind two different handles. The handle
// stands in when there is no data pointer, and an empty map gives null.
const void* MapIdentity(const CqMap& map) {
  const void* data = map.GetHandle() ? g_ExtAPI.var_GetDataPtr(map.GetHandle()) : nullptr;
  return data ? data : map.GetHandle();
}

// Stepping a mosaic by its own tile size keeps each walk block inside one tile, so an unflipped
// port does not change tiles on every row.
int32_t BlockSize(const CqMap& map) {
  const int32_t tile = map.GetMosaicFlag() ? map.GetMosaicTileSize() : 0;
  return tile > 0 ? tile : 512;
}

bool CBusyMarks::Mark(CqMap& map) {
  QevHVar h = map.GetHandle();
  for (QevHVar marked : m_marked)
    if (marked == h || g_ExtAPI.var_GetDataPtr(marked) == MapIdentity(map)) return true;
  if (!map.SetBusyFlag(true)) return false;
  // Recorded only after the host accepted the mark, so Release never clears a mark that belongs to
  // another user.
  m_marked.push_back(h);
  return true;
}

void CBusyMarks::Release() {
  for (QevHVar h : m_marked) g_ExtAPI.map_SetBusyFlag(h, false);
  m_marked.clear();
}

bool FitOutput(const CTessalyCall& call, CqMap& out, const SOutputShape& shape, EOutputKind kind, QevHVar format) {
  if (IsMapInit(out) &&
      (out.GetMapType() != shape.mapType || out.GetWidth() != shape.width || out.GetHeight() != shape.height))
    out.Free();
  // Only type, width and height decide the fit. An output that passes keeps its own scale, wrap
  // setting and flat or mosaic layout, whatever shape and kind ask for.
  if (IsMapInit(out)) return true;
  const bool mosaic = kind == EOutputKind::Mosaic || (kind == EOutputKind::AsOutput && out.GetMosaicFlag());
  bool made = false;
  if (!mosaic) {
    made = out.Init(shape.width, shape.height, shape.mapType, shape.horizScale, shape.wrap);
  } else {
    // Without a temporary folder or a number (no script plug-in) the tiles
    // would land at the filesystem root: refused.
    CqStr temp;
    const bool haveDir = qApp_GetTempDir(temp) && temp.GetLength() > 0;
    const int32_t uid = haveDir ? qApp_GetUID() : -1;
    if (haveDir && uid >= 0) {
      // With temp folder "/tmp", operation SplitColours and number 7 this gives
      // "/tmp/SplitColours/Temp7/Temp7", and the map is named "SplitColours_Temp7".
      const std::string master = Format("%s/%s/Temp%d/Temp%d", temp.GetText(), call.Op(), uid, uid);
      const std::string name = Format("%s_Temp%d", call.Op(), uid);
      made = out.InitMosaic(shape.width, shape.height, shape.mapType, shape.horizScale, shape.wrap, master.c_str(),
                            shape.tileSize, format, name.c_str());
    }
  }
  return made || call.Fail("cannot initialise output map");
}

void MarkOutputDone(CqMap& out) {
  out.SetFlag(QEV_MAPFLAG_ISREADY, true);
  if (!out.GetMosaicFlag()) {
    out.SetFlag(QEV_MAPFLAG_ISMODIFIED, true);
    out.SetFlag(QEV_MAPFLAG_ISSAVED, false);
  }
}

// ---- Pixel access ------------------------------------------------------------------

CPixelPort::CPixelPort(CqMap& map, bool write)
    : m_map(map), m_w(map.GetWidth()), m_h(map.GetHeight()), m_ps(g_ExtAPI.map_GetPixelSize(map.GetHandle())) {
  const int32_t type = map.GetMapType();
  const bool noRange = type == QEV_MAPTYPE_BYTE || type == QEV_MAPTYPE_RGB || type == QEV_MAPTYPE_RGBA;
  // Leaves m_flat null and m_ts 0, so Locate finds nothing and each access goes through the host's
  // pixel calls.
  if (m_ps <= 0) return;
  if (map.GetMosaicFlag()) {
    m_ts = std::max(0, map.GetMosaicTileSize());
    m_fastWrite = write && noRange && m_ts > 0;
    return;
  }
  // Returning before m_flat is set sends Get as well as Set on this port through the host.
  if (write && (!noRange || map.GetMipmapMaxLevel() > 0)) return;
  m_flat = static_cast<uint8_t*>(map.GetMapData());
  m_fastWrite = write && m_flat;
}

bool CPixelPort::HoldTile(int32_t tx, int32_t ty) {
  // Dropping the old tile first means a port holds at most one lock. If the new tile cannot be
  // held, m_tx and m_ty stay -1 and the next access tries again.
  ReleaseTile();
  QevHTile tile = g_ExtAPI.map_GetMosaicTile(m_map.GetHandle(), tx, ty);
  if (!tile || !g_ExtAPI.tile_SetLock(tile, true)) return false;
  m_tileData = static_cast<uint8_t*>(g_ExtAPI.tile_GetDataPtr(tile));
  if (!m_tileData) {
    g_ExtAPI.tile_SetLock(tile, false);
    return false;
  }
  m_tile = tile;
  m_tx = tx;
  m_ty = ty;
  // Reset per hold, so a tile that is left and entered again has its first write sent through the
  // host once more.
  m_tileMarked = false;
  return true;
}

void CPixelPort::ReleaseTile() {
  if (m_tile) g_ExtAPI.tile_SetLock(m_tile, false);
  m_tile = nullptr;
  m_tileData = nullptr;
  m_tx = m_ty = -1;
}

// ---- Progress ------------------------------------------------------------------------

CTessalyProgress::CTessalyProgress(uint32_t flags, int64_t pixels, const char* title, const char* stage)
    : m_total(pixels / 1024) {
  // A walk of 1000 x 1000 pixels has m_total 976 and makes 977 steps, numbered 0 to 976; below
  // 1024 pixels the total is 0.
  if (!(flags & QIF_PROGRESS)) return;
  // An operation that passes no stage name falls through to the progress box even with
  // QIF_CALCSTAGE set.
  if ((flags & QIF_CALCSTAGE) && stage) {
    m_mode = EMode::Stage;
    qCalcMan_AddCalcStage(stage);
    qCalcMan_StartCalcProgress(title, true, true);
    m_setProgress = std::make_unique<CqFunc>();
    m_setProgress->GetFunc("calcman.SetCalcProgress");
    return;
  }
  m_mode = EMode::Box;
  m_box = std::make_unique<CqProgBox>();
  m_box->SetTitle(title);
  m_box->ShowWnd(1 | 4);  // percentage, Cancel button
}

CTessalyProgress::~CTessalyProgress() {
  if (m_mode == EMode::Stage) qCalcMan_AdvanceCalcStage();
}

bool CTessalyProgress::Step() {
  const int64_t step = m_step++;
  switch (m_mode) {
    case EMode::None: return true;
    case EMode::Box: return m_box->SetProgress(step, m_total);
    case EMode::Stage: return RunSetCalcProgress(*m_setProgress, step, m_total);
  }
  return true;
}

}  // namespace vorn::tessaly
