#pragma once
// File and folder selector values (types 300 and 301): a file or folder
// choice with what is needed to ask for it again. The dialogs belong to the
// GUI, which installs them with SetFileSelectorDialogs; without them Browse
// behaves as cancelled.
#include <string>

namespace vorn {

class CFileSelector {
 public:
  CFileSelector() = default;
  virtual ~CFileSelector() = default;

  std::string FileName;
  std::string FilterStr = "All files (*.*)|*.*|";
  std::string DefaultDir;
  std::string DefaultExt;
  bool IsOpenDlg = true;

  bool CopyTo(CFileSelector* target) const;
  bool Browse(const char* title = nullptr);
  // The file name the dialog opens with.
  std::string GetInitialPath() const;
  // The full path of FileName (joined to DefaultDir when relative).
  std::string GetFullPath() const;
};

class CDirSelector {
 public:
  std::string Path;

  bool GetPath(std::string* out) const;
  bool Browse();
};

// GUI hooks. File dialog: open or save, title (may be empty), initial path,
// filter ("desc|pat|..."), default extension; true and the chosen path on OK.
using FileDialogFn = bool (*)(bool open, const std::string& title, const std::string& initial,
                              const std::string& filter, const std::string& defExt,
                              std::string& chosen);
// Folder dialog: starting folder; true and the chosen folder on OK.
using DirDialogFn = bool (*)(const std::string& start, std::string& chosen);
void SetFileSelectorDialogs(FileDialogFn fileDlg, DirDialogFn dirDlg);

}  // namespace vorn
