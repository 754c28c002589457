#include "app/ui/VornGuiApp.h"
#include "app/commands/CommandDialogs.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeWidget>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/ui/ExtManager_dlg.h"
#include "app/ui/FileFormatOptions_dlg.h"
#include "app/ui/GuiHostUi.h"
#include "app/ui/DiagWindows.h"
#include "app/ui/GuiMessageBox.h"
#include "app/ui/MainFrame.h"
#include "app/commands/CalcCommands.h"
#include "calc/derived/MaskGen.h"
#include "core/settings/SettingsTree.h"
#include "app/ui/UpdateDlgs.h"
#include "app/ui/ScriptManager_dlg.h"
#include "app/ui/PluginCommandsUi.h"
#include "view/ui/DesignMapDialogs.h"
#include "view/ViewCommands.h"
#include "view/ui/VornViewWnd.h"
#include "dialogs/ui/SmallDialogs.h"
#include "dialogs/ui/MapUtilDialogs.h"
#include "dialogs/ui/ResourceEditors.h"
#include "core/BufferWrap.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/settings/SettingsTree.h"
#include "core/VarList.h"
#include "core/commonctrl/CommonCtrl.h"
#include "extensions/registry/QevFunc.h"
#include "extensions/registry/Registry.h"
#include "platform/QuitSignals.h"
#include "wizard/ui/WizardDerivedDlgs.h"
#include "wizard/ui/WizardDlgWnd.h"
#include "wizard/ui/WizardStartDlgs.h"

namespace vorn {

namespace {

// The event handlers' boundary: an exception that leaves a handler is
// reported and ends there; when the user chose to end the program over it
// (a plug-in function that threw, answered No) the exit is orderly.
class CVornQApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      ReportError("CVornApp::notify error:\r\n - exception thrown by an event handler");
      if (TakeUserExitRequest()) {
        if (CVornApp* app = GetVornApp()) app->ForceShutdown();
      }
      return false;
    }
  }
};

// A run-time dialog with one control of each kind, modeless over the frame;
// it goes with the frame.
void ShowCommonCtrlSample(QWidget* parent) {
  auto* var = new CVar;
  var->Create(VarID_ComUI_Dialog, "Sample");
  auto* dlg = var->As<CCommonCtrl_Dlg>();
  QObject::connect(parent, &QObject::destroyed, [var]() { delete var; });
  dlg->SetText("Run-time controls");
  dlg->SetParentWnd(parent);
  dlg->SetPos(-1, -1, 260, 206);
  CVarList& ctrls = *dlg->GetCtrls();
  auto add = [&](VarTypeID type, const char* name, const char* text, int y, int cx, int cy) {
    CVar* item = nullptr;
    ctrls.Create(type, name, &item);
    CCommonCtrl* ctrl = CommonCtrlOf(item);
    if (text) ctrl->SetText(text);
    ctrl->SetPos(14, y, cx, cy);
    return ctrl;
  };
  add(VarID_ComUI_Static, "Label", "Steps of the calculation queue:", 12, 232, 20);
  static_cast<CCommonCtrl_Check*>(add(VarID_ComUI_Check, "Erosion", "Erode the heightfield", 40, 232, 22))->SetCheck(true);
  auto* combo = static_cast<CCommonCtrl_Combo*>(add(VarID_ComUI_Combo, "Map", nullptr, 72, 232, 26));
  for (const char* map : {"Heightfield", "Water map", "Design map"}) {
    CVar* item = nullptr;
    if (combo->GetStrings()->Create(VarID_string, nullptr, &item)) item->Set(std::string(map));
  }
  combo->SetCurSel(1);
  add(VarID_ComUI_Edit, "Name", "Ridge and valley", 108, 232, 26);
  add(VarID_ComUI_Button, "Apply", "Apply", 152, 100, 30);
  dlg->ShowUI();
}

// The mesh viewer over a small lit hill, fed and opened through its
// registered functions as a script feeds it.
void ShowMeshViewerSample() {
  constexpr int n = 24;
  CVar vertices, faces, meshArgs, cameraArgs;
  vertices.Create(VarID_buffer, "Vertices");
  faces.Create(VarID_buffer, "Faces");
  auto* v = vertices.As<CBufferWrap>();
  auto* f = faces.As<CBufferWrap>();
  if (!v || !f || !v->InitByType(n * n, VarID_vector3f) || !f->Init((n - 1) * (n - 1) * 2, 12)) return;
  auto* xyz = static_cast<float*>(v->GetPtr());
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float dx = x - n / 2.0f, dy = y - n / 2.0f;
      *xyz++ = dx;
      *xyz++ = dy;
      *xyz++ = 7.0f * std::exp(-(dx * dx + dy * dy) / 40.0f);
    }
  auto* idx = static_cast<uint32_t*>(f->GetPtr());
  for (uint32_t y = 0; y + 1 < n; ++y)
    for (uint32_t x = 0; x + 1 < n; ++x) {
      const uint32_t i = y * n + x;
      for (uint32_t k : {i, i + 1, i + n + 1, i, i + n + 1, i + n}) *idx++ = k;
    }
  meshArgs.Create(VarID_varlist, "Args");
  CVar* no = nullptr;
  for (auto [name, h] : {std::pair{"hVertBuffer", &vertices}, {"hFaceBuffer", &faces}, {"hNormBuffer", no}}) {
    CVar* item = nullptr;
    if (meshArgs.As<CVarList>()->Create(VarID_hvar, name, &item)) *static_cast<CVar**>(item->GetDataPtr()) = h;
  }
  cameraArgs.Create(VarID_varlist, "Args");
  const float l = n / 1.3f;
  for (auto [name, value] : {std::pair{"x", 0.0f}, {"y", -l}, {"z", l}, {"AzimDeg", 0.0f}, {"ElevDeg", -50.0f}}) {
    CVar* item = nullptr;
    if (cameraArgs.As<CVarList>()->Create(VarID_float, name, &item)) item->Set(value);
  }
  CQevRegistry::CallByName("Corvale.LoadMesh", &meshArgs);
  CQevRegistry::CallByName("Corvale.CalcNormals", nullptr);
  CQevRegistry::CallByName("Corvale.SetCameraPos", &cameraArgs);
  CQevRegistry::CallByName("Corvale.ShowWnd", nullptr);
}

// The calculation commands' windows as the commands open them: the
// Operations menu, the smoothing settings, the mask picker (with sample
// masks when none are installed).
void ShowCalcCommandForScreenshot(const std::string& name, CMainFrame& frame) {
  if (name == "OperationsMenu") {
    if (QMenu* operations = frame.GetTopMenu(3)) frame.menuBar()->setActiveAction(operations->menuAction());
  } else if (name == "FilterSettings") {
    frame.RunCommand(ID_CALC_HF_GRADFILTER);
  } else if (name == "SelectMasks") {
    if (CSettingsTree* tree = GetSettingsTree()) {
      CSettingsTree::CLock lock(*tree);
      CVarList* masks = tree->GetList("Masks", true);
      if (masks && masks->GetCount() == 0)
        for (const char* sample : {"Cliffs.mask", "Beaches.mask", "Alpine meadows.mask", "Scree.mask"}) {
          CVar* var = nullptr;
          if (masks->Create(VarID_MaskGen, nullptr, &var) && var->As<CMaskGen>()) var->As<CMaskGen>()->m_Name = sample;
        }
    }
    frame.RunCommand(ID_CALC_MASKGEN);
  }
}

// The shared dialogs with sample contents, for the screenshot script.
void ShowDialogForScreenshot(const std::string& name, QWidget* parent) {
  if (name == "TextEdit") {
    CTextEdit_dlg dlg(parent);
    dlg.m_caption = "Rename map";
    dlg.m_text = "Heightfield copy";
    dlg.exec();
  } else if (name == "SelectVar") {
    CSelectVarDlg dlg(parent);
    dlg.m_title = "Select maps";
    dlg.m_multiple = true;
    for (const char* item : {"Heightfield", "Water map", "Design map", "Texture map", "Flow map"})
      dlg.AddItem(item, std::string(item) == "Water map");
    dlg.m_width = 260;
    dlg.m_height = 240;
    dlg.exec();
  } else if (name == "MapCoords") {
    CMapCoords_dlg dlg(parent);
    dlg.m_coords = {16, 32, 255, 511, 512, 512};
    dlg.exec();
  } else if (name == "About") {
    CHostUiCall().Shell().OnAppAbout();
  } else if (name == "OperationsMenu" || name == "FilterSettings" || name == "SelectMasks") {
    if (auto* frame = qobject_cast<CMainFrame*>(parent)) ShowCalcCommandForScreenshot(name, *frame);
  } else if (name == "CommonCtrl") {
    ShowCommonCtrlSample(parent);
  } else if (name == "VarListTree") {
    CVornApp* app = GetVornApp();
    CVarList* branch = app ? app->Settings().GetList("Local", false) : nullptr;
    SVarListTreeOptions options;
    options.expandLists = true;
    CHostUiCall().Dialogs().EditVarListTree(branch, "Local settings", options);
  } else if (name == "FileFormats") {
    // A format of the heightfield's list selected, as after a click on it.
    CFileFormatOptions_dlg dlg(parent);
    QTimer::singleShot(0, &dlg, [&dlg]() {
      dlg.Tree()->expandAll();
      QTreeWidgetItem* list = dlg.FindItem({QStringLiteral("Project maps"), QStringLiteral("Heightfield")});
      if (list && list->childCount() > 0) dlg.Tree()->setCurrentItem(list->child(0));
    });
    dlg.exec();
  } else if (name == "LayerPick") {
    std::vector<bool> selected{true, true, false, true};
    int cx = 240, cy = 220;
    SRowPick how;
    how.multiple = true;
    CCommandDialogsCall()->SelectRows("Select layers to save",
                                       {"Heightfield", "Design map*", "Water map", "Texture map*"}, how, selected,
                                       cx, cy);
  } else if (name == "CropMapLayer") {
    int x1 = 64, x2 = 447, y1 = 32, y2 = 287;
    CCommandDialogsCall()->MapCoordsDialog("Crop map layer", "https://vorn.example.org/guide/cropping.html", 512,
                                            512, x1, x2, y1, y2);
  } else if (name == "ScriptManager" || name == "ClimatesMenu") {
    ShowResourcesForScreenshot(name, parent);
  } else if (name == "ExtManager") {
    CExtManager_dlg dlg(parent);
    dlg.exec();
  } else if (name == "KarrowPopup") {
    // Every exporter, as with all the Karrow plug-ins installed.
    const std::vector<SKarrowExporter> all(std::begin(kKarrowExporters), std::end(kKarrowExporters));
    const QPoint at = parent->mapToGlobal(QPoint(120, 80));
    ShowKarrowPopup(parent, all, &at);
  } else if (name == "MeshViewer") {
    ShowMeshViewerSample();
  } else if (ShowMapUtilDialogForScreenshot(name, parent)) {
  } else if (ShowWizardForScreenshot(name, parent)) {
  } else if (ShowDerivedWizardForScreenshot(name, parent)) {
  } else if (ShowStartWizardForScreenshot(name, parent)) {
  } else if (ShowResourceEditorForScreenshot(name, parent)) {
  } else if (ShowBrushDialogForScreenshot(name, parent)) {
  } else {
    if (!ShowDiagWindowForScreenshot(name, parent)) ShowHelpWindowForScreenshot(name, parent);
  }
}

}  // namespace

std::unique_ptr<QApplication> CreateVornQApplication(int& argc, char** argv) {
  return std::make_unique<CVornQApplication>(argc, argv);
}

int RunVornGui(int& argc, char** argv, const SVornRunOptions& options) {
  CVornApp app(options.folders);
  std::unique_ptr<QApplication> ownQApp;
  if (!QApplication::instance()) ownQApp = CreateVornQApplication(argc, argv);
  // Qt took the locale from the environment; numbers are read and written
  // in the C locale everywhere in Vorn.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("Vorn"));
  QApplication::setOrganizationName(QStringLiteral("Quillworks"));
  QApplication::setWindowIcon(CMainFrame::AppIcon());
  InstallGuiMessageBoxHook();
  CGuiHostUi hostUi;
  InstallGuiHostUi(&hostUi);
  InstallResourceEditors();
  app.Log().SetInteractive(1);
  // SIGTERM and SIGINT end the program as closing its window does, without
  // questions; the signal's byte arrives here through the event loop.
  std::unique_ptr<QSocketNotifier> quitSignal;
  CMainFrame* mainFrame = nullptr;
  if (CQuitSignals::Install()) {
    quitSignal = std::make_unique<QSocketNotifier>(CQuitSignals::ReadFd(), QSocketNotifier::Read);
    QObject::connect(quitSignal.get(), &QSocketNotifier::activated, [&app, &quitSignal, &mainFrame]() {
      quitSignal->setEnabled(false);
      app.WriteLogStr(StrFormat("Signal %d received: closing", CQuitSignals::Take()));
      app.Log().SetInteractive(0);
      // No questions and no save: the frame's close skips them.
      if (mainFrame) mainFrame->CloseWithoutQuestions();
      QApplication::closeAllWindows();
      QApplication::quit();
    });
  }
  auto endSignals = [&quitSignal]() {
    quitSignal.reset();
    CQuitSignals::Uninstall();
  };
  // The start-up makes and shows the main frame (through the window steps
  // installed above).
  const bool started = app.InitInstance(true);
  CMainFrame* frame = hostUi.AppWindows().GetMainFrame();
  int rc = 1;
  if (started && frame) {
    mainFrame = frame;
    if (options.onShown) options.onShown(*frame);
    // The screenshot script names a dialog to open over the fresh window.
    if (const char* dialog = std::getenv("VORN_SCREENSHOT_DIALOG"))
      QTimer::singleShot(300, frame, [frame, name = std::string(dialog)]() { ShowDialogForScreenshot(name, frame); });
    if (options.quitAfterMs >= 0) QTimer::singleShot(options.quitAfterMs, frame, [frame]() { frame->close(); });
    rc = QApplication::exec();
    mainFrame = nullptr;
    app.WriteLogStr("Main window closed");
  }
  // No box may wait on the GUI thread from here on.
  app.Log().SetInteractive(0);
  RemoveGuiMessageBoxHook();
  RemoveResourceEditors();
  // A failed start-up ends here too: the shutdown copes with what is missing.
  app.ExitInstance();
  endSignals();
  InstallGuiHostUi(nullptr);
  return rc;
}

}  // namespace vorn
