/*
 * Keeps the document's title and path under one mutex, passes title changes to the frame as a
 * pending title, and hands file opening to OnOpenDocumentFile.
 */
#include "app/ui/VornDoc.h"

#include "app/OpenFile.h"
#include "app/ui/MainFrame.h"

namespace vorn {

void CVornDoc::SetFrame(CMainFrame* frame) {
  std::lock_guard lock(m_lock);
  m_frame = frame;
}

bool CVornDoc::OnNewDocument() {
  // SetTitle takes m_lock itself and the mutex is not recursive, so it must be called before the
  // lock below.
  SetTitle("Untitled");
  std::lock_guard lock(m_lock);
  m_path.clear();
  return true;
}

bool CVornDoc::OnOpenDocument(const std::string& path) {
  CAppOpenFileTarget target;
  OnOpenDocumentFile(path, target);
  return true;
}

void CVornDoc::SetTitle(const std::string& title) {
  std::lock_guard lock(m_lock);
  m_title = title;
  if (m_frame) m_frame->SetPendingTitle(title + " - Vorn");
}

void CVornDoc::SetPathName(const std::string& path, bool /*addToMRU*/) {
  std::lock_guard lock(m_lock);
  m_path = path;
}

std::string CVornDoc::GetTitle() const {
  std::lock_guard lock(m_lock);
  return m_title;
}

std::string CVornDoc::GetPathName() const {
  std::lock_guard lock(m_lock);
  return m_path;
}

}  // namespace vorn
