#pragma once
// A shell that answers text prompts from a script, for the walk-through
// guide: each prompt is recorded (as it was asked) and answered by the next
// scripted answer, which may replace the text and the geometry; without one
// the prompt is closed by the program. Installed while it lives. Thread-safe.
//
//   CAppFixture fx;  CScriptedPrompts ui;  ui.Queue({kTextPromptOK});
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/AppWindows.h"
#include "core/hostui/HostUi.h"

namespace vorn {

class CScriptedPrompts : public CHeadlessUi {
 public:
  struct SAnswer {
    ETextPromptAnswer answer = kTextPromptOK;
    std::optional<std::string> text{};     // the user's edit
    int x = -1, y = -1, cx = -1, cy = -1;  // -1: as asked
  };
  CScriptedPrompts() { SetHostUi(this); }
  ~CScriptedPrompts() override { SetHostUi(nullptr); }

  void Queue(SAnswer answer) {
    std::lock_guard lock(m_lock);
    m_answers.push_back(std::move(answer));
  }
  std::vector<STextPrompt> Prompts() const {
    std::lock_guard lock(m_lock);
    return m_prompts;
  }
  std::vector<int> WthruPages() const {
    std::lock_guard lock(m_lock);
    return m_pages;
  }

  ETextPromptAnswer ShowTextPrompt(STextPrompt& prompt) override {
    std::lock_guard lock(m_lock);
    m_prompts.push_back(prompt);
    if (m_answers.empty()) return kTextPromptClosed;
    SAnswer a = m_answers.front();
    m_answers.pop_front();
    if (a.text) prompt.text = *a.text;
    if (a.x >= 0) prompt.x = a.x;
    if (a.y >= 0) prompt.y = a.y;
    if (a.cx >= 0) prompt.cx = a.cx;
    if (a.cy >= 0) prompt.cy = a.cy;
    return a.answer;
  }
  void ShowWthru(int page) override {
    std::lock_guard lock(m_lock);
    m_pages.push_back(page);
  }

 private:
  mutable std::mutex m_lock;
  std::deque<SAnswer> m_answers;
  std::vector<STextPrompt> m_prompts;
  std::vector<int> m_pages;
};

// Also records the links and documents asked of the shell and the update
// windows asked of the application's windows (installed too while it lives).
class CRecordingShell : public CScriptedPrompts, public IAppWindows {
 public:
  CRecordingShell() { SetAppWindows(this); }
  ~CRecordingShell() override { SetAppWindows(nullptr); }
  bool OpenUrl(const std::string& url) override {
    std::lock_guard lock(m_recordLock);
    urls.push_back(url);
    return true;
  }
  bool OpenDocument(const std::string& path) override {
    std::lock_guard lock(m_recordLock);
    documents.push_back(path);
    return true;
  }
  bool ShowUpdateManager() override {
    std::lock_guard lock(m_recordLock);
    ++managers;
    return true;
  }
  bool ShowUpdateAlert() override {
    std::lock_guard lock(m_recordLock);
    ++alerts;
    return true;
  }
  std::vector<std::string> urls, documents;
  int managers = 0, alerts = 0;

 private:
  std::mutex m_recordLock;
};

}  // namespace vorn
