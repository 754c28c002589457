#pragma once
// The wizard's windows over the headless model (wizard/WizardDlg.h): the
// modal dialog with its banner, buttons, "On-line help" link and animation
// timer, and the presets bar. InstallWizardWindows makes every wizard of
// the program run in this dialog and registers the panes' windows.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "wizard/WizardDlg.h"
#include "wizard/WizardPresets.h"

namespace vorn {

class CShellLinkCtrl;

// The presets bar's window: shows CWizardPresetsDlg, forwards its clicks.
class CWizardPresetsBarWnd : public QWidget {
  Q_OBJECT
 public:
  CWizardPresetsBarWnd(CWizardPresetsDlg& bar, QWidget* parent);
  // Places the bar (the model's arithmetic) and refreshes its controls.
  void Arrange(int x, int y, int width);
  void Refresh();

  QLineEdit* Label() const { return m_label; }
  QComboBox* Combo() const { return m_combo; }
  QPushButton* SaveButton() const { return m_save; }
  QPushButton* LoadButton() const { return m_load; }
  QPushButton* DeleteButton() const { return m_delete; }

 private:
  CWizardPresetsDlg& m_bar;
  QLineEdit* m_label;
  QComboBox* m_combo;
  QPushButton* m_save;
  QPushButton* m_load;
  QPushButton* m_delete;
  bool m_filling = false;
};

class CWizardDlgWnd : public QDialog, public IWizardWnd {
  Q_OBJECT
 public:
  // Starts the wizard (the model makes its program and shows pane 0).
  CWizardDlgWnd(CWizardDlg& wizard, QWidget* parent);
  ~CWizardDlgWnd() override;

  CWizardDlg& Wizard() { return m_wizard; }
  QPushButton* NextButton() const { return m_next; }
  QPushButton* PrevButton() const { return m_prev; }
  QPushButton* CancelButton() const { return m_cancel; }
  CShellLinkCtrl* HelpLink() const { return m_help; }
  CWizardPresetsBarWnd* PresetsBar() const { return m_presetsWnd; }
  QTimer& AnimTimer() { return m_timer; }
  // The banner's font (the setting's family, or the fallback Qt picks).
  QFont BannerFont() const;

  // ---- IWizardWnd ----
  void* GetNativeWnd() override { return static_cast<QWidget*>(this); }
  SWizardMetrics GetMetrics() override;
  void ApplyLayout(const SWizardLayout& layout, bool redraw) override;
  void MoveWindow(int left, int top, int cx, int cy) override;
  void UpdateButtons() override;
  void StartAnimTimer(int intervalMs) override;
  void StopAnimTimer() override;
  void EndDialog(int result) override;
  void ShowPresetsBar(CWizardPresetsDlg* bar) override;
  void HidePresetsBar() override;

  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  CWizardDlg& m_wizard;
  QPushButton* m_prev;
  QPushButton* m_cancel;
  QPushButton* m_next;
  CShellLinkCtrl* m_help;
  QPointer<CWizardPresetsBarWnd> m_presetsWnd;
  QTimer m_timer;
  bool m_applying = false;  // our own resizes are no user's
  QSize m_applied;          // the client size we gave the window last
  bool m_ending = false;
};

// Every wizard runs in CWizardDlgWnd over the main window; the panes'
// windows are registered and warning beeps sound. Null parent: the active
// window. Uninstall puts the headless answers back.
void InstallWizardWindows(QWidget* parent);
void UninstallWizardWindows();

}  // namespace vorn

namespace vorn {
// The screenshot script's wizards ("WizardOpen", "WizardExport",
// "WizardExportMosaic"): opened modally over parent; false for another name.
bool ShowWizardForScreenshot(const std::string& name, QWidget* parent);
}  // namespace vorn
