// The derived maps made empty from the map they are computed from, with its
// size, horizontal scale and wrap flag, before a calculation writes them.
#include <cstdint>
#include <string>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/session/Session.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

struct SAutoInit {
  const char* func;
  const char* source;
  const char* target;
  int mapType;
  const char* busyNotice;
  const char* overwrite;  // null: an existing map is freed without asking
  const char* sourceMissing;
  bool checkTileSize;  // a mosaic source needs tiles of more than 1 pixel
};

constexpr SAutoInit kWM{"AutoInitWM",
                        "HF",
                        "WM",
                        MAPTYPE_WM,
                        "Water map is busy",
                        "Overwrite existing water map?",
                        "heightfield not initialised",
                        false};
constexpr SAutoInit kWS{"AutoInitWS",
                        "WM",
                        "WS",
                        MAPTYPE_HF,
                        "Salinity map is busy",
                        "Overwrite existing salinity map?",
                        "water map not initialised",
                        false};
constexpr SAutoInit kAM{"AutoInitAM",
                        "HF",
                        "AM",
                        MAPTYPE_AM,
                        "Attributes map is busy",
                        "Overwrite existing attributes map?",
                        "heightfield not initialised",
                        true};
constexpr SAutoInit kTN{"AutoInitTN",
                        "HF",
                        "TN",
                        MAPTYPE_TN,
                        "Normals map is busy",
                        "Overwrite existing terrain normals?",
                        "heightfield not initialised",
                        false};
constexpr SAutoInit kSH{"AutoInitSH",
                        "HF",
                        "SH",
                        MAPTYPE_BYTE,
                        "Shadow map is busy",
                        "Overwrite existing shadow map?",
                        "heightfield not initialised",
                        true};
constexpr SAutoInit kLM{"AutoInitLM",
                        "HF",
                        "LM",
                        MAPTYPE_RGB,
                        "Light map is busy",
                        "Overwrite existing light map?",
                        "heightfield not initialised",
                        true};
constexpr SAutoInit kSpecLM{"AutoInitSpecLM",
                            "LM",
                            "SpecLM",
                            MAPTYPE_RGB,
                            "Specular light map is busy",
                            nullptr,
                            "light map not initialised",
                            true};

// An initialised target is kept when busy or when the user declines;
// otherwise it is freed. True when the target may be created.
bool ClearTarget(CMapWrap* target, const char* busyNotice, const char* overwrite) {
  if (!target->IsInit()) return true;
  if (target->GetBusyFlag()) {
    ShowNotification(busyNotice, MB_ICONINFORMATION);
    return false;
  }
  if (overwrite && QueryUser(overwrite, MB_OKCANCEL, IDOK) != IDOK) return false;
  // Taking the busy flag keeps a calculation from starting on the map while
  // it is freed.
  CMapBusyFlag hold(target);
  if (!hold.IsTaken()) {
    ShowNotification(busyNotice, MB_ICONINFORMATION);
    return false;
  }
  target->FreeMap(true, hold);
  return true;
}

// A format a new mosaic can be written in; false (reported) when there is
// none or it cannot hold tiles.
bool CheckMosaicFormat(CVar* formatVar, const char* noFormat, const char* noConfig) {
  if (!formatVar) {
    ReportError(noFormat);
    return false;
  }
  CFileConfig* format = formatVar->As<CFileConfig>();
  if (!format) {
    ReportError(noConfig);
    return false;
  }
  if (!format->HasFlag(FFF_MOSAIC)) {
    ShowNotification(StrFormat("The file format '%s' is not supported for mosaic maps.\r\n"
                               "Please select a different file format.",
                               format->FileExt.c_str()),
                     MB_ICONINFORMATION);
    return false;
  }
  return true;
}

// Where and in which format a derived mosaic is written: the project's
// active format for the map (else its type's default) and the master file
// "<project folder>/<map>/<project name>_<map>.mmf". Checked before an old
// map goes, so a refused mosaic leaves it whole.
bool PrepareMosaic(const CMapGroup& group, const char* func, const char* mapName, int mapType, CVar** formatVar,
                   std::string* masterFile) {
  if (!group.HasProjectPath()) {
    ReportErrorF("CMapGroup::%s error\r\n - Group name is invalid", func);
    return false;
  }
  *formatVar = GetActiveFormat(mapName, mapType);
  if (!CheckMosaicFormat(*formatVar, StrFormat("CMapGroup::%s error\r\n - Cannot get active format", func).c_str(),
                         StrFormat("CMapGroup::%s error\r\n - Cannot retrieve config variable", func).c_str()))
    return false;
  const std::string stem = group.GetProjectPathNoExt();
  *masterFile = GetDir(stem) + "/" + mapName + "/" + StripDir(stem) + "_" + mapName + ".mmf";
  return true;
}

bool AutoInitFrom(const CMapGroup& group, const SAutoInit& op) {
  CMapWrap* source = nullptr;
  CMapWrap* target = nullptr;
  if (!GetMap(op.source, &source) || !GetMap(op.target, &target)) return false;
  if (op.mapType == MAPTYPE_BYTE) {
    // The shadow map is made beside the light map.
    CMapWrap* lm = nullptr;
    if (!GetMap("LM", &lm)) return false;
  }
  if (!source->IsInit()) {
    ReportErrorF("CMapGroup::%s error\r\n - %s", op.func, op.sourceMissing);
    return false;
  }
  if (op.checkTileSize && source->GetMosaicFlag() && source->GetMosaicTileSize() <= 1) {
    ReportErrorF("CMapGroup::%s error\r\n - mosaic tile size is invalid", op.func);
    return false;
  }
  // Beside a mosaic source the target is a mosaic of the same tiling.
  const bool mosaic = source->GetMosaicFlag();
  CVar* formatVar = nullptr;
  std::string masterFile;
  if (mosaic && !PrepareMosaic(group, op.func, op.target, op.mapType, &formatVar, &masterFile)) return false;
  if (!ClearTarget(target, op.busyNotice, op.overwrite)) return false;
  if (!mosaic)
    return target->InitMap(source->GetWidth(), source->GetHeight(), op.mapType, source->GetHorizScale(),
                           source->GetWrapFlag());
  return target->InitMosaic(source->GetWidth(), source->GetHeight(), source->GetMosaicTileSize(), op.mapType, op.target,
                            masterFile.c_str(), formatVar, source->GetHorizScale(), source->GetWrapFlag(), true);
}

}  // namespace

bool CMapGroup::AutoInitWM() { return AutoInitFrom(*this, kWM); }
bool CMapGroup::AutoInitWS() { return AutoInitFrom(*this, kWS); }
bool CMapGroup::AutoInitAM() { return AutoInitFrom(*this, kAM); }
bool CMapGroup::AutoInitTN() { return AutoInitFrom(*this, kTN); }
bool CMapGroup::AutoInitSH() { return AutoInitFrom(*this, kSH); }
bool CMapGroup::AutoInitLM() { return AutoInitFrom(*this, kLM); }
bool CMapGroup::AutoInitSpecLM() { return AutoInitFrom(*this, kSpecLM); }

bool CMapGroup::AutoInitTX() {
  CMapWrap* hf = nullptr;
  CMapWrap* tx = nullptr;
  if (!GetMap("HF", &hf) || !GetMap("TX", &tx)) return false;
  if (!hf->IsInit()) {
    ReportError("CMapGroup::AutoInitTX error\r\n - heightfield not initialised");
    return false;
  }
  bool mosaic = false;
  int32_t tileSize = 0;
  int32_t txInHF = 0;
  if (!GetSetting("TX.MosaicFlag", mosaic)) {
    ReportError("CMapGroup::AutoInitTX error:\r\n - cannot get MosaicFlag setting");
    return false;
  }
  if (!GetSetting("TX.MosaicSize", tileSize)) {
    ReportError("CMapGroup::AutoInitTX error:\r\n - cannot get MosaicSize setting");
    return false;
  }
  if (!GetSetting("TX.TX_in_HF", txInHF)) {
    ReportError("CMapGroup::AutoInitTX error:\r\n - cannot get TX_in_HF setting");
    return false;
  }
  if (mosaic && tileSize <= 1) {
    ReportError("CMapGroup::AutoInitTX error\r\n - mosaic tile size is invalid");
    return false;
  }
  if (txInHF <= 0) {
    // A factor of 0 or less makes no map and would divide the scale by it.
    ReportErrorF("CMapGroup::AutoInitTX error\r\n - invalid TX_in_HF (%d)", txInHF);
    return false;
  }
  int64_t nx = int64_t(hf->GetWidth()) * txInHF;
  int64_t ny = int64_t(hf->GetHeight()) * txInHF;
  if (nx > INT32_MAX || ny > INT32_MAX) {
    ReportErrorF("CMapGroup::AutoInitTX error\r\n - invalid TX_in_HF (%d)", txInHF);
    return false;
  }
  float scale = hf->GetHorizScale() / float(txInHF);
  bool wrap = hf->GetWrapFlag();

  std::string masterFile;
  CVar* formatVar = nullptr;
  if (mosaic && !PrepareMosaic(*this, "AutoInitTX", "TX", MAPTYPE_RGB, &formatVar, &masterFile)) return false;
  if (!ClearTarget(tx, "Texture map is busy", "Overwrite existing texture map?")) return false;
  if (!mosaic) return tx->InitMap(int(nx), int(ny), MAPTYPE_RGB, scale, wrap);
  return tx->InitMosaic(int(nx), int(ny), tileSize, MAPTYPE_RGB, "TX", masterFile.c_str(), formatVar, scale, wrap,
                        true);
}

bool CMapGroup::AutoInitAuxWM() {
  CMapWrap* wm = nullptr;
  CMapWrap* aux = nullptr;
  if (!GetMap("WM", &wm) || !GetMap("AuxWM", &aux)) return false;
  if (!wm->IsInit()) {
    ReportError("CMapGroup::AutoInitAuxWM error\r\n - water map not initialised");
    return false;
  }
  if (!ClearTarget(aux, "Test water map is busy", nullptr)) return false;
  CVar* formatVar = GetDefaultFormat(nullptr, MAPTYPE_AuxWM);
  if (!CheckMosaicFormat(formatVar, "CMapGroup::AutoAuxWM error\r\n - Cannot get active format",
                         "CMapGroup::AutoInitAuxWM error\r\n - Cannot retrieve config variable")) {
    return false;
  }
  CSession* session = GetSession();
  if (!session) return false;
  const std::string masterFile = session->GetTempDir(true) + "/AuxWM/AuxWM";
  const int tileSize = wm->GetMosaicFlag() ? wm->GetMosaicTileSize() : 256;
  return aux->InitMosaic(wm->GetWidth(), wm->GetHeight(), tileSize, MAPTYPE_AuxWM, "AuxWM", masterFile.c_str(),
                         formatVar, wm->GetHorizScale(), wm->GetWrapFlag(), true);
}

bool CMapGroup::WM_ClearTests() {
  CMapWrap* aux = nullptr;
  if (GetMap("AuxWM", &aux) && aux->IsInit()) {
    // A test map held by a flood stays; the remake below refuses it then.
    CMapBusyFlag hold(aux);
    if (hold.IsTaken()) {
      // The test floods are thrown away, never written.
      if (aux->GetMosaicFlag()) aux->DiscardMosaicTiles();
      aux->FreeMap(true, hold);
    }
  }
  if (!AutoInitAuxWM()) {
    ReportError("CMapGroup::WM_ClearTests error:\r\n - call to AutoInitAuxWM failed");
    return false;
  }
  return true;
}

}  // namespace vorn
