#pragma once
// Hook points of the settings sequence (CVornApp::LoadSettings and
// CVornApp::SaveSettings) and of the settings accessors that later
// subsystems fill. Every hook may stay null: the step then does nothing.
//
// Fill them once at start-up, before LoadSettings runs and before other
// threads start, e.g. in the function that registers your variable types:
//   vorn::GetSettingsHooks().LoadClimateIni = &MyLoadClimateIni;
// Hooks run without the settings lock held; they use the CVornApp accessors
// (or take a CSettingsLock themselves while they hold tree pointers).
#include <string>

#include "core/TypeIds.h"

namespace vorn {

class CVornApp;
class CVarList;
// Resource values of the settings tree (types 340, 342, 343).
class CClimate;
class CMaterial;
class CVegType;

struct SSettingsHooks {
  // Resource indexes, display schemes and masks, called by LoadSettings in
  // the order of the settings sequence.
  void (*LoadMaterialIni)(CVornApp& app) = nullptr;
  void (*LoadClimateIni)(CVornApp& app) = nullptr;
  void (*LoadVegetationIni)(CVornApp& app) = nullptr;
  void (*LoadSchemesIni)(CVornApp& app) = nullptr;
  void (*LoadMasks)(CVornApp& app) = nullptr;
  // Called by SaveSettings right after the path list is saved.
  void (*SaveSchemesIni)(CVornApp& app) = nullptr;
  // Adds to `files` (unnamed strings) the script files of `folder` that it
  // does not list yet; called by LoadScriptsIni under no lock, on a list of
  // its own.
  void (*ScanScriptFolder)(CVornApp& app, const std::string& folder, CVarList& files) = nullptr;
  // After local.ini.xml was read: the map view re-reads its display flags.
  void (*LocalSettingsLoaded)(CVornApp& app) = nullptr;
  // The name inside a resource value (Climate 340, Material 342, VegType
  // 343) for FindClimate and its twins; false when the value has none.
  bool (*GetResourceName)(VarTypeID type, const void* value, std::string& name) = nullptr;
};

// Writes the settings files the program ships in "Settings (default)"
// (extensions, formats, windows, strings, overlays, presets, scripts) into
// dir. The resource indexes and schemes.ini are their owners' to add.
bool WriteDefaultSettingsFolder(const std::string& dir);

// The process's one hook table.
SSettingsHooks& GetSettingsHooks();

class CVar;
// The item at a dotted path of a tree with that type, created with its
// missing lists when absent. Checks the path first so that the list
// operations have nothing to report (callers hold the settings lock and
// report after releasing it). Null for a malformed path, a name before the
// last that is no list, or an item of another type (typeMismatch set).
CVar* GetOrCreateTreeItem(CVarList& tree, const char* path, VarTypeID type, bool* typeMismatch = nullptr);

}  // namespace vorn
