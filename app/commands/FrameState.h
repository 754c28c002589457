#pragma once
// What the main window decides without a window: the questions before it
// closes, the minimised flag with the progress window it hides and shows
// again, and the title handed over from any thread.
#include <mutex>
#include <string>

#include "app/commands/CommandRouter.h"

namespace vorn {

class ICalcProgressWnd;

// The project as the frame sees it. The application's project answers
// through GetAppFrameProject; tests hand in a stub.
class IFrameProject {
 public:
  virtual ~IFrameProject() = default;
  virtual bool IsBusy() const = 0;
  virtual void AbortCalc() = 0;
  virtual bool IsModified() = 0;
  virtual ICalcProgressWnd* GetProgressWnd() const = 0;
};

// The application's project, or null when there is none.
IFrameProject* GetAppFrameProject();

inline constexpr const char* kQuitWhileBusyText =
    "A calculation is in progress. Are you really sure you want to quit now?";
inline constexpr const char* kSaveBeforeExitText = "Save changes before exit?";
// The 3D view's hide, found by name (its plug-in may be absent).
inline constexpr const char* kHide3dViewFunc = "Vistrel.HideWnd";

// The questions of closing: true when the window may close. A busy project
// asks first (Yes aborts the calculation), the 3D view closes (it holds
// its maps busy), then a modified one asks to save; Yes runs the save
// command through the router and the window closes only when the save
// completed, so that a failed or cancelled save never
// loses the unsaved maps.
bool QueryCloseFrame(IFrameProject* project, CCommandRouter& router);

// The minimised flag. Minimising hides a shown progress window; restoring
// shows it again, without taking the focus, when its calculation still
// wants it. Without a project nothing changes.
class CFrameMinimise {
 public:
  void OnActivate(IFrameProject* project, bool minimised);
  bool IsMinimised() const { return m_minimised; }

 private:
  bool m_minimised = false;
};

// The window title set from any thread and applied on the GUI thread's
// next tick; a title set twice before a tick shows the second.
class CPendingTitle {
 public:
  void Set(const std::string& title);
  // The pending title, once: false when none was set since the last take.
  bool Take(std::string* title);

 private:
  std::mutex m_lock;  // guards both fields
  bool m_pending = false;
  std::string m_title;
};

}  // namespace vorn
