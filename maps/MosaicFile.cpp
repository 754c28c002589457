// The mosaic's files: tile names, the master file (.mmf) and the
// whole-mosaic operations that write files (save, save as, format change,
// export).
#include <strings.h>

#include <charconv>
#include <cstdio>
#include <utility>
#include <vector>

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

using Lock = std::lock_guard<std::recursive_mutex>;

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

// Writes the whole text to a temporary file beside path and renames it
// over path, so a failed write leaves the old file whole.
bool WriteFileReplacing(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp~";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

// The map name as the master file stores it: quoted when it holds a blank,
// so the token reader gives it back whole.
std::string MasterName(const char* name) {
  std::string s = name ? name : "";
  if (s.find_first_of(" \t") != std::string::npos) return "\"" + s + "\"";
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
  std::string typeName;
  if (!GetMapTypeName(m_mapType, typeName)) {
    ReportError("CMosaicMap::SaveMosaicMasterEx error\r\n - cannot get map type name");
    return false;
  }
  std::string name = fileName ? fileName : "";
  if (GetExt(name).empty()) name += ".mmf";
  if (!formatVar) {
    ReportError("CMosaicMap::SaveMosaicMasterEx error\r\n -null handle to format var");
    return false;
  }
  const CFileConfig* cfg = FormatWithExt(formatVar, "CMosaicMap::SaveMosaicMasterEx error\r\n - cannot get file config",
                                         "CMosaicMap::SaveMosaicMasterEx error\r\n - null file extension");
  if (!cfg) return false;
  std::string text = "Vorn Mosaic master file";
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
    text += StrFormat("\r\n#TileState:\t%d\t%s", i, m_tiles[size_t(i)].onDisk ? "OK" : "FREE");
  text += "\r\n#EOF";
  if (!WriteFileReplacing(name, text)) {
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

bool CMosaicMap::LoadMosaicMaster(const char* masterFile) {
  const std::string fileName = masterFile ? masterFile : "";
  const std::string ext = GetExt(fileName);
  if (!SameText(ext, "mmf")) {
    ReportErrorF("CMosaicMap::LoadMosaicMaster error\r\n - unknown file extension '%s'", ext.c_str());
    return false;
  }
  if (!m_owner) return false;
  FILE* f = std::fopen(fileName.c_str(), "rb");
  if (!f) {
    ReportErrorF("CMosaicMap::LoadMosaicMaster error\r\n - cannot open file '%s' for reading", fileName.c_str());
    return false;
  }
  std::string mapName, fileExt;
  int mapType = 0;
  int64_t pxlsX = 0, pxlsY = 0, mapsX = 0, mapsY = 0, tileSize = 0;
  float scale = 10.0f, gMin = 0.0f, gMax = 0.0f;
  bool seamFix = false, wrap = false, unified = false, haveMin = false, haveMax = false;
  std::vector<bool> states;
  bool haveStates = false;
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
      std::string t = next();
      for (char& c : t)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      mapType = GetMapTypeID(t);
      switch (mapType) {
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
          ReportErrorF("CMosaicMap::LoadMosaicMaster error\r\n - unknown mosaic type '%d'", mapType);
          return fail();
      }
    } else if (SameText(token, "#MosaicName:")) {
      mapName = next();
    } else if (SameText(token, "#FileExt:")) {
      fileExt = next();
    } else if (int64_t* field = IntKeyField(token)) {
      *field = LeadingInt(next());
    } else if (SameText(token, "#HorizScale:")) {
      scale = LeadingFloat(next());
    } else if (SameText(token, "#SeamFix:")) {
      seamFix = SameText(next(), "TRUE");
    } else if (SameText(token, "#WrapFlag:")) {
      if (SameText(next(), "TRUE")) wrap = true;
    } else if (SameText(token, "#UnifiedScale:")) {
      unified = SameText(next(), "TRUE");
    } else if (SameText(token, "#GlobalMinAlt:")) {
      gMin = LeadingFloat(next());
      haveMin = true;
    } else if (SameText(token, "#GlobalMaxAlt:")) {
      gMax = LeadingFloat(next());
      haveMax = true;
    } else if (SameText(token, "#TileState:")) {
      const int64_t index = LeadingInt(next());
      const std::string word = next();
      if (!haveStates) {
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
        try {
          states.assign(size_t(n), false);
          haveStates = true;
        } catch (...) {
          continue;
        }
      }
      if (index >= int64_t(states.size())) {
        ReportError("CMosaicMap::LoadMosaicMaster warning\r\n - TileState index exceeds map size");
        continue;
      }
      if (index < 0) {
        ReportError("CMosaicMap::LoadMosaicMaster warning\r\n - TileState index smalller than 0 is illegal");
        continue;
      }
      states[size_t(index)] = SameText(word, "OK");
    }
  }
  std::fclose(f);
  auto fits = [](int64_t v) { return v > 0 && v <= INT32_MAX; };
  if (mapType == 0 || !fits(mapsX) || !fits(mapsY) || !fits(pxlsX) || !fits(pxlsY) || !fits(tileSize) ||
      !(scale > 0.0f)) {
    ReportErrorF(
        "CMosaicMap::LoadMosaicMaster error\r\n - the master file holds invalid data:\r\n - map "
        "type: %d\r\n - tile columns: %lld\r\n - tile rows: %lld\r\n - tile size: %lld\r\n - "
        "horizontal scale: %.2f",
        mapType, (long long)mapsX, (long long)mapsY, (long long)tileSize, double(scale));
    return false;
  }
  CVar* format = GetFormatByExt(mapName.c_str(), mapType, fileExt.c_str());
  if (!format) {
    ReportError("CMosaicMap::LoadMosaicMaster error\r\n - Cannot get format var from app");
    return false;
  }
  if (!m_owner->InitMosaic(int(pxlsX), int(pxlsY), int(tileSize), mapType, mapName.c_str(), StripExt(fileName).c_str(),
                           format, scale, wrap, false)) {
    ReportError("CMosaicMap::LoadMosaicMaster error\r\n - call to InitMosaic failed");
    return false;
  }
  m_owner->SetMapFlag(MAPFLAG_SeamFixFlag, seamFix);
  {
    Lock state(m_stateLock);
    for (int i = 0; i < m_tileCount; ++i) {
      MosaicTile& t = m_tiles[size_t(i)];
      const bool on = !haveStates || (size_t(i) < states.size() && states[size_t(i)]);
      t.onDisk = on;
      t.stamp = -1;
      t.lockCount = 0;
      SetState(t, on ? MOSAIC_TILE_SAVED : MOSAIC_TILE_FREE);
    }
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
  if (unified && haveMin && haveMax) {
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
  CCalcProgress_dlg prog;
  CProgressDlgScope shown(prog, "Progress", m_tileCount);
  for (int i = 0; i < m_tileCount; ++i) {
    MosaicTile& t = m_tiles[size_t(i)];
    if (t.GetState() == MOSAIC_TILE_SAVED) continue;
    prog.SetTitle(StrFormat("Saving mosaic tile (%d, %d)", t.x, t.y));
    prog.SetProgress(i);
    if (t.GetState() == MOSAIC_TILE_LOADED && !SaveTile(i)) {
      ReportErrorF("CMosaicMap::SaveMosaic error\r\n - SaveTile failed for tile (%d,%d - index %d)", t.x, t.y, i);
      return false;
    }
  }
  // The master file lists the tiles on disk: a save whose master file
  // cannot be written has not saved the mosaic.
  return SaveMosaicMaster();
}

bool CMosaicMap::SaveMosaicAs(const char* masterFile) {
  if (GetPixelCount() <= 0) {
    ReportError("CMosaicMap::SaveMosaicAs error\r\n - mosaic is not active");
    return false;
  }
  if (!SaveMosaic()) {
    ReportError("CMosaicMap::SaveMosaicAs error\r\n - call to SaveMosaic failed");
    return false;
  }
  const std::string newPath = masterFile ? masterFile : "";
  Lock state(m_stateLock);
  CCalcProgress_dlg prog;
  CProgressDlgScope shown(prog, "Progress", m_tileCount);
  const std::string dir = GetDir(newPath);
  if (!dir.empty() && !IsDirectory(dir) && !CreateDir(dir)) {
    ReportError("CMosaicMap::SaveMosaicAs error\r\n - cannot create directory");
    return false;
  }
  const std::string oldPath = m_path;
  for (int i = 0; i < m_tileCount; ++i) {
    MosaicTile& t = m_tiles[size_t(i)];
    m_path = oldPath;
    if (t.GetState() == MOSAIC_TILE_SAVED && !LoadTile(i)) {
      ReportError("CMosaicMap::SaveMosaicAs error\r\n - call to LoadTile failed");
      return false;
    }
    if (t.GetState() != MOSAIC_TILE_LOADED) continue;
    prog.SetTitle(StrFormat("Saving mosaic tile (%d, %d)", t.x, t.y));
    prog.SetProgress(i);
    m_path = newPath;
    t.modified.store(true, std::memory_order_release);
    if (!SaveTile(i)) {
      m_path = oldPath;
      ReportError("CMosaicMap::SaveMosaicAs error\r\n - SaveTile failed");
      return false;
    }
    if (!CloseTile(i)) {
      ReportError("CMosaicMap::SaveMosaicAs error\r\n - CloseTile failed");
      return false;
    }
    if (t.onDisk && t.GetState() == MOSAIC_TILE_FREE) SetState(t, MOSAIC_TILE_SAVED);
  }
  m_path = newPath;
  return SaveMosaicMaster();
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
  bool ok;
  {
    CTileClaim claim(t);
    AddLockCount(t, 1);
    CVar mapVar;
    ok = m_owner && mapVar.Create(VarID_map, "TempMap", m_owner) &&
         cfg->SaveTileFile(&mapVar, &t, name.c_str(), formatVar);
    AddLockCount(t, -1);
  }
  if (!ok) {
    ReportError("CMosaicMap::ExportTile error\r\n - call to format-specific SaveTile failed");
    return false;
  }
  return true;
}

}  // namespace vorn
