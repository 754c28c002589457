/*
 * Exercises the walk-through guide by calling ShowWthruThreadProc directly, so each page has
 * finished by the time the checks run. A page number leads to a page name, and the page's texts
 * are the app strings "Wthru.<page>.1", ".2" and so on, shown one prompt at a time. The recorder
 * answers yes/no questions and the scripted prompts answer the text windows, so answers have to be
 * queued before the page is run. What outlives a call sits in the settings under "Local.Wthru":
 * the on/off switch, the first-run flag, a flag for each page shown and the window's place.
 * Several tests therefore run the guide twice and compare the prompt counts.
 */
#include "app/WthruGuide.h"

#include <gtest/gtest.h>

#include "app/VornApp.h"
#include "support/app/AppFixture.h"
#include "support/app/ScriptedPrompts.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// The recorder and the prompts are made after the base SetUp and released before the base
// TearDown, so they live strictly inside the application's lifetime. Keep that nesting when adding
// members.
class WthruGuideTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    m_rec = std::make_unique<CReportRecorder>();
    m_ui = std::make_unique<CScriptedPrompts>();
    // Past the first run unless a test asks for it.
    App().Settings().SetAppValueT("Local.Wthru.FirstShow", false);
  }
  void TearDown() override {
    m_ui.reset();
    m_rec.reset();
    AppTest::TearDown();
  }
  CWthruGuide& Guide() { return App().GetWthruGuide(); }
  CReportRecorder& Rec() { return *m_rec; }
  CScriptedPrompts& Ui() { return *m_ui; }
  // Ids count from 1 while the vector counts from 0: SetTexts("Start", {"One", "Two"}) writes
  // "Wthru.Start.1" and "Wthru.Start.2".
  void SetTexts(const char* page, std::vector<std::string> texts) {
    for (size_t i = 0; i < texts.size(); ++i)
      App().SetString(("Wthru." + std::string(page) + "." + std::to_string(i + 1)).c_str(), texts[i].c_str());
  }
  // Keeps a missing string (nullopt) apart from one that exists and is empty (""), a difference
  // the tests on deleted and on created texts depend on.
  std::optional<std::string> String(const std::string& id) {
    std::string text;
    if (!App().GetString(id.c_str(), text, false)) return std::nullopt;
    return text;
  }
  // A missing switch reads as false here, so a test that must prove the switch was stored also
  // asks AppVarExists.
  bool Enabled() { return App().Settings().GetAppValueOr("Local.Wthru.Enabled", false); }

  std::unique_ptr<CReportRecorder> m_rec;
  std::unique_ptr<CScriptedPrompts> m_ui;
};

TEST_F(WthruGuideTest, FirstStartAsksAndNoTurnsTheGuideOff) {
  // Removes the whole branch, including the FirstShow value that SetUp put there, so the guide
  // sees a first run.
  App().Settings().DeleteAppVar("Local.Wthru");
  SetTexts("Start", {"Welcome"});
  Rec().QueueAnswer(IDNO);
  Guide().ShowWthruThreadProc(0);
  ASSERT_EQ(Rec().Queries().size(), 1u);
  EXPECT_EQ(Rec().Queries()[0],
            "This appears to be the first time you have run Vorn.\r\n"
            "Would you like to use the interactive walk-through guide?");
  EXPECT_EQ(Rec().QueryStyles()[0], unsigned(MB_YESNO | MB_ICONQUESTION));
  EXPECT_TRUE(Ui().Prompts().empty());
  EXPECT_TRUE(App().AppVarExists("Local.Wthru.Enabled"));
  EXPECT_FALSE(Enabled());
  // The fallback is true, so this passes only if false was really stored.
  EXPECT_FALSE(App().Settings().GetAppValueOr("Local.Wthru.FirstShow", true));
  Guide().ShowWthruThreadProc(0);
  EXPECT_EQ(Rec().Queries().size(), 1u) << "asked once";
}

TEST_F(WthruGuideTest, APageShowsItsTextsOnceThenIsMarked) {
  // The empty third text ends the page. The fourth is there to show that the guide stops at the
  // gap instead of skipping over it.
  SetTexts("Start", {"One", "Two", ""});
  App().SetString("Wthru.Start.4", "Never reached");
  Ui().Queue({});
  Ui().Queue({});
  Guide().ShowWthruThreadProc(0);
  const auto prompts = Ui().Prompts();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].text, "One");
  EXPECT_EQ(prompts[1].text, "Two");
  const STextPrompt& p = prompts[0];
  EXPECT_EQ(p.caption, "Vorn walk-through guide");
  EXPECT_TRUE(p.readOnly);
  EXPECT_TRUE(p.resizable);
  EXPECT_TRUE(p.multiLine);
  EXPECT_FALSE(p.keepSelection);
  EXPECT_EQ(p.fontName, "Wthru");
  EXPECT_EQ(p.note, "");
  EXPECT_EQ(p.cx, 400);
  EXPECT_EQ(p.cy, 220);
  EXPECT_TRUE(App().Settings().GetAppValueOr("Local.Wthru.PageFlags.Start", false));
  EXPECT_TRUE(Rec().HasLog("Showing walkthrough 'Start'"));
  EXPECT_TRUE(Enabled()) << "created on";
  // Shown before: nothing.
  Guide().ShowWthruThreadProc(0);
  EXPECT_EQ(Ui().Prompts().size(), 2u);
}

TEST_F(WthruGuideTest, AnEmptyFirstTextShowsNothingButMarksThePage) {
  Guide().ShowWthruThreadProc(2);
  EXPECT_TRUE(Ui().Prompts().empty());
  EXPECT_TRUE(App().Settings().GetAppValueOr("Local.Wthru.PageFlags.HF.Size", false));
  EXPECT_EQ(String("Wthru.HF.Size.1"), "") << "the missing text is created empty";
}

TEST_F(WthruGuideTest, CancelTurnsTheGuideOff) {
  SetTexts("Algorithms", {"One", "Two", "Three"});
  // This page gets a text of its own, so a prompt count that stays at 2 comes from the switch
  // being off and not from an empty page.
  SetTexts("DM.Size", {"Other page"});
  Ui().Queue({});
  Ui().Queue({kTextPromptCancel});
  Guide().ShowWthruThreadProc(1);
  EXPECT_EQ(Ui().Prompts().size(), 2u);
  EXPECT_FALSE(Enabled());
  Guide().ShowWthruThreadProc(3);
  EXPECT_EQ(Ui().Prompts().size(), 2u) << "the next trigger shows nothing";
}

TEST_F(WthruGuideTest, ClosedByTheProgramStoresNothing) {
  SetTexts("Start", {"One"});
  App().Settings().SetAppValueT("Local.Wthru.Enabled", true);
  Guide().ShowWthruThreadProc(0);  // no scripted answer: closed
  EXPECT_EQ(Ui().Prompts().size(), 1u);
  EXPECT_TRUE(Enabled());
  EXPECT_FALSE(App().AppVarExists("Local.Wthru.Wnd.x0"));
}

TEST_F(WthruGuideTest, AuthorModeShowsEveryTimeAndEditsTheTexts) {
  App().Settings().SetAppValueT("Local.Wthru.AuthorMode", true);
  SetTexts("Start", {"Old", "Keep me"});
  // OK stores the edit; Cancel on a text answered Yes deletes it.
  Ui().Queue({kTextPromptOK, std::string("New")});
  Ui().Queue({kTextPromptCancel});
  Rec().QueueAnswer(IDYES);
  Guide().ShowWthruThreadProc(0);
  auto prompts = Ui().Prompts();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].note, "PageID: 'Wthru.Start.1'");
  EXPECT_FALSE(prompts[0].readOnly);
  EXPECT_EQ(String("Wthru.Start.1"), "New");
  EXPECT_EQ(String("Wthru.Start.2"), std::nullopt);
  EXPECT_EQ(Rec().Queries(), std::vector<std::string>{"Delete this page?"});
  // With true as the fallback, the flag has to exist and hold false for this to pass.
  EXPECT_FALSE(App().Settings().GetAppValueOr("Local.Wthru.PageFlags.Start", true)) << "never marked";
  EXPECT_TRUE(Enabled()) << "the author's cancel leaves the guide on";
  // Again, with an empty text: shown, and cancelled deletes it silently.
  Ui().Queue({});
  // The first answer accepts text 1, and this one cancels the blank text 2 that was deleted in the
  // first round. Two prompts from each round make the 4 expected below.
  Ui().Queue({kTextPromptCancel});
  Guide().ShowWthruThreadProc(0);
  prompts = Ui().Prompts();
  ASSERT_EQ(prompts.size(), 4u);
  EXPECT_EQ(prompts[3].text, "");
  EXPECT_EQ(prompts[3].note, "PageID: 'Wthru.Start.2'");
  EXPECT_EQ(String("Wthru.Start.2"), std::nullopt);
  EXPECT_EQ(Rec().Queries().size(), 1u) << "no question for an empty text";
}

TEST_F(WthruGuideTest, AuthorCancelAnsweredNoKeepsTheText) {
  App().Settings().SetAppValueT("Local.Wthru.AuthorMode", true);
  SetTexts("Start", {"Keep"});
  Ui().Queue({kTextPromptCancel});
  Rec().QueueAnswer(IDNO);
  Guide().ShowWthruThreadProc(0);
  EXPECT_EQ(String("Wthru.Start.1"), "Keep");
  EXPECT_EQ(Ui().Prompts().size(), 1u) << "the page ends";
}

TEST_F(WthruGuideTest, TheTexturePageEndsTheGuide) {
  SetTexts("TX.FirstShow", {"Last"});
  Ui().Queue({});
  // The prompt gets a default answer, not a cancel, so it is finishing this page that switches the
  // guide off.
  Guide().ShowWthruThreadProc(18);
  EXPECT_EQ(Ui().Prompts().size(), 1u);
  EXPECT_FALSE(Enabled());
}

TEST_F(WthruGuideTest, IdsWithoutAPageAreReported) {
  // 19 is a gap inside the table, 28 lies just past the last named page checked below, and -1 lies
  // before its start.
  for (int id : {19, 28, -1}) {
    Rec().Clear();
    Guide().ShowWthruThreadProc(id);
    EXPECT_EQ(Rec().Errors(), std::vector<std::string>{"ShowWthruThreadProc error:\r\n - unknown WthruID"}) << id;
  }
  EXPECT_STREQ(CWthruGuide::PageName(0), "Start");
  EXPECT_STREQ(CWthruGuide::PageName(15), "LM.Page3");
  EXPECT_STREQ(CWthruGuide::PageName(20), "Auto.FirstShow");
  EXPECT_STREQ(CWthruGuide::PageName(27), "TN.Wiz");
  EXPECT_EQ(CWthruGuide::PageName(19), nullptr);
}

TEST_F(WthruGuideTest, TheWindowKeepsTheUsersPositionAndSize) {
  SetTexts("Start", {"One", "Two"});
  SetTexts("Algorithms", {"Three"});
  // The last four values are x, y, width and height. The later answers give no place, so prompt 1
  // proves it carries over within a page and prompt 2 that it carries over to another page.
  Ui().Queue({kTextPromptOK, std::nullopt, 50, 60, 500, 300});
  Ui().Queue({});
  Ui().Queue({});
  Guide().ShowWthruThreadProc(0);
  Guide().ShowWthruThreadProc(1);
  const auto prompts = Ui().Prompts();
  ASSERT_EQ(prompts.size(), 3u);
  for (int i : {1, 2}) {
    EXPECT_EQ(prompts[i].x, 50) << i;
    EXPECT_EQ(prompts[i].y, 60) << i;
    EXPECT_EQ(prompts[i].cx, 500) << i;
    EXPECT_EQ(prompts[i].cy, 300) << i;
  }
  EXPECT_EQ(App().Settings().GetAppValueOr("Local.Wthru.Wnd.x0", 0), 50);
  int32_t cx = 0;
  EXPECT_TRUE(App().GetWndSetting(1, 96, "Wthru.Wnd.cx", VarID_int, &cx, false, false));
  EXPECT_EQ(cx, 500);
}

TEST_F(WthruGuideTest, ShutdownStartsNothingMore) {
  SetTexts("Start", {"One"});
  Guide().Shutdown();
  // Start has a text and was never shown, so the refusal comes from the shutdown alone.
  EXPECT_FALSE(Guide().ShowWthru(0));
  EXPECT_EQ(Guide().RunningCount(), 0);
  EXPECT_TRUE(Ui().Prompts().empty());
}

}  // namespace
}  // namespace vorn
