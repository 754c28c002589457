#pragma once
// File and folder selector values (types 300 and 301): a file or folder
// choice with what is needed to ask for it again. The dialogs are the
// GUI's choosers (core/hostui/HostUi.h); without a GUI Browse behaves as
// cancelled.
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

}  // namespace vorn
