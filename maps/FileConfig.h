#pragma once
// CFileConfig: the descriptor of one raster file format for one kind of map
// (the value of a variable of type 100, "FileConfig"), and the lookups over
// the "Formats" branch of the settings tree:
//
//   Formats.Project maps.<long map name>.<KEY>   one list per project map
//   Formats.Generic maps.<map type name>.<KEY>   one list per map type
//
// Loads and saves are handed to the plug-in that provides the format,
// through its format driver (maps/formats/FormatDriver.h), looked up by
// PluginName at each transfer.
#include <cstdint>
#include <string>

#include "core/TypeIds.h"
#include "core/Var.h"

namespace vorn {

class CVarList;
struct MosaicTile;
struct SFormatDriver;

// Capability bits of CFileConfig::Flags.
enum FileFormatFlags : int32_t {
  FFF_NATIVE = 0x01,  // can be a map's own format; only these become default/active
  FFF_MOSAIC = 0x02,  // can store mosaic tiles
  FFF_MAPLOAD = 0x04,
  FFF_MAPSAVE = 0x08,
  FFF_TILELOAD = 0x10,
  FFF_TILESAVE = 0x20,
  FFF_ALL = 0x3F,
};

class CFileConfig {
 public:
  CFileConfig();
  virtual ~CFileConfig();
  CFileConfig(const CFileConfig&) = delete;
  CFileConfig& operator=(const CFileConfig&) = delete;

  // ---- Transfers through the providing plug-in ----
  // mapVar: a variable of type 60; formatVar: the FileConfig variable found
  // by the lookups (usually the one holding this descriptor).
  bool LoadMapFile(CVar* mapVar, const char* fileName, int mapType, CVar* formatVar, bool update, bool progress);
  bool SaveMapFile(CVar* mapVar, const char* fileName, CVar* formatVar, bool update, bool progress);
  bool LoadTileFile(CVar* mapVar, MosaicTile* tile, const char* fileName, CVar* formatVar);
  bool SaveTileFile(CVar* mapVar, MosaicTile* tile, const char* fileName, CVar* formatVar);

  // ---- Options ----
  bool GetOptionList(CVarList** ppList) const;
  bool GetOptionVar(CVar** ppVar);
  bool GetOptionValue(const char* name, VarTypeID type, void* out) const;
  bool SetOptionValue(const char* name, VarTypeID type, const void* in);
  // A missing option reads as false.
  bool GetOptionBool(const char* name) const;

  bool IsSameAs(const CFileConfig* other) const;
  bool CopyTo(CFileConfig* target) const;
  std::string GetSummaryText() const;
  bool HasFlag(int32_t bit) const { return (Flags & bit) != 0; }

  // ---- Members (names as stored in formats.ini.xml) ----
  bool Default = false;     // "Default for this map type"
  bool Active = false;      // "Used in this project"; never stored
  int32_t Flags = FFF_ALL;  // FileFormatFlags
  std::string FileExt;      // without the leading dot; may hold dots
  std::string FullName = "Unknown format";
  std::string InfoStr;
  CVar Options;  // varlist "Options", owned
  bool IsPluginFormat = false;
  std::string PluginName;  // the plug-in whose driver does the transfers

 private:
  enum class ETransfer { LoadMap, SaveMap, LoadTile, SaveTile };
  // The providing plug-in's driver; false (reported) when the format is no
  // plug-in's, the plug-in is not loaded or lacks the capability.
  bool FindPlugin(ETransfer op, SFormatDriver& driver);
};

template <>
struct VarTypeOf<CFileConfig> {
  static constexpr VarTypeID value = VarID_FileConfig;
};

// ---- The "Formats" branch ----
// mapName: a project map's short name ("HF") or null / empty; mapType: a map
// type code or 0 (then taken from the name).
bool GetFormatListVar(const char* mapName, int mapType, CVar** ppVar);
bool GetFormatList(const char* mapName, int mapType, CVarList** ppList);
CVar* GetDefaultFormat(const char* mapName, int mapType);
CVar* GetActiveFormat(const char* mapName, int mapType);
bool SetActiveFormatFor(const char* mapName, int mapType, const char* ext);
CVar* GetFormatByExt(const char* mapName, int mapType, const char* ext);

// The item key a registration gives a format: the extension in upper case,
// " (qualifier)" when one is given, every '.' replaced by '-'.
std::string MakeFormatKey(const char* ext, const char* qualifier);

}  // namespace vorn
