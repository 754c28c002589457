/*
 * Lets the user edit a private copy of the "Formats" list and then applies that copy to the
 * project's maps and the settings tree. MakeWorkingCopy fills m_formats, MarkCurrent moves the
 * Active or Default mark within it, and TakeFormats hands it over. m_current points into the copy,
 * so whatever deletes or gives away the copy clears that pointer too. OnFilePreferences drives the
 * second half: it gets the edited copy from the dialog, passes it to ApplyFormatChanges and offers
 * to save the maps that need writing again.
 */
#include "app/commands/FileFormatOptions.h"
#include "app/commands/CommandDialogs.h"

#include "app/VornApp.h"
#include "app/commands/CommandRouter.h"
#include "app/commands/ProjectCommands.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"

namespace vorn {

namespace {

// Accepts null and items of any type, so callers can pass whatever is selected. The type is
// checked before the data is read.
const CFileConfig* FormatOf(const CVar* item) {
  return item && item->IsType(VarID_FileConfig) ? item->As<CFileConfig>() : nullptr;
}

}  // namespace

SFormatButtons FormatButtonsFor(const CVar* item) {
  SFormatButtons b;
  const CFileConfig* format = FormatOf(item);
  if (!format) return b;
  b.use = b.makeDefault = format->HasFlag(FFF_NATIVE);
  CVarList* options = nullptr;
  // An option list that exists but is empty leaves the button off, as there would be nothing to
  // edit.
  b.options = format->GetOptionList(&options) && options->GetCount() > 0;
  return b;
}

std::string FormatDescriptionFor(const CVar* item) {
  const CFileConfig* format = FormatOf(item);
  return format ? format->GetSummaryText() : kNoFormatSelectedText;
}

std::string GetFormatsHelpTarget() {
  CSettingsTree* tree = GetSettingsTree();
  std::string target;
  // Without a tree there is nowhere to store the default, so it is only returned.
  if (!tree) return kFormatsHelpDefault;
  if (tree->GetPathSetting(kFormatsHelpSetting, target) && !target.empty()) return target;
  target = kFormatsHelpDefault;
  // Writing the default back creates the setting, or fills it when it was empty, at
  // "Paths.Vorn.User-guide.Formats", the place GetPathSetting reads under the shorter name.
  tree->SetAppValue(StrFormat("Paths.%s", kFormatsHelpSetting).c_str(), VarID_string, &target);
  return target;
}

// Both are defined here because the header only declares CVar, and the unique_ptr member needs the
// complete type to delete it.
CFileFormatOptions::CFileFormatOptions() = default;
CFileFormatOptions::~CFileFormatOptions() = default;

bool CFileFormatOptions::MakeWorkingCopy() {
  // The old copy goes first, so a failure below leaves the object empty rather than with stale
  // formats.
  FreeFormats();
  auto copy = std::make_unique<CVar>();
  const char* failure = nullptr;
  if (CSettingsTree* tree = GetSettingsTree()) {
    // The lock spans the lookup and the copying, so the list cannot change between them. The
    // failure text is only noted here and reported after the lock is released.
    CSettingsTree::CLock lock(*tree);
    CVar* live = tree->AppVarList.Find("Formats");
    if (!live)
      failure = "CFileFormatOptions_dlg::OnInitDialog error\n - Could not get 'Formats' list";
    else if (!live->CopyTo(copy.get()))
      failure = "CFileFormatOptions_dlg::OnInitDialog error\n - Could not copy 'Formats' variable";
  } else {
    failure = "CFileFormatOptions_dlg::OnInitDialog error\n - Could not get 'Formats' list";
  }
  if (!failure && !copy->As<CVarList>())
    failure = "CFileFormatOptions_dlg::OnInitDialog error\n - Could not access data member formats variable";
  if (failure) {
    ReportError(failure);
    return false;
  }
  // The member is set only once the copy has proved readable as a list, so a non-null m_formats
  // can be used as one.
  m_formats = std::move(copy);
  return true;
}

CVarList* CFileFormatOptions::GetFormatsList() const { return m_formats ? m_formats->As<CVarList>() : nullptr; }

CVarList* CFileFormatOptions::GetCurrentOptions() const {
  CVarList* options = nullptr;
  // When the options button applies, FormatButtonsFor has already found a format with data in
  // m_current, which is why it is used here without another check.
  if (!GetButtons().options || !m_current->As<CFileConfig>()->GetOptionList(&options)) return nullptr;
  return options;
}

bool CFileFormatOptions::SelectCurrent() { return MarkCurrent(true); }
bool CFileFormatOptions::DefaultCurrent() { return MarkCurrent(false); }

// Does the work for both marks. No current format returns false silently, as there is nothing to
// mark; a broken parent or sibling is reported.
bool CFileFormatOptions::MarkCurrent(bool active) {
  if (!m_current || !m_current->IsType(VarID_FileConfig)) return false;
  const char* fn = active ? "CFileFormatOptions_dlg::SelectCurrent" : "CFileFormatOptions_dlg::DefaultCurrent";
  auto fail = [fn](const char* reason) {
    ReportErrorF("%s error\n - %s", fn, reason);
    return false;
  };
  CFileConfig* format = m_current->As<CFileConfig>();
  if (!format) return fail("Cannot get config data");
  // The parent list sets the scope: only formats beside the current one lose their mark, and other
  // lists keep theirs.
  CVar* parent = m_current->GetParentVar();
  if (!parent) return fail("Cannot get current var parent");
  if (!parent->IsType(VarID_varlist)) return fail("Incorrect parent type");
  CVarList* list = parent->As<CVarList>();
  if (!list) return fail("Null data handle for type CVarList");
  if (!format->HasFlag(FFF_NATIVE)) {
    ShowNotification(kNotNativeFormatText, MB_ICONEXCLAMATION);
    return false;
  }
  // Every item is read before any flag moves, so that a failure leaves the
  // list with its one marked format.
  std::vector<CFileConfig*> formats;
  for (int i = 0; i < list->GetCount(); ++i) {
    CVar* item = nullptr;
    if (!list->GetItemI(i, &item) || !item) return fail("Invalid tab index");
    CFileConfig* other = item->IsType(VarID_FileConfig) ? item->As<CFileConfig>() : nullptr;
    if (!other) return fail("cannot access data in last page var (part 2)");
    formats.push_back(other);
  }
  // A pointer to member selects the flag once, so the same two steps serve Active and Default.
  bool CFileConfig::*flag = active ? &CFileConfig::Active : &CFileConfig::Default;
  // Clearing must come before setting, because the current format is itself among the formats
  // collected.
  for (CFileConfig* other : formats) other->*flag = false;
  format->*flag = true;
  return true;
}

void CFileFormatOptions::CloseActivePane() {
  if (m_current && m_current->IsType(VarID_FileConfig) && !m_current->As<CFileConfig>())
    ReportError(" CFileFormatOptions_dlg::CloseActivePane error\r\n - cannot access data in page var");
  m_current = nullptr;
}

void CFileFormatOptions::FreeFormats() {
  // Cleared before the copy is deleted, so that m_current does not point at a freed item.
  m_current = nullptr;
  m_formats.reset();
}

std::unique_ptr<CVar> CFileFormatOptions::TakeFormats() {
  // The current item leaves with the copy, and its new owner may delete it at any time.
  m_current = nullptr;
  return std::move(m_formats);
}

std::vector<std::string> ApplyFormatChanges(IFileCmdProject& project, const CVar& formats) {
  std::vector<std::string> affected;
  const CVarList* copy = formats.As<CVarList>();
  // "Project maps" holds one list of offered formats for each map, found by the map's long name,
  // whereas the map list is searched by the short one.
  const CVarList* offeredByMap = copy ? copy->FindData<CVarList>("Project maps") : nullptr;
  CVarList* maps = nullptr;
  if (offeredByMap && GetMapList(&maps) && maps) {
    // The names first: a load below works on the map list.
    std::vector<std::string> names;
    for (const CVar* item : *maps)
      if (item->As<CMapWrap>()) names.push_back(item->GetName());
    for (const std::string& name : names) {
      CMapWrap* map = nullptr;
      std::string longName;
      if (!GetMap(name, &map) || !map || !GetMapLongName(name, longName)) continue;
      // Clearing this flag is how a map is marked for writing again, so maps that already lack it
      // need nothing here.
      if (!map->GetMapFlag(MAPFLAG_IsSaved)) continue;
      const CVarList* offered = offeredByMap->FindData<CVarList>(longName);
      if (!offered) continue;
      const CVar* chosen = nullptr;
      for (const CVar* item : *offered)
        if (const CFileConfig* f = FormatOf(item); f && f->Active) {
          chosen = item;
          break;
        }
      // A map whose offered list has no active format keeps the one it has.
      if (!chosen) continue;
      if (FormatOf(chosen)->IsSameAs(FormatOf(GetActiveFormat(name.c_str(), 0)))) continue;
      if (map->GetMapFlag(MAPFLAG_IsMosaic)) {
        // A mosaic converts its tiles now; it has nothing left to save.
        map->SetFormat(chosen);
        // Skipping the rest keeps the mosaic's saved flag and leaves it out of the returned names.
        continue;
      }
      // A flat map is written again in its new format: its data must be in
      // memory for that.
      if (!map->GetMapFlag(MAPFLAG_IsReady) && !project.AutoLoadMap(name)) {
        // The failed load took the map's saved flag; without it the next
        // save would drop the map's file from the project. It keeps its
        // file and its old format.
        if (GetMap(name, &map) && map) map->SetMapFlag(MAPFLAG_IsSaved, true);
        ReportErrorF("OnFilePreferences error\r\n - cannot load '%s' to save it in its new format", longName.c_str());
        continue;
      }
      // The map is looked up again because AutoLoadMap may have worked on the map list since the
      // pointer was fetched.
      if (GetMap(name, &map) && map) map->SetMapFlag(MAPFLAG_IsSaved, false);
      affected.push_back(longName);
    }
  }

  CSettingsTree* tree = GetSettingsTree();
  // Two flags keep the failures apart: found stays false without a usable live list, replaced when
  // copying into it fails. The settings file is written only when both are true.
  bool replaced = false, found = false;
  if (tree && copy) {
    CSettingsTree::CLock lock(*tree);
    CVar* live = tree->AppVarList.Find("Formats");
    if (CVarList* list = live ? live->As<CVarList>() : nullptr) {
      found = true;
      replaced = list->CopyList(copy);
    }
  }
  if (!found) {
    ReportError("OnOptionsFiletypes error\r\n - Cannot get app var list");
  } else if (!replaced) {
    ReportError("OnOptionsFiletypes error\r\n - Cannot copy the formats");
  } else if (CVornApp* app = GetVornApp()) {
    app->SaveFormatsIni();
  }
  return affected;
}

bool OnFilePreferences(IFileCmdProject* project) {
  LogCommandEntry("OnFilePreferences");
  if (!project) return false;
  std::unique_ptr<CVar> formats;
  if (!CCommandDialogsCall()->EditFileFormats(formats)) return false;
  // The dialog was accepted but handed over no copy, so there is nothing to apply.
  if (!formats) {
    ReportError("OnOptionsFiletypes error\r\n - Cannot get app var list");
    return false;
  }
  const std::vector<std::string> affected = ApplyFormatChanges(*project, *formats);
  formats.reset();
  if (affected.empty()) return true;
  // The names one per line under the first line.
  std::string text = "The following maps have been affected by these changes:\r\n";
  // The break goes before each name but the first: "A" and "B" give "A\r\nB", and the text that
  // follows adds its own blank line.
  for (size_t i = 0; i < affected.size(); ++i) text += (i ? "\r\n" : "") + affected[i];
  text += "\r\n\r\nDo you wish to re-save these maps in the new formats right now?";
  // Answering No still counts as success. The flat maps remain without their saved flag, so they
  // are still marked for writing.
  if (QueryUser(text, MB_YESNO | MB_ICONQUESTION, IDYES) == IDYES) return OnFileSave(project);
  return true;
}

}  // namespace vorn
