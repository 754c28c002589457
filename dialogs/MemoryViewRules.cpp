/*
 * Turns a variable into nested, labelled rows by recursion: AddVarToList picks the shape of the
 * row from the variable's type, and ListItem calls it again for the elements of a list.
 * Container-like types get further rows beneath them, while the others become one row, with the
 * value as text where there is one. Rows hold raw pointers to the variables, so they are usable no
 * longer than those variables live. Failures in building rows pass through a per-thread quiet
 * switch, which lets the same code rebuild the rows just to check them.
 */
#include "dialogs/MemoryViewRules.h"

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "extensions/quill/QuillTypes.h"
#include "extensions/registry/QevFunc.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

// Set while the items are only being checked: no reports then.
thread_local bool t_quiet = false;

// The row builders report through here so that AddVarToListQuietly can silence them;
// MemItemLabelAfterEdit reports directly and is not affected.
void Report(const std::string& text) {
  if (!t_quiet) ReportError(text.c_str());
}

// Types whose row shows no value: AddVarToList stops at the label for them and does not call the
// formatter, so they cannot raise its error.
bool IsLabelOnlyType(VarTypeID type) {
  switch (type) {
    case 0: case 1: case 12: case 20: case 21: case 22: case 24: case 26: case 60: case 100:
    case 310: case 320: case 321: case 340: case 341: case 342: case 500: case 520:
      return true;
    default:
      return false;
  }
}

// "name (type)", or "(type)" for an unnamed variable.
std::string TypedLabel(const std::string& name, const std::string& typeName) {
  return name.empty() ? StrFormat("(%s)", typeName.c_str()) : name + " (" + typeName + ")";
}

// A list under a fixed label, its items added in order.
SMemItem ListItem(const std::string& label, CVarList* list, CVar* var = nullptr) {
  // A null list still gives the row, without children. Rows under a fixed label leave var null;
  // the varlist case passes its own variable.
  SMemItem item{label, var, {}};
  if (list)
    for (CVar* child : *list) AddVarToList(child, item.children);
  return item;
}

// The item of a result variable: a variable of the result type named "rval".
SMemItem ResultItem(VarTypeID type) {
  std::string typeName;
  VARFAC_GetTypeStr(type, typeName, false);
  // An empty type name gives "rval (none)".
  return SMemItem{TypedLabel("rval", typeName.empty() ? "none" : typeName), nullptr, {}};
}

void AddMapItems(CVar* mapVar, std::vector<SMemItem>& out) {
  CMapWrap* map = mapVar->As<CMapWrap>();
  const std::string& name = mapVar->GetName();
  const bool saved = map && map->GetMapFlag(MAPFLAG_IsSaved);
  // A map that is saved but not initialised still gets the full set of rows, with its state noted
  // after the size. With neither, or with no map object, a single row is added.
  if (!map || (!map->IsInit() && !saved)) {
    out.push_back({StrFormat("%s (not initialised)", name.c_str()), mapVar, {}});
    return;
  }
  SMemItem item{name, mapVar, {}};
  std::string size = StrFormat("Size: %d x %d", map->GetWidth(), map->GetHeight());
  if (!map->IsInit()) size += " (not initialised)";
  item.children.push_back({size, nullptr, {}});
  item.children.push_back({saved ? StrFormat("File name: '%s'", map->GetFileName().c_str())
                                 : std::string("File name: NULL (not saved)"),
                           nullptr, {}});
  if (map->GetMosaicFlag()) {
    SMemItem mosaic{"Mosaic map", nullptr, {}};
    mosaic.children.push_back(
        {StrFormat("Mosaic size: %d x %d", map->GetMosaicTilesX(), map->GetMosaicTilesY()), nullptr, {}});
    const int tile = map->GetMosaicTileSize();
    mosaic.children.push_back({StrFormat("Tile size: %d x %d", tile, tile), nullptr, {}});
    // Without an active format for this map name and type the row is left out.
    if (CVar* format = GetActiveFormat(name.c_str(), map->GetMapType()))
      mosaic.children.push_back({StrFormat("File type: '%s'", format->GetName().c_str()), nullptr, {}});
    item.children.push_back(std::move(mosaic));
  }
  AddVarToList(map->GetSettingsVar(), item.children);
  out.push_back(std::move(item));
}

}  // namespace

void AddVarToList(CVar* var, std::vector<SMemItem>& out) {
  // Null list elements and null settings variables end here, which lets the callers above and
  // below pass them unchecked.
  if (!var || var->GetType() == 0) return;
  const VarTypeID type = var->GetType();
  std::string typeName;
  if (!VARFAC_GetTypeStr(type, typeName, false) || typeName.empty()) {
    Report(StrFormat("CMemoryViewDlg::AddVarToList error:\r\n - cannot get type for var '%s'", var->GetName().c_str()));
    return;
  }
  const std::string label = TypedLabel(var->GetName(), typeName);
  switch (type) {
    // The variant's own row shows its type; the held variable becomes its single child, and an
    // empty variant has none.
    case VarID_variant: {
      SMemItem item{label, nullptr, {}};
      CVar* held = var->As<CVar>();
      if (held && held->GetType() != 0) AddVarToList(held, item.children);
      out.push_back(std::move(item));
      return;
    }
    case VarID_varlist:
      out.push_back(ListItem(label, var->As<CVarList>(), var));
      return;
    case VarID_QuillProgram: {
      SMemItem item{label, nullptr, {}};
      if (CQuillProgram* program = var->As<CQuillProgram>()) {
        item.children.push_back(ListItem("Globals", program->GetGlobals()));
        item.children.push_back(ListItem("Blocks", program->GetBlockList()));
      }
      out.push_back(std::move(item));
      return;
    }
    case VarID_QuillBlock: {
      SMemItem item{label, nullptr, {}};
      if (CQuillBlock* block = var->As<CQuillBlock>()) {
        item.children.push_back(ListItem("mem", block));
        item.children.push_back(ListItem("ops", &block->GetStatements()));
      }
      out.push_back(std::move(item));
      return;
    }
    case VarID_QuillFunc: {
      SMemItem item{label, nullptr, {}};
      if (CQuillFunc* call = var->As<CQuillFunc>()) {
        item.children.push_back(ListItem("args", &call->GetArgs()));
        item.children.push_back(ResultItem(call->GetReturnType()));
      }
      out.push_back(std::move(item));
      return;
    }
    case VarID_QevFunc: {
      SMemItem item{label, nullptr, {}};
      if (CQevFunc* func = var->As<CQevFunc>()) {
        item.children.push_back(ListItem("args", &func->GetArgListPrototype()));
        item.children.push_back(ResultItem(func->GetReturnTypeID()));
      }
      out.push_back(std::move(item));
      return;
    }
    case VarID_MapGroup: {
      SMemItem item{label, nullptr, {}};
      SMemItem maps{"Maps", nullptr, {}};
      CVarList* list = nullptr;
      // The maps come from GetMapList, not from this group object, so the "Maps" row appears even
      // when the cast below gives null.
      if (GetMapList(&list) && list)
        for (CVar* mapVar : *list)
          if (mapVar && mapVar->GetType() == VarID_map) AddMapItems(mapVar, maps.children);
      item.children.push_back(std::move(maps));
      if (CMapGroup* group = var->As<CMapGroup>()) {
        AddVarToList(group->GetSettingsVar(), item.children);
        item.children.push_back(ListItem("GroupVarList", group->GetGroupVarList()));
        item.children.push_back(ListItem("ClimateList", group->GetClimateList()));
      }
      out.push_back(std::move(item));
      return;
    }
    default:
      break;
  }
  if (IsLabelOnlyType(type)) {
    out.push_back({label, var, {}});
    return;
  }
  std::string value;
  if (!VARFAC_FormatDataStr(var, value, false)) {
    Report(StrFormat("CMemoryViewDlg::AddVarToList error:\r\n - cannot get data str for '%s' (type %s/%d)",
                     var->GetFullName().c_str(), typeName.c_str(), int(type)));
    // The row is kept without a value, so the variable still appears in the tree.
    out.push_back({label, var, {}});
    return;
  }
  // A variable n of a type named int holding 5 reads "n (int) = 5"; an empty value text leaves
  // just "n (int)".
  out.push_back({value.empty() ? label : label + " = " + value, var, {}});
}

void AddVarToListQuietly(CVar* var, std::vector<SMemItem>& out) {
  // The earlier state is put back instead of false, so a call nested inside a quiet one does not
  // turn the reports on again.
  const bool was = t_quiet;
  t_quiet = true;
  AddVarToList(var, out);
  t_quiet = was;
}

// Compares addresses without reading through var, so a pointer whose variable may already be gone
// can be checked. Rows of variants, Quill programs, blocks, functions and map groups carry null,
// so those variables are not found even while their rows exist.
bool MemItemsHold(const std::vector<SMemItem>& items, const CVar* var) {
  for (const SMemItem& item : items)
    if (item.var == var || MemItemsHold(item.children, var)) return true;
  return false;
}

bool MemItemLabelAfterEdit(const CVar* var, std::string& label) {
  std::string typeName;
  if (!var || !VARFAC_GetTypeStr(var->GetType(), typeName, false) || typeName.empty()) {
    ReportError("CMemoryViewDlg::OnNMDblclkMemoryTree error:\r\n - cannot get type string");
    return false;
  }
  // A named variable loses the type that AddVarToList shows: "n (int) = 5" becomes "n = 6" after
  // an edit to 6.
  label = var->GetName().empty() ? StrFormat("(%s)", typeName.c_str()) : var->GetName();
  std::string value;
  // A formatting failure just leaves the value out, with no report.
  if (var->GetType() != 0 && var->GetType() != 1 && VARFAC_FormatDataStr(var, value, false) && !value.empty())
    label += " = " + value;
  return true;
}

}  // namespace vorn
