// The calculation commands' enabling rules and their rows on the router.
// The handlers are in CalcCommandHandlers.cpp.
#include "app/commands/CalcCommands.h"

#include "app/VornApp.h"
#include "app/commands/CalcCommandHandlers.h"
#include "app/commands/CmdConventions.h"
#include "app/commands/CommandRouter.h"
#include "extensions/ExtManager.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

bool MapExists(const char* name) {
  CMapWrap* map = nullptr;
  return GetMap(name, &map) && map;
}
bool MapInit(const char* name) {
  CMapWrap* map = nullptr;
  return GetMap(name, &map) && map && map->IsInit();
}
bool MapReady(const char* name) { return GetMapFlag(name, MAPFLAG_IsReady); }

// Rules of the Pomerane items: the design-map tile size of each.
int PomeraneSize(int id) { return 16 << (id - ID_CALC_HF_POMERANE16); }

}  // namespace

SCalcCmdContext CurrentCalcCmdContext() {
  SCalcCmdContext ctx;
  if (CVornApp* app = GetVornApp()) {
    ctx.initialised = app->IsInitialised();
    ctx.shuttingDown = app->Session().IsShuttingDown();
  }
  ctx.group = GetMapGroup();
  return ctx;
}

void UpdateCalcCommand(int id, const SCalcCmdContext& ctx, CCmdUI& ui) {
  const bool init = ctx.initialised;
  CMapGroup* g = ctx.group;
  // The rules marked "otherwise disabled" answer before the project test.
  switch (id) {
    case ID_CALC_HF_CLIP:
    case ID_CALC_HF_CURVFILTER:
    case ID_CALC_HF_GRADFILTER:
      ui.Enable(g && MapExists("HF") && !g->IsBusy() && MapInit("HF") && !IsMapBusy("HF") && init);
      return;
    case ID_CALC_HF_INFLATE:
      ui.Enable(g && MapExists("HF") && MapExists("DM") && !g->IsBusy() && init && MapInit("HF") && MapInit("DM") &&
                !IsMapBusy("HF") && !IsMapBusy("DM"));
      return;
    case ID_CALC_AM:
      if (!init) {
        ui.Enable(false);
        return;
      }
      break;
    default: break;
  }
  // Everything else needs the project: without it the item stays as it was.
  if (!g) return;
  const bool idle = !g->IsBusy();
  switch (id) {
    case ID_CALC_DM:
      ui.Enable(init && idle && !IsMapBusy("DM") && g->GroupSettingExists("DM.Algorithm"));
      ui.SetCheck(IsMapGenerated("DM"));
      return;
    case ID_CALC_DM_FROM_HF: ui.Enable(init && idle && !MapReady("DM") && IsMapGenerated("HF")); return;
    case ID_CALC_DM_RESIZE:
      if (!MapExists("DM")) return;
      ui.Enable(init && MapInit("DM") && !IsMapBusy("DM") && idle);
      return;
    case ID_CALC_DM_MODPARAMS: ui.Enable(init && idle && MapReady("DM")); return;
    case ID_CALC_HF:
      ui.Enable(init && idle && !IsMapBusy("HF") && g->GroupSettingExists("HF.Algorithm"));
      ui.SetCheck(IsMapGenerated("HF"));
      return;
    case ID_CALC_HF_POMERANE16:
    case ID_CALC_HF_POMERANE32:
    case ID_CALC_HF_POMERANE64:
    case ID_CALC_HF_POMERANE128: {
      CMapWrap* dm = nullptr;
      if (!GetMap("DM", &dm) || !dm) return;
      const int size = PomeraneSize(id);
      const std::string func = "calc.HF.Pomerane" + std::to_string(size);
      ui.Enable(dm->IsInitAs(MAPTYPE_DM) && CExtManager::QevFuncExists(func.c_str()) && init && idle &&
                !IsMapBusy("HF"));
      ui.SetCheck(g->GetCurTileSizeDM() == size);
      return;
    }
    case ID_CALC_HF_RESIZE:
    case ID_CALC_HF_HORIZSCALE:
    case ID_CALC_HF_VERTSCALE:
      if (!MapExists("HF")) return;
      ui.Enable(init && MapInit("HF") && !IsMapBusy("HF") && idle);
      return;
    case ID_CALC_AUTOCOMPLETE: ui.Enable(init && g->IsProjectInit() && idle); return;
    case ID_CALC_FLOOD_WIZARD: ui.Enable(init && MapReady("HF") && idle); return;
    case ID_CALC_FLOOD_SEA:
    case ID_CALC_FLOOD_LAKES:
      ui.Enable(init && MapReady("DM") && MapReady("HF") && idle);
      ui.SetCheck(g->GetOpFlag(id == ID_CALC_FLOOD_SEA ? "FloodSea" : "FloodLakes"));
      return;
    case ID_CALC_FLOOD_WTABLE:
      ui.Enable(init && MapReady("HF") && idle);
      ui.SetCheck(g->GetOpFlag("WaterTable"));
      return;
    case ID_CALC_CLEAR_WT:
      if (!MapExists("WM")) return;
      ui.Enable(init && MapInit("WM") && !IsMapBusy("WM") && idle);
      return;
    case ID_CALC_CLEAR_WS:
      if (!MapExists("WS")) return;
      ui.Enable(init && (MapInit("WS") || GetMapFlag("WS", MAPFLAG_IsSaved)) && !IsMapBusy("WS") && idle);
      return;
    case ID_CALC_AM:
      ui.Enable(MapReady("HF") && g->IsProjectInit() && !IsMapBusy("HF") && idle);
      ui.SetCheck(IsMapGenerated("AM"));
      return;
    case ID_CALC_TN:
    case ID_CALC_LM:
      ui.Enable(init && MapReady("HF") && idle && !IsMapBusy("HF"));
      ui.SetCheck(IsMapGenerated(id == ID_CALC_TN ? "TN" : "LM"));
      return;
    case ID_CALC_TX:
      if (!MapExists("TX")) return;
      ui.Enable(init && MapReady("AM") && !IsMapBusy("TX") && idle);
      ui.SetCheck(IsMapGenerated("TX"));
      return;
    case ID_CALC_ALPHA:
    case ID_CALC_ALPHA_EXPRESS: ui.Enable(init && MapReady("AM") && !IsMapBusy("AM") && idle); return;
    case ID_CALC_MASKGEN:
      ui.Enable(init && !ctx.shuttingDown && idle && MapReady("AM") && !IsMapBusy("AM") && MapReady("HF") &&
                !IsMapBusy("HF"));
      return;
    default: return;
  }
}

void RegisterCalcCommands(CCommandRouter& router) {
  struct SRow {
    int id;
    const char* name;
    const char* handler;
    const char* update;
    bool (*run)(int id);
    bool logEntry;
  };
  static const SRow kRows[] = {
      {ID_CALC_AUTOCOMPLETE, "calc.wizard", "OnCalcAutocomplete", "OnUpdateCalcAutocomplete", &OnCalcWizardCommand,
       true},
      {ID_CALC_DM, "calc.dm.generate", "OnCalcDM", "OnUpdateCalcDM", &OnCalcDM, true},
      {ID_CALC_DM_FROM_HF, "calc.dm.from_hf", "OnCalcDMfromHF", "OnUpdateCalcDMfromHF", &OnCalcDMfromHF, true},
      {ID_CALC_DM_RESIZE, "calc.dm.resize", "OnCalcDM_Resize", "OnUpdateCalcDM_Resize", &OnCalcDM_Resize, true},
      {ID_CALC_DM_MODPARAMS, "calc.dm.modify_params", "OnCalcDmModparams", "OnUpdateCalcDmModparams",
       &OnCalcDmModparams, true},
      // "Generate map" logs its own entry line, without the class.
      {ID_CALC_HF, "calc.hf.generate", "OnCalcHF", "OnUpdateCalcHF", &OnCalcHF, false},
      {ID_CALC_HF_POMERANE16, "calc.hf.pomerane16", "OnCalcHfPomerane16", "OnUpdateCalcHfPomerane16", &OnCalcHfPomerane,
       true},
      {ID_CALC_HF_POMERANE32, "calc.hf.pomerane32", "OnCalcHfPomerane32", "OnUpdateCalcHfPomerane32", &OnCalcHfPomerane,
       true},
      {ID_CALC_HF_POMERANE64, "calc.hf.pomerane64", "OnCalcHfPomerane64", "OnUpdateCalcHfPomerane64", &OnCalcHfPomerane,
       true},
      {ID_CALC_HF_POMERANE128, "calc.hf.pomerane128", "OnCalcHfPomerane128", "OnUpdateCalcHfPomerane128",
       &OnCalcHfPomerane, true},
      {ID_CALC_HF_RESIZE, "calc.hf.resize", "OnCalcHfResize", "OnUpdateCalcHfResize", &OnCalcHfResize, true},
      {ID_CALC_HF_HORIZSCALE, "calc.hf.horiz_scale", "OnCalcHF_SetHorizScale", "OnUpdateOptionsSethorizscale",
       &OnCalcHF_SetHorizScale, true},
      {ID_CALC_HF_VERTSCALE, "calc.hf.vert_range", "OnCalcHF_SetVertScale", "OnUpdateOptionsSetvertscale",
       &OnCalcHF_SetVertScale, true},
      {ID_CALC_HF_CLIP, "calc.hf.clip", "OnCalcClipHF", "OnUpdateCalcClipHF", &OnCalcClipHF, true},
      // Both smoothing commands log "OnCalcFilerHF (CMainFrame)".
      {ID_CALC_HF_CURVFILTER, "calc.hf.smooth_curvature", "OnCalcFilerHF", "OnUpdateCalcHfCurvfilter", &OnCalcFilerHF,
       true},
      {ID_CALC_HF_GRADFILTER, "calc.hf.smooth_gradient", "OnCalcFilerHF", "OnUpdateCalcFilterHf", &OnCalcFilerHF, true},
      {ID_CALC_HF_INFLATE, "calc.hf.inflate", "OnCalcHfInflate", "OnUpdateCalcHfInflate", &OnCalcHfInflate, true},
      {ID_CALC_FLOOD_WIZARD, "calc.wm.flood_wizard", "OnCalcFloodWizard", "OnUpdateCalcFloodWizard",
       &OnCalcWizardCommand, true},
      {ID_CALC_FLOOD_SEA, "calc.wm.flood_sea", "OnCalcFloodSea", "OnUpdateCalcFloodSea", &OnCalcFlood, true},
      {ID_CALC_FLOOD_LAKES, "calc.wm.flood_lakes", "OnCalcFloodLakes", "OnUpdateCalcFloodLakes", &OnCalcFlood, true},
      {ID_CALC_FLOOD_WTABLE, "calc.wm.flood_water_table", "OnCalcFloodWaterTable", "OnUpdateCalcFloodWaterTable",
       &OnCalcWizardCommand, true},
      {ID_CALC_CLEAR_WT, "calc.wm.clear_water_table", "OnCalcClearWT", "OnUpdateCalcClearWt", &OnCalcClearWT, true},
      {ID_CALC_CLEAR_WS, "calc.wm.clear_salinity", "OnCalcClearWS", "OnUpdateCalcClearWs", &OnCalcClearWS, true},
      {ID_CALC_AM, "calc.am.generate", "OnCalcAM", "OnUpdateCalcAM", &OnCalcAM, true},
      {ID_CALC_TN, "calc.tn.generate", "OnCalcTN", "OnUpdateCalcTN", &OnCalcTN, true},
      {ID_CALC_LM, "calc.lm.generate", "OnCalcLM", "OnUpdateCalcLM", &OnCalcWizardCommand, true},
      {ID_CALC_TX, "calc.tx.generate", "OnCalcTX", "OnUpdateCalcTX", &OnCalcWizardCommand, true},
      {ID_CALC_ALPHA, "calc.alpha.generate", "OnCalcAlpha", "OnUpdateCalcTXAlphamaps", &OnCalcAlpha, true},
      // Forwarded to the attributes-map filter plug-in: no entry line.
      {ID_CALC_ALPHA_EXPRESS, "calc.alpha.express", "OnCalcAlphaexpress", "OnUpdateCalcAlphaexpress",
       &OnCalcAlphaExpress, false},
      {ID_CALC_MASKGEN, "calc.masks.generate", "OnCalcMaskgen", "OnUpdateCalcMaskgen", &OnCalcMaskgen, true},
  };
  for (const SRow& r : kRows) {
    SCommandRow row;
    row.first = row.last = r.id;
    row.name = r.name;
    row.handlerName = r.handler;
    row.run = r.run;
    row.updateName = r.update;
    row.update = [id = r.id](CCmdUI& ui) { UpdateCalcCommand(id, CurrentCalcCmdContext(), ui); };
    row.logEntry = r.logEntry;
    router.Register(ECmdOwner::kFrame, std::move(row));
  }
}

}  // namespace vorn
