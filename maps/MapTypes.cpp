#include "maps/MapTypes.h"

namespace vorn {

int PixelMemSizeOf(int) { return 0; }
int GetMapTypeID(const char*) { return 0; }
bool GetMapTypeName(int, std::string&) { return false; }
bool GetMapLongName(const char*, std::string& out) {
  out.clear();
  return false;
}

}  // namespace vorn
