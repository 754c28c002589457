/*
 * Runs the modal prompts for text, for choosing rows and for map coordinates. Callers fill public
 * fields, exec() moves them into the widgets and blocks, and the fields hold the outcome
 * afterwards. The text and list dialogs read their metrics from the settings at each exec() and
 * store their size in done(), whatever the answer. The list dialog keeps its selection in m_items
 * rather than in the widget: each row carries its item's index, and the Pick functions read the
 * choice from there after the dialog has ended.
 */
#include "dialogs/ui/SmallDialogs.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/VornApp.h"
#include "core/Report.h"
#include "core/WindowSettings.h"
#include "core/hostui/HostUi.h"
#include "dialogs/ui/SmallControls.h"
#include "platform/MsgBox.h"

namespace vorn {

namespace {
// The class the settings are read under. PickOneRow passes the same number as a literal 2, so the
// two must change together.
constexpr int kDialogClass = 2;

void Place(QWidget* w, const SDlgRect& r) { w->setGeometry(r.x, r.y, r.w, r.h); }

void SetAppIcon(QWidget* w) {
  // The shell hands out an untyped pointer, taken here as a QIcon. Null leaves the window with its
  // default icon.
  if (auto* icon = static_cast<QIcon*>(CHostUiCall().Shell().GetAppIcon())) w->setWindowIcon(*icon);
}
}  // namespace

void ReadDlgSetting(const char* name, int& value, bool dialogUnits) {
  CVornApp* app = GetVornApp();
  if (!app) return;
  // In dialog units no DPI is given (-1) and the last flag is off; the caller converts the value
  // itself, as CSelectVarDlg::exec does.
  const int dpi = dialogUnits ? -1 : GetWndDPI(CHostUiCall().Shell().GetMainHWND());
  app->GetWndSetting(kDialogClass, dpi, name, VarID_int, &value, true, !dialogUnits);
}

// ---- CTextEdit_dlg ----

CTextEdit_dlg::CTextEdit_dlg(QWidget* parent) : QDialog(parent) {
  m_line = new QLineEdit(this);
  m_multi = new QPlainTextEdit(this);
  m_noteEdit = new QPlainTextEdit(this);
  m_noteEdit->setReadOnly(true);
  m_ok = new QPushButton(QStringLiteral("OK"), this);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_ok->setDefault(true);
  connect(m_ok, &QPushButton::clicked, this, [this] { done(1); });
  // Cancel answers 2, not Qt's Rejected (0). The reject() override sends Escape and the close box
  // the same way.
  connect(m_cancel, &QPushButton::clicked, this, [this] { done(2); });
}

void CTextEdit_dlg::SetTitle(const std::string& text, bool now) {
  m_caption = text;
  // With now false the title waits until exec(), which sets it from m_caption.
  if (now) setWindowTitle(QString::fromStdString(m_caption));
}

int CTextEdit_dlg::exec() {
  ReadDlgSetting("StdDlg.Margin", m_metrics.margin);
  ReadDlgSetting("StdDlg.Buttons.cy", m_metrics.buttonH);
  ReadDlgSetting("StdDlg.Buttons.cx", m_metrics.buttonW);
  ReadDlgSetting("StdDlg.Spacing", m_metrics.spacing);
  ReadDlgSetting("TextEdit.LineHeight", m_metrics.lineH);
  ReadDlgSetting("TextEdit.WndMin.cx", m_minWidth);
  ReadDlgSetting("TextEdit.WndMin.cy", m_minHeight);
  // A width or height of zero or less falls back to the minimum read just above, each on its own.
  resize(m_width > 0 ? m_width : m_minWidth, m_height > 0 ? m_height : m_minHeight);
  // With both at 0 the placement is left to the window system. done() stores the position, so a
  // second exec() of the same object reopens where the last one ended.
  if (m_posX > 0 || m_posY > 0) move(m_posX, m_posY);
  setWindowTitle(QString::fromStdString(m_caption));
  if (CVornApp* app = GetVornApp())
    if (const CStdFont* f = app->GetStdFont(m_fontName.c_str()); f && f->Native()) {
      m_line->setFont(*static_cast<QFont*>(f->Native()));
      m_multi->setFont(*static_cast<QFont*>(f->Native()));
    }
  // Both editors receive the text, but only one shows; done() reads the one that m_multiLine
  // picks.
  m_line->setVisible(!m_multiLine);
  m_multi->setVisible(m_multiLine);
  m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_line->setText(QString::fromStdString(m_text));
  m_multi->setPlainText(QString::fromStdString(m_text));
  m_noteEdit->setPlainText(QString::fromStdString(m_note));
  m_line->setReadOnly(m_readOnly);
  m_multi->setReadOnly(m_readOnly);
  if (m_resizable) {
    // A single-line prompt may grow in width only: its minimum and maximum height are both the
    // current one. This reads height(), so the resize above must come first.
    setMinimumSize(m_minWidth, m_multiLine ? m_minHeight : height());
    if (!m_multiLine) setMaximumHeight(height());
  } else {
    setFixedSize(size());
  }
  SetAppIcon(this);
  // Called directly because the mode or the note may have changed without any resize event to
  // trigger a new layout.
  Layout();
  return QDialog::exec();
}

void CTextEdit_dlg::Layout() {
  const STextEditLayout l = LayoutTextEdit(width(), height(), m_metrics, m_multiLine, !m_note.empty());
  Place(m_ok, l.ok);
  Place(m_cancel, l.cancel);
  Place(m_line, l.text);
  // Shares the rectangle of the single-line editor, as the two are never visible together.
  Place(m_multi, l.text);
  Place(m_noteEdit, l.note);
  m_noteEdit->setVisible(l.noteVisible);
}

void CTextEdit_dlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Layout();
}

void CTextEdit_dlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // ActivationChange also arrives when the window loses activation, hence the isActiveWindow test.
  // Without m_keepSelection, each activation drops the selection and puts the cursor at the end of
  // the text.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_keepSelection) {
    m_line->deselect();
    m_line->end(false);
    QTextCursor c = m_multi->textCursor();
    c.movePosition(QTextCursor::End);
    m_multi->setTextCursor(c);
    m_multi->ensureCursorVisible();
  }
}

void CTextEdit_dlg::done(int result) {
  // Runs on Cancel too, so m_text then holds what was typed. Callers must check the answer before
  // using it.
  m_text = (m_multiLine ? m_multi->toPlainText() : m_line->text()).toStdString();
  m_note = m_noteEdit->toPlainText().toStdString();
  m_posX = x();
  m_posY = y();
  m_width = width();
  m_height = height();
  QDialog::done(result);
}

// ---- CSelectVarDlg ----

CSelectVarDlg::CSelectVarDlg(QWidget* parent) : QDialog(parent) {
  m_list = new QListWidget(this);
  m_ok = new QPushButton(QStringLiteral("OK"), this);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_ok->setDefault(true);
  // OK goes through accept() rather than straight to done(), so that an empty selection is caught.
  connect(m_ok, &QPushButton::clicked, this, &CSelectVarDlg::accept);
  connect(m_cancel, &QPushButton::clicked, this, [this] { done(2); });
  connect(m_list, &QListWidget::itemSelectionChanged, this, &CSelectVarDlg::SelectionChanged);
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
    if (!m_multiple) accept();
  });
}

// Stores one item as a list with the text at index 0 and the selection flag at index 1. The other
// methods reach the flag by that index, so the order of the two AddValue calls matters.
int CSelectVarDlg::AddItem(const std::string& text, bool selected) {
  CVar* item = nullptr;
  if (!m_items.CreateUnchecked(VarID_varlist, "", &item)) return -1;
  CVarList* l = item->As<CVarList>();
  if (!l->AddValue(VarID_string, "hText", &text) || !l->AddValue(VarID_bool, "SelFlag", &selected)) {
    // Takes the half-built item out again, so that no entry without a flag is left behind.
    m_items.DeleteItemI(m_items.GetCount() - 1);
    return -1;
  }
  return m_items.GetCount() - 1;
}

// A negative start counts as 0. To walk a selection, pass the last result plus one: with flags 0,
// 1, 0, 1 the starts 0, 2 and 4 give 1, 3 and -1. Items whose second value is not a bool are
// passed over.
int CSelectVarDlg::GetNextSelected(int start) const {
  for (int i = std::max(start, 0); i < m_items.GetCount(); ++i) {
    CVar* item = nullptr;
    bool sel = false;
    if (m_items.GetItemI(i, &item) && item->As<CVarList>() && item->As<CVarList>()->GetItemTypeI(1) == VarID_bool &&
        item->As<CVarList>()->GetItemValueI(1, VarID_bool, &sel) && sel)
      return i;
  }
  return -1;
}

int CSelectVarDlg::exec() {
  // The last exec() left pixels in here. Without the reset, a value that the settings do not
  // replace would be converted from dialog units a second time.
  m_metrics = SSelectVarMetrics{};
  ReadDlgSetting("StdDlg.Buttons.cx", m_metrics.buttonW, true);
  ReadDlgSetting("StdDlg.Buttons.cy", m_metrics.buttonH, true);
  ReadDlgSetting("StdDlg.Spacing", m_metrics.spacing, true);
  ReadDlgSetting("StdDlg.Margin", m_metrics.margin, true);
  DLUToPixels(this, m_metrics.buttonW, m_metrics.buttonH, m_metrics.buttonW, m_metrics.buttonH);
  int dummy = 0;
  // Only the horizontal conversion is wanted; dummy takes the vertical result.
  DLUToPixels(this, m_metrics.spacing, 0, m_metrics.spacing, dummy);
  DLUToPixels(this, m_metrics.margin, 0, m_metrics.margin, dummy);
  ReadDlgSetting("SelVar.WndMin.cx", m_minWidth);
  ReadDlgSetting("SelVar.WndMin.cy", m_minHeight);
  // Two buttons side by side need room. With margin 10, button width 90 and spacing 6 that is 2 *
  // 100 + 6 = 206, which replaces a smaller minimum such as 185.
  if (!m_buttonsInColumn) m_minWidth = std::max(m_minWidth, 2 * (m_metrics.margin + m_metrics.buttonW) + m_metrics.spacing);
  // One missing dimension discards the other as well, and the minimum size is used for both.
  if (m_width <= 0 || m_height <= 0) m_width = m_minWidth, m_height = m_minHeight;
  setWindowTitle(QString::fromStdString(m_title));
  resize(m_width, m_height);
  // The mode has to be set before Fill(), which selects rows under it.
  m_list->setSelectionMode(m_multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  m_list->setSortingEnabled(m_sorted);
  if (m_resizable)
    setMinimumSize(m_minWidth, m_minHeight);
  else
    setFixedSize(size());
  SetAppIcon(this);
  Fill();
  return QDialog::exec();
}

void CSelectVarDlg::Fill() {
  // Selecting rows would otherwise run SelectionChanged on a half-filled list and write that state
  // back to m_items. As the signal is silent, the OK button is set by hand at the end.
  m_list->blockSignals(true);
  m_list->clear();
  for (int i = 0; i < m_items.GetCount(); ++i) {
    CVar* item = nullptr;
    std::string text;
    bool sel = false;
    // The first item that yields no text ends the filling; the ones after it get no row.
    if (!m_items.GetItemI(i, &item) || !SelectVarItemText(item, m_showValues, m_showTypes, text, sel)) break;
    auto* row = new QListWidgetItem(QString::fromStdString(text));
    // With sorting on, a row's position differs from its item's index: for items "b", "a" the
    // first row is "a" and carries 1.
    row->setData(Qt::UserRole, i);
    m_list->addItem(row);
    if (sel) {
      row->setSelected(true);
      // The Select flag makes the row current without clearing rows selected before it, which
      // matters when several may be chosen.
      m_list->setCurrentItem(row, QItemSelectionModel::Select);
    }
  }
  m_list->blockSignals(false);
  m_ok->setEnabled(!m_list->selectedItems().isEmpty());
}

void CSelectVarDlg::SelectionChanged() {
  // The signal does not say which rows changed, so the state of each one is written back to its
  // item.
  for (int r = 0; r < m_list->count(); ++r) {
    const QListWidgetItem* row = m_list->item(r);
    CVar* item = nullptr;
    const bool sel = row->isSelected();
    if (m_items.GetItemI(row->data(Qt::UserRole).toInt(), &item) && item->As<CVarList>())
      item->As<CVarList>()->SetItemValueI(1, VarID_bool, &sel);
  }
  m_ok->setEnabled(!m_list->selectedItems().isEmpty());
}

void CSelectVarDlg::accept() {
  // Double clicks come here as well as the OK button. Without a selection the dialog stays open.
  if (m_list->selectedItems().isEmpty()) {
    ShowNotification("No items selected!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  done(1);
}

void CSelectVarDlg::done(int result) {
  // Kept for Cancel as well; PickRows and PickOneRow pass the size on whatever the answer.
  m_width = width();
  m_height = height();
  QDialog::done(result);
}

void CSelectVarDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Takes m_metrics as pixels, which holds once exec() has converted them.
  const SSelectVarLayout l = LayoutSelectVar(width(), height(), m_metrics, m_buttonsInColumn);
  Place(m_ok, l.ok);
  Place(m_cancel, l.cancel);
  Place(m_list, l.list);
}

// ---- CMapCoords_dlg ----

CMapCoords_dlg::CMapCoords_dlg(QWidget* parent) : QDialog(parent) {
  auto* grid = new QGridLayout;
  // The reference to the pointer fills the array itself. Its order is x1, x2, y1, y2, which
  // WriteEdits and accept rely on.
  for (QLineEdit*& e : m_edits) e = new QLineEdit(this);
  grid->addWidget(new QLabel(QStringLiteral("X coords:"), this), 0, 0);
  grid->addWidget(m_edits[0], 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("to"), this), 0, 2);
  grid->addWidget(m_edits[1], 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Y coords:"), this), 1, 0);
  grid->addWidget(m_edits[2], 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("to"), this), 1, 2);
  grid->addWidget(m_edits[3], 1, 3);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CMapCoords_dlg::accept);
  connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addLayout(grid);
  left->addStretch();
  left->addSpacing(24);  // room for the help link below the edits
  top->addLayout(left);
  top->addLayout(buttons);
  // Made without a parent; Create makes it a child of this dialog, which then owns and deletes it.
  m_link = new CShellLinkCtrl;
  m_link->Create(this, "On-line help", m_helpPage);
}

void CMapCoords_dlg::SetMapSize(int width, int height) {
  m_coords.widthLimit = width;
  m_coords.heightLimit = height;
}

int CMapCoords_dlg::exec() {
  // Set again because m_helpPage is public and may have changed since the constructor.
  m_link->SetTarget(m_helpPage);
  m_link->Show();
  // Must precede SetPos, which measures from the bottom and so needs the final height.
  adjustSize();
  m_link->SetPos(7, 6, CShellLinkCtrl::kFromBottom);
  SetAppIcon(this);
  setWindowTitle(QString::fromStdString(m_caption));
  WriteEdits();
  return QDialog::exec();
}

void CMapCoords_dlg::WriteEdits() {
  const int v[4] = {m_coords.x1, m_coords.x2, m_coords.y1, m_coords.y2};
  for (int i = 0; i < 4; ++i) m_edits[i]->setText(QString::number(v[i]));
}

void CMapCoords_dlg::accept() {
  // toInt gives 0 for text that is not a number, so "abc" reaches the check as 0.
  m_coords.x1 = m_edits[0]->text().toInt();
  m_coords.x2 = m_edits[1]->text().toInt();
  m_coords.y1 = m_edits[2]->text().toInt();
  m_coords.y2 = m_edits[3]->text().toInt();
  std::string notice;
  if (!CheckMapCoords(m_coords, notice)) {
    ShowNotification(notice, MB_OK | MB_ICONINFORMATION);
    // Shows m_coords as it stands after the check, so the edits and the stored numbers agree while
    // the dialog stays open.
    WriteEdits();
    return;
  }
  done(1);
}

bool PickOneRow(QWidget* parent, const std::string& title, const std::vector<std::string>& rows, int chosen,
                const char* cxKey, const char* cyKey, int& picked) {
  CSelectVarDlg dlg(parent);
  dlg.m_title = title;
  // A chosen of -1 matches no index, so no row starts selected.
  for (size_t i = 0; i < rows.size(); ++i) dlg.AddItem(rows[i], int(i) == chosen);
  CVornApp* app = GetVornApp();
  const int dpi = GetWndDPI(parent);
  if (app) {
    // m_width and m_height start at -1; if no size is found, exec() uses the minimum.
    app->GetWndSetting(2, dpi, cxKey, VarID_int, &dlg.m_width, true, true);
    app->GetWndSetting(2, dpi, cyKey, VarID_int, &dlg.m_height, true, true);
  }
  const int rc = dlg.exec();
  // The size is saved on Cancel too, done() having stored it by then.
  if (app) {
    app->SetWndSetting(2, dpi, cxKey, VarID_int, &dlg.m_width);
    app->SetWndSetting(2, dpi, cyKey, VarID_int, &dlg.m_height);
  }
  const int first = dlg.GetNextSelected(0);
  if (rc != 1 || first < 0) return false;
  picked = first;
  return true;
}

bool PickRows(QWidget* parent, const std::string& title, const std::vector<std::string>& rows, bool multiple,
              bool sorted, std::vector<bool>& selected, int& cx, int& cy) {
  CSelectVarDlg dlg(parent);
  dlg.m_title = title;
  dlg.m_multiple = multiple;
  dlg.m_sorted = sorted;
  // selected may be shorter than rows; rows without a flag start unselected.
  for (size_t i = 0; i < rows.size(); ++i) dlg.AddItem(rows[i], i < selected.size() && selected[i]);
  if (cx > 0 && cy > 0) {
    dlg.m_width = cx;
    dlg.m_height = cy;
  }
  const int rc = dlg.exec();
  cx = dlg.m_width;
  cy = dlg.m_height;
  if (rc != 1) return false;
  // Reached on OK only, so Cancel leaves the caller's flags as they were. All are cleared first,
  // then the chosen ones set.
  selected.assign(rows.size(), false);
  for (int i = dlg.GetNextSelected(0); i >= 0 && size_t(i) < rows.size(); i = dlg.GetNextSelected(i + 1))
    selected[size_t(i)] = true;
  return true;
}

}  // namespace vorn
