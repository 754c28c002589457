#pragma once
// "Teleport to...": the camera's position and orientation typed, tried
// (Apply) and kept as named presets, over a CTeleportModel.
#include <QDialog>

#include "plugins/Vistrel/VistrelTeleport.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vorn::vistrel {

class CTeleportDlg : public QDialog {
 public:
  CTeleportDlg(CTeleportModel& model, QWidget* parent = nullptr);

  // The controls, for the tests.
  QLineEdit* Field(int index) const { return m_fields[index]; }
  QListWidget* PresetList() const { return m_list; }
  QComboBox* SourceCombo() const { return m_source; }
  QPushButton* SaveButton() const { return m_save; }
  QPushButton* LoadButton() const { return m_load; }
  QPushButton* RemoveButton() const { return m_remove; }
  QPushButton* ApplyButton() const { return m_apply; }

  void accept() override;

 private:
  void OnInitDialog();
  // The edit fields into the model; false (and the field focused) when one
  // holds no number.
  bool TakeFields();
  void ShowFields();
  void Refill();
  void UpdateButtons();

  CTeleportModel& m_model;
  QLineEdit* m_fields[5] = {};
  QListWidget* m_list = nullptr;
  QComboBox* m_source = nullptr;
  QPushButton *m_save = nullptr, *m_load = nullptr, *m_remove = nullptr, *m_apply = nullptr;
};

// Installs the dialog as the Teleport command's runner.
void InstallTeleportDialog();

}  // namespace vorn::vistrel
