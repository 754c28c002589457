// The derived-map steps of jobs 4 to 7 and 401: thin steps around the
// attributes, normals, light, texture and mask calculations, with the
// backup before and the walk-through page after. The calculations make
// their own targets and set their flags.
#include <string>

#include "calc/derived/AttributeMap.h"
#include "calc/derived/LightMap.h"
#include "calc/derived/MaskMaps.h"
#include "calc/derived/NormalsMap.h"
#include "calc/derived/TextureMap.h"
#include "calc/steps/GenSteps.h"
#include "core/Report.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcBridges.h"

namespace vorn {

namespace {

// Walk-through pages of the steps that have one.
constexpr int kWthruAM = 12;
constexpr int kWthruLM = 16;
constexpr int kWthruTX = 18;

// Backs the maps up when the user asked for automatic backups; the restore
// shows the step's map.
void BackupBeforeStep(const char* maps, const char* record, const char* shown) {
  if (!Vornundo_GetAutoBackupFlag()) return;
  Vornundo_BackupMaps(maps, record, 0, std::string("view.ShowMap \"") + shown + "\"");
}

// A mosaic is written beside the project file, so an untitled project must
// be saved first; false (after the notice) when the user declines.
bool SavedForMosaic(CMapGroup& group, bool mosaic) {
  if (!mosaic || group.HasProjectPath()) return true;
  if (group.RequireSavedProject()) return true;
  ShowNotification("Calculation aborted", MB_ICONINFORMATION);
  return false;
}

}  // namespace

bool AM_GenMap(CMapGroup& group) {
  bool mosaic = false;
  group.GetSetting("AM.MosaicFlag", mosaic);
  if (!SavedForMosaic(group, mosaic)) return false;
  BackupBeforeStep("AM|AM-image", "Calc AM", "AM");
  // The colour image of the old attributes map goes with it.
  CMapWrap* image = nullptr;
  if (GetMap("AM-image", &image) && image && image->IsInit()) {
    if (image->GetBusyFlag()) {
      ReportError("CMapGroup::AM_GenMap error:\r\n - attributes map image is busy");
      return false;
    }
    image->FreeMap(false);
  }
  const bool ok = calc_AM_GenMap();
  if (ok) CHostUiCall().Shell().ShowWthru(kWthruAM);
  return ok;
}

bool TN_GenMap(CMapGroup& group) {
  BackupBeforeStep("TN", "Calc TN", "TN");
  return calc_TN_GenMap();
}

bool LM_GenMap(CMapGroup& group) {
  bool mosaic = false;
  {
    std::lock_guard lock(group.GetGroupLock());
    CVarList* settings = group.GetSettingsList();
    CVar* var = nullptr;
    if (!settings || !settings->GetItemA("LM", &var) || !var) {
      ReportError("CMapGroup::LM_GenMap error:\r\n - cannot get light map settings");
      return false;
    }
    const CVarList* lm = var->As<CVarList>();
    if (!lm) {
      ReportError("CMapGroup::LM_GenMap error:\r\n - cannot get light map settings (2)");
      return false;
    }
    lm->GetValueA("MosaicFlag", mosaic);
  }
  if (!SavedForMosaic(group, mosaic)) return false;
  CMapWrap* tn = nullptr;
  if (!GetMap("TN", &tn) || !tn) {
    ReportError("CMapGroup::LM_GenMap error:\r\n - cannot get normals map");
    return false;
  }
  // The light comes from the normals: made first when missing or out of date.
  if (!tn->IsInit() || tn->GetMapFlag(MAPFLAG_IsInvalid)) {
    BackupBeforeStep("TN|LM|SH", "Calc TN + LM", "LM");
    if (!calc_TN_GenMap()) {
      ReportError("CMapGroup::LM_GenMap error:\r\n - call to calc_TN_GenMap failed");
      return false;
    }
  } else {
    BackupBeforeStep("LM|SH", "Calc LM", "LM");
  }
  if (!calc_LM_GenMap()) {
    ReportError("CMapGroup::LM_GenMap error:\r\n - call to calc_LM_GenMap failed");
    return false;
  }
  CHostUiCall().Shell().ShowWthru(kWthruLM);
  return true;
}

bool TX_GenMap(CMapGroup& group) {
  BackupBeforeStep("TX", "Calc TX", "TX");
  const bool ok = calc_TX_GenMapAA();
  if (ok) CHostUiCall().Shell().ShowWthru(kWthruTX);
  return ok;
}

bool MaskGenList(CMapGroup& group) {
  CVarList* list = nullptr;
  {
    std::lock_guard lock(group.GetGroupLock());
    list = group.GetGroupVarList()->FindData<CVarList>("MaskGenList");
  }
  // The list is the job's own while it runs: the UI leaves it alone while
  // the project is busy.
  if (!list) {
    ReportError("CMapGroup::MaskGenList error:\r\n - cannot get 'MaskGenList'");
    return false;
  }
  if (list->GetCount() == 0) {
    ReportError("CMapGroup::MaskGenList error:\r\n - 'MaskGenList' is empty");
    return false;
  }
  if (!calc_MaskGen_ProcessList(list)) return false;
  // The first mask made is the one shown.
  const CVar* first = list->At(0);
  const CVarList* entry = first ? first->As<CVarList>() : nullptr;
  const CVar* handle = entry ? entry->At(1) : nullptr;
  CVar* mapVar = nullptr;
  if (handle && handle->IsType(VarID_hvar) && handle->GetValue(&mapVar) && mapVar && mapVar->As<CMapWrap>()) {
    CHostUiCall ui;
    if (ui.View().HasView()) ui.View().ShowMap(mapVar->GetName(), false, false);
  }
  return true;
}

}  // namespace vorn
