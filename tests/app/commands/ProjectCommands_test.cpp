#include "app/commands/ProjectCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/commands/CommandRouter.h"
#include "app/commands/FileFormatOptions.h"
#include "app/commands/FrameResources.h"
#include "app/commands/FrameState.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"
#include "support/app/HeadlessAppUi.h"
#include "support/app/FileCmdProjectStub.h"
#include "support/app/FrameProjectStub.h"
#include "support/app/SmallFormats.h"
#include "support/core/ReportRecorder.h"
#include "wizard/WizardDlg.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// The dialogs of the window services, answered by the test.
class CDialogStandIn : public CHeadlessAppUi {
 public:
  // Registers itself as the application's UI. The destructor installs null rather than a previous
  // UI, so two of these must not be nested.
  CDialogStandIn() { InstallAppUi(this); }
  ~CDialogStandIn() override { InstallAppUi(nullptr); }

  int formatDialogs = 0;
  std::function<bool(std::unique_ptr<CVar>&)> formats;  // empty: cancelled
  bool EditFileFormats(std::unique_ptr<CVar>& out) override {
    ++formatDialogs;
    // With no function set the dialog acts as cancelled and leaves out untouched; the opening has
    // been counted by then.
    return formats ? formats(out) : false;
  }

  struct SChoose {
    bool open;
    std::string title, initial, filter, defExt;
  };
  // The requests in the order they came, cancelled ones included, since ChooseFile records before
  // it answers.
  std::vector<SChoose> chooses;
  std::string chooseAnswer;  // empty: cancelled
  bool ChooseFile(bool open, const std::string& title, const std::string& initial, const std::string& filter,
                  const std::string& defExt, std::string& chosen) override {
    chooses.push_back({open, title, initial, filter, defExt});
    // A cancelled chooser still overwrites chosen, with an empty string, and returns false.
    chosen = chooseAnswer;
    return !chosen.empty();
  }
};

// Message boxes shown directly, answered from a script (else their default).
struct SBoxScript {
  std::vector<int> answers;
  Msgs texts;
  std::vector<uint32_t> styles;
};
// Global because the hook is a free function and has no object to keep its script and records in.
SBoxScript g_boxes;
int ScriptedBox(const char* text, const char*, uint32_t style) {
  g_boxes.texts.emplace_back(text);
  g_boxes.styles.push_back(style);
  // Once the scripted answers run out, the box takes the default button encoded in its style, so a
  // short script does not block a test.
  if (g_boxes.answers.empty()) return GetDefaultAnswer(style);
  const int answer = g_boxes.answers.front();
  // Answers are used up from the front, one per box, so they must be listed in the order the boxes
  // appear.
  g_boxes.answers.erase(g_boxes.answers.begin());
  return answer;
}
struct CBoxHook {
  explicit CBoxHook(std::vector<int> answers) {
    // Replaces the whole script, so texts and styles recorded by an earlier case do not show up in
    // this one. The destructor removes the hook but leaves the records.
    g_boxes = SBoxScript{std::move(answers), {}, {}};
    SetMessageBoxHook(&ScriptedBox);
  }
  ~CBoxHook() { SetMessageBoxHook(nullptr); }
};

// Takes the place of the modal wizard loop: it notes the program name and the pane types of the
// wizard it is handed, then reports a cancel. A test thus sees which wizard was started without
// anything being created or opened by it.
struct CWizardStandIn : IWizardRunner {
  CWizardStandIn() { SetWizardRunner(this); }
  ~CWizardStandIn() override { SetWizardRunner(nullptr); }
  Msgs names;
  std::vector<std::vector<int>> panes;
  int RunModal(CWizardDlg& wizard) override {
    names.push_back(wizard.m_progName);
    std::vector<int> types;
    // Types are kept in pane order, one inner list per wizard run, so {{205}} means one run with a
    // single pane of type 205.
    for (int i = 0; i < wizard.GetPaneCount(); ++i) types.push_back(wizard.GetPane(i)->GetType());
    panes.push_back(types);
    return IDCANCEL;
  }
};

// False when there is no settings tree or the setting cannot be read; the setting's own value
// comes back through the parameter.
bool ReadAllowForceSave(bool& value) {
  CSettingsTree* tree = GetSettingsTree();
  return tree && tree->GetAppValueT(kAllowForceSaveSetting, value);
}

// ---- Save ------------------------------------------------------------------------

TEST(ProjectCommands, OnFileSaveSteps) {
  // One row describes the project's state, the user's answers and what must follow. The calls list
  // is compared whole, so an extra step fails a case just as a missing one does.
  struct SCase {
    const char* name;
    bool busy, modified, formatsOk;
    std::string path;
    std::optional<bool> allowForce;  // nullopt: the setting is absent
    std::vector<int> answers;
    bool saveAsResult;
    bool saved;
    Msgs calls;
    Msgs queries;
    // How many times the format preferences dialog must open: once when the format check fails,
    // otherwise not at all.
    int preferences;
  };
  const std::string busyQ = kSaveWhileBusyText, mgfQ = kConvertMgfText, forceQ = kForceSaveText;
  // The rows follow the save's decisions. For "/p/old.mgf" an OK sets the path to "/p/old.proj",
  // writes the project file and then runs SaveAll(false); a Cancel ends the save with no call. The
  // forced-save question differs: a Cancel there declines just the forcing, so SaveAll(false)
  // still runs and the command returns true. The extension test ignores case, which is why
  // "/p/A.PROJ" brings no question.
  const SCase cases[] = {
      {"busy, Cancel", true, true, true, "/p/a.proj", false, {IDCANCEL}, false, false, {}, {busyQ}, 0},
      {"busy, OK", true, true, true, "/p/a.proj", false, {IDOK}, false, true, {"SaveAll(false)"}, {busyQ}, 0},
      {"the format check fails", false, true, false, "/p/a.proj", false, {}, false, false, {}, {}, 1},
      {"no path, chooser cancelled", false, true, true, "", false, {}, false, false, {"SaveGroupAsDialog"}, {}, 0},
      {"no path, saved as", false, true, true, "", false, {}, true, true, {"SaveGroupAsDialog"}, {}, 0},
      {".mgf, OK",
       false,
       true,
       true,
       "/p/old.mgf",
       false,
       {IDOK},
       false,
       true,
       {"SetProjectPath /p/old.proj", "SaveProjectFile", "SaveAll(false)"},
       {mgfQ},
       0},
      {".mgf, Cancel", false, true, true, "/p/old.mgf", false, {IDCANCEL}, false, false, {}, {mgfQ}, 0},
      {".PROJ needs no conversion", false, true, true, "/p/A.PROJ", false, {}, false, true, {"SaveAll(false)"}, {}, 0},
      {"unchanged, setting absent",
       false,
       false,
       true,
       "/p/a.proj",
       std::nullopt,
       {},
       false,
       true,
       {"SaveAll(false)"},
       {},
       0},
      {"unchanged, setting false", false, false, true, "/p/a.proj", false, {}, false, true, {"SaveAll(false)"}, {}, 0},
      {"unchanged, setting true, OK",
       false,
       false,
       true,
       "/p/a.proj",
       true,
       {IDOK},
       false,
       true,
       {"SaveAll(true)"},
       {forceQ},
       0},
      {"unchanged, setting true, Cancel",
       false,
       false,
       true,
       "/p/a.proj",
       true,
       {IDCANCEL},
       false,
       true,
       {"SaveAll(false)"},
       {forceQ},
       0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, because the row with the setting absent must not find a value
    // stored by an earlier one.
    CAppFixture fx;
    CDialogStandIn ui;
    CReportRecorder rec;
    for (int a : c.answers) rec.QueueAnswer(a);
    CSettingsTree* tree = GetSettingsTree();
    ASSERT_NE(tree, nullptr);
    // Stored only when the row gives a value; with nullopt the save itself has to cope with the
    // missing setting.
    if (c.allowForce) tree->SetAppValueT(kAllowForceSaveSetting, *c.allowForce);
    CFileCmdProjectStub project;
    project.busy = c.busy;
    project.modified = c.modified;
    project.formatsOk = c.formatsOk;
    project.path = c.path;
    project.saveAsResult = c.saveAsResult;
    EXPECT_EQ(OnFileSave(&project), c.saved);
    EXPECT_EQ(project.calls, c.calls);
    EXPECT_EQ(rec.Queries(), c.queries);
    EXPECT_EQ(ui.formatDialogs, c.preferences);
    // The entry line is logged once per call, also when the save is cancelled or stops at the
    // format check.
    EXPECT_EQ(rec.CountLogs("OnFileSave (CMainFrame)"), 1);
    // Starts as true so that a read which leaves it unchanged cannot pass for the expected false.
    bool allow = true;
    if (!c.modified && !c.allowForce) {
      // Created false by the save that read it.
      ASSERT_TRUE(ReadAllowForceSave(allow));
      EXPECT_FALSE(allow);
    }
  }
}

// A save in place the project refuses (its folder or a map file went): the
// command asks with the refusal's text and offers Save As; nothing else.
TEST(ProjectCommands, ARefusedSaveInPlaceOffersSaveAs) {
  // The Cancel row has a chooser that would succeed, yet expects false and no call: the chooser
  // must not even be opened. After OK the command's result is the chooser's. With nothing queued
  // the question falls back to its default, OK.
  const struct {
    const char* name;
    std::vector<int> answers;
    bool saveAs, saved;
    Msgs calls;
  } cases[] = {
      {"Cancel", {IDCANCEL}, true, false, {}},
      {"OK, saved as", {IDOK}, true, true, {"SaveGroupAsDialog"}},
      {"OK, chooser cancelled", {IDOK}, false, false, {"SaveGroupAsDialog"}},
      {"no answer: OK", {}, true, true, {"SaveGroupAsDialog"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CAppFixture fx;
    CReportRecorder rec;
    for (int a : c.answers) rec.QueueAnswer(a);
    CFileCmdProjectStub project;
    project.modified = true;
    project.path = "/p/old.mgf";  // nor is an old project file converted
    project.refusal = "The project folder '/p' no longer exists.";
    project.saveAsResult = c.saveAs;
    EXPECT_EQ(OnFileSave(&project), c.saved);
    EXPECT_EQ(project.calls, c.calls);
    // The question is the project's own refusal text with the offer appended, and it is the sole
    // question: the ".mgf" path does not bring up the conversion as well.
    EXPECT_EQ(rec.Queries(), Msgs{project.refusal + kSaveElsewhereText});
  }
}

TEST(ProjectCommands, OnFileSaveQuestionsAndDefaults) {
  CAppFixture fx;
  CReportRecorder rec;  // nothing queued: every question takes its default
  // The stub is unmodified by default, which together with this setting brings up the forced-save
  // question. Busy, conversion and forced save are thereby all asked within one save, and the
  // styles below are listed in that order.
  GetSettingsTree()->SetAppValueT(kAllowForceSaveSetting, true);
  CFileCmdProjectStub project;
  project.busy = true;
  project.path = "/p/a.mgf";
  EXPECT_TRUE(OnFileSave(&project));
  // Busy and conversion default to OK; the forced save defaults to Cancel.
  EXPECT_EQ(project.calls, (Msgs{"SetProjectPath /p/a.proj", "SaveProjectFile", "SaveAll(false)"}));
  EXPECT_EQ(rec.QueryStyles(), (std::vector<unsigned>{MB_OKCANCEL, MB_OKCANCEL, MB_OKCANCEL | MB_ICONQUESTION}));
  EXPECT_TRUE(rec.HasLog("CMainFrame::CheckGroupFormatsBeforeSave - Checking project formats"));
}

// The project's own files: the ".mgf" project is written as ".proj" beside
// it under the same name; declined, nothing is written.
TEST(ProjectCommands, OldProjectFileIsWrittenAsProjBesideIt) {
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    CAppFixture fx;
    CReportRecorder rec;
    rec.QueueAnswer(accept ? IDOK : IDCANCEL);
    ASSERT_TRUE(fx.App().InitProjectObject());
    const std::string dir = fx.Root() + "/old";
    fs::create_directories(dir);
    CMapGroup* group = fx.App().GetMapGroupObject();
    // Only the path is set; no ".mgf" file is put on disk. The folder starts empty, so whatever is
    // found there afterwards was written by the save.
    ASSERT_TRUE(group->SetProjectPath((dir + "/Valley.mgf").c_str()));
    EXPECT_EQ(OnFileSave(GetAppFileCmdProject()), accept);
    EXPECT_EQ(fs::exists(dir + "/Valley.proj"), accept);
    // An accepted conversion also moves the project over to the new path; a declined one leaves
    // the old path in place.
    EXPECT_EQ(group->GetProjectPath(), dir + (accept ? "/Valley.proj" : "/Valley.mgf"));
    EXPECT_FALSE(fs::exists(dir + "/Valley.mgf"));
    if (!accept) {
      EXPECT_TRUE(fs::is_empty(dir));
    }
  }
}

TEST(ProjectCommands, SaveIdsReportTheSaveAndTheFrameClosesOnlyAfterIt) {
  // Lives outside the loop to count over both rounds: three ids plus one frame close per round,
  // twice, gives the 8 entry lines expected at the end.
  CReportRecorder rec;
  for (bool saved : {false, true}) {
    SCOPED_TRACE(saved);
    CFileCmdProjectStub project;
    project.modified = true;
    project.saveAsResult = saved;  // never saved: the chooser decides
    CCommandRouter router;
    RegisterProjectCommands(router, [&project]() { return &project; });
    for (int id : {ID_FILE_SAVE_PROJECT, ID_FILE_SAVE_PROJECT_TB, ID_FILE_SAVE}) {
      // An empty path sends the save to the chooser, so the command's result is the value of saved
      // in this round.
      project.path.clear();
      EXPECT_EQ(router.Execute(id), saved) << id;
    }
    project.path.clear();
    CFrameProjectStub frame;
    frame.modified = true;
    rec.QueueAnswer(IDYES);  // "Save changes before exit?"
    // The Yes makes the close run the save through the router, and the frame may close only if
    // that save returned true. A cancelled chooser therefore keeps the frame open.
    EXPECT_EQ(QueryCloseFrame(&frame, router), saved);
  }
  // One entry line per run, also through the router.
  EXPECT_EQ(rec.CountLogs("OnFileSave (CMainFrame)"), 8);
}

// With no project the save counts as done and returns true, so a caller that waits for a completed
// save can go on. The other commands listed here return false, and none of them reports an error.
TEST(ProjectCommands, WithoutAProjectTheSaveHasNothingToDo) {
  CReportRecorder rec;
  CCommandRouter router;
  RegisterProjectCommands(router, []() -> IFileCmdProject* { return nullptr; });
  EXPECT_TRUE(router.Execute(ID_FILE_SAVE_PROJECT));
  for (int id : {ID_FILE_SAVE_RENAME, ID_FILE_SAVE_MGF, ID_FILE_LOAD_GROUP, ID_FILE_CLOSE_GROUP, ID_FILE_NEWMAP,
                 ID_FILE_OPEN, ID_CALC_RUN_BATCH, ID_FILE_PREFERENCES})
    EXPECT_FALSE(router.Execute(id)) << id;
  EXPECT_TRUE(rec.Errors().empty());
}

TEST(ProjectCommands, SaveAsChecksTheFormatsFirst) {
  CReportRecorder rec;
  CDialogStandIn ui;
  CFileCmdProjectStub project;
  CCommandRouter router;
  RegisterProjectCommands(router, [&project]() { return &project; });
  project.formatsOk = false;
  EXPECT_FALSE(router.Execute(ID_FILE_SAVE_AS));
  EXPECT_EQ(ui.formatDialogs, 1);
  EXPECT_TRUE(project.calls.empty());
  project.formatsOk = true;
  project.saveAsResult = true;
  // Uses the other save-as id, so both ids are seen to reach the save-as steps.
  EXPECT_TRUE(router.Execute(ID_FILE_SAVE_RENAME));
  EXPECT_EQ(project.calls, Msgs{"SaveGroupAsDialog"});
  EXPECT_TRUE(rec.HasLog("OnFileSaveAs (CMainFrame)"));
}

// ---- Save the project file only ------------------------------------------------------

TEST(ProjectCommands, SaveProjectFileOnly) {
  struct SCase {
    const char* name;
    std::string path, chosen;
    bool done;
    Msgs calls;
    size_t dialogs;
  };
  // A project with a path is written at once, without a dialog. Without one, the chosen path must
  // be set before the file is written, as in "/q/b.proj"; a cancelled chooser leaves the path and
  // the disk alone.
  const SCase cases[] = {
      {"with a path", "/p/a.proj", "", true, {"SaveProjectFile"}, 0},
      {"without, chosen", "", "/q/b.proj", true, {"SetProjectPath /q/b.proj", "SaveProjectFile"}, 1},
      {"without, cancelled", "", "", false, {}, 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CReportRecorder rec;
    CDialogStandIn ui;
    ui.chooseAnswer = c.chosen;
    CFileCmdProjectStub project;
    project.modified = true;
    project.path = c.path;
    EXPECT_EQ(OnFileSaveProjectFile(&project), c.done);
    EXPECT_EQ(project.calls, c.calls);  // never a map: no SaveAll
    // An ASSERT rather than an EXPECT, since chooses[0] is read below and must exist.
    ASSERT_EQ(ui.chooses.size(), c.dialogs);
    if (c.dialogs) {
      EXPECT_FALSE(ui.chooses[0].open);
      EXPECT_EQ(ui.chooses[0].title, "Save project file as...");
      EXPECT_EQ(ui.chooses[0].filter, "Vorn project files (*.proj)|*.proj|");
      EXPECT_EQ(ui.chooses[0].defExt, "proj");
    }
  }
}

TEST(ProjectCommands, SaveProjectFileOnlyWritesNoMap) {
  CAppFixture fx;
  CReportRecorder rec;
  CDialogStandIn ui;
  ASSERT_TRUE(fx.App().InitProjectObject());
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf));
  // An initialised map that has not been saved, so there is something the command could wrongly
  // write out.
  ASSERT_TRUE(hf->InitMap(8, 8, MAPTYPE_HF, 10.0f, false));
  const std::string dir = fx.Root() + "/only";
  fs::create_directories(dir);
  ui.chooseAnswer = dir + "/Only.proj";
  EXPECT_TRUE(OnFileSaveProjectFile(GetAppFileCmdProject()));
  // A set, because the order in which a directory is listed is not defined.
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.insert(entry.path().filename().string());
  // The project file and its definitions, no map.
  EXPECT_EQ(files, (std::set<std::string>{"Only.def.xml", "Only.proj"}));
  // The map must still count as unsaved, or a later full save could take it for already written.
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_IsSaved));
}

// ---- Reload and close --------------------------------------------------------------

TEST(ProjectCommands, ReloadAndCloseGoOnOnlyAfterACompletedSave) {
  struct SCase {
    const char* name;
    int answer;
    std::string path;
    bool saveAs;
    bool goesOn;
    Msgs saveCalls;
  };
  // Yes goes on only if the save succeeds, No goes on without saving, and Cancel stops with no
  // call at all. The path decides how Yes saves: empty leads to the chooser, a given path to
  // SaveAll(false).
  const SCase cases[] = {
      {"Yes, save-as cancelled", IDYES, "", false, false, {"SaveGroupAsDialog"}},
      {"Yes, saved as", IDYES, "", true, true, {"SaveGroupAsDialog"}},
      {"Yes, saved", IDYES, "/p/a.proj", false, true, {"SaveAll(false)"}},
      {"No", IDNO, "", false, true, {}},
      {"Cancel", IDCANCEL, "/p/a.proj", false, false, {}},
  };
  struct SCommand {
    const char* name;
    // A plain function pointer lets both commands run through the same table of answers.
    bool (*run)(IFileCmdProject*);
    Msgs after;
  };
  const SCommand commands[] = {{"reload", OnFileLoadAll, {"LoadAll"}},
                               {"close", OnFileCloseProject, {"FreeGroup(true)", "SetUntitled"}}};
  for (const SCommand& cmd : commands) {
    for (const SCase& c : cases) {
      SCOPED_TRACE(std::string(cmd.name) + ": " + c.name);
      CReportRecorder rec;
      rec.QueueAnswer(c.answer);
      CFileCmdProjectStub project;
      project.modified = true;
      project.path = c.path;
      project.saveAsResult = c.saveAs;
      EXPECT_EQ(cmd.run(&project), c.goesOn);
      Msgs expected = c.saveCalls;
      // The command's own steps must come after the save. For close with "Yes, saved as" the full
      // list is SaveGroupAsDialog, FreeGroup(true), SetUntitled; when the user cancels or the save
      // fails, nothing is appended.
      if (c.goesOn) expected.insert(expected.end(), cmd.after.begin(), cmd.after.end());
      EXPECT_EQ(project.calls, expected);
      EXPECT_EQ(rec.Queries().front(), "Save changes?");
    }
  }
}

TEST(ProjectCommands, ReloadOfAnUnchangedProjectAsksNothing) {
  CReportRecorder rec;
  CFileCmdProjectStub project;
  // The stub is left unmodified, so the reload goes straight to LoadAll with no question and no
  // save.
  EXPECT_TRUE(OnFileLoadAll(&project));
  EXPECT_EQ(project.calls, Msgs{"LoadAll"});
  EXPECT_TRUE(rec.Queries().empty());
}

// ---- New and open ------------------------------------------------------------------

TEST(ProjectCommands, NewProjectAsksAboutDiscarding) {
  struct SCase {
    const char* name;
    bool modified;
    int answer;
    std::string path;
    bool saveOk;
    Msgs calls;
    bool wizard;
  };
  // The question is about discarding, so the answers run opposite to those of open and reload: Yes
  // drops the changes and No saves them first. A failed save after No must stop the command before
  // the wizard, or the unsaved work would be lost.
  const SCase cases[] = {
      {"unchanged", false, 0, "/p/a.proj", true, {}, true},
      {"No saves first", true, IDNO, "/p/a.proj", true, {"SaveAll(false)"}, true},
      {"No, never saved: save as", true, IDNO, "", true, {"SaveGroupAsDialog"}, true},
      {"No, the save fails", true, IDNO, "/p/a.proj", false, {"SaveAll(false)"}, false},
      {"Yes discards", true, IDYES, "/p/a.proj", true, {}, true},
      {"Cancel", true, IDCANCEL, "/p/a.proj", true, {}, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CReportRecorder rec;
    // The answer 0 of the unchanged row is never used, as no box is shown there.
    CBoxHook boxes({c.answer});
    CWizardStandIn wizard;
    CFileCmdProjectStub project;
    project.modified = c.modified;
    project.path = c.path;
    // Both ways of saving share the result, so the row's path alone decides which one is taken.
    project.saveAllResult = project.saveAsResult = c.saveOk;
    OnFileNewmap(&project);
    EXPECT_EQ(project.calls, c.calls);
    if (c.modified) {
      EXPECT_EQ(g_boxes.texts, Msgs{"Discard unsaved changed?"});
      EXPECT_EQ(g_boxes.styles, std::vector<uint32_t>{MB_ICONQUESTION | MB_YESNOCANCEL});
    } else {
      EXPECT_TRUE(g_boxes.texts.empty());
    }
    EXPECT_TRUE(rec.Queries().empty());  // shown directly, not asked through the application
    EXPECT_EQ(wizard.names, c.wizard ? Msgs{"NewMapWizard"} : Msgs{});
    if (c.wizard) {
      EXPECT_EQ(wizard.panes, std::vector<std::vector<int>>{{205}});
    }
    EXPECT_TRUE(rec.HasLog("OnFileNewmap (CMainFrame)"));
  }
}

TEST(ProjectCommands, OpenAsksToSaveChanges) {
  struct SCase {
    const char* name;
    int answer;
    bool saveOk;
    Msgs calls;
    bool wizard;
  };
  // Here Yes saves and No goes on without saving. A failed save or a Cancel keeps the wizard from
  // starting, so the current project stays as it is.
  const SCase cases[] = {
      {"Yes saves first", IDYES, true, {"SaveAll(false)"}, true},
      {"Yes, the save fails", IDYES, false, {"SaveAll(false)"}, false},
      {"No", IDNO, true, {}, true},
      {"Cancel", IDCANCEL, true, {}, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CReportRecorder rec;
    rec.QueueAnswer(c.answer);
    CWizardStandIn wizard;
    CFileCmdProjectStub project;
    project.modified = true;
    project.path = "/p/a.proj";
    project.saveAllResult = c.saveOk;
    OnFileOpen(&project);
    EXPECT_EQ(project.calls, c.calls);
    // Unlike the question for a new project, this one goes through the application, so it is found
    // in the recorder and not in g_boxes.
    EXPECT_EQ(rec.Queries(), Msgs{"Save changes?"});
    EXPECT_EQ(wizard.names, c.wizard ? Msgs{"OpenProjectWizard"} : Msgs{});
    if (c.wizard) {
      EXPECT_EQ(wizard.panes, std::vector<std::vector<int>>{{201}});
    }
  }
}

// ---- Run batch ----------------------------------------------------------------------

TEST(ProjectCommands, RunBatchStartsTheQueueJob) {
  CReportRecorder rec;
  CFileCmdProjectStub project;
  CCommandRouter router;
  RegisterProjectCommands(router, [&project]() { return &project; });
  EXPECT_TRUE(router.Execute(ID_CALC_RUN_BATCH));
  // The stub only notes the request, so this checks the job code passed on and not the running of
  // the job.
  EXPECT_EQ(project.calls, Msgs{"RunThreadCalc 801"});
  EXPECT_TRUE(rec.HasLog("OnCalcRunBatch (CMainFrame)"));
}

TEST(ProjectCommands, RunBatchWithAnEmptyQueueFailsWithTheJobsMessage) {
  CAppFixture fx;
  CReportRecorder rec;
  // A job runs only where a view can show its result.
  struct CWithView : CHeadlessAppUi {
    CWithView() { InstallAppUi(this); }
    ~CWithView() override { InstallAppUi(nullptr); }
    bool HasView() const override { return true; }
  } view;
  ASSERT_TRUE(fx.App().InitProjectObject());
  CCommandRouter router;
  RegisterProjectCommands(router);
  // True although the job is going to fail: the command reports that the job was started, and the
  // failure comes later from the worker.
  EXPECT_TRUE(router.Execute(ID_CALC_RUN_BATCH));
  // The worker must have finished before the log and the errors are read, otherwise the checks
  // below would race with it.
  ASSERT_TRUE(fx.App().GetMapGroupObject()->WaitForWorker());
  EXPECT_TRUE(rec.HasLog("Beginning calc thread (code = 801)"));
  EXPECT_TRUE(rec.HasError("CMapGroup::RunBatchQueue error\r\n - no batches are defined"));
}

// ---- Enabling ---------------------------------------------------------------------

TEST(ProjectCommands, EnablingRules) {
  // One letter per id below: E enabled, D disabled, - left as it was.
  const int ids[] = {ID_FILE_NEWMAP,       ID_CALC_RUN_BATCH,       ID_FILE_OPEN,        ID_FILE_LOAD_GROUP,
                     ID_FILE_SAVE_PROJECT, ID_FILE_SAVE_PROJECT_TB, ID_FILE_SAVE,        ID_FILE_SAVE_RENAME,
                     ID_FILE_SAVE_AS,      ID_FILE_SAVE_MGF,        ID_FILE_CLOSE_GROUP, ID_FILE_PREFERENCES};
  // The flags come in the order initialised, hasProject, busy, projectInit, anyMapSaved. An empty
  // anyMapSaved means there is no map list, which is not the same as a list without a saved map.
  auto state = [](bool init, bool project, bool busy, bool projectInit, std::optional<bool> saved) {
    SFileCmdState s;
    s.initialised = init;
    s.hasProject = project;
    s.busy = busy;
    s.projectInit = projectInit;
    s.anyMapSaved = saved;
    return s;
  };
  struct SCase {
    const char* name;
    SFileCmdState state;
    const char* expected;
  };
  // Letters are matched to ids by position, so a new id needs a letter in every string. "no
  // project" reads "--E-------D-": the third id, open, is enabled, the eleventh, close, is
  // disabled and the rest are left alone. The last two rows differ in the fourth letter, reload: D
  // when no map is saved, - when there is no map list.
  const SCase cases[] = {
      {"idle", state(true, true, false, true, true), "EEEEEEEEEEEE"},
      {"calculating: only the save stays", state(true, true, true, true, true), "DDDDEEEDDDDD"},
      {"not initialised", state(false, true, false, true, true), "DDDDDDDDDDDD"},
      {"no project", state(true, false, false, false, std::nullopt), "--E-------D-"},
      {"project not initialised", state(true, true, false, false, true), "EEEEDDDDDDDE"},
      {"no saved map", state(true, true, false, true, false), "EEEDEEEEEEEE"},
      {"no map list", state(true, true, false, true, std::nullopt), "EEE-EEEEEEEE"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string got;
    for (int id : ids) {
      const std::optional<bool> on = FileCmdEnabled(id, c.state);
      // An empty optional means the rule has no say and the menu item keeps its state, which must
      // not be mixed up with disabled.
      got += !on ? '-' : *on ? 'E' : 'D';
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(ProjectCommands, RulesThroughTheRouter) {
  CReportRecorder rec;
  CFileCmdProjectStub project;
  IFileCmdProject* current = nullptr;
  CCommandRouter router;
  // Captured by reference, so the project set further down is seen by the router without
  // registering again.
  RegisterProjectCommands(router, [&current]() { return current; });
  CCmdUI none(ID_FILE_SAVE_PROJECT);
  router.Update(none);
  EXPECT_FALSE(none.AnyCalled());
  current = &project;
  // With no map list the reload item is left untouched, even though the application is not
  // initialised here and the save item is disabled for that reason.
  project.anySaved = std::nullopt;
  CCmdUI reload(ID_FILE_LOAD_GROUP);
  router.Update(reload);
  EXPECT_FALSE(reload.AnyCalled());
  // Without the second start-up stage nothing is initialised.
  CCmdUI save(ID_FILE_SAVE_PROJECT);
  router.Update(save);
  EXPECT_EQ(save.Enabled(), false);
  EXPECT_EQ(router.GetName(ID_FILE_PREFERENCES), "file.format_preferences");
}

// ---- Format preferences -----------------------------------------------------------

// The preferences over the fixture's small formats: the dialog stand-in
// chooses another format for the heightfield, the water map and the design
// map.
class FilePreferencesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(App().LoadPathsIni());  // the settings folder formats.ini.xml goes to
    ASSERT_TRUE(BuildSmallFormats());
    ui = std::make_unique<CDialogStandIn>();
    // Does what a user of the dialog would: edits a working copy, picks three formats and hands
    // the copy over. The settings themselves are not changed here; that is left to the command.
    ui->formats = [](std::unique_ptr<CVar>& out) {
      CFileFormatOptions model;
      if (!model.MakeWorkingCopy()) return false;
      for (const char* path :
           {"Project maps.Heightfield.PNG16", "Project maps.Water map.TIF", "Project maps.Design map.DMX"}) {
        model.SetCurrent(model.GetFormatsList()->Find(path));
        EXPECT_TRUE(model.SelectCurrent()) << path;
      }
      out = model.TakeFormats();
      return true;
    };
    ASSERT_TRUE(GetOrCreateMap("HF", &hf));
    ASSERT_TRUE(GetOrCreateMap("WM", &wm));
    ASSERT_TRUE(GetOrCreateMap("DM", &dm));
    // The three maps cover three situations: the heightfield is saved and flat, the water map is
    // saved and a mosaic, and the design map stays unsaved.
    hf->SetMapFlag(MAPFLAG_IsSaved, true);  // saved, not loaded
    wm->SetMapFlag(MAPFLAG_IsSaved, true);
    wm->SetMapFlag(MAPFLAG_IsMosaic, true);
    // With a path set, a save asked for by the command goes to SaveAll and not to the chooser.
    project.path = "/p/a.proj";
  }
  void TearDown() override {
    ui.reset();
    AppTest::TearDown();
  }
  // Searches the whole fixture folder, so the tests need not know where the settings are kept. An
  // empty result means the file was not written.
  std::string FormatsFile() {
    for (const auto& e : fs::recursive_directory_iterator(Fixture().Root()))
      if (e.path().filename() == "formats.ini.xml") return e.path().string();
    return {};
  }
  // An empty string stands for a map that has no format assigned.
  static std::string ExtOf(CMapWrap* map) {
    const CVar* format = map->GetFormat();
    return format ? format->As<CFileConfig>()->FileExt : "";
  }
  static bool ActiveIn(const char* path) {
    // Held until the return value has been worked out, because var points into the tree and could
    // otherwise change or vanish while it is read. A path that is not found counts as inactive.
    CSettingsTree::CLock lock(*GetSettingsTree());
    const CVar* var = GetSettingsTree()->AppVarList.Find(std::string("Formats.Project maps.") + path);
    return var && var->As<CFileConfig>()->Active;
  }

  std::unique_ptr<CDialogStandIn> ui;
  CFileCmdProjectStub project;
  CMapWrap *hf = nullptr, *wm = nullptr, *dm = nullptr;
};

TEST_F(FilePreferencesTest, ChangedFormatsAreTakenAndTheFlatMapListed) {
  CReportRecorder rec;
  // With No the maps stay marked for saving but nothing is written, so AutoLoadMap must be the
  // sole call on the project.
  rec.QueueAnswer(IDNO);
  EXPECT_TRUE(OnFilePreferences(&project));
  // The mosaic took its format at once and stays saved.
  EXPECT_EQ(ExtOf(wm), "tif");
  EXPECT_TRUE(wm->GetMapFlag(MAPFLAG_IsSaved));
  // The flat heightfield was loaded and is to be saved again.
  EXPECT_EQ(project.calls, Msgs{"AutoLoadMap HF"});
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_IsSaved));
  // The design map was never saved: untouched.
  EXPECT_EQ(ExtOf(dm), "");
  EXPECT_FALSE(dm->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_EQ(rec.Queries(), Msgs{"The following maps have been affected by these changes:\r\nHeightfield\r\n\r\n"
                                "Do you wish to re-save these maps in the new formats right now?"});
  EXPECT_EQ(rec.QueryStyles(), std::vector<unsigned>{MB_YESNO | MB_ICONQUESTION});
  // The settings tree holds the edited copy, saved to formats.ini.xml.
  EXPECT_TRUE(ActiveIn("Heightfield.PNG16"));
  EXPECT_FALSE(ActiveIn("Heightfield.TER"));
  EXPECT_TRUE(ActiveIn("Design map.DMX"));
  EXPECT_FALSE(FormatsFile().empty());
  EXPECT_TRUE(rec.HasLog("OnFilePreferences (CMainFrame)"));
}

TEST_F(FilePreferencesTest, YesSavesTheProject) {
  CReportRecorder rec;
  rec.QueueAnswer(IDYES);
  // A modified project is saved without the forced-save question, so the one queued answer is
  // enough. The map is loaded before the save, since its data has to be in memory to be written in
  // the new format.
  project.modified = true;
  EXPECT_TRUE(OnFilePreferences(&project));
  EXPECT_EQ(project.calls, (Msgs{"AutoLoadMap HF", "SaveAll(false)"}));
}

TEST_F(FilePreferencesTest, CancelChangesNothing) {
  CReportRecorder rec;
  const std::string before = FormatsXml();
  // Removing the function turns the dialog into a cancelled one. The command must then return
  // false with the settings, the maps and the disk as they were.
  ui->formats = nullptr;
  EXPECT_FALSE(OnFilePreferences(&project));
  EXPECT_EQ(FormatsXml(), before);
  EXPECT_TRUE(project.calls.empty());
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_EQ(ExtOf(wm), "");
  EXPECT_TRUE(FormatsFile().empty());
}

TEST_F(FilePreferencesTest, AnUnchangedFormatLeavesTheMapAlone) {
  CReportRecorder rec;
  hf->SetMapFlag(MAPFLAG_IsReady, true);
  // Accepts the dialog with a working copy in which nothing was picked. No map is loaded or marked
  // for that, yet the formats file is still written, because the dialog was accepted.
  ui->formats = [](std::unique_ptr<CVar>& out) {
    CFileFormatOptions model;
    model.MakeWorkingCopy();
    out = model.TakeFormats();
    return true;
  };
  EXPECT_TRUE(OnFilePreferences(&project));
  EXPECT_TRUE(project.calls.empty());
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_TRUE(rec.Queries().empty());
  EXPECT_FALSE(FormatsFile().empty());
}

// A heightfield whose file cannot be loaded cannot be written in its new
// format: it keeps its saved file instead of losing it at the next save.
TEST_F(FilePreferencesTest, AMapThatCannotBeLoadedKeepsItsSavedFile) {
  CReportRecorder rec;
  // The load is tried and fails. The heightfield then drops out of the list of affected maps, and
  // as that list is empty no question follows; the command itself still returns true.
  project.autoLoadResult = false;
  EXPECT_TRUE(OnFilePreferences(&project));
  EXPECT_EQ(project.calls, Msgs{"AutoLoadMap HF"});
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_TRUE(rec.Queries().empty());
  EXPECT_TRUE(rec.HasError("cannot load 'Heightfield'"));
}

TEST_F(FilePreferencesTest, WithoutFormatsInTheSettingsNothingIsSaved) {
  CReportRecorder rec;
  CFileFormatOptions model;
  ASSERT_TRUE(model.MakeWorkingCopy());
  // The copy has to be taken before "Formats" is deleted below, as the dialog still needs
  // something to return. It is shared because std::function requires a copyable callable, which a
  // captured unique_ptr would prevent.
  std::shared_ptr<CVar> copy(model.TakeFormats().release());
  GetSettingsTree()->DeleteAppVar("Formats");
  // No saved map: nothing looks "Formats" up again, which would make it anew.
  hf->SetMapFlag(MAPFLAG_IsSaved, false);
  wm->SetMapFlag(MAPFLAG_IsSaved, false);
  ui->formats = [copy](std::unique_ptr<CVar>& out) {
    // Fills a new object from the shared copy, so the caller owns what it receives and the lambda
    // keeps its own.
    out = std::make_unique<CVar>();
    return copy->CopyTo(out.get());
  };
  OnFilePreferences(&project);
  EXPECT_TRUE(rec.HasError("OnOptionsFiletypes error\r\n - Cannot get app var list"));
  EXPECT_TRUE(FormatsFile().empty());
}

}  // namespace
}  // namespace vorn
