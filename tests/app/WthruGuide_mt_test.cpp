/*
 * Runs the guide's threads against a host UI that stands in for the prompts. One test answers from
 * a script while the main thread keeps writing settings; the other holds both prompts open, so
 * that shutdown has to close them and end the threads.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/VornApp.h"
#include "app/WthruGuide.h"
#include "support/app/AppFixture.h"
#include "support/app/ScriptedPrompts.h"

namespace vorn {
namespace {

// A prompt that stays open until the program closes the prompts.
class CBlockingPrompts : public CHeadlessUi {
 public:
  CBlockingPrompts() { SetHostUi(this); }
  ~CBlockingPrompts() override { SetHostUi(nullptr); }
  ETextPromptAnswer ShowTextPrompt(STextPrompt&) override {
    std::unique_lock lock(m_lock);
    ++m_open;
    m_changed.notify_all();
    // Waiting releases the lock, so a second prompt can open and CloseTextPrompts can get in. The
    // flag is never reset: a prompt opened after closing returns at once.
    m_changed.wait(lock, [this] { return m_closed; });
    --m_open;
    return kTextPromptClosed;
  }
  void CloseTextPrompts() override {
    std::lock_guard lock(m_lock);
    m_closed = true;
    // Wakes all waiters, since prompts and WaitForOpen share this condition.
    m_changed.notify_all();
  }
  void WaitForOpen(int count) {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [&] { return m_open >= count; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_open = 0;
  bool m_closed = false;
};

TEST(WthruGuideMt, TwoGuideThreadsBesideTheUiThreadWritingSettings) {
  CAppFixture fx;
  CVornApp& app = fx.App();
  CScriptedPrompts ui;
  app.Settings().SetAppValueT("Local.Wthru.FirstShow", false);
  for (const char* page : {"Start", "Algorithms"})
    for (int n = 1; n <= 3; ++n)
      app.SetString(("Wthru." + std::string(page) + "." + std::to_string(n)).c_str(), "Text");
  // Six answers for two pages of three texts.
  for (int i = 0; i < 6; ++i) ui.Queue({kTextPromptOK, std::nullopt, 10 + i, 20 + i, 400 + i, 220 + i});
  ASSERT_TRUE(app.GetWthruGuide().ShowWthru(0));
  ASSERT_TRUE(app.GetWthruGuide().ShowWthru(1));
  // The UI thread goes on with the settings meanwhile.
  for (int32_t i = 0; app.GetWthruGuide().RunningCount() > 0; ++i) {
    app.Settings().SetAppValueT("Local.UI.Counter", i);
    app.Settings().SetAppValueT("Local.Wthru.Wnd.x0", i);
    std::string text;
    app.GetString("Wthru.Start.1", text, false);
  }
  app.GetWthruGuide().WaitUntilIdle();
  EXPECT_EQ(ui.Prompts().size(), 6u);
  EXPECT_TRUE(app.Settings().GetAppValueOr("Local.Wthru.PageFlags.Start", false));
  EXPECT_TRUE(app.Settings().GetAppValueOr("Local.Wthru.PageFlags.Algorithms", false));
}

TEST(WthruGuideMt, ShutdownEndsTheOpenPromptsAndJoinsTheGuide) {
  CAppFixture fx;
  CVornApp& app = fx.App();
  CBlockingPrompts ui;
  app.Settings().SetAppValueT("Local.Wthru.FirstShow", false);
  app.Settings().SetAppValueT("Local.Wthru.Enabled", true);
  app.SetString("Wthru.Start.1", "One");
  app.SetString("Wthru.Algorithms.1", "Two");
  ASSERT_TRUE(app.GetWthruGuide().ShowWthru(0));
  ASSERT_TRUE(app.GetWthruGuide().ShowWthru(1));
  // Without this wait, shutdown might begin before the prompts are open and never have to close
  // them.
  ui.WaitForOpen(2);
  // The guide threads must be finished here: ui is declared after the fixture and so is destroyed
  // before it.
  app.ExitInstance();
  EXPECT_EQ(app.GetWthruGuide().RunningCount(), 0);
  EXPECT_FALSE(app.GetWthruGuide().ShowWthru(0)) << "nothing starts after shutdown";
  EXPECT_TRUE(app.Settings().GetAppValueOr("Local.Wthru.Enabled", false)) << "the guide stays on";
  EXPECT_FALSE(app.AppVarExists("Local.Wthru.Wnd.x0")) << "nothing stored";
}

}  // namespace
}  // namespace vorn
