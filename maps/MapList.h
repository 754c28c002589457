#pragma once
// The project's map layers by short name ("HF", "DM", "WM" ...). The layers
// are the items of type 60 of the settings list
// "Fennmark.mem.shared.project.maps"; these accessors hold no state of their
// own and take no lock (the UI and calculation threads share the list by
// the map busy-flag convention).
//
// Each gives false (or nothing) when what it looks for is missing. An
// exception inside is shown as "<function> exception" and passed on.
#include <string>

namespace vorn {

class CVar;
class CVarList;
class CMapWrap;

// Dotted path of the project's map list in the settings tree.
inline constexpr const char* kProjectMapListPath = "Fennmark.mem.shared.project.maps";

// Gets or creates the map list (with its intermediate lists).
bool GetMapList(CVarList** ppList);
bool GetMapListVar(CVar** ppVar);
// The item of that name in the map list.
bool GetMapVar(const char* name, CVar** ppVar);
// The item's map when it has type 60; false for a null out pointer or a
// null or empty name.
bool GetMap(const char* name, CMapWrap** ppMap);
// Gets or creates the item of type 60; the map's name becomes the short name.
bool GetOrCreateMap(const char* name, CMapWrap** ppMap);
bool GetMapFlag(const char* name, int flagId);
bool SetMapFlag(const char* name, int flagId, bool value);
bool IsMapBusy(const char* name);
// CMapWrap::FreeMap(clearSettings) when the map exists; false otherwise.
bool FreeMap(const char* name, bool clearSettings);

inline bool GetMap(const std::string& name, CMapWrap** ppMap) { return GetMap(name.c_str(), ppMap); }
inline bool GetOrCreateMap(const std::string& name, CMapWrap** ppMap) { return GetOrCreateMap(name.c_str(), ppMap); }

}  // namespace vorn
