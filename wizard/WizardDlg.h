#pragma once
// The calculation wizard as the menu commands drive it: a named program, a
// list of panes by type, a modal run. The panes fill the operation-script
// program of the wizard's name when the user finishes; the caller then runs
// that program (CQuillEngine::ExecuteProgram).
//
// The modal run goes through the installed wizard runner (the GUI's window,
// or a test's stand-in). Without one the wizard is cancelled: a program
// without windows never finishes a wizard.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wizard/WizardPane.h"
#include "wizard/WizardPane_Algorithms.h"
#include "wizard/WizardPane_Automation.h"
#include "wizard/WizardPane_Design.h"
#include "wizard/WizardPane_Export.h"
#include "wizard/WizardPane_Fractal.h"
#include "wizard/WizardPane_HF.h"
#include "wizard/WizardPane_Import.h"
#include "wizard/WizardPane_Open.h"

namespace vorn {

class CMapWrap;

class CWizardDlg;

// Runs a wizard modally; returns IDOK (1) when the user finished it, after
// which the wizard's program exists under its name.
class IWizardRunner {
 public:
  virtual ~IWizardRunner() = default;
  virtual int RunModal(CWizardDlg& wizard) = 0;
};

// Installs the runner (null: none, every wizard cancelled). Not owned.
void SetWizardRunner(IWizardRunner* runner);
IWizardRunner* GetWizardRunner();

// The wizard's layout in pixels, as FormatWindow computes it.
struct SWizardRect {
  int x = 0, y = 0, cx = 0, cy = 0;
  bool operator==(const SWizardRect&) const = default;
};
struct SWizardLayout {
  int windowCx = 0, windowCy = 0;  // the whole window, frame included
  int areaCx = 0, areaCy = 0;      // the pane area under the banner
  SWizardRect pane, next, cancel, prev, presets;
  int helpX = 0, helpY = 0;
  bool presetsShown = false;
  bool resizeWindow = false;  // the window's size is to be applied
};

// What the window tells the model about itself; fixed values headless.
struct SWizardMetrics {
  int frameCx = 0, frameCy = 0;  // window size minus client size
  int left = 0, top = 0;         // the window's position
  float avgCharWidth = 8.f;      // the dialog font, for dialog units
  int fontHeight = 16;
  int dpi = 96;
  int helpLinkCx = 0;  // the "On-line help" link's width; 0: not known
};

class CWizardPresetsDlg;

// The wizard's window as the model drives it (the GUI's dialog).
class IWizardWnd {
 public:
  virtual ~IWizardWnd() = default;
  // The native window, parent of the pane windows.
  virtual void* GetNativeWnd() = 0;
  virtual SWizardMetrics GetMetrics() = 0;
  // Places everything; redraw: the whole window (not while animating).
  virtual void ApplyLayout(const SWizardLayout& layout, bool redraw) = 0;
  // The window's position and size during an animation.
  virtual void MoveWindow(int left, int top, int cx, int cy) = 0;
  // Captions, visibility and the banner changed.
  virtual void UpdateButtons() = 0;
  virtual void StartAnimTimer(int intervalMs) = 0;
  virtual void StopAnimTimer() = 0;
  virtual void EndDialog(int result) = 0;
  // The presets bar's window for the model's bar (null: none).
  virtual void ShowPresetsBar(CWizardPresetsDlg* bar) = 0;
  virtual void HidePresetsBar() = 0;
};

class CWizardDlg {
 public:
  CWizardDlg();
  ~CWizardDlg();
  CWizardDlg(const CWizardDlg&) = delete;
  CWizardDlg& operator=(const CWizardDlg&) = delete;

  // The program's name, also the wizard's.
  std::string m_progName = "Wizard";
  // The program, made when the wizard starts (owned by the engine).
  CQuillProgram* m_program = nullptr;

  // ---- Panes ----
  // Empties the pane list and adds a pane of that type.
  CWizardPane* SetFirstPane(int type);
  // Appends a pane; out (may be null) receives it and the pane's OnAdded
  // runs.
  CWizardPane* AddPane(int type, CWizardPane** out = nullptr);
  // Inserts a pane right after the active one.
  CWizardPane* AddNextPane(int type);
  void KillPane(int index);
  void KillNextPaneIf(int type);
  void KillSubsequentPanes();
  // The first pane of a type; false when there is none.
  bool GetPaneByType(int type, CWizardPane** out) const;
  int FindPaneByType(int type) const;
  int GetPaneType(int index) const;
  bool IsNextPaneType(int type) const;
  bool GetActivePane(CWizardPane** out) const;
  int GetActiveIndex() const { return m_active; }
  int GetPaneCount() const;
  CWizardPane* GetPane(int index) const;

  // ---- The run ----
  // The modal run: IDOK when finished, IDCANCEL otherwise. Goes through the
  // installed runner; without one the wizard is cancelled.
  int DoModal();
  // The window's start (OnInitDialog): makes the program, shows pane 0.
  void Start(IWizardWnd* wnd);
  void OnNextButton();
  void OnPrevButton();
  bool GoBack() {
    OnPrevButton();
    return true;
  }
  // Cancel, Escape, closing: deletes the program, ends with IDCANCEL.
  void Abandon();
  void CommitAndQuit();
  bool SelectPanes(int index);
  void EnableNext(bool enable);
  // The result once ended (0 while running).
  int GetResult() const { return m_result; }
  bool IsRunning() const { return m_running; }
  // The window stops talking to the model (it is being destroyed).
  void Detach() { m_wnd = nullptr; }
  IWizardWnd* GetWnd() const { return m_wnd; }

  // ---- Buttons and banner ----
  std::string GetNextCaption() const;  // "Next >>", "OK" or "Close"
  bool IsNextEnabled() const { return m_nextEnabled; }
  bool IsPrevVisible() const { return m_running && m_active > 0; }
  // The active pane's help address; empty hides the link.
  std::string GetHelpLink() const;
  std::string GetBannerTitle() const;
  std::string GetBannerCounter() const;  // "(%d/%d)", empty for one pane

  // ---- Layout ----
  // Lays the window out around the active pane; resize: take the pane's
  // size and size the window.
  bool FormatWindow(bool resize);
  const SWizardLayout& GetLayout() const { return m_layout; }
  // The user resized the window to cx, cy (pixels, frame included).
  void OnUserResize(int windowCx, int windowCy);
  // One animation tick.
  void OnAnimTick();
  bool IsAnimating() const { return m_animating; }
  void StopAnim();

  // ---- Presets ----
  bool SavePreset(const std::string& name);
  bool LoadPreset(const std::string& name);
  bool DeletePreset(const std::string& name);
  bool ShowPresets();
  void HidePresets();
  CWizardPresetsDlg* GetPresetsBar() const { return m_presets.get(); }

  // ---- Window settings of class "Wizards" ----
  bool GetWndSettingDPI(const char* key, VarTypeID type, void* value, bool dlu);
  bool GetWndSetting(const char* key, VarTypeID type, void* value);
  bool SetWndSettingDPI(const char* key, VarTypeID type, const void* value, bool dlu);
  bool GetPaneAreaSetting(CWizardPane* pane);
  bool SetPaneAreaSetting(CWizardPane* pane, int cx, int cy);

  // Banner settings, read by the constructor and again at the window's DPI.
  struct SBanner {
    int height = 35;
    unsigned char text[3] = {0, 80, 200};
    unsigned char shadow[3] = {210, 210, 210};
    unsigned char bgnd[3] = {255, 255, 255};
    int fontHeight = 22;
    int fontWidth = 9;
    bool italic = false;
    bool doShadow = true;
    int shadowX = 2, shadowY = 2;
    int fontWeight = 400;
    std::string fontName = "Century Gothic";
  };
  void ReadBannerSettings(int dpi);
  SBanner m_banner;
  static constexpr int kButtonCx = 75;
  static constexpr int kButtonCy = 23;
  int m_animInterval = 10;
  int m_animStepCount = 5;
  bool m_allowResize = false;
  bool m_animate = true;
  // Fixed metrics used without a window (tests set them).
  SWizardMetrics m_metrics;

 private:
  // append: the messages of the append path ("Cannot create new pane",
  // "Cannot get pane var data").
  CWizardPane* InsertPane(int index, int type, bool append);
  void ShowActivePane();
  void HideActivePane();
  void FormatButtons();
  void DluToPixels(int dluW, int dluH, int& w, int& h) const;
  // A pane's area in pixels: its dialog units, widened where the button row
  // would put "<< Prev." over the pane's help link.
  void PaneAreaPixels(const CWizardPane& pane, int& w, int& h) const;
  void PixelsToDlu(int w, int h, int& dluW, int& dluH) const;
  int PresetsHeight();
  void PlaceInArea(int areaCx, int areaCy, int presetsHeight, SWizardLayout& out) const;
  void StartAnim();
  void FormatWindowAnim();
  void End(int result);
  // Runs op; an exception is reported as "CWizardDlg::<what> error" and
  // ends the wizard with Cancel. False when op threw.
  bool Guarded(const char* what, const std::function<void()>& op);
  void RefreshWnd();

  CVarList m_paneList;
  int m_active = -1;
  bool m_running = false;
  bool m_nextEnabled = true;
  int m_result = 0;
  IWizardWnd* m_wnd = nullptr;
  std::unique_ptr<CWizardPresetsDlg> m_presets;
  int m_windowCx = 320, m_windowCy = 220;
  int m_areaCx = 300, m_areaCy = 200;
  SWizardLayout m_layout;
  // Animation: current, target and step of width, height, left, top.
  float m_anim[12] = {};
  int m_animSteps = 0;
  bool m_animating = false;
};

}  // namespace vorn
