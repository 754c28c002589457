#pragma once
// CWthruGuide: the walk-through guide. A page (by id) is a series of up to
// ten texts from the localised strings ("Wthru.<page>.<n>"), shown one
// after another in the shell's text prompt on a thread of its own, once per
// user; cancelling a text turns the guide off ("Local.Wthru.Enabled"). In
// author mode ("Local.Wthru.AuthorMode") pages show every time, editable,
// empty texts too. The texts are data of the strings file; none ship.
//
// Threads: ShowWthru may be called from any thread; each page runs on a
// std::thread of its own, kept here and joined by Shutdown (or, once done,
// by a later ShowWthru). The guide's threads use the settings tree only
// through the application's accessors, each step that reads and then writes
// under the tree's lock, never held while a prompt or question is open.
// Lock order: m_lock is a leaf (nothing else is taken while it is held).
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {

class CVornApp;

class CWthruGuide {
 public:
  // The last page id; 19 has no page.
  static constexpr int kLastPage = 27;
  // The page that ends the guide.
  static constexpr int kFinalPage = 18;

  explicit CWthruGuide(CVornApp& app) : m_app(app) {}
  // Shuts down: the guide's threads end before the application's services.
  ~CWthruGuide();
  CWthruGuide(const CWthruGuide&) = delete;
  CWthruGuide& operator=(const CWthruGuide&) = delete;

  // The page's name ("Start", "HF.Size" ...), null for an id without one.
  static const char* PageName(int id);

  // Starts ShowWthruThreadProc(id) on a new thread and returns; false once
  // Shutdown has begun (nothing started).
  bool ShowWthru(int id);
  // The guide for one page, on the calling thread; returns 0.
  int ShowWthruThreadProc(int id);
  // Later ShowWthru calls start nothing, the open prompts end as closed by
  // the program (nothing stored, the guide stays on), and every guide
  // thread is joined; the calling thread pumps the shell meanwhile, so
  // that a question a guide thread handed to it can end. Safe to call twice.
  void Shutdown();
  // Waits until no guide thread runs (tests); the threads stay joinable.
  void WaitUntilIdle();
  int RunningCount();

 private:
  CVornApp& m_app;
  std::atomic<bool> m_stopping{false};
  std::mutex m_lock;
  std::condition_variable m_idle;
  struct SThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<SThread> m_threads;
  int m_running = 0;
};

}  // namespace vorn
