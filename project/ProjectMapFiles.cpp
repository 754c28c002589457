// The project's map file layer: default and recorded file names, load and
// save of one map by file or by name, the raw format, the automatic load and
// save of project maps, the map and mosaic exports and the texture list.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/FileSwitch.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "maps/MapCopy.h"
#include "maps/MapHelpers.h"
#include "maps/MapList.h"
#include "maps/MapOps.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MipMaps.h"
#include "maps/MosaicMap.h"
#include "maps/WaterBody.h"
#include "platform/MsgBox.h"
#include "project/ClimateList.h"
#include "project/MapGroup.h"
#include "project/ProjectFileUtil.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/TexLayer.h"

namespace vorn {

namespace {

// A null var gives null, so callers can pass a lookup's result straight in and test once.
CFileConfig* FormatOf(CVar* var) { return var ? var->As<CFileConfig>() : nullptr; }

// The item of the group state list that remembers, per project, that the
// user agreed to write map files outside the project folder.
constexpr const char* kOutsideSaveAgreed = "OutsideSaveAgreed";

// The format a project save writes a flat map in when it is not the active
// one of the map's name: a map whose name has no format list of its own (an
// alpha map, a layer of the user's) shares its type's list with every other
// such map, so the format it was made or loaded in, when one registered for
// its type saves maps, is its own. Null: the name's active format.
CVar* OwnSaveFormat(const char* mapName, const CMapWrap& map) {
  // A map without a format, or with one that has no extension, cannot be matched to a registered
  // format and falls back to the active one.
  const CFileConfig* own = FormatOf(map.GetFormat());
  if (!own || own->FileExt.empty()) return nullptr;
  const int type = map.GetMapType();
  CVar* named = nullptr;
  CVar* generic = nullptr;
  // The list pointers are compared for identity. A name that falls back on the type's shared list
  // gets the same pointer both times; a name with a list of its own gets another, and its active
  // format then decides.
  if (!GetFormatListVar(mapName, type, &named) || !GetFormatListVar(nullptr, type, &generic) || named != generic)
    return nullptr;
  // The map's own format supplies just the extension. What is returned is the entry registered for
  // the type under that extension, and the FFF_MAPSAVE test keeps a format that cannot save maps
  // from being picked for a save.
  CVar* registered = GetFormatByExt(nullptr, type, own->FileExt.c_str());
  const CFileConfig* format = FormatOf(registered);
  return format && format->HasFlag(FFF_MAPSAVE) ? registered : nullptr;
}

}  // namespace

// ---- File names ----

std::string CMapGroup::GetDefaultFilenameFor(const char* mapName) {
  CMapWrap* map = nullptr;
  if (!mapName || !GetMap(mapName, &map) || !map) {
    ReportErrorF("CMapGroup::GetDefaultFilenameFor error\r\n - Cannot get map '%s'", mapName ? mapName : "");
    return {};
  }
  // The same choice that AutoSaveMap makes for a flat map, so the default name carries the
  // extension of the format the save will really use.
  CVar* formatVar = OwnSaveFormat(mapName, *map);
  if (!formatVar) formatVar = GetActiveFormat(mapName, map->GetMapType());
  if (!formatVar) {
    ReportError("CMapGroup::GetDefaultFilenameFor error\r\n - unrecognised map type");
    return {};
  }
  CFileConfig* format = FormatOf(formatVar);
  if (!format) {
    ReportError("CMapGroup::GetDefaultFilenameFor error\r\n - null data handle in config var");
    return {};
  }
  // The dot belongs to the extension, so a format without one gives a name that does not end in a
  // stray dot.
  std::string extPart = format->FileExt.empty() ? std::string() : "." + format->FileExt;
  std::string path = GetProjectPath();
  if (path.empty()) {
    ReportError("CMapGroup::GetDefaultFilenameFor error\r\n - Group name is invalid");
    return {};
  }
  std::string name = StripExt(StripDir(path));
  if (name.empty()) {
    ReportError("CMapGroup::GetDefaultFilenameFor error\r\n - mosaic name string is empty");
    return {};
  }
  // For a project "/p/Isle.proj" and the map "HF", a flat map in a "raw" format gives
  // "/p/Isle_HF.raw", while a mosaic gives "/p/HF/Isle_HF.mmf". The mosaic has a folder of its own
  // and its master file ignores the format's extension.
  std::string file = map->GetMapFlag(MAPFLAG_IsMosaic) ? std::string(mapName) + "/" + name + "_" + mapName + ".mmf"
                                                       : name + "_" + mapName + extPart;
  return GetDir(path) + "/" + file;
}

// Gives the recorded name of a map marked as saved, and the default name for one that is not saved
// or has no name recorded. An empty result means failure, so callers must test for it before they
// use the name.
std::string CMapGroup::GetFilenameFor(const char* mapName, bool relative) {
  std::string file;
  CMapWrap* map = nullptr;
  if (mapName && GetMap(mapName, &map) && map) {
    if (map->GetMapFlag(MAPFLAG_IsSaved) && !map->GetFileName().empty())
      file = map->GetFileName();
    else
      file = GetDefaultFilenameFor(mapName);
  } else if (mapName && std::string(mapName) == "WBL") {
    // This name gets here when no map answers to it. Its file sits beside the project file, as
    // "/p/Isle_WBL.txt" for "/p/Isle.proj", and is loaded and saved along with the map "WM".
    file = GetProjectPathNoExt() + "_WBL.txt";
  } else {
    ReportErrorF("CMapGroup::GetFilenameFor error\r\n - Cannot get map '%s'", mapName ? mapName : "");
    return {};
  }
  if (relative) {
    std::string folder = GetDir(GetProjectPath());
    // With the folder "/p", the file "/p/HF/Isle_HF.mmf" becomes "HF/Isle_HF.mmf". The slash test
    // keeps "/p2/a.raw" whole although it starts with the same letters, and the length test makes
    // sure something is left after the slash. The comparison is case-sensitive.
    if (!folder.empty() && file.size() > folder.size() + 1 && file.compare(0, folder.size(), folder) == 0 &&
        file[folder.size()] == '/')
      return file.substr(folder.size() + 1);
  }
  return file;
}

// ---- Save ----

bool CMapGroup::SaveMapFile3(CMapWrap* map, const char* path, CVar* formatVar, bool setAsMapFile, bool progress) {
  WriteLogStrF("Saving map file '%s'", path ? path : "");
  if (!map || !path || !*path) {
    ReportError("CMapGroup::SaveMapFile3 error:\r\n - save failed");
    return false;
  }
  // Without a format the path's extension picks one from the type's shared list. A caller that
  // wants the list of a particular map name must look the format up itself, as SaveMapFile does.
  if (!formatVar) {
    formatVar = GetFormatByExt(nullptr, map->GetMapType(), GetExt(path).c_str());
    if (!formatVar) {
      ReportError("CMapGroup::SaveMapFile3 error:\r\n - cannot get file config");
      return false;
    }
  }
  CFileConfig* format = FormatOf(formatVar);
  if (!format) {
    ReportError("CMapGroup::SaveMapFile3 error:\r\n - cannot get config data");
    return false;
  }
  bool ok = false;
  if (format->IsPluginFormat) {
    // In a project save the plug-in writes the file's new name, which the
    // save renames into place with the project file (core/FileSwitch.h).
    const std::string target = SwitchWriteName(path);
    // The format's save call takes a CVar, so the map is wrapped in a temporary one. If the
    // wrapping fails, ok stays false and the save takes the failure path below.
    CVar temp;
    if (temp.Create(VarID_map, "TempMap", map))
      ok = format->SaveMapFile(&temp, target.c_str(), formatVar, setAsMapFile, progress);
    // Pairs with SwitchWriteName above: a write that failed gives its name up again. SaveRAW does
    // the same with the name it wrote.
    if (!ok) SwitchDropName(path);
    // Exports pass false for setAsMapFile, so writing a copy leaves the map's flags, file name and
    // format alone, and edits not yet saved to its own file still count as unsaved.
    if (ok && setAsMapFile) {
      map->SetMapFlag(MAPFLAG_IsSaved, true);
      map->SetMapFlag(MAPFLAG_IsModified, false);
      // The map remembers path and not target, because target may be a passing name that exists
      // just until the switch.
      map->SetFileName(path);
      map->SetFormat(formatVar);
    }
  } else if (EqualNoCase(format->FileExt, "RAW")) {
    // SaveRAW handles setAsMapFile itself, since the name it finally writes can differ from path.
    ok = SaveRAW(path, map, setAsMapFile, formatVar);
  } else {
    ShowNotification(StrFormat("CMapGroup::SaveMapFile3 error\r\n - file format '.%s' (%s) is not "
                               "supported for this map",
                               format->FileExt.c_str(), formatVar->GetName().c_str()),
                     MB_ICONINFORMATION);
    return false;
  }
  if (!ok) {
    ReportError("CMapGroup::SaveMapFile3 error:\r\n - save failed");
    return false;
  }
  return true;
}

// Writes the map's pixels as one block with no header. Maps of type MAPTYPE_HF are refused, as
// they are in LoadRAW. The size of the image is not in the file, so a later load depends on the
// width and height given in the import options.
bool CMapGroup::SaveRAW(const char* path, CMapWrap* map, bool setAsMapFile, CVar* formatVar) {
  if (!path || !*path || !map || map->GetMapType() == MAPTYPE_HF || !map->IsInit()) return false;
  CFileConfig* format = FormatOf(formatVar);
  bool appendSize = format && format->GetOptionBool("Export.AppendSizeToFilename");
  const void* pixels = map->GetDataPtr();
  if (!pixels) {
    ReportError("CMapGroup::SaveRAW error\n - cannot retrieve sub-map handle");
    return false;
  }
  std::string file = path;
  // With the option set, "isle.raw" for a map 512 wide and 256 high becomes "isle_512x256.raw".
  // The switch name and the map's recorded name below both use this changed name.
  if (appendSize) file = StrFormat("%s_%dx%d.raw", StripExt(file).c_str(), map->GetWidth(), map->GetHeight());
  // Checked before anything is written, so a refused save leaves the old file.
  const uint64_t bytes = uint64_t(map->GetPixelSize()) * uint64_t(map->GetPixelCount());
  // The factors are widened before they are multiplied, so the product does not wrap in 32 bits. A
  // map of 32768 x 32768 pixels at 4 bytes comes to 4294967296, one more than the limit of
  // 4294967295, and is refused.
  if (bytes > std::numeric_limits<uint32_t>::max()) {
    ReportError("CMapGroup::SaveRAW error:\r\n - size exceeds max permitted by size_t");
    return false;
  }
  if (!WriteFileReplacing(SwitchWriteName(file), pixels, size_t(bytes))) {
    SwitchDropName(file);
    ReportError("CMapGroup::SaveRAW error\n - cannot open file for writing");
    return false;
  }
  if (setAsMapFile) {
    map->SetMapFlag(MAPFLAG_IsSaved, true);
    map->SetMapFlag(MAPFLAG_IsModified, false);
    map->SetFileName(file);
  }
  return true;
}

// Saves a named map with the format's extension in place of the one in path. An empty ext takes
// the active format of the name, any other must be registered for it. With path "a.raw" and a
// format whose extension is "tif", the file written is "a.tif".
bool CMapGroup::SaveMapFile(const char* path, const char* mapName, const char* ext, bool setAsMapFile) {
  if (!mapName || !*mapName) {
    ReportError("CMapGroup::SaveMapFile error\r\n - Map name string length is zero");
    return false;
  }
  CMapWrap* map = nullptr;
  if (!GetMap(mapName, &map) || !map) {
    ReportErrorF("CMapGroup::SaveMapFile error\r\n - '%s' is not a recognised map name", mapName);
    return false;
  }
  CVar* formatVar = nullptr;
  if (!ext || !*ext) {
    formatVar = GetActiveFormat(mapName, map->GetMapType());
    if (!formatVar) {
      ReportErrorF("CMapGroup::SaveMapFile error\r\n - Cannot get default format for map '%s'", mapName);
      return false;
    }
  } else {
    formatVar = GetFormatByExt(mapName, map->GetMapType(), ext);
    if (!formatVar) {
      ReportError("CMapGroup::SaveMapFile error\r\n - Cannot get config var");
      return false;
    }
  }
  CFileConfig* format = FormatOf(formatVar);
  std::string file = StripExt(path ? path : "");
  if (format && !format->FileExt.empty()) file += "." + format->FileExt;
  if (!SaveMapFile3(map, file.c_str(), formatVar, setAsMapFile, true)) return false;
  // The format becomes the active one after the write has succeeded, so a failed save leaves the
  // earlier choice standing.
  if (format) SetActiveFormatFor(mapName, map->GetMapType(), format->FileExt.c_str());
  return true;
}

// Saves a map that is given by pointer and not by name, taking the format from the extension of
// fileName. It passes true for setAsMapFile, so success makes fileName the map's own file.
bool CMapGroup::SaveMapFile2(CMapWrap* map, const char* fileName) {
  if (!map) {
    ReportError("CMapGroup::SaveMapFile2 error:\r\n - NULL map handle");
    return false;
  }
  if (!fileName) {
    ReportError("CMapGroup::SaveMapFile2 error:\r\n - NULL name string");
    return false;
  }
  if (!*fileName) {
    ReportError("CMapGroup::SaveMapFile2 error:\r\n - zero-length name string");
    return false;
  }
  std::string ext = GetExt(fileName);
  if (ext.empty()) {
    ReportError("CMapGroup::SaveMapFile2 error:\r\n - zero-length file extensions are illegal in this funtion");
    return false;
  }
  std::string typeName;
  if (!GetMapTypeName(map->GetMapType(), typeName) || typeName.empty()) {
    ReportError("CMapGroup::SaveMapFile2 error\r\n - Map is a recognised map type");
    return false;
  }
  // The type's name is tried as a map name first, since such a name can have a format list of its
  // own; the type's shared list is the fallback.
  CVar* formatVar = GetFormatByExt(typeName.c_str(), map->GetMapType(), ext.c_str());
  if (!formatVar) formatVar = GetFormatByExt(nullptr, map->GetMapType(), ext.c_str());
  if (!formatVar) {
    ReportErrorF("CMapGroup::SaveMapFile2 error:\r\n - Cannot get format '%s' for map type '%s'", ext.c_str(),
                 typeName.c_str());
    return false;
  }
  return SaveMapFile3(map, fileName, formatVar, true, true);
}

// ---- Load ----

bool CMapGroup::LoadRAW(const char* path, CMapWrap* map, int mapType, CVar* formatVar) {
  if (!path || !map || mapType == MAPTYPE_HF) return false;
  CFileConfig* format = FormatOf(formatVar);
  if (!format) {
    ReportError("CMapGroup::LoadRAW error:\r\n - can't get file config data");
    return false;
  }
  // Starting at zero matters: a width or height that is left unset fails the size check below, and
  // an unset header size means that the pixels begin at the first byte.
  int32_t width = 0, height = 0, header = 0;
  format->GetOptionValue("Import.Width", VarID_int, &width);
  format->GetOptionValue("Import.Height", VarID_int, &height);
  format->GetOptionValue("Import.HeaderSize", VarID_int, &header);
  const int pixelSize = PixelMemSizeOf(mapType);
  if (pixelSize <= 0) {
    ReportError("CMapGroup::LoadRAW error:\r\n - can't get pixel mem size");
    return false;
  }
  if (width < 1 || height < 1) {
    ReportError("CMapGroup::LoadRAW error:\r\n - invalid size");
    return false;
  }
  // The same limit as in SaveRAW. It is tested before the buffer is allocated, so oversized import
  // options are refused without asking for the memory.
  const uint64_t bytes = uint64_t(pixelSize) * uint64_t(width) * uint64_t(height);
  if (bytes > std::numeric_limits<uint32_t>::max()) {
    ReportError("CMapGroup::LoadRAW error:\r\n - size exceeds max permitted by size_t");
    return false;
  }
  // The pointer closes the file on each of the returns below, the early ones included.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
  if (!file) {
    ReportErrorF("File '%s' not found", path);
    return false;
  }
  // Read into a buffer first: a short file leaves the map as it was.
  std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
  if (header > 0 && std::fseek(file.get(), header, SEEK_SET) != 0) {
    ReportError("CMapGroup::LoadRAW error:\r\n - error reading file");
    return false;
  }
  // Too few bytes is an error, but a longer file is accepted: what follows the pixels is not read.
  // A 4 x 2 map with 2-byte pixels and a header of 10 needs at least 26 bytes.
  if (std::fread(pixels.data(), 1, pixels.size(), file.get()) != pixels.size()) {
    ReportError("CMapGroup::LoadRAW error:\r\n - error reading file");
    return false;
  }
  if (map->IsInit()) map->FreeMap(false);
  if (!map->InitMap(width, height, mapType, 1.0f, false)) {
    ReportError("CMapGroup::LoadRAW error:\r\n - cannot initialise map");
    return false;
  }
  void* data = map->GetDataPtr();
  if (!data) {
    ReportError("CMapGroup::LoadRAW error:\r\n - cannot get sub map");
    return false;
  }
  std::memcpy(data, pixels.data(), pixels.size());
  // The pixels were copied straight into the map's memory, so a minimum and maximum worked out for
  // earlier contents would no longer fit them.
  map->InvalidateMinMax();
  map->SetMapFlag(MAPFLAG_IsReady, true);
  map->SetMapFlag(MAPFLAG_IsModified, false);
  // A raw file holds no scale: one metre stands in for the project's.
  map->SetMapFlag(MAPFLAG_NoFileScale, true);
  map->SetFileName(path);
  return true;
}

bool CMapGroup::LoadMapFile2(CMapWrap* map, const char* path, int mapType, CVar* formatVar, bool setAsMapFile,
                             bool progress) {
  WriteLogStrF("Loading map file '%s'", path ? path : "");
  if (!map || !path || !*path) {
    ReportError("CMapGroup::LoadMapFile2 error\r\n - error loading file");
    return false;
  }
  std::string ext = GetExt(path);
  if (!formatVar) {
    std::string typeName;
    if (!GetMapTypeName(mapType, typeName) || typeName.empty()) {
      ReportError("CMapGroup::LoadMapFile2 error:\r\n - cannot get config var");
      return false;
    }
    // The map's own name is tried first so that a format list of its own has priority. A map
    // without a name, or an extension that its list does not know, falls back on the type's shared
    // list.
    formatVar = GetFormatByExt(map->GetMapName().empty() ? nullptr : map->GetMapName().c_str(), mapType, ext.c_str());
    if (!formatVar) formatVar = GetFormatByExt(nullptr, mapType, ext.c_str());
    if (!formatVar) {
      ReportError("CMapGroup::LoadMapFile2 error:\r\n - cannot get assumed format var");
      return false;
    }
  }
  CFileConfig* format = FormatOf(formatVar);
  if (!format) {
    ReportError("CMapGroup::LoadMapFile2 error:\r\n - cannot get config data");
    return false;
  }
  bool ok = false;
  if (format->IsPluginFormat) {
    // The driver loads into a layer of its own and swaps the pixels in only
    // on success: a failed load keeps what the map held.
    CVar temp;
    if (temp.Create(VarID_map, "TempMap", map))
      ok = format->LoadMapFile(&temp, path, mapType, formatVar, setAsMapFile, progress);
    if (ok) {
      map->SetMapFlag(MAPFLAG_IsReady, true);
      map->SetMapFlag(MAPFLAG_IsModified, false);
      // Ready and unmodified hold after each successful load here, but the file name, format and
      // saved flag are taken over just when this file is to be the map's own.
      if (setAsMapFile) {
        map->SetMapFlag(MAPFLAG_IsSaved, true);
        map->SetFormat(formatVar);
        map->SetFileName(path);
      }
    }
  } else if (EqualNoCase(ext, "raw")) {
    ok = LoadRAW(path, map, mapType, formatVar);
  } else {
    ReportErrorF("CMapGroup::LoadMapFile2 error\r\n - File extension '%s' is not supported", ext.c_str());
    return false;
  }
  if (!ok) {
    ReportError("CMapGroup::LoadMapFile2 error\r\n - error loading file");
    return false;
  }
  return true;
}

// Loads a named map and makes the file its own. An empty path means the default name; a path
// without an extension gets that of the active format; otherwise the extension must be one
// registered for this map. Success makes that format active.
bool CMapGroup::LoadMapFile(const char* path, const char* mapName) {
  CMapWrap* map = nullptr;
  if (!mapName || !GetMap(mapName, &map) || !map) {
    ReportErrorF("CMapGroup::LoadMapFile error\r\n - Unknown map '%s'", mapName ? mapName : "");
    return false;
  }
  // The current type can be 0, for which EffectiveMapType gives the nominal type, so the format
  // lookup still has a type to go by.
  const int mapType = EffectiveMapType(map);
  std::string file = path ? path : "";
  if (file.empty()) {
    file = GetDefaultFilenameFor(mapName);
    if (file.empty()) {
      ReportErrorF("CMapGroup::LoadMapFile error\r\n - Could not get default filename for map '%s'", mapName);
      return false;
    }
  }
  std::string ext = GetExt(file);
  CVar* formatVar = nullptr;
  if (ext.empty()) {
    formatVar = GetActiveFormat(mapName, mapType);
    CFileConfig* format = FormatOf(formatVar);
    if (!format) {
      ReportErrorF("CMapGroup::LoadMapFile error\r\n - Cannot retreive default format for map '%s'", mapName);
      return false;
    }
    ext = format->FileExt;
    if (!ext.empty()) file += "." + ext;
  } else {
    formatVar = GetFormatByExt(mapName, mapType, ext.c_str());
    if (!formatVar) {
      ReportErrorF("CMapGroup::LoadMapFile error\r\n - File extension '%s' is unrecognised for map '%s'", ext.c_str(),
                   mapName);
      return false;
    }
  }
  if (!LoadMapFile2(map, file.c_str(), mapType, formatVar, true, true)) {
    ReportError("CMapGroup::LoadMapFile error\r\n - Call to LoadMapFile2 failed");
    return false;
  }
  // Done last, so a file that fails to load does not change the format that later saves of this
  // map use.
  SetActiveFormatFor(mapName, map->GetMapType(), ext.c_str());
  return true;
}

// Loads a mosaic from its master file into the project map the master names. The master is checked
// and the map found before the map's old contents are freed; after that point a failure leaves
// this map without its earlier pixels. At the end the map must have a native format, which later
// saves rely on.
bool CMapGroup::LoadMosaic(const char* masterFile) {
  if (!masterFile) {
    ReportError("CMapGroup::LoadMosaic error:\r\n - null pointer to filename string");
    return false;
  }
  if (!*masterFile) {
    ReportError("CMapGroup::LoadMosaic error:\r\n - zero-length filename string");
    return false;
  }
  if (!EqualNoCase(GetExt(masterFile), "mmf"))
    ReportErrorF("CMapGroup::LoadMosaic error\r\nUnable to load '%s'\r\n - unknown file extension", masterFile);
  if (!FileExists(masterFile)) {
    ReportErrorF("CMapGroup::LoadMosaic error\r\nUnable to load '%s'\r\n - file not found", masterFile);
    return false;
  }
  // The master file's own reader gives the name (a quoted name keeps its
  // blanks) and checks every value before the map is freed: a file that
  // cannot make a mosaic leaves the project as it was.
  SMosaicMasterInfo master;
  if (!ReadMosaicMasterFile(masterFile, master)) {
    ReportErrorF("CMapGroup::LoadMosaic error\r\n - error loading '%s'", masterFile);
    return false;
  }
  const std::string type = master.typeName;
  // A master that gives no map name is treated as belonging to the map named like its type.
  std::string name = master.mapName.empty() ? type : master.mapName;
  CMapWrap* map = nullptr;
  if (name.empty() || !GetOrCreateMap(name, &map) || !map) {
    static const char* const kTypeToMap[][2] = {{"DM", "DM"}, {"HF", "HF"}, {"WM", "WM"},
                                                {"AM", "AM"}, {"TN", "TN"}, {"24bit", "TX"}};
    map = nullptr;
    // The named map could not be had, so the type decides: "24bit" goes to the map "TX", the other
    // listed types to the map of the same name. The variable name changes too, because the format
    // calls below must address the map that is really loaded.
    for (const auto& pair : kTypeToMap)
      if (EqualNoCase(type, pair[0])) {
        GetOrCreateMap(pair[1], &map);
        name = pair[1];
      }
    if (!map) {
      ReportErrorF("CMapGroup::LoadMosaic error\r\n - Cannot retrieve map '%s' when loading mosaic file '%s'",
                   name.c_str(), masterFile);
      return false;
    }
  }
  // The old contents go only now, with the master read and the target map known.
  if (map->IsInit()) map->FreeMap(false);
  if (!map->LoadMosaic(masterFile)) {
    ReportErrorF("CMapGroup::LoadMosaic error\r\n - error loading '%s'", masterFile);
    return false;
  }
  CFileConfig* format = FormatOf(map->GetFormat());
  // A mosaic that came without a native format gets the default one for its name. Both checks on
  // that default free the map again, so a half set up mosaic is not left in the project.
  if (!format || !format->HasFlag(FFF_NATIVE)) {
    CVar* def = GetDefaultFormat(name.c_str(), map->GetMapType());
    // Only this mosaic's load fails: the rest of the project and its unsaved
    // maps stay as they are.
    if (!def) {
      ReportError("CMapGroup::LoadMosaic error:\r\n - cannot get default mosaic format");
      map->FreeMap(false);
      return false;
    }
    if (!FormatOf(def)) {
      ReportError("CMapGroup::LoadMosaic error:\r\n - cannot get mosaic format data (#2)");
      map->FreeMap(false);
      return false;
    }
    map->SetFormat(def);
    format = FormatOf(map->GetFormat());
  }
  // The mosaic is loaded by now, so a format that cannot be made active costs a log line and not
  // the load.
  if (!format || !SetActiveFormatFor(name.c_str(), 0, format->FileExt.c_str()))
    WriteLogStrF("CMapGroup::LoadMosaic warning:\r\n - failed to set active format for map '%s' and file type '%s'",
                 name.c_str(), format ? format->FileExt.c_str() : "");
  // Loading the list here covers mosaics opened directly as well as those that come through
  // AutoLoadMap, which for that reason loads it for flat maps alone.
  if (map->GetMapType() == MAPTYPE_WM) mxWBL_LoadList(map, GetFilenameFor("WBL", false).c_str());
  return true;
}

// ---- Automatic load and save ----

namespace {

// Loads the mip-map levels step, step², ... up to maxLevel of a mosaic; the
// first level that cannot be had frees them all.
void LoadMipLevels(CMapWrap* map, int step, int maxLevel) {
  // A step of 2 with a maxLevel of 8 loads the levels 2, 4 and 8. The step must be at least 2,
  // since 1 would never get past maxLevel and 0 would not grow at all; AutoLoadMap tests this
  // before it calls.
  for (long f = step; f <= maxLevel; f *= step) {
    CVar* var = nullptr;
    if (!mxMip_GetMipMapVar(map, int(f), &var, true) || !var || !var->As<CMapWrap>()) {
      WriteLogStr("mxMip_GetMipMap error:\r\n - can neither get nor create mipmap");
      mxMip_FreeMipMaps(map);
      return;
    }
    CMapWrap* mip = var->As<CMapWrap>();
    // The level takes over the parent's type before it is loaded, so it has a type to go by while
    // it is still empty.
    mip->SetNominalMapType(EffectiveMapType(map));
    std::string levelName, fileName;
    if (!mxMip_GetMipFileName(map, int(f), levelName, fileName) || fileName.empty()) {
      WriteLogStr("mxMip_GetMipMap error:\r\n - cannot get mipmap filename");
      mxMip_FreeMipMaps(map);
      return;
    }
    if (!FileExists(fileName)) {
      WriteLogStr("mxMip_GetMipMap error:\r\n - mipmap file not found");
      mxMip_FreeMipMaps(map);
      return;
    }
    if (mip->IsInit()) mip->FreeMap(false);
    if (!mip->LoadMosaic(fileName.c_str())) {
      ReportError("mxMip_GetMipMap error:\r\n - cannot load mipmaps");
      mxMip_FreeMipMaps(map);
      return;
    }
    mip->SetMapFlag(MAPFLAG_IsReady, true);
  }
}

}  // namespace

// Loads a map from the file the project records for it. The file name, type and mip-map settings
// are all read before the old contents are freed. A mosaic goes through LoadMosaic, a flat map
// through LoadMapFile2, and the ready and saved flags then follow the result.
bool CMapGroup::AutoLoadMap(const char* mapName) {
  WriteLogStrF("Loading project map '%s'", mapName ? mapName : "");
  if (!mapName) {
    ReportError("CMapGroup::AutoLoadMap error:\r\n - NULL map name");
    return false;
  }
  CMapWrap* map = nullptr;
  if (!GetMap(mapName, &map) || !map) {
    ReportError("CMapGroup::AutoLoadMap error:\r\n - invalid map name");
    return false;
  }
  if (!HasProjectPath()) {
    ReportError("CMapGroup::AutoLoadMap error:\r\n - cannot load map file because group name is invalid");
    return false;
  }
  // Without this flag GetFilenameFor would give the default name, and a file that was never
  // recorded for this map could be loaded.
  if (!map->GetMapFlag(MAPFLAG_IsSaved)) {
    ReportError("CMapGroup::AutoLoadMap error:\r\n - cannot load map that not been saved");
    return false;
  }
  std::string file = GetFilenameFor(mapName, false);
  if (file.empty()) {
    ReportError("CMapGroup::AutoLoadMap error\r\n - cannot get filename");
    return false;
  }
  // Tested before the map is freed below, so that a map in use keeps its pixels. The flag itself
  // is taken later, and that attempt is checked again because another operation may have come in
  // between.
  if (map->GetBusyFlag()) {
    ReportError("CMapGroup::AutoLoadMap error:\r\n - map is busy");
    return false;
  }
  // Kept aside before the map is freed and set again after the mosaic is loaded, so the mip-map
  // settings do not depend on what freeing or loading leaves in the map.
  const bool mips = map->GetMipMapFlag();
  const int mipStep = map->GetMipStep(), mipMax = map->GetMipMaxLevel();
  const int mapType = EffectiveMapType(map);
  if (map->IsInit()) map->FreeMap(false);
  bool ok = false;
  {
    CMapBusyFlag busy(map);
    if (!busy.IsTaken()) {
      ReportError("CMapGroup::AutoLoadMap error:\r\n - cannot take map control (map is busy)");
      return false;
    }
    if (map->GetMapFlag(MAPFLAG_IsMosaic)) {
      // The busy flag guards against other operations; the mosaic load
      // below goes through the project's own entry point.
      ok = LoadMosaic(file.c_str());
      // The settings go back before the levels are loaded, since the level lookups work from this
      // map. Missing levels do not fail the load: LoadMipLevels frees them and the mosaic itself
      // stays.
      if (ok && mips && mipStep >= 2 && mipMax > 0) {
        map->SetMipMapFlag(true);
        map->SetMipStep(mipStep);
        map->SetMipMaxLevel(mipMax);
        LoadMipLevels(map, mipStep, mipMax);
      }
    } else {
      ok = LoadMapFile2(map, file.c_str(), mapType, nullptr, true, true);
    }
    // A mosaic got its list inside LoadMosaic, so only the flat map needs it here.
    if (ok && EqualNoCase(mapName, "WM") && !map->GetMapFlag(MAPFLAG_IsMosaic))
      mxWBL_LoadList(map, GetFilenameFor("WBL", false).c_str());
  }
  // A failed load clears both flags. GetFilenameFor then gives the default name for this map, and
  // another AutoLoadMap refuses it until something marks it as saved.
  map->SetMapFlag(MAPFLAG_IsReady, ok);
  map->SetMapFlag(MAPFLAG_IsSaved, ok);
  if (ok) {
    map->SetFileName(file);
    if (CFileConfig* format = FormatOf(map->GetFormat()))
      SetActiveFormatFor(mapName, map->GetMapType(), format->FileExt.c_str());
  } else {
    ReportErrorF("CMapGroup::AutoLoadMap error:\r\n - cannot load '%s'", file.c_str());
  }
  return ok;
}

namespace {

// Copies a mosaic to its default place in the project folder (the old files
// are only read) and marks it modified; on the thread that asked, outside
// any mosaic lock. False when it could not (reported).
bool MoveMosaicIntoProject(CMapGroup& group, const char* mapName, CMapWrap* map) {
  // The map is a mosaic, so the default is a master file in a subfolder named after the map, such
  // as "/p/HF/Isle_HF.mmf".
  const std::string master = group.GetDefaultFilenameFor(mapName);
  bool moved = false;
  if (!master.empty()) {
    CMapBusyFlag busy(map);
    // Nothing is written unless the busy flag was taken. The caller must not hold that flag
    // itself, or the move would fail on its own lock.
    moved = busy.IsTaken() && map->SaveMosaicAs(StripExt(master).c_str());
  }
  if (!moved) {
    ReportErrorF("CMapGroup::AutoSaveMap error:\r\n - cannot move map '%s' into the project folder", mapName);
    return false;
  }
  // The files are written, but the project file may still name the old place, so the map goes on
  // counting as changed.
  map->SetMapFlag(MAPFLAG_IsModified, true);
  WriteLogStrF("CMapGroup::AutoSaveMap report:\r\n - map '%s' moved into the project folder ('%s')", mapName,
               map->GetFileName().c_str());
  return true;
}

// A project file from elsewhere may place its maps outside its folder: the
// first such write of a project is confirmed, and every one logged. False
// when the user refused (reported).
bool ConfirmWriteOutside(CMapGroup& group, const char* mapName, const std::string& file) {
  const std::string folder = GetDir(group.GetProjectPath());
  // Without a file name or a project folder there is nothing to compare, so the question is
  // skipped. An empty name is not approved for writing by this: AutoSaveMap tests for it again
  // before it saves a flat map.
  if (file.empty() || folder.empty() || IsPathBeneath(file, folder, false)) return true;
  bool agreed = false;
  {
    // The group lock covers just the lookup and is released before the question, so other threads
    // that need it do not wait for the user's answer.
    std::lock_guard lock(group.GetGroupLock());
    group.GetGroupVarList()->GetItemValueA(kOutsideSaveAgreed, VarID_bool, &agreed);
  }
  if (!agreed) {
    const int answer = QueryUser(StrFormat("The map '%s' is stored outside the project folder:\r\n%s\r\n\r\n"
                                           "Save map files of this project outside its folder?",
                                           mapName, file.c_str()),
                                 MB_OKCANCEL | MB_ICONQUESTION, IDOK);
    if (answer != IDOK) {
      ReportErrorF("CMapGroup::AutoSaveMap error:\r\n - save outside the project folder refused ('%s')", file.c_str());
      return false;
    }
    // Only consent is stored. After a refusal the question comes again at the next such write,
    // while one consent covers the other maps of the project too.
    const bool yes = true;
    std::lock_guard lock(group.GetGroupLock());
    group.GetGroupVarList()->AddValue(VarID_bool, kOutsideSaveAgreed, &yes);
  }
  WriteLogStrF("CMapGroup::AutoSaveMap report:\r\n - writing '%s' outside the project folder", file.c_str());
  return true;
}

}  // namespace

// A flat map, or a mosaic without unsaved changes, is freed directly. Otherwise the order counts:
// settle where the mosaic may write, move it if that place is refused, tell the project file, and
// then free it, which is the step that writes.
bool FreeMapOnClose(CMapGroup& group, const std::string& mapName, CMapWrap& map) {
  CMosaicMap* mosaic = nullptr;
  if (!map.GetMapFlag(MAPFLAG_IsMosaic) || !map.GetMosaicMap(&mosaic) || !mosaic || !mosaic->HasUnsavedChanges()) {
    map.FreeMap(true);
    return true;
  }
  // Only a mosaic writes when it is freed: its edited tiles and its master.
  auto masterFile = [mosaic] {
    // The path is read at each call and not when the lambda is made, so the same lambda gives the
    // old master before a move and the new one after it. A path without an extension counts as a
    // ".mmf" file.
    const std::string& path = mosaic->GetPath();
    return GetExt(path).empty() ? path + ".mmf" : path;
  };
  const std::string named = masterFile();
  // Refused outside, the mosaic comes into the project folder; the project
  // is not saved on closing, so its file is told of the move alone.
  const bool moved =
      !ConfirmWriteOutside(group, mapName.c_str(), named) && MoveMosaicIntoProject(group, mapName.c_str(), &map);
  const std::string master = masterFile();
  // The project file is changed only after the move succeeded, so it does not come to name a copy
  // that was not written. When it cannot be changed, RewriteMapEntry tells the user about both
  // places.
  if (moved) RewriteMapEntry(group, mapName, master, named);
  std::string causes;
  bool freed = false;
  {
    // Reports made while the map is freed are collected, so that they can be joined to the one
    // message below and do not each appear alone.
    CReportGather gather;
    freed = map.FreeMap(true);
    causes = gather.Text();
  }
  if (freed) {
    // The map was freed, but what was reported on the way is still passed on.
    if (!causes.empty()) ReportError(causes);
    return true;
  }
  // Released all the same: the project is closing, and what the files held
  // before stays as it was.
  mosaic->FreeMosaic(false, true);
  // The result is not tested: the loss is reported below in either case, and closing goes on.
  map.FreeMap(true);
  ReportErrorF(
      "CMapGroup::FreeGroup error:\r\n - cannot save map '%s' to '%s': its changes since the last save are lost, "
      "the map is released%s%s",
      mapName.c_str(), master.c_str(), causes.empty() ? "" : "\r\n", causes.c_str());
  return false;
}

// Saves a map to its recorded or default place. Permission for a place outside the project folder
// is settled first, then the map is written under the busy flag by one of four ways: a pending
// master, a mosaic in place, a flat map in its own format, or a flat map in the active format.
// Flags and side files follow only after success.
bool CMapGroup::AutoSaveMap(const char* mapName) {
  WriteLogStrF("Saving map '%s'", mapName ? mapName : "");
  CMapWrap* map = nullptr;
  if (!mapName || !GetMap(mapName, &map) || !map) {
    ReportError("CMapGroup::AutoSaveMap error:\r\n - invalid map name");
    return false;
  }
  if (!map->IsInit()) {
    ReportError("CMapGroup::AutoSaveMap error:\r\n - map not initialised");
    return false;
  }
  // A re-tiled mosaic whose save failed goes to its own master, not in place.
  std::string pending;
  const bool toPending = map->GetMapFlag(MAPFLAG_IsMosaic) && GetPendingMaster(*map, pending);
  std::string file = toPending ? pending : GetFilenameFor(mapName, false);
  // Asked before the busy flag is taken, so the map is not held while the user decides, and
  // MoveMosaicIntoProject can take the flag itself.
  if (!ConfirmWriteOutside(*this, mapName, file)) {
    // A mosaic writes its tiles whenever they leave memory: it comes into
    // the project folder now, its edits with it, and no path writes the
    // refused place again. The next save of the project records it.
    if (map->IsInit() && map->GetMapFlag(MAPFLAG_IsMosaic)) MoveMosaicIntoProject(*this, mapName, map);
    // False even when the move worked, because the save that was asked for did not take place.
    return false;
  }
  bool ok = false;
  {
    CMapBusyFlag busy(map);
    if (!busy.IsTaken()) {
      ReportError("CMapGroup::AutoSaveMap error:\r\n - map is busy");
      return false;
    }
    if (toPending) {
      // The pending master is forgotten only after success, so a save that fails again goes to the
      // same master next time.
      ok = map->SaveMosaicAs(pending.c_str());
      if (ok) SetPendingMaster(*map, {});
    } else if (map->GetMapFlag(MAPFLAG_IsMosaic)) {
      ok = map->SaveMosaic(true);
    } else if (CVar* own = OwnSaveFormat(mapName, *map)) {
      // Named by its own format; the type's shared list keeps its choice.
      ok = !file.empty() &&
           SaveMapFile3(map, (StripExt(file) + "." + FormatOf(own)->FileExt).c_str(), own, true, true);
    } else {
      // With no extension given, SaveMapFile uses the active format and replaces the one in file.
      // A map recorded as "a.tif" whose active format is now "raw" is thus written as "a.raw", and
      // that becomes its recorded name.
      ok = !file.empty() && SaveMapFile(file.c_str(), mapName, nullptr, true);
    }
  }
  if (!ok) return false;
  // The mosaic branches do not pass through SaveMapFile3, so the flags are set here for all four
  // ways of saving.
  map->SetMapFlag(MAPFLAG_IsSaved, true);
  map->SetMapFlag(MAPFLAG_IsModified, false);
  if (EqualNoCase(mapName, "HF")) {
    UnifyMosaicScaleHF();
  } else if (EqualNoCase(mapName, "WM")) {
    // Written even when empty: an old list would come back on the next load.
    CVarList* bodies = nullptr;
    if (mxWBL_GetList(map, &bodies)) mxWBL_SaveList(map, GetFilenameFor("WBL", false).c_str());
    UnifyMosaicScaleWM();
  }
  return true;
}

// ---- Export ----

namespace {

// The refusals both exports share, in their order.
bool CheckExportArgs(const char* fn, CMapWrap* map, const char* path, CVar* formatVar, int width, int height) {
  // The first reason that applies wins, and the order is needed: the map pointer is tested before
  // IsInit is called on it, and path before its first character is read. Null at the end means
  // that nothing was refused.
  const char* why = !map                        ? "invalid map handle"
                    : !map->IsInit()            ? "map not initialsied"
                    : width <= 0 || height <= 0 ? "invalid map size"
                    : !path                     ? "null pointer to filename"
                    : !*path                    ? "zero-length filename"
                    : !formatVar                ? "null pointer to config var"
                                                : nullptr;
  if (why) ReportErrorF("CMapGroup::%s error:\r\n - %s", fn, why);
  return !why;
}

}  // namespace

// Writes a copy of the map at the wanted size. An equal size is written straight from the map; any
// other goes through a resized flat copy. Both pass false for setAsMapFile, so the project's map
// keeps its own file name and flags.
bool CMapGroup::ExportMap(CMapWrap* map, const char* path, CVar* formatVar, int width, int height) {
  WriteLogStrF("Exporting map as '%s'", path ? path : "");
  if (!CheckExportArgs("ExportMap", map, path, formatVar, width, height)) return false;
  if (width == map->GetWidth() && height == map->GetHeight()) return SaveMapFile3(map, path, formatVar, false, true);
  CMapWrap resized;
  if (!resized.InitMap(width, height, map->GetMapType(), map->GetHorizScale(), map->GetWrapFlag())) {
    ReportError("CMapGroup::ExportMap error:\r\n - call to InitMap failed");
    return false;
  }
  if (!calc_map_Resize(map, &resized, width, height, MAPOP_OWN_PROGRESS)) {
    ReportError("CMapGroup::ExportMap error:\r\n - resizing failed");
    return false;
  }
  return SaveMapFile3(&resized, path, formatVar, false, true);
}

// Writes a copy of the map as a mosaic with its own master file and tile size. For another size an
// export mosaic is set up at masterFile, filled by resizing and then saved; the source map stays
// as it is.
bool CMapGroup::ExportMosaic(CMapWrap* map, const char* masterFile, CVar* formatVar, const char* mapName, int tileSize,
                             int width, int height) {
  WriteLogStrF("Exporting mosaic as '%s'", masterFile ? masterFile : "");
  if (!CheckExportArgs("ExportMosaic", map, masterFile, formatVar, width, height)) return false;
  // The vorn:: prefix below is needed: without it the name would find this method and not the free
  // function that exports at an unchanged size.
  if (width == map->GetWidth() && height == map->GetHeight())
    return vorn::ExportMosaic(*map, masterFile, formatVar, mapName, tileSize);
  // The scale follows the new size, so the exported terrain keeps its extent.
  const float scale = float(map->GetHorizScale() * std::sqrt(double(map->GetPixelCount()) / (double(width) * height)));
  // For a map of 1024 x 1024 at scale 2 exported as 512 x 512, the root of 1048576 / 262144 is 2,
  // so the scale above becomes 4, and 512 x 4 covers the same 2048 as 1024 x 2.
  CMapWrap resized;
  if (!resized.InitMosaic(width, height, tileSize, map->GetMapType(), mapName, masterFile, formatVar, scale,
                          map->GetWrapFlag(), false)) {
    ReportError("CMapGroup::ExportMosaic error:\r\n - cannot initialise export map");
    return false;
  }
  // The save runs only when the resize succeeded, so a partly filled mosaic is not saved as if it
  // were complete.
  return calc_map_Resize(map, &resized, width, height, MAPOP_OWN_PROGRESS) && resized.SaveMosaic(false);
}

// ---- Texture list ----

bool CMapGroup::ExportTextureCodex(const char* path) {
  // Lists each code found in the map "AM" once, in the order of first appearance, as tab-separated
  // lines with its land type, climate and texture files. The text is built in memory while the map
  // is held busy and written after it is released.
  WriteLogStr("Exporting texture codex");
  CMapWrap* am = nullptr;
  if (!GetMap("AM", &am) || !am) return false;
  if (!am->IsInit()) {
    ReportError("CMapGroup::ExportTextureCodex error:\r\n - attributes map not initialised");
    return false;
  }
  if (!path || !*path) {
    ReportError("CMapGroup::ExportTextureCodex error:\r\n - Cannot open file");
    return false;
  }
  std::string text = "Vorn texture list\r\n\r\nID#\tLand type\tClimate\tnTextures\tTexNameList";
  bool ok = true;
  {
    CMapBusyFlag busy(am);
    if (!busy.IsTaken()) {
      ReportError("CMapGroup::ExportTextureCodex error:\r\n - Attributes map is busy");
      return false;
    }
    // Taking the larger side as the block makes both outer loops run once for a flat map. For a
    // mosaic 300 wide with tiles of 128, blocks start at 0, 128 and 256, and std::min cuts the
    // last one off at 300.
    const int nx = am->GetWidth(), ny = am->GetHeight();
    // Mosaics tile by tile, so that tiles load once; a flat map in one block.
    const int block = am->GetMosaicFlag() ? am->GetMosaicTileSize() : std::max(nx, ny);
    // One entry for each value a 16-bit code can have, so the code can be used as the index
    // without a range test.
    std::vector<bool> seen(0x10000, false);
    for (int by = 0; ok && by < ny; by += block)
      for (int bx = 0; ok && bx < nx; bx += block)
        for (int y = by; ok && y < std::min(ny, by + block); ++y)
          for (int x = bx; x < std::min(nx, bx + block); ++x) {
            uint16_t code = 0;
            if (!am->GetPixel(x, y, &code)) {
              ReportError("CMapGroup::ExportTextureCodex error:\r\n - GetPixel returned false");
              // The break leaves the innermost loop alone; the other three stop because their
              // conditions test ok.
              ok = false;
              break;
            }
            if (seen[code]) continue;
            // Marked before the lookups, so a code without a climate or land type is looked up
            // once, gets no line and is then skipped wherever it appears again.
            seen[code] = true;
            CClimate* climate = nullptr;
            CLandType* landType = nullptr;
            // The low byte picks the climate and the high byte the land type within it: code 770
            // is 0x0302, so climate 2 and land type 3.
            if (!ClimateList_Get(*GetClimateList(), code & 0xFF, &climate) || !climate ||
                !climate->GetLandType(code >> 8, &landType) || !landType)
              continue;
            CMaterial* material = ResFindMaterial(landType->m_MaterialName);
            // A land type whose material is not found still gets its line, with a texture count of
            // 0 and no names after it.
            const int layers = material ? material->GetLayerCount() : 0;
            text += StrFormat("\r\n%d\t\"%s\"\t\"%s\"\t%d", int(code), landType->m_Name.c_str(),
                              climate->m_Name.c_str(), layers);
            for (int i = 0; i < layers; ++i) {
              CTexLayer* layer = nullptr;
              material->GetLayer(i, &layer);
              // A layer that cannot be had gives an empty pair of quotes, so the number of names
              // on the line still matches the count before them.
              text += StrFormat("\t\"%s\"", layer ? layer->m_TexFileName.c_str() : "");
            }
          }
  }
  // Nothing has been written up to here, so after a failed read an earlier list at this path stays
  // as it was.
  if (!ok) {
    ReportError("CMapGroup::ExportTextureCodex error:\r\n - caclulation aborted after errors");
    return false;
  }
  if (!WriteFileReplacing(path, text.data(), text.size())) {
    ReportError("CMapGroup::ExportTextureCodex error:\r\n - Cannot open file");
    return false;
  }
  return true;
}

}  // namespace vorn
