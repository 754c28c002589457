// The UI side of the manual flood (the request list and job 304) and job 9,
// the whole generation chain, which runs the steps of the other jobs
// through the calculation thread's job table.
#include <cstdint>
#include <string>

#include "core/Report.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "project/resources/Climate.h"
#include "project/resources/ResourceLibrary.h"

namespace vorn {

// Stores the request first and starts the job only when it was stored completely; a failure is
// reported in the setter and nothing runs.
void CMapGroup::WM_FloodManual(int32_t seedX, int32_t seedY, float level, int32_t minArea, int32_t maxArea,
                               uint8_t waterType, uint8_t testMode, uint8_t failType, bool updateView) {
  WriteLogStr("Flooding water body (manual)");
  if (WM_SetManualFloodRequest(seedX, seedY, level, minArea, maxArea, waterType, testMode, failType, updateView))
    RunThreadCalc(kJobManualFlood);
}

// Writes the arguments as nine typed items into the list Temp.ManualFlood. The group lock is held
// from the deletion of the old list to the last item, so a reader that takes the same lock never
// meets a half-filled request.
bool CMapGroup::WM_SetManualFloodRequest(int32_t seedX, int32_t seedY, float level, int32_t minArea, int32_t maxArea,
                                         uint8_t waterType, uint8_t testMode, uint8_t failType, bool updateView) {
  {
    std::lock_guard lock(m_groupLock);
    CVar* temp = nullptr;
    CVarList* tempList = nullptr;
    if (!m_groupList.GetOrCreate(VarID_varlist, "Temp", &temp) || !temp || !(tempList = temp->As<CVarList>())) {
      ReportError("CMapGroup::WM_FloodManual error:\r\nCan neither retrieve nor create 'Temp' list");
      return false;
    }
    // The old request goes first, so no value of an earlier flood can remain in the new list.
    tempList->DeleteItemA("ManualFlood");
    CVar* req = nullptr;
    CVarList* list = nullptr;
    if (!tempList->Create(VarID_varlist, "ManualFlood", &req) || !req || !(list = req->As<CVarList>())) {
      ReportError("CMapGroup::WM_FloodManual error:\r\nCannot create 'ManualFlood' list");
      return false;
    }
    // The void pointer drops the C++ type, so the type id in each row must match the variable it
    // points to: VarID_int with int32_t, VarID_byte with uint8_t.
    struct SItem {
      const char* name;
      VarTypeID type;
      const void* value;
    };
    const SItem items[] = {{"i", VarID_int, &seedX},
                           {"j", VarID_int, &seedY},
                           {"WaterLevel", VarID_float, &level},
                           {"MinArea", VarID_int, &minArea},
                           {"MaxArea", VarID_int, &maxArea},
                           {"WaterType", VarID_byte, &waterType},
                           {"TestMode", VarID_byte, &testMode},
                           {"FailTestType", VarID_byte, &failType},
                           {"UpdateView", VarID_bool, &updateView}};
    for (const SItem& item : items) {
      // Stopping here leaves the list partly filled; the false result is what keeps WM_FloodManual
      // from starting the job on it.
      if (!list->AddValue(item.type, item.name, item.value)) {
        ReportErrorF("CMapGroup::WM_FloodManual error:\r\nCannot create '%s' in 'ManualFlood' list", item.name);
        return false;
      }
    }
  }
  return true;
}

namespace {

// The steps of job 9 in their fixed order.
struct SAutoStep {
  const char* item;  // in the AutoCalc list
  int32_t job;
  const char* step;  // for the failure message
  const char* map;   // shown after it
};
// The row order is the run order, whatever order the request lists its items in. A request with
// GenTX and GenHF runs HF first, then TX, and TX is the map shown at the end.
constexpr SAutoStep kAutoSteps[] = {
    {"GenDM", kJobGenDM, "DM_GenMap", "DM"},         {"GenHF", kJobGenHF, "HF_GenMap", "HF"},
    {"FloodAll", kJobFloodAll, "WM_FloodAll", "WM"}, {"GenAM", kJobGenAM, "AM_GenMap", "AM"},
    {"GenTN", kJobGenTN, "TN_GenMap", "TN"},         {"GenLM", kJobGenLM, "LM_GenMap", "LM"},
    {"GenTX", kJobGenTX, "TX_GenMap", "TX"},
};

// Before the attributes map: a project without climates gets the one the
// settings name ("Temperate" unless they say otherwise), else the first.
bool EnsureClimate(CMapGroup& group) {
  if (group.GetClimateCount() > 0) return true;
  CResourceLibrary* lib = GetResourceLibrary();
  if (!lib || lib->GetClimateCount() == 0) {
    ReportError("AutoComplete error:\r\n - No climates found");
    return false;
  }
  // The name is looked up in the project's AM.Climate, then in the application preset. If the
  // preset is missing too, the current name is written there.
  std::string name = "Temperate";
  if (!group.GetSetting("AM.Climate", name)) {
    CSettingsTree* tree = GetSettingsTree();
    if (tree && !tree->GetAppValueT("Presets.Wizards.AM.Default.Climate", name))
      tree->SetAppValueT("Presets.Wizards.AM.Default.Climate", name);
  }
  // When the named climate cannot be added, the entry at index 0 is added instead, and its own
  // name replaces the one looked up, so that AM.Climate below records the climate the project
  // really got.
  if (!group.AddClimate(name.c_str())) {
    if (!group.AddClimate(0)) {
      ReportError("AutoComplete error:\r\n - call to AddClimate failed");
      return false;
    }
    CClimate* first = nullptr;
    if (!lib->GetClimate(0, &first) || !first) {
      ReportError("AutoComplete error:\r\n - cannot access 1st climate");
      return false;
    }
    name = first->m_Name;
  }
  group.SetSetting("AM.Climate", name);
  return true;
}

}  // namespace

// Checks the maps and the project path, takes the request out of the settings, then runs the
// requested steps one after another. A refusal in the first two checks comes before the request is
// touched, so it stays in place for another try.
bool CMapGroup::AutoComplete() {
  WriteLogStr("Running AutoComplete");
  static const char* const kMaps[] = {"DM", "HF", "WM", "AM", "TN", "LM", "TX"};
  for (const char* name : kMaps) {
    CMapWrap* map = nullptr;
    if (!GetMap(name, &map)) return false;
  }
  // Without a project path, one mosaic flag that is set among these five is enough to ask for a
  // saved project before any step runs.
  if (!HasProjectPath()) {
    bool mosaic = false;
    for (const char* flag : {"HF.MosaicFlag", "AM.MosaicFlag", "TN.MosaicFlag", "LM.MosaicFlag", "TX.MosaicFlag"}) {
      bool on = false;
      if (GetSetting(flag, on) && on) mosaic = true;
    }
    if (mosaic && !RequireSavedProject()) return false;
  }
  // A request runs once: the list is taken out of the settings.
  CVarList request;
  {
    // The lock covers only the copy and the emptying; the steps below work from the local copy,
    // with this lock released.
    std::lock_guard lock(m_groupLock);
    CVar* var = nullptr;
    CVarList* list =
        m_settings && m_settings->GetItemA("temp-no-save.AutoCalc", &var) && var ? var->As<CVarList>() : nullptr;
    if (!list) {
      ReportError("AutoComplete error:\r\n - cannot get AutoCalc settings");
      return false;
    }
    request.CopyList(list);
    list->DeleteAll();
  }
  DelGroupSetting("temp-no-save.AutoCalc");

  const char* shown = nullptr;
  for (const SAutoStep& step : kAutoSteps) {
    // Only the presence of an item counts; its value is not read.
    if (request.FindItemA(step.item) < 0) continue;
    // Checked right before the AM step and only when that step was requested, so other runs do not
    // add a climate to the project.
    if (step.job == kJobGenAM && !EnsureClimate(*this)) return false;
    // A step of a subsystem missing from the program fails in the dispatch.
    if (!RunCalc(step.job)) {
      // The first failure ends the chain: earlier steps keep their results, later ones do not run,
      // and there is no beep or switch of map. The request is already gone, so another run needs a
      // new one.
      ReportErrorF("CMapGroup::AutoComplete error:\r\n - %s failed", step.step);
      return false;
    }
    // Ends up as the map of the last step that ran: DM then HF leaves "HF". It stays null when no
    // step was requested, and the run then succeeds without switching the view.
    shown = step.map;
  }
  bool beep = false;
  if (CSettingsTree* tree = GetSettingsTree()) {
    // A missing setting is written back with the default, false.
    if (!tree->GetAppValueT("Local.Calc.AutoComplete.BeepWhenDone", beep))
      tree->SetAppValueT("Local.Calc.AutoComplete.BeepWhenDone", beep);
  }
  CHostUiCall ui;
  if (beep) ui.Shell().InfoBeep();
  if (shown && ui.View().HasView()) ui.View().ShowMap(shown, true, false);
  return true;
}

}  // namespace vorn
