#pragma once
// The windows' side of the window services (core/hostui/HostUi.h): every
// role the headless layers ask of the GUI, in one object. Installed once by
// the program's run (SetHostUi) after the QApplication exists and removed
// before it goes. The map view answers the view's role once installed
// (SetViewWnd); what the GUI does not show yet (the document, the progress
// windows) keeps its headless answer.
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <mutex>
#include <vector>
#include <set>
#include <string>

#include "core/hostui/HostUi.h"
#include "view/VornViewHost.h"
#include "core/WindowSettings.h"
#include "app/ui/VornDoc.h"

namespace vorn {

class CVornViewWnd;
class CMainFrame;
class CDiagWindows;
class CTextEdit_dlg;
class CUpdateAlertDlg;

// "desc|pattern|desc|pattern|" (patterns split by ';') in Qt's form:
// "desc (pattern pattern);;desc (pattern)". A description without a
// pattern is left out; "*.*" becomes "*", which also matches names without
// a dot.
QString ToQtFileFilter(const std::string& filter);

class CGuiHostUi : public CHeadlessUi {
 public:
  CGuiHostUi();
  // Fonts still alive (the settings tree outlives the installed roles) are
  // freed here; their owners then reach the headless DestroyFont.
  ~CGuiHostUi() override;
  CGuiHostUi(const CGuiHostUi&) = delete;
  CGuiHostUi& operator=(const CGuiHostUi&) = delete;

  // The GUI thread answers the message boxes a worker handed to it while
  // another thread waits for that worker.
  void PumpWhileWaiting() override;
  // Closes the main windows on the GUI thread (queued from any thread);
  // closing the main window runs the orderly exit, with its questions. The
  // application logs the request once; a restart starts the program again
  // after the exit.
  bool ForceShutdown() override;
  bool ForceRestart(const std::string& fileName) override;
  // The About box, modal over the main window (GUI thread).
  bool OnAppAbout() override;
  // QProcess::startDetached: the program and its arguments, no shell.
  bool StartDetached(const std::string& program, const std::vector<std::string>& args) override;

  // The start-up's window steps: the document and the main frame (step 14),
  // the command line (19), showing the frame (20); the frame and document
  // are owned here until the shutdown deletes them.
  bool HasMainWindow() const override { return !m_main.isNull(); }
  bool CreateDocumentAndView() override;
  bool ProcessCommandLine() override;
  void ShowMainFrame() override;
  void DeleteWindowObjects() override;
  CMainFrame* GetMainFrame() const { return m_frame.get(); }
  CVornDoc* GetDocument() const { return m_doc.get(); }
  // The document's part of the shell role, answered by CVornDoc while it
  // exists.
  bool HasDocument() const override { return m_doc != nullptr; }
  void SetPathName(const std::string& path, bool addToMRU) override {
    if (m_doc) m_doc->SetPathName(path, addToMRU);
  }
  void SetTitle(const std::string& title) override {
    if (m_doc) m_doc->SetTitle(title);
  }
  void ResetToNew() override {
    if (m_doc) m_doc->OnNewDocument();
  }
  // QApplication::beep on the GUI thread (queued from any thread).
  void InfoBeep() override;
  // The event log at start-up step 3 (attached to the application's sink),
  // the other diagnostic windows at step 17, and the simple progress
  // window's drawn side (app/ui/DiagWindows.h, app/ui/ProgressDlgView.h).
  void CreateLogWindow() override;
  void CreateDiagnosticWindows() override;
  std::unique_ptr<IProgressDlgView> CreateProgressDlgView(CCalcProgress_dlg& dlg) override;
  CDiagWindows* GetDiagWindows();

  // Installs the map view once made; null removes it, before it goes.
  // The view's role is answered by it, headless before and after.
  void SetViewWnd(CVornViewWnd* wnd);
  bool HasView() const override { return m_viewHost.HasView(); }
  bool ShowMap(const std::string& mapName, bool baseZoom, bool openEditor) override {
    return m_viewHost.ShowMap(mapName, baseZoom, openEditor);
  }
  void RefreshMap(const std::string& mapName) override { m_viewHost.RefreshMap(mapName); }
  void RedrawMap(bool redrawBuffer) override { m_viewHost.RedrawMap(redrawBuffer); }
  void FlagMapRedrawRegion(int x1, int y1, int x2, int y2, bool progress) override {
    m_viewHost.FlagMapRedrawRegion(x1, y1, x2, y2, progress);
  }
  int GetDisplayMode() override { return m_viewHost.GetDisplayMode(); }
  bool GetActiveMapName(std::string& mapName) override { return m_viewHost.GetActiveMapName(mapName); }
  bool RedrawBufferThreadProc() override { return m_viewHost.RedrawBufferThreadProc(); }
  void EnableDraw(bool enable) override { m_viewHost.EnableDraw(enable); }
  void SetLoadingFlag(bool loading) override { m_viewHost.SetLoadingFlag(loading); }
  bool SetSchemeDM(const std::string& schemeName) override { return m_viewHost.SetSchemeDM(schemeName); }
  void SetWaterTableDisplay(bool salinity, bool inWaterMap) override {
    m_viewHost.SetWaterTableDisplay(salinity, inWaterMap);
  }
  void DrawScrText(const std::string& text) override { m_viewHost.DrawScrText(text); }
  void LocalSettingsLoaded() override { m_viewHost.LocalSettingsLoaded(); }
  bool GetSelArea(std::string& mapName, int& x1, int& x2, int& y1, int& y2) override {
    return m_viewHost.GetSelArea(mapName, x1, x2, y1, y2);
  }
  bool SetSelArea2(const std::string& mapName, int p1, int p2, int p3, int p4) override {
    return m_viewHost.SetSelArea2(mapName, p1, p2, p3, p4);
  }
  int GetBrushRadius() override { return m_viewHost.GetBrushRadius(); }
  void SetBrushRadius(int radius) override { m_viewHost.SetBrushRadius(radius); }
  // The design-map schemes of the view (CDisplayOptions_DM_dlg), modal
  // over the main window on the GUI thread.
  bool DisplayOptionsDM() override;
  int GetMouseMode() override { return m_viewHost.GetMouseMode(); }
  bool SetMouseMode(int mode) override { return m_viewHost.SetMouseMode(mode); }
  bool OnToolsEditActive(const std::string& mapName) override { return m_viewHost.OnToolsEditActive(mapName); }
  bool LoadImageDrape(const SImageDrape& drape) override { return m_viewHost.LoadImageDrape(drape); }
  void ClearImageDrape(bool repaint) override { m_viewHost.ClearImageDrape(repaint); }
  bool IsImageDrapeShown() override { return m_viewHost.IsImageDrapeShown(); }
  // A QWidget laid over the view, sized to it, with the status bar hidden
  // while it is there; null restores the view. GetHWND: the view's QWidget.
  bool SetChildWnd(void* childWnd, uint32_t flags) override;
  void* GetHWND() override;

  // The main window the handles and dialogs belong to (null: none yet).
  void SetMainWindow(QWidget* window) { m_main = window; }
  // The QWidget of the main window, the program's QIcon, and the QFont of a
  // standard font (the settings' font, or the application's font where the
  // settings ask for the system's); all owned by the GUI.
  void* GetMainHWND() override { return m_main.data(); }
  void* GetAppIcon() override;
  void* GetStdFontHandle(const std::string& name) override;
  // The open or save dialog of Qt over the main window, run on the GUI
  // thread (a call from another thread waits for it).
  bool ChooseFile(bool open, const std::string& title, const std::string& initial, const std::string& filter,
                  const std::string& defExt, std::string& chosen) override;
  // The folder browser, the save dialog with its overwrite question, and the
  // combo picker (CSelectVarDlg sized by "ComboSel.Wnd.cx"/"cy"); on the GUI
  // thread like ChooseFile.
  bool ChooseFolder(const std::string& start, std::string& chosen) override;
  bool ChooseSaveAsPath(const std::string& title, const std::string& filter, std::string& chosen) override;
  bool ChooseComboRow(const std::string& title, const std::vector<std::string>& rows, int chosen,
                      int& picked) override;
  // The variable editor (dialogs/ui/VarEditorUi.h) and the list tree
  // editor (dialogs/ui/VarListTree_dlg.h) over the main window; on the GUI
  // thread like ChooseFile, a worker's call waiting for the answer.
  bool VarUI_EditVar(CVar* var, const char* title, CVarList* options) override;
  bool EditVarListTree(CVarList* list, const std::string& title, const SVarListTreeOptions& options) override;
  // The file-format preferences (CFileFormatOptions_dlg), on the GUI thread
  // like ChooseFile.
  bool EditFileFormats(std::unique_ptr<CVar>& formats) override;
  // The material editor (dialogs/ui/ResourceEditors.h), on the GUI thread.
  bool EditMaterial(CMaterial* material) override;
  // The calculation commands' pickers: several rows (CSelectVarDlg,
  // extended selection) and the one-line prompt (CTextEdit_dlg).
  bool SelectRows(const std::string& title, const std::vector<std::string>& rows, const SRowPick& how,
                  std::vector<bool>& selected, int& cx, int& cy) override;
  bool PromptText(const std::string& caption, const std::string& prompt, int width, std::string& text) override;
  // Rebuilds the frame's numbered menus ("climate", "material", "script")
  // and, once the plug-ins are loaded, its extension menus ("extensions").
  void UpdateMenu(const std::string& menu) override;
  // The desktop's browser and document viewer (QDesktopServices).
  bool OpenUrl(const std::string& url) override;
  bool OpenDocument(const std::string& path) override;

  // Display metrics from the window's screen and font: windows are QWidgets,
  // fonts QFonts.
  int GetWndDPI(const void* window) override;
  void* CreateFont(const SStdFontDesc& desc) override;
  void DestroyFont(void* native) override;
  bool GetFontMetrics(const void* window, float& avgCharWidth, int& height) override;
  bool GetSystemFont(SStdFontDesc& desc) override;
  // The windows of the run-time controls (dialogs/ui/CommonCtrlWnd.h); none
  // off the GUI thread.
  std::unique_ptr<ICommonCtrlView> CreateCommonCtrlView(CCommonCtrl& ctrl) override;

  // The Help menu's windows (GuiHostUiHelp.cpp): the guide's pages go to
  // CWthruGuide; the text prompt runs CTextEdit_dlg modally on the GUI
  // thread (a worker waits; none opens while the application shuts down);
  // the update windows are modal, the alert made once and then hidden.
  void ShowWthru(int page) override;
  void InitUpdateManager() override;
  ETextPromptAnswer ShowTextPrompt(STextPrompt& prompt) override;
  void CloseTextPrompts() override;
  bool ShowUpdateManager() override;
  bool ShowUpdateAlert() override;
  // The prompts open now (GUI thread).
  int OpenTextPromptCount() const { return int(m_prompts.size()); }
  // The map utility dialogs behind the calculation commands
  // (GuiHostUiMapUtil.cpp), modal over the main window on the GUI thread.
  bool ResizeMapDialog(int oldWidth, int oldHeight, int& newWidth, int& newHeight) override;
  bool SetVertScaleHFDialog(float& minAlt, float& maxAlt) override;
  bool ClipHeightDialog(float& clipAlt, float& setAlt, int& clipMode) override;
  bool SelectClimateDialog(int& climateIndex) override;

  // The map-layer commands' picker and crop area (app/ui/MapLayerDialogs.h)
  // over the main window, on the GUI thread like ChooseFile.
  // The new-layer dialog, the mask editor and the overlay manager
  // (dialogs/ui), on the GUI thread like ChooseFile.
  bool NewMapLayerDialog(SNewMapLayer& layer) override;
  bool EditMask(CMaskGen* mask) override;
  bool OverlayManager() override;
  // The resource editors (dialogs/ui/ResourceEditors.h).
  bool ClimateManager() override;
  bool EditClimate(CClimate* climate) override;
  bool MaterialManager() override;
  bool ViewImageOverlayDialog(IViewHost::SImageDrape& drape) override;
  bool MapCoordsDialog(const std::string& caption, const std::string& helpPage, int width, int height, int& x1,
                       int& x2, int& y1, int& y2) override;

 private:
  std::vector<QPointer<CTextEdit_dlg>> m_prompts;
  std::unique_ptr<CUpdateAlertDlg> m_updateAlert;
  CVornViewHost m_viewHost;
  QPointer<QWidget> m_viewWnd;
  QPointer<QWidget> m_main;
  std::unique_ptr<CMainFrame> m_frame;
  std::unique_ptr<CVornDoc> m_doc;
  QIcon m_icon;
  QFont m_systemFont;
  std::mutex m_fontsLock;
  std::set<QFont*> m_fonts;
  // Last: goes first, before the frame it hangs on.
  std::unique_ptr<CDiagWindows> m_diag;
};

}  // namespace vorn
