// The mosaic's files: tile names, the master file (.mmf) and the
// whole-mosaic operations that write files (save, save as, format change,
// export).
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/FileSwitch.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/progress/ProgressDlg.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"

namespace vorn {

namespace {

using Lock = std::lock_guard<CMosaicLock>;

bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Leading decimal digits (with a sign) of a token, in 64 bits; 0 when none.
int64_t LeadingInt(const std::string& token, bool* ok = nullptr) {
  int64_t v = 0;
  const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
  if (ok) *ok = r.ec == std::errc();
  return r.ec == std::errc() ? v : 0;
}

float LeadingFloat(const std::string& token) {
  float v = 0.0f;
  const char* b = token.data();
  if (!token.empty() && *b == '+') ++b;
  std::from_chars(b, token.data() + token.size(), v);
  return v;
}

// Writes the whole text to a temporary file beside path, flushes it and
// renames it over path, so a failed write leaves the old file whole. The
// temporary's name holds the process, so that the next open knows a
// leftover of a process that ended (core/FileSwitch.h).
bool WriteFileReplacing(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp~" + std::to_string(::getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = (std::fflush(f) == 0) && ok;
  ok = ok && ::fsync(::fileno(f)) == 0;
  ok = (std::fclose(f) == 0) && ok;
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  if (ok) SyncFolder(GetDir(path));
  return ok;
}

// The map name as the master file stores it: quoted when it holds a blank
// or is empty, so the token reader gives it back whole.
std::string MasterName(const char* name) {
  std::string s = name ? name : "";
  if (s.empty() || s.find_first_of(" \t") != std::string::npos) return "\"" + s + "\"";
  return s;
}

// The format of a tile file: a file configuration with an extension, or
// null after the caller's message.
CFileConfig* FormatWithExt(CVar* formatVar, const char* noConfigMsg, const char* noExtMsg) {
  CFileConfig* cfg = formatVar->As<CFileConfig>();
  if (!cfg) {
    ReportError(noConfigMsg);
    return nullptr;
  }
  if (cfg->FileExt.empty()) {
    ReportError(noExtMsg);
    return nullptr;
  }
  return cfg;
}

}  // namespace

// ---- Tile names -------------------------------------------------------------------------

bool CMosaicMap::GetTileNameEx(int tx, int ty, std::string& out, const char* ext, const char* path) const {
  out.clear();
  if (!path) {
    ReportError("CMosaicMap::GetTileNameEx error:\r\n - NULL path name");
    return false;
  }
  if (!*path) {
    ReportError("CMosaicMap::GetTileNameEx error:\r\n - zero-length path name");
    return false;
  }
  if (!ext) {
    ReportError("CMosaicMap::GetTileNameEx error:\r\n - NULL file extension");
    return false;
  }
  if (!*ext) {
    ReportError("CMosaicMap::GetTileNameEx error:\r\n - zero-length file ext");
    return false;
  }
  const std::string stem = GetExt(path).empty() ? std::string(path) : StripExt(path);
  out = StrFormat("%s_x%dy%d.%s", stem.c_str(), tx, ty, ext);
  return true;
}

bool CMosaicMap::GetTileName(int tx, int ty, std::string& out) {
  return GetTileNameEx(tx, ty, out, GetMapFileExt(), m_path.c_str());
}

// ---- Master file ------------------------------------------------------------------------

bool CMosaicMap::SaveMosaicMasterEx(const char* fileName, const char* mapName, CVar* formatVar) {
  return WriteMaster(fileName ? fileName : "", mapName, formatVar, nullptr);
}

namespace {
// The master file's name: ".mmf" added when it has no extension.
std::string MasterFileName(const std::string& fileName) {
  return GetExt(fileName).empty() ? fileName + ".mmf" : fileName;
}
bool FileHolds(const std::string& path, const std::string& text) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) != text.size() || ec)
    return false;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::string now(text.size(), '\0');
  const bool read = std::fread(now.data(), 1, now.size(), file) == now.size();
  std::fclose(file);
  return read && now == text;
}
}  // namespace

bool CMosaicMap::MasterText(const char* mapName, CVar* formatVar, const std::vector<bool>* onDisk, std::string& text) {
  std::string typeName;
  if (!GetMapTypeName(m_mapType, typeName)) {
    ReportError("CMosaicMap::SaveMosaicMasterEx error\r\n - cannot get map type name");
    return false;
  }
  if (!formatVar) {
    ReportError("CMosaicMap::SaveMosaicMasterEx error\r\n -null handle to format var");
    return false;
  }
  const CFileConfig* cfg = FormatWithExt(formatVar, "CMosaicMap::SaveMosaicMasterEx error\r\n - cannot get file config",
                                         "CMosaicMap::SaveMosaicMasterEx error\r\n - null file extension");
  if (!cfg) return false;
  text = "Vorn Mosaic master file";
  text += StrFormat("\r\n#MosaicName:\t%s", MasterName(mapName).c_str());
  text += StrFormat("\r\n#MosaicType:\t%s", typeName.c_str());
  text += StrFormat("\r\n#FileExt:\t%s", cfg->FileExt.c_str());
  text += StrFormat("\r\n#nPxlsX:\t%d", m_width);
  text += StrFormat("\r\n#nPxlsY:\t%d", m_height);
  text += StrFormat("\r\n#nMapsX:\t%d", m_tilesX);
  text += StrFormat("\r\n#nMapsY:\t%d", m_tilesY);
  text += StrFormat("\r\n#SubMapSize:\t%d", m_tileSize);
  text += StrFormat("\r\n#HorizScale:\t%f", double(m_scale));
  if (m_owner && m_owner->GetMapFlag(MAPFLAG_SeamFixFlag)) text += "\r\n#SeamFix:\tTRUE";
  text += StrFormat("\r\n#WrapFlag:\t%s", m_owner && m_owner->GetWrapFlag() ? "TRUE" : "FALSE");
  if (m_mapType == MAPTYPE_HF || m_mapType == MAPTYPE_WM) {
    float mn = 0.0f, mx = 0.0f;
    if (GetGlobalMinMax(&mn, &mx)) {
      text += "\r\n#UnifiedScale:\tTRUE";
      text += StrFormat("\r\n#GlobalMinAlt:\t%f", double(mn));
      text += StrFormat("\r\n#GlobalMaxAlt:\t%f", double(mx));
    } else {
      text += "\r\n#UnifiedScale:\tfalse";
    }
  }
  for (int i = 0; i < m_tileCount; ++i)
    text += StrFormat("\r\n#TileState:\t%d\t%s", i,
                      (onDisk ? bool((*onDisk)[size_t(i)]) : m_tiles[size_t(i)].onDisk) ? "OK" : "FREE");
  text += "\r\n#EOF";
  return true;
}

bool CMosaicMap::WriteMaster(const std::string& fileName, const char* mapName, CVar* formatVar,
                             const std::vector<bool>* onDisk) {
  std::string text;
  if (!MasterText(mapName, formatVar, onDisk, text)) return false;
  const std::string name = MasterFileName(fileName);
  // An unchanged master is not written again: closing what was only looked
  // at touches no file, also where files cannot be written. In a project
  // save the master switches with the project file (core/FileSwitch.h).
  if (FileHolds(SwitchReadName(name), text)) return true;
  if (!WriteFileReplacing(SwitchWriteName(name), text)) {
    SwitchDropName(name);
    ReportError("CMosaicMap::SaveMosaicMasterEx error\r\n - cannot open file for writing");
    return false;
  }
  return true;
}

bool CMosaicMap::SaveMosaicMaster() {
  if (!SaveMosaicMasterEx(m_path.c_str(), GetMapName(), GetFormat())) {
    ReportError("CMosaicMap::SaveMosaicMaster error\r\n - call to SaveMosaicMasterEx failed");
    return false;
  }
  return true;
}

namespace {

// The largest tile side the program's own dialogs offer: a file it wrote for
// a small map stays readable.
constexpr int64_t kTileSideFloor = 8192;

int64_t CeilPow2(int64_t v) {
  int64_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Why the values of a master file cannot make a mosaic, or null. Every value
// is checked in 64 bits before anything is allocated or counted.
const char* MasterLimitFault(const SMosaicMasterInfo& m, int64_t stateCount) {
  const int64_t w = m.width, h = m.height, t = m.tileSize;
  // A tile is one flat array: its bytes stay within the 32-bit table.
  if (t > 65535 || t * t * PixelMemSizeOf(m.mapType) > int64_t(UINT32_MAX))
    return "the tile size exceeds the 32-bit limit of a tile";
  // No larger than the map with its sides rounded up to powers of two (so no
  // side beyond the larger side so rounded), or one of the tile sizes the
  // dialogs offer.
  if (t > kTileSideFloor && t * t > CeilPow2(w) * CeilPow2(h)) return "the tile size is larger than the map needs";
  const int64_t cols = w / t + (w % t ? 1 : 0), rows = h / t + (h % t ? 1 : 0);
  if (cols * rows > CMosaicMap::kMaxTiles) return "too many mosaic tiles (8k x 8k limit)";
  if (stateCount > cols * rows) return "the tile grid is larger than the map needs";
  return nullptr;
}

}  // namespace

bool ReadMosaicMasterFile(const char* masterFile, SMosaicMasterInfo& out) {
  out = SMosaicMasterInfo();
  const std::string fileName = masterFile ? masterFile : "";
  const std::string ext = GetExt(fileName);
  if (!SameText(ext, "mmf")) {
    ReportErrorF("CMosaicMap::LoadMosaicMaster error\r\n - unknown file extension '%s'", ext.c_str());
    return false;
  }
  FILE* f = std::fopen(fileName.c_str(), "rb");
  if (!f) {
    ReportErrorF("CMosaicMap::LoadMosaicMaster error\r\n - cannot open file '%s' for reading", fileName.c_str());
    return false;
  }
  int64_t pxlsX = 0, pxlsY = 0, mapsX = 0, mapsY = 0, tileSize = 0;
  // Tile states as read; the array is made once the values are checked.
  int64_t stateCount = -1;
  std::vector<std::pair<int64_t, bool>> stateLines;
  std::string token;
  auto next = [&]() {
    Vornio_fread_str(f, token);
    return token;
  };
  auto fail = [&]() {
    std::fclose(f);
    return false;
  };
  const std::pair<const char*, int64_t*> intKeys[] = {{"#nPxlsX:", &pxlsX},
                                                      {"#nPxlsY:", &pxlsY},
                                                      {"#nMapsX:", &mapsX},
                                                      {"#nMapsY:", &mapsY},
                                                      {"#SubMapSize:", &tileSize}};
  auto IntKeyField = [&](const std::string& key) -> int64_t* {
    for (const auto& [name, field] : intKeys)
      if (SameText(key, name)) return field;
    return nullptr;
  };
  while (Vornio_fread_str(f, token) > 0) {
    if (token.empty()) continue;
    if (SameText(token, "#MosaicType:")) {
      out.typeName = next();
      std::string t = out.typeName;
      for (char& c : t)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      out.mapType = GetMapTypeID(t);
      switch (out.mapType) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 10:
        case 20:
        case 30:
        case 40:
        case 41:
        case 50: break;
        default:
          ReportErrorF("CMosaicMap::LoadMosaicMaster error\r\n - unknown mosaic type '%d'", out.mapType);
          return fail();
      }
    } else if (SameText(token, "#MosaicName:")) {
      out.mapName = next();
    } else if (SameText(token, "#FileExt:")) {
      out.fileExt = next();
    } else if (int64_t* field = IntKeyField(token)) {
      *field = LeadingInt(next());
    } else if (SameText(token, "#HorizScale:")) {
      out.scale = LeadingFloat(next());
    } else if (SameText(token, "#SeamFix:")) {
      out.seamFix = SameText(next(), "TRUE");
    } else if (SameText(token, "#WrapFlag:")) {
      if (SameText(next(), "TRUE")) out.wrap = true;
    } else if (SameText(token, "#UnifiedScale:")) {
      out.unified = SameText(next(), "TRUE");
    } else if (SameText(token, "#GlobalMinAlt:")) {
      out.globalMin = LeadingFloat(next());
      out.haveMin = true;
    } else if (SameText(token, "#GlobalMaxAlt:")) {
      out.globalMax = LeadingFloat(next());
      out.haveMax = true;
    } else if (SameText(token, "#TileState:")) {
      const int64_t index = LeadingInt(next());
      const std::string word = next();
      if (stateCount < 0) {
        // Counts are checked in 64 bits: a grid that cannot exist is refused.
        const int64_t n = (mapsX > 0 && mapsY > 0 && mapsX <= CMosaicMap::kMaxTiles && mapsY <= CMosaicMap::kMaxTiles)
                              ? mapsX * mapsY
                              : 0;
        if (n < 1 || n > CMosaicMap::kMaxTiles) {
          ReportError(
              "CMosaicMap::LoadMosaicMaster error\r\n - Cannot allocate boolean array (mosaic size "
              "invalid or unknown)");
          return fail();
        }
        stateCount = n;
      }
      if (index >= stateCount) {
        ReportError("CMosaicMap::LoadMosaicMaster warning\r\n - TileState index exceeds map size");
        continue;
      }
      if (index < 0) {
        ReportError("CMosaicMap::LoadMosaicMaster warning\r\n - TileState index smalller than 0 is illegal");
        continue;
      }
      stateLines.emplace_back(index, SameText(word, "OK"));
    }
  }
  std::fclose(f);
  auto fits = [](int64_t v) { return v > 0 && v <= INT32_MAX; };
  const char* fault = nullptr;
  // The writer keeps the scale with six decimals: a smaller one would come
  // back as 0 from the program's own save.
  if (out.mapType != 0 && fits(mapsX) && fits(mapsY) && fits(pxlsX) && fits(pxlsY) && fits(tileSize) &&
      out.scale >= 1e-6f && std::isfinite(out.scale)) {
    out.width = int(pxlsX);
    out.height = int(pxlsY);
    out.tileSize = int(tileSize);
    fault = MasterLimitFault(out, stateCount);
  } else {
    fault = "";
  }
  if (fault) {
    ReportErrorF(
        "CMosaicMap::LoadMosaicMaster error\r\n - the master file holds invalid data:\r\n - map "
        "type: %d\r\n - tile columns: %lld\r\n - tile rows: %lld\r\n - tile size: %lld\r\n - "
        "horizontal scale: %.2f%s%s",
        out.mapType, (long long)mapsX, (long long)mapsY, (long long)tileSize, double(out.scale),
        *fault ? "\r\n - " : "", fault);
    return false;
  }
  if (stateCount > 0) {
    out.haveStates = true;
    out.states.assign(size_t(stateCount), false);
    for (const auto& [index, ok] : stateLines) out.states[size_t(index)] = ok;
  }
  return true;
}

bool CMosaicMap::LoadMosaicMaster(const char* masterFile) {
  const std::string fileName = masterFile ? masterFile : "";
  SMosaicMasterInfo info;
  if (!ReadMosaicMasterFile(masterFile, info) || !m_owner) return false;
  const std::string& mapName = info.mapName;
  const std::string& fileExt = info.fileExt;
  const int mapType = info.mapType;
  const bool haveStates = info.haveStates;
  const std::vector<bool>& states = info.states;
  CVar* format = GetFormatByExt(mapName.c_str(), mapType, fileExt.c_str());
  if (!format) {
    ReportError("CMosaicMap::LoadMosaicMaster error\r\n - Cannot get format var from app");
    return false;
  }
  if (!m_owner->InitMosaic(info.width, info.height, info.tileSize, mapType, mapName.c_str(), StripExt(fileName).c_str(),
                           format, info.scale, info.wrap, false)) {
    ReportError("CMosaicMap::LoadMosaicMaster error\r\n - call to InitMosaic failed");
    return false;
  }
  m_owner->SetMapFlag(MAPFLAG_SeamFixFlag, info.seamFix);
  {
    Lock state(m_stateLock);
    WaitForFills();
    for (int i = 0; i < m_tileCount; ++i) {
      MosaicTile& t = m_tiles[size_t(i)];
      const bool on = !haveStates || (size_t(i) < states.size() && states[size_t(i)]);
      t.onDisk = on;
      t.stamp = -1;
      t.lockCount = 0;
      SetState(t, on ? MOSAIC_TILE_SAVED : MOSAIC_TILE_FREE);
    }
    RenewHoldSerial();
    // Probe the first stored tile, so a format plug-in can adjust the
    // layer's format options to what the files hold.
    for (int i = 0; i < m_tileCount; ++i) {
      if (m_tiles[size_t(i)].GetState() != MOSAIC_TILE_SAVED) continue;
      if (!LoadTile(i)) {
        ReportError("CMosaicMap::LoadMosaicMaster error\r\n - cannot load tile");
        break;
      }
      if (!SaveTile(i)) ReportError("CMosaicMap::LoadMosaicMaster error\r\n - cannot release tile");
      CMapWrap* project = nullptr;
      CVar* listVar = GetFormatByExt(mapName.c_str(), 0, fileExt.c_str());
      CFileConfig* listCfg = listVar ? listVar->As<CFileConfig>() : nullptr;
      CFileConfig* ownCfg = GetFormatConfig();
      if (GetMap(mapName.c_str(), &project) && project && listCfg && ownCfg &&
          strcasecmp(listCfg->FileExt.c_str(), ownCfg->FileExt.c_str()) == 0) {
        WriteLogStr(StrFormat("Updating '%s' in app list to match mosaic", listVar->GetName().c_str()));
        ownCfg->CopyTo(listCfg);
      }
      break;
    }
  }
  if (info.unified && info.haveMin && info.haveMax) {
    const float gMin = info.globalMin, gMax = info.globalMax;
    SetGlobalMinMax(gMin, gMax);
    if (m_mapType == MAPTYPE_DM) {
      const int16_t a = int16_t(gMin), b = int16_t(gMax);
      m_owner->SetMinMaxAlt(&a, &b);
    } else {
      m_owner->SetMinMaxAlt(&gMin, &gMax);
    }
  }
  return true;
}

// ---- Whole-mosaic operations ---------------------------------------------------------------

bool CMosaicMap::SaveMosaic() {
  if (GetPixelCount() <= 0) {
    ReportError("CMosaicMap::SaveMosaic error\n\r - mosaic is not active");
    return false;
  }
  Lock state(m_stateLock);
  WaitForFills();
  CCalcProgress_dlg prog;
  CProgressDlgScope shown(prog, "Progress", m_tileCount);
  // The modified tiles side by side first, where the tile runner takes
  // them; then every tile in turn as before, those written skipped.
  const std::vector<bool> written = WriteTilesSideBySide();
  for (int i = 0; i < m_tileCount; ++i) {
    MosaicTile& t = m_tiles[size_t(i)];
    if (t.GetState() == MOSAIC_TILE_SAVED) continue;
    prog.SetTitle(StrFormat("Saving mosaic tile (%d, %d)", t.x, t.y));
    prog.SetProgress(i);
    if (!written.empty() && written[size_t(i)]) continue;
    if (t.GetState() == MOSAIC_TILE_LOADED && !SaveTile(i)) {
      ReportErrorF("CMosaicMap::SaveMosaic error\r\n - SaveTile failed for tile (%d,%d - index %d)", t.x, t.y, i);
      return false;
    }
  }
  // The master file lists the tiles on disk: a save whose master file
  // cannot be written has not saved the mosaic.
  return SaveMosaicMaster();
}

bool CMosaicMap::HasUnsavedChanges() {
  if (GetPixelCount() <= 0) return false;
  Lock state(m_stateLock);
  for (int i = 0; i < m_tileCount; ++i) {
    const MosaicTile& t = m_tiles[size_t(i)];
    if (t.GetState() == MOSAIC_TILE_LOADED && t.IsModified()) return true;
  }
  std::string text;
  CReportGather quiet;  // a master that cannot be made is for the save to report
  return !MasterText(GetMapName(), GetFormat(), nullptr, text) || !FileHolds(SwitchReadName(MasterFileName(m_path)), text);
}

namespace {
// A path's stem as tile names use it.
std::string TileStem(const std::string& path) { return GetExt(path).empty() ? path : StripExt(path); }

// Copies a stored tile file; false when the copy cannot be written. A
// missing source is no failure: `copied` tells.
bool CopyTileFile(const std::string& from, const std::string& to, bool& copied) {
  copied = false;
  if (!FileExists(from)) return true;
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  copied = !ec;
  return !ec;
}
}  // namespace

// Copies every tile to the new name without writing the old place: tiles in
// memory are written from memory, stored tiles are copied file by file (no
// tile is loaded, so none is evicted), then the master file is written.
// Only then does the mosaic move; a failure leaves it where it was.
bool CMosaicMap::SaveMosaicAs(const char* masterFile) {
  if (GetPixelCount() <= 0) {
    ReportError("CMosaicMap::SaveMosaicAs error\r\n - mosaic is not active");
    return false;
  }
  const std::string newPath = masterFile ? masterFile : "";
  Lock state(m_stateLock);
  WaitForFills();
  if (TileStem(newPath) == TileStem(m_path)) return SaveMosaic();
  CCalcProgress_dlg prog;
  CProgressDlgScope shown(prog, "Progress", m_tileCount);
  const std::string dir = GetDir(newPath);
  if (!dir.empty() && !IsDirectory(dir) && !CreateDir(dir)) {
    ReportError("CMosaicMap::SaveMosaicAs error\r\n - cannot create directory");
    return false;
  }
  if (m_tilesX <= 0) {
    ReportError("CMosaicMap::SaveMosaicAs error\r\n - invalid map width (for prog box)");
    return false;
  }
  CVar* formatVar = GetFormat();
  CFileConfig* cfg = GetFormatConfig();
  if (!formatVar || !cfg || cfg->FileExt.empty()) {
    ReportError("CMosaicMap::SaveMosaicAs error\r\n - SaveTile failed");
    return false;
  }
  std::vector<bool> onDisk(size_t(m_tileCount), false);
  for (int i = 0; i < m_tileCount; ++i) {
    MosaicTile& t = m_tiles[size_t(i)];
    const int32_t s = t.GetState();
    if (s == MOSAIC_TILE_FREE) continue;
    std::string from, to;
    const int row = FileRow(t.y, cfg);
    if (!GetTileNameEx(t.x, row, from, cfg->FileExt.c_str(), m_path.c_str()) ||
        !GetTileNameEx(t.x, row, to, cfg->FileExt.c_str(), newPath.c_str())) {
      ReportError("CMosaicMap::SaveMosaicAs error\r\n - SaveTile failed");
      return false;
    }
    if (s == MOSAIC_TILE_SAVED) {
      bool copied = false;
      if (!CopyTileFile(from, to, copied)) {
        ReportError("CMosaicMap::SaveMosaicAs error\r\n - SaveTile failed");
        return false;
      }
      onDisk[size_t(i)] = copied;
      continue;
    }
    prog.SetTitle(StrFormat("Saving mosaic tile (%d, %d)", t.x, t.y));
    prog.SetProgress(i);
    if (!SaveTileCopy(t, cfg, formatVar, to)) {
      ReportError("CMosaicMap::SaveMosaicAs error\r\n - SaveTile failed");
      return false;
    }
    onDisk[size_t(i)] = true;
  }
  if (!WriteMaster(newPath, GetMapName(), formatVar, &onDisk)) {
    ReportError("CMosaicMap::SaveMosaicMaster error\r\n - call to SaveMosaicMasterEx failed");
    return false;
  }
  // The mosaic lives at the new name from here; tiles in memory keep their
  // modified flags, so they are written again, there, when they go.
  m_path = newPath;
  for (int i = 0; i < m_tileCount; ++i) {
    MosaicTile& t = m_tiles[size_t(i)];
    t.onDisk = onDisk[size_t(i)];
    if (t.GetState() == MOSAIC_TILE_SAVED && !t.onDisk) SetState(t, MOSAIC_TILE_FREE);
  }
  return true;
}

CMosaicMap::SPlace CMosaicMap::GetPlace() {
  Lock state(m_stateLock);
  WaitForFills();
  SPlace place;
  place.path = m_path;
  place.states.resize(size_t(m_tileCount));
  place.onDisk.resize(size_t(m_tileCount));
  for (int i = 0; i < m_tileCount; ++i) {
    place.states[size_t(i)] = int8_t(m_tiles[size_t(i)].GetState());
    place.onDisk[size_t(i)] = m_tiles[size_t(i)].onDisk;
  }
  return place;
}

bool CMosaicMap::RestorePlace(const SPlace& place) {
  Lock state(m_stateLock);
  WaitForFills();
  if (int(place.states.size()) != m_tileCount) return false;
  // Only while no tile has come or gone since: the files at the old place
  // then still hold every tile that is not in memory.
  for (int i = 0; i < m_tileCount; ++i) {
    const bool wasLoaded = place.states[size_t(i)] == MOSAIC_TILE_LOADED;
    if (wasLoaded != (m_tiles[size_t(i)].GetState() == MOSAIC_TILE_LOADED)) return false;
  }
  m_path = place.path;
  VoidKeptRange();
  for (int i = 0; i < m_tileCount; ++i) {
    MosaicTile& t = m_tiles[size_t(i)];
    t.onDisk = place.onDisk[size_t(i)];
    if (t.GetState() != MOSAIC_TILE_LOADED) SetState(t, place.states[size_t(i)]);
  }
  return true;
}

bool CMosaicMap::ChangeMosaicFormat(const CVar* formatVar) {
  if (!formatVar) {
    ReportError("CMosaicMap::ChangeMosaicFormat warning\r\n - invalid format handle");
    return false;
  }
  if (GetPixelCount() <= 0) {
    ReportError("CMosaicMap::ChangeMosaicFormat error\r\n - mosaic is not active");
    return false;
  }
  if (!SaveMosaic()) {
    ReportError("CMosaicMap::ChangeMosaicFormat warning\r\n - preliminary call to SaveMosaic failed");
    return false;
  }
  CFileConfig* own = GetFormatConfig();
  if (!own) {
    ReportError("CMosaicMap::ChangeMosaicFormat warning\r\n - old format does not exist");
    return false;
  }
  CFileConfig oldCfg;
  own->CopyTo(&oldCfg);
  const CFileConfig* newCfg = formatVar->As<CFileConfig>();
  if (!newCfg) {
    ReportError("CMosaicMap::ChangeMosaicFormat error\r\n - GetData failed for format variable");
    return false;
  }
  if (!newCfg->HasFlag(FFF_MOSAIC)) {
    ReportErrorF(
        "CMosaicMap::ChangeMosaicFormat error\r\n - File format '%s' is not mosaic-friendly. "
        "Reverting to '%s'.",
        newCfg->FileExt.c_str(), own->FileExt.c_str());
    return false;
  }
  Lock state(m_stateLock);
  WaitForFills();
  CCalcProgress_dlg prog;
  CProgressDlgScope shown(prog, "Progress", m_tileCount);
  for (int i = 0; i < m_tileCount; ++i) {
    MosaicTile& t = m_tiles[size_t(i)];
    oldCfg.CopyTo(own);
    if (t.GetState() == MOSAIC_TILE_SAVED && !LoadTile(i)) {
      ReportError("CMosaicMap::ChangeMosaicFormat error\r\n - call to LoadTile failed");
      return false;
    }
    if (t.GetState() != MOSAIC_TILE_LOADED) continue;
    prog.SetTitle(StrFormat("Saving mosaic tile (%d, %d)", t.x, t.y));
    prog.SetProgress(i);
    newCfg->CopyTo(own);
    t.modified.store(true, std::memory_order_release);
    if (!SaveTile(i)) {
      ReportError("CMosaicMap::ChangeMosaicFormat error\r\n - call to SaveTile failed");
      return false;
    }
  }
  newCfg->CopyTo(own);
  return SaveMosaicMaster();
}

bool CMosaicMap::ExportMosaic(const char* fileName, const char* mapName, CVar* formatVar) {
  if (GetPixelCount() <= 0) {
    ReportError("CMosaicMap::ExportMosaic error\r\n - mosaic is not active");
    return false;
  }
  if (!SaveMosaic()) {
    ReportError("CMosaicMap::ExportMosaic error\r\n - call to SaveMosaic failed");
    return false;
  }
  Lock state(m_stateLock);
  WaitForFills();
  CCalcProgress_dlg prog;
  CProgressDlgScope shown(prog, "Progress", m_tileCount);
  const std::string dir = GetDir(fileName ? fileName : "");
  if (!dir.empty() && !IsDirectory(dir) && !CreateDir(dir)) {
    ReportError("CMosaicMap::ExportMosaic error\r\n - cannot create directory");
    return false;
  }
  for (int i = 0; i < m_tileCount; ++i) {
    MosaicTile& t = m_tiles[size_t(i)];
    if (t.GetState() == MOSAIC_TILE_FREE && !AllocTile(i, true)) {
      ReportError("CMosaicMap::ExportMosaic error\r\n - call to AllocTile failed");
      return false;
    }
    if (t.GetState() == MOSAIC_TILE_SAVED && !LoadTile(i)) {
      ReportError("CMosaicMap::ExportMosaic error\r\n - call to LoadTile failed");
      return false;
    }
    prog.SetTitle(StrFormat("Saving mosaic tile (%d, %d)", t.x, t.y));
    prog.SetProgress(i);
    if (!ExportTile(i, formatVar, fileName)) {
      ReportError("CMosaicMap::SaveMosaicAs error\r\n - SaveTile failed");
      return false;
    }
  }
  return SaveMosaicMasterEx(fileName, mapName, formatVar);
}

bool CMosaicMap::ExportTile(int tx, int ty, CVar* formatVar, const char* path) {
  if (tx < 0 || ty < 0 || tx >= m_tilesX || ty >= m_tilesY) {
    ReportError("CMosaicMap::ExportTile error\r\n - cannot retrieve mosaic sub map handle");
    return false;
  }
  return ExportTile(tx + ty * m_tilesX, formatVar, path);
}

bool CMosaicMap::ExportTile(int index, CVar* formatVar, const char* path) {
  Lock state(m_stateLock);
  if (index < 0 || index >= m_tileCount) {
    ReportError("CMosaicMap::ExportTile error\r\n - map index out of range");
    return false;
  }
  if (!formatVar) {
    ReportError("CMosaicMap::ExportTile error\r\n - handle to file config var is NULL");
    return false;
  }
  MosaicTile& t = m_tiles[size_t(index)];
  if (t.lockCount > 0) {
    ReportError("CMosaicMap::ExportTile error\r\n - tile is locked");
    return false;
  }
  if (t.GetState() != MOSAIC_TILE_LOADED) {
    ReportError("CMosaicMap::ExportTile error\r\n - sub map is not in LOADED state");
    return false;
  }
  CFileConfig* cfg = FormatWithExt(formatVar, "MosaicMap::ExportTile error:\r\n - cannot get config data",
                                   "CMosaicMap::ExportTile error\r\n - file extension is null");
  if (!cfg) return false;
  CSubMap* buffer = nullptr;
  if (!m_pool.GetTileHandle(t.slot.load(std::memory_order_relaxed), &buffer)) {
    ReportError("CMosaicMap::ExportTile error\r\n - cannot get SubMap handle from MemTable");
    return false;
  }
  if (buffer->GetWidth() != m_tileSize || buffer->GetHeight() != m_tileSize) {
    ReportError("CMosaicMap::ExportTile error\r\n - SubMapSize isn't correct");
    return false;
  }
  if (!cfg->IsPluginFormat) {
    ReportError("CMosaicMap::ExportTile error\r\n - unrecognised file extension");
    return false;
  }
  std::string name;
  if (!GetTileNameEx(t.x, FileRow(t.y, cfg), name, cfg->FileExt.c_str(), path)) {
    ReportError("CMosaicMap::ExportTile error:\r\n - Cannot get tile name");
    return false;
  }
  if (!SaveTileCopy(t, cfg, formatVar, name)) {
    ReportError("CMosaicMap::ExportTile error\r\n - call to format-specific SaveTile failed");
    return false;
  }
  return true;
}

// Writes a LOADED tile to a tile file of another name or format; its state
// and flags stay (state lock held).
bool CMosaicMap::SaveTileCopy(MosaicTile& t, CFileConfig* cfg, CVar* formatVar, const std::string& fileName) {
  CTileClaim claim(t);
  AddLockCount(t, 1);
  CVar mapVar;
  const bool ok = m_owner && mapVar.Create(VarID_map, "TempMap", m_owner) &&
                  cfg->SaveTileFile(&mapVar, &t, fileName.c_str(), formatVar);
  AddLockCount(t, -1);
  return ok;
}

}  // namespace vorn
