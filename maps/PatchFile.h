#pragma once
// Patch files: small text files of "set" and "del" lines that change items of
// the settings tree, so that users and installers need not edit the settings
// files themselves.
#include <string>
#include <vector>

namespace vorn {

// Applies every command of the file to the application's settings tree; true
// when all were applied. A failing command stops the file, the commands before
// it stay applied. Nothing is saved here.
bool Vornio_LoadPatchFile(const char* fileName);
// The same, leaving out the lines of those numbers (counted from 1, as the
// log numbers them); each one left out is logged with its setting's path.
bool Vornio_LoadPatchFile(const char* fileName, const std::vector<int>& skipLines);

// One line split into its fields: the "//" comment cut off, blanks separate
// fields, double quotes keep blanks inside a field. Returns false when the line
// holds more than four fields (badField then holds the index of the fifth).
bool SplitPatchLine(const std::string& line, std::vector<std::string>& fields, int& badField);

}  // namespace vorn
