#pragma once
// The "Extension Manager" window: the installed plug-ins in load order and
// the buttons that install, enable, disable, remove and reorder them. What
// the buttons do, their states and the layout are decided headless
// (app/commands/ExtManagerModel.h); this shows them and forwards clicks.
#include <QDialog>

#include "app/commands/ExtManagerModel.h"

class QListWidget;
class QPushButton;

namespace vorn {

class CExtManager_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CExtManager_dlg(QWidget* parent = nullptr);

  // Whether the plug-in list changed while the window was open.
  bool Changed() const { return m_ops.Changed(); }
  QListWidget* List() const { return m_list; }
  // The button of a control id (IDC_EXT_*, 1 for OK).
  QPushButton* Button(int id) const;
  const SExtManagerSizes& Sizes() const { return m_sizes; }

  void FillList();
  void UpdateButtons();
  void OnBnClickedExtenableButton();
  void OnBnClickedExtremoveButton();
  void OnBnClickedExtenableallButton();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void LayOut();
  void StoreSize();
  int Selection() const;
  void Reselect(int row);

  CExtManagerOps m_ops;
  SExtManagerSizes m_sizes;
  int m_dpi = 96;
  QListWidget* m_list = nullptr;
  QPushButton *m_load, *m_enable, *m_remove, *m_enableAll, *m_up, *m_dn, *m_scan, *m_ok;
};

}  // namespace vorn
