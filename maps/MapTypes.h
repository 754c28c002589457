#pragma once
// Map type codes: the pixel kind of a map layer (value of a mapid variable).
#include <string>

#include "plugins/api/QevTypes.h"

namespace vorn {

// MAPTYPE_BYTE == 1 ... MAPTYPE_AuxWM == 52: the plug-in header's list
// (QEV_MAP_TYPES).
enum : int {
  MAPTYPE_NONE = QEV_MAPTYPE_NONE,
#define X(sfx, NAME, code, name, bytes) MAPTYPE_##sfx = code,
  QEV_MAP_TYPES(X)
#undef X
};

// Bytes per pixel; 0 for an unknown code and (with a message) for USER.
int PixelMemSizeOf(int mapType);
// Code of a short or further name, ignoring case; 0 when none.
int GetMapTypeID(const char* name);
inline int GetMapTypeID(const std::string& name) { return GetMapTypeID(name.c_str()); }
// Short name of a code ("HF" for 20); false (out unchanged) for others.
bool GetMapTypeName(int mapType, std::string& out);
// Long display name of a project map's short name ("Heightfield" for "HF");
// out emptied for others; true when out is not empty.
bool GetMapLongName(const char* shortName, std::string& out);
inline bool GetMapLongName(const std::string& shortName, std::string& out) {
  return GetMapLongName(shortName.c_str(), out);
}

}  // namespace vorn
