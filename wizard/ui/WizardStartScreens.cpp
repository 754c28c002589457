// The new-terrain and import wizards as the screenshot script shows them:
// the project-type page, the calculation queue of a Perlin heightmap, the
// import pane, and the image options when an image format is installed.
#include <QTimer>

#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "wizard/ui/WizardDlgWnd.h"
#include "wizard/ui/WizardStartDlgs.h"

namespace vorn {

namespace {

// An image format that can load heightfields ("" when none is installed).
std::string ImageExtension() {
  CVarList* formats = nullptr;
  if (!GetFormatList("HF", MAPTYPE_HF, &formats) || !formats) return {};
  for (CVar* var : *formats) {
    const CFileConfig* f = var ? var->As<CFileConfig>() : nullptr;
    if (f && f->HasFlag(FFF_MAPLOAD) && !f->HasFlag(FFF_NATIVE) && !f->FileExt.empty()) return f->FileExt;
  }
  return {};
}

void ClickNext(CWizardDlgWnd& wnd, int times) {
  for (int i = 0; i < times; ++i)
    QTimer::singleShot(100 * (i + 1), &wnd, [&wnd] { wnd.NextButton()->click(); });
}

}  // namespace

bool ShowStartWizardForScreenshot(const std::string& name, QWidget* parent) {
  if (name != "WizardNewMap" && name != "WizardQueue" && name != "WizardImport" && name != "WizardImportImage")
    return false;
  InstallWizardWindows(parent);
  CWizardDlg wizard;
  wizard.m_animate = false;
  int nexts = 0;
  if (name == "WizardNewMap" || name == "WizardQueue") {
    wizard.m_progName = "NewMapWizard";
    wizard.SetFirstPane(kPaneAlgorithms);
    if (name == "WizardQueue") {
      // "Perlin heightmap": type, size, Perlin, then the queue.
      if (auto* algorithms = dynamic_cast<CWizardPane_Algorithms*>(wizard.GetPane(0)))
        algorithms->SetAlgorithm(2);
      nexts = 3;
    }
  } else {
    wizard.m_progName = "ImportHF_Wizard";
    wizard.SetFirstPane(kPaneImport);
    const std::string ext = name == "WizardImportImage" ? ImageExtension() : std::string();
    if (auto* import = dynamic_cast<CWizardPane_Import*>(wizard.GetPane(0)))
      import->SetFilename(ext.empty() ? "/home/user/Vorn/maps/canyon.mmf" : "/home/user/Vorn/maps/canyon." + ext);
    nexts = ext.empty() ? 0 : 1;
  }
  CWizardDlgWnd wnd(wizard, parent);
  ClickNext(wnd, nexts);
  wnd.exec();
  return true;
}

}  // namespace vorn
