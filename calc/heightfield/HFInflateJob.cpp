// Job 208: the project's inflate job. The starter (CMapGroup::
// HF_InflateThreaded) queued nLevels and the project's "HF" and "DM" on the
// "HF.Inflate" stack; a flat heightfield is inflated in place, a mosaic
// through a copy of itself in the session's temporary folder.
#include <memory>
#include <string>

#include "calc/heightfield/HFInflate.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/session/Session.h"
#include "maps/MapCopy.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/calcthread/ArgStack.h"

namespace vorn {

namespace {

constexpr const char* kFunc = "HF_InflateThreadProc";
constexpr const char* kDerived[] = {"WM", "WS", "AM", "TN", "LM", "TX"};

bool Fail(const char* reason) {
  ReportErrorF("CMapGroup::%s error:\r\n - %s", kFunc, reason);
  return false;
}

// The mosaic path: the heightfield is copied to a swap mosaic, which is
// then inflated back into the heightfield's own files.
bool InflateMosaic(CMapWrap* hf, CMapWrap* dm, int nLevels) {
  CSession* session = GetSession();
  const std::string swapPath =
      session ? StrFormat("%s/%d/swap.mmf", session->GetTempDir(true).c_str(), session->GetSID()) : "swap.mmf";
  CVarList* settings = hf->GetSettings();
  CVarList* formats = settings ? settings->FindData<CVarList>("FileFormat") : nullptr;
  CVar* format = formats ? formats->At(0) : nullptr;
  if (!format) return Fail("Heightfield format not initialised");
  if (!format->IsType(VarID_FileConfig)) return Fail("Heightfield format is wonky type");
  CVar formatCopy;
  if (!format->CopyTo(&formatCopy)) return Fail("Cannot copy format");
  CMapWrap swap;
  if (!CopyMosaic(swap, hf, swapPath.c_str())) return Fail("CopyMosaic failed");
  const std::string master = hf->GetFileName();
  return calc_HF_InflateMosaic(&swap, hf, master.c_str(), "HF", hf->GetMosaicTileSize(), &formatCopy, dm, nLevels,
                               1.0f);
}

}  // namespace

bool HF_InflateThreadProc(CMapGroup& group) {
  std::unique_ptr<CVar> entryVar = TakeArgs(group, kFunc, "HF.Inflate");
  if (!entryVar) return false;
  CArgReader args(kFunc, *entryVar->As<CVarList>());
  int32_t nLevels = 0;
  CMapWrap* hf = nullptr;
  CMapWrap* dm = nullptr;
  if (!args.Value("nLevels", nLevels) || !args.Map("pHF", &hf) || !args.Map("pDM", &dm)) return false;
  bool ok = false;
  if (hf->GetMosaicFlag()) {
    if (!InflateMosaic(hf, dm, nLevels)) return false;
    ok = true;
  } else {
    ok = calc_HF_Inflate(hf, dm, nLevels, 1.0f);
  }
  if (ok)
    for (const char* name : kDerived) SetMapFlag(name, MAPFLAG_IsInvalid, true);
  hf->SetMapFlag(MAPFLAG_IsModified, true);
  hf->SetMapFlag(MAPFLAG_IsReady, true);
  ReportErrorF("Heightfield is now %d x %d", hf->GetWidth(), hf->GetHeight());
  return ok;
}

}  // namespace vorn
