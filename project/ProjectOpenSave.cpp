// Opening, reloading, saving and saving-as of the whole project.
#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/FileSwitch.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "maps/MapHelpers.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MipMaps.h"
#include "maps/MosaicMap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/ProjectFileUtil.h"
#include "project/calcthread/CalcBridges.h"

namespace vorn {

namespace {

// Names of the project maps in list order (the list may change while maps
// load, so names are taken first).
std::vector<std::string> ProjectMapNames() {
  std::vector<std::string> names;
  CVarList* maps = nullptr;
  if (!GetMapList(&maps) || !maps) return names;
  for (int i = 0; i < maps->GetCount(); ++i)
    if (CVar* var = maps->At(i); var && var->As<CMapWrap>()) names.push_back(var->GetName());
  return names;
}

// What a save as changes, put back when it fails, so that the project stays
// where it was: the project path, the document name, the recent-file list
// and, per map, its file name, flags and (a mosaic) the place of its tiles.
// New names are made from the path during the save.
class CSaveAsUndo {
 public:
  explicit CSaveAsUndo(CMapGroup& group) : m_group(group), m_oldPath(group.GetProjectPath()) {
    WithSettingsTree([&](CVarList& tree) {
      if (CVar* mru = tree.Find("MRU")) m_haveMru = mru->CopyTo(&m_mru);
    });
  }
  // Before the save touches the map.
  void Keep(CMapWrap* map) {
    SMap m;
    m.map = map;
    m.file = map->GetFileName();
    m.saved = map->GetMapFlag(MAPFLAG_IsSaved);
    m.modified = map->GetMapFlag(MAPFLAG_IsModified);
    CMosaicMap* mosaic = nullptr;
    if (map->IsInit() && map->GetMosaicFlag() && map->GetMosaicMap(&mosaic) && mosaic) {
      m.place = mosaic->GetPlace();
      m.hasPlace = true;
    }
    m_maps.push_back(std::move(m));
  }
  void Restore() {
    for (auto it = m_maps.rbegin(); it != m_maps.rend(); ++it) {
      CMosaicMap* mosaic = nullptr;
      if (it->hasPlace && it->map->GetMosaicMap(&mosaic) && mosaic && !mosaic->RestorePlace(it->place)) {
        // Its tiles moved on since: the copy at the new place is the map.
        WriteLogStrF("CMapGroup::SaveGroupAs warning:\r\n - map '%s' stays at '%s'", it->map->GetMapName().c_str(),
                     it->map->GetFileName().c_str());
        it->map->SetMapFlag(MAPFLAG_IsModified, true);
        continue;
      }
      it->map->SetFileName(it->file);
      it->map->SetMapFlag(MAPFLAG_IsSaved, it->saved);
      it->map->SetMapFlag(MAPFLAG_IsModified, it->modified);
    }
    if (m_oldPath.empty()) {
      m_group.SetUntitled();
    } else {
      m_group.SetProjectPath(m_oldPath.c_str());
      m_group.UpdateDocName();
    }
    WithSettingsTree([&](CVarList& tree) {
      tree.DeleteItemA("MRU");
      if (m_haveMru) tree.AddCopy(&m_mru);
    });
  }

 private:
  struct SMap {
    CMapWrap* map = nullptr;
    std::string file;
    bool saved = false, modified = false;
    bool hasPlace = false;
    CMosaicMap::SPlace place;
  };
  CMapGroup& m_group;
  const std::string m_oldPath;
  CVar m_mru;
  bool m_haveMru = false;
  std::vector<SMap> m_maps;
};

// The file names, saved and modified flags of the maps a save in place
// wrote, put back when its files did not switch: the maps then keep their
// unsaved state.
class CSavedFlagsUndo {
 public:
  void Keep(CMapWrap* map) {
    m_maps.push_back({map, map->GetFileName(), map->GetMapFlag(MAPFLAG_IsSaved)});
  }
  void Restore() {
    for (const SMap& m : m_maps) {
      m.map->SetFileName(m.file);
      m.map->SetMapFlag(MAPFLAG_IsSaved, m.saved);
      m.map->SetMapFlag(MAPFLAG_IsModified, true);
    }
  }

 private:
  struct SMap {
    CMapWrap* map;
    std::string file;
    bool saved;
  };
  std::vector<SMap> m_maps;
};

// The file of every project map that has one.
std::vector<std::string> ProjectMapFiles() {
  std::vector<std::string> files;
  for (const std::string& name : ProjectMapNames()) {
    CMapWrap* map = nullptr;
    if (GetMap(name, &map) && map && !map->GetFileName().empty()) files.push_back(map->GetFileName());
  }
  return files;
}

// Finishes what a save cut short left beside projectFile before a new save
// writes there; false (reported) when that cannot be done.
bool TidyBeforeSave(const std::string& projectFile, const char* fn) {
  if (TidyProjectFolder(projectFile, ProjectMapFiles())) return true;
  ReportErrorF("CMapGroup::%s error:\r\n - a save cut short beside '%s' could not be finished", fn,
               projectFile.c_str());
  return false;
}

// The project file's own record of the heightfield's and the texture's
// sizes, read again after the maps loaded.
struct SRecordedSize {
  const char* map;
  const char* nx;
  const char* ny;
};
constexpr SRecordedSize kRecordedSizes[] = {{"HF", "MapInfo.Terrain.nx", "MapInfo.Terrain.ny"},
                                            {"TX", "MapInfo.Texture.nx", "MapInfo.Texture.ny"}};

// A map file replaced by one of another size (by hand, or by a save of
// another program) opens as it is, and the user learns of it.
void NotifySizesThatDiffer(const std::string& projectFile) {
  CVarList file;
  CReportGather quiet;  // the load reported a file that cannot be read
  if (!Vornxml_ReadFile(projectFile, &file)) return;
  CVarList* data = file.FindData<CVarList>("ProjectData");
  if (!data) return;
  for (const SRecordedSize& row : kRecordedSizes) {
    int32_t nx = 0, ny = 0;
    CMapWrap* map = nullptr;
    if (!data->GetItemValueA(row.nx, VarID_int, &nx) || !data->GetItemValueA(row.ny, VarID_int, &ny)) continue;
    if (!GetMap(row.map, &map) || !map || !map->IsInit() || !map->GetMapFlag(MAPFLAG_IsSaved)) continue;
    if (map->GetWidth() == nx && map->GetHeight() == ny) continue;
    ShowNotification(StrFormat("CMapGroup::OpenGroup warning:\r\n - the map file '%s' holds %dx%d pixels, but the "
                               "project file records %dx%d",
                               map->GetFileName().c_str(), map->GetWidth(), map->GetHeight(), int(nx), int(ny)),
                     MB_ICONEXCLAMATION);
  }
}

}  // namespace

std::string CMapGroup::CheckSaveTargets(bool force, bool mapFiles) {
  if (!HasProjectPath()) return {};
  const std::string folder = GetDir(GetProjectPath());
  if (!folder.empty() && !IsDirectory(folder)) return StrFormat(kSaveFolderMissingText, folder.c_str());
  for (const std::string& name : ProjectMapNames()) {
    CMapWrap* map = nullptr;
    if (!mapFiles) break;
    if (!GetMap(name, &map) || !map || !map->GetMapFlag(MAPFLAG_IsSaved)) continue;
    // The maps SaveAll writes again need no old file.
    if (map->IsInit() && (force || map->GetMapFlag(MAPFLAG_IsModified))) continue;
    const std::string file = GetFilenameFor(name.c_str(), false);
    if (!file.empty() && !FileExists(file)) return StrFormat(kSaveFileMissingText, file.c_str());
  }
  return {};
}

bool CMapGroup::OpenGroup(const char* path) {
  WriteLogStrF("Loading project '%s'", path ? path : "");
  if (!path) {
    ReportError("CMapGroup::OpenGroup error:\r\n - NULL filename");
    return false;
  }
  if (!CHostUiCall().View().HasView()) {
    ReportError("CMapGroup::OpenGroup error:\r\n - Cannot retrieve view");
    return false;
  }
  if (!CHostUiCall().Shell().HasDocument()) {
    ReportError("CMapGroup::OpenGroup error:\r\n - Cannot retrieve document");
    return false;
  }
  if (!LoadProjectFile(path)) {
    ReportError("CMapGroup::OpenGroup error:\r\n - Error loading project file");
    return false;
  }
  {
    CHostUiCall view;
    view.View().DrawScrText("loading map files, please wait...");
    view.View().SetLoadingFlag(true);
  }
  CVarList* maps = nullptr;
  if (!GetMapList(&maps) || !maps) {
    CHostUiCall().View().SetLoadingFlag(false);
    ReportError("CMapGroup::OpenGroup error:\r\n - Cannot retrieve map list");
    return false;
  }
  std::vector<std::string> names = ProjectMapNames();
  std::string shown;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!GetMapFlag(it->c_str(), MAPFLAG_IsSaved)) continue;
    if (AutoLoadMap(it->c_str())) shown = *it;
  }
  FixMapScales();
  FixWrapFlags();
  NotifySizesThatDiffer(path);
  {
    CHostUiCall view;
    view.View().SetLoadingFlag(false);
    if (!shown.empty()) view.View().ShowMap(shown, true, false);
  }
  CheckGroupFormats();
  return true;
}

bool CMapGroup::LoadAll() {
  WriteLogStr("Loading all project maps");
  const std::string path = GetProjectPath();
  CVarList* maps = nullptr;
  if (!LoadProjectFile(path.c_str()) || !GetMapList(&maps) || !maps) return false;
  for (const std::string& name : ProjectMapNames())
    if (GetMapFlag(name.c_str(), MAPFLAG_IsSaved)) AutoLoadMap(name.c_str());
  SetViewResetPending(true);
  return true;
}

bool CMapGroup::SaveAll(bool force) {
  WriteLogStr("Saving all project maps");
  if (!HasProjectPath()) {
    ReportError("CMapGroup::SaveAll error:\r\n - no group name specified");
    return false;
  }
  if (!UpdateDocName()) {
    ReportError("CMapGroup::SaveAll error:\r\n - UpdateDocName failed");
    return false;
  }
  // Nothing is written into a folder that went away, nor a project file
  // that names files that are not there.
  if (const std::string refusal = CheckSaveTargets(force); !refusal.empty()) {
    ShowNotification(refusal, MB_ICONERROR);
    return false;
  }
  const std::string path = GetProjectPath();
  if (!TidyBeforeSave(path, "SaveAll")) return false;
  // The maps, the project file and the settings file switch as one.
  CFileSwitch files(GetDir(path), FileSwitchJournalFor(path));
  CSavedFlagsUndo undo;
  // Every save is tried; the result says whether all of them succeeded.
  bool allSaved = true;
  {
    CFileSwitchScope scope(files);
    for (const std::string& name : ProjectMapNames()) {
      CMapWrap* map = nullptr;
      if (!GetMap(name, &map) || !map || !map->IsInit()) continue;
      if (force || map->GetMapFlag(MAPFLAG_IsModified) || !map->GetMapFlag(MAPFLAG_IsSaved)) {
        undo.Keep(map);
        allSaved = AutoSaveMap(name.c_str()) && allSaved;
      }
    }
    allSaved = SaveProjectFile() && allSaved;
  }
  if (!files.Switch()) {
    undo.Restore();
    ReportError("CMapGroup::SaveAll error:\r\n - the project's files were not replaced");
    return false;
  }
  Vornundo_ClearRecords();
  return allSaved;
}

bool CMapGroup::SaveGroupAs(const char* newPath) {
  WriteLogStrF("Saving project as '%s'", newPath ? newPath : "");
  if (!CheckGroupFormats()) return false;
  if (!newPath) {
    ReportError("CMapGroup::SaveGroupAs error\r\n - invalid name string");
    return false;
  }
  if (!*newPath) {
    ReportError("CMapGroup::SaveGroupAs error\r\n - new name string is empty");
    return false;
  }
  const std::string oldPath = GetProjectPath();
  std::string path = newPath;
  if (!EqualNoCase(GetExt(path), "PROJ")) {
    if (QueryUser("You have chosen to save the project in an old format that is not supported.\r\n"
                  "Update to .proj format?",
                  MB_OKCANCEL, IDOK) != IDOK)
      return false;
    path = StripExt(path) + ".proj";
  }
  // A save as that fails leaves the project where it was, its old files as
  // they were; it is true only when every map and the project files saved.
  CSaveAsUndo undo(*this);
  auto fail = [&](const std::string& message) {
    ReportError(message);
    undo.Restore();
    return false;
  };
  if (!SetProjectPath(path.c_str())) return fail("CMapGroup::SaveGroupAs error\r\n - SetGroupName failed");
  if (!UpdateDocName()) return fail("CMapGroup::SaveGroupAs error\r\n - UpdateDocName failed");
  const std::string folder = GetDir(path);
  if (!folder.empty() && !IsDirectory(folder) && !CreateDir(folder))
    return fail("CMapGroup::SaveGroupAs error\r\n - Cannot create directory");
  // A project saved over one that is there replaces it as one: the new
  // maps, project file and settings file switch together.
  if (!TidyProjectFolder(path, {})) {
    return fail(StrFormat("CMapGroup::SaveGroupAs error\r\n - a save cut short beside '%s' could not be finished",
                          path.c_str()));
  }
  CFileSwitch files(folder, FileSwitchJournalFor(path));
  std::optional<CFileSwitchScope> scope(std::in_place, files);
  const std::string projectName = StripExt(StripDir(path));
  for (const std::string& name : ProjectMapNames()) {
    CMapWrap* map = nullptr;
    if (name.empty() || !GetMap(name, &map) || !map) continue;
    if (!map->GetMapFlag(MAPFLAG_IsSaved) && !map->IsInit()) continue;
    const std::string cannot = StrFormat("CMapGroup::SaveGroupAs error\r\n - cannot save map '%s'", name.c_str());
    if (map->GetMapFlag(MAPFLAG_IsSaved) && !map->IsInit() && !oldPath.empty()) {
      SetProjectPath(oldPath.c_str());
      AutoLoadMap(name.c_str());
      SetProjectPath(path.c_str());
    }
    // A saved map that cannot be brought along would be missing from the
    // project saved here.
    if (!map->IsInit()) return fail(cannot);
    undo.Keep(map);
    if (map->GetMapFlag(MAPFLAG_IsMosaic)) {
      const std::string mapFolder = folder + "/" + name;
      CreateDir(mapFolder);
      const std::string master = mapFolder + "/" + projectName + "_" + name;
      if (!map->SaveMosaicAs(master.c_str())) return fail(cannot);
      map->SetMapFlag(MAPFLAG_IsSaved, true);
      map->SetMapFlag(MAPFLAG_IsModified, false);
    } else {
      map->SetMapFlag(MAPFLAG_IsSaved, false);
      if (!AutoSaveMap(name.c_str())) return fail(cannot);
    }
    // Levels go step, step², ...: a step below 2 never passes the top.
    if (map->GetMipMapFlag() && map->GetMipStep() >= 2) {
      for (long f = map->GetMipStep(); f <= map->GetMipMaxLevel(); f *= map->GetMipStep()) {
        CVar* mipVar = nullptr;
        CMapWrap* mip = nullptr;
        std::string levelFile;
        if (!mxMip_GetMipMapVar(map, int(f), &mipVar, false) || !mipVar || !(mip = mipVar->As<CMapWrap>())) continue;
        // A flat level has no file: it is made again from its map.
        if (!mip->GetMosaicFlag()) continue;
        std::string levelName;
        if (!mxMip_GetMipFileName(map, int(f), levelName, levelFile)) continue;
        if (EqualNoCase(levelFile, mip->GetFileName().c_str())) continue;
        undo.Keep(mip);
        if (!mip->SaveMosaicAs(StripExt(levelFile).c_str()))
          ReportError("CMapGroup::SaveGroupAs error\r\n - cannot save mipmap");
      }
    }
  }
  if (!SaveProjectFile()) return fail("CMapGroup::SaveGroupAs error\r\n - SaveProjectFile failed");
  // The masters it rewrites are of this save too.
  UnifyMosaicScales();
  scope.reset();
  if (!files.Switch()) return fail("CMapGroup::SaveGroupAs error\r\n - the project's files were not replaced");
  Vornundo_ClearRecords();
  return true;
}

namespace {
// The GUI's save-as dialog (none without a GUI: cancelled).
CMapGroup::SaveAsChooser InstalledChooser() {
  return [](std::string& chosen) {
    return CHostUiCall().Dialogs().ChooseSaveAsPath(CMapGroup::kSaveAsTitle, CMapGroup::kSaveAsFilter, chosen);
  };
}
}  // namespace

bool CMapGroup::SaveGroupAsDialog() { return SaveGroupAsDialog(InstalledChooser()); }

bool CMapGroup::RequireSavedProject() { return RequireSavedProject(InstalledChooser()); }

bool CMapGroup::SaveGroupAsDialog(const SaveAsChooser& choose) {
  if (!CheckGroupFormats()) return false;
  CSettingsTree* settings = GetSettingsTree();
  bool autoDir = false;
  if (settings && !settings->GetAppValueT("Local.File.AutoMakeProjDir", autoDir))
    settings->SetAppValueT("Local.File.AutoMakeProjDir", autoDir);
  std::string chosen;
  if (!choose || !choose(chosen) || chosen.empty()) return false;
  if (GetExt(chosen).empty()) {
    if (autoDir) {
      // The project gets a folder of its own, named like the project.
      const std::string name = StripExt(StripDir(chosen));
      if (name.empty()) {
        ShowNotification("CMapGroup::SaveGroupAsDialog error: no name", MB_ICONERROR);
        return false;
      }
      CreateDir(chosen);
      chosen += "/" + name + ".proj";
    } else {
      chosen += ".proj";
    }
  }
  if (!SaveGroupAs(chosen.c_str())) {
    ShowNotification("Save failed", MB_ICONERROR);
    return false;
  }
  bool ack = true;
  if (settings && !settings->GetAppValueT("Local.File.ShowSaveAck", ack))
    settings->SetAppValueT("Local.File.ShowSaveAck", ack);
  if (ack) ShowNotification(StrFormat("Project saved as '%s'", chosen.c_str()), MB_ICONINFORMATION);
  return true;
}

bool CMapGroup::RequireSavedProject(const SaveAsChooser& choose) {
  if (QueryUser("The project must be saved before proceeding.", MB_OKCANCEL, IDOK) != IDOK) return false;
  return SaveGroupAsDialog(choose);
}

bool CMapGroup::CheckGroupFormats() {
  WriteLogStr("Checking project formats");
  CVarList* maps = nullptr;
  if (!GetMapList(&maps) || !maps) return true;
  std::string lines;
  int count = 0;
  for (int i = 0; i < maps->GetCount(); ++i) {
    CVar* var = maps->At(i);
    CMapWrap* map = var ? var->As<CMapWrap>() : nullptr;
    if (!map) {
      ReportError("CMapGroup::CheckGroupFormats error:\r\n - cannot get map");
      continue;
    }
    if (!map->GetMapFlag(MAPFLAG_IsSaved) && !map->GetMapFlag(MAPFLAG_IsReady)) continue;
    const std::string& name = var->GetName();
    CVar* formatVar = GetActiveFormat(name.c_str(), EffectiveMapType(map));
    if (!formatVar) {
      ReportError("CMapGroup::CheckGroupFormats error:\r\n - cannot get format");
      return false;
    }
    CFileConfig* format = formatVar->As<CFileConfig>();
    if (!format) {
      ReportError("CMapGroup::CheckGroupFormats error:\r\n - cannot get format data");
      return false;
    }
    if (format->HasFlag(FFF_NATIVE) && format->HasFlag(FFF_MAPSAVE)) continue;
    std::string longName;
    if (!GetMapLongName(name, longName) || longName.empty()) longName = name;
    std::transform(longName.begin(), longName.end(), longName.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    lines += StrFormat("\r\n'.%s', used for %s", format->FileExt.c_str(), longName.c_str());
    ++count;
  }
  if (count == 0) return true;
  ShowNotification("This project contains files in formats that are not fully supported by Vorn:\r\n" + lines +
                       (count == 1 ? "\r\n\r\nIf you wish to modify or save this project, please select a "
                                     "'native' file format from the file preferences dialog."
                                   : "\r\n\r\nIf you wish to modify or save this project, please select "
                                     "'native' formats for these maps in the file preferences dialog."),
                   MB_ICONINFORMATION);
  return false;
}

// ---- Unified mosaic scales ----

bool CMapGroup::UnifyMosaicScaleHF() {
  WriteLogStr("Unifying mosaic scales (HF)");
  CMapWrap* hf = nullptr;
  if (!GetMap("HF", &hf) || !hf) return false;
  if (!hf->IsInit() || !hf->GetMosaicFlag()) return true;
  if (!mxHF_UnifyMosaicScale(hf)) {
    ReportError("CMapGroup::UnifyMosaicScales error\r\n - HF.UnifyMosaicScale returned false");
    return false;
  }
  return true;
}

bool CMapGroup::UnifyMosaicScaleWM() {
  WriteLogStr("Unifying mosaic scales (WM)");
  CMapWrap* hf = nullptr;
  CMapWrap* wm = nullptr;
  if (!GetMap("WM", &wm) || !wm) return false;
  if (!wm->IsInit() || !wm->GetMosaicFlag()) return true;
  float mn = 0, mx = 0;
  if (!GetMap("HF", &hf) || !hf || !hf->GetMinMaxAlt(mn, mx)) {
    ReportError("CMapGroup::UnifyMosaicScaleWM error\r\n - Cannot get heightfield scaling");
    return false;
  }
  if (!mxWM_UnifyMosaicScale(wm, mn, mx)) {
    ReportError("CMapGroup::UnifyMosaicScaleWM error\r\n - WM_UnifyMosaicScale returned false");
    return false;
  }
  return true;
}

bool CMapGroup::UnifyMosaicScales() {
  if (!UnifyMosaicScaleHF()) {
    ReportError("CMapGroup::UnifyMosaicScales error\r\n - UnifyMosaicScaleHF returned false");
    return false;
  }
  if (!UnifyMosaicScaleWM()) {
    ReportError("CMapGroup::UnifyMosaicScales error\r\n - UnifyMosaicScaleWM returned false");
    return false;
  }
  return true;
}

}  // namespace vorn
