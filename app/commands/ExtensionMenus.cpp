#include "app/commands/ExtensionMenus.h"

#include "app/commands/CommandRouter.h"
#include "core/Report.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "extensions/hostapi/HostApiMenu.h"
#include "extensions/registry/QevFunc.h"

namespace vorn {

std::vector<SExtMenuNode> BuildExtMenuModel(const CVarList& tree) {
  std::vector<SExtMenuNode> out;
  for (const CVar* item : tree) {
    if (const int32_t* value = item->IsType(VarID_int) ? item->As<int32_t>() : nullptr) {
      if (*value >= 0) out.push_back({item->GetName(), kExtCmdFirst + *value, {}});
    } else if (const CVarList* list = item->As<CVarList>()) {
      out.push_back({item->GetName(), 0, BuildExtMenuModel(*list)});
    }
  }
  return out;
}

SExtMenus ReadExtensionMenus() {
  SExtMenus menus;
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return menus;
  CSettingsTree::CLock lock(*tree);
  auto read = [&](const char* path) {
    const CVarList* list = tree->AppVarList.FindData<CVarList>(std::string(kMenuTreePath) + "." + path);
    return list ? BuildExtMenuModel(*list) : std::vector<SExtMenuNode>{};
  };
  menus.extensions = read("Extensions");
  // A plug-in's File items come only with menu items of its own.
  if (menus.extensions.empty()) return menus;
  menus.fileImport = read("File.Import");
  menus.fileExport = read("File.Export");
  return menus;
}

void OnExtFunc(int id) {
  CSettingsTree* tree = GetSettingsTree();
  CQevFunc* func = nullptr;
  bool threaded = false;
  {
    if (!tree) return ReportError("CMainFrame::OnExtFunc error:\r\n - cannot get menu item ID");
    CSettingsTree::CLock lock(*tree);
    const CVarList* ids = tree->AppVarList.FindData<CVarList>(kMenuIdsPath);
    if (!ids) return ReportError("CMainFrame::OnExtFunc error:\r\n - cannot get menu item ID");
    const int index = id - kExtCmdFirst;
    const ExtMenuOption* option = index >= 0 && index < ids->GetCount() ? ids->At(index)->As<ExtMenuOption>() : nullptr;
    if (!option) return ReportError("CMainFrame::OnExtFunc error:\r\n - retrieve item (invalid ID?)");
    if (!option->func) return ReportError("CMainFrame::OnExtFunc error:\r\n - menu item has no attached function");
    // Options are never removed while the program runs and the function
    // objects stay with the registry: both outlive the lock.
    func = option->func;
    threaded = option->runInThread;
  }
  // The registry logs a failed call; the menu has nothing to add.
  // A worker writes into a result of its own: the function's own variable
  // serves the direct calls, which may run meanwhile on this thread.
  if (threaded)
    func->CallFunctionThreaded(nullptr, nullptr, false, -1);
  else
    func->CallFunction(nullptr, nullptr);
}

void RegisterExtensionCommands(CCommandRouter& router) {
  SCommandRow row;
  row.first = kExtCmdFirst;
  row.last = kExtCmdLast;
  row.name = "extensions.item";
  row.handlerName = "OnExtFunc";
  row.run = AlwaysCompletes([](int id) { OnExtFunc(id); });
  row.updateName = "OnUpdateExtFunc";
  row.update = [](CCmdUI& ui) { ui.Enable(true); };
  router.Register(ECmdOwner::kFrame, std::move(row));
}

}  // namespace vorn
