/*
 * Shows a model's five camera values as editable text and keeps the edits, the preset list and the
 * buttons in step with it. Button and list signals go to the model, after TakeFields has parsed
 * the text where the action needs typed values; then Refill or ShowFields copies the result back
 * to the controls. The dialog holds the model by reference, so the model must outlive it.
 * Programmatic changes to the list and the source box are made with their signals blocked, so they
 * do not come back as user choices.
 */
#include "plugins/Vistrel/ui/TeleportDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "plugins/Vistrel/VistrelWnd.h"
#include "plugins/api/PluginMsgBox.h"

namespace vorn::vistrel {

namespace {

constexpr const char* kHelpUrl = "https://vorn.example.org/wiki/Vistrel/Teleport";

// The index order x, y, z, azim, elev is also the order of m_fields, which lets TakeFields and
// ShowFields loop over both. The index is not checked and must be 0 to 4.
float* ModelField(CTeleportModel& model, int index) {
  float* fields[5] = {&model.x, &model.y, &model.z, &model.azim, &model.elev};
  return fields[index];
}

}  // namespace

CTeleportDlg::CTeleportDlg(CTeleportModel& model, QWidget* parent) : QDialog(parent), m_model(model) {
  setWindowTitle("Teleport to...");
  // The object names run from field12002 to field12006; i = 3, the azimuth, is field12005.
  for (int i = 0; i < 5; ++i) {
    m_fields[i] = new QLineEdit(this);
    m_fields[i]->setObjectName(QString("field%1").arg(12002 + i));
  }
  auto* position = new QGroupBox("Position", this);
  auto* positionGrid = new QGridLayout(position);
  const char* axes[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    positionGrid->addWidget(new QLabel(axes[i], position), i, 0);
    positionGrid->addWidget(m_fields[i], i, 1);
  }
  auto* orientation = new QGroupBox("Orientation", this);
  auto* orientationGrid = new QGridLayout(orientation);
  orientationGrid->addWidget(new QLabel("Azim.", orientation), 0, 0);
  orientationGrid->addWidget(m_fields[3], 0, 1);
  orientationGrid->addWidget(new QLabel("Elev.", orientation), 1, 0);
  orientationGrid->addWidget(m_fields[4], 1, 1);
  orientationGrid->setRowStretch(2, 1);

  auto* presets = new QGroupBox("Presets", this);
  auto* presetsLayout = new QGridLayout(presets);
  m_list = new QListWidget(presets);
  m_source = new QComboBox(presets);
  m_save = new QPushButton("Save", presets);
  m_load = new QPushButton("Load", presets);
  m_remove = new QPushButton("Remove", presets);
  presetsLayout->addWidget(new QLabel("Preset list:", presets), 0, 0);
  presetsLayout->addWidget(m_source, 0, 1);
  presetsLayout->addWidget(m_list, 1, 0, 1, 2);
  auto* presetButtons = new QHBoxLayout;
  presetButtons->addWidget(m_save);
  presetButtons->addWidget(m_load);
  presetButtons->addWidget(m_remove);
  presetsLayout->addLayout(presetButtons, 2, 0, 1, 2);

  m_apply = new QPushButton("Apply", this);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(m_apply, QDialogButtonBox::ApplyRole);
  buttons->addButton(QDialogButtonBox::Ok);
  buttons->addButton(QDialogButtonBox::Cancel);
  // The list and the fields take Enter; OK stays a click.
  for (QAbstractButton* b : buttons->buttons())
    if (auto* push = qobject_cast<QPushButton*>(b)) push->setAutoDefault(false);

  auto* help = new QLabel(QString("<a href=\"%1\">On-line help</a>").arg(kHelpUrl), this);
  help->setOpenExternalLinks(true);

  auto* top = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(position);
  left->addWidget(orientation);
  top->addLayout(left);
  top->addWidget(presets, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(help);
  bottom->addStretch(1);
  bottom->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);

  connect(buttons, &QDialogButtonBox::accepted, this, &CTeleportDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CTeleportDlg::reject);
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    m_model.Select(row);
    UpdateButtons();
  });
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // The row is read first because Refill deletes the items, including this one. Row 0 alone
    // reacts, and the typed values go into the model before it handles the double click.
    const int row = m_list->row(item);
    if (row != 0 || !TakeFields()) return;
    m_model.Select(row);
    m_model.DoubleClick(row);
    Refill();
  });
  connect(m_source, &QComboBox::currentIndexChanged, this, [this](int index) {
    m_model.SetSource(index);
    Refill();
  });
  connect(m_save, &QPushButton::clicked, this, [this] {
    if (!TakeFields()) return;
    m_model.Save();
    Refill();
  });
  connect(m_load, &QPushButton::clicked, this, [this] {
    // A failed load leaves the typed text as it was.
    if (m_model.Load()) ShowFields();
  });
  connect(m_remove, &QPushButton::clicked, this, [this] {
    m_model.Remove();
    Refill();
  });
  connect(m_apply, &QPushButton::clicked, this, [this] {
    if (TakeFields()) m_model.Apply();
  });
  // Runs last, since it fills controls that must already exist.
  OnInitDialog();
}

void CTeleportDlg::OnInitDialog() {
  {
    // Adding the first item to an empty combo box makes it current and would emit
    // currentIndexChanged, calling SetSource before Init has run. The item index is used as the
    // source number in both directions, so the items must keep this order.
    const QSignalBlocker block(m_source);
    m_source->addItem(CTeleportModel::SourceName(CTeleportModel::kProject));
    m_source->addItem(CTeleportModel::SourceName(CTeleportModel::kVistrel));
    m_model.Init();
    m_source->setCurrentIndex(m_model.Source());
  }
  Refill();
  ShowFields();
}

bool CTeleportDlg::TakeFields() {
  // The values wait here until all five have parsed, so the model is not left half changed: with
  // "abc" in the third field the loop stops at i = 2 and x and y keep their old values.
  float values[5];
  for (int i = 0; i < 5; ++i) {
    bool ok = false;
    values[i] = QLocale::c().toFloat(m_fields[i]->text().trimmed(), &ok);
    if (!ok) {
      ShowPluginMessageBox("Please enter a number.", "Vistrel", kQevBoxOk);
      m_fields[i]->setFocus();
      m_fields[i]->selectAll();
      return false;
    }
  }
  for (int i = 0; i < 5; ++i) *ModelField(m_model, i) = values[i];
  return true;
}

void CTeleportDlg::ShowFields() {
  // QString::number writes in the C locale, the one TakeFields parses with, whatever the user's
  // locale is. At seven digits 12345678 shows as 1.234568e+07.
  for (int i = 0; i < 5; ++i) m_fields[i]->setText(QString::number(*ModelField(m_model, i), 'g', 7));
}

void CTeleportDlg::Refill() {
  {
    // Clearing the list would otherwise emit currentRowChanged and overwrite the model's selection
    // before it is read back below. The buttons are brought up to date afterwards by hand.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const std::string& row : m_model.Rows()) m_list->addItem(QString::fromStdString(row));
    m_list->setCurrentRow(m_model.Selected());
  }
  UpdateButtons();
}

void CTeleportDlg::UpdateButtons() {
  m_save->setText(m_model.SaveText());
  m_load->setEnabled(m_model.PresetSelected());
  m_remove->setEnabled(m_model.PresetSelected());
}

void CTeleportDlg::accept() {
  // A field without a number keeps the dialog open. The values are stored but not applied here;
  // whoever ran the dialog learns of the OK from its result.
  if (TakeFields()) QDialog::accept();
}

void InstallTeleportDialog() {
  SetTeleportDialogRunner([](CTeleportModel& model) {
    // A surface that is not a widget gives null here, and the dialog then opens without a parent.
    QWidget* parent = dynamic_cast<QWidget*>(model.Wnd().Surface());
    CTeleportDlg dlg(model, parent);
    return dlg.exec() == QDialog::Accepted;
  });
}

}  // namespace vorn::vistrel
