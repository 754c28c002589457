#pragma once
// The view's own brush windows: tool windows beside the map, made with the
// view's window and kept with it, hidden and shown by the brush commands.
// Each holds the brush value and shows the shared radius; what the entries
// mean and what a dab paints is CPaintToolCore's (view/BrushTools.h).
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSlider>

#include "view/BrushTools.h"

namespace vorn {

class CClrButton;
class CReadOnlyEdit;

// The family's common part: the radius edit, shown flag, first show,
// close and the mouse reselecting the window's mode.
class CPaintToolWnd : public QDialog, public IPaintTool {
  Q_OBJECT
 public:
  CPaintToolWnd(int mode, const char* caption, QWidget* parent);

  CPaintToolCore& Core() override { return m_core; }
  bool IsShownFlag() const override { return m_shown; }
  void ShowTool() override;
  void HideTool() override;
  void ShowRadius(int radius) override;
  // "Close" and the close box: hidden, the view back in mode 0.
  void reject() override;

  CReadOnlyEdit* RadiusEdit() const { return m_radius; }
  // The text of an edit; the background an entry shows (0x00BBGGRR).
  static void SetText(CReadOnlyEdit* edit, const QString& text);
  static uint32_t Background(const CReadOnlyEdit* edit);

 protected:
  void accept() override { reject(); }
  void mousePressEvent(QMouseEvent* event) override;
  // The window's own controls from the core.
  virtual void FillControls() {}
  // A single-line entry in the family's colours.
  CReadOnlyEdit* MakeEntry();
  static void MarkEntry(CReadOnlyEdit* edit, bool valid);
  CPaintToolCore m_core;
  bool m_shown = false;
  bool m_firstShow = true;
  CReadOnlyEdit* m_radius;
  Qt::MouseButton m_selectButton = Qt::LeftButton;
};

class CPaintTools_BYTE_dlg : public CPaintToolWnd {
  Q_OBJECT
 public:
  explicit CPaintTools_BYTE_dlg(QWidget* parent = nullptr);
  CReadOnlyEdit* ValueEdit() const { return m_value; }

 protected:
  void FillControls() override;

 private:
  CReadOnlyEdit* m_value;
};

class CPaintTools_RGB_dlg : public CPaintToolWnd {
  Q_OBJECT
 public:
  explicit CPaintTools_RGB_dlg(QWidget* parent = nullptr);
  CClrButton* ColourButton() const { return m_colour; }
  // "...": the colour through the variable editor.
  void OnColour();

 protected:
  void FillControls() override;

 private:
  CClrButton* m_colour;
};

class CPaintTools_RGBA_dlg : public CPaintToolWnd {
  Q_OBJECT
 public:
  explicit CPaintTools_RGBA_dlg(QWidget* parent = nullptr);
  CReadOnlyEdit* Channel(int i) const { return m_channels[i]; }
  QCheckBox* HexCheck() const { return m_hex; }

 protected:
  void FillControls() override;

 private:
  CReadOnlyEdit* m_channels[4];
  QCheckBox* m_hex;
};

class CPaintTools_DM_dlg : public CPaintToolWnd {
  Q_OBJECT
 public:
  explicit CPaintTools_DM_dlg(QWidget* parent = nullptr);

  CReadOnlyEdit* AltitudeEdit() const { return m_altEdit; }
  QCheckBox* AltitudeCheck() const { return m_altOn; }
  QCheckBox* AltitudeRel() const { return m_altRel; }
  QCheckBox* FieldCheck(int k) const { return m_on[k]; }
  QCheckBox* FieldRel(int k) const { return m_rel[k]; }
  QSlider* Slider(int k) const { return m_slider[k]; }
  QComboBox* ShapeCombo() const { return m_shape; }
  QComboBox* ClimateCombo() const { return m_climate; }
  QComboBox* SpecialType() const { return m_specType; }
  QComboBox* SpecialParam() const { return m_specParam; }
  QPushButton* ApplyAllButton() const { return m_applyAll; }

 protected:
  void FillControls() override;

 private:
  void FillParamCombo();
  // The application's climates, on the first show.
  void PrepareClimateCombo();
  bool m_climatesFilled = false;
  void OnFieldCheck(int k);
  void OnRelCheck(int k);
  void OnAltitudeCheck();
  void OnAltitudeText();
  void SetSliderRange(int k);
  CReadOnlyEdit* m_altEdit;
  QCheckBox* m_altOn;
  QCheckBox* m_altRel;
  QCheckBox* m_on[SDMBrushSettings::kSliders];
  QCheckBox* m_rel[SDMBrushSettings::kSliders];
  QSlider* m_slider[SDMBrushSettings::kSliders];
  QComboBox* m_shape;
  QCheckBox* m_climateOn;
  QComboBox* m_climate;
  QCheckBox* m_specialOn;
  QComboBox* m_specType;
  QComboBox* m_specParam;
  QPushButton* m_applyAll;
};

}  // namespace vorn
