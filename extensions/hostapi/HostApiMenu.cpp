// The host API family menu: extension menu items recorded in the settings
// tree.
#include "extensions/hostapi/HostApiMenu.h"

#include <string>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "extensions/hostapi/HostApiArgs.h"
#include "extensions/hostapi/HostTree.h"
#include "extensions/registry/QevFunc.h"
#include "extensions/registry/Registry.h"

namespace vorn {

namespace {

// The two forms of the insertion differ in their messages and results.
struct SMenuForm {
  const char* entry;   // "ExtFunc_menu_InsertItem" ...
  const char* report;  // the log line's heading
};
// menu.InsertItem and menu.InsertItemEx share this form, so their log lines cannot be told apart.
constexpr SMenuForm kForm1{"ExtFunc_menu_InsertItem", "ExtFunc_menu_InsertItem report"};
constexpr SMenuForm kForm2{"ExtFunc_menu_InsertItem2", "ExtFunc_menu_InsertItem 2report"};

// The option behind an existing command item when it runs func from
// menuPath; else null.
ExtMenuOption* SameOption(const CVar& item, const CVarList* options, const CQevFunc* func,
                          const std::string& menuPath) {
  const int32_t* id = item.As<int32_t>();
  // The item's value is its menu ID, which is also the index of its option in the list. A new item
  // holds -1 until its option exists, hence the test for negative values before the list is read.
  if (!id || *id < 0 || !options || *id >= options->GetCount()) return nullptr;
  ExtMenuOption* option = options->At(*id)->As<ExtMenuOption>();
  // The path compared is the one the plug-in passed, without the menu branch that the kind puts in
  // front.
  return option && option->func == func && option->menuPath == menuPath ? option : nullptr;
}

// Inserts one item (both forms); the menu ID, or -1 after the report.
int InsertItem(const SMenuForm& form, QevHVar hID, const char* funcName, const char* menuPath, int kind,
               bool runInThread) {
  const CVar* id = HVar(hID);
  if (!id || !id->IsType(VarID_ExtDLL)) {
    ReportErrorF("%s error:\r\n - invalid DLL handle", form.entry);
    return -1;
  }
  const std::string& plugin = id->GetName();
  const std::string func = funcName ? funcName : "";
  const std::string path = menuPath ? menuPath : "";
  WriteLogStrF("%s:\r\n - Extension '%s' is adding function '%s' to the menu at '%s'", form.report, plugin.c_str(),
               func.c_str(), path.c_str());
  CQevFunc* target = nullptr;
  // The function must be registered before its menu item is inserted, under the plug-in's name, a
  // dot and the function's name, as qevfunc.LoadFunc does it.
  if (!CQevRegistry::GetQevFunc((plugin + "." + func).c_str(), &target) || !target) {
    ReportErrorF("%s error:\r\n - function not found", form.entry);
    return -1;
  }
  std::string treePath;
  // For plug-in "Foo" and path "Tools.Run", kind 0 gives "Extensions.Foo.Tools.Run" below the menu
  // root and kind 1 gives "Extensions.Tools.Run", a branch that plug-ins share. Numbers without a
  // case of their own act like 0.
  switch (kind) {
    case 1: treePath = StrFormat("%s.Extensions.%s", kMenuTreePath, path.c_str()); break;
    case 2: treePath = StrFormat("%s.File.Import.%s", kMenuTreePath, path.c_str()); break;
    case 3: treePath = StrFormat("%s.File.Export.%s", kMenuTreePath, path.c_str()); break;
    default: treePath = StrFormat("%s.Extensions.%s.%s", kMenuTreePath, plugin.c_str(), path.c_str()); break;
  }
  RegisterQevFuncTypes();
  CHostTree tree;
  CVarList* root = tree.Root();
  if (!root) return -1;
  CVarList* options = root->FindData<CVarList>(kMenuIdsPath);
  int32_t* leaf = nullptr;
  // An item already at this path is reused or refused, never overwritten: if it runs another
  // function, leaf stays null and the error below ends the insertion.
  if (const CVar* existing = root->Find(treePath)) {
    // The same function at the same path again: a plug-in loaded anew.
    if (ExtMenuOption* option = SameOption(*existing, options, target, path)) {
      // The item keeps its ID, and only the thread setting is taken from the new call.
      option->runInThread = runInThread;
      const int32_t menuId = *existing->As<int32_t>();
      WriteLogStrF(" - Menu ID is %d", menuId);
      return menuId;
    }
  } else if (root->CreateDataEx(VarID_int, treePath.c_str(), &leaf) && leaf) {
    *leaf = -1;
  }
  if (!leaf) {
    ReportErrorF("%s error:\r\n - cannot create menu option in tree", form.entry);
    return -1;
  }
  // The list is made by the first insertion that finds none.
  if (!options && !root->GetOrCreateDataEx(VarID_varlist, kMenuIdsPath, &options)) {
    ReportErrorF("%s error:\r\n - cannot retrieve menu option list", form.entry);
    return -1;
  }
  // IDs are list indices, so this check keeps them below kMaxMenuOptions.
  if (options->GetCount() >= kMaxMenuOptions) {
    ReportErrorF("%s error:\r\n - insufficient IDs have been allocated. Please yell at Tovrin.", form.entry);
    return -1;
  }
  ExtMenuOption* option = nullptr;
  if (!options->CreateData(VarID_ExtMenuOption, nullptr, &option) || !option) {
    ReportErrorF("%s error:\r\n - cannot create menu option in ID list", form.entry);
    return -1;
  }
  // The option is filled before the item receives its ID. The new option is the list's last, so
  // the ID is the count less one: the third option gets 2.
  option->func = target;
  option->menuPath = path;
  option->runInThread = runInThread;
  *leaf = options->GetCount() - 1;
  WriteLogStrF(" - Menu ID is %d", *leaf);
  return *leaf;
}

}  // namespace

bool ExtFunc_menu_InsertItem(QevHVar hID, const char* FuncName, const char* MenuPath) {
  // 0 is a valid ID, that of the first option, so success is tested with >= 0.
  return InsertItem(kForm1, hID, FuncName, MenuPath, 0, false) >= 0;
}

bool ExtFunc_menu_InsertItemEx(QevHVar hID, const char* FuncName, const char* MenuPath, bool RunInThread) {
  return InsertItem(kForm1, hID, FuncName, MenuPath, 0, RunInThread) >= 0;
}

int32_t ExtFunc_menu_InsertItem2(QevHVar hID, const char* FuncName, const char* MenuPath, int32_t Kind,
                                 int32_t Reserved) {
  // This form returns the ID itself and always passes false for the thread setting; repeating an
  // item added with menu.InsertItemEx therefore clears its setting.
  return InsertItem(kForm2, hID, FuncName, MenuPath, Kind, false);
}

}  // namespace vorn
