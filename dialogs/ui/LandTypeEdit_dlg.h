#pragma once
// The land-type editor: three tabs (General, Parameters, Appearance) whose
// pane is made when its tab is chosen and destroyed, after writing its
// fields into the land type, when another is chosen or the dialog ends.
// The land type is edited in place (sliders write at once); callers that
// must discard edits attach a copy.
#include <QDialog>
#include <QWidget>
#include <memory>

#include "dialogs/resources/LandTypeRules.h"
#include "dialogs/ui/FieldForm.h"
#include "project/resources/LandType.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;
class QTabWidget;

namespace vorn {

class CClrButton;
class CLandTypeEdit_dlg;
class CShellLinkCtrl;

class CLandTypePane_dlg : public QWidget {
  Q_OBJECT
 public:
  CLandTypePane_dlg(CLandTypeEdit_dlg* owner, CLandType* landType, QWidget* parent);
  // Loads the controls from the land type.
  virtual bool ShowPane();
  // Stores the controls into the land type.
  virtual bool HidePane();

 protected:
  CLandTypeEdit_dlg* m_owner;
  CLandType* m_lt;
};

class CLandTypePane1_dlg : public CLandTypePane_dlg {
  Q_OBJECT
 public:
  using CLandTypePane_dlg::CLandTypePane_dlg;
  bool ShowPane() override;
  bool HidePane() override;
  void OnColour();

  QLineEdit* m_name = nullptr;
  QCheckBox* m_enabled = nullptr;
  CClrButton* m_colour = nullptr;
  // The controls by the land type's rows.
  CFieldForm<CLandType> m_form{LandTypeFields()};
};

class CLandTypePane2_dlg : public CLandTypePane_dlg {
  Q_OBJECT
 public:
  using CLandTypePane_dlg::CLandTypePane_dlg;
  bool ShowPane() override;
  bool HidePane() override;
  void OnNoise();

  // The five coefficients: base score, gradient, curvature, water, salinity.
  static constexpr int kCoeffs = 5;
  QSlider* m_slider[kCoeffs] = {};
  QLineEdit* m_edit[kCoeffs] = {};
  QCheckBox *m_minFlag = nullptr, *m_maxFlag = nullptr;
  QLineEdit *m_minLimit = nullptr, *m_minRamp = nullptr, *m_maxLimit = nullptr, *m_maxRamp = nullptr;
  SAltitudeEdits m_alt;

 private:
  float* Coeff(int i);
  void LoadSlider(int i);
  void OnSliderReleased(int i);
  void OnCoeffEdited(int i);
  void OnAltEdited(QLineEdit* edit, double& value, bool noNegative);
  void UpdateReadOnly();
  bool m_loading = false;
};

class CLandTypePane3_dlg : public CLandTypePane_dlg {
  Q_OBJECT
 public:
  using CLandTypePane_dlg::CLandTypePane_dlg;
  bool ShowPane() override;
  bool HidePane() override;
  void FillMaterials();
  void OnBnClickedMateditButton();
  void OnBnClickedMatcopyButton();
  void OnBnClickedMatmanagerButton();

  QComboBox* m_material = nullptr;
  QLineEdit* m_blend = nullptr;
  QCheckBox* m_colMod = nullptr;
  QLineEdit *m_r = nullptr, *m_g = nullptr, *m_b = nullptr;
  // The controls by the land type's rows (the material list is matched by
  // name, not bound); the blend radius on a form of its own, so that both
  // of its notices can be shown.
  CFieldForm<CLandType> m_radiusForm{LandTypeFields()};
  CFieldForm<CLandType> m_form{LandTypeFields()};
};

class CLandTypeEdit_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CLandTypeEdit_dlg(QWidget* parent = nullptr);
  ~CLandTypeEdit_dlg() override;

  void AttachLandType(CLandType* landType) { m_lt = landType; }
  int exec() override;
  bool ShowPane();
  bool HidePane();
  void accept() override;
  void reject() override;

  QTabWidget* Tabs() const { return m_tabs; }
  CLandTypePane_dlg* Pane() const { return m_pane; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Init();
  void SaveWindowState();

  CLandType* m_lt = nullptr;
  CLandTypePane_dlg* m_pane = nullptr;
  QTabWidget* m_tabs;
  CShellLinkCtrl* m_help = nullptr;
  bool m_stateSaved = false;
};

}  // namespace vorn
