/*
 * Builds the document, frame and map view, joins them together and takes them down again. Most
 * steps run through OnGui and work on the shared m_rooms, where the frame is owned by one pointer
 * and also watched through main. CreateDocumentAndView has to come before the steps that use the
 * frame or the document; several of those test for a missing one and then do nothing or return
 * false. DeleteWindowObjects undoes the links in an order that leaves nobody with a pointer to a
 * dead window.
 */
#include "app/ui/GuiAppWindows.h"

#include <QProcess>
#include <QStringList>

#include "app/OpenFile.h"
#include "app/VornApp.h"
#include "app/commands/HelpCommands.h"
#include "app/commands/ImportHFWizard.h"
#include "app/commands/NumberedMenus.h"
#include "app/ui/DiagWindows.h"
#include "app/ui/GuiViewHost.h"
#include "app/ui/MainFrame.h"
#include "app/ui/RecentFileMenu.h"
#include "app/ui/UpdateDlgs.h"
#include "app/ui/VornDoc.h"
#include "view/ViewCommands.h"
#include "view/ui/DesignMapDialogs.h"
#include "view/ui/VornViewWnd.h"
#include "wizard/ui/WizardDlgWnd.h"

namespace vorn {

CGuiAppWindows::CGuiAppWindows(SGuiRooms& rooms, CGuiViewHost& view) : m_rooms(rooms), m_view(view) {}
CGuiAppWindows::~CGuiAppWindows() = default;

void CGuiAppWindows::CreateLogWindow() {
  OnGui([this] { m_rooms.Diag(); });
}

bool CGuiAppWindows::CreateDocumentAndView() {
  // Set to true only as the last step on the GUI thread, so it stays false if that work does not
  // run to its end.
  bool ok = false;
  OnGui([&] {
    m_rooms.doc = std::make_unique<CVornDoc>();
    m_rooms.frame = std::make_unique<CMainFrame>();
    m_rooms.main = m_rooms.frame.get();
    // The map view at the frame's centre; it runs the frame's timer share.
    auto* view = new CVornViewWnd(m_rooms.frame.get());
    CMainFrame* frame = m_rooms.frame.get();
    // The hooks keep a bare frame pointer. That holds because the view is a child of the frame and
    // does not outlive it.
    view->SetTickHook([frame]() { frame->OnViewTick(); });
    view->SetUpdateCheckHook([frame]() {
      RunStartUpUpdateCheck();
      frame->UpdateCheckForUpdatesItem();
    });
    m_rooms.frame->setCentralWidget(view);
    RegisterViewCommands(m_rooms.frame->GetRouter(), view->View(), ChoosePaletteDlg(view));
    RegisterViewWndCommands(m_rooms.frame->GetRouter(), view);
    view->SetMenuRunner([frame](QMenu* menu) { RunViewMenu(menu, frame); });
    view->SetStatusSink([frame](int pane, const std::string& text) { frame->SetStatusPaneText(pane, text); });
    view->IntiStatusBar();
    m_view.SetViewWnd(view);
    m_rooms.Diag()->AttachFrame(*m_rooms.frame);
    m_rooms.doc->SetFrame(frame);
    CVornDoc* doc = m_rooms.doc.get();
    AttachRecentFileMenu(*frame, [doc](const std::string& path) { doc->OnOpenDocument(path); });
    InstallImportHFWizard();
    InstallWizardWindows(frame);
    ok = true;
  });
  return ok;
}

void CGuiAppWindows::CreateDiagnosticWindows() {
  OnGui([this] { m_rooms.Diag()->CreateWindows(m_rooms.main.data()); });
}

bool CGuiAppWindows::ProcessCommandLine() {
  if (!m_rooms.doc) return false;
  // QApplication has taken out its own options already.
  QStringList args = QCoreApplication::arguments();
  // The first argument is the program itself. Of the rest only the first is used, as the path to
  // open: with "a b" after the program name, a is opened and b is ignored. With none left, a new
  // document is started.
  if (!args.isEmpty()) args.removeFirst();
  return args.isEmpty() ? m_rooms.doc->OnNewDocument() : m_rooms.doc->OnOpenDocument(args.first().toStdString());
}

void CGuiAppWindows::ShowMainFrame() {
  OnGui([this] {
    if (m_rooms.frame) m_rooms.frame->show();
    if (m_rooms.frame) m_rooms.Diag()->InstallProgressWnd(m_rooms.frame.get());
  });
}

void CGuiAppWindows::InitUpdateManager() {
  // Called from another thread, this returns without doing anything; the work is not passed on to
  // the GUI thread.
  if (!OnGuiThread()) return;
  if (CMainFrame* frame = m_rooms.frame.get()) frame->UpdateCheckForUpdatesItem();
}

void CGuiAppWindows::UpdateMenu(const std::string& menu) {
  if (menu == "extensions") {
    OnGui([this] {
      if (m_rooms.frame) m_rooms.frame->UpdateExtensionMenu();
    });
    return;
  }
  ENumberedMenu which;
  // An unknown key is ignored. The variable has no value until this call succeeds, so it must not
  // be read before.
  if (!NumberedMenuFromKey(menu, which)) return;
  OnGui([&] {
    if (!m_rooms.frame) return;
    switch (which) {
      case ENumberedMenu::kClimates: m_rooms.frame->OnUpdateClimateMenu(); break;
      case ENumberedMenu::kMaterials: m_rooms.frame->OnUpdateMaterialMenu(); break;
      case ENumberedMenu::kScripts: m_rooms.frame->OnUpdateScriptMenu(); break;
    }
  });
}

void CGuiAppWindows::DeleteWindowObjects() {
  // The diagnostic windows go first, as some are children of the frame and the progress window
  // must be taken off the project. The view host, the router and the document then let go of the
  // view and the frame, because frame.reset() destroys both: the view is the frame's central
  // widget. The document goes last.
  OnGui([this] {
    m_rooms.diag.reset();
    m_view.SetViewWnd(nullptr);
    if (m_rooms.frame) m_rooms.frame->GetRouter().ClearOwner(ECmdOwner::kView);
    m_rooms.main = nullptr;
    if (m_rooms.doc) m_rooms.doc->SetFrame(nullptr);
    SetImportHFWizard(nullptr);
    UninstallWizardWindows();
    m_rooms.frame.reset();
    m_rooms.doc.reset();
  });
}

bool CGuiAppWindows::StartDetached(const std::string& program, const std::vector<std::string>& args) {
  QStringList list;
  // Each argument stays a separate list element, so one with spaces needs no quoting.
  for (const std::string& a : args) list << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), list);
}

bool CGuiAppWindows::ShowUpdateManager() {
  CVornApp* app = GetVornApp();
  if (!app || !OnGuiThread()) return false;
  CUpdateManagerDlg dlg(app->GetUpdateManager(), m_rooms.main.data());
  dlg.exec();
  // True means the dialog was shown, however the user closed it.
  return true;
}

bool CGuiAppWindows::ShowUpdateAlert() {
  CVornApp* app = GetVornApp();
  if (!app || !OnGuiThread()) return false;
  // Made on first use and kept for later alerts, unlike the update manager, which is built anew
  // for each call.
  if (!m_updateAlert) m_updateAlert = std::make_unique<CUpdateAlertDlg>(app->GetUpdateManager());
  return m_updateAlert->ShowAlert();
}

}  // namespace vorn
