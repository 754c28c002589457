/*
 * Shows a walk-through page as a chain of text prompts on a thread of its own. ShowWthru starts
 * the thread and counts it in m_running; ShowWthruThreadProc then decides from the settings
 * whether the page may show, and stores the window's place and the user's answers as it goes. The
 * two sides meet through m_lock, m_stopping and m_idle: Shutdown raises the flag, closes prompts
 * until the count is zero, then joins the threads.
 */
#include "app/WthruGuide.h"

#include <chrono>
#include <iterator>
#include <string>

#include "app/VornApp.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/WindowSettings.h"
#include "core/hostui/HostUi.h"

namespace vorn {

namespace {

constexpr const char* kEnabledPath = "Local.Wthru.Enabled";
constexpr const char* kFirstShowPath = "Local.Wthru.FirstShow";
constexpr const char* kPageFlagsPath = "Local.Wthru.PageFlags";
constexpr const char* kAuthorModePath = "Local.Wthru.AuthorMode";
constexpr const char* kX0Path = "Local.Wthru.Wnd.x0";
constexpr const char* kY0Path = "Local.Wthru.Wnd.y0";
constexpr int kWizardWndClass = 1;
constexpr int kTextsPerPage = 10;

// The index is the page id, so an entry may not move: 18 is "TX.FirstShow", 19 is the gap. The
// names are also part of the setting and string keys.
constexpr const char* kPageNames[CWthruGuide::kLastPage + 1] = {
    "Start",        "Algorithms",   "HF.Size",      "DM.Size",      "DM.Params",    "DM.FirstShow", "DM.Pencil",
    "HF.FirstShow", "WM.WfloodWiz", "WM.WtableWiz", "WM.FirstShow", "WM.FloodTool", "AM.FirstShow", "LM.Page1",
    "LM.Page2",     "LM.Page3",     "LM.FirstShow", "TX.Wiz",       "TX.FirstShow", nullptr,        "Auto.FirstShow",
    "Auto.HF",      "Auto.WM",      "Auto.AM",      "Auto.TN",      "Auto.TX",      "AM.Wiz",       "TN.Wiz",
};

}  // namespace

const char* CWthruGuide::PageName(int id) { return id >= 0 && id <= kLastPage ? kPageNames[id] : nullptr; }

CWthruGuide::~CWthruGuide() { Shutdown(); }

bool CWthruGuide::ShowWthru(int id) {
  std::lock_guard lock(m_lock);
  // Tested under the lock that Shutdown takes to raise the flag: a thread is either counted before
  // Shutdown reads m_running or not started.
  if (m_stopping.load()) return false;
  // Threads that ended are joined here, so that the list stays short.
  for (auto it = m_threads.begin(); it != m_threads.end();) {
    if (it->done->load()) {
      // This join does not wait on m_lock, though it is held here: done is set under the same
      // lock, so a thread seen as done has already let go of it.
      it->thread.join();
      it = m_threads.erase(it);
    } else {
      ++it;
    }
  }
  // Shared by the thread and its list entry, as entries move when the vector grows or erases.
  auto done = std::make_shared<std::atomic<bool>>(false);
  ++m_running;
  m_threads.push_back({std::thread([this, id, done] {
                         ShowWthruThreadProc(id);
                         std::lock_guard l(m_lock);
                         done->store(true);
                         --m_running;
                         m_idle.notify_all();
                       }),
                       done});
  return true;
}

int CWthruGuide::RunningCount() {
  std::lock_guard lock(m_lock);
  return m_running;
}

void CWthruGuide::WaitUntilIdle() {
  std::unique_lock lock(m_lock);
  m_idle.wait(lock, [this] { return m_running == 0; });
}

void CWthruGuide::Shutdown() {
  {
    std::lock_guard lock(m_lock);
    m_stopping.store(true);
  }
  std::unique_lock lock(m_lock);
  while (m_running > 0) {
    // A finishing thread needs m_lock to lower m_running, so the lock must be free while the shell
    // is pumped.
    lock.unlock();
    {
      // Again on every round: a guide thread may have opened its prompt
      // after the last close.
      CHostUiCall ui;
      ui.Shell().CloseTextPrompts();
      ui.Shell().PumpWhileWaiting();
    }
    lock.lock();
    m_idle.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_running == 0; });
  }
  // Moved out so that the joins run without the lock; a second call finds the list empty.
  std::vector<SThread> threads = std::move(m_threads);
  m_threads.clear();
  lock.unlock();
  for (SThread& t : threads) t.thread.join();
}

int CWthruGuide::ShowWthruThreadProc(int id) {
  if (m_stopping.load()) return 0;
  // 1-2: the guide's state, each read-and-write under the tree's lock.
  bool enabled = true, askFirst = false;
  {
    // The lock ends before the question is asked. Of two pages started at once, only the first to
    // get here finds the first-show setting still true and asks.
    CSettingsTree::CLock lock(m_app.Settings());
    if (!m_app.Settings().GetAppValueT(kEnabledPath, enabled)) {
      enabled = true;
      m_app.Settings().SetAppValueT(kEnabledPath, enabled);
    }
    if (enabled && m_app.Settings().GetAppValueOr(kFirstShowPath, true)) {
      askFirst = true;
      m_app.Settings().DeleteAppVar(kPageFlagsPath);
      m_app.Settings().SetAppValueT(kFirstShowPath, false);
    }
  }
  if (!enabled) return 0;
  if (askFirst && QueryUser("This appears to be the first time you have run Vorn.\r\n"
                            "Would you like to use the interactive walk-through guide?",
                            MB_YESNO | MB_ICONQUESTION, IDYES) != IDYES) {
    m_app.Settings().SetAppValueT(kEnabledPath, false);
    return 0;
  }
  const char* name = PageName(id);
  if (!name) {
    ReportError("ShowWthruThreadProc error:\r\n - unknown WthruID");
    return 0;
  }
  WriteLogStrF("Showing walkthrough '%s'", name);
  bool author = false;
  const std::string flagPath = StrFormat("%s.%s", kPageFlagsPath, name);
  {
    CSettingsTree::CLock lock(m_app.Settings());
    if (!m_app.Settings().GetAppValueT(kAuthorModePath, author)) m_app.Settings().SetAppValueT(kAuthorModePath, false);
    // Outside author mode a page shows once; in it every time, never marked.
    if (!author && m_app.Settings().GetAppValueOr(flagPath.c_str(), false)) return 0;
    // Marked before the first text opens, so a second thread for the same page stops at the test
    // above. Author mode writes false, so the page can show again once that mode is off.
    m_app.Settings().SetAppValueT(flagPath.c_str(), !author);
  }
  const int dpi = GetWndDPI(CHostUiCall().Shell().GetMainHWND());
  STextPrompt prompt;
  prompt.caption = "Vorn walk-through guide";
  prompt.resizable = true;
  prompt.multiLine = true;
  prompt.keepSelection = false;
  prompt.readOnly = !author;
  prompt.fontName = "Wthru";
  int32_t x0 = m_app.Settings().GetAppValueOr(kX0Path, int32_t(0));
  int32_t y0 = m_app.Settings().GetAppValueOr(kY0Path, int32_t(0));
  int32_t cx = 400, cy = 220;
  m_app.GetWndSetting(kWizardWndClass, dpi, "Wthru.Wnd.cx", VarID_int, &cx, true, true);
  m_app.GetWndSetting(kWizardWndClass, dpi, "Wthru.Wnd.cy", VarID_int, &cy, true, true);

  for (int n = 1; n <= kTextsPerPage; ++n) {
    const std::string stringId = StrFormat("Wthru.%s.%d", name, n);
    std::string text;
    m_app.GetString(stringId.c_str(), text, true);
    // The first empty text ends the page: with texts 1 to 3 present, the loop stops here at n = 4.
    if (text.empty() && !author) break;
    prompt.text = text;
    prompt.note = author ? StrFormat("PageID: '%s'", stringId.c_str()) : std::string();
    prompt.x = x0;
    prompt.y = y0;
    prompt.cx = cx;
    prompt.cy = cy;
    if (m_stopping.load()) return 0;
    const ETextPromptAnswer answer = CHostUiCall().Shell().ShowTextPrompt(prompt);
    // Closed by the program (shutdown): nothing is stored, the guide stays on.
    if (answer == kTextPromptClosed) return 0;
    x0 = prompt.x;
    y0 = prompt.y;
    cx = prompt.cx;
    cy = prompt.cy;
    m_app.Settings().SetAppValueT(kX0Path, x0);
    m_app.Settings().SetAppValueT(kY0Path, y0);
    m_app.SetWndSetting(kWizardWndClass, dpi, "Wthru.Wnd.cx", VarID_int, &cx);
    m_app.SetWndSetting(kWizardWndClass, dpi, "Wthru.Wnd.cy", VarID_int, &cy);
    if (answer == kTextPromptOK) {
      if (author) m_app.SetString(stringId.c_str(), prompt.text.c_str());
      continue;
    }
    if (!author) {
      // The user turned the guide off until the Help command turns it on.
      m_app.Settings().SetAppValueT(kEnabledPath, false);
      return 0;
    }
    // An emptied text goes without a question. Only text n is touched, and either answer ends the
    // series.
    if (prompt.text.empty() || QueryUser("Delete this page?", MB_YESNO | MB_ICONQUESTION, IDYES) == IDYES)
      m_app.SetString(stringId.c_str(), nullptr);
    break;
  }
  // Reached after the last text or a break; the early returns above skip it, so a final page
  // closed by shutdown leaves the guide on.
  if (id == kFinalPage) m_app.Settings().SetAppValueT(kEnabledPath, false);
  return 0;
}

}  // namespace vorn
