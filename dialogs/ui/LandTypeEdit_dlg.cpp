/*
 * Runs a modal editor for one land type, split over three tabs. exec calls Init, which adds empty
 * tab pages, restores the last tab and position, and then calls ShowPane. ShowPane has HidePane
 * store and delete the current pane before it makes the one for the chosen tab, so at most one
 * pane exists at a time. Some controls write to the land type as they change; the rest wait for
 * their pane's HidePane. SaveWindowState hides the last pane when the dialog ends.
 */
#include "dialogs/ui/LandTypeEdit_dlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/VornApp.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "dialogs/ui/ResourceDlgUtil.h"
#include "dialogs/ui/ResourceEditors.h"
#include "dialogs/ui/SmallControls.h"
#include "platform/MsgBox.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"

namespace vorn {

namespace {

// The order is fixed: a tab's index picks the pane class in CLandTypeEdit_dlg::ShowPane and is
// stored as the last pane.
constexpr const char* kTabNames[] = {"General", "Parameters", "Appearance"};
constexpr const char kLastPane[] = "Local.UI.Dialogs.LandTypeEdit.LastPaneID";
constexpr const char kPosX[] = "Local.UI.Dialogs.LandTypeEdit.x0";
constexpr const char kPosY[] = "Local.UI.Dialogs.LandTypeEdit.y0";

// The lock is held until the return value has been computed. Without an application, value is left
// alone, so callers set their default first.
bool ReadLocalInt(const char* path, int32_t& value) {
  CVornApp* app = GetVornApp();
  if (!app) return false;
  CSettingsTree::CLock lock(app->Settings());
  return app->Settings().AppVarList.GetValueA(path, value);
}
void WriteLocalInt(const char* path, int32_t value) {
  if (CVornApp* app = GetVornApp()) app->Settings().SetAppValueT<int32_t>(path, value);
}

QColor ToQColor(const ColourRGB& c) { return QColor(c.r, c.g, c.b); }

// The coefficients' rows: their labels and slider ranges are the rows'.
constexpr const char* kCoeffKeys[] = {"Params.BaseProb", "Params.Grad", "Params.Curv", "Params.Water", "Params.Salin"};
// Each key in kCoeffKeys must be present in LandTypeFields, since the found row is used without a
// check.
const SField<CLandType>& CoeffRow(int i) { return *FindField(LandTypeFields(), kCoeffKeys[i]); }
// The land type holds the coefficients as fractions and the edits show percent: 0.25 is shown as
// 25, and a typed 50 is stored as 0.5.
constexpr double kPercent = 100.0;

// A read-only edit goes back to the default palette whatever its text, so only a field the user
// can change shows a validity colour.
void ColourEdit(QLineEdit* edit, bool valid, double stored) {
  if (edit->isReadOnly()) {
    edit->setPalette(QPalette());
    return;
  }
  const SEditColours c = LandTypeEditColours(valid, stored);
  TintEdit(edit, c.text, c.back);
}

}  // namespace

// ---- CLandTypePane_dlg ----

CLandTypePane_dlg::CLandTypePane_dlg(CLandTypeEdit_dlg* owner, CLandType* landType, QWidget* parent)
    : QWidget(parent), m_owner(owner), m_lt(landType) {}

bool CLandTypePane_dlg::ShowPane() {
  ReportError("CLandTypePane_dlg::ShowPane error:\r\n - base class method should not be called!");
  return false;
}

bool CLandTypePane_dlg::HidePane() {
  ReportError("CLandTypePane_dlg::HidePane error:\r\n - base class method should not be called!");
  return false;
}

// ---- General ----

bool CLandTypePane1_dlg::ShowPane() {
  // The name and the enabled flag travel through m_form and must be bound before Push. The colour
  // is not bound; OnColour stores it directly.
  const FieldTable<CLandType> rows = LandTypeFields();
  m_name = new QLineEdit(this);
  m_enabled = new QCheckBox(FieldLabel(rows, "Enabled"), this);
  m_colour = new CClrButton(this);
  m_colour->setText(FieldLabel(rows, "DisplayCol"));
  m_form.Bind(&CLandType::m_Name, m_name);
  m_form.Bind(&CLandType::m_Enabled, m_enabled);
  connect(m_colour, &QPushButton::clicked, this, [this] { Guarded("CLandTypePane1_dlg", [this] { OnColour(); }); });
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(FieldLabel(rows, "Name"), this), 0, 0);
  grid->addWidget(m_name, 0, 1);
  grid->addWidget(m_enabled, 1, 1);
  grid->addWidget(m_colour, 2, 1, Qt::AlignLeft);
  grid->setRowStretch(3, 1);
  m_form.Push(*m_lt);
  m_colour->SetColours(Qt::black, ToQColor(m_lt->m_DisplayCol));
  show();
  return true;
}

// The host's editor works on a variable, so the colour is edited in a temporary list. The land
// type changes only when the editor returns true and the value can be read back.
void CLandTypePane1_dlg::OnColour() {
  CVarList tmp;
  tmp.AddValueT<ColourRGB>("Display colour", m_lt->m_DisplayCol);
  CVar* var = tmp.Find("Display colour");
  ColourRGB picked{};
  if (!var || !CHostUiCall().Dialogs().VarUI_EditVar(var, nullptr, nullptr) || !tmp.GetValueA("Display colour", picked))
    return;
  m_lt->m_DisplayCol = picked;
  m_colour->SetColours(Qt::black, ToQColor(picked));
  m_colour->update();
}

bool CLandTypePane1_dlg::HidePane() {
  m_form.Pull(*m_lt);
  return true;
}

// ---- Parameters ----

float* CLandTypePane2_dlg::Coeff(int i) { return &(m_lt->*std::get<float CLandType::*>(CoeffRow(i).member)); }

// setValue fires valueChanged, whose handler would replace a typed coefficient with the coarser
// value of one of the 101 slider positions. m_loading stops that. The earlier state is put back
// rather than false, so a nested call does not lift an outer guard.
void CLandTypePane2_dlg::LoadSlider(int i) {
  const bool was = m_loading;
  m_loading = true;
  m_slider[i]->setValue(LandTypeSliderPos(*Coeff(i), CoeffRow(i).lo, CoeffRow(i).hi));
  m_loading = was;
}

bool CLandTypePane2_dlg::ShowPane() {
  m_alt = AltitudeEditsOf(*m_lt);
  auto* grid = new QGridLayout(this);
  // The coefficients take grid rows 0 to 4, so the altitude controls start at row 5. A larger
  // kCoeffs needs another key in kCoeffKeys and new row numbers below.
  for (int i = 0; i < kCoeffs; ++i) {
    m_slider[i] = new QSlider(Qt::Horizontal, this);
    m_slider[i]->setRange(0, 100);
    m_slider[i]->setTickInterval(25);
    m_slider[i]->setTickPosition(QSlider::TicksBelow);
    m_edit[i] = new QLineEdit(this);
    m_edit[i]->setFixedWidth(70);
    grid->addWidget(new QLabel(QString::fromUtf8(CoeffRow(i).label), this), i, 0);
    grid->addWidget(m_slider[i], i, 1);
    grid->addWidget(m_edit[i], i, 2);
    // A drag is handled once, on release. valueChanged covers moves without a drag, such as keys
    // or the wheel.
    connect(m_slider[i], &QSlider::sliderReleased, this, [this, i] { OnSliderReleased(i); });
    connect(m_slider[i], &QSlider::valueChanged, this, [this, i] {
      if (!m_loading && !m_slider[i]->isSliderDown()) OnSliderReleased(i);
    });
    // textChanged fires for setText as well as for typing; OnSliderReleased relies on this to have
    // the new text parsed and coloured.
    connect(m_edit[i], &QLineEdit::textChanged, this, [this, i] { OnCoeffEdited(i); });
  }
  const FieldTable<CLandType> rows = LandTypeFields();
  m_minFlag = new QCheckBox(FieldLabel(rows, "Params.MinAltFlag"), this);
  m_maxFlag = new QCheckBox(FieldLabel(rows, "Params.MaxAltFlag"), this);
  m_minLimit = new QLineEdit(this);
  m_minRamp = new QLineEdit(this);
  m_maxLimit = new QLineEdit(this);
  m_maxRamp = new QLineEdit(this);
  grid->addWidget(m_minFlag, 5, 0);
  grid->addWidget(m_minLimit, 5, 1);
  grid->addWidget(new QLabel(QStringLiteral("Ramp"), this), 6, 0);
  grid->addWidget(m_minRamp, 6, 1);
  grid->addWidget(m_maxFlag, 7, 0);
  grid->addWidget(m_maxLimit, 7, 1);
  grid->addWidget(new QLabel(QStringLiteral("Ramp"), this), 8, 0);
  grid->addWidget(m_maxRamp, 8, 1);
  auto* noise = GuardedButton(this, "Noise...", "CLandTypePane2_dlg", [this] { OnNoise(); });
  grid->addWidget(noise, 9, 0);
  grid->setRowStretch(10, 1);
  // The boxes must be set before toggled is connected. flagChanged stores both at once, so ticking
  // the first would write the still empty second box over m_MaxAltFlag before the next line reads
  // it.
  m_minFlag->setChecked(m_lt->m_MinAltFlag);
  m_maxFlag->setChecked(m_lt->m_MaxAltFlag);
  const auto flagChanged = [this] {
    m_lt->m_MinAltFlag = m_minFlag->isChecked();
    m_lt->m_MaxAltFlag = m_maxFlag->isChecked();
    UpdateReadOnly();
  };
  connect(m_minFlag, &QCheckBox::toggled, this, flagChanged);
  connect(m_maxFlag, &QCheckBox::toggled, this, flagChanged);
  // The limits may be negative and the ramps may not, hence true as the last argument for the
  // ramps.
  connect(m_minLimit, &QLineEdit::textChanged, this, [this] { OnAltEdited(m_minLimit, m_alt.minLimit, false); });
  connect(m_maxLimit, &QLineEdit::textChanged, this, [this] { OnAltEdited(m_maxLimit, m_alt.maxLimit, false); });
  connect(m_minRamp, &QLineEdit::textChanged, this, [this] { OnAltEdited(m_minRamp, m_alt.minRamp, true); });
  connect(m_maxRamp, &QLineEdit::textChanged, this, [this] { OnAltEdited(m_maxRamp, m_alt.maxRamp, true); });
  // Sliders first, then the edits (whose change handling stores the shown
  // value and moves the slider to it).
  for (int i = 0; i < kCoeffs; ++i) LoadSlider(i);
  for (int i = 0; i < kCoeffs; ++i) m_edit[i]->setText(Q(FormatLandTypeNumber(*Coeff(i) * kPercent)));
  const SAltitudeEdits alt = m_alt;
  m_minLimit->setText(Q(FormatLandTypeNumber(alt.minLimit)));
  m_maxLimit->setText(Q(FormatLandTypeNumber(alt.maxLimit)));
  m_minRamp->setText(Q(FormatLandTypeNumber(alt.minRamp)));
  m_maxRamp->setText(Q(FormatLandTypeNumber(alt.maxRamp)));
  // The shown numbers are rounded for display; the limits keep their values.
  m_alt = alt;
  UpdateReadOnly();
  show();
  return true;
}

void CLandTypePane2_dlg::OnSliderReleased(int i) {
  // The value is stored before the text is set, because setText fires nothing when the text is
  // unchanged. When it does fire, OnCoeffEdited stores the parsed number and moves the slider
  // under m_loading, which ends the chain.
  const double v = LandTypeSliderValue(m_slider[i]->value(), CoeffRow(i).lo, CoeffRow(i).hi);
  *Coeff(i) = float(v);
  m_edit[i]->setText(Q(FormatLandTypeNumber(v * kPercent)));
}

// Unreadable text leaves the coefficient and the slider as they were and only changes the colours.
// Negative numbers are refused for index 0 alone, the base score.
void CLandTypePane2_dlg::OnCoeffEdited(int i) {
  double v = 0;
  const bool valid = ParseLandTypeNumber(S(m_edit[i]->text()), i == 0, v);
  if (valid) {
    *Coeff(i) = float(v / kPercent);
    LoadSlider(i);
  }
  ColourEdit(m_edit[i], valid, *Coeff(i));
}

void CLandTypePane2_dlg::OnAltEdited(QLineEdit* edit, double& value, bool noNegative) {
  const bool valid = ParseLandTypeNumber(S(edit->text()), noNegative, value);
  ColourEdit(edit, valid, value);
}

void CLandTypePane2_dlg::UpdateReadOnly() {
  m_minLimit->setReadOnly(!m_lt->m_MinAltFlag);
  m_minRamp->setReadOnly(!m_lt->m_MinAltFlag);
  m_maxLimit->setReadOnly(!m_lt->m_MaxAltFlag);
  m_maxRamp->setReadOnly(!m_lt->m_MaxAltFlag);
  // The edits go through OnAltEdited again because their colours depend on the read-only state as
  // well as on the text.
  OnAltEdited(m_minLimit, m_alt.minLimit, false);
  OnAltEdited(m_maxLimit, m_alt.maxLimit, false);
  OnAltEdited(m_minRamp, m_alt.minRamp, true);
  OnAltEdited(m_maxRamp, m_alt.maxRamp, true);
}

void CLandTypePane2_dlg::OnNoise() {
  CVarList list;
  // The editor works on a list built from the land type, and only an accepted list is written
  // back.
  NoiseListOf(*m_lt, list);
  if (CHostUiCall().Dialogs().EditVarListTree(&list, "Edit noise settings", SVarListTreeOptions{}))
    StoreNoiseList(list, *m_lt);
}

bool CLandTypePane2_dlg::HidePane() {
  // Only the altitudes are left to store: coefficients, flags and noise were written as they
  // changed.
  StoreAltitudeEdits(m_alt, *m_lt);
  return true;
}

// ---- Appearance ----

bool CLandTypePane3_dlg::ShowPane() {
  const FieldTable<CLandType> rows = LandTypeFields();
  m_material = new QComboBox(this);
  m_blend = new QLineEdit(this);
  m_colMod = new QCheckBox(FieldLabel(rows, "ColMod.Enabled"), this);
  m_r = new QLineEdit(this);
  m_g = new QLineEdit(this);
  m_b = new QLineEdit(this);
  auto* edit = GuardedButton(this, "Edit", "CLandTypePane3_dlg::OnBnClickedMateditButton",
                             [this] { OnBnClickedMateditButton(); });
  auto* copy = GuardedButton(this, "Copy", "CLandTypePane3_dlg::OnBnClickedMatcopyButton",
                             [this] { OnBnClickedMatcopyButton(); });
  auto* manager = new QPushButton(QStringLiteral("Manager..."), this);
  manager->setAutoDefault(false);
  connect(manager, &QPushButton::clicked, this, [this] { OnBnClickedMatmanagerButton(); });
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(FieldLabel(rows, "MaterialName"), this), 0, 0);
  grid->addWidget(m_material, 0, 1, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(edit);
  buttons->addWidget(copy);
  buttons->addWidget(manager);
  grid->addLayout(buttons, 1, 1, 1, 3);
  grid->addWidget(new QLabel(FieldLabel(rows, "BlendRadius"), this), 2, 0);
  grid->addWidget(m_blend, 2, 1);
  grid->addWidget(m_colMod, 3, 0, 1, 4);
  grid->addWidget(m_r, 4, 1);
  grid->addWidget(m_g, 4, 2);
  grid->addWidget(m_b, 4, 3);
  grid->setRowStretch(5, 1);
  FillMaterials();
  const SFormOptions number{.unreadable = "Please enter a number."};
  m_radiusForm.Bind(&CLandType::m_BlendRadius, m_blend, {.unreadable = "Please enter an integer."});
  m_form.Bind(&CLandType::m_ColModEnabled, m_colMod);
  m_form.Bind(&CLandType::m_ColModR, m_r, number);
  m_form.Bind(&CLandType::m_ColModG, m_g, number);
  m_form.Bind(&CLandType::m_ColModB, m_b, number);
  m_radiusForm.Push(*m_lt);
  m_form.Push(*m_lt);
  TintColourEdits(m_r, m_g, m_b);
  show();
  return true;
}

// LandTypeMaterialRows also gives the row to select for the land type's material name. Row 0
// stands for no material, which HidePane and the button handlers rely on.
void CLandTypePane3_dlg::FillMaterials() {
  int selected = 0;
  const std::vector<std::string> rows = LandTypeMaterialRows(m_lt->m_MaterialName, selected);
  m_material->clear();
  for (const std::string& r : rows) m_material->addItem(Q(r));
  m_material->setCurrentIndex(selected);
}

bool CLandTypePane3_dlg::HidePane() {
  // An unreadable number keeps its old value (after the notice); the rest
  // is stored all the same.
  m_radiusForm.Pull(*m_lt);
  m_form.Pull(*m_lt);
  const int row = m_material->currentIndex();
  m_lt->m_MaterialName = row > 0 ? S(m_material->currentText()) : std::string();
  return true;
}

void CLandTypePane3_dlg::OnBnClickedMateditButton() {
  CVornApp* app = GetVornApp();
  CMaterial* material = nullptr;
  if (m_material->currentIndex() <= 0 || !app ||
      !app->GetMaterialByName(S(m_material->currentText()).c_str(), &material) || !material)
    return;
  if (!material->EditUI()) return;
  FillMaterials();
  material->SaveMaterialFile();
}

void CLandTypePane3_dlg::OnBnClickedMatcopyButton() {
  if (m_material->currentIndex() <= 0) return;
  CMaterial* made = CopyApplicationMaterial(S(m_material->currentText()));
  if (!made) return;
  // A copy whose editing is cancelled is deleted again, so it does not stay behind as an extra
  // material.
  if (!made->EditUI()) {
    DeleteApplicationMaterial(made);
    return;
  }
  // Read after EditUI, so that a name changed there is the one stored, and set before
  // FillMaterials, which selects the row by it.
  m_lt->m_MaterialName = made->m_Name;
  FillMaterials();
  made->SaveMaterialFile();
  if (CVornApp* app = GetVornApp()) app->SaveMaterialIni();
}

void CLandTypePane3_dlg::OnBnClickedMatmanagerButton() {
  // An exception must not leave the handler: it would end the program.
  try {
    WriteLogStr("OnMaterialManager (CMainFrame)");
    if (RunMaterialManagerFor(this)) SaveAllMaterialFiles("CLandTypePane3_dlg::OnBnClickedMatmanagerButton");
  } catch (...) {
    ShowNotification("CLandTypePane3_dlg::OnBnClickedMatmanagerButton exception", MB_ICONERROR);
  }
  // Runs whether the manager was accepted, cancelled or failed.
  FillMaterials();
}

// ---- CLandTypeEdit_dlg ----

CLandTypeEdit_dlg::CLandTypeEdit_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Land Type Editor"));
  m_tabs = new QTabWidget(this);
  auto* ok = GuardedButton(this, "OK", "CLandTypeEdit_dlg", [this] { accept(); });
  auto* cancel = GuardedButton(this, "Cancel", "CLandTypeEdit_dlg", [this] { reject(); });
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* top = new QVBoxLayout(this);
  top->addWidget(m_tabs, 1);
  top->addLayout(buttons);
  top->addSpacing(DluY(this, 10));
  SetAppIconOn(this);
}

CLandTypeEdit_dlg::~CLandTypeEdit_dlg() = default;

// A dialog object serves one exec: Init adds the three tabs each time it runs, and m_stateSaved is
// never reset.
int CLandTypeEdit_dlg::exec() {
  Guarded("CLandTypeEdit_dlg::OnInitDialog", [this] { Init(); });
  return QDialog::exec();
}

void CLandTypeEdit_dlg::Init() {
  int32_t x = 0, y = 0;
  // A zero in either coordinate counts as no stored position, so a stored (0, 300) does not move
  // the window.
  if (ReadLocalInt(kPosX, x) && ReadLocalInt(kPosY, y) && x != 0 && y != 0) move(x, y);
  if (!m_lt) {
    ShowNotification("CLandTypeEdit_dlg::OnInitDialog error: no land type attached", MB_ICONERROR);
    return;
  }
  // The pane's rectangle in the tab control: x0 its left edge, y0 its top
  // edge below the control's top (the tabs take their own height of it).
  const int x0 = DluX(this, DlgSetting("LandTypeEdit.Pane.x0", 2));
  const int y0 = DluY(this, DlgSetting("LandTypeEdit.Pane.y0", 14));
  const int cx = DluX(this, DlgSetting("LandTypeEdit.Pane.cx", 186));
  const int cy = DluY(this, DlgSetting("LandTypeEdit.Pane.cy", 189));
  m_tabs->setMinimumSize(cx, cy);
  // Adding the first tab and restoring the last one would fire currentChanged. The blocker lasts
  // until Init returns, so the first pane comes from the ShowPane call at the end alone.
  const QSignalBlocker block(m_tabs);
  // y0 counts from the control's top but the margin from the page's, so the tab bar's height is
  // taken off: 30 with a bar of 24 leaves 6, and a bar of 36 leaves 0 instead of a negative
  // margin.
  const int top = std::max(0, y0 - m_tabs->tabBar()->sizeHint().height());
  for (const char* name : kTabNames) {
    auto* page = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(x0, top, x0, 0);
    m_tabs->addTab(page, QString::fromUtf8(name));
  }
  int32_t last = 0;
  if (ReadLocalInt(kLastPane, last) && last >= 0 && last <= 2) m_tabs->setCurrentIndex(last);
  connect(m_tabs, &QTabWidget::currentChanged, this, [this] { Guarded("CLandTypeEdit_dlg", [this] { ShowPane(); }); });
  m_help = AddHelpLink(this, "land-type-editor-1", 6);
  ShowPane();
}

bool CLandTypeEdit_dlg::ShowPane() {
  // Must come first: m_pane is still the previous tab's pane although currentIndex already gives
  // the new one. Its fields reach the land type before the new pane loads from it.
  HidePane();
  const int id = m_tabs->currentIndex();
  QWidget* page = m_tabs->widget(id);
  if (id < 0 || id > 2 || !page) {
    ReportError("CLandTypeEdit_dlg::ShowPane error:\r\n - invalid pane ID");
    return false;
  }
  switch (id) {
    case 0: m_pane = new CLandTypePane1_dlg(this, m_lt, page); break;
    case 1: m_pane = new CLandTypePane2_dlg(this, m_lt, page); break;
    default: m_pane = new CLandTypePane3_dlg(this, m_lt, page); break;
  }
  page->layout()->addWidget(m_pane);
  if (m_help) m_help->SetTarget(StrFormat("https://vorn.example/help/land-type-editor-%d.html", id + 1));
  return m_pane->ShowPane();
}

bool CLandTypeEdit_dlg::HidePane() {
  if (!m_pane) return false;
  // The fields are stored before the delete, which also destroys the pane's controls. Clearing
  // m_pane makes a second call return false.
  const bool ok = m_pane->HidePane();
  delete m_pane;
  m_pane = nullptr;
  return ok;
}

void CLandTypeEdit_dlg::SaveWindowState() {
  // Closing the window can come here twice, through closeEvent and then the reject that Qt calls
  // from it.
  if (m_stateSaved) return;
  m_stateSaved = true;
  HidePane();
  // With no tabs the index is -1, which Init's range check ignores the next time.
  WriteLocalInt(kLastPane, m_tabs->currentIndex());
  WriteLocalInt(kPosX, x());
  WriteLocalInt(kPosY, y());
}

void CLandTypeEdit_dlg::accept() {
  // Calls the base reject directly, so exec reports no acceptance and the stored tab and position
  // stay as they were.
  if (!m_lt) {
    QDialog::reject();
    return;
  }
  SaveWindowState();
  QDialog::accept();
}

void CLandTypeEdit_dlg::reject() {
  // Cancel, too, writes the open pane's fields into the land type, since SaveWindowState hides the
  // pane.
  SaveWindowState();
  QDialog::reject();
}

void CLandTypeEdit_dlg::closeEvent(QCloseEvent* event) {
  SaveWindowState();
  QDialog::closeEvent(event);
}

}  // namespace vorn
