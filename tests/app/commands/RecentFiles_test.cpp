// The File menu's recent-file slots and the heightfield import wizard of a
// file opened by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/OpenFile.h"
#include "app/commands/FrameResources.h"
#include "app/commands/ImportHFWizard.h"
#include "app/commands/RecentFiles.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "extensions/quill/QuillEngine.h"
#include "extensions/quill/QuillTypes.h"
#include "platform/MsgBox.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"
#include "wizard/WizardDlg.h"

namespace vorn {
namespace {

// Replaces the whole list, so a second call leaves nothing of the first behind. The lock covers
// delete, create and fill together. A failed ASSERT returns from this helper only, and the calling
// test goes on.
void SetMru(CVornApp& app, const std::vector<std::pair<std::string, std::string>>& entries) {
  CSettingsTree::CLock lock(app.Settings());
  app.AppVarList.DeleteItemA("MRU");
  CVarList* mru = nullptr;
  ASSERT_TRUE(app.AppVarList.GetOrCreateData(VarID_varlist, "MRU", &mru) && mru);
  for (const auto& [name, path] : entries) ASSERT_TRUE(mru->SetValueA(name.c_str(), path));
}

TEST_F(AppTest, RecentSlotsShowTheFirstFourNewestFirstAndOpenTheirPath) {
  SetMru(App(), {{"e", "/p/e.proj"}, {"d", "/p/d.proj"}, {"c", "/p/c.proj"}, {"b", "/p/b.proj"}, {"a", "/p/a.proj"}});
  std::vector<std::string> opened;
  CCommandRouter router;
  // The callback only records the path, so a command can be executed without opening a project.
  RegisterRecentFileCommands(router, [&](const std::string& path) { opened.push_back(path); });
  const char* captions[] = {"&1 /p/e.proj", "&2 /p/d.proj", "&3 /p/c.proj", "&4 /p/b.proj"};
  // The offset from the first id indexes captions, so the id range must not be wider than the four
  // texts. The fifth entry, a.proj, has no slot.
  for (int id = ID_FILE_MRU_FIRST; id <= ID_FILE_MRU_LAST; ++id) {
    CCmdUI ui(id);
    router.Update(ui);
    EXPECT_EQ(ui.Text(), std::string(captions[id - ID_FILE_MRU_FIRST]));
    EXPECT_EQ(ui.Enabled(), true);
  }
  EXPECT_TRUE(router.Execute(ID_FILE_MRU_FIRST + 1));
  EXPECT_EQ(opened, std::vector<std::string>({"/p/d.proj"}));

  // A shorter list: the slots past it are disabled; the list is read again
  // each time.
  SetMru(App(), {{"x", "/p/x.proj"}});
  CCmdUI first(ID_FILE_MRU_FIRST), third(ID_FILE_MRU_FIRST + 2);
  router.Update(first);
  router.Update(third);
  EXPECT_EQ(first.Text(), std::string("&1 /p/x.proj"));
  EXPECT_EQ(third.Enabled(), false);
  // Execute returns false for a slot with no entry and does not call the opener, so opened still
  // holds only the path from the earlier run.
  EXPECT_FALSE(router.Execute(ID_FILE_MRU_FIRST + 2));
  EXPECT_EQ(opened.size(), 1u);

  SetMru(App(), {});
  CCmdUI empty(ID_FILE_MRU_FIRST);
  router.Update(empty);
  // With an empty list the first slot falls back to a fixed caption without a number.
  EXPECT_EQ(empty.Text(), std::string("Recent File"));
  EXPECT_EQ(empty.Enabled(), false);
}

// Replaces the modal run: it records what the wizard was set up with and returns the scripted
// answer. On IDOK it also creates the program under the wizard's name, which the last check of the
// test then expects to be gone.
struct CImportRunner : IWizardRunner {
  int answer = IDOK;
  std::string name, file;
  std::vector<int> panes;
  int RunModal(CWizardDlg& wizard) override {
    name = wizard.m_progName;
    for (int i = 0; i < wizard.GetPaneCount(); ++i) panes.push_back(wizard.GetPane(i)->GetType());
    CWizardPane* pane = nullptr;
    // The cast relies on the pane having been looked up by kPaneImport.
    if (wizard.GetPaneByType(kPaneImport, &pane)) file = static_cast<CWizardPane_Import*>(pane)->GetFilename();
    CQuillProgram* program = nullptr;
    CQuillBlock* main = nullptr;
    if (answer == IDOK && GetQuillEngine()->CreateProgram(wizard.m_progName.c_str(), &program))
      program->CreateBlock("main", &main);
    return answer;
  }
};

TEST_F(AppTest, OpeningAForeignHeightfieldRunsTheImportWizardOnTheFile) {
  CImportRunner runner;
  // The runner is a local of this test, so it is uninstalled at the end, before the pointer would
  // dangle.
  SetWizardRunner(&runner);
  CAppOpenFileTarget target;
  // Until the shell installs it there is no wizard.
  SetImportHFWizard(nullptr);
  EXPECT_FALSE(target.RunImportWizard("/d/h.asc"));
  EXPECT_TRUE(runner.name.empty());

  InstallImportHFWizard();
  runner.answer = IDCANCEL;
  EXPECT_FALSE(target.RunImportWizard("/d/h.asc"));
  EXPECT_EQ(runner.name, "ImportHF_Wizard");
  // Panes are appended on each run and not cleared, so this exact comparison fits only after the
  // first run.
  EXPECT_EQ(runner.panes, std::vector<int>({kPaneImport}));
  EXPECT_EQ(runner.file, "/d/h.asc");

  runner.answer = IDOK;
  EXPECT_TRUE(target.RunImportWizard("/d/h2.asc"));
  EXPECT_EQ(runner.file, "/d/h2.asc");
  CQuillProgram* program = nullptr;
  EXPECT_FALSE(GetQuillEngine()->GetProgram("ImportHF_Wizard", &program)) << "deleted after its run";
  SetImportHFWizard(nullptr);
  SetWizardRunner(nullptr);
}

}  // namespace
}  // namespace vorn
