// The calculation commands' handlers: ask, check, prepare, hand over. The
// order inside each matters: every check that can refuse comes before the
// first change (a freed map, a setting written), so that a refusal leaves
// the project as it was.
#include "app/commands/CalcCommandHandlers.h"
#include "app/commands/CommandDialogs.h"

#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "app/VornApp.h"
#include "app/commands/CalcCommands.h"
#include "app/commands/CmdConventions.h"
#include "calc/derived/MaskGen.h"
#include "calc/heightfield/HFPomerane.h"
#include "calc/water/WaterCalc.h"
#include "core/ComboSelector.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/WindowSettings.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "extensions/quill/QuillEngine.h"
#include "extensions/quill/QuillTypes.h"
#include "extensions/registry/QevFunc.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "project/resources/Climate.h"
#include "wizard/WizardDlg.h"

namespace vorn {

namespace {

// Script lines handed to BackupForUndo together with the map's name; the builder's programs use
// "View.view_ShowMap" calls instead.
constexpr const char* kShowHF = "view.ShowMap \"HF\"";
constexpr const char* kShowDM = "view.ShowMap \"DM\"";
constexpr const char* kShowWM = "view.ShowMap \"WM\"";
constexpr int kDialogWndClass = 2;
constexpr const char* kHelpResizeDM = "https://vorn.example.org/guide/design-map-resize.html";
constexpr const char* kHelpDMfromHF = "https://vorn.example.org/guide/design-map-from-heightfield.html";
constexpr const char* kHelpModParams = "https://vorn.example.org/guide/design-map-parameters.html";

// A tiled heightfield is written tile by tile beside the project file: the
// project needs its path first. False (after "Calculation aborted") when
// the user gave none.
bool RequirePathForMosaic(CMapGroup& group) {
  bool mosaic = false;
  group.GetSetting("HF.MosaicFlag", mosaic);
  if (!mosaic) return true;
  // The tile size is tested before the path, so that a user whose size is refused is not first
  // sent to save the project.
  if (!HF_MosaicTileSizeAccepted(group)) return false;
  if (group.HasProjectPath()) return true;
  // The path is looked up again after the save: success of the save request alone is not taken as
  // proof that a path exists.
  if (group.RequireSavedProject() && group.HasProjectPath()) return true;
  ShowNotification("Calculation aborted", MB_ICONINFORMATION);
  return false;
}

// The project's algorithm setting; false after the notice when it is unset.
bool ReadAlgorithm(CMapGroup& group, const char* key, const char* missing, std::string& algorithm) {
  if (group.GetSetting(key, algorithm)) return true;
  ShowNotification(missing, MB_ICONERROR);
  return false;
}

// The overwrite question; generated tells whether the map must be freed
// once every check has passed.
bool MayReplace(const char* mapName, const char* question, bool& generated) {
  // Set before the question and still only a report: nothing is freed here. The caller frees the
  // map itself, after its own last check.
  generated = IsMapGenerated(mapName);
  return AskOverwrite(mapName, question);
}

CMapWrap* FindMap(const char* name) {
  CMapWrap* map = nullptr;
  return GetMap(name, &map) ? map : nullptr;
}

int MainWindowDPI() { return GetWndDPI(CHostUiCall().Shell().GetMainHWND()); }

// Building the wizard's program: calls appended to its block "main". The
// first failure is reported as "<command> error:\r\n - <reason>".
class CProgramBuilder {
 public:
  // A program already stored under the wizard's name is extended, otherwise a new one is made.
  // When the engine, the program or the block is missing, m_main stays null and the builder starts
  // out failed, which keeps the other methods from using the null block.
  CProgramBuilder(const std::string& progName, const char* command) : m_command(command) {
    CQuillEngine* engine = GetQuillEngine();
    CQuillProgram* program = nullptr;
    if (engine && (engine->GetProgram(progName.c_str(), &program) || engine->CreateProgram(progName.c_str(), &program)))
      program->GetOrCreateBlock("main", &m_main);
    if (!m_main) Fail("cannot create Func");
  }
  bool Ok() const { return m_ok; }
  // A call appended to "main".
  CQuillFunc* Call(const char* func) {
    // Does nothing and returns null once a step has failed. Callers can therefore write their
    // calls one after another and test Ok() at the end, without a check after each.
    CQuillFunc* call = nullptr;
    if (m_ok && !m_main->AddFuncCall(func, &call)) Fail("cannot create Func");
    return m_ok ? call : nullptr;
  }
  // The call's first argument, as a variable.
  CVar* FirstArg(CQuillFunc* call) {
    // Accepts the null that a failed Call returns. In that case m_ok is already false, so the
    // missing argument is not reported a second time.
    CVar* arg = call && m_ok ? call->GetArgs().At(0) : nullptr;
    if (m_ok && !arg) Fail("cannot get function arg list");
    return arg;
  }
  // A nested "Core.GetVar" of varName, as a new item of list.
  bool AddGetVar(CVarList* list, const char* itemName, const char* varName, const char* reason) {
    // The failure test comes first, so callers may pass a null list after a failed Call. A null
    // list while the builder is still good counts as a failure and is reported with the caller's
    // reason.
    if (!m_ok) return false;
    CVar* item = nullptr;
    if (!list || !list->Create(VarID_QuillFunc, itemName, &item) || !item || !item->As<CQuillFunc>() ||
        !item->As<CQuillFunc>()->InitByName("Core.GetVar", m_main->GetProgram())) {
      Fail(reason);
      return false;
    }
    // "Core.GetVar" takes the variable's name as its first argument; InitByName must have run
    // before, as the argument is looked up in the call it set up.
    CVar* name = item->As<CQuillFunc>()->GetArgs().At(0);
    if (!name || !name->Set<std::string>(varName)) return Fail("cannot get function arg list"), false;
    return true;
  }
  void Fail(const char* reason) {
    if (m_ok) ReportError(StrFormat("CMainFrame::%s error:\r\n - %s", m_command, reason));
    m_ok = false;
  }

 private:
  const char* m_command;
  CQuillBlock* m_main = nullptr;
  bool m_ok = true;
};

// "View.view_ShowMap" of a map.
bool AddShowMap(CProgramBuilder& b, const char* mapName) {
  // The nested calls are fine after an earlier failure, since each passes null on. The result is
  // the state of the whole builder, so it also tells of failures in calls made before this one.
  CVar* arg = b.FirstArg(b.Call("View.view_ShowMap"));
  if (arg && !arg->Set<std::string>(mapName)) b.Fail("cannot get function arg list");
  return b.Ok();
}

template <class T>
T SettingOr(CMapGroup& group, const char* name, T def) {
  // The default doubles as the output variable, and its type picks the type that is read. That is
  // why callers write int32_t(0) or 0.0f and not a plain 0.
  group.GetSetting(name, def);
  return def;
}

// Job 401's input: one entry per chosen mask, numbered from 1 in list
// order. False at the first entry that cannot be made.
bool FillMaskGenList(CMapGroup& group, const std::vector<std::unique_ptr<CMaskGen>>& masks,
                     const std::vector<bool>& selected) {
  // The group lock comes before the tree's (maps are made here); it is
  // released before the job starts, which takes the thread lock first.
  std::lock_guard lock(group.GetGroupLock());
  CVarList* genList = nullptr;
  if (!group.GetGroupVarList()->GetOrCreateData(VarID_varlist, "MaskGenList", &genList) || !genList) return false;
  // The list may be left from an earlier run; without this its old entries would be calculated
  // again along with the new ones.
  genList->DeleteAll();
  // Counts the chosen masks, not the rows: with three masks of which the first and third are
  // chosen, the maps are numbered 1 and 2.
  int n = 1;
  for (size_t j = 0; j < masks.size() && j < selected.size(); ++j) {
    if (!selected[j]) continue;
    CVar* entryVar = nullptr;
    CVar* genVar = nullptr;
    CMapWrap* map = nullptr;
    CVar* mapVar = nullptr;
    if (!genList->Create(VarID_varlist, nullptr, &entryVar) || !entryVar || !entryVar->As<CVarList>()) return false;
    CVarList* entry = entryVar->As<CVarList>();
    // The entry gets a CMaskGen of its own, because the caller's vector is gone once the handler
    // returns.
    if (!entry->Create(VarID_MaskGen, "MaskGen", &genVar) || !genVar || !genVar->As<CMaskGen>() ||
        !masks[j]->CopyTo(genVar->As<CMaskGen>()))
      return false;
    const std::string mapName = MaskMapName(n, masks[j]->m_Name);
    // The map is created if need be and then looked up again as a variable, since the entry's
    // "hMap" item is made from the map's variable and not from the CMapWrap pointer.
    if (!GetOrCreateMap(mapName, &map) || !GetMapVar(mapName.c_str(), &mapVar) || !mapVar) return false;
    if (!entry->AddValue(VarID_hvar, "hMap", &mapVar)) return false;
    ++n;
  }
  return true;
}

}  // namespace

// ---- Design map ----

bool OnCalcDM(int) {
  CMapGroup* group = GetMapGroup();
  if (!group) return false;
  std::string algorithm;
  bool generated = false;
  // The order of the two tests matters: with no algorithm set, the user gets the notice and is not
  // asked about overwriting.
  if (!ReadAlgorithm(*group, "DM.Algorithm", "No design map algorithm has been identified", algorithm) ||
      !MayReplace("DM", "Overwrite existing design map?", generated))
    return false;
  // Known before anything is freed: an unknown algorithm keeps the old map.
  if (!EqualNoCase(algorithm, "PeakDM")) {
    ShowNotification("Unrecognised design map algorithm", MB_ICONINFORMATION);
    return false;
  }
  if (generated) FreeMap("DM", true);
  return group->RunThreadCalc(kJobGenDM);
}

bool OnCalcDMfromHF(int) {
  const std::string name = "CalcDMfromHF_Wizard";
  CMapGroup* group = GetMapGroup();
  CMapWrap* hf = FindMap("HF");
  if (!group || !hf) return false;
  // Lives outside the lambdas, which capture it and the other locals by reference; they may
  // therefore be called only while this handler is still running.
  int ratio = 0;
  return RunWizard(
      name, kPaneDesign, {kPaneDesignParams}, true,
      [&](CWizardDlg& wizard) {
        CWizardPane* pane = nullptr;
        if (wizard.GetPaneByType(kPaneDesign, &pane)) {
          auto* design = static_cast<CWizardPane_Design*>(pane);
          // The pane gets the heightfield's real size and the current ratio, since the design map
          // is derived from the existing heightfield and not from settings typed in here.
          design->m_hfWidth = hf->GetWidth();
          design->m_hfHeight = hf->GetHeight();
          design->SetRatio(group->GetCurTileSizeDM());
          design->m_noCommit = true;
          design->m_helpLink = kHelpDMfromHF;
        }
        if (wizard.GetPaneByType(kPaneDesignParams, &pane)) {
          auto* params = static_cast<CWizardPane_DesignParams*>(pane);
          params->m_derivedMode = true;
          params->m_helpLink = kHelpDMfromHF;
        }
      },
      [&](CWizardDlg& wizard) {
        CWizardPane* pane = nullptr;
        // Read from the pane when the program is built, so it is the user's final choice; 0 when
        // there is no such pane.
        ratio = wizard.GetPaneByType(kPaneDesign, &pane) ? static_cast<CWizardPane_Design*>(pane)->Ratio() : 0;
        BackupForUndo("DM", "Gen DM from HF", 0, kShowDM);
        CProgramBuilder b(name, "OnCalcDMfromHF");
        // {"DM", Core.GetVar("Settings.DM")}
        CVar* pairs = b.FirstArg(b.Call("Project.proj_RegSettings"));
        CVarList* list = pairs ? pairs->As<CVarList>() : nullptr;
        // Covers an argument that exists but is not a list. After this line Ok() implies that list
        // is not null, which the next line relies on when it calls into it.
        if (b.Ok() && !list) b.Fail("cannot get function arg list");
        if (b.Ok() && !list->AddValueT<std::string>(nullptr, "DM")) b.Fail("cannot get function arg list");
        b.AddGetVar(list, nullptr, "Settings.DM", "cannot create Func");
        // CliName = Core.GetVar("Settings.DM.Climate")
        CQuillFunc* climate = b.Call("Project.proj_RegClimate");
        // Clears the arguments the call came with, so that "CliName" is the only one it gets.
        if (climate) climate->GetArgs().DeleteAll();
        b.AddGetVar(climate ? &climate->GetArgs() : nullptr, "CliName", "Settings.DM.Climate", "cannot create Func");
        CVar* factor = b.FirstArg(b.Call("Calc.calc_DM_CreateFromHF_SubSample"));
        // The ratio is written into the program as a plain number, while the design settings above
        // are fetched by nested calls when the program runs.
        if (factor && !factor->Set<int32_t>(ratio)) b.Fail("cannot get function arg list");
        return AddShowMap(b, "DM");
      });
}

bool OnCalcDM_Resize(int) {
  const std::string name = "DesignSize_Wizard";
  CMapGroup* group = GetMapGroup();
  CMapWrap* dm = FindMap("DM");
  if (!group || !dm || !dm->IsInitAs(MAPTYPE_DM)) return false;
  // Kept now because the comparison further down needs the size from before the resize, to tell a
  // change of scale from a change of size.
  const int oldWidth = dm->GetWidth(), oldHeight = dm->GetHeight();
  if (CQuillEngine* engine = GetQuillEngine()) engine->DeleteProgram(name.c_str());

  // A two-pane form: its program is not run.
  CWizardDlg wizard;
  wizard.m_progName = name;
  auto* hfPane = static_cast<CWizardPane_HF*>(wizard.SetFirstPane(kPaneHeightfield));
  hfPane->m_settingsOnly = true;
  hfPane->SetHorizScale(SettingOr(*group, "HF.HorizScale", 0.0f));
  hfPane->SetWrap(SettingOr(*group, "WrapFlag", false));
  hfPane->SetMosaic(SettingOr(*group, "HF.MosaicFlag", false));
  hfPane->SetTileSize(SettingOr(*group, "HF.MosaicSize", int32_t(0)));
  hfPane->SetSize(SettingOr(*group, "HF.nx", int32_t(0)), SettingOr(*group, "HF.ny", int32_t(0)));
  hfPane->m_helpLink = kHelpResizeDM;
  auto* design = static_cast<CWizardPane_Design*>(wizard.AddPane(kPaneDesign));
  design->SetRatio(SettingOr(*group, "DM.HF_in_DM", int32_t(0)));
  // Taken from the pane and not from the settings, so the heightfield pane must be filled first:
  // its setters above decide what is read here.
  design->m_hfWidth = hfPane->Width();
  design->m_hfHeight = hfPane->Height();
  design->m_noCommit = true;
  design->m_helpLink = kHelpResizeDM;
  // A cancel ends here, before any project setting or map has been changed.
  if (wizard.DoModal() != IDOK) return false;

  SDesignResize r;
  r.ratio = design->Ratio();
  r.mosaic = hfPane->Mosaic();
  r.tileSize = hfPane->TileSize();
  r.horizScale = hfPane->HorizScale();
  r.hfWidth = hfPane->Width();
  r.hfHeight = hfPane->Height();
  std::string error;
  // The handler fills the ratio, the tile data, the scale and the heightfield size, but never
  // dmWidth and dmHeight, which it reads from r after this check. The check must therefore come
  // before the settings are written.
  if (!CheckDesignResize(r, error)) {
    ReportError(error);
    return false;
  }
  // Taken before the first setting is written, so the backup is made while the project still has
  // its old sizes and scale.
  BackupForUndo("DM", "Resize DM", 1, "view.ShowMap \"DM\"\nproject.FixMapScales\nproject.FixWrapFlags");
  group->SetSetting("DM.nx", int32_t(r.dmWidth));
  group->SetSetting("DM.ny", int32_t(r.dmHeight));
  group->SetSetting("DM.HF_in_DM", int32_t(r.ratio));
  group->SetSetting("HF.nx", int32_t(r.hfWidth));
  group->SetSetting("HF.ny", int32_t(r.hfHeight));
  group->SetSetting("HF.HorizScale", r.horizScale);
  group->SetSetting("WrapFlag", hfPane->Wrap());
  group->SetSetting("HF.MosaicFlag", r.mosaic);
  // With tiling off the stored tile size is left alone, so the pane offers it again the next time.
  if (r.mosaic) group->SetSetting("HF.MosaicSize", int32_t(r.tileSize));
  // The ratio becomes part of the algorithm's name: a ratio of 8 gives "InflateDM8".
  group->SetSetting("HF.Algorithm", StrFormat("InflateDM%d", r.ratio));

  dm->SetWrapFlag(hfPane->Wrap());
  // One design cell spans ratio heightfield cells on each side: a spacing of 10 m with a ratio of
  // 8 gives 80 m.
  const float dmScale = r.horizScale * float(r.ratio);
  // With the size unchanged the data can stay, so only the scale is set and the view redrawn.
  // Otherwise the map is resampled in place, as both source and target, and the new scale goes
  // along with that call.
  if (r.dmWidth == oldWidth && r.dmHeight == oldHeight) {
    dm->SetHorizScale(dmScale);
    CHostUiCall().View().RedrawMap(false);
    return true;
  }
  if (!group->ResampleThreaded(dm, dm, r.dmWidth, r.dmHeight, dmScale, true)) {
    ReportError("CMainFrame::OnCalcDM_Resize error:\r\n - Resampling failed");
    return false;
  }
  return true;
}

bool OnCalcDmModparams(int) {
  const std::string name = "CalcDM_ModParams_Wizard";
  return RunWizard(
      name, kPaneDesignParams, {}, true,
      [](CWizardDlg& wizard) {
        CWizardPane* pane = nullptr;
        if (!wizard.GetPaneByType(kPaneDesignParams, &pane)) return;
        auto* params = static_cast<CWizardPane_DesignParams*>(pane);
        params->m_derivedMode = true;
        params->m_helpLink = kHelpModParams;
      },
      [&](CWizardDlg&) {
        CProgramBuilder b(name, "OnCalcDmModparams");
        CQuillFunc* regEx = b.Call("Project.proj_RegSettingsEx");
        // The default arguments are dropped so that the settings go in as a single item named
        // "DM". This differs from "Project.proj_RegSettings" above, where "DM" is a string item
        // followed by an unnamed value.
        if (regEx) regEx->GetArgs().DeleteAll();
        b.AddGetVar(regEx ? &regEx->GetArgs() : nullptr, "DM", "Settings.DM", "cannot create function");
        // The result is not looked at here: if this call cannot be added, the builder is marked
        // failed and AddShowMap returns false.
        b.Call("Calc.calc_DM_GenAuxLayers");
        if (!AddShowMap(b, "DM")) return false;
        // Comes after the build, so a program that could not be put together leaves no undo step
        // behind.
        BackupForUndo("DM", "Mod DM params", 1, kShowDM);
        return true;
      });
}

// ---- Heightfield ----

bool OnCalcHF(int) {
  WriteLogStr("OnCalcHF");
  CMapGroup* group = GetMapGroup();
  if (!group) return false;
  std::string algorithm;
  bool generated = false;
  // The algorithm is read only to make sure that one is set; its value is not used in this
  // handler. The test runs first, so an unset algorithm stops the command before the overwrite
  // question.
  if (!ReadAlgorithm(*group, "HF.Algorithm", "No heightfield algorithm has been identified", algorithm) ||
      !MayReplace("HF", "Overwrite existing heightfield?", generated))
    return false;
  // Must stay ahead of the free: a user who declines to save a tiled project keeps the old
  // heightfield.
  if (!RequirePathForMosaic(*group)) return false;
  // The step backs up and frees again; freeing here keeps only the settings.
  if (generated) FreeMap("HF", false);
  return group->RunThreadCalc(kJobGenHF);
}

bool OnCalcHfPomerane(int id) {
  CMapGroup* group = GetMapGroup();
  if (!group) return false;
  bool generated = false;
  if (!MayReplace("HF", "Overwrite existing heightfield?", generated)) return false;
  if (!RequirePathForMosaic(*group)) return false;
  // The backup holds the heightfield as it was, so it comes before the free.
  BackupForUndo("HF", "Gen HF", 0, kShowHF);
  if (generated) FreeMap("HF", false);
  // The job number follows the menu id: ID_CALC_HF_POMERANE16 itself gives an offset of 0, the
  // next id gives 1. The ids and the job numbers must therefore run in the same order without
  // gaps, or a menu item starts the wrong job.
  return group->RunThreadCalc(kJobHF_Pomerane16 + (id - ID_CALC_HF_POMERANE16));
}

bool OnCalcHfInflate(int) {
  CMapGroup* group = GetMapGroup();
  if (!group) return false;
  // No overwrite question here, as inflating works on the heightfield that is there; the backup is
  // what lets the user go back.
  BackupForUndo("HF", "Inflate HF", 0, kShowHF);
  return group->HF_InflateThreaded(1);
}

bool OnCalcClipHF(int) {
  CMapGroup* group = GetMapGroup();
  if (!group) return false;
  float clipAlt = 0.0f, setAlt = 0.0f;
  int clipMode = 0;
  // The dialog fills the three values and comes before the backup, so a cancel leaves no undo
  // step.
  if (!CCommandDialogsCall()->ClipHeightDialog(clipAlt, setAlt, clipMode)) return false;
  BackupForUndo("HF", "Clip HF", 0, kShowHF);
  return group->HF_ClipMapThreaded(clipAlt, setAlt, clipMode);
}

bool OnCalcFilerHF(int id) {
  CMapGroup* group = GetMapGroup();
  CSettingsTree* tree = GetSettingsTree();
  if (!group || !tree) return false;
  // One handler serves two commands. The id picks the presets and units here and the filter itself
  // at the end; an id other than the curvature one means the gradient filter.
  const SFilterKind& kind = GetFilterKind(id == ID_CALC_HF_CURVFILTER);
  // A local copy: a cancelled dialog leaves the presets as they were.
  CVarList local;
  {
    CSettingsTree::CLock lock(*tree);
    if (const CVarList* presets = tree->GetList(kind.presetPath, false)) local.CopyList(presets);
  }
  // Runs on the copy even when no presets were found: the list is then empty and gets its items
  // here, so the dialog has something to show.
  AddMissingFilterItems(local, kind);
  SVarListTreeOptions options;
  options.showTypes = false;
  options.minCx = 300;
  options.minCy = 120;
  if (!CHostUiCall().Dialogs().EditVarListTree(&local, "Filter settings", options)) return false;
  {
    // The edited values become the presets before they are checked, so a value refused below is
    // offered again next time. The lock is taken anew because it was not held while the dialog was
    // open.
    CSettingsTree::CLock lock(*tree);
    if (CVarList* presets = tree->GetList(kind.presetPath, true)) presets->CopyList(&local);
  }
  float threshold = 0.0f;
  int32_t iterations = 0;
  // These lookups go by item name, so the names must match those in the list being edited. If one
  // is missing, the command ends with an error before the backup.
  const CComboSelector* units = local.FindData<CComboSelector>("Threshold units");
  if (!local.GetItemValueA("Slope threshold", VarID_float, &threshold) ||
      !local.GetItemValueA("Max iterations", VarID_int, &iterations) || !units) {
    ReportError("CMainFrame::OnCalcFilerHF error:\r\n - cannot get filter settings");
    return false;
  }
  const std::string options0 = kind.unitOptions;
  // The first of the options separated by '|' is the degrees one: of "a|b" only "a" counts as
  // degrees. Without a '|', find returns npos and substr yields the whole string.
  const bool degrees = units->Selection == options0.substr(0, options0.find('|'));
  float filterThreshold = 0.0f;
  std::string message;
  // Both filters get filterThreshold, the value this check puts out, and not the number the user
  // typed in the chosen unit.
  if (!CheckFilterValues(threshold, degrees, iterations, filterThreshold, message)) {
    ShowNotification(message, MB_ICONINFORMATION);
    return false;
  }
  BackupForUndo("HF", "Filter HF", 0, kShowHF);
  return id == ID_CALC_HF_CURVFILTER ? group->HF_CurvFilterThreaded(filterThreshold, iterations)
                                     : group->HF_GradFilterThreaded(filterThreshold, iterations);
}

bool OnCalcHfResize(int) {
  CMapGroup* group = GetMapGroup();
  CMapWrap* hf = FindMap("HF");
  if (!group || !hf) return false;
  const int width = hf->GetWidth(), height = hf->GetHeight();
  // Starts at the current size, so the dialog is handed usable values. The map is not touched
  // until the dialog has been accepted.
  int newWidth = width, newHeight = height;
  if (!CCommandDialogsCall()->ResizeMapDialog(width, height, newWidth, newHeight)) return false;
  BackupForUndo("HF", "Resize HF", 0, "view.ShowMap \"HF\"\nproject.FixMapScales\nproject.FixWrapFlags");
  // The heightfield is both source and target, so the old data is gone after a success; the backup
  // must come first.
  if (!group->ResampleThreaded(hf, hf, newWidth, newHeight, -1.0f, true)) {
    ReportError("CMainFrame::OnCalcHfResize error:\r\n - Resampling failed");
    return false;
  }
  return true;
}

bool OnCalcHF_SetVertScale(int) {
  // The try block spans the whole handler, the dialog and the start of the job included; an
  // exception ends as a reported error and a false result and does not reach the command's caller.
  try {
    CMapGroup* group = GetMapGroup();
    if (!group || !FindMap("HF")) return false;
    float minAlt = 0.0f, maxAlt = 0.0f;
    if (!CCommandDialogsCall()->SetVertScaleHFDialog(minAlt, maxAlt)) return false;
    BackupForUndo("HF", "Set HF vert. scale", 0, kShowHF);
    return group->HF_ClampMapThreaded(minAlt, maxAlt);
  } catch (...) {
    ReportError("CMainFrame::OnOptionsSetvertscale exception");
    return false;
  }
}

bool OnCalcHF_SetHorizScale(int) {
  CMapGroup* group = GetMapGroup();
  CMapWrap* hf = FindMap("HF");
  if (!group || !hf) return false;
  // Used as it stands when there is no application object to ask for a stored width.
  int width = 310;
  if (CVornApp* app = GetVornApp())
    app->GetWndSetting(kDialogWndClass, MainWindowDPI(), "SetHorizScale.cx", VarID_int, &width, false, false);
  std::string text = FormatScaleText(hf->GetHorizScale());
  if (!CHostUiCall().Dialogs().PromptText("Enter horizontal scale of heightfield",
                                          "Please enter the desired grid-spacing (m).", width, text))
    return false;
  std::string cleaned;
  // The number is parsed from the cleaned text and not from the raw input, so text that is refused
  // never reaches ParseScaleText.
  if (!CleanScaleText(text, cleaned)) {
    ShowMessageBox("Scale is not a valid number", MB_ICONERROR);
    return false;
  }
  const float scale = ParseScaleText(cleaned);
  // Written as a negated comparison so that NaN is refused too: "scale <= 0" is false for NaN and
  // would let it pass.
  if (!(scale > 0.0f)) {
    ShowMessageBox("Invalid scale entered:\nScale must be greater than 0", MB_ICONWARNING);
    return false;
  }
  BackupForUndo("HF", "Gen HF", 1, kShowHF);
  // The same scale goes to the map, the group and the setting so that the three agree.
  // FixMapScales and FixGeorefExtents come after that, when the new value is in place.
  hf->SetHorizScale(scale);
  group->SetCurHorizScaleHF(scale);
  group->SetSetting("HF.HorizScale", scale);
  group->FixMapScales();
  group->FixGeorefExtents();
  hf->SetMapFlag(MAPFLAG_IsModified, true);
  CHostUiCall().View().RedrawMap(false);
  return true;
}

// ---- Water and derived maps ----

bool OnCalcAutocomplete(int) { return RunWizard("AutomationWizard", kPaneAutomation, {}); }

bool OnCalcFloodWizard(int) { return RunWizard("WaterFloodWizard", kPaneWaterFlood, {}); }

bool OnCalcFloodWaterTable(int) {
  // Unlike the flood wizard above, this one adds a final step for the backup. It names both "WM"
  // and "WS", so that one undo step covers the two maps.
  return RunWizard("WaterTableWizard", kPaneWaterTable, {}, true, {}, [](CWizardDlg&) {
    BackupForUndo("WM|WS", "Flood water table", 1, kShowWM);
    return true;
  });
}

// The questions of the light and texture maps only decide whether the
// wizard opens: its program replaces the map.
bool OnCalcLM(int) {
  if (!AskOverwrite("LM", "Overwrite existing light map?")) return false;
  return RunWizard("LightMapWizard", kPaneLightMap, {kPaneLightMap2});
}

bool OnCalcTX(int) {
  if (!AskOverwrite("TX", "Overwrite existing texture map?")) return false;
  return RunWizard("TextureWizard", kPaneTexture, {});
}

bool OnCalcAlpha(int) {
  CMapGroup* group = GetMapGroup();
  if (!group) return false;
  bool recalculated = false;
  {
    // The lock is held for the lookup only and taken again for the delete, so the question is not
    // asked while other threads wait for the group.
    std::lock_guard lock(group->GetGroupLock());
    CVar* texList = nullptr;
    recalculated = group->GetGroupVarList()->GetItemA("Alpha.TexList", &texList) && texList;
  }
  // Asked only when a texture list exists. "No" keeps the present layers and still goes on to the
  // wizard; "Yes" first deletes the whole "Alpha" item, not just its list.
  if (recalculated &&
      ShowMessageBox("Do you want to re-calculate the alpha layers?", MB_ICONQUESTION | MB_YESNO) == IDYES) {
    std::lock_guard lock(group->GetGroupLock());
    group->GetGroupVarList()->DeleteItemA("Alpha");
  }
  return RunWizard("SplatWizard", kPaneAlpha1, {kPaneAlpha2});
}

bool OnCalcFlood(int id) {
  CMapGroup* group = GetMapGroup();
  if (!group) return false;
  // Two commands share this handler; an id other than the sea one floods the lakes.
  const bool sea = id == ID_CALC_FLOOD_SEA;
  BackupForUndo("WM", sea ? "Flood sea" : "Flood lakes", 1, kShowWM);
  return group->RunThreadCalc(sea ? kJobFloodSea : kJobFloodLakes);
}

bool OnCalcClearWT(int) {
  CMapGroup* group = GetMapGroup();
  if (!group || !CHostUiCall().View().HasView()) return false;
  // The "WaterTable" flag changes only the wording. A table not known to be flooded can still be
  // cleared, after a question that says so.
  const char* question = group->GetOpFlag("WaterTable")
                             ? "Do you really want to clear the water table?"
                             : "As far as Vorn knows, the water table hasn't been flooded yet.\r\n"
                               "Do you want to clear it anyway?";
  if (ShowMessageBox(question, MB_ICONQUESTION | MB_YESNO) != IDYES) return false;
  BackupForUndo("WM", "Clear wtable", 0, kShowWM);
  const bool cleared = ClearWaterTable(*group);
  CHostUiCall ui;
  // Redraws only when the water map is the one on view. The result of the clearing is kept and
  // returned after that, so a failure still reaches the caller.
  if (ui.View().IsActiveMap("WM")) ui.View().RedrawMap(true);
  return cleared;
}

bool OnCalcClearWS(int) {
  if (!FindMap("WS")) return false;
  if (ShowMessageBox("Do you really want to clear the water salinity map?", MB_ICONQUESTION | MB_YESNO) != IDYES)
    return false;
  BackupForUndo("WS", "Clear salin.", 0, "view.ShowMap \"WS\"");
  FreeMap("WS", true);
  // Set after the free, so that the cleared map no longer counts as saved.
  SetMapFlag("WS", MAPFLAG_IsSaved, false);
  return true;
}

bool OnCalcTN(int) {
  CMapGroup* group = GetMapGroup();
  if (!group) return false;
  bool generated = false;
  // Asks first and frees only on consent. With no map generated, generated is false and the free
  // is skipped.
  if (!MayReplace("TN", "Overwrite existing terrain normals?", generated)) return false;
  if (generated) FreeMap("TN", false);
  return group->RunThreadCalc(kJobGenTN);
}

bool OnCalcAM(int) {
  CMapGroup* group = GetMapGroup();
  if (!group || !FindMap("AM")) return false;
  bool generated = false;
  if (!MayReplace("AM", "Overwrite existing attributes map?", generated)) return false;
  // Every way to stop comes before the old map is freed.
  CVornApp* app = GetVornApp();
  // Without an installed climate there is nothing to choose from, so the command stops before the
  // dialog and before the old map is freed.
  if (!app || app->GetClimateCount() == 0) {
    ShowNotification("Calculation aborted: no climates found", MB_ICONERROR);
    return false;
  }
  CMapWrap* dm = FindMap("DM");
  if (!dm) return false;
  // The dialog opens when the project has no climate or the design map is not initialised;
  // otherwise the project's own climates are used.
  if (group->GetClimateCount() < 1 || !dm->IsInit()) {
    int index = 0;
    if (!CCommandDialogsCall()->SelectClimateDialog(index)) return false;
    // The old climates go first, so the chosen one is the only one in the project.
    group->ClearClimates();
    group->AddClimate(index);
    CClimate* climate = nullptr;
    // The index is tested against the application's list before it is used. If no climate is found
    // for it, "AM.Climate" keeps its old value and the job still starts.
    if (index >= 0 && index < app->GetClimateCount() && app->GetClimate(index, &climate) && climate)
      group->SetSetting("AM.Climate", climate->m_Name);
  }
  if (generated) FreeMap("AM", false);
  return group->RunThreadCalc(kJobGenAM);
}

bool OnCalcAlphaExpress(int) {
  CQevFunc* func = nullptr;
  // Looked up by name at each call, so the command simply returns false when no such function is
  // registered.
  if (!CQevRegistry::GetQevFunc("Glenmire.ExtAlphaExpress_UI", &func) || !func) return false;
  return func->CallFunction(nullptr, nullptr);
}

bool OnCalcMaskgen(int) {
  CMapGroup* group = GetMapGroup();
  CSettingsTree* tree = GetSettingsTree();
  if (!group || !tree) return false;
  // The masks are copied out: the tree's lock is not held over the dialog.
  std::vector<std::unique_ptr<CMaskGen>> masks;
  bool haveList = false;
  {
    CSettingsTree::CLock lock(*tree);
    if (const CVarList* list = tree->GetList("Masks", false)) {
      // Tells a missing list from an empty one: the first is reported as an error, the second only
      // gets a notice.
      haveList = true;
      for (const CVar* item : *list) {
        auto copy = std::make_unique<CMaskGen>();
        const CMaskGen* mask = item->As<CMaskGen>();
        // An item that is not a mask still adds a default CMaskGen, so there is one entry for each
        // item of the list.
        if (mask) mask->CopyTo(copy.get());
        masks.push_back(std::move(copy));
      }
    }
  }
  if (!haveList) {
    ReportError("CMainFrame::OnCalcMaskgen error:\r\n - cannot get mask list");
    return false;
  }
  if (masks.empty()) {
    ShowNotification("No masks are installed!", MB_ICONINFORMATION);
    return false;
  }
  std::vector<std::string> rows;
  // Rows are made in the order of masks, so selected[j] speaks for masks[j]; FillMaskGenList
  // relies on this pairing.
  for (const auto& mask : masks) rows.push_back(StripExt(mask->m_Name));
  std::vector<bool> selected(rows.size(), true);
  SRowPick how;
  how.multiple = how.sorted = true;
  const bool ok = PickRowsSized("Select masks", rows, how, selected, "MaskPick");
  if (!ok) return false;

  // The job gets no arguments: the choice reaches it through "MaskGenList" in the group's list, so
  // this must succeed before the job starts.
  if (!FillMaskGenList(*group, masks, selected)) return false;
  return group->RunThreadCalc(kJobMaskGenList);
}

}  // namespace vorn
