#pragma once
// The program's one document. The real document is the project; this one
// only joins the window's title and the framework's file opening to it. It
// answers the document's part of the shell role (HasDocument, SetPathName,
// SetTitle, ResetToNew) for CGuiShellHost. Its modified state is the project's.
//
// Threads: the title and path may be set from any thread; the title reaches
// the frame through its pending title, applied on the frame's next tick.
#include <mutex>
#include <string>

namespace vorn {

class CMainFrame;

class CVornDoc {
 public:
  // The frame whose title follows the document's (null: none).
  void SetFrame(CMainFrame* frame);

  // "Untitled", no path. Always succeeds.
  bool OnNewDocument();
  // A file named on the command line or chosen from the recent list
  // (app/OpenFile.h). True in every case: a file that cannot be opened does
  // not end the program.
  bool OnOpenDocument(const std::string& path);

  // The frame shows "%s - Vorn" of the title after its next tick.
  void SetTitle(const std::string& title);
  // The path of the project; the recent list itself is the project's
  // ("MRU", kept by CMapGroup::AddProjectToMRU), so the flag only records
  // the request.
  void SetPathName(const std::string& path, bool addToMRU);
  std::string GetTitle() const;
  std::string GetPathName() const;

 private:
  mutable std::mutex m_lock;  // guards the fields below
  CMainFrame* m_frame = nullptr;
  std::string m_title;
  std::string m_path;
};

}  // namespace vorn
