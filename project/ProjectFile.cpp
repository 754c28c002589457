// The project file ("%s.proj", versions 0 and 1) and the project settings
// file ("%s.def.xml"): writer, readers and the settings upgrade.
#include <strings.h>

#include <optional>
#include <string>
#include <vector>

#include "core/FileSwitch.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MipMaps.h"
#include "platform/MsgBox.h"
#include "project/MapFileHelpers.h"
#include "project/MapGroup.h"
#include "project/ProjectClimates.h"
#include "project/ProjectFileUtil.h"
#include "project/resources/ResourceLibrary.h"

namespace vorn {

namespace {

// SaveProjectFile stamps this number only on settings that carry none, and LoadProjectFile
// compares against it. A settings file without a "SettingsVersion" item counts as
// kOldSettingsVersion, so it goes through the upgrade.
constexpr int32_t kSettingsVersion = 2540;
constexpr int32_t kOldSettingsVersion = 2530;

// Accepts both extensions, but that alone does not make a file loadable: LoadProjectFile still
// refuses "mgf" afterwards with a message of its own, and SaveProjectFile turns an "mgf" path into
// a "proj" one.
bool IsProjectExt(const std::string& ext) { return EqualNoCase(ext, "proj") || EqualNoCase(ext, "mgf"); }

// A stored map file name as a full path: relative names lie below the
// project folder; '\' of older files becomes '/'.
std::string ResolveStoredName(const std::string& projectFile, const std::string& stored) {
  // The slashes are turned first, so the tests below see one form. With a project "/a/p.proj",
  // "maps\h.x" becomes "/a/maps/h.x", while "C:\h.x" has a colon, counts as absolute and stays
  // "C:/h.x". The empty test guards the look at name[0].
  std::string name = ToSlashPath(stored);
  const bool absolute = !name.empty() && (name[0] == '/' || name.find(':') != std::string::npos);
  return absolute ? name : GetDir(projectFile) + "/" + name;
}

// Points a map at its file: mosaic flag or active format by the extension,
// the file name, IsSaved.
void AssignMapFile(CMapWrap* map, const std::string& mapName, int mapType, const std::string& projectFile,
                   const std::string& stored) {
  // The mosaic flag is written in both branches, so it follows the extension alone and not what
  // the map carried before. A mosaic gets no active format. For version 0 files mapType is 0 here,
  // as they store no type.
  const std::string ext = GetExt(ToSlashPath(stored));
  if (EqualNoCase(ext, "mmf")) {
    map->SetMapFlag(MAPFLAG_IsMosaic, true);
  } else {
    map->SetMapFlag(MAPFLAG_IsMosaic, false);
    SetActiveFormatFor(mapName.c_str(), mapType, ext.c_str());
  }
  map->SetFileName(ResolveStoredName(projectFile, stored));
  // SavePROJ leaves out maps without this flag, so a loaded map that missed it would vanish from
  // the project file at the next save.
  map->SetMapFlag(MAPFLAG_IsSaved, true);
}

void AddClimateOrNotify(CMapGroup& group, int index, const std::string& name) {
  // A climate the application lacks costs the user a notice but does not fail the load. The index
  // is used for the message alone; the lookup goes by name.
  if (!AddProjectClimateByName(*group.GetClimateList(), name))
    ShowNotification(StrFormat("Climate #%d ('%s') in the project file was not found in the "
                               "application climate list",
                               index, name.c_str()),
                     MB_ICONINFORMATION);
}

// What a project file says, read without touching the project: the readers
// check the whole file first, so a file they refuse leaves the open project
// as it was.
struct SProjMap {
  // The file name is kept as stored, with its own slashes and possibly relative; ResolveStoredName
  // turns it into a path when it is needed.
  std::string name, file;
  int type = 0;  // 0 in version 0 files
  // Zero means that the file names no mip-maps; ApplyProjData switches them on only when both
  // values are above zero.
  int32_t mipStep = 0, mipMax = 0;
};
// Filled by ParseProj1 or ParseProj0 and carried into the project by ApplyProjData. After a
// refused file it may be partly filled, so its contents count only when the reader returned true.
struct SProjData {
  float scale = 0;
  bool wrap = false;
  std::vector<SProjMap> maps;
  std::vector<std::pair<int, std::string>> climates;  // index in the file, name
};

// The horizontal scale and wrap flag, common to both versions.
bool ParseScaleAndWrap(const CVarList* data, const char* reader, SProjData& out) {
  // Both values are required, so SavePROJ has to write them even for a project without maps. The
  // null test here also covers the callers, which use data without a test of their own once this
  // returns true.
  if (!data || !data->GetItemValueA("MapInfo.Terrain.HorizScale", VarID_float, &out.scale)) {
    ReportErrorF("CMapGroup::%s error\r\n - cannot retrieve horiz scale", reader);
    return false;
  }
  if (!data->GetItemValueA("MapInfo.WrapFlag", VarID_bool, &out.wrap)) {
    ReportErrorF("CMapGroup::%s error\r\n - cannot retrieve wrap flag", reader);
    return false;
  }
  return true;
}

// In version 1 each map is a list named after the map, with "Filename", "MapType" and optional
// mip-map values. One bad map refuses the whole file, whereas a malformed climate entry is passed
// over silently.
bool ParseProj1(const CVarList* data, SProjData& out) {
  if (!ParseScaleAndWrap(data, "LoadPROJ_Aux1", out)) return false;
  CVarList* maps = data->FindData<CVarList>("Maps");
  if (!maps) {
    // The writer makes the list with its first map: a project saved before
    // any of its maps was has none, and opens as it was saved.
    WriteLogStr("CMapGroup::LoadPROJ_Aux1 report:\r\n - the project file lists no maps");
  } else if (maps->GetCount() == 0) {
    ReportError("CMapGroup::LoadPROJ error\r\n - no maps in project");
    return false;
  }
  for (int i = 0; maps && i < maps->GetCount(); ++i) {
    CVar* item = maps->At(i);
    if (!item) {
      ReportError("CMapGroup::LoadPROJ_Aux1 error\r\n - error retrieving map var");
      return false;
    }
    CVarList* entry = item->As<CVarList>();
    if (!entry) {
      ReportError("CMapGroup::LoadPROJ_Aux1 error\r\n - incorrect var type for map entry");
      return false;
    }
    SProjMap map;
    map.name = item->GetName();
    std::string typeName;
    if (!entry->GetItemValueA("Filename", VarID_string, &map.file)) {
      ReportError("CMapGroup::LoadPROJ_Aux1 error\r\n - error retrieving map filename");
      return false;
    }
    if (!entry->GetItemValueA("MapType", VarID_string, &typeName)) {
      ReportError("CMapGroup::LoadPROJ_Aux1 error\r\n - error retrieving map type string");
      return false;
    }
    // An unknown type name must stop here: type 0 in SProjMap means that no type was stored, and
    // ApplyProjData would then skip setting the nominal type without a word.
    map.type = GetMapTypeID(typeName);
    if (map.type == 0) {
      ReportErrorF("CMapGroup::LoadPROJ_Aux1 error\r\n - unrecognised map type string '%s'", typeName.c_str());
      return false;
    }
    // The name is tested while parsing, before LoadProjectFile empties the open project, so a name
    // that is not plain costs the user nothing.
    if (!IsPlainMapName(map.name)) {
      ReportError("CMapGroup::LoadPROJ_Aux1 error\r\n - can neither get nor create map");
      return false;
    }
    // The results are ignored on purpose of the format: the mip-map items are optional, and a
    // missing one leaves its zero in place, which keeps mip-maps off.
    entry->GetItemValueA("MipMaps.Step", VarID_int, &map.mipStep);
    entry->GetItemValueA("MipMaps.Max", VarID_int, &map.mipMax);
    out.maps.push_back(std::move(map));
  }
  if (CVarList* climates = data->FindData<CVarList>("Climates")) {
    for (int j = 0; j < climates->GetCount(); ++j) {
      CVar* item = climates->At(j);
      CVarList* entry = item ? item->As<CVarList>() : nullptr;
      // The file name only has to be present as a string; its value is not used, because climates
      // are found by name. The index is the place in the file, skipped entries included: if the
      // second of three is malformed, the third still gets index 2.
      if (entry && entry->GetItemTypeA("Filename") == VarID_string) out.climates.emplace_back(j, item->GetName());
    }
  }
  return true;
}

// Version 0 is flatter: each map is a plain string item whose name is the map and whose value is
// the file. There is no type and no mip-map data, so those fields keep their zeros. A missing map
// list is an error here, unlike in version 1.
bool ParseProj0(const CVarList* data, SProjData& out) {
  if (!ParseScaleAndWrap(data, "LoadPROJ_Aux0", out)) return false;
  CVarList* maps = data->FindData<CVarList>("Files.Maps");
  if (!maps) {
    ReportError("CMapGroup::LoadPROJ_Aux0 error\r\n - cannot retrieve map list");
    return false;
  }
  if (maps->GetCount() == 0) {
    ReportError("CMapGroup::LoadPROJ_Aux0 error\r\n - no maps in project");
    return false;
  }
  for (int i = 0; i < maps->GetCount(); ++i) {
    CVar* item = maps->At(i);
    if (!item) {
      ReportError("CMapGroup::LoadPROJ_Aux0 error\r\n - error retrieving map var");
      return false;
    }
    if (!item->IsType(VarID_string)) {
      ReportError("CMapGroup::LoadPROJ_Aux0 error\r\n - incorrect var type for map filename");
      return false;
    }
    SProjMap map;
    map.name = item->GetName();
    if (!item->Get(map.file) || map.file.empty()) {
      ReportError("CMapGroup::LoadPROJ_Aux0 error\r\n - error retrieving map filename");
      return false;
    }
    if (!IsPlainMapName(map.name)) {
      ReportError("CMapGroup::LoadPROJ_Aux0 error\r\n - invalid map name");
      return false;
    }
    out.maps.push_back(std::move(map));
  }
  // The climates of version 0 files may stand in either of two places, and "Files.Climates" wins
  // when both exist. A project without climates is accepted; LoadProjectFile then supplies a
  // default.
  CVarList* climates = data->FindData<CVarList>("Files.Climates");
  if (!climates) climates = data->FindData<CVarList>("Climates");
  if (climates) {
    for (int j = 0; j < climates->GetCount(); ++j) {
      CVar* item = climates->At(j);
      if (item && item->IsType(VarID_string)) out.climates.emplace_back(j, item->GetName());
    }
  }
  return true;
}

// The "ProjectData" list of a project file of a version the readers know;
// null (reported) otherwise. file keeps the tree alive.
CVarList* ReadProjectData(const char* path, CVarList& file, int32_t& version) {
  if (!path || !Vornxml_ReadFile(path, &file)) {
    ReportError("CMapGroup::LoadPROJ error\r\n - file load failed");
    return nullptr;
  }
  CVarList* data = file.FindData<CVarList>("ProjectData");
  if (!data) {
    ReportError("CMapGroup::LoadPROJ error\r\n - cannot find project data");
    return nullptr;
  }
  // Set before the lookup because the item may be missing: a file without "FileVersion" is read as
  // version 0. SavePROJ writes 1.
  version = 0;
  data->GetItemValueA("FileVersion", VarID_int, &version);
  if (version != 0 && version != 1) {
    ReportErrorF("CMapGroup::LoadPROJ error\r\n - unsupported file version (%d)", version);
    return nullptr;
  }
  return data;
}

// Reads a project file into SProjData, with the messages of LoadPROJ and
// its readers. The project is not touched.
bool ParseProjectFile(const char* path, SProjData& out) {
  CVarList file;
  int32_t version = 0;
  CVarList* data = ReadProjectData(path, file, version);
  return data && (version == 0 ? ParseProj0(data, out) : ParseProj1(data, out));
}

// Used twice by the upgrade: to scale the design-map sides and as the value of "DM.HF_in_DM".
// PrecheckSettingsFile goes through the same UpgradedSize, so check and upgrade cannot disagree on
// the limit.
constexpr int32_t kUpgradeSizeFactor = 64;

// The heightfield side the settings upgrade makes of a design-map side, in
// 64 bits; false when it lies past the map limits.
bool UpgradedSize(int32_t designSide, int32_t& out) {
  // The product is formed in 64 bits so that it can be compared before it is narrowed. A side of
  // 512 gives 32768; 33554431 gives 2147483584 and still fits; 33554432 gives 2147483648, one past
  // INT32_MAX, and is refused. Negative sides are refused too, zero passes, and out is untouched
  // on failure.
  const int64_t v = int64_t(designSide) * kUpgradeSizeFactor;
  if (v < 0 || v > INT32_MAX) return false;
  out = int32_t(v);
  return true;
}

// A settings file beside the project file that exists and reads must hold
// "Settings", and the upgrade of an older one must give sizes within the map
// limits; checked before the open project is emptied.
bool PrecheckSettingsFile(const std::string& settingsFile) {
  CVarList list;
  // A missing or unreadable settings file passes, since LoadProjectFile only reports it and opens
  // the project without those settings.
  if (!FileExists(settingsFile) || !Vornxml_ReadFile(settingsFile, &list)) return true;
  CVarList* settings = list.FindData<CVarList>("Settings");
  if (!settings) {
    ReportError("CMapGroup::LoadProjectFile warning\r\n - error loading map definition xml file");
    return false;
  }
  // The default and the test match those of LoadProjectFile, so the sizes are checked in just the
  // case where UpgradeSettings2530 will run. Settings of another version are not rescaled and need
  // no check.
  int32_t version = kOldSettingsVersion;
  settings->GetItemValueA("SettingsVersion", VarID_int, &version);
  if (version != kOldSettingsVersion) return true;
  for (const char* name : {"DM.nx", "DM.ny"}) {
    int32_t side = 0, upgraded = 0;
    if (settings->GetItemValueA(name, VarID_int, &side) && !UpgradedSize(side, upgraded)) {
      ReportErrorF("CMapGroup::LoadProjectFile error:\r\n - '%s' (%d) gives a heightfield size past the map limits",
                   name, side);
      return false;
    }
  }
  return true;
}

// The order matters for the heightfield size. It is first derived from the design map and then
// overwritten by a stored Perlin size: with "DM.nx" 16 and "Perlin.nx" 512, "HF.nx" becomes 1024
// and ends as 512. The "DM" sizes stay in the settings, the "Perlin" ones are removed.
void UpgradeSettings2530(CMapGroup& group) {
  WriteLogStr("CMapGroup::LoadProjectFile report:\r\n - updating settings from v2.5.3 or earlier");
  const int32_t m = kUpgradeSizeFactor;
  std::string algorithm;
  if (group.GetSetting("HF.Algorithm", algorithm) && EqualNoCase(algorithm, "InflateDM64")) {
    WriteLogStrF(" - set 'DM.HF_in_DM' to %d", m);
    group.SetSetting<int32_t>("DM.HF_in_DM", m);
  }
  int32_t v = 0, upgraded = 0;
  // The sizes were checked before the load began (PrecheckSettingsFile).
  if (group.GetSetting("DM.nx", v) && UpgradedSize(v, upgraded)) {
    WriteLogStr(" - copied 'DM.nx' to 'HF.nx' with scaling");
    group.SetSetting<int32_t>("HF.nx", upgraded);
  }
  if (group.GetSetting("DM.ny", v) && UpgradedSize(v, upgraded)) {
    WriteLogStr(" - copied 'DM.ny' to 'HF.ny' with scaling");
    group.SetSetting<int32_t>("HF.ny", upgraded);
  }
  static const char* const kPerlin[][2] = {{"Perlin.nx", "HF.nx"}, {"Perlin.ny", "HF.ny"}};
  for (const auto& move : kPerlin) {
    if (!group.GetSetting(move[0], v)) continue;
    group.SetSetting<int32_t>(move[1], v);
    group.DelGroupSetting(move[0]);
    WriteLogStrF(" - moved '%s' to '%s'", move[0], move[1]);
  }
  static const char* const kByteToInt[] = {"DM.SeaLand",   "DM.FlatSteep", "DM.FeatureScale", "DM.PeakRough",
                                           "DM.FracRough", "DM.Cliffs",    "DM.Erosion",      "DM.Lakes"};
  for (const char* name : kByteToInt) {
    // Only settings still held as a byte are converted, so one that is already an int keeps its
    // value. The byte is read out before the item is deleted, and the name is then set anew as an
    // int.
    if (group.GetSettingType(name) != VarID_byte) continue;
    uint8_t b = 0;
    group.GetGroupSetting(name, VarID_byte, &b);
    group.DelGroupSetting(name);
    group.SetSetting<int32_t>(name, int32_t(b));
    WriteLogStrF(" - updated '%s' from byte to int", name);
  }
}

}  // namespace

// ---- Write ----

bool CMapGroup::SaveProjectFile() {
  // Writes the project file, then the settings file, then the summary. Inside a save that already
  // has an active file switch this only adds its files and leaves the switching to that save;
  // otherwise it opens a switch of its own and completes it at the end.
  WriteLogStr("Saving project file");
  if (!HasProjectPath()) {
    ReportError("CMapGroup::SaveProjectFile error:\r\n - invalid project path");
    return false;
  }
  FixGeorefExtents();
  std::string path = GetProjectPath();
  const std::string ext = GetExt(path);
  // The older extension is readable as a path but not written: "a.mgf" is saved as "a.proj". The
  // settings name is built from the path without extension, so it stays beside the new file under
  // the same base name.
  if (EqualNoCase(ext, "mgf")) {
    path = StripExt(path) + ".proj";
  } else if (!EqualNoCase(ext, "proj")) {
    ReportErrorF("CMapGroup::SaveProjectFile error:\r\n - Project file format not supported ('%s')", ext.c_str());
    return false;
  }
  // On its own (not inside a save of the maps) the project file and the
  // settings file switch together, and only into the project's folder as it
  // is: one that went away is not made again.
  std::optional<CFileSwitch> own;
  // Declared after own so that it is destroyed first on each early return, while the switch it
  // refers to still exists.
  std::optional<CFileSwitchScope> scope;
  if (!ActiveFileSwitch()) {
    if (const std::string refusal = CheckSaveTargets(false, false); !refusal.empty()) {
      ShowNotification(refusal, MB_ICONERROR);
      return false;
    }
    std::vector<std::string> mapFiles;
    CVarList* maps = nullptr;
    if (GetMapList(&maps) && maps)
      for (const CVar* item : *maps)
        if (const CMapWrap* map = item->As<CMapWrap>(); map && !map->GetFileName().empty())
          mapFiles.push_back(map->GetFileName());
    // What an earlier save left unfinished is dealt with before a new switch starts on the same
    // journal. If that fails the save stops here, before anything is written.
    if (!TidyProjectFolder(path, mapFiles)) {
      ReportErrorF("CMapGroup::SaveProjectFile error:\r\n - a save cut short beside '%s' could not be finished",
                   path.c_str());
      return false;
    }
    // The journal is derived from the project path, and LoadProjectFile derives it in the same
    // way, which is how it finds a switch that was cut short.
    own.emplace(GetDir(path), FileSwitchJournalFor(path));
    scope.emplace(*own);
  }
  if (!SavePROJ(path.c_str())) {
    ReportError("CMapGroup::SaveProjectFile error:\r\n - SavePROJ failed");
    return false;
  }
  AddProjectToMRU();
  SaveMru();

  CVar settings;
  bool ok = settings.Create(VarID_varlist, "Settings");
  {
    // The lock covers only the copying. The temporary entries are then dropped from this private
    // copy, so the live settings keep them, and the file is written after the lock is released.
    std::lock_guard lock(GetGroupLock());
    CVarList* list = settings.As<CVarList>();
    ok = ok && list && (!GetSettingsList() || list->CopyList(GetSettingsList()));
    if (ok) {
      // LoadProjectFile removes the version once it has upgraded the settings, so normally the
      // current number is stamped here. A version already in the list is kept as it is.
      if (!list->ItemExistsA("SettingsVersion")) list->AddValue(VarID_int, "SettingsVersion", &kSettingsVersion);
      // The index is looked up again by name for each deletion, as removing one item may move the
      // others.
      if (list->FindItemA("temp-no-save") >= 0) list->DeleteItemI(list->FindItemA("temp-no-save"));
      if (list->FindItemA("Temp") >= 0) list->DeleteItemI(list->FindItemA("Temp"));
    }
  }
  // A settings file that cannot be written fails the save: the project
  // would otherwise reopen without its settings.
  const std::string settingsFile = GetProjectPathNoExt() + ".def.xml";
  if (!ok || !Vornxml_WriteFile(settingsFile, &settings)) {
    ReportErrorF("CMapGroup::SaveProjectFile error:\r\n - cannot write settings file '%s'", settingsFile.c_str());
    return false;
  }
  Vornio_SaveProjectSummary();
  // The scope ends before the switch is carried out. On the earlier failure returns Switch is not
  // reached. Its result decides the save: false here means failure even though the writing itself
  // went well.
  scope.reset();
  if (own && !own->Switch()) return false;
  return true;
}

bool CMapGroup::SavePROJ(const char* path) {
  CMapWrap* hf = nullptr;
  CMapWrap* tx = nullptr;
  // Both maps must exist in the group, but they need not hold data: an uninitialised one merely
  // leaves its sizes out. ParseProj1 takes only the scale and the wrap flag from "MapInfo", so the
  // missing sizes do not hinder loading.
  if (!path || !GetMap("HF", &hf) || !GetMap("TX", &tx)) return false;
  // The root's name is what ReadProjectData searches for; a different one would make the file
  // unreadable to it.
  CVar root;
  if (!root.Create(VarID_varlist, "ProjectData")) return false;
  CVarList& data = *root.As<CVarList>();
  const int32_t version = 1;
  data.AddValue(VarID_int, "FileVersion", &version);
  if (hf->IsInit()) {
    const int32_t nx = hf->GetWidth(), ny = hf->GetHeight();
    data.AddValue(VarID_int, "MapInfo.Terrain.nx", &nx);
    data.AddValue(VarID_int, "MapInfo.Terrain.ny", &ny);
    float mn = 0, mx = 0;
    if (hf->GetMinMaxAlt(mn, mx)) {
      data.AddValue(VarID_float, "MapInfo.Terrain.MinAlt", &mn);
      data.AddValue(VarID_float, "MapInfo.Terrain.MaxAlt", &mx);
    }
  }
  if (tx->IsInit()) {
    const int32_t nx = tx->GetWidth(), ny = tx->GetHeight();
    data.AddValue(VarID_int, "MapInfo.Texture.nx", &nx);
    data.AddValue(VarID_int, "MapInfo.Texture.ny", &ny);
  }
  const float scale = GetCurHorizScaleHF();
  const bool wrap = GetWrapFlag();
  data.AddValue(VarID_float, "MapInfo.Terrain.HorizScale", &scale);
  data.AddValue(VarID_bool, "MapInfo.WrapFlag", &wrap);

  CVarList* maps = nullptr;
  if (GetMapList(&maps) && maps) {
    for (int i = 0; i < maps->GetCount(); ++i) {
      CVar* var = maps->At(i);
      CMapWrap* map = var ? var->As<CMapWrap>() : nullptr;
      if (!map || var->GetName().empty() || !map->GetMapFlag(MAPFLAG_IsSaved)) continue;
      const std::string& name = var->GetName();
      const int type = EffectiveMapType(map);
      std::string typeName;
      // A map without a type, an active format or a type name is left out of the file rather than
      // failing the save. Written without a known type name, it would make ParseProj1 refuse the
      // whole project.
      if (type == 0 || !GetActiveFormat(name.c_str(), type) || !GetMapTypeName(type, typeName)) continue;
      CVarList* mapsList = nullptr;
      CVarList* entry = nullptr;
      // The list is made only once a map has passed the tests above, so an empty "Maps" list does
      // not come about that way; ParseProj1 accepts a missing list but refuses an empty one.
      if (!data.GetOrCreateData(VarID_varlist, "Maps", &mapsList) || !mapsList ||
          !mapsList->GetOrCreateData(VarID_varlist, name.c_str(), &entry) || !entry)
        continue;
      const std::string file = GetFilenameFor(name.c_str(), true);
      entry->AddValue(VarID_string, "Filename", &file);
      entry->AddValue(VarID_string, "MapType", &typeName);
      if (map->GetMipMapFlag()) {
        CMapWrap* mip = nullptr;
        CVar* mipVar = nullptr;
        // The step itself is the first reduced level, so this asks for the level next to the full
        // map. Step and maximum are written only if that level is saved or a mosaic; otherwise the
        // reopened project would switch on mip-maps that were not stored.
        if (mxMip_GetMipMapVar(map, map->GetMipStep(), &mipVar, false) && mipVar && (mip = mipVar->As<CMapWrap>()) &&
            (mip->GetMapFlag(MAPFLAG_IsSaved) || mip->GetMosaicFlag())) {
          const int32_t step = map->GetMipStep(), max = map->GetMipMaxLevel();
          entry->AddValue(VarID_int, "MipMaps.Step", &step);
          entry->AddValue(VarID_int, "MipMaps.Max", &max);
        }
      }
    }
  }
  CVarList* climates = nullptr;
  for (int i = 0; i < GetClimateCount(); ++i) {
    CVar* climate = GetClimateList()->At(i);
    if (!climate || climate->GetName().empty()) continue;
    CVarList* entry = nullptr;
    if (!data.GetOrCreateData(VarID_varlist, "Climates", &climates) || !climates ||
        !climates->GetOrCreateData(VarID_varlist, climate->GetName().c_str(), &entry) || !entry)
      continue;
    const std::string file = ProjectClimateFileName(*GetClimateList(), i);
    // Written even when the name is empty: ParseProj1 accepts a climate only if its entry has a
    // string "Filename", so leaving the item out would lose the climate on the next load.
    entry->AddValue(VarID_string, "Filename", &file);
  }
  if (!Vornxml_WriteFile(path, &root)) {
    ReportError("CMapGroup::SavePROJ error:\r\n - error saving XML file");
    return false;
  }
  return true;
}

// ---- Load ----

bool CMapGroup::LoadProjectFile(const char* path) {
  if (!path) {
    ReportError("CMapGroup::LoadProjectFile error:\r\n - invalid filename handle");
    return false;
  }
  if (!*path) {
    ReportError("CMapGroup::LoadProjectFile error:\r\n - zero-length filename");
    return false;
  }
  // A save of this project that was cut short after its switch is finished
  // first: its project file may not be in place yet (core/FileSwitch.h).
  const bool finished = IsProjectExt(GetExt(path)) && FinishFileSwitch(FileSwitchJournalFor(path));
  if (!FileExists(path)) {
    ReportError("CMapGroup::LoadProjectFile error:\r\n - file not found");
    return false;
  }
  const std::string ext = GetExt(path);
  if (!IsProjectExt(ext)) {
    ReportErrorF("CMapGroup::LoadProjectFile error:\r\n - invalid file extension '%s'", ext.c_str());
    return false;
  }
  // What can be checked without the project is checked first: a file that
  // cannot be read leaves the open project as it was.
  if (EqualNoCase(ext, "mgf")) {
    ReportError("CMapGroup::LoadProjectFile error:\r\n - unhandled file type");
    return false;
  }
  // This first reading serves as a check and supplies the map names for tidying. LoadPROJ reads
  // the file again once the old project is gone.
  SProjData parsed;
  if (!ParseProjectFile(path, parsed)) {
    ReportError("CMapGroup::LoadProjectFile error:\r\n - load failed");
    return false;
  }
  if (finished) {
    std::vector<std::string> mapFiles;
    for (const SProjMap& map : parsed.maps) mapFiles.push_back(ResolveStoredName(path, map.file));
    TidyProjectFolder(path, mapFiles);
  }
  if (!PrecheckSettingsFile(StripExt(path) + ".def.xml")) return false;
  // At least one application climate is needed because a project that lists none gets the one at
  // index 0 as its default.
  if (!GetResourceLibrary() || GetResourceLibrary()->GetClimateCount() <= 0) {
    ReportError("CMapGroup::LoadProjectFile error\r\n - application climate list is empty!");
    return false;
  }

  // A running job reads the project's settings and maps: it is aborted and
  // has ended before anything of the old project is freed.
  if (IsBusy()) AbortCalc();
  WaitForWorker(-1);
  DelGroupSetting(nullptr);
  // From here on the old project cannot be brought back, which is why the checks stand above.
  // Later failures go through the fail helper below, which frees the half-loaded group, so the
  // caller is left with no project rather than part of one.
  if (IsProjectInit()) FreeGroup(true);
  InitGroup();
  auto fail = [this](const char* message) {
    if (message) ReportError(message);
    FreeGroup(true);
    return false;
  };
  if (!SetProjectPath(path)) return fail("CMapGroup::LoadProjectFile error:\r\n - SetGroupName failed");
  if (!UpdateDocName()) return fail("CMapGroup::LoadProjectFile error:\r\n - UpdateDocName failed");
  WriteFileToLog(path);
  if (!LoadPROJ(path)) return fail("CMapGroup::LoadProjectFile error:\r\n - load failed");

  if (GetClimateCount() == 0) {
    const std::string name = AppClimateName(0);
    AddProjectClimateByName(*GetClimateList(), name);
    WriteLogStrF(
        "CMapGroup::LoadProjectFile warning:\r\n - No climates were listed in the project "
        "file (defaulting to '%s')",
        name.c_str());
  }

  const std::string settingsFile = StripExt(path) + ".def.xml";
  CVarList settingsFileList;
  if (FileExists(settingsFile)) WriteFileToLog(settingsFile.c_str());
  if (FileExists(settingsFile) && Vornxml_ReadFile(settingsFile, &settingsFileList)) {
    CVarList* settings = settingsFileList.FindData<CVarList>("Settings");
    // PrecheckSettingsFile has already looked for this list, so this is reached only if the file
    // changed between the two readings.
    if (!settings) return fail("CMapGroup::LoadProjectFile warning\r\n - error loading map definition xml file");
    std::lock_guard lock(GetGroupLock());
    if (GetSettingsList()) GetSettingsList()->CopyList(settings);
  } else {
    ReportError(
        "CMapGroup::LoadProjectFile warning\r\n - no map definition file was found (map may "
        "have lost settings)");
  }

  int32_t version = kOldSettingsVersion;
  GetSetting("SettingsVersion", version);
  WriteLogStrF("CMapGroup::LoadProjectFile report:\r\n - detected settings version %d", version);
  // With the current 2540, a stored 2541 brings a notice and is loaded unchanged, 2530 or no
  // version at all is upgraded, and 2540 is taken as it is.
  if (version > kSettingsVersion)
    ShowNotification(StrFormat("CMapGroup::LoadProjectFile warning:\r\n - detected settings version "
                               "%d, which is not supported. Some settings may be lost.",
                               version),
                     MB_ICONINFORMATION);
  else if (version == kOldSettingsVersion)
    UpgradeSettings2530(*this);
  // Removed after the upgrade so that the next save stamps the current number. If 2530 stayed, the
  // save would keep it, and the next load would upgrade again and overwrite "HF.nx" and "HF.ny"
  // from the design-map sizes.
  DelGroupSetting("SettingsVersion");

  // A project from elsewhere may name files outside its folder; saving
  // there is confirmed later, the user learns of them now.
  std::string outside;
  CVarList* maps = nullptr;
  const std::string folder = GetDir(path);
  if (GetMapList(&maps) && maps) {
    for (int i = 0; i < maps->GetCount(); ++i) {
      CMapWrap* map = maps->At(i) ? maps->At(i)->As<CMapWrap>() : nullptr;
      // The names are full paths by now, resolved by AssignMapFile. All hits are gathered first so
      // that the user sees one message instead of one for each map.
      if (map && map->GetMapFlag(MAPFLAG_IsSaved) && !IsPathBeneath(map->GetFileName(), folder, false))
        outside += StrFormat("\r\n%s: %s", maps->At(i)->GetName().c_str(), map->GetFileName().c_str());
    }
  }
  if (!outside.empty())
    ShowNotification("This project keeps map files outside its folder:" + outside +
                         "\r\n\r\nSaving the project writes to these files.",
                     MB_ICONEXCLAMATION);
  return true;
}

bool CMapGroup::LoadPROJ(const char* path) {
  CVarList file;
  int32_t version = 0;
  // The returned list points into file, which therefore has to outlive the reader called below.
  CVarList* data = ReadProjectData(path, file, version);
  // A reader that refuses the file fails the load: a project of which only
  // a part was read is not reported as opened.
  return data && (version == 0 ? LoadPROJ_Aux0(path, data) : LoadPROJ_Aux1(path, data));
}

namespace {

// Puts what a reader found into the project.
bool ApplyProjData(CMapGroup& group, const char* path, const SProjData& proj, const char* reader,
                   const char* noMapMessage) {
  // Maps are made in file order, and the first one that cannot be made ends the work with the
  // earlier ones already in the group. LoadProjectFile then frees the group, so this partial state
  // does not remain.
  group.SetCurHorizScaleHF(proj.scale);
  group.SetWrapFlag(proj.wrap);
  for (const SProjMap& entry : proj.maps) {
    CMapWrap* map = nullptr;
    if (!GetOrCreateMap(entry.name, &map) || !map) {
      ReportError(noMapMessage);
      return false;
    }
    if (entry.type != 0) map->SetNominalMapType(entry.type);
    AssignMapFile(map, entry.name, entry.type, path, entry.file);
    if (entry.mipStep > 0 && entry.mipMax > 0) {
      // Levels go step, step², ...: a step below 2 would never pass the top.
      if (entry.mipStep < 2) {
        // A bad step does not fail the load: the map keeps its file and is merely left without
        // mip-maps. Step 1 would give levels 1, 1, 1 and so on, while step 2 gives 2, 4, 8.
        ReportErrorF(
            "CMapGroup::%s error\r\n - invalid mip-map step %d for map '%s' "
            "(mip-maps disabled)",
            reader, entry.mipStep, entry.name.c_str());
      } else {
        map->SetMipMapFlag(true);
        map->SetMipStep(entry.mipStep);
        map->SetMipMaxLevel(entry.mipMax);
      }
    }
  }
  for (const auto& [index, name] : proj.climates) AddClimateOrNotify(group, index, name);
  return true;
}

}  // namespace

bool CMapGroup::LoadPROJ_Aux1(const char* path, CVarList* data) {
  SProjData proj;
  // The reader has to accept the whole list before anything is applied; the order of the two
  // operands ensures that a refused file changes no map or setting of the group.
  return ParseProj1(data, proj) && ApplyProjData(*this, path, proj, "LoadPROJ_Aux1",
                                                 "CMapGroup::LoadPROJ_Aux1 error\r\n - can neither get nor create map");
}

bool CMapGroup::LoadPROJ_Aux0(const char* path, CVarList* data) {
  SProjData proj;
  // The type stays 0 for each map here, so ApplyProjData sets no nominal type and the stored file
  // extension alone guides the choice of format or mosaic.
  return ParseProj0(data, proj) &&
         ApplyProjData(*this, path, proj, "LoadPROJ_Aux0", "CMapGroup::LoadPROJ_Aux0 error\r\n - invalid map name");
}

}  // namespace vorn
