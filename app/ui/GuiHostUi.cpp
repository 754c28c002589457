#include "app/ui/GuiHostUi.h"

#include "view/ui/DesignMapDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QProcess>
#include <QMetaObject>
#include <QStringList>
#include <QThread>

#include "app/VornApp.h"
#include "app/commands/HelpCommands.h"
#include "app/ui/AboutDlg.h"
#include "app/ui/FileFormatOptions_dlg.h"
#include "app/ui/MainFrame.h"
#include "app/ui/RecentFileMenu.h"
#include "app/OpenFile.h"
#include "app/commands/ImportHFWizard.h"
#include "app/ui/UpdateDlgs.h"
#include "app/ui/MapLayerDialogs.h"
#include "core/WindowSettings.h"
#include "view/ViewCommands.h"
#include "view/ui/VornViewWnd.h"
#include "dialogs/ui/SmallControls.h"
#include "dialogs/ui/SmallDialogs.h"
#include "dialogs/ui/MapUtilDialogs.h"
#include "dialogs/ui/MaskEditDlg.h"
#include "dialogs/ui/SetVertScale_HF_dlg.h"
#include "maps/MapList.h"
#include "dialogs/ui/VarEditorUi.h"
#include "dialogs/ui/VarListTree_dlg.h"
#include "dialogs/ui/ResourceEditors.h"
#include "app/ui/DiagWindows.h"
#include "app/ui/ProgressDlgView.h"
#include "dialogs/ui/CommonCtrlWnd.h"
#include "wizard/ui/WizardDlgWnd.h"

namespace vorn {

namespace {

bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Runs a dialog on the GUI thread; a call from another thread waits for it.
template <class Fn>
bool OnGui(Fn&& run) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  if (OnGuiThread())
    run();
  else
    QMetaObject::invokeMethod(app, run, Qt::BlockingQueuedConnection);
  return true;
}

}  // namespace

QString ToQtFileFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString desc = parts[i].trimmed();
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
    }
    if (patterns.isEmpty()) continue;
    // Qt reads the patterns from the last parentheses: a description that
    // shows its patterns already ("All files (*.*)") keeps only them.
    if (desc.endsWith(QLatin1Char(')')) && desc.contains(QLatin1Char('(')))
      entries << desc.left(desc.lastIndexOf(QLatin1Char('('))).trimmed() + QStringLiteral(" (") +
                     patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    else
      entries << desc + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return entries.join(QStringLiteral(";;"));
}

void CGuiHostUi::PumpWhileWaiting() {
  // Only the GUI thread may run its events; another waiting thread just waits.
  if (OnGuiThread()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The application logs the request and keeps the restart's file; the
// windows close on the GUI thread, the main frame with its questions.
static bool QueueForcedClose(bool restart, const std::string& fileName) {
  if (CVornApp* vorn = GetVornApp()) vorn->PrepareForcedClose(restart, fileName);
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  QMetaObject::invokeMethod(
      app, [] { QApplication::closeAllWindows(); }, Qt::QueuedConnection);
  return true;
}

bool CGuiHostUi::ForceRestart(const std::string& fileName) { return QueueForcedClose(true, fileName); }

bool CGuiHostUi::OnAppAbout() {
  return OnGui([this] {
    CVornApp* app = GetVornApp();
    CAboutDlg dlg(app ? app->GetProgramDir() : QCoreApplication::applicationDirPath().toStdString(), m_main.data());
    dlg.exec();
  });
}

bool CGuiHostUi::StartDetached(const std::string& program, const std::vector<std::string>& args) {
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), list);
}

bool CGuiHostUi::CreateDocumentAndView() {
  bool ok = false;
  OnGui([&] {
    m_doc = std::make_unique<CVornDoc>();
    m_frame = std::make_unique<CMainFrame>();
    m_main = m_frame.get();
    // The map view at the frame's centre; it runs the frame's timer share.
    auto* view = new CVornViewWnd(m_frame.get());
    CMainFrame* frame = m_frame.get();
    view->SetTickHook([frame]() { frame->OnViewTick(); });
    view->SetUpdateCheckHook([frame]() { RunStartUpUpdateCheck(); frame->UpdateCheckForUpdatesItem(); });
    m_frame->setCentralWidget(view);
    RegisterViewCommands(m_frame->GetRouter(), view->View(), ChoosePaletteDlg(view));
    RegisterViewWndCommands(m_frame->GetRouter(), view);
    view->SetMenuRunner([frame](QMenu* menu) { RunViewMenu(menu, frame); });
    view->SetStatusSink([frame](int pane, const std::string& text) { frame->SetStatusPaneText(pane, text); });
    view->IntiStatusBar();
    SetViewWnd(view);
    GetDiagWindows()->AttachFrame(*m_frame);
    m_doc->SetFrame(frame);
    CVornDoc* doc = m_doc.get();
    AttachRecentFileMenu(*frame, [doc](const std::string& path) { doc->OnOpenDocument(path); });
    InstallImportHFWizard();
    InstallWizardWindows(frame);
    ok = true;
  });
  return ok;
}

bool CGuiHostUi::ProcessCommandLine() {
  if (!m_doc) return false;
  // QApplication has taken out its own options already.
  QStringList args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  return args.isEmpty() ? m_doc->OnNewDocument() : m_doc->OnOpenDocument(args.first().toStdString());
}

void CGuiHostUi::ShowMainFrame() {
  OnGui([this] {
    if (m_frame) m_frame->show();
    if (m_frame) GetDiagWindows()->InstallProgressWnd(m_frame.get());
  });
}

void CGuiHostUi::DeleteWindowObjects() {
  OnGui([this] {
    m_diag.reset();
    SetViewWnd(nullptr);
    if (m_frame) m_frame->GetRouter().ClearOwner(ECmdOwner::kView);
    m_main = nullptr;
    if (m_doc) m_doc->SetFrame(nullptr);
    SetImportHFWizard(nullptr);
    UninstallWizardWindows();
    m_frame.reset();
    m_doc.reset();
  });
}

bool CGuiHostUi::GetSystemFont(SStdFontDesc& desc) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  const QFont font = QApplication::font();
  const QFontMetrics fm(font);
  desc.family = font.family().toStdString();
  desc.height = fm.height();
  desc.width = fm.averageCharWidth();
  desc.weight = font.weight();
  desc.italic = font.italic();
  return true;
}

bool CGuiHostUi::ForceShutdown() { return QueueForcedClose(false, {}); }

void CGuiHostUi::InfoBeep() {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

void* CGuiHostUi::GetAppIcon() {
  if (m_icon.isNull()) m_icon = QApplication::windowIcon();
  return &m_icon;
}

void* CGuiHostUi::GetStdFontHandle(const std::string& name) {
  CVornApp* app = GetVornApp();
  const CStdFont* font = app ? app->GetStdFont(name.c_str()) : nullptr;
  if (font && font->Native()) return font->Native();
  m_systemFont = QApplication::font();
  return &m_systemFont;
}

bool CGuiHostUi::ChooseFile(bool open, const std::string& title, const std::string& initial, const std::string& filter,
                            const std::string& defExt, std::string& chosen) {
  chosen.clear();
  OnGui([&] {
    QFileDialog dialog(m_main.data(), QString::fromStdString(title), QString::fromStdString(initial),
                       ToQtFileFilter(filter));
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!defExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(defExt));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().first().toStdString();
  });
  return !chosen.empty();
}

void CGuiHostUi::SetViewWnd(CVornViewWnd* wnd) {
  m_viewWnd = wnd;
  m_viewHost.SetView(wnd ? wnd->View() : nullptr);
}

void* CGuiHostUi::GetHWND() { return m_viewHost.HasView() ? m_viewWnd.data() : nullptr; }

bool CGuiHostUi::SetChildWnd(void* childWnd, uint32_t flags) {
  if (!m_viewHost.SetChildWnd(childWnd, flags)) return false;
  OnGui([this, childWnd] {
    if (m_frame && m_frame->statusBar()) m_frame->statusBar()->setVisible(childWnd == nullptr);
    auto* child = static_cast<QWidget*>(childWnd);
    if (child && m_viewWnd) {
      if (child->parentWidget() != m_viewWnd) child->setParent(m_viewWnd);
      child->setGeometry(m_viewWnd->rect());
      child->show();
      child->raise();
    }
  });
  return true;
}
bool CGuiHostUi::ChooseFolder(const std::string& start, std::string& chosen) {
  bool ok = false;
  OnGui([&] {
    std::string buffer(4096, '\0');
    ok = BrowseForFolder(m_main.data(), start.c_str(), buffer.data(), int(buffer.size()));
    if (ok) chosen = buffer.c_str();
  });
  return ok;
}

bool CGuiHostUi::ChooseSaveAsPath(const std::string& title, const std::string& filter, std::string& chosen) {
  bool ok = false;
  OnGui([&] {
    QFileDialog dialog(m_main.data(), QString::fromStdString(title), QString(), ToQtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      chosen = dialog.selectedFiles().first().toStdString();
      ok = true;
    }
  });
  return ok;
}

bool CGuiHostUi::ChooseComboRow(const std::string& title, const std::vector<std::string>& rows, int chosen,
                                int& picked) {
  bool ok = false;
  OnGui([&] { ok = PickOneRow(m_main.data(), title, rows, chosen, "ComboSel.Wnd.cx", "ComboSel.Wnd.cy", picked); });
  return ok;
}

void CGuiHostUi::UpdateMenu(const std::string& menu) {
  if (menu == "extensions") {
    OnGui([this] {
      if (m_frame) m_frame->UpdateExtensionMenu();
    });
    return;
  }
  ENumberedMenu which;
  if (!NumberedMenuFromKey(menu, which)) return;
  OnGui([&] {
    if (!m_frame) return;
    switch (which) {
      case ENumberedMenu::kClimates: m_frame->OnUpdateClimateMenu(); break;
      case ENumberedMenu::kMaterials: m_frame->OnUpdateMaterialMenu(); break;
      case ENumberedMenu::kScripts: m_frame->OnUpdateScriptMenu(); break;
    }
  });
}

bool CGuiHostUi::OpenUrl(const std::string& url) {
  bool ok = false;
  OnGui([&] { ok = QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode)); });
  return ok;
}

bool CGuiHostUi::OpenDocument(const std::string& path) {
  bool ok = false;
  OnGui([&] { ok = QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))); });
  return ok;
}

int CGuiHostUi::GetWndDPI(const void* window) {
  const auto* w = static_cast<const QWidget*>(window);
  if (w) return w->logicalDpiX();
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 96;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? int(screen->logicalDotsPerInchX() + 0.5) : 96;
}

void* CGuiHostUi::CreateFont(const SStdFontDesc& desc) {
  auto* font = new QFont(QString::fromStdString(desc.family));
  if (desc.height > 0) font->setPixelSize(desc.height);
  font->setWeight(QFont::Weight(std::clamp(desc.weight, 100, 900)));
  font->setItalic(desc.italic);
  std::lock_guard lock(m_fontsLock);
  m_fonts.insert(font);
  return font;
}

void CGuiHostUi::DestroyFont(void* native) {
  std::lock_guard lock(m_fontsLock);
  if (m_fonts.erase(static_cast<QFont*>(native))) delete static_cast<QFont*>(native);
}

CGuiHostUi::CGuiHostUi() = default;

CGuiHostUi::~CGuiHostUi() {
  for (QFont* f : m_fonts) delete f;
}

bool CGuiHostUi::GetFontMetrics(const void* window, float& avgCharWidth, int& height) {
  const auto* w = static_cast<const QWidget*>(window);
  const QFont font = w ? w->font() : QApplication::font();
  const QFontMetricsF fm(font);
  avgCharWidth = float(fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0);
  height = int(fm.height() + 0.5);
  return avgCharWidth > 0 && height > 0;
}

bool CGuiHostUi::VarUI_EditVar(CVar* var, const char* title, CVarList* options) {
  bool ok = false;
  OnGui([&] { ok = EditVarWithGui(m_main.data(), var, title, options); });
  return ok;
}

bool CGuiHostUi::EditVarListTree(CVarList* list, const std::string& title, const SVarListTreeOptions& options) {
  bool ok = false;
  OnGui([&] { ok = RunVarListTree(m_main.data(), list, title, options); });
  return ok;
}

bool CGuiHostUi::EditMaterial(CMaterial* material) {
  bool ok = false;
  OnGui([&] { ok = RunMaterialEditor(m_main.data(), material); });
  return ok;
}

bool CGuiHostUi::EditFileFormats(std::unique_ptr<CVar>& formats) {
  formats.reset();
  OnGui([&] {
    CFileFormatOptions_dlg dlg(m_main.data());
    if (dlg.exec() == QDialog::Accepted) formats = dlg.TakeFormats();
  });
  return formats != nullptr;
}


CDiagWindows* CGuiHostUi::GetDiagWindows() {
  if (!m_diag) {
    CVornApp* app = GetVornApp();
    m_diag = std::make_unique<CDiagWindows>(app ? &app->GetEventLog() : nullptr);
  }
  return m_diag.get();
}

void CGuiHostUi::CreateLogWindow() {
  OnGui([this] { GetDiagWindows(); });
}

void CGuiHostUi::CreateDiagnosticWindows() {
  OnGui([this] { GetDiagWindows()->CreateWindows(m_main.data()); });
}

std::unique_ptr<IProgressDlgView> CGuiHostUi::CreateProgressDlgView(CCalcProgress_dlg& dlg) {
  return std::make_unique<CProgressDlgView>(dlg, m_main.data());
}
std::unique_ptr<ICommonCtrlView> CGuiHostUi::CreateCommonCtrlView(CCommonCtrl& ctrl) { return CreateCommonCtrlWnd(ctrl); }

bool CGuiHostUi::SelectRows(const std::string& title, const std::vector<std::string>& rows, const SRowPick& how,
                            std::vector<bool>& selected, int& cx, int& cy) {
  bool ok = false;
  OnGui([&] { ok = PickRows(m_main.data(), title, rows, how.multiple, how.sorted, selected, cx, cy); });
  return ok;
}

bool CGuiHostUi::PromptText(const std::string& caption, const std::string& prompt, int width, std::string& text) {
  bool ok = false;
  OnGui([&] {
    CTextEdit_dlg dlg(m_main.data());
    dlg.m_caption = caption;
    dlg.m_note = prompt;
    dlg.m_width = width;
    dlg.m_text = text;
    ok = dlg.exec() == 1;
    if (ok) text = dlg.m_text;
  });
  return ok;
}

bool CGuiHostUi::MapCoordsDialog(const std::string& caption, const std::string& helpPage, int width, int height,
                                 int& x1, int& x2, int& y1, int& y2) {
  bool ok = false;
  OnGui([&] { ok = RunMapCoordsDialog(m_main.data(), caption, helpPage, width, height, x1, x2, y1, y2); });
  return ok;
}

// ---- The map utility dialogs of the calculation commands ----

bool CGuiHostUi::ResizeMapDialog(int oldWidth, int oldHeight, int& newWidth, int& newHeight) {
  bool ok = false;
  OnGui([&] {
    CResizeMap_dlg dlg(m_main.data());
    dlg.m_values.oldWidth = oldWidth;
    dlg.m_values.oldHeight = oldHeight;
    dlg.m_values.newWidth = unsigned(std::max(0, newWidth));
    dlg.m_values.newHeight = unsigned(std::max(0, newHeight));
    if (dlg.exec() != 1) return;
    newWidth = int(std::min<unsigned>(dlg.m_values.newWidth, 0x7FFFFFFF));
    newHeight = int(std::min<unsigned>(dlg.m_values.newHeight, 0x7FFFFFFF));
    ok = true;
  });
  return ok;
}

bool CGuiHostUi::SetVertScaleHFDialog(float& minAlt, float& maxAlt) {
  bool ok = false;
  OnGui([&] {
    CMapWrap* hf = nullptr;
    GetMap("HF", &hf);
    CSetVertScale_HF_dlg dlg(m_main.data());
    if (!dlg.AttachHF(hf) || dlg.exec() != 1) return;
    minAlt = dlg.m_minAlt;
    maxAlt = dlg.m_maxAlt;
    ok = true;
  });
  return ok;
}

bool CGuiHostUi::ClipHeightDialog(float& clipAlt, float& setAlt, int& clipMode) {
  bool ok = false;
  OnGui([&] {
    CClipHeight_dlg dlg(m_main.data());
    dlg.m_values = {clipAlt, setAlt, clipMode};
    if (dlg.exec() != 1) return;
    clipAlt = dlg.m_values.clipAlt;
    setAlt = dlg.m_values.setAlt;
    clipMode = dlg.m_values.clipMode;
    ok = true;
  });
  return ok;
}

bool CGuiHostUi::SelectClimateDialog(int& climateIndex) {
  bool ok = false;
  OnGui([&] {
    CSelectClimate_dlg dlg(m_main.data());
    dlg.m_index = climateIndex;
    if (dlg.exec() != 1) return;
    climateIndex = dlg.m_index;
    ok = true;
  });
  return ok;
}

bool CGuiHostUi::NewMapLayerDialog(SNewMapLayer& layer) {
  bool ok = false;
  OnGui([&] {
    SNewLayer values;
    values.name = layer.name;
    values.width = unsigned(std::max(0, layer.width));
    values.height = unsigned(std::max(0, layer.height));
    if (layer.mapType) values.mapType = layer.mapType;
    values.mosaic = layer.mosaic;
    if (layer.tileSize > 0) values.tileSize = unsigned(layer.tileSize);
    values.format = layer.fileExt;
    if (!RunNewMapLayerDialog(m_main.data(), values)) return;
    layer.name = values.name;
    layer.mapType = values.mapType;
    layer.width = int(std::min<unsigned>(values.width, 0x7FFFFFFF));
    layer.height = int(std::min<unsigned>(values.height, 0x7FFFFFFF));
    layer.mosaic = values.mosaic;
    layer.tileSize = int(std::min<unsigned>(values.tileSize, 0x7FFFFFFF));
    layer.fileExt = values.format;
    ok = true;
  });
  return ok;
}

bool CGuiHostUi::EditMask(CMaskGen* mask) {
  bool ok = false;
  OnGui([&] { ok = RunMaskEditor(m_main.data(), mask); });
  return ok;
}

bool CGuiHostUi::OverlayManager() {
  bool ok = false;
  OnGui([&] { ok = RunOverlayManager(m_main.data()); });
  return ok;
}

bool CGuiHostUi::ClimateManager() {
  bool ok = false;
  OnGui([&] { ok = RunClimateManager(m_main.data()); });
  return ok;
}

bool CGuiHostUi::EditClimate(CClimate* climate) {
  bool ok = false;
  OnGui([&] { ok = RunClimateEditor(m_main.data(), climate); });
  return ok;
}

bool CGuiHostUi::MaterialManager() {
  bool ok = false;
  OnGui([&] { ok = RunMaterialManager(m_main.data()); });
  return ok;
}

bool CGuiHostUi::ViewImageOverlayDialog(IViewHost::SImageDrape& drape) {
  bool ok = false;
  OnGui([&] {
    // The view's current options; the source comes from the dialog's presets.
    SDrapeSettings values;
    values.transparency = drape.transparency;
    values.transColFlag = drape.bgndKeyOn;
    values.transCol = drape.bgndKey;
    values.foreTransColFlag = drape.foreKeyOn;
    values.foreTransCol = drape.foreKey;
    values.blinkFlag = drape.blink;
    values.blinkDelay = unsigned(std::max(0, drape.blinkPeriodMs));
    if (RunImageDrapeDialog(m_main.data(), values) != 1) return;
    drape = ToImageDrape(values);
    ok = true;
  });
  return ok;
}

bool CGuiHostUi::DisplayOptionsDM() {
  bool ok = false;
  OnGui([&] {
    std::shared_ptr<CVornView> view = m_viewHost.GetView();
    if (!view) return;
    CDisplayOptions_DM_dlg dlg(m_main.data());
    dlg.AttachView(view.get());
    ok = dlg.exec() == QDialog::Accepted;
  });
  return ok;
}

}  // namespace vorn
