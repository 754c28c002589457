/*
 * Implements the shared side of wizard panes: finding window makers by pane type, showing and
 * hiding a pane, keeping presets in the settings tree, and turning pane values into script
 * statements. Showing a pane makes its window and pushes the values into it; hiding pulls them
 * back before the window is destroyed. The commit helpers write into block "main" of the wizard's
 * program, which they reach through m_wizard, so a pane must have been given its wizard before it
 * commits. Statements are appended, so the order of the calls is the order in the script.
 */
#include "wizard/WizardPane.h"

#include <atomic>
#include <map>
#include <mutex>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarFactory.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "extensions/quill/QuillEngine.h"
#include "project/MapGroup.h"
#include "wizard/WizardDlg.h"

namespace vorn {

namespace {

std::mutex g_makersLock;  // guards g_makers (a leaf)
// The map is built on first use, so a maker can be registered from another file's static
// initializer. Hold g_makersLock around each use.
std::map<int, WizardPaneDlgMaker>& Makers() {
  static std::map<int, WizardPaneDlgMaker> makers;
  return makers;
}

// Lands here when a pane type does not override a slot it needs. The call is reported and the slot
// then returns false, null or nothing, so the wizard carries on.
void BaseCalled(const char* op) {
  ReportError(StrFormat("CWizardPane::%s error:\r\n - base class method should not be called", op));
}

}  // namespace

void RegisterWizardPaneDlg(int paneType, WizardPaneDlgMaker maker) {
  std::lock_guard<std::mutex> lock(g_makersLock);
  if (maker)
    Makers()[paneType] = maker;
  else
    Makers().erase(paneType);
}

// Returns a copy of the function pointer, so the maker itself runs with the lock released.
WizardPaneDlgMaker GetWizardPaneDlgMaker(int paneType) {
  std::lock_guard<std::mutex> lock(g_makersLock);
  auto it = Makers().find(paneType);
  return it == Makers().end() ? nullptr : it->second;
}

// ---- CWizardPane ----

CWizardPane::~CWizardPane() { m_dlg.reset(); }

void CWizardPane::ShowPane(CWizardDlg*) { BaseCalled("ShowPane"); }
void CWizardPane::SetPaneSize(int, int, int, int) { BaseCalled("SetPaneSize"); }
void CWizardPane::HidePane() { BaseCalled("HidePane"); }
IWizardPaneDlg* CWizardPane::GetPaneWnd() {
  BaseCalled("GetPaneWnd");
  return nullptr;
}
bool CWizardPane::SavePreset(const std::string&) {
  BaseCalled("SavePreset");
  return false;
}
bool CWizardPane::LoadPreset(const std::string&) {
  BaseCalled("LoadPreset");
  return false;
}

// Leaves *ppProgram untouched on failure; callers initialise their pointer to null.
bool CWizardPane::GetProgram(CQuillProgram** ppProgram) const {
  if (!m_wizard || !m_wizard->m_program) return false;
  *ppProgram = m_wizard->m_program;
  return true;
}

bool CWizardPane::GetMainBlock(CQuillBlock** ppMain) const {
  CQuillProgram* program = nullptr;
  return GetProgram(&program) && program->GetOrCreateBlock("main", ppMain) && *ppMain;
}

// Appends to the target block and clears nothing there. Variables go before statements. The first
// failure is reported and ends the copy, with what was added so far left in place.
void CWizardPane::CopyMain(CQuillProgram& from, const char* op) {
  CQuillBlock* target = nullptr;
  CQuillBlock* source = nullptr;
  // A pane without a program of its own has nothing to add: no block made.
  if (!from.GetBlock("main", &source) || !source) return;
  if (!GetMainBlock(&target)) return;
  auto fail = [op] { ReportError(StrFormat("CWizardPane::%s error:\r\n - cannot copy op code", op)); };
  for (int i = 0; i < source->GetCount(); ++i)
    if (!target->AddCopy(source->At(i))) return fail();
  CVarList& statements = target->GetStatements();
  for (int i = 0; i < source->GetStatements().GetCount(); ++i) {
    CVar* copy = nullptr;
    if (!source->GetStatements().At(i) || !source->GetStatements().At(i)->CopyTo(&copy) || !copy) return fail();
    // The list owns the copy once Add succeeds; if Add refuses it, it is still ours to delete.
    if (!statements.Add(copy)) {
      delete copy;
      return fail();
    }
  }
}

void CWizardPane::PreCommit() { CopyMain(m_preProgram, "PreCommit"); }
void CWizardPane::PostCommit() { CopyMain(m_postProgram, "PostCommit"); }

void CWizardPane::FocusPane() {
  // IsShown is asked first because the base GetPaneWnd reports an error when called.
  if (IWizardPaneDlg* wnd = IsShown() ? GetPaneWnd() : nullptr) wnd->FocusPane();
}

void CWizardPane::EnableNext(bool enable) {
  if (m_wizard) m_wizard->EnableNext(enable);
}

bool CWizardPane::GetWizard(CWizardDlg** ppWizard) const {
  if (!m_wizard) return false;
  // ppWizard may be null when the caller only wants to know whether there is a wizard.
  if (ppWizard) *ppWizard = m_wizard;
  return true;
}

// With preset key "LM" this yields the list "Wizards.LM". "Presets" is only looked up, but the
// list below it is created, so even a load or delete can leave an empty list behind. The tree lock
// ends with this function, while the returned pointer is used after it.
bool CWizardPane::GetPresetList(CVarList** ppList) {
  CSettingsTree* tree = GetSettingsTree();
  if (m_presetKey.empty() || !tree) return false;
  CSettingsTree::CLock lock(*tree);
  CVarList* presets = nullptr;
  if (!tree->AppVarList.GetDataA("Presets", VarID_varlist, &presets) || !presets) return false;
  CVar* list = nullptr;
  if (!presets->GetOrCreateEx(VarID_varlist, StrFormat("Wizards.%s", m_presetKey.c_str()), &list) || !list) return false;
  *ppList = list->As<CVarList>();
  return *ppList != nullptr;
}

CVarList* CWizardPane::StartPreset(const std::string& name, const char* cls) {
  CVarList* presets = nullptr;
  if (!GetPresetList(&presets)) {
    ReportError(StrFormat("%s::SavePreset error:\r\n - cannot retrieve presets list", cls));
    return nullptr;
  }
  CVar* var = nullptr;
  CVarList* preset = nullptr;
  if (!presets->GetOrCreateEx(VarID_varlist, name, &var) || !var || !(preset = var->As<CVarList>())) {
    ReportError(StrFormat("%s::SavePreset error:\r\n - can neither get nor create new preset", cls));
    return nullptr;
  }
  // Saving over an existing preset starts from an empty list, so no value of the old one survives.
  preset->DeleteAll();
  return preset;
}

const CVarList* CWizardPane::FindPreset(const std::string& name) {
  CVarList* presets = nullptr;
  if (!GetPresetList(&presets)) return nullptr;
  return presets->FindData<CVarList>(name);
}

void CWizardPane::ReadProjectSettings(const std::function<void(const CVarList& settings)>& read) {
  CMapGroup* group = GetMapGroup();
  if (!group) return;
  // The group lock is held while read runs. It is recursive, so read may call code on this thread
  // that takes it again, but it must not keep the settings reference afterwards.
  std::lock_guard<std::recursive_mutex> lock(group->GetGroupLock());
  if (const CVarList* settings = group->GetSettingsList()) read(*settings);
}

bool CWizardPane::DeletePreset(const std::string& name) {
  CVarList* list = nullptr;
  if (!GetPresetList(&list)) return false;
  const int index = list->FindItemA(name);
  return index >= 0 && list->DeleteItemI(index);
}

// A second call while shown does nothing and keeps the first wizard. The wizard is stored before
// the maker runs, and the window exists before UpdateData(false) fills it. A missing maker, a
// wizard without a window or a maker returning null still leaves the pane shown, just without a
// window.
bool CWizardPane::ShowPaneDlg(CWizardDlg* wizard) {
  if (m_shown) return true;
  m_wizard = wizard;
  if (WizardPaneDlgMaker maker = GetWizardPaneDlgMaker(m_type); maker && wizard && wizard->GetWnd())
    m_dlg = maker(this, wizard);
  m_shown = true;
  UpdateData(false);
  return true;
}

void CWizardPane::HidePaneDlg(bool pull) {
  if (!m_shown) return;
  // Must come before the reset, since the values are read from the window. The destructor of
  // CWizardPaneStd passes false because the derived pane that would receive them is already gone.
  // m_wizard is kept, so a hidden pane can still commit.
  if (pull) UpdateData(true);
  m_dlg.reset();
  m_shown = false;
}

// ---- CWizardPaneStd ----

CWizardPaneStd::~CWizardPaneStd() {
  // The window talks to the derived pane: it goes before the pane does.
  HidePaneDlg(false);
}

void CWizardPaneStd::SetPaneSize(int x, int y, int cx, int cy) {
  if (cx > 0 && cy > 0 && PaneDlg()) PaneDlg()->MovePane(x, y, cx, cy);
}

void CWizardPaneStd::UpdateData(bool save) {
  if (PaneDlg()) PaneDlg()->Exchange(save);
}

// ---- Conventions ----

namespace {

// Returns nothing, hence the callers' form "return fail(...), false": report, then give false.
struct SCommitMsg {
  const char* className;
  void operator()(const char* reason) const {
    ReportError(StrFormat("%s::Commit error:\r\n - %s", className, reason));
  }
};

}  // namespace

bool AddRunThreadCalc(CWizardPane& pane, const char* className, int jobCode) {
  SCommitMsg fail{className};
  CQuillBlock* main = nullptr;
  if (!pane.GetMainBlock(&main)) return false;
  CQuillFunc* run = nullptr;
  if (!main->AddFuncCall("Project.proj_RunThreadCalc", &run) || !run) return fail("cannot create Func"), false;
  // The new call already carries its argument slots; the job code overwrites the first.
  CVar* arg = run->GetArgs().At(0);
  if (!arg || !arg->SetValue2(VarID_int, &jobCode)) return fail("cannot get function arg list"), false;
  return true;
}

bool AddSettingsAndJob(CWizardPane& pane, const char* className, int jobCode) {
  SCommitMsg fail{className};
  CWizardDlg* wizard = nullptr;
  // With a calculation-queue pane in the wizard neither statement is added here, and that counts
  // as success.
  if (pane.GetWizard(&wizard) && wizard->FindPaneByType(kPaneAutomation) >= 0) return true;
  CQuillBlock* main = nullptr;
  if (!pane.GetMainBlock(&main)) return false;
  CQuillFunc* reg = nullptr;
  if (!main->AddFuncCall("Project.proj_RegSettingsEx", &reg) || !reg) return fail("cannot create function"), false;
  CVar* argList = reg->GetArgs().At(0);
  CVarList* list = argList ? argList->As<CVarList>() : nullptr;
  if (!list) return fail("cannot get function arg list"), false;
  // Empties the argument list so that the nested Core.GetVar call becomes its only element. The
  // statement thus names the variable "Settings" instead of holding a copy of it.
  list->DeleteAll();
  CVar* getVar = nullptr;
  if (!list->Create(VarID_QuillFunc, nullptr, &getVar) || !getVar || !getVar->As<CQuillFunc>() ||
      !getVar->As<CQuillFunc>()->InitByName("Core.GetVar", main->GetProgram()))
    return fail("cannot create function"), false;
  // The argument is fetched only after InitByName has set up the call.
  CVar* varName = getVar->As<CQuillFunc>()->GetArgs().At(0);
  if (!varName || !varName->Set<std::string>("Settings")) return fail("cannot create function"), false;
  return jobCode == 0 || AddRunThreadCalc(pane, className, jobCode);
}

// For path "Settings.LM" and job code 5, "main" gets the list Settings.LM filled by fill, then the
// register statement, then the run statement with 5. A null fill just makes the list; a fill that
// returns false is reported like a list that could not be made.
bool CommitCalcPane(CWizardPane& pane, const char* className, const char* settingsPath, int jobCode,
                    const std::function<bool(CVarList& settings)>& fill, bool needsProject) {
  SCommitMsg fail{className};
  // Checked before anything is written, so without a project the program stays as it was.
  if (needsProject && !GetMapGroup()) return fail("cannot get group handle"), false;
  pane.UpdateData(true);
  CQuillBlock* main = nullptr;
  if (!pane.GetMainBlock(&main)) return false;
  CVar* settings = nullptr;
  if (!main->GetOrCreateEx(VarID_varlist, settingsPath, &settings) || !settings || !settings->As<CVarList>() ||
      (fill && !fill(*settings->As<CVarList>())))
    return fail("cannot get or create AutoCalc settings"), false;
  return AddSettingsAndJob(pane, className, jobCode);
}

bool QueueThreadOp(CWizardPane& pane, const char* className, const char* blockName, CQuillBlock** ppBlock) {
  SCommitMsg fail{className};
  CQuillProgram* program = nullptr;
  CQuillBlock* main = nullptr;
  if (!pane.GetProgram(&program) || !program->GetOrCreateBlock("main", &main) || !main)
    return fail("cannot create main"), false;
  CQuillBlock* block = nullptr;
  if (!program->GetOrCreateBlock(blockName, &block) || !block) return fail("cannot create ThreadBlock"), false;
  CQuillFunc* run = nullptr;
  if (!main->AddFuncCall("proj_RunThreadOp", &run) || !run) return fail("cannot create RunThreadOp function"), false;
  // The argument holds the block's address, not a copy, so statements the caller adds to the block
  // afterwards are part of the queued work. The block must stay alive until "main" has run.
  TypePtr* ptr = nullptr;
  if (!run->GetArgs().GetDataI(0, VarID_typeptr, &ptr) || !ptr) return fail("cannot access threadop typeptr"), false;
  *ptr = TypePtr{block, VarID_QuillBlock};
  *ppBlock = block;
  return true;
}

}  // namespace vorn

namespace vorn {

namespace {
std::atomic<void (*)()> g_beep{nullptr};
}  // namespace

void SetWizardBeep(void (*beep)()) { g_beep.store(beep); }
void WizardBeep() {
  // Loaded once into a local, so a change of the beep between the test and the call cannot make it
  // null.
  if (auto beep = g_beep.load()) beep();
}

// Up from 48 gives 64 and up from 64 gives 128; down from 48 or 64 gives 32, and down from 2 gives
// 1. Down from 1 or less gives 0, which passes only if minSize allows it. A delta of 0 counts as
// down.
bool StepPowerOfTwo(int& size, int delta, int minSize, int maxSize) {
  // Wider than int, so stepping up from a size of 2^30 or more reaches 2^31 without overflow and
  // is then refused by the maxSize test.
  long long next = 1;
  if (delta < 0) {
    if (size > 0)
      while (next <= size) next <<= 1;
  } else if (size <= 1) {
    next = 0;
  } else {
    while (next * 2 < size) next <<= 1;
  }
  if (next > maxSize || next < minSize) {
    WizardBeep();
    return false;
  }
  size = static_cast<int>(next);
  return true;
}

// "Bitmap" and "bmp" give "Bitmap|*.bmp|". The closing bar lets entries be joined by plain
// appending.
std::string FormatFilterPart(const std::string& desc, const std::string& ext) {
  if (ext.empty()) return {};
  return StrFormat("%s|*.%s|", desc.c_str(), ext.c_str());
}

std::string FormatListFilter(const CVarList& formats) {
  std::string filter;
  for (int i = 0; i < formats.GetCount(); ++i) {
    CVar* var = formats.At(i);
    // Entries that are null or of another type are skipped; a list without usable formats gives an
    // empty filter.
    const CFileConfig* format = var && var->IsType(VarID_FileConfig) ? var->As<CFileConfig>() : nullptr;
    if (format) filter += FormatFilterPart(format->FullName, format->FileExt);
  }
  return filter;
}

}  // namespace vorn
