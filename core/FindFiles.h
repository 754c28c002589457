#pragma once
// Recursive search for files by extension.
namespace vorn {

class CVarList;

// Appends "folder/name" of every file below folder (all sub-folders) whose
// extension (text after the first '.' of the file name) equals ext, ignoring
// case, as an unnamed string item. Returns the number found; symbolic links
// to folders are not followed.
int RecursiveFindByExt(const char* folder, const char* ext, CVarList* list);

}  // namespace vorn
