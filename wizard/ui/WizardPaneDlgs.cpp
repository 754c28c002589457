/*
 * Builds the windows of the open, mosaic and export panes and keeps them in step with their pane
 * objects, which own the values and rules. Exchange(true) copies the controls into the pane and
 * Exchange(false) copies the pane back into the controls. Many handlers run the two around a call
 * to the pane, so the rule sees what was just typed and its result shows at once. Writing to a
 * control can emit the same signals as the user does, so the mosaic and export windows raise
 * m_pushing while they fill themselves.
 */
#include "wizard/ui/WizardPaneDlgs.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/VornApp.h"
#include "core/WindowSettings.h"
#include "dialogs/ui/QtText.h"
#include "maps/FileConfig.h"
#include "wizard/WizardDlg.h"
#include "wizard/ui/WizardDerivedDlgs.h"
#include "wizard/ui/WizardStartDlgs.h"

namespace vorn {

namespace {

// The application's standard font on a control, when there is one.
void SetStdFont(QWidget* w) {
  CVornApp* app = GetVornApp();
  // With no application or no native font the control keeps the font it has.
  const CStdFont* font = app ? app->GetStdFont() : nullptr;
  if (font && font->Native()) w->setFont(*static_cast<const QFont*>(font->Native()));
}

}  // namespace

// ---- CWizardPaneDlg ----

CWizardPaneDlg::CWizardPaneDlg(QWidget* parent) : QWidget(parent) {
  // A plain QWidget subclass does not paint a style sheet's border without this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  setObjectName(QStringLiteral("WizardPane"));
  // The rule names the object, so the border goes to the pane and not to the controls inside it.
  setStyleSheet(QStringLiteral("#WizardPane { border: 1px inset palette(mid); }"));
}

void CWizardPaneDlg::keyPressEvent(QKeyEvent* event) {
  // Enter inside a pane ends neither the pane nor the wizard.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // An accepted key goes no further; otherwise it would travel up to the wizard's dialog.
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

CPowerOfTwoSpin::CPowerOfTwoSpin(QWidget* parent, StepFn step) : QSpinBox(parent), m_step(std::move(step)) {
  // Qt's default range of 0 to 99 would clamp tile sizes as they are set.
  setRange(-1000000000, 1000000000);
}

// The box does not change its own value here; the callback does that. Only the direction is passed
// on, so Page Up, which asks for ten steps, also counts as one.
void CPowerOfTwoSpin::stepBy(int steps) {
  // The up arrow of an up-down control reports a negative delta.
  if (m_step) m_step(steps > 0 ? -1 : 1);
}

// ---- Open ----

CWizardPaneDlg_Open::CWizardPaneDlg_Open(CWizardPane_Open& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_file(new QLineEdit(this)),
      m_browse(new QPushButton(QStringLiteral("..."), this)),
      m_recent(new QListWidget(this)) {
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("File name:"), this), 0, 0, 1, 2);
  grid->addWidget(m_file, 1, 0);
  grid->addWidget(m_browse, 1, 1);
  m_browse->setAutoDefault(false);
  m_browse->setFixedWidth(30);
  grid->addWidget(new QLabel(QStringLiteral("Recent projects:"), this), 2, 0, 1, 2);
  grid->addWidget(m_recent, 3, 0, 1, 2);
  SetStdFont(m_recent);
  for (const auto& [name, path] : CWizardPane_Open::GetRecentProjects()) {
    auto* item = new QListWidgetItem(Q(name), m_recent);
    // The list shows the name, while the full path travels with the item and is what the pane
    // receives.
    item->setData(Qt::UserRole, Q(path));
    item->setToolTip(Q(path));
  }
  connect(m_file, &QLineEdit::textEdited, this, [this](const QString& text) { m_pane.SetFileName(text.toStdString()); });
  connect(m_recent, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    // Qt passes null when the list loses its current item, and the file name then stays as it was.
    if (!item) return;
    m_pane.SetFileName(item->data(Qt::UserRole).toString().toStdString());
    // Setting the text from code does not emit textEdited, so this does not come back as an edit.
    Exchange(false);
  });
  connect(m_browse, &QPushButton::clicked, this, [this] { m_pane.Browse(); });
}

void CWizardPaneDlg_Open::Exchange(bool save) {
  if (save)
    m_pane.SetFileName(m_file->text().toStdString());
  else
    m_file->setText(Q(m_pane.GetFileName()));
}

// ---- Mosaic ----

CWizardPaneDlg_Mosaic::CWizardPaneDlg_Mosaic(CWizardPane_Mosaic& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_name(new QLineEdit(this)),
      m_type(new QLineEdit(this)),
      m_format(new QComboBox(this)),
      m_options(new QPushButton(QStringLiteral("Options..."), this)),
      m_tile(nullptr),
      m_count(new QLineEdit(this)) {
  m_tile = new CPowerOfTwoSpin(this, [this](int delta) {
    // Reads the typed size first, so the step starts from what the box shows. The second exchange
    // brings the new size and the tile count back.
    Exchange(true);
    m_pane.StepTileSize(delta);
    Exchange(false);
  });
  m_type->setReadOnly(true);
  m_count->setReadOnly(true);
  m_options->setAutoDefault(false);
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("Map name:"), m_name);
  form->addRow(QStringLiteral("Map type:"), m_type);
  auto* formatRow = new QHBoxLayout();
  formatRow->addWidget(m_format, 1);
  formatRow->addWidget(m_options);
  form->addRow(QStringLiteral("File format:"), formatRow);
  auto* tileRow = new QHBoxLayout();
  tileRow->addWidget(m_tile);
  tileRow->addWidget(m_count, 1);
  form->addRow(QStringLiteral("Tile size:"), tileRow);
  connect(m_format, &QComboBox::currentIndexChanged, this, [this](int) {
    // Refilling the combo changes its index too. Reading the controls in the middle of that would
    // store a passing index, such as the -1 left by clear(), in the pane.
    if (m_pushing) return;
    Exchange(true);
    m_options->setEnabled(m_pane.CanEditOptions());
  });
  connect(m_options, &QPushButton::clicked, this, [this] { m_pane.EditOptions(); });
  connect(m_tile, &QSpinBox::valueChanged, this, [this](int) {
    // setValue emits this signal as well, so a push from the pane must not be read back half done.
    if (m_pushing) return;
    Exchange(true);
    UpdateCount();
  });
  connect(m_name, &QLineEdit::textEdited, this, [this] { Exchange(true); });
}

void CWizardPaneDlg_Mosaic::FillCombo() {
  // The name can be edited only if the pane requires one.
  m_name->setReadOnly(!m_pane.m_nameRequired);
  m_format->clear();
  for (int i = 0; i < m_pane.m_formats.GetCount(); ++i) {
    CVar* var = m_pane.m_formats.At(i);
    const CFileConfig* f = var ? var->As<CFileConfig>() : nullptr;
    // An entry that is not a file format still gets an empty row, so that a combo index stays
    // equal to the index in m_formats.
    m_format->addItem(f ? Q(f->FullName) : QString());
  }
  m_format->setCurrentIndex(m_pane.m_formatIndex);
  m_options->setEnabled(m_pane.CanEditOptions());
}

void CWizardPaneDlg_Mosaic::UpdateCount() { m_count->setText(Q(m_pane.GetTileCountText())); }

void CWizardPaneDlg_Mosaic::Exchange(bool save) {
  if (save) {
    m_pane.m_mapName = m_name->text().toStdString();
    m_pane.m_tileSize = m_tile->value();
    m_pane.m_formatIndex = m_format->currentIndex();
    return;
  }
  m_pushing = true;
  // A pane with no format chosen yet gets the first one, and this changes the pane itself, not
  // just the display.
  if (m_pane.m_formatIndex < 0) m_pane.m_formatIndex = 0;
  m_name->setText(Q(m_pane.m_mapName));
  m_type->setText(Q(m_pane.m_mapTypeName));
  m_tile->setValue(m_pane.m_tileSize);
  // Comes while m_pushing is still set, because it clears and refills the combo.
  FillCombo();
  UpdateCount();
  m_pushing = false;
}

// ---- Export ----

CWizardPaneDlg_Export::CWizardPaneDlg_Export(CWizardPane_Export& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_mosaic(new QCheckBox(QStringLiteral("Split map into tiles (mosaic map)"), this)),
      m_format(new QComboBox(this)),
      m_options(new QPushButton(QStringLiteral("Options..."), this)),
      m_file(new QLineEdit(this)),
      m_browse(new QPushButton(QStringLiteral("..."), this)),
      m_resize(new QCheckBox(QStringLiteral("Re-size for export"), this)),
      m_width(new QLineEdit(this)),
      m_height(new QLineEdit(this)),
      m_lock(new QCheckBox(QStringLiteral("Lock aspect ratio"), this)) {
  for (QPushButton* b : {m_options, m_browse}) b->setAutoDefault(false);
  m_browse->setFixedWidth(30);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("File format"), this), 0, 0);
  grid->addWidget(m_format, 0, 1, 1, 3);
  grid->addWidget(m_options, 0, 4);
  grid->addWidget(new QLabel(QStringLiteral("File name"), this), 1, 0);
  grid->addWidget(m_file, 1, 1, 1, 3);
  grid->addWidget(m_browse, 1, 4);
  grid->addWidget(m_mosaic, 2, 0, 1, 5);
  grid->addWidget(m_resize, 3, 0, 1, 5);
  grid->addWidget(new QLabel(QStringLiteral("Width"), this), 4, 0);
  grid->addWidget(m_width, 4, 1);
  grid->addWidget(new QLabel(QStringLiteral("Height"), this), 4, 2);
  grid->addWidget(m_height, 4, 3);
  grid->addWidget(m_lock, 5, 1, 1, 4);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(6, 1);

  // The check boxes use clicked, which setChecked does not emit, so a push from the pane cannot
  // start these handlers again.
  connect(m_lock, &QCheckBox::clicked, this, [this](bool on) {
    Exchange(true);
    // The controls are rewritten only if the pane reports that locking changed something to show.
    if (m_pane.OnLockAspect(on)) Exchange(false);
  });
  connect(m_width, &QLineEdit::textEdited, this, [this] { SizeEdited(true); });
  connect(m_height, &QLineEdit::textEdited, this, [this] { SizeEdited(false); });
  connect(m_resize, &QCheckBox::clicked, this, [this](bool on) {
    Exchange(true);
    m_pane.OnResizeClicked(on);
    Exchange(false);
  });
  connect(m_mosaic, &QCheckBox::clicked, this, [this](bool on) {
    Exchange(true);
    m_pane.OnMosaicClicked(on);
    Exchange(false);
  });
  connect(m_format, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Clearing the combo reports index -1, which is no choice of the user's.
    if (m_pushing || index < 0) return;
    m_pane.OnFormatSelected(index);
    Exchange(false);
  });
  // Comes on Enter or when the field loses focus, so the extension is corrected on the finished
  // name and not on every key.
  connect(m_file, &QLineEdit::editingFinished, this, [this] {
    if (m_pushing) return;
    Exchange(true);
    m_pane.FixExtension();
    Exchange(false);
  });
  connect(m_options, &QPushButton::clicked, this, [this] { m_pane.EditOptions(); });
  connect(m_browse, &QPushButton::clicked, this, [this] {
    Exchange(true);
    if (m_pane.Browse()) Exchange(false);
  });
}

void CWizardPaneDlg_Export::SizeEdited(bool width) {
  // Kept so that a negative entry can be undone. If -5 is typed over a width of 1024, the pane's
  // rule still sees -5, but m_width is 1024 again afterwards.
  const int before = width ? m_pane.m_width : m_pane.m_height;
  bool ok = false;
  const int value = (width ? m_width : m_height)->text().toInt(&ok);
  if (!ok) return;  // half typed
  const bool push = width ? m_pane.OnWidthChanged(value) : m_pane.OnHeightChanged(value);
  if (value < 0) (width ? m_pane.m_width : m_pane.m_height) = before;
  // The fields are rewritten only when the pane asks for it, so the text is not replaced under the
  // user's cursor without need.
  if (push) Exchange(false);
}

void CWizardPaneDlg_Export::UpdateCtrls() {
  // The size fields can be typed in only while resizing is on.
  m_width->setReadOnly(!m_pane.m_resize);
  m_height->setReadOnly(!m_pane.m_resize);
  // The entries are rebuilt on every push, as the pane may offer another list after a click. This
  // relies on the caller having set m_pushing.
  m_format->clear();
  for (const std::string& entry : m_pane.GetComboEntries()) m_format->addItem(Q(entry));
  m_format->setCurrentIndex(m_pane.GetComboSelection());
  m_options->setEnabled(m_pane.CanEditOptions());
  update();
}

void CWizardPaneDlg_Export::Exchange(bool save) {
  if (save) {
    bool ok = false;
    // Text that is no whole number leaves the pane's last size alone, so an empty field does not
    // turn into 0.
    if (int w = m_width->text().toInt(&ok); ok) m_pane.m_width = w;
    if (int h = m_height->text().toInt(&ok); ok) m_pane.m_height = h;
    m_pane.m_resize = m_resize->isChecked();
    m_pane.m_mosaic = m_mosaic->isChecked();
    m_pane.m_fileName = m_file->text().toStdString();
    // In mosaic mode the combo's position is not taken as the format index, and neither is the -1
    // of an empty combo. The mosaic flag is read above first, so this test sees the new state.
    if (!m_pane.m_mosaic && m_format->currentIndex() >= 0) m_pane.m_formatIndex = m_format->currentIndex();
    m_pane.m_lockAspect = m_lock->isChecked();
    return;
  }
  // Stays up until UpdateCtrls has refilled the combo, so the format handler ignores the index
  // changes on the way.
  m_pushing = true;
  m_width->setText(QString::number(m_pane.m_width));
  m_height->setText(QString::number(m_pane.m_height));
  m_resize->setChecked(m_pane.m_resize);
  m_mosaic->setChecked(m_pane.m_mosaic);
  m_file->setText(Q(m_pane.m_fileName));
  m_lock->setChecked(m_pane.m_lockAspect);
  UpdateCtrls();
  m_pushing = false;
}

void RegisterWizardPaneWindows() {
  // Each pane type is tied to the window and pane class that belong together. MakePaneDlg checks
  // the class at run time and returns null on a mismatch, so a wrong pairing gives no window
  // instead of a bad cast.
  RegisterWizardPaneDlg(kPaneOpen, &MakePaneDlg<CWizardPaneDlg_Open, CWizardPane_Open>);
  RegisterWizardPaneDlg(kPaneMosaic, &MakePaneDlg<CWizardPaneDlg_Mosaic, CWizardPane_Mosaic>);
  RegisterWizardPaneDlg(kPaneExport, &MakePaneDlg<CWizardPaneDlg_Export, CWizardPane_Export>);
  RegisterDerivedPaneWindows();
  RegisterWizardStartWindows();
}

}  // namespace vorn
