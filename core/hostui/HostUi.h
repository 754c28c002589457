#pragma once
// The services of the windows that the headless layers need, by role:
//   IViewHost        the map view: show, redraw, regions, selection, mouse
//                    mode, brush, image drape, display mode
//   IDialogHost      modal dialogs: file and folder choosers, the variable
//                    editor and the list tree editor, the combo picker, the
//                    text line, the image drape's options
//   IDisplayMetrics  DPI, fonts, text extent
//   IShellHost       the main window and the document, the program icon,
//                    about, exit and restart, beep, web links, progress
//                    windows, pumping while waiting
// The GUI installs all of them with one SetHostUi call on an IHostUi, which
// hands out its roles; a role it does not provide (null), and every role
// until then (tests, scripts, start-up), gives the answers of a program
// without windows: no view, no document, a chooser that is cancelled, a
// progress window that is never drawn, a 96 DPI screen. Message boxes are
// not here: they stay the platform's function (platform/MsgBox.h).
// What only a higher layer asks for is declared there and installed beside
// these (core/hostui/RoleSlot.h): the material editor (project/resources),
// the application's window steps, update windows and program starts
// (app/AppWindows.h), the dialogs of the shell's commands
// (app/commands/CommandDialogs.h).
//
// Storage: one process-wide slot holding the installed object's roles (not
// owned). Threads: any thread may call. A call pins the installed roles for
// its duration (CHostUiCall); SetHostUi waits until the calls pinned to the
// old object have returned, so that no worker calls into a destroyed window.
// Lock order: the slot's lock is a leaf, held only to pin and unpin, never
// during a call; SetHostUi must not be called from inside a call.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class CCalcProgress_dlg;
class CCommonCtrl;
class ICommonCtrlView;
class CVar;
class CVarList;
class IProgressDlgView;
struct SStdFontDesc;

// How the variable-list tree editor shows a list.
struct SVarListTreeOptions {
  bool showValues = true;   // labels carry the values
  bool showTypes = true;    // labels carry the type names
  bool expandLists = false; // sub-lists open at the start
  int minCx = 400;          // smallest size, pixels
  int minCy = 250;
  bool noCommit = false;    // OK leaves the list as it was
  // Not empty: the window's size is kept in the dialog window settings
  // "<settingsKey>.cx" and "<settingsKey>.cy".
  std::string settingsKey;
};

// The map view's display mode of the water map.
inline constexpr int kDisplayModeWM = 500;

class IViewHost {
 public:
  virtual ~IViewHost() = default;

  virtual bool HasView() const { return false; }
  // Posts the switch to a project map into the view's redraw mailbox; false
  // for a name that is no project map, or without a view.
  virtual bool ShowMap(const std::string& mapName, bool baseZoom, bool openEditor) { return false; }
  // Job 3001: renders the view buffer on the calculation thread.
  virtual bool RedrawBufferThreadProc() { return false; }
  // Repaints the view, re-rendering its buffer first when asked.
  virtual void RedrawMap(bool redrawBuffer) {}
  // "Edit" on a project map: shows it when it is not the active map, else
  // opens the editing tool that suits its type; false without a view.
  virtual bool OnToolsEditActive(const std::string& mapName) { return false; }
  // "Show water table salinity" and "Show water table in water map".
  virtual void SetWaterTableDisplay(bool salinity, bool inWaterMap) {}
  // The view's display mode (kDisplayModeWM while it shows the water map),
  // and a region of the shown map to redraw (pixels x1..x2, y1..y2).
  virtual int GetDisplayMode() { return 0; }
  virtual void FlagMapRedrawRegion(int x1, int y1, int x2, int y2, bool progress) {}
  virtual void DrawScrText(const std::string& text) {}
  virtual void SetLoadingFlag(bool loading) {}
  // The project map the view shows ("HF" ...); false when none.
  virtual bool GetActiveMapName(std::string& mapName) { return false; }
  // The view shows the named map (case-sensitive); false without a view.
  virtual bool IsActiveMap(const std::string& mapName) {
    std::string active;
    return GetActiveMapName(active) && !active.empty() && active == mapName;
  }
  // The selection: the map it belongs to and its pixel rectangle, x1 <= x2,
  // y1 <= y2 (all four -1 when nothing is selected); false without a view.
  virtual bool GetSelArea(std::string& mapName, int& x1, int& x2, int& y1, int& y2) { return false; }
  // Selects on a map: x from p1 and p3, y from p2 and p4, each pair put in
  // order; an empty name or four -1 clears the selection. An unknown or
  // uninitialised map is refused with the view's message. False without a
  // view.
  virtual bool SetSelArea2(const std::string& mapName, int p1, int p2, int p3, int p4) { return false; }
  // After local.ini.xml was read: the view re-reads its display flags.
  virtual void LocalSettingsLoaded() {}

  // For the registered view functions, which ask HasView() first.
  // "[ Paused ]" instead of the map while drawing is disabled.
  virtual void EnableDraw(bool enable) {}
  // Refreshes the view when it shows that map.
  virtual void RefreshMap(const std::string& mapName) {}
  // The mouse tool (0 to 12) and the brush radius.
  virtual int GetMouseMode() { return 0; }
  virtual bool SetMouseMode(int mode) { return false; }
  virtual int GetBrushRadius() { return 0; }
  virtual void SetBrushRadius(int radius) {}
  // Selects a design-map colour scheme by name.
  virtual bool SetSchemeDM(const std::string& schemeName) { return false; }
  // Shows a plug-in's child window over the view, or restores the view.
  // Handles are opaque pointers to the GUI's own widgets.
  virtual bool SetChildWnd(void* childWnd, uint32_t flags) { return false; }
  virtual void* GetHWND() { return nullptr; }
  // The image drape: loaded from a file or a project map (nameMode), with
  // transparency, colour keys (0x00BBGGRR) and blinking.
  struct SImageDrape {
    std::string name;
    int nameMode = 0;
    float transparency = 0.0f;
    bool bgndKeyOn = false;
    uint32_t bgndKey = 0x00FFFFFF;
    bool foreKeyOn = false;
    uint32_t foreKey = 0;
    bool blink = false;
    int blinkPeriodMs = 1000;
  };
  virtual bool LoadImageDrape(const SImageDrape& drape) { return false; }
  virtual void ClearImageDrape(bool repaint) {}
  virtual bool IsImageDrapeShown() { return false; }
};

// Every dialog is modal and may be asked for on any thread: the GUI carries
// it to its own thread. Headless every dialog is cancelled (false, the
// output left as it was).
class IDialogHost {
 public:
  virtual ~IDialogHost() = default;

  // The file-save dialog of "Save project as...": title, filter in the
  // "desc|pat|" form, overwrite prompt. False when cancelled.
  virtual bool ChooseSaveAsPath(const std::string& title, const std::string& filter, std::string& chosen) {
    return false;
  }
  // A file dialog: open or save, title (may be empty), initial path, filter
  // ("desc|pat|..."), default extension. False when cancelled.
  virtual bool ChooseFile(bool open, const std::string& title, const std::string& initial, const std::string& filter,
                          const std::string& defExt, std::string& chosen) {
    return false;
  }
  // A folder dialog from a starting folder. False when cancelled.
  virtual bool ChooseFolder(const std::string& start, std::string& chosen) { return false; }
  // The editor suited to a variable's type (VarUI_EditVar), with a title
  // (may be null) and an option list (may be null); true when the user
  // confirmed, the variable then holding the edited value.
  virtual bool VarUI_EditVar(CVar* var, const char* title, CVarList* options) { return false; }
  // The single-choice pick dialog of a combo selector (type 302): title,
  // rows, the row marked chosen (-1 none); true and the picked row on OK.
  virtual bool ChooseComboRow(const std::string& title, const std::vector<std::string>& rows, int chosen, int& picked) {
    return false;
  }
  // The tree editor of a variable list (CVarListTree_dlg) on a list, with a
  // title and its display options; true on OK, the list then holding the
  // edits; on Cancel the list is left as it was.
  virtual bool EditVarListTree(CVarList* list, const std::string& title, const SVarListTreeOptions& options) {
    return false;
  }
  // The one-line text prompt (CTextEdit_dlg): caption, prompt, width in
  // pixels; text in and out. True on OK.
  virtual bool PromptText(const std::string& caption, const std::string& prompt, int width, std::string& text) {
    return false;
  }
  // CViewImageOverlay_dlg: the drape's source (name, name mode) and options
  // in and out. True on OK.
  virtual bool ViewImageOverlayDialog(IViewHost::SImageDrape& drape) { return false; }
};

// Headless: a 96 DPI screen, fonts as plain descriptions, text measured in a
// fixed cell (core/WindowSettings.h).
class IDisplayMetrics {
 public:
  virtual ~IDisplayMetrics() = default;

  // The window's logical horizontal DPI; 0 or less: unknown (96 is taken).
  // Windows are opaque pointers to the GUI's own widgets.
  virtual int GetWndDPI(const void* window) { return 96; }
  // A native font (the GUI's own object) for a standard font's settings, or
  // null; it is handed back to DestroyFont of the installed metrics, so the
  // GUI keeps its metrics installed while fonts made by it live.
  virtual void* CreateFont(const SStdFontDesc& desc) { return nullptr; }
  virtual void DestroyFont(void* native) {}
  // Average width of the 52 letters A-Z a-z and the text height in the
  // window's font; false: not measured.
  virtual bool GetFontMetrics(const void* window, float& avgCharWidth, int& height) { return false; }
  // The font of "Display.Windows.Common.Fonts.<name>" (owned by the GUI).
  virtual void* GetStdFontHandle(const std::string& name) { return nullptr; }
  // The application's font (family, pixel height, average width, weight);
  // false without a GUI.
  virtual bool GetSystemFont(SStdFontDesc& desc) { return false; }
};

// How a text prompt ended.
enum ETextPromptAnswer : int { kTextPromptClosed = 0, kTextPromptOK = 1, kTextPromptCancel = 2 };

// One text prompt: what it shows, and (in and out) its text and geometry.
struct STextPrompt {
  std::string caption;
  std::string text;
  std::string note;  // an empty note is hidden
  std::string fontName = "StdFont";
  bool readOnly = false;
  bool resizable = false;
  bool multiLine = false;
  bool keepSelection = true;  // off: the caret goes to the end on activation
  // Position (0, 0: the window's own placement) and size (0: the minimum).
  int x = 0, y = 0, cx = 0, cy = 0;
};

class IShellHost {
 public:
  virtual ~IShellHost() = default;

  // ---- The document ----
  virtual bool HasDocument() const { return false; }
  // The framework's "set path name" with the recent-file flag.
  virtual void SetPathName(const std::string& path, bool addToMRU) {}
  virtual void SetTitle(const std::string& title) {}
  // Delete contents and new document ("Untitled").
  virtual void ResetToNew() {}

  // ---- The main window ----
  // Handles are opaque pointers to the GUI's own objects (main window,
  // program icon); null without a GUI.
  virtual void* GetMainHWND() { return nullptr; }
  virtual void* GetAppIcon() { return nullptr; }
  // The About box (modal), and closing the main window: for good, or with a
  // restart afterwards (fileName empty: none to open). Headless: logged.
  // ForceShutdown is also the user's choice to end the program after a
  // failure (a plug-in function that threw, answered No); any thread may
  // ask, the GUI carries it to its own thread. Headless the requests are
  // also counted (GetForceShutdownRequests).
  virtual bool OnAppAbout();
  virtual bool ForceShutdown();
  virtual bool ForceRestart(const std::string& fileName);
  // The walk-through guide's page (headless: nothing).
  virtual void ShowWthru(int page) {}
  // The information beep, e.g. when a long job is done (headless: nothing).
  virtual void InfoBeep() {}

  // ---- The desktop ----
  // Opens a web page in the user's browser (OpenWebLink below checks the
  // link first). Headless: the link is logged, false.
  virtual bool OpenUrl(const std::string& url);
  // Opens an existing local document with the desktop's viewer for its type
  // (OpenShellTarget below checks the path first). Headless: logged, false.
  virtual bool OpenDocument(const std::string& path);

  // ---- Windows of the headless layers ----
  // The drawn side of a simple progress window (core/progress/ProgressDlg.h);
  // null: the window stays headless.
  virtual std::unique_ptr<IProgressDlgView> CreateProgressDlgView(CCalcProgress_dlg& dlg);
  // The window of a run-time control (core/commonctrl/CommonCtrl.h), not yet
  // created; null: none (headless), its ShowUI then fails.
  virtual std::unique_ptr<ICommonCtrlView> CreateCommonCtrlView(CCommonCtrl& ctrl);
  // Called over and over by a thread that waits for the calculation thread
  // to end (freeing the project, shutdown), so that the GUI can answer a
  // message box the worker handed to it meanwhile.
  virtual void PumpWhileWaiting() {}

  // ---- The text prompt ----
  // The shared text prompt (CTextEdit_dlg), modal, from any thread: the GUI
  // runs it on its own thread while the caller waits; several may stack.
  // The prompt's text, position and size come back as the user left them.
  // Headless: closed by the program, nothing changed.
  virtual ETextPromptAnswer ShowTextPrompt(STextPrompt& prompt) { return kTextPromptClosed; }
  // Ends every open prompt as closed by the program.
  virtual void CloseTextPrompts() {}
};

// What SetHostUi installs: the roles of the windows. Each getter is asked
// once, at installation; a role left null answers headless.
class IHostUi {
 public:
  virtual ~IHostUi() = default;
  virtual IViewHost* View() { return nullptr; }
  virtual IDialogHost* Dialogs() { return nullptr; }
  virtual IDisplayMetrics* Metrics() { return nullptr; }
  virtual IShellHost* Shell() { return nullptr; }
};

// Every role in one object with the answers of a program without windows;
// a stand-in overrides what it needs, of any role.
class CHeadlessUi : public IHostUi, public IViewHost, public IDialogHost, public IDisplayMetrics, public IShellHost {
 public:
  IViewHost* View() override { return this; }
  IDialogHost* Dialogs() override { return this; }
  IDisplayMetrics* Metrics() override { return this; }
  IShellHost* Shell() override { return this; }
};

// How many times the headless answer of ForceShutdown was asked for in this
// process.
int GetForceShutdownRequests();

// Opens an http:// or https:// link (case-insensitive scheme, something
// after it, no blanks or control characters) through the installed shell;
// any other text, which a shell might take for a file or a command, is
// refused with "OpenWebLink error:\r\n - not a web link: '%s'".
bool OpenWebLink(const std::string& url);
// OpenWebLink's test alone, silent: whether the text is such a web link.
bool IsWebLink(const std::string& url);

// Opens what a link, a help page or a message names: an http/https link
// through OpenWebLink; an existing regular file that is not executable and
// not a desktop launcher through the shell's OpenDocument. Anything else
// (another scheme, a folder, a program) could run code and is refused with
// "OpenShellTarget error:\r\n - '%s' is not a web address or a document";
// a missing file with "... - cannot find file '%s'". False on refusal.
bool OpenShellTarget(const std::string& target);

// Installs the GUI's roles (null puts the headless answers back), waiting
// for the calls in flight on the roles it replaces.
void SetHostUi(IHostUi* ui);

// One call through the installed roles; they stay installed while the call
// lasts:  CHostUiCall().View().SetLoadingFlag(false);
class CHostUiCall {
 public:
  CHostUiCall();
  ~CHostUiCall();
  CHostUiCall(const CHostUiCall&) = delete;
  CHostUiCall& operator=(const CHostUiCall&) = delete;
  IViewHost& View() const { return *m_view; }
  IDialogHost& Dialogs() const { return *m_dialogs; }
  IDisplayMetrics& Metrics() const { return *m_metrics; }
  IShellHost& Shell() const { return *m_shell; }

 private:
  IViewHost* m_view;
  IDialogHost* m_dialogs;
  IDisplayMetrics* m_metrics;
  IShellHost* m_shell;
};

}  // namespace vorn
