/*
 * Shows the installed extensions as a list and turns clicks into operations on them. A click
 * passes the selected row to m_ops, which returns the row to select next; Reselect then refills
 * the list from ReadExtEntries, picks that row and updates the buttons. The widget keeps no copy
 * of the entries, so list and button states are read afresh each time. Sizes are read once in the
 * constructor for the main window's DPI, and the layout is computed again on every resize.
 */
#include "app/ui/ExtManager_dlg.h"

#include <QCloseEvent>
#include <QIcon>
#include <QListWidget>
#include <QPushButton>

#include "core/WindowSettings.h"
#include "core/hostui/HostUi.h"

namespace vorn {

namespace {
void Place(QWidget* w, const SRectI& r) { w->setGeometry(r.x, r.y, r.w, r.h); }
}  // namespace

CExtManager_dlg::CExtManager_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Extension Manager"));
  setObjectName(QStringLiteral("CExtManager_dlg"));
  m_dpi = GetWndDPI(CHostUiCall().Shell().GetMainHWND());
  m_sizes = ReadExtManagerSizes(m_dpi);
  m_list = new QListWidget(this);
  // The id is stored as a property so that Button() can find the widget by it. Auto-default is
  // turned off because a dialog's push buttons have it on, and Enter would then press whichever
  // has the focus instead of OK.
  auto button = [this](const char* text, int id) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setProperty("ctrlId", id);
    b->setAutoDefault(false);
    return b;
  };
  m_load = button("Load", IDC_EXT_LOAD);
  m_enable = button("Enable/Disable", IDC_EXT_ENABLE);
  m_enableAll = button("Enable all", IDC_EXT_ENABLE_ALL);
  m_remove = button("Remove", IDC_EXT_REMOVE);
  m_up = button("Up", IDC_EXT_UP);
  m_dn = button("Dn", IDC_EXT_DN);
  m_scan = button("Scan folder", IDC_EXT_SCAN);
  m_ok = button("OK", 1);
  m_ok->setDefault(true);

  connect(m_list, &QListWidget::currentRowChanged, this, [this](int) { UpdateButtons(); });
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { OnBnClickedExtenableButton(); });
  connect(m_load, &QPushButton::clicked, this, [this] { Reselect(m_ops.LoadFromDialog(Selection())); });
  connect(m_enable, &QPushButton::clicked, this, [this] { OnBnClickedExtenableButton(); });
  connect(m_enableAll, &QPushButton::clicked, this, [this] { OnBnClickedExtenableallButton(); });
  connect(m_remove, &QPushButton::clicked, this, [this] { OnBnClickedExtremoveButton(); });
  connect(m_up, &QPushButton::clicked, this, [this] { Reselect(m_ops.Move(Selection(), -1)); });
  connect(m_dn, &QPushButton::clicked, this, [this] { Reselect(m_ops.Move(Selection(), +1)); });
  connect(m_scan, &QPushButton::clicked, this, [this] { Reselect(m_ops.ScanFromDialog(Selection())); });
  connect(m_ok, &QPushButton::clicked, this, [this] {
    // accept() hides the dialog without going through closeEvent, so the size is stored here as
    // well.
    StoreSize();
    accept();
  });

  if (auto* icon = static_cast<QIcon*>(CHostUiCall().Shell().GetAppIcon())) setWindowIcon(*icon);
  // The size kept is the outer one; the minimum holds it from growing smaller.
  setMinimumSize(m_sizes.minCx, m_sizes.minCy);
  resize(m_sizes.wndCx, m_sizes.wndCy);
  FillList();
  // Called directly because a hidden widget gets its resize event only when it is shown.
  LayOut();
}

QPushButton* CExtManager_dlg::Button(int id) const {
  for (QPushButton* b : {m_load, m_enable, m_remove, m_enableAll, m_up, m_dn, m_scan, m_ok})
    if (b->property("ctrlId").toInt() == id) return b;
  return nullptr;
}

int CExtManager_dlg::Selection() const { return m_list->currentRow(); }

// FillList first puts back the old row number, then the wanted row replaces it. A row out of
// range, such as -1, leaves FillList's choice standing.
void CExtManager_dlg::Reselect(int row) {
  FillList();
  if (row >= 0 && row < m_list->count()) m_list->setCurrentRow(row);
  UpdateButtons();
}

void CExtManager_dlg::FillList() {
  const int sel = Selection();
  // Clearing and refilling would otherwise fire currentRowChanged and run UpdateButtons against a
  // half-filled list. With signals blocked, the buttons have to be updated by the explicit call at
  // the end.
  const QSignalBlocker block(m_list);
  m_list->clear();
  for (const SExtEntry& e : ReadExtEntries()) m_list->addItem(QString::fromStdString(ExtEntryText(e)));
  // The selection is kept by row number, not by entry: after the last row is removed, the old
  // number is out of range and nothing is selected here.
  if (sel >= 0 && sel < m_list->count()) m_list->setCurrentRow(sel);
  UpdateButtons();
}

void CExtManager_dlg::UpdateButtons() {
  // Selection() is -1 when no row is current, and that value is passed on as it is.
  const SExtButtons b = ExtButtonStates(ReadExtEntries(), Selection());
  m_enable->setEnabled(b.enable);
  m_remove->setEnabled(b.remove);
  m_up->setEnabled(b.up);
  m_dn->setEnabled(b.dn);
  m_enable->setText(QString::fromStdString(b.enableCaption));
  m_enableAll->setText(QString::fromStdString(b.enableAllCaption));
}

void CExtManager_dlg::OnBnClickedExtenableButton() { Reselect(m_ops.ToggleEnable(Selection())); }
void CExtManager_dlg::OnBnClickedExtremoveButton() { Reselect(m_ops.Remove(Selection())); }
void CExtManager_dlg::OnBnClickedExtenableallButton() { Reselect(m_ops.EnableAll(Selection())); }

void CExtManager_dlg::LayOut() {
  const SExtManagerLayout l = LayoutExtManager(width(), height(), m_sizes);
  Place(m_list, l.list);
  Place(m_load, l.load);
  Place(m_enable, l.enable);
  Place(m_enableAll, l.enableAll);
  Place(m_remove, l.remove);
  Place(m_up, l.up);
  Place(m_dn, l.dn);
  Place(m_scan, l.scan);
  Place(m_ok, l.ok);
}

void CExtManager_dlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOut();
}

void CExtManager_dlg::StoreSize() {
  const QSize outer = frameGeometry().size();
  // The DPI is the one the sizes were read with in the constructor, so reading and storing use the
  // same scale.
  StoreExtManagerSize(m_dpi, outer.width(), outer.height());
}

void CExtManager_dlg::closeEvent(QCloseEvent* event) {
  StoreSize();
  QDialog::closeEvent(event);
}

}  // namespace vorn
