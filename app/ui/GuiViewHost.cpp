/*
 * Hands the installed window's map view to the base host, and answers SetChildWnd by fitting a
 * plug-in's widget over that window.
 */
#include "app/ui/GuiViewHost.h"

#include <QStatusBar>

#include "app/ui/MainFrame.h"
#include "view/ui/VornViewWnd.h"

namespace vorn {

void CGuiViewHost::SetViewWnd(CVornViewWnd* wnd) {
  m_viewWnd = wnd;
  SetView(wnd ? wnd->View() : nullptr);
}

void* CGuiViewHost::GetHWND() { return HasView() ? m_viewWnd.data() : nullptr; }

bool CGuiViewHost::SetChildWnd(void* childWnd, uint32_t flags) {
  if (!CVornViewHost::SetChildWnd(childWnd, flags)) return false;
  OnGui([this, childWnd] {
    if (m_rooms.frame && m_rooms.frame->statusBar()) m_rooms.frame->statusBar()->setVisible(childWnd == nullptr);
    auto* child = static_cast<QWidget*>(childWnd);
    if (child && m_viewWnd) {
      // setParent hides the widget it moves, so show has to come after it; raise then lifts the
      // child above its siblings.
      if (child->parentWidget() != m_viewWnd) child->setParent(m_viewWnd);
      child->setGeometry(m_viewWnd->rect());
      child->show();
      child->raise();
    }
  });
  return true;
}

}  // namespace vorn
