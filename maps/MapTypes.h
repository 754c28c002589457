#pragma once
// Map type codes: the pixel kind of a map layer (value of a mapid variable).
#include <string>

namespace vorn {

enum : int {
  MAPTYPE_NONE = 0,
  MAPTYPE_BYTE = 1,
  MAPTYPE_WORD = 2,
  MAPTYPE_RGB = 3,
  MAPTYPE_RGBA = 4,
  MAPTYPE_USER = 5,
  MAPTYPE_DM = 10,
  MAPTYPE_HF = 20,
  MAPTYPE_TN = 30,
  MAPTYPE_AM = 40,
  MAPTYPE_DWORD = 41,
  MAPTYPE_WM = 50,
  MAPTYPE_AuxWM = 52,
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
