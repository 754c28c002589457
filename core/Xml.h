#pragma once
// The XML form of variable trees: one element per variable, named by its
// type name, with the variable's name as the only attribute. Our own reader
// and writer for exactly this dialect; CRLF line ends, tab indentation.
#include <cstddef>
#include <string>

namespace vorn {

class CVar;
class CVarList;

// Writes the variable and everything below it as one file, through a
// temporary file renamed over the old one (a failed write keeps the old
// file). Missing folders of the path are created. A tree nested deeper than
// the reader takes (512 levels below the root) is refused: nothing written.
bool Vornxml_WriteFile(const char* path, const CVar* var);
inline bool Vornxml_WriteFile(const std::string& path, const CVar* var) { return Vornxml_WriteFile(path.c_str(), var); }
// Reads the file's root element as a new item appended to the list.
bool Vornxml_ReadFile(const char* path, CVarList* list);
inline bool Vornxml_ReadFile(const std::string& path, CVarList* list) { return Vornxml_ReadFile(path.c_str(), list); }

// One element (recursive) appended to out, at depth tabs.
bool Vornxml_WriteVar(std::string* out, const CVar* var, int depth);
// One element read from text at pos (moved past it) into a new list item.
// text has LF line ends and no comments.
bool Vornxml_ReadVar(const std::string& text, size_t& pos, CVarList* list);

// The whole file form in memory: declaration line and root element.
bool Vornxml_WriteString(const CVar* var, std::string& out);
// Reads a whole file's text (declaration, comments, CRLF as in a file).
bool Vornxml_ReadString(const std::string& fileText, CVarList* list);

}  // namespace vorn
