// The wizards as the screenshot script shows them: the open-project wizard,
// and the export wizard on its first page and on its mosaic page.
#include <QTimer>

#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "wizard/ui/WizardDlgWnd.h"
#include "wizard/ui/WizardPaneDlgs.h"

namespace vorn {

bool ShowWizardForScreenshot(const std::string& name, QWidget* parent) {
  if (name != "WizardOpen" && name != "WizardExport" && name != "WizardExportMosaic") return false;
  InstallWizardWindows(parent);
  CWizardDlg wizard;
  if (name == "WizardOpen") {
    wizard.m_progName = "OpenProjectWizard";
    wizard.SetFirstPane(kPaneOpen);
    CWizardDlgWnd wnd(wizard, parent);
    wnd.exec();
    return true;
  }
  // A sample heightfield when the project has none.
  CMapWrap* hf = nullptr;
  if (!GetOrCreateMap("HF", &hf) || !hf) return true;
  if (!hf->IsInit()) hf->InitMap(2048, 1024, MAPTYPE_HF, 10.0f, false);
  wizard.m_progName = "ExportWizard";
  wizard.SetFirstPane(kPaneExport);
  auto* pane = dynamic_cast<CWizardPane_Export*>(wizard.GetPane(0));
  if (!pane) return true;
  pane->SetSourceMap(hf);
  pane->m_fileName = "/home/user/Vorn/maps/canyon";
  pane->m_mosaic = name == "WizardExportMosaic";
  pane->FixExtension();
  CWizardDlgWnd wnd(wizard, parent);
  if (name == "WizardExportMosaic") {
    wnd.Wizard().m_animate = false;
    QTimer::singleShot(0, &wnd, [&wnd] { wnd.NextButton()->click(); });
  }
  wnd.exec();
  return true;
}

}  // namespace vorn
