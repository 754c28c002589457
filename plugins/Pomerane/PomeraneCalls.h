#pragma once
// The host services the recipes use, by name: the heightfield passes and a
// few project functions through the registry, the rest as one-line commands
// of the script language ("qta"), which work only while the script plug-in
// is installed. All run on the recipe's thread and keep nothing.
#include <cstdint>
#include <string>

#include "plugins/api/CqVar.h"

namespace vorn::pomerane {

// ---- Registered heightfield passes: the pass's bool, false on any failure,
// silent (the passes report their own errors).
bool qCalcHF_Inflate(QevHVar hf, QevHVar dm, int32_t nLevels, float fractalFactor);
bool qCalcHF_PeakPass(QevHVar hf, QevHVar dm);
bool qCalcHF_MountainPass(QevHVar hf, QevHVar dm);
bool qCalcHF_VolcanoPass(QevHVar hf, QevHVar dm);
bool qCalcHF_PlateauPass(QevHVar hf, QevHVar dm);
bool qCalcHF_TerracePass(QevHVar hf, QevHVar dm);
bool qCalcHF_FileOverlayPass(QevHVar hf, QevHVar dm);
bool qCalcHF_ThermalPass(QevHVar hf, QevHVar dm, int32_t levelMultiplier, int32_t levelOffset, int32_t maxLength,
                         float lossFraction, float gradThreshold);
bool qCalcHF_ChannelPass(QevHVar hf, QevHVar dm, int32_t levelMultiplier, int32_t levelOffset, int32_t minLength,
                         int32_t maxLength, float deltaHF, float memDecay, bool blurDir);
// Reports each failure ("qCalcHF_InflateMosaic error:\r\n - ...").
bool qCalcHF_InflateMosaic(QevHVar src, QevHVar dst, const char* fileName, const char* mapName, int32_t tileSize,
                           QevHVar format, QevHVar dm, int32_t nLevels, float fractalFactor);

// ---- Registered project functions
// The project's settings list, 0 on failure (reported).
QevHVar qProj_GetSettingsList();
bool qProj_SetCurTileSizeDM(int32_t tileSize);
bool qProj_SetCurHorizScaleHF(float scale);

// ---- One-line commands
bool qCalcMan_AddCalcStage(const char* name);
bool qCalcMan_AdvanceCalcStage();
bool qProj_SaveProjectFile();
bool qProj_AutoSaveMap(const char* mapName);
bool qProj_SetOpFlag(const char* operation, bool state);
bool qProj_DelOpsFollowing(const char* operation);
bool qProj_SaveProjectAsUI();
// Empty when there is none.
std::string qApp_GetTempDir();

// ---- Other helpers
QevHVar qProj_GetMap(const char* mapName);
const char* qProj_GetProjectFilename();
bool qProj_HasFileName();
// False, value unchanged, when the list or the item is missing.
bool qProj_GetSetting(const char* name, int32_t typeID, void* value);
bool qProj_SetMapFlag(const char* mapName, int32_t flagID, bool value);
std::string qFile_GetDir(const char* path);
std::string qFile_GetFilenameNoDir(const char* path);
std::string qFile_GetFilenameNoExt(const char* path);

// The exact line a one-line command runs (for its tests).
std::string CommandLine(const char* command, std::initializer_list<const char*> quoted, const char* tail = nullptr);

}  // namespace vorn::pomerane
