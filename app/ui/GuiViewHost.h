#pragma once
// The GUI's view role of the window services: the map view's own answers
// (CVornViewHost, view/VornViewHost.h) once the view window is installed,
// headless before and after; the window's share of a plug-in's child window
// (laid over the view, the frame's status bar hidden meanwhile) is added
// here.
#include <QPointer>
#include <QWidget>

#include "app/ui/GuiRooms.h"
#include "view/VornViewHost.h"

namespace vorn {

class CVornViewWnd;

class CGuiViewHost : public CVornViewHost {
 public:
  explicit CGuiViewHost(SGuiRooms& rooms) : m_rooms(rooms) {}

  // Installs the map view once made; null removes it, before it goes.
  void SetViewWnd(CVornViewWnd* wnd);
  // A QWidget laid over the view, sized to it, with the status bar hidden
  // while it is there; null restores the view. GetHWND: the view's QWidget.
  bool SetChildWnd(void* childWnd, uint32_t flags) override;
  void* GetHWND() override;

 private:
  SGuiRooms& m_rooms;
  QPointer<QWidget> m_viewWnd;
};

}  // namespace vorn
