#pragma once
// An in-process format plug-in for tests. It stores a map in a small binary
// file (header + raw pixels), fills an SFormatDriver that CFileConfig finds
// by the plug-in's name like a loaded .qev's, and can be told to fail or
// throw on a chosen call of any entry point:
//
//   CHeadlessHost host;                     // the settings tree lives there
//   CTestFormatProvider fmt;                // plug-in "TestFormats"
//   ASSERT_TRUE(fmt.Install());
//   CVar* raw = fmt.AddFormat("HF", 0, "tfm");          // Formats.Project maps.Heightfield.TFM
//   fmt.FailCall(EExtFileEntry::SaveTileFile, 3);       // the third tile save fails
//
// Tile files hold the tile's pixels when the test (or the mosaic code) gives
// the provider tile access (SetTileAccess); without it they hold the header
// only. Calls may come from several threads.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "maps/FileConfig.h"
#include "maps/formats/FormatDriver.h"

namespace vorn {

class CMapWrap;

class CTestFormatProvider {
 public:
  static constexpr const char* kDefaultName = "TestFormats";

  explicit CTestFormatProvider(std::string pluginName = kDefaultName);
  ~CTestFormatProvider();
  CTestFormatProvider(const CTestFormatProvider&) = delete;
  CTestFormatProvider& operator=(const CTestFormatProvider&) = delete;

  const std::string& GetPluginName() const { return m_pluginName; }
  // Registers the provider's driver under its name; false when another
  // provider of that name is installed or there is no settings tree.
  bool Install();
  // Takes the driver out again. The destructor calls it.
  void Uninstall();
  // The driver as registered: the entry points the provider exports.
  SFormatDriver Driver() const;

  // The host side of the four transfers over this provider's driver.
  bool LoadMapFile(CVar* mapVar, const char* fileName, int mapType, CVar* formatVar, bool setFile, bool progress);
  bool SaveMapFile(CVar* mapVar, const char* fileName, CVar* formatVar, bool setFile, bool progress);
  bool LoadTileFile(CVar* mapVar, MosaicTile* tile, const char* fileName, CVar* formatVar);
  bool SaveTileFile(CVar* mapVar, MosaicTile* tile, const char* fileName, CVar* formatVar);

  // Registers a descriptor as the registration API does: below
  // "Formats.Project maps.<long name>" when mapName is given, else below
  // "Formats.Generic maps.<type name>", under MakeFormatKey(ext, qualifier).
  // Null when the item exists already.
  CVar* AddFormat(const char* mapName, int mapType, const char* ext, int32_t flags = FFF_ALL,
                  const char* fullName = "Test raster", const char* qualifier = nullptr);

  // ---- Switches (counted per entry point since the last ResetSwitches) ----
  // Whether the provider exports the entry point (all do by default).
  void SetExported(EExtFileEntry entry, bool exported);
  // Call number n (1-based) of the entry point returns false.
  void FailCall(EExtFileEntry entry, int n);
  // Every call of the entry point returns false.
  void FailAlways(EExtFileEntry entry, bool fail);
  // Call number n of the entry point throws.
  void ThrowOnCall(EExtFileEntry entry, int n);
  // Every call on a file whose name starts with the prefix fails, as in a
  // read-only or full folder ("dir/") or for one file name. Prefixes add
  // up; an empty one clears them.
  void FailUnder(const std::string& prefix);
  void ResetSwitches();

  // ---- What the host passed ----
  struct SCall {
    EExtFileEntry entry;
    std::string fileName;
    int mapType = 0;       // map loads
    bool setFile = false;  // the 2-forms
    bool hadProgress = false;
    CVar* mapVar = nullptr;  // valid only during the call (a load's fresh layer)
    CVar* formatVar = nullptr;
    MosaicTile* tile = nullptr;
    bool result = false;
  };
  int CallCount(EExtFileEntry entry) const;
  std::vector<SCall> Calls() const;

  // ---- Tile pixels ----
  // The reader gets a tile's pixels out of the map (tile saves), the writer
  // puts pixels read from a file into the tile (tile loads).
  using TileReader = std::function<bool(CVar* mapVar, MosaicTile* tile, int& width, int& height, int& pixelSize,
                                        std::vector<uint8_t>& pixels)>;
  using TileWriter = std::function<bool(CVar* mapVar, MosaicTile* tile, int width, int height, int pixelSize,
                                        const std::vector<uint8_t>& pixels)>;
  void SetTileAccess(TileReader read, TileWriter write);

  // ---- The file form ----
  // Writes an initialised flat layer (through a temporary file and rename).
  static bool WriteMapFile(const std::string& path, CMapWrap& map);
  // Initialises an empty layer from the file; mapType 0 takes the file's.
  static bool ReadMapFile(const std::string& path, int mapType, CMapWrap& map);

  // The entry points' work, reached from the driver's C entries.
  bool ExtLoadMapFile(CVar* hMap, const char* fileName, int mapType, CVar* hFormat, CVar* hProgress);
  bool ExtLoadMapFile2(CVar* hMap, const char* fileName, int mapType, CVar* hFormat, bool setFile, CVar* hProgress);
  bool ExtSaveMapFile(CVar* hMap, const char* fileName, CVar* hFormat, CVar* hProgress);
  bool ExtSaveMapFile2(CVar* hMap, const char* fileName, CVar* hFormat, bool setFile, CVar* hProgress);
  bool ExtLoadTileFile(CVar* hMap, MosaicTile* hTile, const char* fileName, CVar* hFormat);
  bool ExtSaveTileFile(CVar* hMap, MosaicTile* hTile, const char* fileName, CVar* hFormat);

 private:
  static constexpr int kEntries = int(EExtFileEntry::Count);
  // Counts and records the call; throws or gives false as the switches say.
  bool Enter(SCall call, size_t& index);
  void Leave(size_t index, bool result);
  // Enter, the work when the switches allow it, Leave.
  bool Run(SCall call, const std::function<bool()>& work);
  bool LoadMap(CVar* hMap, const char* fileName, int mapType);
  bool SaveMap(CVar* hMap, const char* fileName);
  bool LoadTile(CVar* hMap, MosaicTile* tile, const char* fileName);
  bool SaveTile(CVar* hMap, MosaicTile* tile, const char* fileName);

  mutable std::mutex m_lock;  // guards everything below
  bool m_exported[kEntries];
  bool m_failAlways[kEntries] = {};
  std::vector<int> m_failOn[kEntries];
  std::vector<int> m_throwOn[kEntries];
  std::vector<std::string> m_failUnder;
  int m_count[kEntries] = {};
  std::vector<SCall> m_calls;
  TileReader m_readTile;
  TileWriter m_writeTile;
  const std::string m_pluginName;
  bool m_installed = false;
};

}  // namespace vorn
