#pragma once
// The panes' windows: CWizardPaneDlg, the base of every pane's window (a
// child of the wizard with a sunken edge; Enter never ends a pane), and the
// windows of the open-project, mosaic-settings and export panes. They show
// the pane's values and forward edits to the pane's rules.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <functional>

#include "dialogs/ui/FieldForm.h"
#include "wizard/WizardDlg.h"
#include "wizard/WizardPane.h"
#include "wizard/WizardPane_Export.h"
#include "wizard/WizardPane_Open.h"

namespace vorn {

class CWizardPaneDlg : public QWidget, public IWizardPaneDlg {
  Q_OBJECT
 public:
  explicit CWizardPaneDlg(QWidget* parent);
  void MovePane(int x, int y, int cx, int cy) override { setGeometry(x, y, cx, cy); }
  void FocusPane() override { setFocus(); }
  void* GetNativeWnd() override { return static_cast<QWidget*>(this); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// An up-down box whose arrows step by powers of two through the pane's
// rule; typed values pass through the change callback.
class CPowerOfTwoSpin : public QSpinBox {
  Q_OBJECT
 public:
  using StepFn = std::function<void(int delta)>;
  CPowerOfTwoSpin(QWidget* parent, StepFn step);
  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

 private:
  StepFn m_step;
};

class CWizardPaneDlg_Open : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_Open(CWizardPane_Open& pane, QWidget* parent);
  void Exchange(bool save) override;
  QLineEdit* FileEdit() const { return m_file; }
  QListWidget* RecentList() const { return m_recent; }
  QPushButton* BrowseButton() const { return m_browse; }

 private:
  CWizardPane_Open& m_pane;
  QLineEdit* m_file;
  QPushButton* m_browse;
  QListWidget* m_recent;
};

class CWizardPaneDlg_Mosaic : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_Mosaic(CWizardPane_Mosaic& pane, QWidget* parent);
  void Exchange(bool save) override;
  QLineEdit* NameEdit() const { return m_name; }
  QComboBox* FormatCombo() const { return m_format; }
  QPushButton* OptionsButton() const { return m_options; }
  CPowerOfTwoSpin* TileSpin() const { return m_tile; }
  QLineEdit* CountEdit() const { return m_count; }

 private:
  void FillCombo();
  void UpdateCount();
  CWizardPane_Mosaic& m_pane;
  QLineEdit* m_name;
  QLineEdit* m_type;
  QComboBox* m_format;
  QPushButton* m_options;
  CPowerOfTwoSpin* m_tile;
  QLineEdit* m_count;
  bool m_pushing = false;
};

class CWizardPaneDlg_Export : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_Export(CWizardPane_Export& pane, QWidget* parent);
  void Exchange(bool save) override;
  QCheckBox* MosaicCheck() const { return m_mosaic; }
  QComboBox* FormatCombo() const { return m_format; }
  QPushButton* OptionsButton() const { return m_options; }
  QLineEdit* FileEdit() const { return m_file; }
  QCheckBox* ResizeCheck() const { return m_resize; }
  QLineEdit* WidthEdit() const { return m_width; }
  QLineEdit* HeightEdit() const { return m_height; }
  QCheckBox* LockCheck() const { return m_lock; }

 private:
  void UpdateCtrls();
  void SizeEdited(bool width);
  CWizardPane_Export& m_pane;
  QCheckBox* m_mosaic;
  QComboBox* m_format;
  QPushButton* m_options;
  QLineEdit* m_file;
  QPushButton* m_browse;
  QCheckBox* m_resize;
  QLineEdit* m_width;
  QLineEdit* m_height;
  QCheckBox* m_lock;
  bool m_pushing = false;
};

// The window of a field-table pane (CWizardPaneFields) that no layout
// describes: a default widget per row of Pane::Fields(), each with the
// row's label, bound by a form with the panes' checks. No pane of the
// program has one; a pane type gets it by
//   RegisterWizardPaneDlg(type, &MakeFormPaneDlg<Pane>);
inline constexpr SFormOptions kFormPaneChecks = {.unreadable = "Please enter a number.",
                                                 .outOfRange = "%s must lie between %g and %g."};

template <class Pane>
class CWizardPaneDlg_Form : public CWizardPaneDlg {
 public:
  CWizardPaneDlg_Form(Pane& pane, QWidget* parent) : CWizardPaneDlg(parent), m_pane(pane), m_form(Pane::Fields()) {
    m_form.MakeFormLayout(this, kFormPaneChecks);
  }
  void Exchange(bool save) override {
    if (save)
      m_form.Pull(m_pane);
    else
      m_form.Push(m_pane);
  }
  const CFieldForm<Pane>& Form() const { return m_form; }

 private:
  Pane& m_pane;
  CFieldForm<Pane> m_form;
};

// The maker of a pane type's window (RegisterWizardPaneDlg): Dlg over the
// pane as a Pane, a child of the wizard's window, shown; null for a pane
// of another class or a wizard without a window.
template <class Dlg, class Pane>
std::unique_ptr<IWizardPaneDlg> MakePaneDlg(CWizardPane* pane, CWizardDlg* wizard) {
  auto* typed = dynamic_cast<Pane*>(pane);
  QWidget* parent = wizard && wizard->GetWnd() ? static_cast<QWidget*>(wizard->GetWnd()->GetNativeWnd()) : nullptr;
  if (!typed || !parent) return nullptr;
  auto dlg = std::make_unique<Dlg>(*typed, parent);
  dlg->show();
  return dlg;
}

template <class Pane>
std::unique_ptr<IWizardPaneDlg> MakeFormPaneDlg(CWizardPane* pane, CWizardDlg* wizard) {
  return MakePaneDlg<CWizardPaneDlg_Form<Pane>, Pane>(pane, wizard);
}

// Registers the windows of the panes built so far (InstallWizardWindows).
void RegisterWizardPaneWindows();

}  // namespace vorn
