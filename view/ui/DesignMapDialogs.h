#pragma once
// The design map's modal dialogs: the pixel editor (a double click on the
// design map) and the scheme dialog (choose and edit how design maps are
// coloured). What they decide is SEditPixelDM and CSchemeDMEditor's.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include "view/BrushTools.h"
#include "view/SchemeDMEditor.h"

namespace vorn {

class CMapGroup;
class CVornView;

class CEditPixel_DM_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CEditPixel_DM_dlg(QWidget* parent = nullptr);
  // The pixel record and the project; OK writes the record.
  void AttachPixel(DMpxl* pixel, CMapGroup* group);
  void accept() override;
  // The application's climates by name, the pixel's selected; empty and
  // reported when the project has none.
  void FillClimateCombo();

  QLineEdit* AltitudeEdit() const { return m_alt; }
  QSlider* Slider(int i) const { return m_sliders[i]; }  // peak, fractal, terraces, lakes, erosion
  QComboBox* ClimateCombo() const { return m_climate; }
  QComboBox* SpecialType() const { return m_type; }
  QComboBox* SpecialParam() const { return m_param; }
  const SEditPixelDM& Values() const { return m_values; }

 private:
  void FillParamCombo();
  DMpxl* m_pixel = nullptr;
  CMapGroup* m_group = nullptr;
  SEditPixelDM m_values;
  QLineEdit* m_alt;
  QSlider* m_sliders[5];
  QComboBox* m_climate;
  QComboBox* m_type;
  QComboBox* m_param;
};

// The view writes an edited design-map pixel back (backed up first while
// automatic backup is on); false when cancelled or not a design map.
bool EditDesignMapPixel(QWidget* parent, CVornView& view, int x, int y);

class CDisplayOptions_DM_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CDisplayOptions_DM_dlg(QWidget* parent = nullptr);
  void AttachView(CVornView* view) { m_model.AttachView(view); }
  // Opening; false when the dialog cannot run (closed as Cancel).
  bool Prepare();
  int exec() override;
  void accept() override;
  void reject() override;
  // "Options": the select or the edit layout.
  void SetEditLayout(bool edit);
  bool IsEditLayout() const { return m_edit; }
  // The logarithmic box shows the model's state of the selected layer: an
  // inactive box unchecked and disabled, a mixed Roughness partly checked.
  void PrepareLogCheck();

  CSchemeDMEditor& Model() { return m_model; }
  QComboBox* SchemeCombo() const { return m_schemes; }
  QTreeWidget* Tree() const { return m_tree; }
  QComboBox* ModeCombo() const { return m_mode; }
  QSlider* ColourSlider(int i) const { return m_rgb[i]; }
  QCheckBox* LogCheck() const { return m_log; }
  QCheckBox* TextCheck() const { return m_text; }
  QLineEdit* CombineEdit() const { return m_combine; }
  QPushButton* OptionsButton() const { return m_options; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillSchemes();
  void RefreshLayer();
  CSchemeDMEditor m_model;
  bool m_edit = false;
  bool m_prepared = false;
  QComboBox* m_schemes;
  QPushButton* m_preview;
  QPushButton* m_options;
  QPushButton* m_new;
  QPushButton* m_rename;
  QPushButton* m_delete;
  QTreeWidget* m_tree;
  QComboBox* m_mode;
  QSlider* m_rgb[3];
  QCheckBox* m_log;
  QCheckBox* m_text;
  QLineEdit* m_combine;
  QList<QWidget*> m_editOnly;
};

}  // namespace vorn

namespace vorn {

// The brush windows, the pixel editor and the scheme dialog (edit layout)
// with sample contents, for the screenshot script; false for another name.
bool ShowBrushDialogForScreenshot(const std::string& name, QWidget* parent);

}  // namespace vorn
