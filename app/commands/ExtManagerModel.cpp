/*
 * Reads and changes the installed plug-in list in the settings tree and works out how the window
 * presents it. List access goes through WithDllList, which holds the tree's lock only while its
 * callback runs; names and flags are copied out so that reports, questions and calls into the
 * extension manager come after the lock is released. A selection is an index into that list, and
 * the entries of ReadExtEntries keep the same indexes. Operations that succeed set m_changed,
 * while RunExtensionManager relies on the result of showDialog to decide whether to ask for a
 * restart.
 */
#include "app/commands/ExtManagerModel.h"

#include "app/VornApp.h"
#include "app/commands/CommandRouter.h"
#include "core/FileUtils.h"
#include "core/FindFiles.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "extensions/ExtManager.h"
#include "platform/MsgBox.h"

namespace vorn {

namespace {

constexpr int kDialogClass = 2;
constexpr const char* kDllInfoPath = "Extensions.DllInfo";

// The read's own result is ignored: value starts as the fallback and keeps it when nothing is
// written there. ToggleEnable does not use this helper, because it must tell a missing flag from a
// set one.
bool ReadFlag(const CVarList& entry, const char* name, bool fallback) {
  bool value = fallback;
  entry.GetItemValueA(name, VarID_bool, &value);
  return value;
}

// Runs fn on the installed list under the tree's lock; false without one.
template <typename Fn>
bool WithDllList(Fn&& fn) {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return false;
  // The lock is taken before the lookup and held until fn returns, so fn must copy out what it
  // needs and keep no pointer into the list.
  CSettingsTree::CLock lock(*tree);
  CVarList* list = tree->AppVarList.FindData<CVarList>(kDllInfoPath);
  if (!list) return false;
  fn(*list);
  return true;
}

// Returns a copy that stays valid after the lock is released. A missing list or an index out of
// range gives an empty string, which Remove treats as a failure.
std::string NameAt(int sel) {
  std::string name;
  WithDllList([&](CVarList& list) {
    if (sel >= 0 && sel < list.GetCount()) name = list.At(sel)->GetName();
  });
  return name;
}

}  // namespace

std::vector<SExtEntry> ReadExtEntries() {
  std::vector<SExtEntry> out;
  WithDllList([&](CVarList& list) {
    for (const CVar* item : list) {
      SExtEntry e;
      e.name = item->GetName();
      if (const CVarList* entry = item->As<CVarList>()) {
        e.enabled = ReadFlag(*entry, "EnableFlag", true);
        e.global = ReadFlag(*entry, "GlobalFlag", false);
      } else {
        // The entry is still added, so that positions in the result match positions in the list;
        // skipping it would make later selections point at the wrong plug-in.
        e.isList = false;
      }
      out.push_back(std::move(e));
    }
  });
  return out;
}

std::string ExtEntryText(const SExtEntry& e) {
  std::string marks;
  if (e.global) marks = "global";
  if (!e.enabled) marks += marks.empty() ? "disabled" : ", disabled";
  return marks.empty() ? e.name : StrFormat("%s (%s)", e.name.c_str(), marks.c_str());
}

SExtButtons ExtButtonStates(const std::vector<SExtEntry>& entries, int sel) {
  SExtButtons b;
  const int n = static_cast<int>(entries.size());
  // The range is tested before the entry is indexed, so -1 or a stale selection simply leaves the
  // four buttons off.
  const bool valid = sel >= 0 && sel < n && entries[size_t(sel)].isList;
  b.enable = b.remove = valid;
  b.up = valid && sel > 0;
  b.dn = valid && sel < n - 1;
  if (valid && entries[size_t(sel)].enabled) b.enableCaption = "Disable";
  // One disabled entry is enough for "Enable all", the same rule by which EnableAll picks its
  // direction. An entry that is no list keeps enabled at its default of true and so has no
  // influence here.
  for (const SExtEntry& e : entries)
    if (!e.enabled) b.enableAllCaption = "Enable all";
  return b;
}

SExtManagerSizes ReadExtManagerSizes(int dpi) {
  SExtManagerSizes s;
  CVornApp* app = GetVornApp();
  if (!app) return s;
  // Each pointer aims into s, so the loop below fills the very struct that is returned, starting
  // from its defaults.
  const std::pair<const char*, int*> rows[] = {
      {"ExtManager.WndSize.cx", &s.wndCx},    {"ExtManager.WndSize.cy", &s.wndCy},
      {"ExtManager.WndMin.cx", &s.minCx},     {"ExtManager.WndMin.cy", &s.minCy},
      {"ExtManager.Buttons.cx", &s.buttonCx}, {"ExtManager.Buttons.cy", &s.buttonCy},
      {"ExtManager.Margin", &s.margin},       {"ExtManager.Padding", &s.padding}};
  for (const auto& [name, value] : rows) app->GetWndSetting(kDialogClass, dpi, name, VarID_int, value, true, true);
  return s;
}

void StoreExtManagerSize(int dpi, int cx, int cy) {
  CVornApp* app = GetVornApp();
  if (!app) return;
  const int32_t w = cx, h = cy;
  app->SetWndSetting(kDialogClass, dpi, "ExtManager.WndSize.cx", VarID_int, &w);
  app->SetWndSetting(kDialogClass, dpi, "ExtManager.WndSize.cy", VarID_int, &h);
}

// With the default sizes and a 300 by 300 client area the list is {10, 10, 197, 280} and the
// button column starts at x = 215. Load, Enable, Enable all and Remove lie at y = 8, 41, 74 and
// 107.
SExtManagerLayout LayoutExtManager(int W, int H, const SExtManagerSizes& s) {
  SExtManagerLayout l;
  const int m = s.margin, p = s.padding, bx = s.buttonCx, by = s.buttonCy;
  l.list = {m, m, W - p - bx - 2 * m, H - 2 * m};
  const int x = W - bx - m;
  int y = p;
  for (SRectI* r : {&l.load, &l.enable, &l.enableAll, &l.remove}) {
    *r = {x, y, bx, by};
    y += by + p;
  }
  // Up and Dn share one row of the column: (75 - 8) / 2 gives 33 each, at x = 215 and 256. The
  // division rounds down, so the pair may end one pixel short of the column's edge.
  const int half = (bx - p) / 2;
  l.up = {x, y, half, by};
  l.dn = {x + half + p, y, half, by};
  y += by + p;
  l.scan = {x, y, bx, by};
  // OK hangs from the bottom edge, unlike the buttons above it, which are stacked from the top.
  l.ok = {x, H - by - m, bx, by};
  return l;
}

int CExtManagerOps::LoadFromDialog(int sel) {
  CExtManager* manager = GetExtManager();
  if (!manager) return sel;
  std::string chosen;
  if (!CHostUiCall().Dialogs().ChooseFile(true, kExtFileTitle, manager->GetExtDir(), kExtFileFilter, "qev", chosen) ||
      chosen.empty())
    return sel;
  return Load(chosen, sel);
}

int CExtManagerOps::Load(const std::string& path, int sel) {
  CExtManager* manager = GetExtManager();
  // Installed only: the plug-in loads at the next start.
  if (!manager || !manager->AddDll(path.c_str())) return sel;
  m_changed = true;
  return sel;
}

// Flips the flag under the lock and carries the name and the new state out, so that the unload and
// any report happen without it.
int CExtManagerOps::ToggleEnable(int sel) {
  if (sel < 0) return sel;
  constexpr const char* kScope = "CExtManager_dlg::OnBnClickedExtenableButton error:\r\n - ";
  std::string name, fail;
  bool nowEnabled = false;
  const bool haveList = WithDllList([&](CVarList& list) {
    CVarList* entry = sel < list.GetCount() ? list.At(sel)->As<CVarList>() : nullptr;
    if (!entry) {
      fail = "cannot get DLL info";
      return;
    }
    bool flag = false;
    // A missing flag is an error here, not a default, since there would be no known state to flip.
    if (!entry->GetItemValueA("EnableFlag", VarID_bool, &flag)) {
      fail = "cannot get DLL enable flag";
      return;
    }
    name = list.At(sel)->GetName();
    nowEnabled = !flag;
    entry->SetItemValueA("EnableFlag", VarID_bool, &nowEnabled);
  });
  if (!haveList) fail = "cannot get DLL list";
  if (!fail.empty()) {
    ReportError(kScope + fail);
    return sel;
  }
  if (!nowEnabled) {
    if (CExtManager* manager = GetExtManager()) manager->UnloadDll(name.c_str());
  }
  m_changed = true;
  return sel;
}

// Makes two passes, as the direction depends on the whole list: flags true, false, true all become
// true, while true, true, true all become false.
int CExtManagerOps::EnableAll(int sel) {
  std::vector<std::string> names;
  bool allEnabled = true;
  const bool haveList = WithDllList([&](CVarList& list) {
    for (const CVar* item : list) {
      const CVarList* entry = item->As<CVarList>();
      if (entry && !ReadFlag(*entry, "EnableFlag", true)) allEnabled = false;
    }
    const bool to = !allEnabled;
    for (CVar* item : list) {
      names.push_back(item->GetName());
      if (CVarList* entry = item->As<CVarList>()) entry->SetItemValueA("EnableFlag", VarID_bool, &to);
    }
  });
  if (!haveList) {
    ReportError("CExtManager_dlg::OnBnClickedExtenableallButton error:\r\n - cannot get DLL list");
    return sel;
  }
  // allEnabled still describes the list before the write, so true here means that everything has
  // just been disabled.
  if (allEnabled)
    if (CExtManager* manager = GetExtManager())
      for (const std::string& name : names) manager->UnloadDll(name.c_str());
  m_changed = true;
  return sel;
}

int CExtManagerOps::Remove(int sel) {
  if (sel < 0) return sel;
  const std::string name = NameAt(sel);
  if (name.empty()) {
    ReportError("CExtManager_dlg::OnBnClickedExtremoveButton error:\r\n - cannot get DLL name");
    return sel;
  }
  if (QueryUser(StrFormat("Are you sure you want to remove the plugin '%s'?", name.c_str()), MB_YESNO | MB_ICONQUESTION,
                IDYES) != IDYES)
    return sel;
  CExtManager* manager = GetExtManager();
  if (!manager || !manager->RemoveDll(name.c_str())) return sel;
  m_changed = true;
  const int count = static_cast<int>(ReadExtEntries().size());
  // Removing index 1 of three keeps 1, now the following entry. Removing index 2 of three leaves a
  // count of 2 and gives 1; removing the only entry gives -1, no selection.
  return sel < count ? sel : count - 1;
}

int CExtManagerOps::Move(int sel, int delta) {
  int to = sel;
  WithDllList([&](CVarList& list) {
    const int target = sel + delta;
    // Both positions are checked before the list is touched, so Up on the first entry and Dn on
    // the last change nothing.
    if (sel < 0 || sel >= list.GetCount() || target < 0 || target >= list.GetCount()) return;
    CVar* item = list.At(sel);
    // Once removed, the item belongs to this function until one of the AddAt calls takes it back.
    if (!list.RemoveItemI(sel)) return;
    if (!list.AddAt(target, item)) {
      // Put back where it was rather than lose an installed plug-in.
      if (!list.AddAt(sel, item)) delete item;
      return;
    }
    to = target;
  });
  // A missing list, a bad position or a failed insertion leaves to equal to sel, so only a real
  // move counts as a change.
  if (to != sel) m_changed = true;
  return to;
}

int CExtManagerOps::ScanFolder(const std::string& folder, int sel) {
  CVar found;
  if (!found.Create(VarID_varlist, "found")) return sel;
  CVarList* files = found.As<CVarList>();
  RecursiveFindByExt(folder.c_str(), "qev", files);
  if (files->GetCount() == 0) {
    ShowNotification(kNoNewExtText, MB_ICONINFORMATION);
    return sel;
  }
  CExtManager* manager = GetExtManager();
  if (!manager) return sel;
  for (const CVar* item : *files) {
    std::string path;
    if (!item->Get(path)) continue;
    const std::string name = PluginNameOfFile(path);
    if (manager->DllExists(name.c_str())) continue;
    const int answer = QueryUser(StrFormat("Found new plugin '%s'. Install?", name.c_str()),
                                 MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL);
    // Cancel ends the scan but keeps what was installed before it; No only passes on to the next
    // file.
    if (answer == IDCANCEL) break;
    if (answer == IDYES && manager->AddDll(path.c_str())) m_changed = true;
  }
  return sel;
}

int CExtManagerOps::ScanFromDialog(int sel) {
  CSettingsTree* tree = GetSettingsTree();
  std::string dir;
  // Both calls mean the same setting: AppVarExists takes the full path, GetPathSetting the name
  // below "Paths.".
  if (!tree || !tree->AppVarExists("Paths.Vorn.ExtDir") || !tree->GetPathSetting("Vorn.ExtDir", dir) || dir.empty())
    return sel;
  std::string chosen;
  if (!CHostUiCall().Dialogs().ChooseFolder(dir, chosen) || chosen.empty()) return sel;
  return ScanFolder(chosen, sel);
}

void RunExtensionManager(const std::function<bool()>& showDialog) {
  const bool changed = showDialog && showDialog();
  // Saved whether or not anything changed, and before the question, because a restart must find
  // the new list on disk.
  if (CVornApp* app = GetVornApp()) app->SaveExtensionsIni(true);
  if (!changed) return;
  if (QueryUser(kRestartQuestion, MB_YESNO | MB_ICONQUESTION, IDYES) != IDYES) return;
  if (CVornApp* app = GetVornApp()) app->ForceRestart("");
}

void RegisterExtensionManagerCommand(CCommandRouter& router, std::function<bool()> showDialog) {
  router.Register(ECmdOwner::kFrame, ID_EXTENSION_MANAGER, "extensions.manager", {"Extension manager..."},
                  "OnExtensionManager",
                  AlwaysCompletes([show = std::move(showDialog)](int) { RunExtensionManager(show); }));
}

}  // namespace vorn
