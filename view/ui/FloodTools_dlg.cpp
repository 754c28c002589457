/*
 * Edits the flood settings that live in the view: TakeValues reads the controls into them and
 * Refresh fills the controls from them. The view is held weakly and locked for each use, so the
 * window can outlive it. A change of mode or water type takes the entries first, alters the
 * settings, then refreshes; the other order would lose what was just typed.
 */
#include "view/ui/FloodTools_dlg.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

#include "core/Report.h"
#include "core/settings/SettingsTree.h"

namespace vorn {

namespace {

constexpr const char* kAutoSwitchKey = "Local.UI.Dialogs.FloodTools.AutoSwitchDepthMode";

// Reads the option under the tree's lock. A missing key is written as false, so it exists in the
// settings from the first query on; without a tree the answer is also false.
bool AutoSwitchDepthMode() {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return false;
  CSettingsTree::CLock lock(*tree);
  bool value = false;
  if (!tree->GetAppValueT(kAutoSwitchKey, value)) tree->SetAppValueT(kAutoSwitchKey, false);
  return value;
}

QString Number(float v) { return QString::number(double(v), 'g', 7); }

}  // namespace

CFloodTools_dlg::CFloodTools_dlg(std::weak_ptr<CVornView> view, QWidget* parent)
    : QDialog(parent, Qt::Tool), m_view(std::move(view)) {
  setWindowTitle("Water map flood tool");
  auto* grid = new QGridLayout(this);
  m_label = new QLineEdit(this);
  m_label->setReadOnly(true);
  m_label->setFrame(false);
  m_label->installEventFilter(this);
  m_value = new QLineEdit(this);
  m_type = new QComboBox(this);
  m_type->addItem("Sea", 10);
  m_type->addItem("Lake", 30);
  m_overflow = new QCheckBox("Overflow test:", this);
  m_overflow->setLayoutDirection(Qt::RightToLeft);
  m_maxArea = new QLineEdit(this);
  m_hfOverlay = new QCheckBox("HF overlay in view", this);
  m_delete = new QPushButton("Delete", this);
  auto* close = new QPushButton("Close", this);
  grid->addWidget(m_label, 0, 0);
  grid->addWidget(m_value, 0, 1);
  grid->addWidget(new QLabel("(m)", this), 0, 2);
  grid->addWidget(new QLabel("Water type:", this), 1, 0);
  grid->addWidget(m_type, 1, 1, 1, 2);
  grid->addWidget(m_overflow, 2, 0, 1, 2, Qt::AlignLeft);
  grid->addWidget(new QLabel("Max area:", this), 3, 0);
  grid->addWidget(m_maxArea, 3, 1);
  grid->addWidget(new QLabel("(sq. km)", this), 3, 2);
  grid->addWidget(m_hfOverlay, 4, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_delete);
  buttons->addStretch();
  buttons->addWidget(close);
  grid->addLayout(buttons, 5, 0, 1, 3);

  connect(m_type, &QComboBox::currentIndexChanged, this, [this] { OnWaterType(); });
  connect(m_overflow, &QCheckBox::toggled, this, [this](bool on) {
    TakeValues();
    m_maxArea->setReadOnly(!on);
  });
  connect(m_hfOverlay, &QCheckBox::toggled, this, [this](bool on) {
    auto v = m_view.lock();
    if (!v) return;
    v->hfInWm.store(on);
    if (on) v->waterTable.store(false), v->salinity.store(false);
    v->RedrawMap(true);
  });
  connect(m_delete, &QPushButton::clicked, this, [this] {
    if (auto v = m_view.lock()) v->SetMouseMode(kMouseDeleteWater);
  });
  connect(close, &QPushButton::clicked, this, [this] { reject(); });

  // Opens in water-level mode: depth mode switched once.
  if (auto v = m_view.lock()) {
    v->Flood().depthMode = true;
    m_hfOverlay->setChecked(v->hfInWm.load());
  }
  m_maxArea->setReadOnly(true);
  // Flips the true set above to false. The entries are still empty here, so TakeValues cannot
  // parse them and keeps the view's value and area, which Refresh then shows.
  SwitchLevelMode();
  TakeValues();
}

void CFloodTools_dlg::Refresh() {
  auto v = m_view.lock();
  if (!v) return;
  const SFloodSettings& s = v->Flood();
  m_label->setText(s.depthMode ? "Depth:" : "Water level:");
  // Filling the controls must not count as user input: an unblocked overflow box would run
  // TakeValues again.
  const QSignalBlocker block1(m_value), block2(m_maxArea), block3(m_overflow);
  m_value->setText(Number(s.value));
  m_maxArea->setText(Number(s.maxAreaKm2));
  m_overflow->setChecked(s.overflowTest);
  m_maxArea->setReadOnly(!s.overflowTest);
}

// An entry that is not a number leaves its setting as it was, so clearing the value keeps the last
// good one. Without a view the result is 10, the same as Sea.
uint8_t CFloodTools_dlg::TakeValues() {
  auto v = m_view.lock();
  if (!v) return 10;
  SFloodSettings& s = v->Flood();
  bool ok = false;
  const float value = QLocale::c().toFloat(m_value->text(), &ok);
  if (ok) s.value = value;
  const float area = QLocale::c().toFloat(m_maxArea->text(), &ok);
  if (ok) s.maxAreaKm2 = area;
  s.overflowTest = m_overflow->isChecked();
  s.waterType = uint8_t(m_type->currentData().toInt());
  return s.waterType;
}

void CFloodTools_dlg::SwitchLevelMode() {
  TakeValues();
  if (auto v = m_view.lock()) v->Flood().depthMode = !v->Flood().depthMode;
  Refresh();
  // Takes the focus off the label; if it stayed there, another click would bring no FocusIn and so
  // no switch.
  setFocus();
}

// The entries are stored even with the option off. With it on, a typed 5 becomes water level 0 for
// Sea, but stays 5 as a depth for Lake.
void CFloodTools_dlg::OnWaterType() {
  const uint8_t type = TakeValues();
  if (!AutoSwitchDepthMode()) return;
  auto v = m_view.lock();
  if (!v) return;
  if (type == 10) {
    v->Flood().depthMode = false;
    v->Flood().value = 0;
  } else {
    v->Flood().depthMode = true;
  }
  Refresh();
}

bool CFloodTools_dlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_label && event->type() == QEvent::FocusIn) {
    SwitchLevelMode();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CFloodTools_dlg::mouseReleaseEvent(QMouseEvent* event) {
  auto v = m_view.lock();
  if (!v)
    ReportError("CFloodTools_dlg::OnLButtonUp error:\r\n - Pointer to view is NULL");
  else if (v->GetMouseMode() != kMouseFlood)
    v->SetMouseMode(kMouseFlood);
  QDialog::mouseReleaseEvent(event);
}

void CFloodTools_dlg::ShowTool() {
  Refresh();
  show();
  raise();
  activateWindow();
  m_shown = true;
}

void CFloodTools_dlg::HideTool() {
  m_shown = false;
  hide();
}

// QDialog's own reject is not called: the window only hides, and its contents stay for the next
// ShowTool. HideTool differs in leaving the mouse mode alone.
void CFloodTools_dlg::reject() {
  m_shown = false;
  if (auto v = m_view.lock()) v->SetMouseMode(kMouseInfo);
  hide();
}

}  // namespace vorn
