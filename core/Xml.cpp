#include "core/Xml.h"

namespace vorn {

bool Vornxml_WriteFile(const char*, const CVar*) { return false; }
bool Vornxml_ReadFile(const char*, CVarList*) { return false; }
bool Vornxml_WriteVar(std::string*, const CVar*, int) { return false; }
bool Vornxml_ReadVar(const std::string&, size_t&, CVarList*) { return false; }
bool Vornxml_WriteString(const CVar*, std::string&) { return false; }
bool Vornxml_ReadString(const std::string&, CVarList*) { return false; }

}  // namespace vorn
