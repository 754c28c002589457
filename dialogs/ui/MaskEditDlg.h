#pragma once
// The mask editor (CMaskEditDlg): five panes on a tab bar over a private
// copy of a mask definition. The four range panes are one class over the
// family table of dialogs/masks/MaskRangePane.h; the land-type pane edits
// the rules through the selector CMaskTypeSel_dlg. Panes are made on their
// first show and afterwards only hidden; a pane whose values fail its
// checks cannot be left. OK saves the copy to its mask file and copies it
// back; Cancel drops it. Position and last pane are stored on every way out.
#include <QDialog>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "calc/derived/MaskGen.h"
#include "dialogs/masks/MaskEditRules.h"
#include "dialogs/masks/MaskRangePane.h"
#include "dialogs/ui/FieldForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabBar;
class QTreeWidget;

namespace vorn {

class CMaskEditDlg;
class CShellLinkCtrl;

class CMaskEditPaneBase : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  // Loads from the editor's working mask and shows the pane.
  virtual void ShowPane(CMaskEditDlg* editor) = 0;
  // Writes into the working mask and hides the pane.
  virtual void HidePane() = 0;
  // Reads the controls; the first bad value is corrected and announced.
  virtual bool ValidatePane() { return true; }
  bool IsShown() const { return m_shown; }

 protected:
  CMaskEditDlg* m_editor = nullptr;
  bool m_shown = false;
};

// Panes 1 to 4: one range rule each, by the kind's row of the family table.
// The pane edits a copy of the mask's rule (taken and given back through the
// rule's table) in its own units; the form moves the values between the
// pane's rows and its flag boxes and edits, the sliders follow by hand.
class CMaskEditPane_dlg : public CMaskEditPaneBase {
  Q_OBJECT
 public:
  CMaskEditPane_dlg(EMaskRangeKind kind, QWidget* parent);
  void ShowPane(CMaskEditDlg* editor) override;
  void HidePane() override;
  bool ValidatePane() override;
  const SMaskRangeValues& Values() const { return m_v; }

  QCheckBox* MinBox() const { return m_minBox; }
  QCheckBox* MaxBox() const { return m_maxBox; }
  QLineEdit* MinEdit() const { return m_min; }
  QLineEdit* MinRampEdit() const { return m_minRamp; }
  QLineEdit* MaxEdit() const { return m_max; }
  QLineEdit* MaxRampEdit() const { return m_maxRamp; }
  QLineEdit* WeightEdit() const { return m_weight; }
  QSlider* WeightSlider() const { return m_weightSlider; }

 private:
  bool ReadControls();
  void WriteControls();
  void UpdateEnables();
  EMaskRangeKind m_kind;
  MaskRange m_range;  // the working copy of the mask's rule
  SMaskRangeValues m_v;
  CFieldForm<SMaskRangeValues> m_form;
  QCheckBox* m_minBox;
  QCheckBox* m_maxBox;
  QLineEdit* m_min;
  QLineEdit* m_minRamp;
  QLineEdit* m_max;
  QLineEdit* m_maxRamp;
  QLineEdit* m_weight;
  QSlider* m_weightSlider;
  QSlider* m_minSlider = nullptr;
  QSlider* m_maxSlider = nullptr;
};

// Pane 5: the land-type rules; every command changes the working mask.
class CMaskEditPane5_dlg : public CMaskEditPaneBase {
  Q_OBJECT
 public:
  explicit CMaskEditPane5_dlg(QWidget* parent);
  void ShowPane(CMaskEditDlg* editor) override;
  void HidePane() override;
  void PrepareTypeList();
  void UpdateButtons();
  QTreeWidget* List() const { return m_list; }
  QPushButton* Button(int i) const { return m_buttons[size_t(i)]; }  // New, Edit, Delete, Up, Down
  void OnNew();
  void OnEdit();
  void OnDelete();
  void OnMove(int step);

 private:
  int Selection() const;
  void Select(int row);
  CVarList* Params() const;
  QTreeWidget* m_list;
  std::array<QPushButton*, 5> m_buttons{};
};

class CMaskTypeSel_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CMaskTypeSel_dlg(QWidget* parent = nullptr);
  int exec() override;
  SMaskTypeSel m_values;
  void FillLandTypes();
  QComboBox* ClimateCombo() const { return m_climate; }
  QComboBox* TypeCombo() const { return m_type; }
  QCheckBox* ExactClimateBox() const { return m_exactClimate; }
  QLineEdit* WeightEdit() const { return m_weight; }
  QSlider* WeightSlider() const { return m_slider; }
  QComboBox* ModeCombo() const { return m_mode; }
  void accept() override;

 private:
  void WriteControls();
  QComboBox* m_climate;
  QComboBox* m_type;
  QCheckBox* m_exactClimate;
  QCheckBox* m_exactType;
  QLineEdit* m_weight;
  QSlider* m_slider;
  QComboBox* m_mode;
  CShellLinkCtrl* m_link;
};

class CMaskEditDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPaneCount = 5;
  explicit CMaskEditDlg(QWidget* parent = nullptr);
  ~CMaskEditDlg() override;
  bool AttachMask(CMaskGen* mask);
  CMaskGen& GetMask() { return m_work; }
  int exec() override;
  bool SelectPane(int index);
  int CurrentPane() const { return m_current; }
  // Made on first show; null before.
  CMaskEditPaneBase* Pane(int index) const;
  QTabBar* Tabs() const { return m_tabs; }
  QPushButton* SaveAsButton() const { return m_saveAs; }
  void OnOk();
  void OnSaveAs();
  void accept() override { OnOk(); }
  void reject() override;

 private:
  void ClosePanes();
  // Validates, hides and shows the current pane again: its values reach
  // the working mask. False when the pane refuses.
  bool CommitPane();
  CMaskGen* m_attached = nullptr;
  CMaskGen m_work;
  std::array<std::unique_ptr<CMaskEditPaneBase>, kPaneCount> m_panes;
  int m_current = -1;
  QTabBar* m_tabs;
  QWidget* m_page;
  QPushButton* m_saveAs;
  CShellLinkCtrl* m_link;
};

// The editor over a mask; true when OK saved it (the mask then holds the
// edits).
bool RunMaskEditor(QWidget* parent, CMaskGen* mask);

}  // namespace vorn
