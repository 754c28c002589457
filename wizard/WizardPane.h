#pragma once
// CWizardPane: one step of a wizard. A pane keeps its values itself; its
// window (a child dialog of the wizard, made by the GUI) exists only while
// the pane is shown and exchanges values with the pane (UpdateData). When
// the wizard finishes, every pane writes its settings and statements into
// the wizard's operation-script program (Commit), framed by the pane's own
// pre- and post-programs.
//
// Pane objects are the data of variables of the pane types 201 to 221,
// 2121 and 2122 (the wizard's pane list); RegisterWizardPaneTypes gives the
// variable factory one row per type. The GUI registers one window maker per
// pane type (RegisterWizardPaneDlg); without one (tests, scripts) a pane is
// shown without a window and its values stay as set.
//
// Threads: UI thread only. The statements written here run later, when the
// opening command executes the program.
#include <functional>
#include <memory>
#include <string>

#include "core/FieldTable.h"
#include "core/Report.h"
#include "core/VarList.h"
#include "extensions/quill/QuillTypes.h"

namespace vorn {

// Pane type ids.
enum EWizardPaneType : int {
  kPaneOpen = 201,
  kPaneImport = 202,
  kPaneImportImageHF = 203,
  kPaneImportDM = 204,
  kPaneAlgorithms = 205,
  kPaneDesign = 206,
  kPaneDesignParams = 207,
  kPaneFractal = 208,
  kPanePerlin = 209,
  kPaneWaterFlood = 210,
  kPaneWaterTable = 211,
  kPaneLightMap = 212,
  kPaneLightMap2 = 2121,
  kPaneLMWater = 2122,
  kPaneTexture = 213,
  kPaneAlpha1 = 214,
  kPaneAlpha2 = 215,
  kPaneExport = 216,
  kPaneMosaic = 217,
  kPaneAutomation = 218,
  kPaneAM = 219,
  kPaneNormals = 220,
  kPaneHeightfield = 221,
};

class CWizardDlg;
class CWizardPane;

// The pane's window as the pane drives it.
class IWizardPaneDlg {
 public:
  virtual ~IWizardPaneDlg() = default;
  // Moves and sizes the window in the wizard (pixels), z-order kept.
  virtual void MovePane(int x, int y, int cx, int cy) = 0;
  virtual void FocusPane() = 0;
  // save: controls into the pane; else the pane's values into the controls.
  virtual void Exchange(bool save) = 0;
  // The native window (the GUI's widget), for layout and screenshots.
  virtual void* GetNativeWnd() = 0;
};

// Makes the window of a pane as a child of the wizard's window (the
// wizard's GetNativeWnd); null when it cannot be made.
using WizardPaneDlgMaker = std::unique_ptr<IWizardPaneDlg> (*)(CWizardPane* pane, CWizardDlg* wizard);
// Registers (null: removes) the window maker of a pane type.
void RegisterWizardPaneDlg(int paneType, WizardPaneDlgMaker maker);
WizardPaneDlgMaker GetWizardPaneDlgMaker(int paneType);

class CWizardPane {
 public:
  explicit CWizardPane(int type) : m_type(type) {}
  virtual ~CWizardPane();
  CWizardPane(const CWizardPane&) = delete;
  CWizardPane& operator=(const CWizardPane&) = delete;

  int GetType() const { return m_type; }

  // ---- Slots ----
  virtual bool IsShown() const { return false; }
  virtual void ShowPane(CWizardDlg* wizard);
  virtual void SetPaneSize(int x, int y, int cx, int cy);
  virtual void HidePane();
  virtual IWizardPaneDlg* GetPaneWnd();
  virtual void UpdateData(bool save) { (void)save; }
  virtual bool OnNext() { return true; }
  virtual void OnPrev() {}
  // Writes the pane's settings and statements into the wizard program.
  virtual void Commit() { UpdateData(true); }
  virtual void OnAdded() {}
  virtual bool SavePreset(const std::string& name);
  virtual bool LoadPreset(const std::string& name);

  // ---- Shared ----
  // Copies block "main" of the pre-program (post-program) into the wizard
  // program's "main": variables, then statements.
  void PreCommit();
  void PostCommit();
  void FocusPane();
  void EnableNext(bool enable);
  bool GetWizard(CWizardDlg** ppWizard) const;
  // The list "Wizards.<preset key>" inside the settings list "Presets"
  // (created); false with an empty key or without "Presets". The pointer
  // lives in the settings tree: use it on the UI thread only.
  bool GetPresetList(CVarList** ppList);
  bool DeletePreset(const std::string& name);

  // The wizard program and its block "main" (created); false when the
  // pane has no wizard or the wizard no program.
  bool GetProgram(CQuillProgram** ppProgram) const;
  bool GetMainBlock(CQuillBlock** ppMain) const;

  std::string m_title = "[untitled]";
  std::string m_presetKey;
  std::string m_settingsKey;
  std::string m_helpLink;
  bool m_hasPresets = false;
  bool m_inTransition = false;
  int m_paneCx = 200;  // pane area wanted, dialog units
  int m_paneCy = 100;
  CQuillProgram m_preProgram;
  CQuillProgram m_postProgram;
  CVarList m_markers;
  CWizardDlg* m_wizard = nullptr;

 protected:
  // The preset name in the preset list, emptied (made when missing); null
  // after "<cls>::SavePreset error:\r\n - ..." when it cannot be had.
  CVarList* StartPreset(const std::string& name, const char* cls);
  // The preset name, or null without the preset list or the preset.
  const CVarList* FindPreset(const std::string& name);
  // Runs read on the project's settings (not without a project).
  static void ReadProjectSettings(const std::function<void(const CVarList& settings)>& read);

  // The common window handling, for panes whose window comes from the
  // registered maker: remember the wizard, make the window, push the
  // values. Headless there is no window and the pane counts as shown.
  bool ShowPaneDlg(CWizardDlg* wizard);
  // pull: take the window's values first.
  void HidePaneDlg(bool pull);
  bool IsPaneDlgShown() const { return m_shown; }
  IWizardPaneDlg* PaneDlg() const { return m_dlg.get(); }

 private:
  void CopyMain(CQuillProgram& from, const char* op);

  int m_type;
  bool m_shown = false;
  std::unique_ptr<IWizardPaneDlg> m_dlg;
};

// A pane whose window comes from the registered maker of its type, with
// the usual slots: shown while the window exists, values pulled on hiding.
class CWizardPaneStd : public CWizardPane {
 public:
  explicit CWizardPaneStd(int type) : CWizardPane(type) {}
  ~CWizardPaneStd() override;
  bool IsShown() const override { return IsPaneDlgShown(); }
  void ShowPane(CWizardDlg* wizard) override { ShowPaneDlg(wizard); }
  void SetPaneSize(int x, int y, int cx, int cy) override;
  void HidePane() override { HidePaneDlg(true); }
  IWizardPaneDlg* GetPaneWnd() override { return PaneDlg(); }
  void UpdateData(bool save) override;
};

// A pane whose values are the rows of one field table, T::Fields() over the
// pane class T (T::kClassName names it in the messages). Its defaults, its
// presets (by the rows' preset keys), the project settings it starts from
// and the settings its commit writes (by the rows' settings keys) all walk
// the table. T calls InitFields() at the end of its constructor, once its
// preset key is set, and writes in its Commit only what is no field. A
// pane that keeps a list of typed parameters whole declares it in
// T::ListFields() (SListField rows); presets and settings take it too.
template <class T, class Base = CWizardPaneStd>
class CWizardPaneFields : public Base {
 public:
  using Base::Base;

  bool SavePreset(const std::string& name) override {
    this->UpdateData(true);
    CVarList* preset = this->StartPreset(name, T::kClassName);
    return preset && PutFieldsBy(T::Fields(), Self(), *preset, EFieldKey::Preset) &&
           PutLists(*preset, EFieldKey::Preset) && OnPresetSaved(*preset);
  }
  bool LoadPreset(const std::string& name) override {
    CVarList* presets = nullptr;
    if (!this->GetPresetList(&presets)) {
      if (m_reportNoPresetList)
        ReportError(std::string(T::kClassName) + "::LoadPreset error:\r\n - cannot retrieve presets list");
      return false;
    }
    const CVarList* preset = this->FindPreset(name);
    if (!preset) return false;
    OnPresetLoading();
    GetFieldsBy(T::Fields(), *preset, Self(), EFieldKey::Preset);
    GetLists(*preset, EFieldKey::Preset);
    OnPresetRead(*preset);
    OnPresetLoaded();
    this->UpdateData(false);
    return true;
  }

 protected:
  // The defaults, the preset "Default", then the project settings.
  void InitFields() {
    SetFieldDefaults(T::Fields(), Self());
    LoadPreset("Default");
    ReadProjectFields();
  }
  // The rows' project settings, each when present with the row's type,
  // and the lists kept whole; gives the rows read.
  SFieldsRead ReadProjectFields() {
    SFieldsRead read;
    read.rows.assign(T::Fields().size(), false);
    CWizardPane::ReadProjectSettings([&](const CVarList& settings) {
      read = GetFieldsBy(T::Fields(), settings, Self(), EFieldKey::Settings);
      GetLists(settings, EFieldKey::Settings);
    });
    return read;
  }
  // The settings half of a commit: every row with a settings key, into
  // list (the program's "Settings"), in table order.
  bool PutSettings(CVarList& list) const {
    return PutFieldsBy(T::Fields(), Self(), list, EFieldKey::Settings) && PutLists(list, EFieldKey::Settings);
  }
  // The settings half of a commit for some rows, in the order given (a
  // commit that writes in another order than its preset, or leaves rows
  // out in a mode).
  // (A template, so that the member type is named only once T is whole.)
  template <class Members>
  bool PutSettingsOf(CVarList& list, const Members& members) const {
    return PutFieldsOf(T::Fields(), std::span<const FieldMember<T>>(members), Self(), list, EFieldKey::Settings);
  }
  // The same into the wizard program: makes the list path of block "main"
  // (below "Settings"; "<cls>::Commit error:\r\n - cannot get or create
  // AutoCalc settings" when it cannot), then puts the rows from "Settings".
  // False on a failure; silent without a block "main".
  bool CommitSettings(const char* path) {
    CQuillBlock* main = nullptr;
    if (!this->GetMainBlock(&main)) return false;
    CVar* var = nullptr;
    if (!main->GetOrCreateEx(VarID_varlist, path, &var) || !var || !var->template As<CVarList>()) {
      ReportError(std::string(T::kClassName) + "::Commit error:\r\n - cannot get or create AutoCalc settings");
      return false;
    }
    CVarList* settings = main->template FindData<CVarList>("Settings");
    return settings && PutSettings(*settings);
  }
  // Before a preset's values are read: a pane that refuses some of them
  // keeps what it had.
  virtual void OnPresetLoading() {}
  // After a preset's rows were read: what the pane keeps in the preset in
  // another form than a row's.
  virtual void OnPresetRead(const CVarList& preset) { (void)preset; }
  // After a preset's values were read, before the window shows them.
  virtual void OnPresetLoaded() {}
  // After the rows were written into a preset: what else the pane keeps
  // there; false fails the save.
  virtual bool OnPresetSaved(CVarList& preset) {
    (void)preset;
    return true;
  }
  // LoadPreset reports a missing preset list (else it only fails).
  bool m_reportNoPresetList = false;

 private:
  T& Self() { return static_cast<T&>(*this); }
  const T& Self() const { return static_cast<const T&>(*this); }
  bool PutLists(CVarList& list, EFieldKey by) const {
    if constexpr (requires { T::ListFields(); })
      return PutListFieldsBy(T::ListFields(), Self(), list, by);
    else
      return true;
  }
  void GetLists(const CVarList& list, EFieldKey by) {
    if constexpr (requires { T::ListFields(); }) GetListFieldsBy(T::ListFields(), list, Self(), by);
  }
};

// ---- Pane types ----
// Registers the pane types with the variable factory (idempotent); the
// wizard calls it before it makes its first pane.
bool RegisterWizardPaneTypes();
// Makes the pane object of a type; null for an id that is no pane type.
std::unique_ptr<CWizardPane> CreateWizardPane(int type);

// ---- Conventions of the panes' commits ----
// A calculation pane's commit: fills the settings list (a path below
// "Settings" of block "main", such as "Settings.LM") with fill(list), then,
// unless the wizard holds a calculation-queue pane (218), appends
// "Project.proj_RegSettingsEx" of "Core.GetVar" "Settings" and
// "Project.proj_RunThreadCalc" with the job code. className names the pane
// in the messages ("<className>::Commit error:\r\n - ..."). False on the
// first failure (reported). needsProject false: the pane commits without a
// project (its job finds one when it runs).
bool CommitCalcPane(CWizardPane& pane, const char* className, const char* settingsPath, int jobCode,
                    const std::function<bool(CVarList& settings)>& fill, bool needsProject = true);
// The tail of every calculation pane's commit: unless the wizard holds a
// calculation-queue pane, "Project.proj_RegSettingsEx" of "Core.GetVar"
// "Settings", then (job code not 0) AddRunThreadCalc.
bool AddSettingsAndJob(CWizardPane& pane, const char* className, int jobCode);
// Appends "Project.proj_RunThreadCalc" with a job code to block "main".
bool AddRunThreadCalc(CWizardPane& pane, const char* className, int jobCode);
// Queues work on the calculation thread: gets or creates the block
// blockName ("threadop"), appends to "main" "Project.proj_RunThreadOp" with
// a typed pointer to it (type 41), and gives the block for the statements.
bool QueueThreadOp(CWizardPane& pane, const char* className, const char* blockName, CQuillBlock** ppBlock);

// ---- Shared by the panes' windows ----
// One arrow step of a tile size or ratio: a negative delta steps up to the
// next power of two above size (0 or less: 1), another down to the largest
// power of two below it. False (size kept, a warning beep) when the result
// leaves [minSize, maxSize].
bool StepPowerOfTwo(int& size, int delta, int minSize, int maxSize);
// The warning beep (the GUI installs its own; silent headless).
void SetWizardBeep(void (*beep)());
void WizardBeep();
// A file filter "desc|*.ext|" per format of a list of file formats (type
// 100), formats without an extension left out; the file dialogs convert it.
std::string FormatListFilter(const CVarList& formats);
// One entry "desc|*.ext|" (empty for an empty extension).
std::string FormatFilterPart(const std::string& desc, const std::string& ext);

}  // namespace vorn
