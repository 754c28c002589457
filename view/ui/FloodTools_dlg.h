#pragma once
// The water flood tool's window: a tool window beside the map holding the
// flood's settings (the view's SFloodSettings), opened by the flood command
// and kept with the view, its values kept between shows.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "view/VornView.h"

namespace vorn {

class CFloodTools_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CFloodTools_dlg(std::weak_ptr<CVornView> view, QWidget* parent = nullptr);

  // Shown by the flood command; hidden by "Close", the close box and the
  // command again.
  void ShowTool();
  void HideTool();
  bool IsShownFlag() const { return m_shown; }

  // The controls' values into the view's settings; the water type chosen.
  uint8_t TakeValues();
  // Flips depth and water-level mode (a click into the label).
  void SwitchLevelMode();
  // Close box, "Close": hidden, the view back in mode 0.
  void reject() override;

  QLineEdit* LevelLabel() const { return m_label; }
  QLineEdit* ValueEdit() const { return m_value; }
  QComboBox* WaterType() const { return m_type; }
  QCheckBox* OverflowTest() const { return m_overflow; }
  QLineEdit* MaxAreaEdit() const { return m_maxArea; }
  QCheckBox* HFOverlay() const { return m_hfOverlay; }
  QPushButton* DeleteButton() const { return m_delete; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void accept() override { reject(); }
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void OnWaterType();
  void Refresh();
  std::weak_ptr<CVornView> m_view;
  bool m_shown = false;
  QLineEdit* m_label;
  QLineEdit* m_value;
  QComboBox* m_type;
  QCheckBox* m_overflow;
  QLineEdit* m_maxArea;
  QCheckBox* m_hfOverlay;
  QPushButton* m_delete;
};

}  // namespace vorn
