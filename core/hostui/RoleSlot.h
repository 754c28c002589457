#pragma once
// One installed role of the windows, for an interface declared by the layer
// that calls it (the map view's, the commands' dialogs, the application's
// window steps ...): the GUI installs its object, the callers reach it
// through a CRoleCall, and until then (tests, scripts, start-up) the Role's
// own answers, those of a program without windows, stand in.
//
// Role is a class whose virtuals all have a headless answer; one headless
// object per Role lives in the process.
//
// Storage: one process-wide slot per Role holding the installed object (not
// owned). Threads: any thread may call. A call pins the installed object for
// its duration; Install waits until the calls pinned to the old object have
// returned, so that no worker calls into a destroyed window.
// Lock order: the slot's lock is a leaf, held only to pin and unpin, never
// during a call; Install must not be called from inside a call of that Role.
#include <condition_variable>
#include <mutex>

namespace vorn {

template <class Role>
class CRoleSlot {
 public:
  // Installs the object (null puts the headless answers back), waiting for
  // the calls in flight on the object it replaces.
  static void Install(Role* role) {
    CRoleSlot& slot = Get();
    std::unique_lock lock(slot.m_lock);
    slot.m_role = role ? role : &Headless();
    slot.m_idle.wait(lock, [&] { return slot.m_inFlight == 0; });
  }

  // The installed object, pinned until Unpin.
  static Role* Pin() {
    CRoleSlot& slot = Get();
    std::lock_guard lock(slot.m_lock);
    ++slot.m_inFlight;
    return slot.m_role;
  }
  static void Unpin() {
    CRoleSlot& slot = Get();
    std::lock_guard lock(slot.m_lock);
    if (--slot.m_inFlight == 0) slot.m_idle.notify_all();
  }

 private:
  static Role& Headless() {
    static Role headless;
    return headless;
  }
  static CRoleSlot& Get() {
    static CRoleSlot slot;
    return slot;
  }

  std::mutex m_lock;
  std::condition_variable m_idle;
  Role* m_role = &Headless();
  int m_inFlight = 0;
};

// One call through the installed object of a Role; it stays installed while
// the call lasts:  CRoleCall<IAppWindows>()->ShowMainFrame();
template <class Role>
class CRoleCall {
 public:
  CRoleCall() : m_role(CRoleSlot<Role>::Pin()) {}
  ~CRoleCall() { CRoleSlot<Role>::Unpin(); }
  CRoleCall(const CRoleCall&) = delete;
  CRoleCall& operator=(const CRoleCall&) = delete;
  Role& operator*() const { return *m_role; }
  Role* operator->() const { return m_role; }

 private:
  Role* m_role;
};

}  // namespace vorn
