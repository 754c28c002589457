/*
 * Answers the panes' questions about project settings, map states, the wizard's other panes and
 * the "AutoCalc" list. Each helper looks its object up afresh and keeps no state. A missing group,
 * map, wizard or block becomes false or null without an error report, so callers must test the
 * result.
 */
#include "wizard/WizardPaneUtil.h"

#include "core/hostui/HostUi.h"
#include "extensions/quill/QuillEngine.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "wizard/WizardDlg.h"

namespace vorn {

template <class T>
bool ReadProjSetting(const char* name, T& out) {
  CMapGroup* group = GetMapGroup();
  // The stored type must match T exactly: a float setting asked for as int32_t returns false and
  // leaves out as the caller set it.
  if (!group || !group->GroupSettingExists(name) || group->GetSettingType(name) != VarTypeOf<T>::value) return false;
  return group->GetSetting(name, out);
}
// The template's body is visible only here, so a further type needs its own line below or callers
// fail to link.
template bool ReadProjSetting<bool>(const char*, bool&);
template bool ReadProjSetting<int32_t>(const char*, int32_t&);
template bool ReadProjSetting<float>(const char*, float&);
template bool ReadProjSetting<std::string>(const char*, std::string&);
template bool ReadProjSetting<ColourRGB>(const char*, ColourRGB&);
template bool ReadProjSetting<Vector3f>(const char*, Vector3f&);

bool IsMapInit(const char* name) {
  CMapWrap* map = nullptr;
  return GetMap(name, &map) && map && map->IsInit();
}

bool IsMapUsable(const char* name, bool needReady) {
  CMapWrap* map = nullptr;
  if (!GetMap(name, &map) || !map) return false;
  if (needReady ? !map->GetMapFlag(MAPFLAG_IsReady) : !map->IsInit()) return false;
  return !map->GetMapFlag(MAPFLAG_IsInvalid);
}

bool WizardHasPane(const CWizardPane& pane, int type) {
  CWizardDlg* wizard = nullptr;
  // Index 0 is a valid position, hence >= 0.
  return pane.GetWizard(&wizard) && wizard->FindPaneByType(type) >= 0;
}

CVarList* GetAutoCalc(const CWizardPane& pane, bool create) {
  CQuillBlock* main = nullptr;
  if (!pane.GetMainBlock(&main)) return nullptr;
  if (!create) return main->FindData<CVarList>("AutoCalc");
  CVar* var = nullptr;
  return main->GetOrCreateEx(VarID_varlist, "AutoCalc", &var) && var ? var->As<CVarList>() : nullptr;
}

void ShowGuidePage(int page) { CHostUiCall().Shell().ShowWthru(page); }

}  // namespace vorn
