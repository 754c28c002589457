/*
 * Edits a mask through a tabbed dialog: four panes for value ranges, one for a list of land-type
 * rules, and a selector for a single rule. AttachMask copies the caller's mask into m_work and has
 * to come before exec. SelectPane creates panes on first use, and validates and hides the old pane
 * before it shows the next. A range pane keeps its own values and writes them to m_work when
 * hidden, while the land-type pane changes m_work directly. OK commits the visible pane, saves
 * m_work to its file and then copies it to the caller's mask; Cancel copies nothing back.
 */
#include "dialogs/ui/MaskEditDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "core/Report.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "dialogs/ui/MapUtilDialogs.h"
#include "dialogs/ui/SmallControls.h"
#include "platform/MsgBox.h"

namespace vorn {

namespace {

QString Num(const char* format, float v) { return QString::fromStdString(FormatNumber(format, v)); }

// The slider has no parent yet; the layout it is added to hands it to the pane or dialog.
QSlider* TickSlider(int hi) {
  auto* s = new QSlider(Qt::Horizontal);
  s->setRange(0, hi);
  s->setTickInterval(10);
  s->setTickPosition(QSlider::TicksBelow);
  return s;
}

// A number as the map utility's edits read it: blanks around it allowed, no
// nan or inf.
bool ReadPaneNumber(const std::string& text, double& v) {
  // The number passes through a float, so v gets float precision, and a refused text leaves v
  // untouched.
  float f = 0.0f;
  std::string message;
  if (!ExchangeNumber(text, f, message)) return false;
  v = f;
  return true;
}

// A refused edit says so, shows its old value and takes the focus, as the
// map utility's edits do.
constexpr SFormOptions kPaneEdit = {.format = "%g",
                                    .unreadable = "Please enter a number.",
                                    .icon = MB_ICONINFORMATION,
                                    .read = ReadPaneNumber,
                                    .restoreRefused = true};

// A number read while typing; text that is no number leaves v as it was.
void ReadTyped(QLineEdit* e, float& v) {
  // The message is dropped because half-typed text such as "-" is normal here; ValidatePane
  // reports what is still no number.
  std::string msg;
  ExchangeNumber(e->text().toStdString(), v, msg);
}

// The window position and the tab index, read by exec when the editor opens and stored by
// ClosePanes.
constexpr const char* kPosX = "Local.UI.Dialogs.MaskEdit.x0";
constexpr const char* kPosY = "Local.UI.Dialogs.MaskEdit.y0";
constexpr const char* kLastPane = "Local.UI.Dialogs.MaskEdit.LastPaneID";

// v starts as def, so the default comes back when there is no settings tree.
int ReadSetting(const char* path, int def) {
  CSettingsTree* tree = GetSettingsTree();
  int32_t v = def;
  if (tree) tree->GetAppValueT(path, v);
  return v;
}

// Does nothing when there is no settings tree.
void WriteSetting(const char* path, int v) {
  if (CSettingsTree* tree = GetSettingsTree()) tree->SetAppValueT(path, int32_t(v));
}

}  // namespace

// ---- Range panes ----

CMaskEditPane_dlg::CMaskEditPane_dlg(EMaskRangeKind kind, QWidget* parent)
    : CMaskEditPaneBase(parent), m_kind(kind), m_form(MaskRangePaneFields()) {
  // The family row sets the caption, whether the bounds have sliders and where those end. Later
  // code tests m_minSlider and m_maxSlider for null, since a family may have none.
  const SMaskRangeFamily& row = MaskRangeFamily(kind);
  auto* box = new QVBoxLayout(this);
  auto* group = new QGroupBox(QString::fromLatin1(row.group));
  auto* g = new QGridLayout(group);
  m_minBox = new QCheckBox(QStringLiteral("Minimum:"));
  m_maxBox = new QCheckBox(QStringLiteral("Maximum:"));
  m_min = new QLineEdit;
  m_max = new QLineEdit;
  m_minRamp = new QLineEdit;
  m_maxRamp = new QLineEdit;
  for (QLineEdit* e : {m_min, m_max, m_minRamp, m_maxRamp}) e->setMaximumWidth(70);
  g->addWidget(m_minBox, 0, 0);
  g->addWidget(m_min, 0, 1);
  g->addWidget(new QLabel(QStringLiteral("Ramp:")), 0, 2);
  g->addWidget(m_minRamp, 0, 3);
  // r is the next free grid row. With sliders the minimum slider takes row 1, the maximum edits
  // row 2 and their slider row 3; without them the maximum edits move up to row 1.
  int r = 1;
  if (row.sliders) {
    m_minSlider = TickSlider(int(row.limit));
    g->addWidget(m_minSlider, r++, 0, 1, 4);
  }
  g->addWidget(m_maxBox, r, 0);
  g->addWidget(m_max, r, 1);
  g->addWidget(new QLabel(QStringLiteral("Ramp:")), r, 2);
  g->addWidget(m_maxRamp, r++, 3);
  if (row.sliders) {
    m_maxSlider = TickSlider(int(row.limit));
    g->addWidget(m_maxSlider, r++, 0, 1, 4);
  }
  box->addWidget(group);
  auto* w = new QHBoxLayout;
  m_weight = new QLineEdit;
  m_weight->setMaximumWidth(50);
  m_weightSlider = TickSlider(100);
  w->addWidget(new QLabel(QStringLiteral("Weighting:")));
  w->addWidget(m_weight);
  w->addWidget(m_weightSlider, 1);
  box->addLayout(w);
  box->addStretch();
  using V = SMaskRangeValues;
  // Ties the fields of m_v to their controls so that Push and Pull can move them together. The
  // sliders are not bound: WriteControls places them from the same values.
  m_form.Bind({{&V::minFlag, m_minBox},
               {&V::maxFlag, m_maxBox},
               {&V::min, m_min, kPaneEdit},
               {&V::minRamp, m_minRamp, kPaneEdit},
               {&V::max, m_max, kPaneEdit},
               {&V::maxRamp, m_maxRamp, kPaneEdit},
               {&V::weighting, m_weight, kPaneEdit}});

  // clicked comes from the user and not from setChecked, so Push can set the boxes without running
  // these handlers.
  connect(m_minBox, &QCheckBox::clicked, this, [this](bool on) {
    m_v.minFlag = on;
    UpdateEnables();
  });
  connect(m_maxBox, &QCheckBox::clicked, this, [this](bool on) {
    m_v.maxFlag = on;
    UpdateEnables();
  });
  // The edit and its slider cannot trigger each other: setText does not emit textEdited, and
  // setValue does not emit sliderReleased.
  connect(m_weight, &QLineEdit::textEdited, this, [this] {
    ReadTyped(m_weight, m_v.weighting);
    m_weightSlider->setValue(MaskSliderPos(m_v.weighting, 0, 100));
  });
  // The value is taken on release, so the edit keeps its old text during a drag.
  connect(m_weightSlider, &QSlider::sliderReleased, this, [this] {
    m_v.weighting = float(m_weightSlider->value());
    m_weight->setText(Num("%.0f", m_v.weighting));
  });
  if (row.sliders) {
    const int hi = int(row.limit);
    // value refers to a member of m_v, which lives as long as the pane that receives the signals.
    // Typing can store a fraction such as 12.5, while a released slider gives whole numbers.
    auto bind = [this, hi](QLineEdit* edit, QSlider* slider, float& value) {
      connect(edit, &QLineEdit::textEdited, this, [edit, slider, &value, hi] {
        ReadTyped(edit, value);
        slider->setValue(MaskSliderPos(value, 0, hi));
      });
      connect(slider, &QSlider::sliderReleased, this, [edit, slider, &value] {
        value = float(slider->value());
        edit->setText(Num("%.0f", value));
      });
    };
    bind(m_min, m_minSlider, m_v.min);
    bind(m_max, m_maxSlider, m_v.max);
  }
}

void CMaskEditPane_dlg::ShowPane(CMaskEditDlg* editor) {
  // A repeated call on a shown pane is ignored, so m_v is not reloaded from the mask over changes
  // that are still pending.
  if (!editor || m_shown) return;
  m_editor = editor;
  // m_range is the pane's copy of the mask's range, and m_v is the form of it that the controls
  // show. HidePane runs the same two steps backwards.
  CopyFields(MaskRangeFields(), MaskRangeOf(editor->GetMask(), m_kind), m_range);
  m_v = MaskRangeToPane(m_kind, m_range);
  WriteControls();
  show();
  m_shown = true;
  UpdateEnables();
}

void CMaskEditPane_dlg::HidePane() {
  // Redraws the controls from m_v, so text that was never pulled is dropped. Call ValidatePane
  // first when the typed values have to reach the mask, as SelectPane and CommitPane do.
  WriteControls();
  if (m_editor) {
    PaneToMaskRange(m_kind, m_v, m_range);
    CopyFields(MaskRangeFields(), m_range, MaskRangeOf(m_editor->GetMask(), m_kind));
  }
  // Clearing m_shown is what lets the next ShowPane load the mask again.
  hide();
  m_shown = false;
}

// The first edit that is no number stops the reading.
bool CMaskEditPane_dlg::ReadControls() { return m_form.Pull(m_v, EFormPull::UntilRefused); }

void CMaskEditPane_dlg::WriteControls() {
  m_form.Push(m_v);
  m_weightSlider->setValue(MaskSliderPos(m_v.weighting, 0, 100));
  const int hi = int(MaskRangeFamily(m_kind).limit);
  if (m_minSlider) m_minSlider->setValue(MaskSliderPos(m_v.min, 0, hi));
  if (m_maxSlider) m_maxSlider->setValue(MaskSliderPos(m_v.max, 0, hi));
}

void CMaskEditPane_dlg::UpdateEnables() {
  // The casts give the list one element type, and the null test covers families without sliders.
  // Disabling a bound leaves its numbers in m_v.
  for (QWidget* w : {static_cast<QWidget*>(m_min), static_cast<QWidget*>(m_minRamp), static_cast<QWidget*>(m_minSlider)})
    if (w) w->setEnabled(m_v.minFlag);
  for (QWidget* w : {static_cast<QWidget*>(m_max), static_cast<QWidget*>(m_maxRamp), static_cast<QWidget*>(m_maxSlider)})
    if (w) w->setEnabled(m_v.maxFlag);
}

bool CMaskEditPane_dlg::ValidatePane() {
  // Two stages: an edit that is no number is refused here with the message of kPaneEdit, and only
  // a complete set of numbers goes on to the range check.
  if (!ReadControls()) return false;
  std::string message;
  if (ValidateMaskRange(m_kind, m_v, message)) return true;
  ShowNotification(message, MB_ICONINFORMATION);
  // Redraws edits and sliders from m_v, so both agree again after the refusal.
  WriteControls();
  return false;
}

// ---- Land-type pane ----

CMaskEditPane5_dlg::CMaskEditPane5_dlg(QWidget* parent) : CMaskEditPaneBase(parent) {
  auto* box = new QVBoxLayout(this);
  m_list = new QTreeWidget;
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setAllColumnsShowFocus(true);
  m_list->setHeaderLabels({QStringLiteral("Climate"), QStringLiteral("Land type"), QStringLiteral("Value"),
                           QStringLiteral("Mode")});
  const int widths[4] = {100, 100, 50, 80};
  for (int c = 0; c < 4; ++c) m_list->setColumnWidth(c, widths[c]);
  m_list->headerItem()->setTextAlignment(2, Qt::AlignCenter);
  box->addWidget(m_list, 1);
  auto* row = new QHBoxLayout;
  // The order fixes the indexes used by the connections below and by UpdateButtons: 0 New, 1 Edit,
  // 2 Delete, 3 Up, 4 Down.
  const char* const texts[5] = {"New", "Edit", "Delete", "Up", "Down"};
  for (int i = 0; i < 5; ++i) {
    m_buttons[size_t(i)] = new QPushButton(QString::fromLatin1(texts[i]));
    row->addWidget(m_buttons[size_t(i)]);
  }
  box->addLayout(row);
  connect(m_buttons[0], &QPushButton::clicked, this, [this] { OnNew(); });
  connect(m_buttons[1], &QPushButton::clicked, this, [this] { OnEdit(); });
  connect(m_buttons[2], &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(m_buttons[3], &QPushButton::clicked, this, [this] { OnMove(-1); });
  connect(m_buttons[4], &QPushButton::clicked, this, [this] { OnMove(1); });
  connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
}

// Points into the editor's working mask, so a change to the rules takes effect there at once and
// HidePane has nothing to write back. Null until the first ShowPane sets m_editor.
CVarList* CMaskEditPane5_dlg::Params() const { return m_editor ? &m_editor->GetMask().m_LandTypeParams : nullptr; }

// The selected row, which callers also use as the rule's index in Params(); -1 when nothing is
// selected.
int CMaskEditPane5_dlg::Selection() const {
  const QList<QTreeWidgetItem*> sel = m_list->selectedItems();
  return sel.isEmpty() ? -1 : m_list->indexOfTopLevelItem(sel.first());
}

// For a row outside the list topLevelItem gives null, and only the buttons are refreshed.
void CMaskEditPane5_dlg::Select(int row) {
  if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
    m_list->setCurrentItem(item);
    item->setSelected(true);
  }
  UpdateButtons();
}

void CMaskEditPane5_dlg::ShowPane(CMaskEditDlg* editor) {
  if (!editor || m_shown) return;
  m_editor = editor;
  // The list is rebuilt on each showing, so it follows the rules the working mask holds now.
  PrepareTypeList();
  UpdateButtons();
  show();
  m_shown = true;
}

void CMaskEditPane5_dlg::HidePane() {
  hide();
  m_shown = false;
}

void CMaskEditPane5_dlg::PrepareTypeList() {
  // Blocked so that clearing does not run UpdateButtons on a half-built list. The rebuild also
  // loses the selection, so callers follow it with UpdateButtons or Select.
  const QSignalBlocker block(m_list);
  m_list->clear();
  CVarList* params = Params();
  if (!params) return;
  std::vector<LandTypeRow> rows;
  LandTypeRows(*params, rows);
  for (const LandTypeRow& r : rows) {
    auto* item = new QTreeWidgetItem(m_list);
    for (int c = 0; c < 4; ++c) item->setText(c, QString::fromStdString(r[size_t(c)]));
    item->setTextAlignment(2, Qt::AlignCenter);
  }
}

void CMaskEditPane5_dlg::UpdateButtons() {
  // New is left out because it needs no selection and stays enabled.
  const SLandTypeButtons b = LandTypeButtons(Selection(), m_list->topLevelItemCount());
  m_buttons[1]->setEnabled(b.edit);
  m_buttons[2]->setEnabled(b.del);
  m_buttons[3]->setEnabled(b.up);
  m_buttons[4]->setEnabled(b.down);
}

void CMaskEditPane5_dlg::OnNew() {
  CVarList* params = Params();
  if (!params) return;
  CMaskTypeSel_dlg dlg(this);
  // Anything but OK leaves the rules as they were.
  if (dlg.exec() != 1) return;
  AppendLandTypeRule(*params, RuleFromSelector(dlg.m_values, false));
  PrepareTypeList();
  UpdateButtons();
}

void CMaskEditPane5_dlg::OnEdit() {
  CVarList* params = Params();
  const int s = Selection();
  SLandTypeRule rule;
  // A double click comes here without passing the Edit button, so its enabled state is no guard
  // and the selection is checked again.
  if (!params || s < 0 || !ReadLandTypeRule(*params, s, rule)) return;
  CMaskTypeSel_dlg dlg(this);
  dlg.m_values = SelectorFromRule(rule);
  if (dlg.exec() != 1) return;
  WriteLandTypeRule(*params, s, RuleFromSelector(dlg.m_values, true));
  PrepareTypeList();
  // The selector is modal, so s still names the same rule; the rebuild dropped the selection, and
  // this restores it.
  Select(s);
}

void CMaskEditPane5_dlg::OnDelete() {
  CVarList* params = Params();
  const int s = Selection();
  if (!params || s < 0) return;
  params->DeleteItemI(s);
  PrepareTypeList();
  UpdateButtons();
}

void CMaskEditPane5_dlg::OnMove(int step) {
  CVarList* params = Params();
  const int s = Selection();
  // step is -1 for up and +1 for down: with row 2 selected, Up asks for a move from 2 to 1. A
  // refused move leaves list and selection alone.
  if (!params || s < 0 || !MoveLandTypeRule(*params, s, s + step)) return;
  PrepareTypeList();
  // The selection follows the moved rule, so repeated clicks carry the same rule along.
  Select(s + step);
}

// ---- Selector ----

CMaskTypeSel_dlg::CMaskTypeSel_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Mask land type selector"));
  auto* box = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  m_climate = new QComboBox;
  m_type = new QComboBox;
  for (QComboBox* c : {m_climate, m_type}) {
    // The user may type a text that is not in the list; NoInsert keeps Enter from adding it as an
    // item.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumWidth(160);
  }
  m_exactClimate = new QCheckBox(QStringLiteral("Exact match"));
  m_exactType = new QCheckBox(QStringLiteral("Exact match"));
  g->addWidget(new QLabel(QStringLiteral("Climate:")), 0, 0);
  g->addWidget(m_climate, 0, 1);
  g->addWidget(m_exactClimate, 0, 2);
  g->addWidget(new QLabel(QStringLiteral("Land type:")), 1, 0);
  g->addWidget(m_type, 1, 1);
  g->addWidget(m_exactType, 1, 2);
  m_weight = new QLineEdit;
  m_weight->setMaximumWidth(50);
  m_slider = TickSlider(100);
  auto* w = new QHBoxLayout;
  w->addWidget(m_weight);
  w->addWidget(m_slider, 1);
  g->addWidget(new QLabel(QStringLiteral("Weighting:")), 2, 0);
  g->addLayout(w, 2, 1, 1, 2);
  m_mode = new QComboBox;
  m_mode->addItems({QStringLiteral("Replace"), QStringLiteral("Multiply")});
  g->addWidget(new QLabel(QStringLiteral("Mode:")), 3, 0);
  g->addWidget(m_mode, 3, 1);
  box->addLayout(g);
  box->addSpacing(12);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(QStringLiteral("OK"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  box->addLayout(buttons);
  // accept is virtual, so this reaches the override below, which can refuse and keep the dialog
  // open.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  m_link = new CShellLinkCtrl;
  m_link->Create(this, "On-line help", "https://vorn.example.org/guide/mask-land-types.html");

  // A list entry is a full name, so Exact match is switched on. The land types depend on the
  // climate and are filled again.
  connect(m_climate, &QComboBox::activated, this, [this](int row) {
    m_values.climate = m_climate->itemText(row).toStdString();
    m_values.exactClimate = true;
    m_exactClimate->setChecked(true);
    FillLandTypes();
  });
  connect(m_climate, &QComboBox::editTextChanged, this, [this](const QString& text) {
    // Text that is already held changes nothing, so an Exact match box set by hand is not
    // recomputed.
    if (text.toStdString() == m_values.climate) return;
    m_values.climate = text.toStdString();
    // While typing, Exact match follows the text: it goes on when the text is a known climate name
    // and off again when it is not.
    m_values.exactClimate = IsClimateName(m_values.climate);
    m_exactClimate->setChecked(m_values.exactClimate);
    FillLandTypes();
  });
  connect(m_type, &QComboBox::activated, this, [this](int row) {
    m_values.landType = m_type->itemText(row).toStdString();
    m_values.exactType = true;
    m_exactType->setChecked(true);
  });
  connect(m_type, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (text.toStdString() == m_values.landType) return;
    m_values.landType = text.toStdString();
    // Whether a land type is known depends on the climate held at that moment.
    m_values.exactType = IsLandTypeName(m_values.climate, m_values.landType);
    m_exactType->setChecked(m_values.exactType);
  });
  connect(m_exactClimate, &QCheckBox::clicked, this, [this](bool on) { m_values.exactClimate = on; });
  connect(m_exactType, &QCheckBox::clicked, this, [this](bool on) { m_values.exactType = on; });
  connect(m_mode, &QComboBox::activated, this, [this](int row) { m_values.mode = row; });
  connect(m_weight, &QLineEdit::textEdited, this, [this](const QString& t) {
    // Text that is not accepted leaves the slider where it is.
    if (ReadWholeWeighting(t.toStdString(), m_values.weighting))
      m_slider->setValue(MaskSliderPos(m_values.weighting, 0, 100));
  });
  connect(m_slider, &QSlider::sliderReleased, this, [this] {
    m_values.weighting = float(m_slider->value());
    m_weight->setText(Num("%.0f", m_values.weighting));
  });
}

void CMaskTypeSel_dlg::FillLandTypes() {
  // Without the blocker, clear() would send an empty text to the editTextChanged handler, and
  // landType would be lost before it is written back below.
  const QSignalBlocker block(m_type);
  m_type->clear();
  for (const std::string& n : MaskLandTypeNames(m_values.climate)) m_type->addItem(QString::fromStdString(n));
  m_type->setEditText(QString::fromStdString(m_values.landType));
}

void CMaskTypeSel_dlg::WriteControls() {
  {
    // Blocked for the same reason as in FillLandTypes: clearing and refilling would otherwise
    // overwrite m_values.climate.
    const QSignalBlocker block(m_climate);
    m_climate->clear();
    for (const std::string& n : MaskClimateNames()) m_climate->addItem(QString::fromStdString(n));
    m_climate->setEditText(QString::fromStdString(m_values.climate));
  }
  FillLandTypes();
  m_exactClimate->setChecked(m_values.exactClimate);
  m_exactType->setChecked(m_values.exactType);
  m_weight->setText(Num("%.0f", m_values.weighting));
  m_slider->setValue(MaskSliderPos(m_values.weighting, 0, 100));
  // A mode other than 1 is shown as Replace.
  m_mode->setCurrentIndex(m_values.mode == 1 ? 1 : 0);
}

int CMaskTypeSel_dlg::exec() {
  WriteControls();
  m_link->Show();
  adjustSize();
  // Placed after adjustSize because the position is taken from the bottom edge, which moves with
  // the height.
  m_link->SetPos(7, 6, CShellLinkCtrl::kFromBottom);
  SetAppIcon(this);
  return QDialog::exec() == QDialog::Accepted ? 1 : 2;
}

void CMaskTypeSel_dlg::accept() {
  // Writes into m_values even if the weighting is refused afterwards or the user then cancels, so
  // callers use m_values only when exec gave 1.
  m_values.climate = m_climate->currentText().toStdString();
  m_values.landType = m_type->currentText().toStdString();
  m_values.exactClimate = m_exactClimate->isChecked();
  m_values.exactType = m_exactType->isChecked();
  m_values.mode = m_mode->currentIndex() == 1 ? 1 : 0;
  // Both refusals show the held weighting again and return before QDialog::accept, which keeps the
  // dialog open.
  if (!ReadWholeWeighting(m_weight->text().toStdString(), m_values.weighting)) {
    ShowNotification("Please enter a number.", MB_ICONINFORMATION);
    m_weight->setText(Num("%.0f", m_values.weighting));
    return;
  }
  std::string message;
  if (!CheckSelectorWeighting(m_values.weighting, message)) {
    ShowNotification(message, MB_ICONINFORMATION);
    m_weight->setText(Num("%.0f", m_values.weighting));
    m_slider->setValue(MaskSliderPos(m_values.weighting, 0, 100));
    return;
  }
  QDialog::accept();
}

// ---- The editor ----

CMaskEditDlg::CMaskEditDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Mask Editor"));
  auto* box = new QVBoxLayout(this);
  m_tabs = new QTabBar;
  // The tab index doubles as the EMaskRangeKind value for the first four tabs, and index 4 is the
  // land types. SelectPane relies on the same order.
  for (int i = 0; i < 4; ++i) m_tabs->addTab(QString::fromLatin1(MaskRangeFamily(EMaskRangeKind(i)).tab));
  m_tabs->addTab(QStringLiteral("Land types"));
  box->addWidget(m_tabs);
  m_page = new QWidget;
  m_page->setMinimumSize(380, 250);
  auto* pageBox = new QVBoxLayout(m_page);
  pageBox->setContentsMargins(0, 0, 0, 0);
  box->addWidget(m_page, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  m_saveAs = new QPushButton(QStringLiteral("Save as"));
  auto* ok = new QPushButton(QStringLiteral("OK"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  ok->setDefault(true);
  buttons->addWidget(m_saveAs);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  box->addLayout(buttons);
  connect(m_saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  m_link = new CShellLinkCtrl;
  m_link->Create(this, "On-line help", "https://vorn.example.org/guide/mask-editor.html");
  // Connected after the tabs are added, because the first addTab already makes tab 0 current and
  // emits this signal.
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
    const int previous = m_current;
    if (SelectPane(index)) return;
    // Refused: back to the tab of the pane that stays.
    const QSignalBlocker block(m_tabs);
    m_tabs->setCurrentIndex(previous);
    // A refused validation leaves m_current on the old pane, and resetting the tab is enough. If
    // the old pane was already hidden, m_current is -1 and it has to be shown again.
    if (previous >= 0 && m_current < 0) SelectPane(previous);
  });
}

// The members, and so the panes, are destroyed before the QDialog base deletes its child widgets.
// A pane removes itself from m_page as it goes, so it is not deleted twice.
CMaskEditDlg::~CMaskEditDlg() = default;

// Keeps a plain pointer to the caller's mask, which must stay alive until the dialog ends, since
// OnOk writes to it.
bool CMaskEditDlg::AttachMask(CMaskGen* mask) {
  if (!mask) return false;
  m_attached = mask;
  return mask->CopyTo(&m_work);
}

// Null for an index out of range, such as -1 for no current pane, and for a pane that was never
// opened.
CMaskEditPaneBase* CMaskEditDlg::Pane(int index) const {
  return index >= 0 && index < kPaneCount ? m_panes[size_t(index)].get() : nullptr;
}

bool CMaskEditDlg::SelectPane(int index) {
  if (CMaskEditPaneBase* pane = Pane(m_current)) {
    // The old pane must be validated before it is hidden, since hiding writes its values to
    // m_work. On refusal nothing has changed yet.
    if (!pane->ValidatePane()) return false;
    pane->HidePane();
  }
  // No pane is current from here until the new one is ready, so an index out of range ends with -1
  // and false.
  m_current = -1;
  if (index < 0 || index >= kPaneCount) return false;
  auto& slot = m_panes[size_t(index)];
  if (!slot) {
    if (index < 4)
      slot = std::make_unique<CMaskEditPane_dlg>(EMaskRangeKind(index), m_page);
    else
      slot = std::make_unique<CMaskEditPane5_dlg>(m_page);
    m_page->layout()->addWidget(slot.get());
    // Kept hidden until ShowPane has loaded the mask's values.
    slot->hide();
  }
  m_current = index;
  slot->ShowPane(this);
  return true;
}

int CMaskEditDlg::exec() {
  const int x = ReadSetting(kPosX, 0), y = ReadSetting(kPosY, 0);
  // 0 is also the default for a position that was never stored, so the window is moved only when
  // both numbers differ from it.
  if (x != 0 && y != 0) move(x, y);
  m_link->Show();
  adjustSize();
  m_link->SetPos(7, 6, CShellLinkCtrl::kFromBottom);
  SetAppIcon(this);
  const int last = ReadSetting(kLastPane, 0);
  {
    // Blocked so that the tab change does not open the pane; the direct call below does, and it
    // also covers tab 0, which is current already and would emit no signal.
    const QSignalBlocker block(m_tabs);
    if (last >= 0 && last < kPaneCount) m_tabs->setCurrentIndex(last);
  }
  SelectPane(last);
  return QDialog::exec() == QDialog::Accepted ? 1 : 2;
}

void CMaskEditDlg::ClosePanes() {
  WriteSetting(kPosX, pos().x());
  WriteSetting(kPosY, pos().y());
  // HidePane still writes to m_work here. That is harmless: OnOk has saved and copied it by then,
  // and after Cancel it is not copied back.
  if (CMaskEditPaneBase* pane = Pane(m_current)) {
    WriteSetting(kLastPane, m_current);
    pane->HidePane();
    m_current = -1;
  }
  // Destroyed after the hiding above, which still needs the current pane.
  for (auto& p : m_panes) p.reset();
}

// Brings the visible pane's values into m_work without leaving the pane: hiding writes them, and
// showing loads them again. Saving has to wait for this, as it reads m_work.
bool CMaskEditDlg::CommitPane() {
  CMaskEditPaneBase* pane = Pane(m_current);
  if (!pane) return true;
  if (!pane->ValidatePane()) return false;
  pane->HidePane();
  pane->ShowPane(this);
  return true;
}

void CMaskEditDlg::OnOk() {
  // Stored before the checks, so the tab is remembered even when the commit or the save fails.
  if (Pane(m_current)) WriteSetting(kLastPane, m_current);
  if (!CommitPane()) return;
  if (!m_attached) {
    ReportError("CMaskEditDlg::OnBnClickedOk error:\r\n - invalid mask handle");
    return;
  }
  // An unnamed mask has no file to go to. The dialog stays open whatever the answer, and OK has to
  // be pressed again.
  if (m_work.m_Name.empty()) {
    if (QueryUser("Save mask?", MB_YESNO | MB_ICONQUESTION, IDYES) == IDYES) OnSaveAs();
    return;
  }
  const std::string name = MaskSaveName(m_work.m_Name);
  // The name rule may point at another mask's file: never replace it unasked.
  if (name != m_work.m_Name) {
    // With an error code exists() returns false instead of throwing when the path cannot be
    // examined.
    std::error_code ec;
    const std::string target = MaskFilePath(name);
    if (std::filesystem::exists(target, ec) &&
        QueryUser("The mask file '" + target + "' exists already. Replace it?", MB_YESNO | MB_ICONQUESTION, IDNO) !=
            IDYES)
      return;
  }
  // The file comes first: if saving fails, the caller's mask is still unchanged and the dialog
  // stays open.
  if (!m_work.SaveFileAs(name)) {
    ReportErrorF("CMaskEditDlg::OnBnClickedOk error:\r\n - cannot save file to '%s'", name.c_str());
    return;
  }
  m_work.CopyTo(m_attached);
  ClosePanes();
  done(QDialog::Accepted);
}

void CMaskEditDlg::OnSaveAs() {
  if (!CommitPane()) return;
  std::string resources;
  CSettingsTree* tree = GetSettingsTree();
  if (!tree || !tree->GetPathSetting("Vorn.Resources", resources)) {
    ReportError("CMaskEditDlg::OnBnClickedSaveAs error:\r\n - cannot retrieve resources path from AppVarList");
    return;
  }
  const std::string folder = resources + "/Masks";
  std::string initial = folder + "/";
  if (!m_work.m_Name.empty()) {
    const std::string& n = m_work.m_Name;
    // A name that starts with '/' or contains ':' is taken as a full path; another, such as
    // "hills.mask.xml", is looked up in the Masks folder. n[0] is valid because the name is not
    // empty.
    const std::string path = (n[0] == '/' || n.find(':') != std::string::npos) ? n : folder + "/" + n;
    std::error_code ec;
    // Without an existing file the chooser starts in the Masks folder.
    if (std::filesystem::exists(path, ec)) initial = path;
  }
  std::string chosen;
  if (!CHostUiCall().Dialogs().ChooseFile(false, "", initial, "Mask files (*.mask.xml)|*.mask.xml|", "mask.xml",
                                          chosen))
    return;
  // Writes the working copy; the caller's mask changes only through OnOk.
  m_work.SaveFileAs(chosen);
}

// Escape and the close box also end here, so position and tab are stored on those ways out too.
void CMaskEditDlg::reject() {
  ClosePanes();
  done(QDialog::Rejected);
}

// True only when OK went through, which means the file was saved and mask updated. A null mask
// gives false without showing the dialog.
bool RunMaskEditor(QWidget* parent, CMaskGen* mask) {
  CMaskEditDlg dlg(parent);
  if (!dlg.AttachMask(mask)) return false;
  return dlg.exec() == 1;
}

}  // namespace vorn
