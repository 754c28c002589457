/*
 * Opens the climate, land-type and material dialogs modally and turns their result into a bool,
 * true only on OK. The same calls are reached directly, through the variable editor's slots, or
 * through a replaceable runner for the material manager. Each dialog lives on the stack of its
 * call, so an edited object has to stay alive only until the call returns. The last function fills
 * dialogs with sample data and shows them.
 */
#include "dialogs/ui/ResourceEditors.h"

#include <QComboBox>
#include <QListWidget>
#include <mutex>

#include "app/VornApp.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/hostui/HostUi.h"
#include "dialogs/ui/ClimateDlgs.h"
#include "dialogs/ui/LandTypeEdit_dlg.h"
#include "dialogs/ui/MaterialDlgs.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/TexLayer.h"

namespace vorn {

namespace {

// Guards g_runner, which is written and copied only while this is held.
std::mutex g_runnerLock;
MaterialManagerRunner g_runner;

QWidget* MainWindow() { return static_cast<QWidget*>(CHostUiCall().Shell().GetMainHWND()); }

bool EditClimateVar(CVar* var) {
  // A null variable or a null result of As ends in false before a dialog opens.
  CClimate* climate = var ? var->As<CClimate>() : nullptr;
  return climate && RunClimateEditor(MainWindow(), climate);
}

bool EditLandTypeVar(CVar* var) {
  CLandType* landType = var ? var->As<CLandType>() : nullptr;
  return landType && RunLandTypeEditor(MainWindow(), landType);
}

}  // namespace

bool RunClimateManager(QWidget* parent) {
  CClimateManager_dlg dlg(parent);
  return dlg.exec() == QDialog::Accepted;
}

bool RunClimateEditor(QWidget* parent, CClimate* climate) {
  CClimateEditor_dlg dlg(parent);
  // A failed attach returns false without showing the dialog, which a caller cannot tell from
  // Cancel.
  if (!dlg.AttachCli(climate)) return false;
  return dlg.exec() == QDialog::Accepted;
}

bool RunLandTypeEditor(QWidget* parent, CLandType* landType) {
  CLandTypeEdit_dlg dlg(parent);
  dlg.AttachLandType(landType);
  return dlg.exec() == QDialog::Accepted;
}

bool RunMaterialManager(QWidget* parent) {
  CMaterialManager_dlg dlg(parent);
  return dlg.exec() == QDialog::Accepted;
}

bool RunMaterialEditor(QWidget* parent, CMaterial* material) {
  CMaterialEditor_dlg dlg(parent);
  if (!dlg.AttachMaterial(material)) return false;
  return dlg.exec() == QDialog::Accepted;
}

void InstallResourceEditors() {
  VARFAC_SetEditor(VarID_Climate, &EditClimateVar);
  VARFAC_SetEditor(VarID_LandType, &EditLandTypeVar);
}

void RemoveResourceEditors() {
  // Must name the same types as InstallResourceEditors, or a slot would keep its editor after
  // removal.
  VARFAC_SetEditor(VarID_Climate, nullptr);
  VARFAC_SetEditor(VarID_LandType, nullptr);
}

void SetMaterialManagerRunner(MaterialManagerRunner runner) {
  std::lock_guard lock(g_runnerLock);
  g_runner = std::move(runner);
}

bool RunMaterialManagerFor(QWidget* parent) {
  MaterialManagerRunner runner;
  {
    // Only the copy is made under the lock. The runner may keep a modal dialog open for long, and
    // one that called SetMaterialManagerRunner while the lock was held would block on this
    // non-recursive mutex.
    std::lock_guard lock(g_runnerLock);
    runner = g_runner;
  }
  // An empty std::function tests false, so setting a null runner brings the standard manager back.
  return runner ? runner(parent) : RunMaterialManager(parent);
}

bool ShowResourceEditorForScreenshot(const std::string& name, QWidget* parent) {
  if (name == "ClimateManager") {
    // Samples in the dialog's own list when the application has none.
    CClimateManager_dlg dlg(parent);
    if (dlg.Working().GetCount() == 0)
      for (const char* sample : {"Temperate", "Alpine", "Desert", "Tundra"}) {
        CClimate* c = nullptr;
        if (dlg.Working().CreateData(VarID_Climate, nullptr, &c) && c) c->m_Name = sample;
      }
    // The list widget is refilled after the samples went into the working list; selecting the
    // third row before that would be lost in the refill.
    dlg.FillList();
    dlg.List()->setCurrentRow(2);
    dlg.CalcCombo()->setCurrentIndex(4);
    dlg.exec();
  } else if (name == "LandTypeEdit") {
    // A sample land type with altitude limits, on the Parameters tab.
    if (CVornApp* app = GetVornApp())
      app->Settings().SetAppValueT<int32_t>("Local.UI.Dialogs.LandTypeEdit.LastPaneID", 1);
    // The pane setting above has to be stored before RunLandTypeEditor constructs the dialog, so
    // that the dialog can find it.
    CLandType sample;
    sample.m_Name = "Alpine meadow";
    sample.m_BaseProb = 1.2f;
    sample.m_Grad = -0.35f;
    sample.m_Curv = 0.1f;
    sample.m_Water = 0.5f;
    sample.m_MinAltFlag = true;
    sample.m_MinAlt1 = 1200;
    sample.m_MinAlt2 = 1400;
    RunLandTypeEditor(parent, &sample);
  } else if (name == "MaterialEditor") {
    CMaterial sample;
    sample.m_Name = "Granite";
    sample.m_FileName = "Granite.mat.xml";
    sample.m_BumpEnabled = true;
    // Three layers show the list in different states: one with texture and bump files, one with a
    // texture only and one left as created.
    CTexLayer* base = sample.AddLayer();
    base->m_TexFileName = "Textures/granite.png";
    base->m_BumpFileName = "Textures/granite_bump.png";
    sample.AddLayer()->m_TexFileName = "Textures/lichen.png";
    sample.AddLayer();
    RunMaterialEditor(parent, &sample);
  } else {
    return false;
  }
  // True means that the name was known, whatever button closed the dialog.
  return true;
}

}  // namespace vorn
