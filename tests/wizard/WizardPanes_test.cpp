// The commit conventions and the open-project pane, without windows.
#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "wizard/WizardTestUtil.h"

namespace vorn {
namespace {

// Two calculation panes following the convention, with or without a queue.
TEST_F(WizardTest, CalcPanesRegisterAndRunTheirJobUnlessAQueueIsPresent) {
  for (bool queue : {false, true}) {
    CWizardDlg wizard;
    wizard.m_progName = "ConventionWizard";
    int job = 3;
    // The job codes are 3 for the first pane and 6 for the second: myJob keeps this pass's value
    // before job moves on by 3.
    for (const char* path : {"Settings.WM.FloodAll", "Settings.LM"}) {
      const int myJob = job;
      job += 3;
      // path and myJob are captured by value because the lambda runs at commit, when this loop's
      // locals are gone.
      AddFake(wizard, path)->commit = [path, myJob](CFakePane& p) {
        EXPECT_TRUE(CommitCalcPane(p, "CWizardPane_Fake", path, myJob, [](CVarList& settings) {
          return settings.SetValueA<int32_t>("Level", 7);
        }));
      };
    }
    // With a queue pane present the calculation panes still write their settings, as the Level
    // checks below show, but leave registering and running to the queue. So one run statement is
    // expected instead of two.
    if (queue) wizard.AddPane(kPaneAutomation);
    wizard.Start(nullptr);
    wizard.CommitAndQuit();
    SCOPED_TRACE(queue);
    ASSERT_EQ(wizard.GetResult(), IDOK);
    // With a queue, only the queue's own statements run the chain.
    const std::vector<std::string> expected =
        queue ? std::vector<std::string>{"Project.proj_RegSettingsEx", "Project.proj_RegSettings",
                                         "Project.proj_RunThreadCalc"}
              : std::vector<std::string>{"Project.proj_RegSettingsEx", "Project.proj_RunThreadCalc",
                                         "Project.proj_RegSettingsEx", "Project.proj_RunThreadCalc"};
    EXPECT_EQ(ProgramStatements("ConventionWizard"), expected);

    CQuillProgram* program = nullptr;
    CQuillBlock* main = nullptr;
    ASSERT_TRUE(GetQuillEngine()->GetProgram("ConventionWizard", &program) && program->GetBlock("main", &main));
    int32_t level = 0;
    EXPECT_TRUE(main->GetValueA("Settings.WM.FloodAll.Level", level));
    EXPECT_TRUE(main->GetValueA("Settings.LM.Level", level));
    EXPECT_EQ(level, 7);
    if (!queue) {
      // The job codes in order, and the settings fetched when the program runs.
      auto* run1 = main->GetStatements().At(1)->As<CQuillFunc>();
      // Registration and run alternate, so the two run calls stand at 1 and 3.
      auto* run2 = main->GetStatements().At(3)->As<CQuillFunc>();
      EXPECT_EQ(run1->GetArgs().At(0)->ToText(), "3");
      EXPECT_EQ(run2->GetArgs().At(0)->ToText(), "6");
      auto* reg = main->GetStatements().At(0)->As<CQuillFunc>();
      // The registration's argument is a list holding a call. Comparing the call's definition with
      // the prototype of Core.GetVar shows which function it is, and its first argument names the
      // variable.
      const CVarList* args = reg->GetArgs().At(0)->As<CVarList>();
      ASSERT_NE(args, nullptr);
      ASSERT_EQ(args->GetCount(), 1);
      auto* getVar = args->At(0)->As<CQuillFunc>();
      ASSERT_NE(getVar, nullptr);
      CQuillFunc* def = nullptr;
      ASSERT_TRUE(CQuillEngine::GetFunctionPrototype("Core.GetVar", program, &def));
      EXPECT_EQ(getVar->GetDefinition(), def);
      EXPECT_EQ(getVar->GetArgs().At(0)->ToText(), "Settings");
    }
    // The engine still holds the program after the wizard has ended, so it is deleted before the
    // next pass uses the same name.
    GetQuillEngine()->DeleteProgram("ConventionWizard");
  }
}

TEST_F(WizardTest, ACalcPaneWithoutAProjectReportsItsOwnClass) {
  CWizardDlg wizard;
  wizard.m_progName = "NoGroupWizard";
  CFakePane* pane = AddFake(wizard, "A");
  wizard.Start(nullptr);
  // The fixture's group is taken away for one call and put back before Abandon, so the rest of the
  // test has a project again.
  CMapGroup* saved = group;
  SetMapGroup(nullptr);
  // The commit stops at the missing group, so no settings writer is given. The error carries the
  // class name passed in here.
  EXPECT_FALSE(CommitCalcPane(*pane, "CWizardPane_WaterFlood", "Settings.WM", 3, nullptr));
  SetMapGroup(saved);
  EXPECT_TRUE(rec->HasError("CWizardPane_WaterFlood::Commit error:\r\n - cannot get group handle"));
  wizard.Abandon();
}

TEST_F(WizardTest, WithoutAProgramPanesWriteNothingAndOkEndsAsCancel) {
  CWizardDlg wizard;
  wizard.m_progName = "";  // no program can have this name
  AddFake(wizard, "A")->commit = [](CFakePane& p) { EXPECT_FALSE(AddRunThreadCalc(p, "CWizardPane_Fake", 1)); };
  wizard.Start(nullptr);
  EXPECT_TRUE(rec->HasError("CWizardDlg::OnInitDialog error:\r\n - cannot create wizard program"));
  // The wizard has a single pane, so Next acts as OK. Without a program to hand over, the result
  // becomes IDCANCEL.
  wizard.OnNextButton();
  EXPECT_EQ(wizard.GetResult(), IDCANCEL);
}

// ---- The open-project pane ----

struct SOpenCase {
  // An empty statement list stands for an unhandled extension, for which the commit must report an
  // error.
  const char* file;
  std::vector<std::string> statements;
};

TEST_F(WizardTest, TheOpenPaneLoadsByTheFileNamesExtension) {
  const std::vector<std::string> wm{"Project.proj_Free", "Project.proj_Init", "Project.proj_LoadMap",
                                    "View.view_ShowMap"};
  // The rows cover upper case, the double extension .hf2.gz, a dot in a folder name (/d.x/a.ter
  // must go by .ter) and a name without an extension.
  const SOpenCase cases[] = {
      {"/d/a.proj", {"Project.proj_Open"}},
      {"/d/a.mgf", {"Project.proj_Open"}},
      {"/d/X.MMF", {"Project.proj_Free", "Project.proj_Init", "Project.proj_LoadMosaic"}},
      {"/d/Map.HF2.GZ", {"Project.proj_ImportHF"}},
      {"/d/map.hf2.gz", {"Project.proj_ImportHF"}},
      {"/d.x/a.ter", {"Project.proj_ImportHF"}},
      {"/d/a.wmf", wm},
      {"/d/noext", {}},
  };
  for (const SOpenCase& c : cases) {
    SCOPED_TRACE(c.file);
    // Errors of the previous row must not answer the HasError check of this one.
    rec->Clear();
    CWizardDlg wizard;
    wizard.m_progName = "OpenProjectWizard";
    wizard.SetFirstPane(kPaneOpen);
    CWizardPane* pane = nullptr;
    ASSERT_TRUE(wizard.GetPaneByType(kPaneOpen, &pane));
    auto* open = dynamic_cast<CWizardPane_Open*>(pane);
    ASSERT_NE(open, nullptr);
    wizard.Start(nullptr);
    EXPECT_FALSE(wizard.IsNextEnabled());
    wizard.OnNextButton();
    EXPECT_EQ(wizard.GetResult(), 0) << "Next is disabled without a name";
    open->SetFileName(c.file);
    EXPECT_TRUE(wizard.IsNextEnabled());
    wizard.OnNextButton();
    ASSERT_EQ(wizard.GetResult(), IDOK);
    EXPECT_EQ(ProgramStatements("OpenProjectWizard"), c.statements);
    // An unhandled type still ends the wizard with IDOK; the sign of failure is the error together
    // with a program that has no statements.
    EXPECT_EQ(rec->HasError("CWizardPane_Open::Commit error:\r\n - unhandled file type"), c.statements.empty());
    CQuillProgram* program = nullptr;
    CQuillBlock* main = nullptr;
    ASSERT_TRUE(GetQuillEngine()->GetProgram("OpenProjectWizard", &program));
    if (!c.statements.empty() && program->GetBlock("main", &main)) {
      // The call that carries the file name is the last one, except for a .wmf, where view_ShowMap
      // follows it: there proj_LoadMap is at 2. For /d/a.proj the one statement is at 0.
      const int last = c.statements == wm ? 2 : main->GetStatements().GetCount() - 1;
      auto* call = main->GetStatements().At(last)->As<CQuillFunc>();
      EXPECT_EQ(call->GetArgs().Find("FileName")->ToText(), c.file);
      if (c.statements == wm) {
        EXPECT_EQ(call->GetArgs().Find("MapName")->ToText(), "WM");
        EXPECT_EQ(main->GetStatements().At(3)->As<CQuillFunc>()->GetArgs().At(0)->ToText(), "WM");
      }
    }
    GetQuillEngine()->DeleteProgram("OpenProjectWizard");
  }
}

// Opening a project needs a view and a document.
struct SDocUi : CHeadlessUi {
  bool HasView() const override { return true; }
  bool HasDocument() const override { return true; }
};

TEST_F(WizardTest, TheOpenWizardsProgramOpensASavedProject) {
  SDocUi ui;
  SetHostUi(&ui);
  const std::string dir = fx->Root() + "/saved";
  ASSERT_TRUE(CreateDir(dir));
  const std::string file = dir + "/alps.proj";
  ASSERT_TRUE(group->SetProjectPath(file.c_str()));
  ASSERT_TRUE(group->SetSetting<int32_t>("Marker", 3));
  ASSERT_TRUE(group->SaveProjectFile());
  // Freeing the group after saving removes Marker and the path from memory, so the values checked
  // at the end must come from the file.
  group->FreeGroup(true);
  ASSERT_TRUE(group->InitGroup());
  ASSERT_TRUE(group->GetProjectPath().empty());
  CWizardDlg wizard;
  wizard.m_progName = "OpenProjectWizard";
  wizard.SetFirstPane(kPaneOpen);
  wizard.Start(nullptr);
  static_cast<CWizardPane_Open*>(wizard.GetPane(0))->SetFileName(file);
  wizard.OnNextButton();
  ASSERT_EQ(wizard.GetResult(), IDOK);
  // Run with true, the program is gone afterwards, as the ProgramExists check confirms, so this
  // test has no DeleteProgram of its own.
  EXPECT_TRUE(GetQuillEngine()->ExecuteProgram("OpenProjectWizard", true)) << ::testing::PrintToString(rec->Errors());
  // The fixture's pointer is fetched again, so the checks look at the group that is current after
  // the program has run.
  group = GetMapGroup();
  ASSERT_NE(group, nullptr);
  int32_t marker = 0;
  EXPECT_TRUE(group->GetSetting("Marker", marker));
  EXPECT_EQ(marker, 3) << ::testing::PrintToString(rec->Errors());
  EXPECT_EQ(group->GetProjectPath(), file);
  EXPECT_FALSE(ProgramExists("OpenProjectWizard"));
  // The worker is waited for before the host UI is removed, because ui is a local that dies with
  // this test.
  group->WaitForWorker(-1);
  SetHostUi(nullptr);
}

TEST_F(WizardTest, TheOpenPaneListsTheRecentProjects) {
  ASSERT_TRUE(WithSettingsTree([](CVarList& tree) {
    CVarList* mru = nullptr;
    ASSERT_TRUE(tree.GetOrCreateData(VarID_varlist, "MRU", &mru));
    // The list is emptied first so the row count depends on the three entries added here. The
    // integer entry is skipped and the order kept: three entries give two rows.
    mru->DeleteAll();
    mru->AddValueT<std::string>("Newest", "/p/newest.proj");
    mru->AddValueT<int32_t>("NotAPath", 3);
    mru->AddValueT<std::string>("Older", "/p/older.proj");
  }));
  const auto rows = CWizardPane_Open::GetRecentProjects();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Newest", "/p/newest.proj"}));
  EXPECT_EQ(rows[1].second, "/p/older.proj");
}

}  // namespace
}  // namespace vorn
