/*
 * Acts as a file format plug-in inside the test process, storing maps and tiles as a fixed header
 * and raw pixels. Install enters the provider under its plug-in name and registers a driver; the
 * driver's entries find the provider again through the format variable and call the matching Ext
 * method. Each of those goes through Run, which records the call, applies the planned failures and
 * only then does the file work. m_lock guards switches, records and tile callbacks, and it is
 * released before file work starts. A separate global lock guards the table of providers.
 */
#include "support/maps/TestFormatProvider.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <map>

#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"

namespace vorn {

namespace {

#pragma pack(push, 1)
// File header: "VTMF", version 1, then the layer's shape; raw pixels follow.
struct STestMapHeader {
  char magic[4];
  uint32_t version;
  int32_t mapType;
  int32_t width;
  int32_t height;
  int32_t pixelSize;
  float horizScale;
  // Written as 0 or 1; any other value but 0 also reads as wrapped.
  uint8_t wrap;
  uint8_t spare[3];
};
#pragma pack(pop)
// The header is written and read as a block of memory, so its layout is the file format: seven
// fields of 4 bytes, 1 for wrap and 3 spare make 32.
static_assert(sizeof(STestMapHeader) == 32);
// Six fields of 4 bytes come before it.
static_assert(offsetof(STestMapHeader, horizScale) == 24);

constexpr char kMagic[4] = {'V', 'T', 'M', 'F'};

// Call records hold the file name as a std::string, which cannot be built from null.
const char* Nz(const char* s) { return s ? s : ""; }

// Writes beside the target and renames at the end, so a failed write never leaves a half-written
// file under the final name. With bytes 0 the pixels pointer is not used and may be null.
bool WriteWhole(const std::string& path, const STestMapHeader& h, const void* pixels, size_t bytes) {
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(&h, sizeof h, 1, f) == 1 && (bytes == 0 || std::fwrite(pixels, 1, bytes, f) == bytes);
  // fclose stands first so that the file is closed even after a failed write. Its result counts,
  // because buffered data may fail only at this point.
  ok = (std::fclose(f) == 0) && ok;
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

// Leaves the file at the first pixel. Negative sizes are refused here because the callers multiply
// them as size_t, where -1 would become a huge number.
bool ReadHeader(FILE* f, STestMapHeader& h) {
  return std::fread(&h, sizeof h, 1, f) == 1 && std::memcmp(h.magic, kMagic, 4) == 0 && h.version == 1 &&
         h.width >= 0 && h.height >= 0 && h.pixelSize >= 0;
}

STestMapHeader MakeHeader(int mapType, int width, int height, int pixelSize, float scale, bool wrap) {
  // Zeroes the spare bytes too, so equal input gives equal headers.
  STestMapHeader h{};
  std::memcpy(h.magic, kMagic, 4);
  h.version = 1;
  h.mapType = mapType;
  h.width = width;
  h.height = height;
  h.pixelSize = pixelSize;
  h.horizScale = scale;
  h.wrap = wrap ? 1 : 0;
  return h;
}

// The installed providers by plug-in name: the driver's C entries find
// their provider through the format's plug-in name.
std::mutex g_providersLock;
// Holds plain pointers without owning them; Uninstall takes the entry out before the provider is
// gone.
std::map<std::string, CTestFormatProvider*> g_providers;

// Null for a null handle, a variable that is no file configuration, or a plug-in name without an
// installed provider. The driver entries turn that into a failed call.
CTestFormatProvider* ProviderOf(QevHVar hFormat) {
  const CFileConfig* fc = hFormat ? static_cast<CVar*>(hFormat)->As<CFileConfig>() : nullptr;
  if (!fc) return nullptr;
  std::lock_guard<std::mutex> lock(g_providersLock);
  auto it = g_providers.find(fc->PluginName);
  return it == g_providers.end() ? nullptr : it->second;
}

CVar* V(QevHVar h) { return static_cast<CVar*>(h); }

}  // namespace

CTestFormatProvider::CTestFormatProvider(std::string pluginName) : m_pluginName(std::move(pluginName)) {
  // Every entry counts as exported until SetExported says otherwise.
  std::fill(std::begin(m_exported), std::end(m_exported), true);
}

CTestFormatProvider::~CTestFormatProvider() { Uninstall(); }

// Fails without a settings tree, and when the plug-in name is already taken, even by this same
// provider.
bool CTestFormatProvider::Install() {
  RegisterMapVarTypes();
  if (!GetSettingsTree()) return false;
  {
    std::lock_guard<std::mutex> lock(g_providersLock);
    if (g_providers.count(m_pluginName)) return false;
    // Entered before the driver is registered, so a call that arrives at once already finds its
    // provider.
    g_providers[m_pluginName] = this;
  }
  m_installed = true;
  RegisterFormatDriver(m_pluginName, Driver());
  return true;
}

void CTestFormatProvider::Uninstall() {
  // Keeps a provider whose Install failed from removing another one that holds the same name. It
  // also makes the call from the destructor harmless after an explicit Uninstall.
  if (!m_installed) return;
  m_installed = false;
  // The reverse of Install: the driver goes first, then the name its entries look up.
  UnregisterFormatDriver(m_pluginName);
  std::lock_guard<std::mutex> lock(g_providersLock);
  g_providers.erase(m_pluginName);
}

// Builds the driver from a copy of the export flags; an entry that is switched off keeps the
// default of SFormatDriver. The lambdas capture nothing, so they reach the provider only through
// the format handle.
SFormatDriver CTestFormatProvider::Driver() const {
  bool exported[kEntries];
  {
    std::lock_guard<std::mutex> lock(m_lock);
    std::copy(std::begin(m_exported), std::end(m_exported), exported);
  }
  SFormatDriver d;
  if (exported[int(EExtFileEntry::LoadMapFile)])
    d.LoadMapFile = [](QevHVar m, const char* f, int32_t t, QevHVar fmt, QevHVar p) {
      CTestFormatProvider* self = ProviderOf(fmt);
      return self && self->ExtLoadMapFile(V(m), f, t, V(fmt), V(p));
    };
  if (exported[int(EExtFileEntry::LoadMapFile2)])
    d.LoadMapFile2 = [](QevHVar m, const char* f, int32_t t, QevHVar fmt, bool set, QevHVar p) {
      CTestFormatProvider* self = ProviderOf(fmt);
      return self && self->ExtLoadMapFile2(V(m), f, t, V(fmt), set, V(p));
    };
  if (exported[int(EExtFileEntry::SaveMapFile)])
    d.SaveMapFile = [](QevHVar m, const char* f, QevHVar fmt, QevHVar p) {
      CTestFormatProvider* self = ProviderOf(fmt);
      return self && self->ExtSaveMapFile(V(m), f, V(fmt), V(p));
    };
  if (exported[int(EExtFileEntry::SaveMapFile2)])
    d.SaveMapFile2 = [](QevHVar m, const char* f, QevHVar fmt, bool set, QevHVar p) {
      CTestFormatProvider* self = ProviderOf(fmt);
      return self && self->ExtSaveMapFile2(V(m), f, V(fmt), set, V(p));
    };
  if (exported[int(EExtFileEntry::LoadTileFile)])
    d.LoadTileFile = [](QevHVar m, QevHTile tile, const char* f, QevHVar fmt) {
      CTestFormatProvider* self = ProviderOf(fmt);
      return self && self->ExtLoadTileFile(V(m), static_cast<MosaicTile*>(tile), f, V(fmt));
    };
  if (exported[int(EExtFileEntry::SaveTileFile)])
    d.SaveTileFile = [](QevHVar m, QevHTile tile, const char* f, QevHVar fmt) {
      CTestFormatProvider* self = ProviderOf(fmt);
      return self && self->ExtSaveTileFile(V(m), static_cast<MosaicTile*>(tile), f, V(fmt));
    };
  return d;
}

// Goes through the common format code with a fresh driver instead of calling the Ext method
// directly. The provider must be installed even so, because the driver's entries look it up by
// name. The next three methods work the same way.
bool CTestFormatProvider::LoadMapFile(CVar* mapVar, const char* fileName, int mapType, CVar* formatVar, bool setFile,
                                      bool progress) {
  return FormatLoadMapFile(Driver(), mapVar, fileName, mapType, formatVar, setFile, progress);
}

bool CTestFormatProvider::SaveMapFile(CVar* mapVar, const char* fileName, CVar* formatVar, bool setFile,
                                      bool progress) {
  return FormatSaveMapFile(Driver(), mapVar, fileName, formatVar, setFile, progress);
}

bool CTestFormatProvider::LoadTileFile(CVar* mapVar, MosaicTile* tile, const char* fileName, CVar* formatVar) {
  return FormatLoadTileFile(Driver(), mapVar, tile, fileName, formatVar);
}

bool CTestFormatProvider::SaveTileFile(CVar* mapVar, MosaicTile* tile, const char* fileName, CVar* formatVar) {
  return FormatSaveTileFile(Driver(), mapVar, tile, fileName, formatVar);
}

// Creates a format entry bound to this provider, below the project map when mapName is given, else
// below the generic type. Returns null for an unknown type, without a settings tree, or when the
// entry already exists.
CVar* CTestFormatProvider::AddFormat(const char* mapName, int mapType, const char* ext, int32_t flags,
                                     const char* fullName, const char* qualifier) {
  RegisterMapVarTypes();
  std::string path;
  if (mapName && *mapName) {
    std::string longName;
    // A map without a known long name is filed under the name as given.
    if (!GetMapLongName(mapName, longName)) longName = mapName;
    path = "Formats.Project maps." + longName;
  } else {
    std::string typeName;
    if (!GetMapTypeName(mapType, typeName)) return nullptr;
    path = "Formats.Generic maps." + typeName;
  }
  path += "." + MakeFormatKey(ext, qualifier);
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return nullptr;
  CSettingsTree::CLock lock(*tree);
  CVar* var = nullptr;
  if (tree->AppVarList.ItemExistsA(path) || !tree->AppVarList.GetOrCreateEx(VarID_FileConfig, path, &var))
    return nullptr;
  CFileConfig* fc = var->As<CFileConfig>();
  fc->FileExt = ext ? ext : "";
  fc->FullName = fullName ? fullName : "";
  fc->Flags = flags;
  fc->IsPluginFormat = true;
  // ProviderOf finds the provider by this name, so it must match the one used in Install.
  fc->PluginName = GetPluginName();
  return var;
}

// ---- Switches ------------------------------------------------------------------

void CTestFormatProvider::SetExported(EExtFileEntry entry, bool exported) {
  {
    // The block ends the lock before Driver runs, which takes m_lock itself.
    std::lock_guard<std::mutex> lock(m_lock);
    m_exported[int(entry)] = exported;
  }
  // A library exports what it exports: the driver is bound anew.
  if (m_installed) RegisterFormatDriver(m_pluginName, Driver());
}

// n counts from 1, since Enter raises the counter before it compares: after a reset, 2 fails the
// second call of that entry. Repeated calls add further numbers.
void CTestFormatProvider::FailCall(EExtFileEntry entry, int n) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_failOn[int(entry)].push_back(n);
}

void CTestFormatProvider::FailAlways(EExtFileEntry entry, bool fail) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_failAlways[int(entry)] = fail;
}

// Numbered as in FailCall. When both name the same call, the exception wins, because Enter tests
// it first.
void CTestFormatProvider::ThrowOnCall(EExtFileEntry entry, int n) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_throwOn[int(entry)].push_back(n);
}

void CTestFormatProvider::FailUnder(const std::string& prefix) {
  std::lock_guard<std::mutex> lock(m_lock);
  // An empty prefix would match every file name, so it clears the list instead.
  if (prefix.empty())
    m_failUnder.clear();
  else
    m_failUnder.push_back(prefix);
}

// Also zeroes the counters and drops the records, so call numbers start at 1 again. Export flags
// and tile callbacks stay as they are.
void CTestFormatProvider::ResetSwitches() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_failUnder.clear();
  for (int i = 0; i < kEntries; ++i) {
    m_failAlways[i] = false;
    m_failOn[i].clear();
    m_throwOn[i].clear();
    m_count[i] = 0;
  }
  m_calls.clear();
}

int CTestFormatProvider::CallCount(EExtFileEntry entry) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_count[int(entry)];
}

std::vector<CTestFormatProvider::SCall> CTestFormatProvider::Calls() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_calls;
}

// The reader takes pixels out of a tile for SaveTile; the writer puts them back for LoadTile. Both
// may be empty.
void CTestFormatProvider::SetTileAccess(TileReader read, TileWriter write) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_readTile = std::move(read);
  m_writeTile = std::move(write);
}

bool CTestFormatProvider::Enter(SCall call, size_t& index) {
  std::lock_guard<std::mutex> lock(m_lock);
  const int e = int(call.entry);
  const int n = ++m_count[e];
  index = m_calls.size();
  // Recorded before any planned failure, so refused and throwing calls show up in Calls and
  // CallCount too.
  m_calls.push_back(call);
  const auto has = [n](const std::vector<int>& v) { return std::find(v.begin(), v.end(), n) != v.end(); };
  if (has(m_throwOn[e])) throw std::runtime_error("test provider: planned exception");
  // A plain text prefix, not a folder test: "/a/b" also matches "/a/bc/x".
  const bool under = std::any_of(m_failUnder.begin(), m_failUnder.end(),
                                 [&](const std::string& p) { return call.fileName.rfind(p, 0) == 0; });
  return !(m_failAlways[e] || has(m_failOn[e]) || under);
}

void CTestFormatProvider::Leave(size_t index, bool result) {
  std::lock_guard<std::mutex> lock(m_lock);
  // ResetSwitches may have emptied the list while the call was running.
  if (index < m_calls.size()) m_calls[index].result = result;
}

// ---- Entry points ----------------------------------------------------------------

bool CTestFormatProvider::Run(SCall call, const std::function<bool()>& work) {
  size_t index;
  // A planned failure skips the work, so no file is touched, and is recorded as false. An
  // exception skips Leave as well, and the record keeps the result it was created with.
  const bool ok = Enter(std::move(call), index) && work();
  Leave(index, ok);
  return ok;
}

bool CTestFormatProvider::ExtLoadMapFile(CVar* hMap, const char* fileName, int mapType, CVar* hFormat,
                                         CVar* hProgress) {
  return Run({EExtFileEntry::LoadMapFile, Nz(fileName), mapType, false, hProgress != nullptr, hMap, hFormat, nullptr},
             [&] { return LoadMap(hMap, fileName, mapType); });
}

// setFile is only recorded; the file work is the same as in ExtLoadMapFile.
bool CTestFormatProvider::ExtLoadMapFile2(CVar* hMap, const char* fileName, int mapType, CVar* hFormat, bool setFile,
                                          CVar* hProgress) {
  return Run(
      {EExtFileEntry::LoadMapFile2, Nz(fileName), mapType, setFile, hProgress != nullptr, hMap, hFormat, nullptr},
      [&] { return LoadMap(hMap, fileName, mapType); });
}

bool CTestFormatProvider::ExtSaveMapFile(CVar* hMap, const char* fileName, CVar* hFormat, CVar* hProgress) {
  // A save is given no map type, so the record holds 0.
  return Run({EExtFileEntry::SaveMapFile, Nz(fileName), 0, false, hProgress != nullptr, hMap, hFormat, nullptr},
             [&] { return SaveMap(hMap, fileName); });
}

bool CTestFormatProvider::ExtSaveMapFile2(CVar* hMap, const char* fileName, CVar* hFormat, bool setFile,
                                          CVar* hProgress) {
  return Run({EExtFileEntry::SaveMapFile2, Nz(fileName), 0, setFile, hProgress != nullptr, hMap, hFormat, nullptr},
             [&] { return SaveMap(hMap, fileName); });
}

bool CTestFormatProvider::ExtLoadTileFile(CVar* hMap, MosaicTile* hTile, const char* fileName, CVar* hFormat) {
  return Run({EExtFileEntry::LoadTileFile, Nz(fileName), 0, false, false, hMap, hFormat, hTile},
             [&] { return LoadTile(hMap, hTile, fileName); });
}

bool CTestFormatProvider::ExtSaveTileFile(CVar* hMap, MosaicTile* hTile, const char* fileName, CVar* hFormat) {
  return Run({EExtFileEntry::SaveTileFile, Nz(fileName), 0, false, false, hMap, hFormat, hTile},
             [&] { return SaveTile(hMap, hTile, fileName); });
}

// ---- File work ---------------------------------------------------------------------

bool CTestFormatProvider::WriteMapFile(const std::string& path, CMapWrap& map) {
  // The pixels are written from one block of memory, so a map that is not initialised, is a mosaic
  // or has no data is refused before any file is opened.
  if (!map.IsInit() || map.GetMosaicFlag() || !map.GetDataPtr()) return false;
  const STestMapHeader h = MakeHeader(map.GetMapType(), map.GetWidth(), map.GetHeight(), map.GetPixelSize(),
                                      map.GetHorizScale(), map.GetWrapFlag());
  return WriteWhole(path, h, map.GetDataPtr(), size_t(map.GetPixelCount()) * size_t(map.GetPixelSize()));
}

bool CTestFormatProvider::ReadMapFile(const std::string& path, int mapType, CMapWrap& map) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  STestMapHeader h;
  // mapType 0 accepts whatever type the file has. InitMap comes last, so a file refused by the
  // earlier checks leaves the map as it was. The pixel size must match the type, because the byte
  // count below is taken from the map.
  bool ok = ReadHeader(f, h) && (mapType == 0 || mapType == h.mapType) && h.pixelSize == PixelMemSizeOf(h.mapType) &&
            map.InitMap(h.width, h.height, h.mapType, h.horizScale, h.wrap != 0);
  if (ok) {
    const size_t bytes = size_t(map.GetPixelCount()) * size_t(map.GetPixelSize());
    ok = std::fread(map.GetDataPtr(), 1, bytes, f) == bytes;
    // A file that ends early would leave the map partly filled, so the map is freed.
    if (!ok) map.FreeMap(false);
  }
  std::fclose(f);
  return ok;
}

bool CTestFormatProvider::LoadMap(CVar* hMap, const char* fileName, int mapType) {
  CMapWrap* map = hMap ? hMap->As<CMapWrap>() : nullptr;
  // A null variable, one that holds no map, or a null file name fails before the file is opened.
  return map && fileName && ReadMapFile(fileName, mapType, *map);
}

bool CTestFormatProvider::SaveMap(CVar* hMap, const char* fileName) {
  CMapWrap* map = hMap ? hMap->As<CMapWrap>() : nullptr;
  return map && fileName && WriteMapFile(fileName, *map);
}

bool CTestFormatProvider::LoadTile(CVar* hMap, MosaicTile* tile, const char* fileName) {
  TileWriter write;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // The callback is copied under the lock and called without it, so it can use the provider
    // itself and parallel tiles do not wait for each other.
    write = m_writeTile;
  }
  FILE* f = fileName ? std::fopen(fileName, "rb") : nullptr;
  if (!f) return false;
  STestMapHeader h;
  bool ok = ReadHeader(f, h);
  std::vector<uint8_t> pixels;
  // Without a writer only the header is checked, and the pixels are ignored.
  if (ok && write) {
    // A tile of 16 by 16 pixels with 4 bytes each needs 1024 bytes; a shorter file fails.
    pixels.resize(size_t(h.width) * size_t(h.height) * size_t(h.pixelSize));
    ok = std::fread(pixels.data(), 1, pixels.size(), f) == pixels.size() &&
         write(hMap, tile, h.width, h.height, h.pixelSize, pixels);
  }
  std::fclose(f);
  return ok;
}

bool CTestFormatProvider::SaveTile(CVar* hMap, MosaicTile* tile, const char* fileName) {
  TileReader read;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    read = m_readTile;
  }
  if (!fileName) return false;
  int width = 0, height = 0, pixelSize = 0;
  std::vector<uint8_t> pixels;
  // Without a reader the sizes stay 0 and the file is just the 32-byte header, which LoadTile
  // accepts when it has no writer.
  if (read && !read(hMap, tile, width, height, pixelSize, pixels)) return false;
  CMapWrap* map = hMap ? hMap->As<CMapWrap>() : nullptr;
  // Tiles carry a fixed scale of 1 and no wrap; LoadTile does not use either. The type is 0 when
  // there is no map.
  const STestMapHeader h = MakeHeader(map ? map->GetMapType() : 0, width, height, pixelSize, 1.0f, false);
  return WriteWhole(fileName, h, pixels.data(), pixels.size());
}

}  // namespace vorn
