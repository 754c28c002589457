/*
 * Describes raster file formats, passes their loads and saves to plug-ins and finds formats in the
 * settings tree. A lookup goes from a map name and type through GetFormatListVar to one list,
 * where an item is chosen by its Active or Default mark or by its extension. A transfer on a
 * descriptor first has FindPlugin check it and find the driver. The lists are shared state:
 * SetActiveFormatFor changes the marks that GetActiveFormat reads, and GetDefaultFormat may set
 * one itself.
 */
#include "maps/FileConfig.h"

#include <strings.h>

#include <mutex>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/formats/FormatDriver.h"

namespace vorn {

namespace {

// Null for %s is undefined, so names that may be null pass through here on their way to a message.
const char* Nz(const char* s) { return s ? s : ""; }

// Case is ignored, so "TIF" matches "tif". A null b counts as empty and matches only an empty
// extension.
bool SameExt(const std::string& a, const char* b) { return strcasecmp(a.c_str(), Nz(b)) == 0; }

// Only a to z change, whatever the locale, so a key built from an extension comes out the same on
// any system.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// The descriptor of a list item, or null when the item holds none.
CFileConfig* ConfigOf(const CVar* item) { return item ? item->As<CFileConfig>() : nullptr; }

// One text per transfer: its name in messages, its flag bit and its word.
struct STransferInfo {
  const char* name;
  int32_t flag;
  const char* word;
};
// FindPlugin indexes this by ETransfer, so the rows must stay in the order LoadMap, SaveMap,
// LoadTile, SaveTile.
constexpr STransferInfo kTransfers[] = {
    {"LoadMapFile", FFF_MAPLOAD, "load"},
    {"SaveMapFile", FFF_MAPSAVE, "save"},
    {"LoadTileFile", FFF_TILELOAD, "LoadTile"},
    {"SaveTileFile", FFF_TILESAVE, "SaveTile"},
};

// Writes one line per option and calls itself for nested lists, indenting by four more spaces per
// level. An option whose value has no text form shows its name alone.
void AppendOptions(const CVarList& list, int level, std::string& out) {
  for (const CVar* item : list) {
    out += "\r\n";
    out.append(size_t(level) * 4, ' ');
    out += "- ";
    out += item->GetName();
    if (const CVarList* sub = item->As<CVarList>()) {
      AppendOptions(*sub, level + 1, out);
    } else {
      std::string text;
      if (item->ToText(text, false)) out += ": " + text;
    }
  }
}

// The format list of a map for the default and active lookups, reported
// as the caller when it is missing or empty.
bool GetNonEmptyFormatList(const char* caller, const char* mapName, int mapType, CVarList** ppList) {
  // A missing list and an empty one get different messages, but both give false. After true the
  // caller may walk *ppList.
  if (!GetFormatList(mapName, mapType, ppList)) {
    ReportErrorF("%s error\r\n - cannot retrieve formats list for '%s' (type %d)", caller, Nz(mapName), mapType);
    return false;
  }
  if ((*ppList)->IsEmpty()) {
    ReportErrorF("%s error\r\n - formats list for '%s' (type %d) was empty", caller, Nz(mapName), mapType);
    return false;
  }
  return true;
}

}  // namespace

// Options is a list from the start because the option methods fail on any other type.
CFileConfig::CFileConfig() { Options.Create(VarID_varlist, "Options"); }
CFileConfig::~CFileConfig() = default;

// ---- Transfers -------------------------------------------------------------------

bool CFileConfig::FindPlugin(ETransfer op, SFormatDriver& driver) {
  const STransferInfo& info = kTransfers[int(op)];
  if (!IsPluginFormat) {
    ReportErrorF("CFileConfig::%s error:\r\n - format is not in a plugin", info.name);
    return false;
  }
  if (PluginName.empty()) {
    ReportErrorF("CFileConfig::%s error:\r\n - invalid plugin name", info.name);
    return false;
  }
  // Fills the caller's driver. The capability check below can still fail afterwards, so driver
  // counts only when the result is true.
  if (!FindFormatDriver(PluginName, &driver)) {
    ReportErrorF("CFileConfig::%s error:\r\n - plugin not found", info.name);
    return false;
  }
  // One bit per operation: SaveTileFile needs FFF_TILESAVE (0x20), so a format with Flags 0x0F is
  // refused.
  if (!(Flags & info.flag)) {
    ReportErrorF("CFileConfig::%s error:\r\n - plugin '%s' does not support '%s' operation", info.name,
                 PluginName.c_str(), info.word);
    return false;
  }
  return true;
}

bool CFileConfig::LoadMapFile(CVar* mapVar, const char* fileName, int mapType, CVar* formatVar, bool update,
                              bool progress) {
  SFormatDriver driver;
  // The && keeps an unfilled driver from being used when FindPlugin has failed and already
  // reported why. The other three transfers rely on the same order.
  return FindPlugin(ETransfer::LoadMap, driver) &&
         FormatLoadMapFile(driver, mapVar, fileName, mapType, formatVar, update, progress);
}

bool CFileConfig::SaveMapFile(CVar* mapVar, const char* fileName, CVar* formatVar, bool update, bool progress) {
  SFormatDriver driver;
  return FindPlugin(ETransfer::SaveMap, driver) &&
         FormatSaveMapFile(driver, mapVar, fileName, formatVar, update, progress);
}

bool CFileConfig::LoadTileFile(CVar* mapVar, MosaicTile* tile, const char* fileName, CVar* formatVar) {
  SFormatDriver driver;
  return FindPlugin(ETransfer::LoadTile, driver) && FormatLoadTileFile(driver, mapVar, tile, fileName, formatVar);
}

bool CFileConfig::SaveTileFile(CVar* mapVar, MosaicTile* tile, const char* fileName, CVar* formatVar) {
  SFormatDriver driver;
  return FindPlugin(ETransfer::SaveTile, driver) && FormatSaveTileFile(driver, mapVar, tile, fileName, formatVar);
}

// ---- Options -----------------------------------------------------------------------

bool CFileConfig::GetOptionList(CVarList** ppList) const {
  // The list belongs to Options, so the pointer is borrowed and must not outlive this descriptor.
  // It permits changes although the method is const.
  CVarList* list = Options.As<CVarList>();
  if (!list || !ppList) return false;
  *ppList = list;
  return true;
}

bool CFileConfig::GetOptionVar(CVar** ppVar) {
  if (!ppVar || !Options.IsType(VarID_varlist)) return false;
  *ppVar = &Options;
  return true;
}

bool CFileConfig::GetOptionValue(const char* name, VarTypeID type, void* out) const {
  CVarList* list = nullptr;
  return GetOptionList(&list) && list->GetItemValueA(name, type, out);
}

bool CFileConfig::SetOptionValue(const char* name, VarTypeID type, const void* in) {
  CVarList* list = nullptr;
  return GetOptionList(&list) && list->SetItemValueA(name, type, in);
}

bool CFileConfig::GetOptionBool(const char* name) const {
  CVarList* list = nullptr;
  return GetOptionList(&list) && list->ValueOr<bool>(name, false);
}

// ---- Comparison, copy, summary -------------------------------------------------------

bool CFileConfig::IsSameAs(const CFileConfig* other) const {
  // Only the extension and the options are compared. Names, flags and plug-in may differ between
  // formats that count as the same.
  if (!other || !SameExt(FileExt, other->FileExt.c_str())) return false;
  CVarList* mine = nullptr;
  CVarList* theirs = nullptr;
  // When either side has no option list, the matching extension decides.
  if (!GetOptionList(&mine) || !other->GetOptionList(&theirs)) return true;
  return mine->IsSameAs(theirs);
}

bool CFileConfig::CopyTo(CFileConfig* target) const {
  if (!target) return false;
  if (target == this) return true;
  target->Active = Active;
  target->Default = Default;
  target->FileExt = FileExt;
  target->FullName = FullName;
  target->InfoStr = InfoStr;
  target->IsPluginFormat = IsPluginFormat;
  target->PluginName = PluginName;
  target->Flags = Flags;
  CVarList* from = nullptr;
  CVarList* to = nullptr;
  // Copies into the target's own list, so the two descriptors keep separate Options variables. If
  // either side has no list, the target's options stay as they were and the copy still succeeds.
  if (GetOptionList(&from) && target->GetOptionList(&to)) return to->CopyList(from);
  return true;
}

std::string CFileConfig::GetSummaryText() const {
  // With the default name and the extension "tif" the first line is "Unknown format (TIF)".
  std::string s = FullName + StrFormat(" (%s)\r\n\r\n", Upper(FileExt).c_str());
  if (Default) s += ">> Default for this map type\r\n";
  if (Active) s += ">> Used in this project\r\n";
  if (Default || Active) s += "\r\n";
  if (!PluginName.empty()) s += StrFormat("Plugin: '%s'\r\n", PluginName.c_str());
  s += HasFlag(FFF_NATIVE) ? "Support: Native load and save" : "Support: Import and/or export only";
  s += HasFlag(FFF_MOSAIC) ? "\r\nMosaic: Yes" : "\r\nMosaic: NO";
  CVarList* options = nullptr;
  if (GetOptionList(&options) && options->GetCount() > 0) {
    s += "\r\n\r\nOptions: ";
    AppendOptions(*options, 0, s);
  }
  if (!InfoStr.empty()) s += "\r\n\r\n" + InfoStr;
  return s;
}

std::string MakeFormatKey(const char* ext, const char* qualifier) {
  std::string key = Upper(Nz(ext));
  // The qualifier keeps its case: "asc.gz" with "v1.2" gives "ASC-GZ (v1-2)". Dots are replaced
  // below because a dot separates the levels of a settings path, so one inside a key would split
  // it.
  if (qualifier && *qualifier) key += StrFormat(" (%s)", qualifier);
  for (char& c : key)
    if (c == '.') c = '-';
  return key;
}

// ---- The "Formats" branch ---------------------------------------------------------------

bool GetFormatListVar(const char* mapName, int mapType, CVar** ppVar) {
  if (!ppVar) return false;
  // The tree's lock for the whole lookup, as the branch is walked.
  CSettingsTree* tree = GetSettingsTree();
  // Starts without a mutex because tree may be null. Once taken, the lock is held until the
  // function returns, and a thread that already holds the recursive mutex can still call in.
  std::unique_lock<std::recursive_mutex> lock;
  if (tree) lock = std::unique_lock<std::recursive_mutex>(tree->GetLock());
  CVar* formatsVar = nullptr;
  CVarList* formats = nullptr;
  // The null test comes first, so a missing tree leads to the report and not to a dereference.
  if (!tree || !tree->AppVarList.GetOrCreateEx(VarID_varlist, "Formats", &formatsVar) ||
      !(formats = formatsVar->As<CVarList>())) {
    ReportError("GetFormatListVar error:\r\n - cannot get 'formats' list from app");
    return false;
  }
  if (mapName && *mapName) {
    std::string longName;
    // A name without a long form is searched for as given.
    if (!GetMapLongName(mapName, longName)) longName = mapName;
    // A project map's own list wins over the generic one, and mapType then plays no part.
    if (CVar* v = formats->Find("Project maps." + longName)) {
      *ppVar = v;
      return true;
    }
  }
  if (mapType == 0) mapType = GetMapTypeID(Nz(mapName));
  std::string typeName;
  // An unknown type is only logged, whereas a known type without a generic list is reported as an
  // error.
  if (!GetMapTypeName(mapType, typeName)) {
    WriteLogStrF("GetFormatListVar warning:\r\n - cannot get map type for ID %d (lpMapName = '%s')", mapType,
                 Nz(mapName));
    return false;
  }
  if (CVar* v = formats->Find("Generic maps." + typeName)) {
    *ppVar = v;
    return true;
  }
  ReportErrorF("GetFormatListVar error:\r\n - generic map type '%s' does not exist in formats list", typeName.c_str());
  return false;
}

bool GetFormatList(const char* mapName, int mapType, CVarList** ppList) {
  CVar* var = nullptr;
  if (!ppList || !GetFormatListVar(mapName, mapType, &var)) return false;
  *ppList = var->As<CVarList>();
  // A variable that holds no list leaves null in *ppList and gives false.
  return *ppList != nullptr;
}

CVar* GetDefaultFormat(const char* mapName, int mapType) {
  CVarList* list = nullptr;
  if (!GetNonEmptyFormatList("GetDefaultFormat", mapName, mapType, &list)) return nullptr;
  CVar* firstNative = nullptr;
  // The first item marked Default wins. The first native format is remembered in case there is no
  // mark: with unmarked items A (not native), B and C (both native), the result is B.
  for (CVar* item : *list) {
    CFileConfig* fc = ConfigOf(item);
    if (!fc) {
      ReportErrorF("GetDefaultFormat error\r\n - NULL file config handle for '%s' (type %d)", Nz(mapName), mapType);
      return nullptr;
    }
    if (!firstNative && fc->HasFlag(FFF_NATIVE)) firstNative = item;
    if (fc->Default) return item;
  }
  // The choice is kept from now on (and saved with the settings).
  if (firstNative) ConfigOf(firstNative)->Default = true;
  // Null when no item is marked and none is native.
  return firstNative;
}

CVar* GetActiveFormat(const char* mapName, int mapType) {
  CVarList* list = nullptr;
  if (!GetNonEmptyFormatList("GetActiveFormat", mapName, mapType, &list)) return nullptr;
  for (CVar* item : *list) {
    CFileConfig* fc = ConfigOf(item);
    if (!fc) {
      ReportErrorF("GetActiveFormat error\r\n - NULL file config handle for '%s' (type %d)", Nz(mapName), mapType);
      return nullptr;
    }
    if (fc->Active) return item;
  }
  // The default stands in without being marked active, so a later call looks again.
  return GetDefaultFormat(mapName, mapType);
}

bool SetActiveFormatFor(const char* mapName, int mapType, const char* ext) {
  WriteLogStrF("Setting active format for '%s'/%d to '%s'", Nz(mapName), mapType, Nz(ext));
  CVarList* list = nullptr;
  if (!GetFormatList(mapName, mapType, &list)) {
    WriteLogStrF("SetActiveFormatFor warning:\r\n - cannot retrieve formats list for '%s' (type %d)", Nz(mapName),
                 mapType);
    return false;
  }
  if (list->IsEmpty()) {
    ReportErrorF("SetActiveFormatFor error\r\n - formats list for '%s' (type %d) was empty", Nz(mapName), mapType);
    return false;
  }
  CMapWrap* map = nullptr;
  // The map is resolved before the loop, so an unrecognised name leaves the marks untouched.
  if (!GetMap(mapName, &map)) {
    ReportErrorF("SetActiveFormatFor error\r\n - unrecognised map '%s'", Nz(mapName));
    return false;
  }
  bool matched = false;
  // Does not stop at a match, because a format that was active may come after it and has to lose
  // its mark.
  for (CVar* item : *list) {
    CFileConfig* fc = ConfigOf(item);
    if (!fc) {
      ReportErrorF("SetActiveFormatFor error\r\n - Cannot retrieve config handle for '%s' (type %d)", Nz(mapName),
                   mapType);
      return false;
    }
    if (!SameExt(fc->FileExt, ext)) {
      // Only a format that loses its active mark clears IsSaved. Choosing the one that is already
      // the sole active format leaves the map's saved state alone.
      if (fc->Active) {
        fc->Active = false;
        WriteLogStrF(">> Format '%s' is no longer active", fc->FileExt.c_str());
        map->SetMapFlag(MAPFLAG_IsSaved, false);
      }
    } else {
      fc->Active = true;
      matched = true;
      WriteLogStrF(">> Active format set to '%s' (ext = '%s') OK", item->GetName().c_str(), fc->FileExt.c_str());
    }
  }
  if (!matched) {
    ReportErrorF("SetActiveFormatFor error\r\n - Cannot find file extension '%s' for '%s' (type %d)", Nz(ext),
                 Nz(mapName), mapType);
    return false;
  }
  return true;
}

CVar* GetFormatByExt(const char* mapName, int mapType, const char* ext) {
  CVarList* list = nullptr;
  // A missing list, an empty list and an unknown extension are only logged here, while an item of
  // the wrong kind is reported as an error and ends the search.
  if (!GetFormatList(mapName, mapType, &list)) {
    WriteLogStrF("GetFormatByExt warning\r\n - cannot retrieve formats list for '%s' (type %d)", Nz(mapName), mapType);
    return nullptr;
  }
  if (list->IsEmpty()) {
    WriteLogStrF("GetFormatByExt warning\r\n - formats list for '%s' (type %d) was empty", Nz(mapName), mapType);
    return nullptr;
  }
  for (CVar* item : *list) {
    if (!item->IsType(VarID_FileConfig)) {
      ReportErrorF("GetFormatByExt error\r\n - unrecognised format config '%d' for map type '%s'", item->GetType(),
                   Nz(mapName));
      return nullptr;
    }
    CFileConfig* fc = ConfigOf(item);
    if (!fc) {
      ReportErrorF("GetFormatByExt error\r\n - NULL file config handle for map type '%s'", Nz(mapName));
      return nullptr;
    }
    // Compares FileExt, not the item's key, so "asc.gz" finds an item stored under "ASC-GZ". If
    // several share the extension, the first in the list is returned.
    if (SameExt(fc->FileExt, ext)) return item;
  }
  WriteLogStrF("GetFormatByExt warning\r\n - Format '%s' not found for map type '%s'", Nz(ext), Nz(mapName));
  return nullptr;
}

}  // namespace vorn
