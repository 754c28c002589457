// The calculation commands' enabling rules and their rows on the router.
// The handlers are in CalcCommandHandlers.cpp.
#include "app/commands/CalcCommands.h"

#include <functional>
#include <vector>

#include "app/VornApp.h"
#include "app/commands/CalcCommandHandlers.h"
#include "app/commands/CmdConventions.h"
#include "app/commands/CmdNeeds.h"
#include "app/commands/CommandRouter.h"
#include "extensions/ExtManager.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

using N = SCmdNeeds;
// Ties each calculation command to its handler, menu texts and enabling conditions through one
// static table. RegisterCalcCommands copies the table into the router at registration. Later, when
// the router updates an item, the callback passes the command id and a freshly read context to
// UpdateCalcCommand, which finds the row again and hands its needs to ApplyNeeds. The Pomerane
// rows carry empty needs and a rule function of their own instead, so the flags combined here,
// which the other rows build on, are tested by hand in that rule.
constexpr unsigned kInitIdle = kNeedInitialised | kNeedIdle;

// The inflation sizes: the design map a design map, the size's function
// registered, and checked for the design map's tile size.
void PomeraneRule(int id, const SCalcCmdContext& ctx, CCmdUI& ui) {
  // The design map is fetched first because the rest depends on it. When there is none, the
  // function returns before touching the item, so neither its enabling nor its tick is changed
  // here.
  CMapWrap* dm = nullptr;
  if (!GetMap("DM", &dm) || !dm) return;
  // The size doubles with each id, so the four command ids must stay consecutive and in rising
  // order. With the ids 316 to 319, 318 gives 16 << 2, which is 64.
  const int size = 16 << (id - ID_CALC_HF_POMERANE16);
  // Size 64 asks for "calc.HF.Pomerane64". The name must match the registered function's exactly,
  // or the item stays disabled.
  const std::string func = "calc.HF.Pomerane" + std::to_string(size);
  // The start-up and busy tests are repeated here because these rows have no kInitIdle in their
  // needs. The heightfield only has to be free, not initialised, while the design map must be
  // initialised as MAPTYPE_DM.
  ui.Enable(dm->IsInitAs(MAPTYPE_DM) && CExtManager::QevFuncExists(func.c_str()) && ctx.initialised &&
            !ctx.group->IsBusy() && !IsMapBusy("HF"));
  // The tick follows the tile size alone, whether or not the item is enabled. A tile size of 32
  // ticks Pomerane 32 and clears the other three; a size outside 16, 32, 64 and 128 ticks none.
  // ctx.group must not be null here.
  ui.SetCheck(ctx.group->GetCurTileSizeDM() == size);
}

// One row per command: id, dotted name, texts, handler, rule and what it
// needs.
// Without a project the item stays as it was, except where noProject
// says otherwise.
struct SCalcRow {
  // The key for FindCalcRow, which takes the first match, so a second row with the same id would
  // never be found for updates.
  int id;
  const char* name;
  SCmdTexts texts;
  // Text only, passed to the router as handlerName; it does not choose what runs. It can differ
  // from the function in run: the sea row says "OnCalcFloodSea" but runs OnCalcFlood.
  const char* handler;
  // Also just a name. The function that really updates the item is the lambda set in
  // RegisterCalcCommands, the same for each row.
  const char* update;
  // Gets the command id so that one function can serve several rows: OnCalcHfPomerane serves four,
  // OnCalcFlood and OnCalcFilerHF two each.
  bool (*run)(int id);
  bool logEntry;
  // Built by chaining calls onto the flags. The router gets a copy, and UpdateCalcCommand applies
  // the same value, so a condition is changed in one place.
  SCmdNeeds needs;
  // An extra rule for conditions that needs does not express. It is null except in the four
  // Pomerane rows.
  void (*odd)(int id, const SCalcCmdContext& ctx, CCmdUI& ui);
};

// Built on the first call and kept until the program ends. The vector is const, so row addresses
// stay valid and FindCalcRow can hand out pointers into it. The initialisers follow SCalcRow's
// field order, so moving or inserting a field means changing every row.
const std::vector<SCalcRow>& CalcRows() {
  static const std::vector<SCalcRow> kRows = {
      {ID_CALC_AUTOCOMPLETE,
       "calc.wizard",
       {"Calculation wizard...",
        "Generate the project's maps step by step",
        "Calculation wizard",
        {"F6", "Ctrl+W"},
        "Ctrl+W",
        true},
       "OnCalcAutocomplete",
       "OnUpdateCalcAutocomplete",
       &OnCalcAutocomplete,
       true,
       N(kInitIdle | kNeedProjectInit),
       nullptr},
      {ID_CALC_DM,
       "calc.dm.generate",
       {"&Generate map"},
       "OnCalcDM",
       "OnUpdateCalcDM",
       &OnCalcDM,
       true,
       N(kInitIdle).NotBusy({"DM"}).Setting("DM.Algorithm").CheckGenerated("DM"),
       nullptr},
      {ID_CALC_DM_FROM_HF,
       "calc.dm.from_hf",
       {"Generate from &HF..."},
       "OnCalcDMfromHF",
       "OnUpdateCalcDMfromHF",
       &OnCalcDMfromHF,
       true,
       N(kInitIdle).NotReady({"DM"}).Generated({"HF"}),
       nullptr},
      {ID_CALC_DM_RESIZE,
       "calc.dm.resize",
       {"&Resize design map..."},
       "OnCalcDM_Resize",
       "OnUpdateCalcDM_Resize",
       &OnCalcDM_Resize,
       true,
       N(kInitIdle).Present("DM").Init({"DM"}).NotBusy({"DM"}),
       nullptr},
      {ID_CALC_DM_MODPARAMS,
       "calc.dm.modify_params",
       {"Modify &parameters..."},
       "OnCalcDmModparams",
       "OnUpdateCalcDmModparams",
       &OnCalcDmModparams,
       true,
       N(kInitIdle).Ready({"DM"}),
       nullptr},
      // "Generate map" logs its own entry line, without the class.
      {ID_CALC_HF,
       "calc.hf.generate",
       {"&Generate map"},
       "OnCalcHF",
       "OnUpdateCalcHF",
       &OnCalcHF,
       false,
       N(kInitIdle).NotBusy({"HF"}).Setting("HF.Algorithm").CheckGenerated("HF"),
       nullptr},
      {ID_CALC_HF_POMERANE16,
       "calc.hf.pomerane16",
       {"Pomerane 16"},
       "OnCalcHfPomerane16",
       "OnUpdateCalcHfPomerane16",
       &OnCalcHfPomerane,
       true,
       N(),
       &PomeraneRule},
      {ID_CALC_HF_POMERANE32,
       "calc.hf.pomerane32",
       {"Pomerane 32"},
       "OnCalcHfPomerane32",
       "OnUpdateCalcHfPomerane32",
       &OnCalcHfPomerane,
       true,
       N(),
       &PomeraneRule},
      {ID_CALC_HF_POMERANE64,
       "calc.hf.pomerane64",
       {"Pomerane 64"},
       "OnCalcHfPomerane64",
       "OnUpdateCalcHfPomerane64",
       &OnCalcHfPomerane,
       true,
       N(),
       &PomeraneRule},
      {ID_CALC_HF_POMERANE128,
       "calc.hf.pomerane128",
       {"Pomerane 128"},
       "OnCalcHfPomerane128",
       "OnUpdateCalcHfPomerane128",
       &OnCalcHfPomerane,
       true,
       N(),
       &PomeraneRule},
      {ID_CALC_HF_RESIZE,
       "calc.hf.resize",
       {"&Resize heightfield..."},
       "OnCalcHfResize",
       "OnUpdateCalcHfResize",
       &OnCalcHfResize,
       true,
       N(kInitIdle).Present("HF").Init({"HF"}).NotBusy({"HF"}),
       nullptr},
      {ID_CALC_HF_HORIZSCALE,
       "calc.hf.horiz_scale",
       {"Change &horizonal scale..."},
       "OnCalcHF_SetHorizScale",
       "OnUpdateOptionsSethorizscale",
       &OnCalcHF_SetHorizScale,
       true,
       N(kInitIdle).Present("HF").Init({"HF"}).NotBusy({"HF"}),
       nullptr},
      {ID_CALC_HF_VERTSCALE,
       "calc.hf.vert_range",
       {"Change &vertical range..."},
       "OnCalcHF_SetVertScale",
       "OnUpdateOptionsSetvertscale",
       &OnCalcHF_SetVertScale,
       true,
       N(kInitIdle).Present("HF").Init({"HF"}).NotBusy({"HF"}),
       nullptr},
      // Clip, the smoothings and the inflation are disabled without a project.
      {ID_CALC_HF_CLIP,
       "calc.hf.clip",
       {"&Clip heightfield..."},
       "OnCalcClipHF",
       "OnUpdateCalcClipHF",
       &OnCalcClipHF,
       true,
       N(kInitIdle).NoProject(ENoProject::kDisable).Init({"HF"}).NotBusy({"HF"}),
       nullptr},
      // Both smoothing commands log "OnCalcFilerHF (CMainFrame)".
      {ID_CALC_HF_CURVFILTER,
       "calc.hf.smooth_curvature",
       {"Smooth (curvature)..."},
       "OnCalcFilerHF",
       "OnUpdateCalcHfCurvfilter",
       &OnCalcFilerHF,
       true,
       N(kInitIdle).NoProject(ENoProject::kDisable).Init({"HF"}).NotBusy({"HF"}),
       nullptr},
      {ID_CALC_HF_GRADFILTER,
       "calc.hf.smooth_gradient",
       {"Smooth (gradient)..."},
       "OnCalcFilerHF",
       "OnUpdateCalcFilterHf",
       &OnCalcFilerHF,
       true,
       N(kInitIdle).NoProject(ENoProject::kDisable).Init({"HF"}).NotBusy({"HF"}),
       nullptr},
      {ID_CALC_HF_INFLATE,
       "calc.hf.inflate",
       {"Fractal &inflation"},
       "OnCalcHfInflate",
       "OnUpdateCalcHfInflate",
       &OnCalcHfInflate,
       true,
       N(kInitIdle).NoProject(ENoProject::kDisable).Init({"HF", "DM"}).NotBusy({"HF", "DM"}),
       nullptr},
      {ID_CALC_FLOOD_WIZARD,
       "calc.wm.flood_wizard",
       {"Flood wizard..."},
       "OnCalcFloodWizard",
       "OnUpdateCalcFloodWizard",
       &OnCalcFloodWizard,
       true,
       N(kInitIdle).Ready({"HF"}),
       nullptr},
      {ID_CALC_FLOOD_SEA,
       "calc.wm.flood_sea",
       {"Auto-flood &sea"},
       "OnCalcFloodSea",
       "OnUpdateCalcFloodSea",
       &OnCalcFlood,
       true,
       N(kInitIdle).Ready({"DM", "HF"}).CheckOpFlag("FloodSea"),
       nullptr},
      {ID_CALC_FLOOD_LAKES,
       "calc.wm.flood_lakes",
       {"Auto-flood &lakes"},
       "OnCalcFloodLakes",
       "OnUpdateCalcFloodLakes",
       &OnCalcFlood,
       true,
       N(kInitIdle).Ready({"DM", "HF"}).CheckOpFlag("FloodLakes"),
       nullptr},
      {ID_CALC_FLOOD_WTABLE,
       "calc.wm.flood_water_table",
       {"Flood water-&table..."},
       "OnCalcFloodWaterTable",
       "OnUpdateCalcFloodWaterTable",
       &OnCalcFloodWaterTable,
       true,
       N(kInitIdle).Ready({"HF"}).CheckOpFlag("WaterTable"),
       nullptr},
      {ID_CALC_CLEAR_WT,
       "calc.wm.clear_water_table",
       {"Clear water table"},
       "OnCalcClearWT",
       "OnUpdateCalcClearWt",
       &OnCalcClearWT,
       true,
       N(kInitIdle).Present("WM").Init({"WM"}).NotBusy({"WM"}),
       nullptr},
      {ID_CALC_CLEAR_WS,
       "calc.wm.clear_salinity",
       {"Clear water salinity"},
       "OnCalcClearWS",
       "OnUpdateCalcClearWs",
       &OnCalcClearWS,
       true,
       N(kInitIdle).Present("WS").NotBusy({"WS"}).InitOrSaved({"WS"}),
       nullptr},
      // Disabled before the start-up has run, with a project or without.
      {ID_CALC_AM,
       "calc.am.generate",
       {"&Generate map..."},
       "OnCalcAM",
       "OnUpdateCalcAM",
       &OnCalcAM,
       true,
       N(kInitIdle | kNeedProjectInit)
           .NoProject(ENoProject::kDisableUninitialised)
           .Ready({"HF"})
           .NotBusy({"HF"})
           .CheckGenerated("AM"),
       nullptr},
      {ID_CALC_TN,
       "calc.tn.generate",
       {"&Generate map..."},
       "OnCalcTN",
       "OnUpdateCalcTN",
       &OnCalcTN,
       true,
       N(kInitIdle).Ready({"HF"}).NotBusy({"HF"}).CheckGenerated("TN"),
       nullptr},
      {ID_CALC_LM,
       "calc.lm.generate",
       {"&Generate map..."},
       "OnCalcLM",
       "OnUpdateCalcLM",
       &OnCalcLM,
       true,
       N(kInitIdle).Ready({"HF"}).NotBusy({"HF"}).CheckGenerated("LM"),
       nullptr},
      {ID_CALC_TX,
       "calc.tx.generate",
       {"&Generate map..."},
       "OnCalcTX",
       "OnUpdateCalcTX",
       &OnCalcTX,
       true,
       N(kInitIdle).Present("TX").Ready({"AM"}).NotBusy({"TX"}).CheckGenerated("TX"),
       nullptr},
      {ID_CALC_ALPHA,
       "calc.alpha.generate",
       {"&Generate maps..."},
       "OnCalcAlpha",
       "OnUpdateCalcTXAlphamaps",
       &OnCalcAlpha,
       true,
       N(kInitIdle).Ready({"AM"}).NotBusy({"AM"}),
       nullptr},
      // Forwarded to the attributes-map filter plug-in: no entry line.
      {ID_CALC_ALPHA_EXPRESS,
       "calc.alpha.express",
       {"Alpha e&xpress..."},
       "OnCalcAlphaexpress",
       "OnUpdateCalcAlphaexpress",
       &OnCalcAlphaExpress,
       false,
       N(kInitIdle).Ready({"AM"}).NotBusy({"AM"}),
       nullptr},
      {ID_CALC_MASKGEN,
       "calc.masks.generate",
       {"Generate masks..."},
       "OnCalcMaskgen",
       "OnUpdateCalcMaskgen",
       &OnCalcMaskgen,
       true,
       N(kInitIdle | kNeedNotShuttingDown).Ready({"AM", "HF"}).NotBusy({"AM", "HF"}),
       nullptr},
  };
  return kRows;
}

// A plain search through the table. An id without a row gives null, which the caller has to test.
const SCalcRow* FindCalcRow(int id) {
  for (const SCalcRow& row : CalcRows())
    if (row.id == id) return &row;
  return nullptr;
}

}  // namespace

// Takes a snapshot of the present state. Without an application object the two flags keep the
// defaults of SCalcCmdContext; the group is fetched either way. The result should be used at once
// and not stored, since start-up, shutdown or a change of project makes it out of date.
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
  const SCalcRow* row = FindCalcRow(id);
  // An unknown id leaves the item exactly as it was.
  if (!row) return;
  const CAppCmdFacts facts(ctx.initialised, ctx.shuttingDown, ctx.group);
  std::function<void(CCmdUI&)> odd;
  // Wraps the row's three-argument rule in the one-argument form that ApplyNeeds takes. Since ctx
  // is captured by reference, the wrapper must not be kept beyond this call. For rows without a
  // rule, odd stays an empty std::function.
  if (row->odd) odd = [row, id, &ctx](CCmdUI& cmd) { row->odd(id, ctx, cmd); };
  ApplyNeeds(row->needs, facts, ui, odd);
}

// Makes one router entry per table row, in table order. A command added to CalcRows is therefore
// registered with no change here.
void RegisterCalcCommands(CCommandRouter& router) {
  for (const SCalcRow& r : CalcRows()) {
    SCommandRow row;
    // The router's entries span a range of ids; equal ends make this one cover a single command.
    // Even the Pomerane sizes are registered one by one, as each has its own name and texts.
    row.first = row.last = r.id;
    row.name = r.name;
    row.texts = r.texts;
    // For the Pomerane rows this copy is empty, so their conditions reach the router only through
    // the update callback below.
    row.needs = r.needs;
    row.handlerName = r.handler;
    row.run = r.run;
    row.updateName = r.update;
    // The id is captured by value, so the callback does not depend on the loop variable. The
    // context is read inside the lambda, at each update; read outside, it would freeze the state
    // at registration and miss a project opened later.
    row.update = [id = r.id](CCmdUI& ui) { UpdateCalcCommand(id, CurrentCalcCmdContext(), ui); };
    row.logEntry = r.logEntry;
    // The row is built afresh on each pass, so it can be moved into the router instead of copied;
    // it must not be read after this.
    router.Register(ECmdOwner::kFrame, std::move(row));
  }
}

}  // namespace vorn
