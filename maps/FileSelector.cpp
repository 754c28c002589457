#include "maps/FileSelector.h"

namespace vorn {

bool CFileSelector::CopyTo(CFileSelector*) const { return false; }
bool CFileSelector::Browse(const char*) { return false; }
std::string CFileSelector::GetInitialPath() const { return {}; }
std::string CFileSelector::GetFullPath() const { return {}; }
bool CDirSelector::GetPath(std::string*) const { return false; }
bool CDirSelector::Browse() { return false; }
void SetFileSelectorDialogs(FileDialogFn, DirDialogFn) {}

}  // namespace vorn
