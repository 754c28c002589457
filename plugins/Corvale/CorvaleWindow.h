#pragma once
// The viewer's window as the entry sees it. The window itself (a dialog
// whose client is an OpenGL widget) lives in ui/ and is the only code that
// touches widgets; this header keeps the entry free of them.
#include <memory>

namespace vorn::corvale {

class CCorvaleRenderer;

class ICorvaleWindow {
 public:
  virtual ~ICorvaleWindow() = default;
  // Shows the window modeless, marks the viewer shown and starts the
  // renderer: whether it started (a failed start has closed it again).
  virtual bool OpenModeless() = 0;
  // Runs the viewer modal until it closes: 0 when refused (shown already).
  virtual int DoModal() = 0;
  // Stops the renderer and closes the viewer; false when it was not shown.
  virtual bool Close() = 0;
  // Rebuilds the projection at once (the clip distances changed).
  virtual void ApplyPerspective() = 0;
};

// The window over the renderer; null, with a report, when the process has
// no widget application to make it in.
std::unique_ptr<ICorvaleWindow> CreateCorvaleWindow(CCorvaleRenderer& renderer);

}  // namespace vorn::corvale
