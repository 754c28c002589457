/*
 * Implements a set of small modal dialogs for map work: choosing a climate, clipping and resizing,
 * adding a layer, managing overlays and draping an image. Most keep their state in a plain value
 * structure that is filled before exec, written to the controls there and read back by accept.
 * Numbers go through ExchangeEdit, and one that cannot be read keeps the dialog open. The
 * calculations and checks are left to functions called on that structure. The plain calls at the
 * end copy the values in and take them out again only after OK.
 */
#include "dialogs/ui/MapUtilDialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/ui/GuiHostUi.h"
#include "core/Report.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "dialogs/ui/MaskEditDlg.h"
#include "dialogs/ui/QtText.h"
#include "dialogs/ui/SetVertScale_HF_dlg.h"
#include "dialogs/ui/SmallControls.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"

namespace vorn {

namespace {

// Both buttons call virtual slots, so a dialog's own accept override runs on OK and can refuse to
// close. The widgets have no parent until the row is added to a dialog's layout.
QHBoxLayout* OkCancelRow(QDialog* d, const char* cancelText = "Cancel") {
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = new QPushButton(QStringLiteral("OK"));
  auto* cancel = new QPushButton(QString::fromLatin1(cancelText));
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

QLineEdit* NumberEdit(int width = 70) {
  auto* e = new QLineEdit;
  e->setMaximumWidth(width);
  return e;
}

}  // namespace

void SetAppIcon(QWidget* w) {
  // Without an application icon the window keeps the one it has.
  if (auto* icon = static_cast<QIcon*>(CHostUiCall().Shell().GetAppIcon())) w->setWindowIcon(*icon);
}

// Red is in the lowest byte and blue in the third: 0x0080FF gives red 255, green 128, blue 0. The
// top byte is ignored.
QColor ColourFromBGR(uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

// The reverse of ColourFromBGR; alpha is dropped and the top byte is 0.
uint32_t ColourToBGR(const QColor& c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

CSpinButtons::CSpinButtons(QWidget* parent) : QWidget(parent) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  m_up = new QToolButton;
  m_down = new QToolButton;
  m_up->setArrowType(Qt::UpArrow);
  m_down->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {m_up, m_down}) {
    b->setFixedSize(16, 11);
    box->addWidget(b);
  }
  // Up sends -1 and down sends 1; the step functions that receive the delta decide what it does to
  // the number.
  connect(m_up, &QToolButton::clicked, this, [this] { emit Delta(-1); });
  connect(m_down, &QToolButton::clicked, this, [this] { emit Delta(1); });
}

// Parses the edit into value. On failure it shows the notice, writes value back into the edit, and
// selects the text there so that typing replaces it. Callers must stop on false, or they would go
// on with a number the user did not enter.
template <class T>
static bool ExchangeEditT(QLineEdit* edit, T& value, const char* format) {
  std::string message;
  if (ExchangeNumber(edit->text().toStdString(), value, message)) return true;
  ShowNotification(message, MB_ICONINFORMATION);
  edit->setText(Q(FormatNumber(format, double(value))));
  edit->setFocus();
  edit->selectAll();
  return false;
}

bool ExchangeEdit(QLineEdit* edit, float& value) { return ExchangeEditT(edit, value, "%g"); }
// The number is formatted as a double. With %.0f a size of 1000000 stays in plain digits, where %g
// would turn it into 1e+06.
bool ExchangeEdit(QLineEdit* edit, unsigned& value) { return ExchangeEditT(edit, value, "%.0f"); }

// ---- CSelectClimate_dlg ----

CSelectClimate_dlg::CSelectClimate_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Select climate"));
  auto* box = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  m_combo = new QComboBox;
  m_combo->setMinimumWidth(180);
  m_notes = new QPushButton(QStringLiteral("notes"));
  row->addWidget(m_combo, 1);
  row->addWidget(m_notes);
  box->addLayout(row);
  box->addLayout(OkCancelRow(this));
  // Each item carries its climate index as data, which need not equal its row. With no row
  // selected the data is invalid and the index becomes -1.
  connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int) {
    const QVariant v = m_combo->currentData();
    m_index = v.isValid() ? v.toInt() : -1;
    UpdateNotes();
  });
  connect(m_notes, &QPushButton::clicked, this, [this] {
    const std::string text = ClimateNotesAt(m_index);
    if (!text.empty()) ShowNotification(text, MB_ICONINFORMATION);
  });
}

int CSelectClimate_dlg::exec() {
  {
    // Clearing and filling the box would fire currentIndexChanged, whose handler overwrites
    // m_index: clear() alone would make it -1 before findData looks for it. An index not in the
    // list selects no row.
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    for (const SClimateRow& r : ClimateRows()) m_combo->addItem(Q(r.name), r.index);
    m_combo->setCurrentIndex(m_combo->findData(m_index));
  }
  if (auto* font = static_cast<QFont*>(CHostUiCall().Metrics().GetStdFontHandle("StdFont"))) m_combo->setFont(*font);
  // Called by hand because the signal that normally does this was blocked during the fill.
  UpdateNotes();
  SetAppIcon(this);
  // The exec methods of these dialogs share this result: 1 after OK and 2 after anything else.
  return QDialog::exec() == QDialog::Accepted ? 1 : 2;
}

void CSelectClimate_dlg::UpdateNotes() { m_notes->setEnabled(!ClimateNotesAt(m_index).empty()); }

void CSelectClimate_dlg::accept() {
  // Read again from the box because exec selects the row with signals blocked. If m_index had no
  // row, it still holds the old number here and becomes -1.
  const QVariant v = m_combo->currentData();
  m_index = v.isValid() ? v.toInt() : -1;
  QDialog::accept();
}

// ---- CClipHeight_dlg ----

CClipHeight_dlg::CClipHeight_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Clip heightfield"));
  auto* box = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  m_mode = new QComboBox;
  for (const std::string& r : ClipModeRows()) m_mode->addItem(Q(r));
  m_clip = NumberEdit();
  m_set = NumberEdit();
  row->addWidget(m_mode);
  row->addWidget(m_clip);
  row->addWidget(new QLabel(QStringLiteral("m")));
  row->addWidget(new QLabel(QStringLiteral("to height")));
  row->addWidget(m_set);
  row->addWidget(new QLabel(QStringLiteral("m")));
  box->addLayout(row);
  box->addLayout(OkCancelRow(this));
  // The row number itself is the mode, so the order of ClipModeRows has meaning.
  connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int row) { m_values.clipMode = row; });
}

int CClipHeight_dlg::exec() {
  // Always opens on "Clip below", whatever the mode was.
  m_mode->setCurrentIndex(0);
  // Set explicitly because setCurrentIndex fires no signal when row 0 is already the current one.
  m_values.clipMode = 0;
  m_clip->setText(Q(FormatNumber("%g", m_values.clipAlt)));
  m_set->setText(Q(FormatNumber("%g", m_values.setAlt)));
  SetAppIcon(this);
  return QDialog::exec() == QDialog::Accepted ? 1 : 2;
}

void CClipHeight_dlg::accept() {
  // The test stops at the first unreadable edit, so the user gets one notice at a time. A clip
  // height that was read stays in m_values even if the second number fails.
  if (!ExchangeEdit(m_clip, m_values.clipAlt) || !ExchangeEdit(m_set, m_values.setAlt)) return;
  QDialog::accept();
}

// ---- CResizeMap_dlg ----

CResizeMap_dlg::CResizeMap_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Resize map"));
  auto* box = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  m_width = NumberEdit();
  m_height = NumberEdit();
  m_widthPct = NumberEdit();
  m_heightPct = NumberEdit();
  m_widthPct->setReadOnly(true);
  m_heightPct->setReadOnly(true);
  grid->addWidget(new QLabel(QStringLiteral("Width")), 0, 0);
  grid->addWidget(m_width, 0, 1);
  grid->addWidget(m_widthPct, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Height")), 1, 0);
  grid->addWidget(m_height, 1, 1);
  grid->addWidget(m_heightPct, 1, 2);
  m_lock = new QCheckBox(QStringLiteral("Lock aspect ratio"));
  m_oldSize = new QLabel;
  box->addLayout(grid);
  box->addWidget(m_lock);
  box->addWidget(m_oldSize);
  box->addLayout(OkCancelRow(this));
  // textEdited and clicked fire for the user's actions only, so the writes in WriteControls do not
  // come back as edits.
  connect(m_width, &QLineEdit::textEdited, this, [this] { Edited(true); });
  connect(m_height, &QLineEdit::textEdited, this, [this] { Edited(false); });
  connect(m_lock, &QCheckBox::clicked, this, [this] { LockClicked(); });
}

void CResizeMap_dlg::UpdateTexts() { UpdateResizeTexts(m_values); }

int CResizeMap_dlg::exec() {
  UpdateTexts();
  WriteControls();
  SetAppIcon(this);
  return QDialog::exec() == QDialog::Accepted ? 1 : 2;
}

void CResizeMap_dlg::WriteControls() {
  m_writing = true;
  m_lock->setChecked(m_values.lockAspect);
  // Only a changed text is rewritten: the caret stays where the user types.
  const QString w = QString::number(m_values.newWidth), h = QString::number(m_values.newHeight);
  if (m_width->text() != w) m_width->setText(w);
  if (m_height->text() != h) m_height->setText(h);
  m_widthPct->setText(Q(m_values.widthText));
  m_heightPct->setText(Q(m_values.heightText));
  // A label breaks lines at a plain line feed, so the carriage returns are taken out.
  m_oldSize->setText(Q(m_values.oldSizeText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  m_writing = false;
}

void CResizeMap_dlg::Edited(bool widthEdited) {
  if (m_writing) return;
  std::string message;
  // A half-typed non-number keeps the previous value until OK.
  if (widthEdited)
    ExchangeNumber(m_width->text().toStdString(), m_values.newWidth, message);
  else
    ExchangeNumber(m_height->text().toStdString(), m_values.newHeight, message);
  if (widthEdited)
    ResizeWidthChanged(m_values);
  else
    ResizeHeightChanged(m_values);
  // Kept because WriteControls puts the stored number into the edit: with 512 stored and abc
  // typed, the field would jump back to 512 under the user's hands. The other fields do take their
  // new values.
  const QString keep = widthEdited ? m_width->text() : m_height->text();
  WriteControls();
  (widthEdited ? m_width : m_height)->setText(keep);
  update();
}

void CResizeMap_dlg::LockClicked() {
  m_values.lockAspect = m_lock->isChecked();
  if (!m_values.lockAspect) return;
  // Turning the lock on is handled as if the width had just been edited, so the width is the side
  // that leads. Turning it off changes no number.
  ResizeWidthChanged(m_values);
  WriteControls();
  update();
}

void CResizeMap_dlg::accept() {
  if (!ExchangeEdit(m_width, m_values.newWidth) || !ExchangeEdit(m_height, m_values.newHeight)) return;
  QDialog::accept();
}

// ---- CNewMapLayer_dlg ----

CNewMapLayer_dlg::CNewMapLayer_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("New map layer"));
  auto* box = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  m_name = new QLineEdit;
  form->addRow(QStringLiteral("Layer name:"), m_name);
  auto* size = new QHBoxLayout;
  m_width = NumberEdit();
  m_height = NumberEdit();
  size->addWidget(m_width);
  size->addWidget(new QLabel(QStringLiteral("x")));
  size->addWidget(m_height);
  size->addStretch();
  form->addRow(QStringLiteral("Layer size:"), size);
  m_type = new QComboBox;
  // TypeChosen uses the row as an index into NewLayerTypes, so the items must stay in that order,
  // unsorted and without extra rows.
  for (const SLayerTypeRow& r : NewLayerTypes()) m_type->addItem(QString::fromLatin1(r.text), r.code);
  form->addRow(QStringLiteral("Layer type:"), m_type);
  box->addLayout(form);
  m_mosaic = new QCheckBox(QStringLiteral("Split map into tiles (mosaic map)"));
  box->addWidget(m_mosaic);
  auto* form2 = new QFormLayout;
  auto* tile = new QHBoxLayout;
  m_tile = NumberEdit();
  m_spin = new CSpinButtons;
  tile->addWidget(m_tile);
  tile->addWidget(m_spin);
  tile->addStretch();
  form2->addRow(QStringLiteral("Tile size:"), tile);
  m_format = new QComboBox;
  form2->addRow(QStringLiteral("File format:"), m_format);
  box->addLayout(form2);
  box->addSpacing(14);
  box->addLayout(OkCancelRow(this));
  m_link = new CShellLinkCtrl;
  m_link->Create(this, "On-line help", m_helpPage);

  connect(m_name, &QLineEdit::textChanged, this, [this](const QString& t) {
    // textChanged also fires for the setText in WriteControls; m_filling keeps that from
    // rebuilding the formats in the middle of a fill.
    if (m_filling) return;
    m_layer.name = t.toStdString();
    FillFormats();
  });
  connect(m_type, &QComboBox::activated, this, [this](int row) { TypeChosen(row); });
  connect(m_mosaic, &QCheckBox::clicked, this, [this] {
    // The result can be ignored here. ReadControls stores the mosaic flag before it parses any
    // number, so EnableMosaic sees the new state even after a notice about an unreadable size.
    ReadControls();
    EnableMosaic();
  });
  connect(m_spin, &CSpinButtons::Delta, this, [this](int d) { TileSpun(d); });
  connect(m_format, &QComboBox::activated, this, [this](int row) {
    if (row >= 0) m_layer.format = m_format->itemText(row).toStdString();
  });
}

int CNewMapLayer_dlg::exec() {
  NewLayerDefaultSize(m_layer);
  // The type starts at the first row whatever the caller passed, to agree with the
  // setCurrentIndex(0) below. It must be set before FillFormats, which picks the formats by it.
  m_layer.mapType = NewLayerTypes()[0].code;
  WriteControls();
  m_type->setCurrentIndex(0);
  FillFormats();
  EnableMosaic();
  m_link->SetTarget(m_helpPage);
  m_link->Show();
  adjustSize();
  // The link is placed from the bottom edge, so this has to follow adjustSize, which gives the
  // dialog its height.
  m_link->SetPos(7, 5, CShellLinkCtrl::kFromBottom);
  SetAppIcon(this);
  return QDialog::exec() == QDialog::Accepted ? 1 : 2;
}

void CNewMapLayer_dlg::WriteControls() {
  m_filling = true;
  m_name->setText(Q(m_layer.name));
  m_width->setText(QString::number(m_layer.width));
  m_height->setText(QString::number(m_layer.height));
  m_mosaic->setChecked(m_layer.mosaic);
  m_tile->setText(QString::number(m_layer.tileSize));
  m_filling = false;
}

bool CNewMapLayer_dlg::ReadControls() {
  // The name and the flag are taken even when a number fails. The numbers are read in order up to
  // the first unreadable one, so only one notice appears.
  m_layer.name = m_name->text().toStdString();
  m_layer.mosaic = m_mosaic->isChecked();
  return ExchangeEdit(m_width, m_layer.width) && ExchangeEdit(m_height, m_layer.height) &&
         ExchangeEdit(m_tile, m_layer.tileSize);
}

void CNewMapLayer_dlg::EnableMosaic() {
  m_tile->setEnabled(m_layer.mosaic);
  m_spin->setEnabled(m_layer.mosaic);
  m_format->setEnabled(m_layer.mosaic);
}

void CNewMapLayer_dlg::FillFormats() {
  // The offered formats depend on both the name and the map type, so this has to run again after
  // either changes.
  const std::vector<std::string> formats = NewLayerFormats(m_layer.name, m_layer.mapType);
  const int row = SelectLayerFormat(formats, m_layer.format);
  const QSignalBlocker block(m_format);
  m_format->clear();
  for (const std::string& f : formats) m_format->addItem(Q(f));
  m_format->setCurrentIndex(row);
}

void CNewMapLayer_dlg::TypeChosen(int row) {
  if (row < 0 || row >= int(NewLayerTypes().size())) {
    ReportError("CNewMapLayer_dlg::OnCbnSelchangeMaptypeCombo error:\r\n - cannot get map type");
    return;
  }
  m_layer.mapType = NewLayerTypes()[size_t(row)].code;
  FillFormats();
}

void CNewMapLayer_dlg::TileSpun(int delta) {
  // The controls are read first so that a tile size just typed is the one stepped. WriteControls
  // would otherwise put older values over everything the user has entered.
  if (!ReadControls()) return;
  m_layer.tileSize = TileSizeSpinStep(m_layer.tileSize, delta);
  WriteControls();
}

void CNewMapLayer_dlg::accept() {
  if (!ReadControls()) return;
  switch (CheckNewLayer(m_layer)) {
    case ENewLayerCheck::Accept:
      QDialog::accept();
      return;
    // The check has changed the layer instead of accepting it. The controls are brought in line
    // and the dialog stays open, so the user sees the new state and has to press OK again.
    case ENewLayerCheck::SwitchedMosaic:
      WriteControls();
      EnableMosaic();
      return;
    default:
      return;
  }
}

// ---- COverlayManager_dlg ----

COverlayManager_dlg::COverlayManager_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Overlay Manager"));
  auto* box = new QHBoxLayout(this);
  m_box = new QListWidget;
  m_box->setMinimumSize(200, 160);
  box->addWidget(m_box, 1);
  auto* col = new QVBoxLayout;
  m_new = new QPushButton(QStringLiteral("New"));
  m_edit = new QPushButton(QStringLiteral("Edit"));
  m_rename = new QPushButton(QStringLiteral("Rename"));
  m_delete = new QPushButton(QStringLiteral("Delete"));
  auto* ok = new QPushButton(QStringLiteral("OK"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  for (QPushButton* b : {m_new, m_edit, m_rename, m_delete}) col->addWidget(b);
  col->addStretch();
  col->addWidget(ok);
  col->addWidget(cancel);
  box->addLayout(col);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_new, &QPushButton::clicked, this, [this] { OnNew(); });
  connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
  connect(m_rename, &QPushButton::clicked, this, [this] { OnRename(); });
  connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(m_box, &QListWidget::currentRowChanged, this, [this](int) { UpdateButtons(); });
  // Row 0 is the entry for a new overlay, so overlay n is on row n + 1. The index arithmetic in
  // the handlers below rests on this.
  connect(m_box, &QListWidget::itemDoubleClicked, this, [this] {
    if (m_box->currentRow() == 0)
      OnNew();
    else
      OnEdit();
  });
}

int COverlayManager_dlg::exec() {
  // Loaded afresh for each run; Commit is called on OK alone.
  m_list.Load();
  Fill(0);
  SetAppIcon(this);
  return QDialog::exec() == QDialog::Accepted ? 1 : 2;
}

void COverlayManager_dlg::Fill(int select) {
  const QSignalBlocker block(m_box);
  m_box->clear();
  for (const std::string& r : m_list.Rows()) m_box->addItem(Q(r));
  // The limit keeps a selection past the end on the last row, and gives -1, no selection, for an
  // empty box. The blocked row signal is made up for by the UpdateButtons call.
  m_box->setCurrentRow(std::min(select, m_box->count() - 1));
  UpdateButtons();
}

void COverlayManager_dlg::UpdateButtons() {
  // False for the row that makes a new overlay and for no selection.
  const bool item = m_box->currentRow() > 0;
  m_edit->setEnabled(item);
  m_rename->setEnabled(item);
  m_delete->setEnabled(item);
}

// name goes in as the suggested text and is changed only on OK, so after a cancel it still holds
// what the caller passed.
bool COverlayManager_dlg::AskName(const char* title, std::string& name) {
  STextPrompt prompt;
  prompt.caption = title;
  prompt.text = name;
  prompt.resizable = true;
  if (CHostUiCall().Shell().ShowTextPrompt(prompt) != kTextPromptOK) return false;
  name = prompt.text;
  return true;
}

void COverlayManager_dlg::OnNew() {
  std::string name;
  int index = -1;
  if (!AskName("New overlay name", name) || !m_list.New(name, index)) return;
  // Selects the new overlay, say index 2 on row 3, before OnEdit is called, since OnEdit works on
  // the current row.
  Fill(index + 1);
  OnEdit();
  UpdateButtons();
}

void COverlayManager_dlg::OnEdit() {
  const int index = m_box->currentRow() - 1;
  if (index >= 0) m_list.Edit(index);
}

void COverlayManager_dlg::OnRename() {
  const int index = m_box->currentRow() - 1;
  if (index < 0) return;
  std::string name = m_list.NameAt(index);
  if (!AskName("Set overlay name", name) || !m_list.Rename(index, name)) return;
  Fill(index + 1);
}

void COverlayManager_dlg::OnDelete() {
  const int index = m_box->currentRow() - 1;
  if (index < 0) return;
  if (QueryUser("Are you sure?", MB_YESNO | MB_ICONQUESTION, IDNO) != IDYES) return;
  m_list.Delete(index);
  // Selects the row above the deleted one: deleting overlay 2 on row 3 selects row 2, which is
  // overlay 1. Deleting overlay 0 ends on row 0, where the edit buttons are disabled.
  Fill(index);
}

void COverlayManager_dlg::accept() {
  m_list.Commit();
  QDialog::accept();
}

// ---- CViewImageOverlay_dlg ----

CViewImageOverlay_dlg::CViewImageOverlay_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Image drape settings"));
  auto* box = new QVBoxLayout(this);
  auto* src = new QGroupBox(QStringLiteral("Drape image source"));
  auto* sg = new QGridLayout(src);
  m_mapRadio = new QRadioButton(QStringLiteral("Use project map:"));
  m_fileRadio = new QRadioButton(QStringLiteral("Load from file:"));
  m_maps = new QComboBox;
  m_file = new QLineEdit;
  m_browse = new QPushButton(QStringLiteral("..."));
  m_browse->setMaximumWidth(30);
  sg->addWidget(m_mapRadio, 0, 0);
  sg->addWidget(m_maps, 0, 1, 1, 2);
  sg->addWidget(m_fileRadio, 1, 0);
  sg->addWidget(m_file, 1, 1);
  sg->addWidget(m_browse, 1, 2);
  box->addWidget(src);
  auto* fx = new QGroupBox(QStringLiteral("Drape effects"));
  auto* fg = new QGridLayout(fx);
  m_transp = NumberEdit();
  m_spin = new CSpinButtons;
  auto* tr = new QHBoxLayout;
  tr->addWidget(m_transp);
  tr->addWidget(m_spin);
  tr->addStretch();
  fg->addWidget(new QLabel(QStringLiteral("Drape transparency:")), 0, 0);
  fg->addLayout(tr, 0, 1);
  m_transColBox = new QCheckBox(QStringLiteral("Drape transparent colour:"));
  m_transCol = new CClrButton;
  m_foreColBox = new QCheckBox(QStringLiteral("Map transparent colour:"));
  m_foreCol = new CClrButton;
  for (CClrButton* b : {m_transCol, m_foreCol}) b->setFixedSize(40, 20);
  fg->addWidget(m_transColBox, 1, 0);
  fg->addWidget(m_transCol, 1, 1, Qt::AlignLeft);
  fg->addWidget(m_foreColBox, 2, 0);
  fg->addWidget(m_foreCol, 2, 1, Qt::AlignLeft);
  m_blink = new QCheckBox(QStringLiteral("Blink drape on/off:"));
  m_delay = NumberEdit();
  auto* bl = new QHBoxLayout;
  bl->addWidget(m_delay);
  bl->addWidget(new QLabel(QStringLiteral("ms")));
  bl->addStretch();
  fg->addWidget(m_blink, 3, 0);
  fg->addLayout(bl, 3, 1);
  box->addWidget(fx);
  box->addSpacing(14);
  // The second button ends the dialog through reject, so exec returns 2 for it just as it does
  // when the window is closed.
  box->addLayout(OkCancelRow(this, "Clear drape"));
  m_link = new CShellLinkCtrl;
  m_link->Create(this, "On-line help", "https://vorn.example.org/guide/image-drape.html");

  connect(m_mapRadio, &QRadioButton::clicked, this, [this] {
    m_values.srcMode = 0;
    UpdateSource();
  });
  connect(m_fileRadio, &QRadioButton::clicked, this, [this] {
    m_values.srcMode = 1;
    UpdateSource();
  });
  connect(m_maps, &QComboBox::activated, this, [this](int row) {
    if (row >= 0) m_values.mapName = m_maps->itemText(row).toStdString();
  });
  connect(m_spin, &CSpinButtons::Delta, this, [this](int d) {
    // Everything typed so far is read before the step, because WriteControls rewrites all the
    // edits and boxes from m_values.
    if (!ReadControls()) return;
    m_values.transparency = TransparencySpinStep(m_values.transparency, d);
    WriteControls();
  });
  // PickColour gets the field itself and writes to it at once; the colours are not read back from
  // the buttons later.
  connect(m_transCol, &QPushButton::clicked, this, [this] { PickColour(m_values.transCol); });
  connect(m_foreCol, &QPushButton::clicked, this, [this] { PickColour(m_values.foreTransCol); });
  connect(m_browse, &QPushButton::clicked, this, [this] { Browse(); });
}

int CViewImageOverlay_dlg::exec() {
  LoadDrapePresets(m_values);
  const std::vector<std::string> rows = DrapeMapRows();
  m_maps->clear();
  for (const std::string& r : rows) m_maps->addItem(Q(r));
  m_maps->setCurrentIndex(FindRowNoCase(rows, m_values.mapName));
  UpdateSource();
  PaintColours();
  m_link->Show();
  // Covers only the file name, numbers and check boxes. The source, the map row and the colours
  // are set by the calls before it, so a new field has to be added to the right one.
  WriteControls();
  adjustSize();
  m_link->SetPos(7, 6, CShellLinkCtrl::kFromBottom);
  SetAppIcon(this);
  return QDialog::exec() == QDialog::Accepted ? 1 : 2;
}

void CViewImageOverlay_dlg::UpdateSource() {
  // setChecked does not fire clicked, so the radio handlers that call this are not entered again.
  m_mapRadio->setChecked(m_values.srcMode == 0);
  m_fileRadio->setChecked(m_values.srcMode == 1);
  m_maps->setEnabled(m_values.srcMode == 0);
  m_file->setEnabled(m_values.srcMode == 1);
  m_browse->setEnabled(m_values.srcMode == 1);
}

void CViewImageOverlay_dlg::PaintColours() {
  m_transCol->SetColours(Qt::black, ColourFromBGR(m_values.transCol));
  m_foreCol->SetColours(Qt::black, ColourFromBGR(m_values.foreTransCol));
  m_transCol->update();
  m_foreCol->update();
}

void CViewImageOverlay_dlg::PickColour(uint32_t& colour) {
  const QColor c = QColorDialog::getColor(ColourFromBGR(colour), this);
  // An invalid colour means that the user cancelled the colour dialog.
  if (!c.isValid()) return;
  colour = ColourToBGR(c);
  PaintColours();
}

void CViewImageOverlay_dlg::Browse() {
  QFileDialog dialog(this, QString(), m_file->text(), ToQtFileFilter(kDrapeFileFilter));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  m_values.fileName = dialog.selectedFiles().first().toStdString();
  // The edit has to follow fileName, because ReadControls takes the name from the edit again.
  m_file->setText(Q(m_values.fileName));
}

void CViewImageOverlay_dlg::WriteControls() {
  m_file->setText(Q(m_values.fileName));
  m_transp->setText(Q(FormatNumber("%g", m_values.transparency)));
  m_transColBox->setChecked(m_values.transColFlag);
  m_foreColBox->setChecked(m_values.foreTransColFlag);
  m_blink->setChecked(m_values.blinkFlag);
  m_delay->setText(QString::number(m_values.blinkDelay));
}

bool CViewImageOverlay_dlg::ReadControls() {
  m_values.fileName = m_file->text().toStdString();
  m_values.transColFlag = m_transColBox->isChecked();
  m_values.foreTransColFlag = m_foreColBox->isChecked();
  m_values.blinkFlag = m_blink->isChecked();
  // With no row selected the earlier map name is kept instead of being replaced by an empty one.
  if (m_maps->currentIndex() >= 0) m_values.mapName = m_maps->currentText().toStdString();
  return ExchangeEdit(m_transp, m_values.transparency) && ExchangeEdit(m_delay, m_values.blinkDelay);
}

void CViewImageOverlay_dlg::accept() {
  if (!ReadControls()) return;
  // Numbers outside the range are accepted and limited, so 1.5 becomes 1 and -0.2 becomes 0. If
  // AcceptDrape then refuses, the dialog stays open with the limited value in m_values.
  m_values.transparency = std::clamp(m_values.transparency, 0.0f, 1.0f);
  if (!AcceptDrape(m_values)) return;
  done(1);
}

// ---- Plain calls ----

bool RunNewMapLayerDialog(QWidget* parent, SNewLayer& layer) {
  CNewMapLayer_dlg dlg(parent);
  dlg.m_layer = layer;
  // After a cancel the caller's layer is untouched, although the dialog has changed its own copy.
  if (dlg.exec() != 1) return false;
  layer = dlg.m_layer;
  return true;
}

bool RunOverlayManager(QWidget* parent) {
  COverlayManager_dlg dlg(parent);
  return dlg.exec() == 1;
}

int RunImageDrapeDialog(QWidget* parent, SDrapeSettings& values) {
  CViewImageOverlay_dlg dlg(parent);
  dlg.m_values = values;
  const int r = dlg.exec();
  // The values are copied back for 1 only. The result is returned as it is, so the caller can tell
  // the two buttons apart.
  if (r == 1) values = dlg.m_values;
  return r;
}

// Opens a dialog by name with sample data. True means that the name was known, not that the user
// pressed OK.
bool ShowMapUtilDialogForScreenshot(const std::string& name, QWidget* parent) {
  if (name == "MaskEditGradient" || name == "MaskEditLandTypes") {
    CMaskGen mask;
    mask.m_Name = "Scree.mask.xml";
    mask.m_GradRange = {true, false, 0.70f, 0.0f, 0.18f, 0.0f, 0.85f};
    AppendLandTypeRule(mask.m_LandTypeParams, {"Alpine", "rock", 1.0f, kMaskExactClimate | kMaskExactType});
    AppendLandTypeRule(mask.m_LandTypeParams, {"Temperate", "grass", 0.5f, kMaskExactClimate | kMaskMultiply});
    AppendLandTypeRule(mask.m_LandTypeParams, {"", "", 0.25f, 0});
    // Sets the stored last pane before the editor runs: 1 for MaskEditGradient and 4 for
    // MaskEditLandTypes.
    if (CSettingsTree* tree = GetSettingsTree())
      tree->SetAppValueT("Local.UI.Dialogs.MaskEdit.LastPaneID", int32_t(name == "MaskEditGradient" ? 1 : 4));
    RunMaskEditor(parent, &mask);
    return true;
  }
  // Unknown names are turned away before the HF map is created, so they have no effect on the
  // project's maps.
  if (name != "VertScale" && name != "NewLayer" && name != "ResizeMap" && name != "ImageDrape") return false;
  // Rolling hills from -40 to 160 m, more low ground than high.
  CMapWrap* hf = nullptr;
  // Only a map that is not yet initialised is filled, so an existing heightfield keeps its data.
  if (GetOrCreateMap("HF", &hf) && hf && !hf->IsInit() && hf->InitMap(256, 256, MAPTYPE_HF, 10.0f, false)) {
    float* p = static_cast<float*>(hf->GetDataPtr());
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        // u stays between 0 and 1, as 0.5 plus or minus two terms of at most 0.25. Squaring it
        // favours low ground: the middle value 0.5 gives -40 + 200 * 0.25 = 10 m, not the 60 m
        // halfway between the limits.
        const float u = 0.5f + 0.25f * std::sin(float(x) * 0.05f) + 0.25f * std::cos(float(y) * 0.037f);
        p[y * 256 + x] = -40.0f + 200.0f * u * u;
      }
    // The heights were written straight into the map's memory, so its minimum and maximum have to
    // be computed afterwards.
    hf->CalcMinMax();
  }
  if (name == "VertScale") {
    CSetVertScale_HF_dlg dlg(parent);
    // The dialog is shown only when AttachHF accepts the map.
    if (dlg.AttachHF(hf)) dlg.exec();
  } else if (name == "NewLayer") {
    SNewLayer layer;
    layer.name = "Rock strata";
    RunNewMapLayerDialog(parent, layer);
  } else if (name == "ResizeMap") {
    CResizeMap_dlg dlg(parent);
    dlg.m_values.newWidth = dlg.m_values.newHeight = 512;
    dlg.m_values.oldWidth = dlg.m_values.oldHeight = 256;
    dlg.exec();
  } else {
    SDrapeSettings s;
    RunImageDrapeDialog(parent, s);
  }
  return true;
}

}  // namespace vorn
