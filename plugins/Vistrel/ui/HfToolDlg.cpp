/*
 * Shows the heightfield tools as a small modeless list and ties it to the CHfTool_dlg that owns
 * the behaviour. User choices go from the list to the tool, while the tool reaches the dialog
 * through the view interface. The installed factory creates that view.
 */
#include "plugins/Vistrel/ui/HfToolDlg.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include "plugins/Vistrel/VistrelWnd.h"

namespace vorn::vistrel {

CHfToolDialog::CHfToolDialog(CHfTool_dlg& tool, QWidget* parent) : QDialog(parent, Qt::Tool), m_tool(tool) {
  setObjectName("HfToolDlg");
  setWindowTitle("Heightfield tools");
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  m_list = new QListWidget(this);
  m_list->setObjectName("toolList");
  for (const char* name : kHfToolNames) m_list->addItem(QString::fromUtf8(name));
  // Set before the signal is connected, so the initial selection does not call OnSelect.
  m_list->setCurrentRow(m_tool.CurrentTool());
  layout->addWidget(m_list);
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row -1 means that no item is current.
    if (!m_setting && row >= 0) m_tool.OnSelect(row);
  });
  connect(m_list, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { m_tool.OnActivate(m_list->row(item)); });
  resize(170, 250);
}

void CHfToolDialog::SetCurrent(int tool) {
  // setCurrentRow emits its signal before returning; the flag keeps the tool's own change from
  // coming back as a user choice.
  m_setting = true;
  m_list->setCurrentRow(tool);
  m_setting = false;
}

void CHfToolDialog::done(int result) {
  QDialog::done(result);
  m_tool.Hide();
}

void CHfToolDialog::closeEvent(QCloseEvent* event) {
  event->accept();
  QDialog::closeEvent(event);
  m_tool.Hide();
}

namespace {

// The dialog belongs to the render window's widgets, which may go first.
class CHfToolView : public IHfToolView {
 public:
  // QPointer turns null when the parent deletes the dialog, so later calls and the destructor's
  // delete do nothing.
  CHfToolView(CHfTool_dlg& tool, QWidget* parent) : m_dlg(new CHfToolDialog(tool, parent)) {}
  ~CHfToolView() override { delete m_dlg.data(); }
  void Show() override {
    if (!m_dlg) return;
    m_dlg->show();
    m_dlg->raise();
  }
  void Hide() override {
    if (m_dlg) m_dlg->hide();
  }
  void SetCurrent(int tool) override {
    if (m_dlg) m_dlg->SetCurrent(tool);
  }
  bool Alive() const override { return !m_dlg.isNull(); }

 private:
  QPointer<CHfToolDialog> m_dlg;
};

}  // namespace

void InstallHfToolDialog() {
  SetHfToolViewFactory([](CHfTool_dlg& tool) -> std::unique_ptr<IHfToolView> {
    CVistrelWnd* wnd = tool.Window();
    // Without a window, or with a surface that is no QWidget, the dialog has no parent and only
    // the view deletes it.
    QWidget* parent = wnd ? dynamic_cast<QWidget*>(wnd->Surface()) : nullptr;
    return std::make_unique<CHfToolView>(tool, parent);
  });
}

}  // namespace vorn::vistrel
