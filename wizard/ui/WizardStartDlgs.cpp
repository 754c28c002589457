/*
 * Builds the windows of the wizard's starting panes and carries values between their widgets and
 * the pane objects, which hold the state. Exchange(true) reads widgets into the pane where that is
 * still needed, and Exchange(false) shows the pane again; several windows do this through a form
 * of bound rows, the import windows by hand. Handlers that change a pane value often read the form
 * first, then let the pane apply the change, then show the result, so pending typing is not
 * overwritten. Showing a value can fire the same signal as a user's edit, so windows that listen
 * to such signals raise m_pushing or block signals meanwhile.
 */
#include "wizard/ui/WizardStartDlgs.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QVBoxLayout>

#include <functional>

#include "app/VornApp.h"
#include "core/StrFormat.h"
#include "dialogs/ui/ResourceDlgUtil.h"
#include "project/resources/Climate.h"

namespace vorn {

namespace {

// QSlider starts at 0 and setRange clamps that, so a slider whose minimum is above 0 starts at its
// minimum. The windows create their sliders before they connect any handler, so this first move
// reaches no pane.
QSlider* NewSlider(QWidget* parent, int min, int max, int tick) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setRange(min, max);
  s->setTickInterval(tick);
  s->setTickPosition(QSlider::TicksBelow);
  return s;
}

// A slider row with its end labels.
QWidget* SliderRow(QWidget* parent, QSlider* slider, const char* left, const char* right) {
  // Either label may be null and is then left out. Adding the slider to the layout makes the row
  // its parent, and stretch 1 gives it the width the labels leave.
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  if (left) h->addWidget(new QLabel(QString::fromUtf8(left), row));
  h->addWidget(slider, 1);
  if (right) h->addWidget(new QLabel(QString::fromUtf8(right), row));
  return row;
}

// Writes out only when the whole text parses. An empty or half-typed field returns false and
// leaves the pane's last good number in place.
bool ToInt(QLineEdit* e, int& out) {
  bool ok = false;
  const int v = e->text().toInt(&ok);
  if (ok) out = v;
  return ok;
}
// The same rule as ToInt. QString::toFloat reads in the C locale, so "1.5" parses, while "1,5"
// fails and leaves out unchanged.
bool ToFloat(QLineEdit* e, float& out) {
  bool ok = false;
  const float v = e->text().toFloat(&ok);
  if (ok) out = v;
  return ok;
}

}  // namespace

// ---- Project type ----

CWizardPaneDlg_Algorithms::CWizardPaneDlg_Algorithms(CWizardPane_Algorithms& pane, QWidget* parent)
    : CWizardPaneDlg(parent), m_pane(pane), m_list(new QListWidget(this)), m_info(new QPlainTextEdit(this)) {
  auto* v = new QVBoxLayout(this);
  v->addWidget(m_list, 1);
  v->addWidget(m_info);
  m_info->setReadOnly(true);
  ArrangeCtrls();
  for (const auto& [caption, info] : CWizardPane_Algorithms::GetAlgorithms()) m_list->addItem(Q(caption));
  // A pane without a selection reports a negative number, and the window then opens on row 0. The
  // handler is connected further down, so this first selection does not write to the pane.
  m_list->setCurrentRow(m_pane.GetSelected() >= 0 ? m_pane.GetSelected() : 0);
  UpdateInfo();
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    UpdateInfo();
    // A list without a current row reports -1, which must not reach the pane as a choice.
    if (row >= 0) m_pane.SetAlgorithm(row);
  });
}

// The pane gives the height in dialog units, and DluY converts it for this window. The list has
// the layout's stretch, so it absorbs whatever the fixed box does not use.
void CWizardPaneDlg_Algorithms::ArrangeCtrls() {
  // The list takes what the description box leaves.
  m_info->setFixedHeight(DluY(this, m_pane.GetInfoHeightDlu()));
}

void CWizardPaneDlg_Algorithms::UpdateInfo() {
  m_info->setPlainText(Q(CWizardPane_Algorithms::GetInfoText(m_list->currentRow())).replace("\r\n", "\n"));
}

// Saving needs no work, since each row change has already gone to the pane. Loading moves the list
// only when the pane has a selection and it differs from the current row.
void CWizardPaneDlg_Algorithms::Exchange(bool save) {
  if (!save && m_list->currentRow() != m_pane.GetSelected() && m_pane.GetSelected() >= 0) {
    // Without the block, setCurrentRow would run the row handler and send the pane its own
    // selection again. The block also stops that handler's text update, so UpdateInfo is called by
    // hand.
    QSignalBlocker block(m_list);
    m_list->setCurrentRow(m_pane.GetSelected());
    UpdateInfo();
  }
}

// ---- Heightfield size ----

CWizardPaneDlg_HF::CWizardPaneDlg_HF(CWizardPane_HF& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_form(CWizardPane_HF::Fields()),
      m_width(new QLineEdit(this)),
      m_height(new QLineEdit(this)),
      m_scale(new QLineEdit(this)),
      m_widthSlider(NewSlider(this, 0, 6, 1)),
      m_heightSlider(NewSlider(this, 0, 6, 1)),
      m_scaleSlider(NewSlider(this, 0, 12, 3)),
      m_mosaic(new QCheckBox(QStringLiteral("Split map into tiles (mosaic map)"), this)),
      m_wrap(new QCheckBox(QStringLiteral("Edge wrapping"), this)),
      m_tile(nullptr),
      m_min(new QLabel(this)),
      m_max(new QLabel(this)),
      m_layout(new QLabel(this)),
      m_world(new QLabel(this)) {
  // The spin box hands its arrow steps to this callback as a delta, and the pane decides the next
  // size. The form is read first because Refresh rewrites every row, and then shows the size the
  // pane settled on.
  m_tile = new CPowerOfTwoSpin(this, [this](int delta) {
    Exchange(true);
    m_pane.StepTileSize(delta);
    Refresh();
  });
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Width"), this), 0, 0);
  grid->addWidget(m_width, 0, 1);
  grid->addWidget(m_widthSlider, 0, 2, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Height"), this), 1, 0);
  grid->addWidget(m_height, 1, 1);
  grid->addWidget(m_heightSlider, 1, 2, 1, 2);
  grid->addWidget(m_min, 2, 2);
  grid->addWidget(m_max, 2, 3, Qt::AlignRight);
  grid->addWidget(new QLabel(QStringLiteral("Horiz. scale (m)"), this), 3, 0);
  grid->addWidget(m_scale, 3, 1);
  grid->addWidget(m_scaleSlider, 3, 2, 1, 2);
  grid->addWidget(m_mosaic, 4, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Tile size"), this), 5, 0);
  grid->addWidget(m_tile, 5, 1);
  grid->addWidget(m_layout, 5, 2, 1, 2);
  grid->addWidget(m_wrap, 6, 0, 1, 4);
  grid->addWidget(m_world, 7, 0, 1, 4);
  grid->setRowStretch(8, 1);
  grid->setColumnStretch(2, 1);
  // The upper bound of 1 << 30 is 1073741824, which still fits an int, so an accepted number
  // cannot overflow. Each validator is a child of its edit and is deleted with it.
  for (QLineEdit* e : {m_width, m_height}) e->setValidator(new QIntValidator(0, 1 << 30, e));
  // Each row name ties a pane field to one widget, and Pull and Push go through these pairs. The
  // three sliders are not bound: they are other views of the same width, height and scale, and are
  // set separately.
  m_form.BindKeys(EFieldKey::Preset, {{"HF.nx", m_width},
                                      {"HF.ny", m_height},
                                      {"HorizScale", m_scale},
                                      {"TileSize", m_tile},
                                      {"MosaicFlag", m_mosaic},
                                      {"WrapFlag", m_wrap}});

  // The sliders hold a step number, not a size, and the pane translates between the two. They act
  // on release, so a drag changes the pane once, at its end. No read of the form is needed before
  // it, because every edit, tick and tile change here has already been pulled.
  auto sizeSlider = [this](QSlider* slider, bool width) {
    connect(slider, &QSlider::sliderReleased, this, [this, slider, width] {
      const int size = m_pane.SizeOfStep(slider->value());
      if (width)
        m_pane.SetWidth(size);
      else
        m_pane.SetHeight(size);
      Refresh();
    });
  };
  sizeSlider(m_widthSlider, true);
  sizeSlider(m_heightSlider, false);
  // The scale edit still shows the old value when the slider is released. Reading the form first
  // and setting the scale second lets the slider win; in the other order the old text would
  // overwrite it.
  connect(m_scaleSlider, &QSlider::sliderReleased, this, [this] {
    Exchange(true);
    m_pane.SetHorizScale(CWizardPane_HF::ScaleOfSliderPos(m_scaleSlider->value()));
    Refresh();
  });
  // Only the sliders and the derived texts follow typing. A full Refresh would push the rows and
  // rewrite the field under the user's cursor. textEdited fires for user input only, so setText
  // from a push does not come back here.
  for (QLineEdit* e : {m_width, m_height, m_scale})
    connect(e, &QLineEdit::textEdited, this, [this] {
      Exchange(true);
      m_pushing = true;
      m_widthSlider->setValue(m_pane.StepOfSize(m_pane.Width()));
      m_heightSlider->setValue(m_pane.StepOfSize(m_pane.Height()));
      m_scaleSlider->setValue(CWizardPane_HF::ScaleSliderPos(m_pane.HorizScale()));
      m_pushing = false;
      Texts();
    });
  // valueChanged also fires when the program sets the spin box. Pulling in the middle of a push
  // would copy rows that still show old values back into the pane, so the flag stops it.
  connect(m_tile, &QSpinBox::valueChanged, this, [this](int) {
    if (m_pushing) return;
    Exchange(true);
    Texts();
  });
  // The tile size can be edited only for a mosaic, so a click here has to refresh the enabled
  // states as well as the value.
  connect(m_mosaic, &QCheckBox::clicked, this, [this] {
    Exchange(true);
    Refresh();
  });
  connect(m_wrap, &QCheckBox::clicked, this, [this] { Exchange(true); });
}

void CWizardPaneDlg_HF::Exchange(bool save) {
  if (save)
    m_form.Pull(m_pane);
  else
    Refresh();
}

// The rows, then what follows from them: the tile size only for a mosaic,
// the sliders' ranges and steps, the texts.
void CWizardPaneDlg_HF::Refresh() {
  m_pushing = true;
  m_form.Push(m_pane);
  m_tile->setReadOnly(!m_pane.Mosaic());
  m_tile->setEnabled(m_pane.Mosaic());
  m_wrap->setEnabled(m_pane.m_wrapAllowed);
  // The range must be set before the value, because a slider clamps to its current range. With the
  // range still at 0 to 6, a size at step 8 would be shown at 6.
  for (QSlider* s : {m_widthSlider, m_heightSlider}) s->setRange(0, m_pane.GetStepCount());
  m_widthSlider->setValue(m_pane.StepOfSize(m_pane.Width()));
  m_heightSlider->setValue(m_pane.StepOfSize(m_pane.Height()));
  m_scaleSlider->setValue(CWizardPane_HF::ScaleSliderPos(m_pane.HorizScale()));
  m_pushing = false;
  Texts();
}

// Writes only labels the user cannot edit, so it can run after each keystroke without disturbing
// the typed text. The pane must already hold the new values, as all four texts come from it.
void CWizardPaneDlg_HF::Texts() {
  m_min->setText(QString::number(m_pane.GetMinSize()));
  m_max->setText(QString::number(m_pane.GetMaxSize()));
  m_layout->setText(Q(m_pane.GetMosaicText()));
  m_world->setText(Q(m_pane.GetWorldSizeText()));
}

// ---- Design map size ----

CWizardPaneDlg_Design::CWizardPaneDlg_Design(CWizardPane_Design& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_form(CWizardPane_Design::Fields()),
      m_ratio(new QComboBox(this)),
      m_size(new QLabel(this)) {
  auto* form = new QFormLayout(this);
  // Filling the empty box moves its current index from -1 to 0. This happens before the handler is
  // connected, so the first ratio does not overwrite the one the pane already holds.
  m_ratio->addItems({"16", "32", "64", "128"});
  form->addRow(QStringLiteral("HF/DM ratio"), m_ratio);
  form->addRow(QStringLiteral("Design map size:"), m_size);
  // The row is matched by the item's text, so choosing the third entry stands for the ratio 64 and
  // not for index 2. The item texts must therefore stay plain numbers.
  m_form.BindKey(EFieldKey::Preset, "HF_in_DM", m_ratio, {.comboByText = true});
  connect(m_ratio, &QComboBox::currentIndexChanged, this, [this] {
    // Push selects the pane's ratio and so fires this signal too. Exchange sets the size text
    // itself after the push, so nothing is lost by returning.
    if (m_pushing) return;
    m_form.Pull(m_pane);
    m_size->setText(Q(m_pane.GetSizeText()));
  });
}

// The pane has to be pulled before its size text is asked for, and pushed before it is shown, so
// the label and the box agree in both directions.
void CWizardPaneDlg_Design::Exchange(bool save) {
  if (save) {
    m_form.Pull(m_pane);
    return;
  }
  m_pushing = true;
  m_form.Push(m_pane);
  m_size->setText(Q(m_pane.GetSizeText()));
  m_pushing = false;
}

// ---- Design map parameters ----

CWizardPaneDlg_Design2::CWizardPaneDlg_Design2(CWizardPane_Design2& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_form(CWizardPane_Design2::Fields()),
      m_seaLand(NewSlider(this, 0, 100, 10)),
      m_flatSteep(NewSlider(this, 0, 100, 10)),
      m_featureScale(NewSlider(this, 0, 100, 10)),
      m_strength(NewSlider(this, 0, 100, 10)),
      m_shape(NewSlider(this, 0, 100, 10)),
      m_cliffs(NewSlider(this, 0, 100, 10)),
      m_lakes(NewSlider(this, 0, 100, 10)),
      m_erosion(NewSlider(this, 0, 10, 1)),
      m_climate(new QComboBox(this)),
      m_info(new QPushButton(QStringLiteral("?"), this)) {
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("Average altitude:"), SliderRow(this, m_seaLand, "sea", "land"));
  form->addRow(QStringLiteral("Altitude range:"), SliderRow(this, m_flatSteep, "flat", "steep"));
  form->addRow(QStringLiteral("Scale of features:"), SliderRow(this, m_featureScale, "tiny", "vast"));
  form->addRow(QStringLiteral("Noise strength:"), SliderRow(this, m_strength, nullptr, nullptr));
  form->addRow(QStringLiteral("Noise shape:"), SliderRow(this, m_shape, "rolling", "fractal"));
  form->addRow(QStringLiteral("Cliffs and terraces:"), SliderRow(this, m_cliffs, nullptr, nullptr));
  form->addRow(QStringLiteral("Lakes:"), SliderRow(this, m_lakes, nullptr, nullptr));
  form->addRow(QStringLiteral("Erosion:"), SliderRow(this, m_erosion, "none", "strong"));
  auto* climateRow = new QHBoxLayout();
  climateRow->addWidget(m_climate, 1);
  climateRow->addWidget(m_info);
  m_info->setFixedWidth(30);
  m_info->setAutoDefault(false);
  form->addRow(QStringLiteral("Default climate:"), climateRow);
  const int count = CWizardPane_Design2::GetClimateCount();
  // The box is filled in the pane's own order, so its index serves as the climate number in
  // Exchange and in the notes lookup below. Sorting the items would break that.
  for (int i = 0; i < count; ++i) m_climate->addItem(Q(CWizardPane_Design2::GetClimateName(i)), i);
  // In derived mode these three values cannot be changed by the user. The mode is read once here,
  // so it has to be set in the pane before the window is built.
  for (QSlider* s : {m_seaLand, m_flatSteep, m_featureScale}) s->setEnabled(!m_pane.m_derivedMode);
  // The noise sliders and the climate are no rows: they have their own rules.
  m_form.BindKeys(EFieldKey::Preset, {{"SeaLand", m_seaLand},
                                      {"FlatSteep", m_flatSteep},
                                      {"FeatureScale", m_featureScale},
                                      {"Cliffs", m_cliffs},
                                      {"Lakes", m_lakes},
                                      {"Erosion", m_erosion}});
  // The button is enabled only when the application exists, the climate is found and its notes are
  // not empty.
  auto infoState = [this] {
    CVornApp* app = GetVornApp();
    CClimate* climate = nullptr;
    m_info->setEnabled(app && app->GetClimate(m_climate->currentIndex(), &climate) && climate &&
                       !climate->m_AuthorsNotes.empty());
  };
  connect(m_climate, &QComboBox::currentIndexChanged, this, infoState);
  // The climate is looked up again at each click and no pointer is kept between events, so a
  // choice changed since then is respected. If the lookup fails, the click does nothing.
  connect(m_info, &QPushButton::clicked, this, [this] {
    CVornApp* app = GetVornApp();
    CClimate* climate = nullptr;
    if (app && app->GetClimate(m_climate->currentIndex(), &climate) && climate) climate->ShowInfo();
  });
}

// Strength and shape are passed to the pane as a pair, because SetNoise and GetNoise convert both
// together. The climate travels as the combo box index. These three come after the bound rows in
// both directions.
void CWizardPaneDlg_Design2::Exchange(bool save) {
  if (save) {
    m_form.Pull(m_pane);
    m_pane.SetNoise(m_strength->value(), m_shape->value());
    m_pane.SetClimate(m_climate->currentIndex());
    return;
  }
  m_form.Push(m_pane);
  int s = 0, b = 0;
  m_pane.GetNoise(s, b);
  m_strength->setValue(s);
  m_shape->setValue(b);
  m_climate->setCurrentIndex(m_pane.Climate());
}

// ---- Fractal ----

CWizardPaneDlg_Fractal::CWizardPaneDlg_Fractal(CWizardPane_Fractal& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_form(CWizardPane_Fractal::Fields()),
      m_lmax(NewSlider(this, CWizardPane_Fractal::kMinLmax, CWizardPane_Fractal::kMaxLmax, 1)),
      m_maxAlt(new QLineEdit(this)),
      m_minAlt(new QLineEdit(this)),
      m_persistence(new QLineEdit(this)),
      m_scale(new QLineEdit(this)),
      m_wrap(new QCheckBox(QStringLiteral("Edge wrapping"), this)),
      m_size(new QLabel(this)) {
  auto* form = new QFormLayout(this);
  // The size text is the label of the slider's own row, so the slider has no fixed caption and the
  // text changes with each move.
  form->addRow(m_size, m_lmax);
  form->addRow(QStringLiteral("Max. alt. (m)"), m_maxAlt);
  form->addRow(QStringLiteral("Min. alt. (m)"), m_minAlt);
  auto* pRow = new QHBoxLayout();
  pRow->addWidget(m_persistence, 1);
  pRow->addWidget(new QLabel(QStringLiteral("( 0 < p < 1)"), this));
  form->addRow(QStringLiteral("Fractal persistence"), pRow);
  form->addRow(QStringLiteral("Horizontal scale. (m)"), m_scale);
  form->addRow(m_wrap);
  m_form.BindKeys(EFieldKey::Preset, {{"lmax", m_lmax},
                                      {"MinAlt", m_minAlt},
                                      {"MaxAlt", m_maxAlt},
                                      {"Persistence", m_persistence},
                                      {"HorizScale", m_scale},
                                      {"WrapFlag", m_wrap}});
  // valueChanged fires during a drag, so the size text follows the handle. The pull must come
  // first, since GetSizeText is answered from the pane.
  connect(m_lmax, &QSlider::valueChanged, this, [this](int) {
    Exchange(true);
    m_size->setText(Q(m_pane.GetSizeText()));
  });
}

void CWizardPaneDlg_Fractal::Exchange(bool save) {
  if (save) {
    m_form.Pull(m_pane);
    return;
  }
  // The size slider's move pulls the whole form: not while it is pushed.
  QSignalBlocker block(m_lmax);
  m_form.Push(m_pane);
  // The blocked handler would normally update this text when the slider moves, so a load has to
  // set it itself.
  m_size->setText(Q(m_pane.GetSizeText()));
}

// ---- Perlin ----

CWizardPaneDlg_Perlin::CWizardPaneDlg_Perlin(CWizardPane_Perlin& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_form(CWizardPane_Perlin::Fields()),
      m_scaleSlider(NewSlider(this, 1, 100, 10)),
      m_octaveSlider(NewSlider(this, 1, 10, 1)),
      m_scale(new QLineEdit(this)),
      m_octaves(new QLineEdit(this)),
      m_persistence(new QLineEdit(this)),
      m_mean(new QLineEdit(this)),
      m_range(new QLineEdit(this)) {
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Feature scale:"), this), 0, 0);
  grid->addWidget(m_scale, 0, 1);
  grid->addWidget(m_scaleSlider, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("nOctaves:"), this), 1, 0);
  grid->addWidget(m_octaves, 1, 1);
  grid->addWidget(m_octaveSlider, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Persistence:"), this), 2, 0);
  grid->addWidget(m_persistence, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Average alt:"), this), 3, 0);
  grid->addWidget(m_mean, 3, 1);
  grid->addWidget(new QLabel(QStringLiteral("Alt. range:"), this), 4, 0);
  grid->addWidget(m_range, 4, 1);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(5, 1);
  m_octaves->setValidator(new QIntValidator(0, 64, m_octaves));
  // The sliders follow the edits and step them: they are no rows.
  m_form.BindKeys(EFieldKey::Preset, {{"FeatureScale", m_scale},
                                      {"nOctaves", m_octaves},
                                      {"Persistence", m_persistence},
                                      {"MeanAlt", m_mean},
                                      {"AltRange", m_range}});
  // The order matters: the pull takes over typed values but also the old feature scale, which the
  // slider's value then replaces. The slider counts hundredths, so position 25 gives 0.25.
  // ApplyLimits runs before the reload, so the fields show the limited values.
  connect(m_scaleSlider, &QSlider::sliderReleased, this, [this] {
    Exchange(true);
    m_pane.SetFeatureScale(m_scaleSlider->value() / 100.f);
    m_pane.ApplyLimits();
    Exchange(false);
  });
  // Works like the scale slider: typed values are taken first, the slider's octave count replaces
  // the typed one, and the reload writes it into the edit.
  connect(m_octaveSlider, &QSlider::sliderReleased, this, [this] {
    Exchange(true);
    m_pane.SetOctaves(m_octaveSlider->value());
    Exchange(false);
  });
}

void CWizardPaneDlg_Perlin::Exchange(bool save) {
  if (save) {
    m_form.Pull(m_pane);
    return;
  }
  // Both ranges depend on the pane and are set before Sync moves the handles, since setValue
  // clamps to the range in force. The floor of 1 keeps the octave range valid when the pane allows
  // fewer.
  m_scaleSlider->setRange(m_pane.GetMinScaleSlider(), 100);
  m_octaveSlider->setRange(1, std::max(1, m_pane.GetMaxOctaves()));
  m_form.Push(m_pane);
  Sync();
}

// The cast cuts off the fraction, so a feature scale of 0.257 puts the handle at 25. The edit
// keeps the exact 0.257, and the pane takes the rounded 0.25 only if the slider itself is
// released.
void CWizardPaneDlg_Perlin::Sync() {
  m_scaleSlider->setValue(static_cast<int>(m_pane.FeatureScale() * 100));
  m_octaveSlider->setValue(m_pane.Octaves());
}

// ---- Calculation queue ----

CWizardPaneDlg_Automation::CWizardPaneDlg_Automation(CWizardPane_Automation&, QWidget* parent)
    : CWizardPaneDlg(parent) {}

// ---- Import ----

CWizardPaneDlg_Import::CWizardPaneDlg_Import(CWizardPane_Import& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_file(new QLineEdit(this)),
      m_browse(new QPushButton(QStringLiteral("Browse..."), this)) {
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("File name:"), this), 0, 0, 1, 2);
  grid->addWidget(m_file, 1, 0);
  grid->addWidget(m_browse, 1, 1);
  grid->setRowStretch(2, 1);
  // Push buttons in a dialog are auto-default, so without this Enter in the file field could open
  // the browser.
  m_browse->setAutoDefault(false);
  // textChanged fires for setText as well as for typing, unlike textEdited. The flag keeps a load
  // from sending the pane its own file name as if the user had entered it.
  connect(m_file, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!m_pushing) m_pane.SetFilename(text.toStdString());
  });
  connect(m_browse, &QPushButton::clicked, this, [this] { m_pane.Browse(); });
}

void CWizardPaneDlg_Import::Exchange(bool save) {
  // Every change of the text has already been forwarded to the pane, so there is nothing left to
  // save.
  if (save) return;
  m_pushing = true;
  m_file->setText(Q(m_pane.GetFilename()));
  m_pushing = false;
}

// ---- Image options ----

CWizardPaneDlg_ImportImageHF::CWizardPaneDlg_ImportImageHF(CWizardPane_ImportImageHF& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_format(new QLineEdit(this)),
      m_scale(new QLineEdit(this)),
      m_min(new QLineEdit(this)),
      m_max(new QLineEdit(this)),
      m_options(new QPushButton(QStringLiteral("Options..."), this)),
      m_wrap(new QCheckBox(QStringLiteral("Wrap edges"), this)),
      m_vscale(new QCheckBox(QStringLiteral("Specify new vertical range:"), this)) {
  m_format->setReadOnly(true);
  m_options->setAutoDefault(false);
  auto* grid = new QGridLayout(this);
  auto* note = new QLabel(QStringLiteral("This file format does not store all the heighfield information required by "
                                         "Vorn. Please input these values here."),
                          this);
  note->setWordWrap(true);
  grid->addWidget(note, 0, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("File format:"), this), 1, 0);
  grid->addWidget(m_format, 1, 1);
  grid->addWidget(m_options, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Horizontal scale:"), this), 2, 0);
  grid->addWidget(m_scale, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("(metres)"), this), 2, 2);
  grid->addWidget(m_wrap, 3, 0, 1, 3);
  grid->addWidget(m_vscale, 4, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Minimum alt:"), this), 5, 0);
  grid->addWidget(m_min, 5, 1);
  grid->addWidget(new QLabel(QStringLiteral("(metres)"), this), 5, 2);
  grid->addWidget(new QLabel(QStringLiteral("Maximum alt:"), this), 6, 0);
  grid->addWidget(m_max, 6, 1);
  grid->setRowStretch(7, 1);
  // While the box is off, both altitude fields show 0 instead of the pane's values. Ticking it
  // makes Exchange(true) read those zeros, so the pane's range is saved before and put back after.
  // With a pane range of 100 to 900, the pull would leave 0 to 0, and the restore brings back 100
  // to 900 for display.
  connect(m_vscale, &QCheckBox::clicked, this, [this](bool on) {
    const float min = m_pane.m_minAlt, max = m_pane.m_maxAlt;
    Exchange(true);
    if (on) {
      m_pane.m_minAlt = min;
      m_pane.m_maxAlt = max;
    }
    m_pane.UpdateData(false);
  });
  // The fields are reloaded only when the options call reports true; otherwise they stay as typed.
  connect(m_options, &QPushButton::clicked, this, [this] {
    if (m_pane.EditFormatOptions()) m_pane.UpdateData(false);
  });
}

// The altitudes are read only when a range is specified, because the fields otherwise hold a
// placeholder 0. A number that does not parse leaves the pane's value as it was.
void CWizardPaneDlg_ImportImageHF::Exchange(bool save) {
  if (save) {
    ToFloat(m_scale, m_pane.m_horizScale);
    m_pane.m_wrap = m_wrap->isChecked();
    m_pane.m_doVscale = m_vscale->isChecked();
    if (m_pane.m_doVscale) {
      ToFloat(m_min, m_pane.m_minAlt);
      ToFloat(m_max, m_pane.m_maxAlt);
    }
    return;
  }
  m_scale->setText(FormNumberText(m_pane.m_horizScale));
  m_wrap->setChecked(m_pane.m_wrap);
  m_vscale->setChecked(m_pane.m_doVscale);
  Refresh();
}

// Sets everything that depends on the format and on the range switch. No guard is needed: the
// check box handler listens to clicked, which setChecked does not fire.
void CWizardPaneDlg_ImportImageHF::Refresh() {
  m_format->setText(Q(m_pane.GetFormatName()));
  m_options->setEnabled(m_pane.HasFormatOptions());
  m_vscale->setEnabled(!m_pane.IsVerticalRangeLocked());
  const bool range = m_pane.m_doVscale;
  m_min->setEnabled(range);
  m_max->setEnabled(range);
  // The 0 is for display only. The pane keeps its real range, which returns when the box is ticked
  // again.
  m_min->setText(range ? FormNumberText(m_pane.m_minAlt) : QStringLiteral("0"));
  m_max->setText(range ? FormNumberText(m_pane.m_maxAlt) : QStringLiteral("0"));
}

// ---- Design map import ----

CWizardPaneDlg_ImportDM::CWizardPaneDlg_ImportDM(CWizardPane_ImportDM& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_factor(new QLineEdit(this)),
      m_factorSpin(nullptr),
      m_specify(new QCheckBox(QStringLiteral("Specify DM size:"), this)),
      m_dmWidth(new QLineEdit(this)),
      m_dmHeight(new QLineEdit(this)),
      m_ratio(new QComboBox(this)),
      m_mosaic(new QCheckBox(QStringLiteral("Split heightrfield into tiles (mosaic map)"), this)),
      m_tile(new QLineEdit(this)),
      m_tileSpin(nullptr),
      m_layout(new QLabel(this)),
      m_summary(new QLabel(this)) {
  // This spin box supplies only arrows; the number itself lives in m_factor next to it. The typed
  // values are read before the step, so an arrow press starts from what the user sees.
  m_factorSpin = new CPowerOfTwoSpin(this, [this](int delta) {
    Exchange(true);
    m_pane.StepFactor(delta);
    Refresh();
  });
  m_tileSpin = new CPowerOfTwoSpin(this, [this](int delta) {
    Exchange(true);
    m_pane.StepTileSize(delta);
    Refresh();
  });
  // The width of 20 pixels leaves room for the arrows alone, beside the edit that shows the value.
  for (CPowerOfTwoSpin* s : {m_factorSpin, m_tileSpin}) {
    s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    s->setFixedWidth(20);
  }
  m_ratio->addItems({"16", "32", "64", "128"});
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("File->DM down-sampling:"), this), 0, 0);
  grid->addWidget(m_factor, 0, 1);
  grid->addWidget(m_factorSpin, 0, 2);
  grid->addWidget(m_specify, 1, 0);
  auto* sizeRow = new QHBoxLayout();
  sizeRow->addWidget(m_dmWidth);
  sizeRow->addWidget(new QLabel(QStringLiteral("x"), this));
  sizeRow->addWidget(m_dmHeight);
  grid->addLayout(sizeRow, 1, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("DM->HF up-sampling:"), this), 2, 0);
  grid->addWidget(m_ratio, 2, 1);
  grid->addWidget(m_mosaic, 3, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Tile size"), this), 4, 0);
  grid->addWidget(m_tile, 4, 1);
  grid->addWidget(m_tileSpin, 4, 2);
  grid->addWidget(m_layout, 5, 1, 1, 2);
  grid->addWidget(m_summary, 6, 0, 1, 3);
  grid->setRowStretch(7, 1);
  for (QLineEdit* e : {m_factor, m_dmWidth, m_dmHeight, m_tile}) e->setValidator(new QIntValidator(0, 1 << 30, e));

  // The pane's flag is flipped and Refresh then sets the box from it, so the pane decides what is
  // shown. On switching to a given size, the fields open for editing with the size last held by
  // the pane.
  connect(m_specify, &QCheckBox::clicked, this, [this] {
    m_pane.m_sizeSpecified = !m_pane.m_sizeSpecified;
    Refresh();
  });
  connect(m_mosaic, &QCheckBox::clicked, this, [this] {
    Exchange(true);
    Refresh();
  });
  // Passes each keystroke that parses to the given setter. When the setter returns false, Refresh
  // puts the pane's values back into the fields; when it returns true, the text is left alone so
  // that the cursor stays put. The summary and the tile layout are renewed in either case.
  auto typed = [this](QLineEdit* edit, bool (CWizardPane_ImportDM::*set)(int)) {
    connect(edit, &QLineEdit::textEdited, this, [this, edit, set] {
      bool ok = false;
      const int v = edit->text().toInt(&ok);
      if (ok && !std::invoke(set, m_pane, v)) Refresh();
      m_summary->setText(Q(m_pane.GetSummaryText()).replace("\r\n", "\n"));
      m_layout->setText(Q(m_pane.GetMosaicText()));
    });
  };
  typed(m_dmWidth, &CWizardPane_ImportDM::SetDMWidth);
  typed(m_dmHeight, &CWizardPane_ImportDM::SetDMHeight);
  typed(m_tile, &CWizardPane_ImportDM::SetTileSize);
  // Waits for the end of editing, unlike the sizes above, because Refresh rewrites the factor
  // field and would interfere with a half-typed number.
  connect(m_factor, &QLineEdit::editingFinished, this, [this] {
    bool ok = false;
    const int v = m_factor->text().toInt(&ok);
    if (ok) m_pane.SetFactor(v);
    Refresh();
  });
  // Refresh selects the ratio and so fires this signal; the flag keeps that from starting a second
  // Refresh inside the first.
  connect(m_ratio, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_pushing) return;
    m_pane.m_ratio = CWizardPane_Design::RatioOfComboIndex(index);
    if (!m_pane.m_sizeSpecified) m_pane.SizeFromFactor();
    Refresh();
  });
}

void CWizardPaneDlg_ImportDM::Exchange(bool save) {
  if (save) {
    ToInt(m_factor, m_pane.m_factor);
    // Without a specified size, the width and height follow from the factor, and their read-only
    // fields are not read back.
    if (m_pane.m_sizeSpecified) {
      ToInt(m_dmWidth, m_pane.m_dmWidth);
      ToInt(m_dmHeight, m_pane.m_dmHeight);
    }
    ToInt(m_tile, m_pane.m_tileSize);
    m_pane.m_mosaic = m_mosaic->isChecked();
    m_pane.m_ratio = CWizardPane_Design::RatioOfComboIndex(m_ratio->currentIndex());
    return;
  }
  Refresh();
}

void CWizardPaneDlg_ImportDM::Refresh() {
  m_pushing = true;
  // Must run before the fields below are filled, so that they show a size that matches the current
  // factor and ratio.
  if (!m_pane.m_sizeSpecified) m_pane.SizeFromFactor();
  m_specify->setChecked(m_pane.m_sizeSpecified);
  m_dmWidth->setReadOnly(!m_pane.m_sizeSpecified);
  m_dmHeight->setReadOnly(!m_pane.m_sizeSpecified);
  // Factor and size are alternatives: whichever one the user does not control is read-only, and
  // the factor's arrows are disabled with it.
  m_factor->setReadOnly(m_pane.m_sizeSpecified);
  m_factorSpin->setEnabled(!m_pane.m_sizeSpecified);
  m_tile->setReadOnly(!m_pane.m_mosaic);
  m_tileSpin->setEnabled(m_pane.m_mosaic);
  m_factor->setText(QString::number(m_pane.m_factor));
  m_dmWidth->setText(QString::number(m_pane.m_dmWidth));
  m_dmHeight->setText(QString::number(m_pane.m_dmHeight));
  m_tile->setText(QString::number(m_pane.m_tileSize));
  m_mosaic->setChecked(m_pane.m_mosaic);
  m_ratio->setCurrentIndex(CWizardPane_Design::ComboIndexOfRatio(m_pane.m_ratio));
  m_layout->setText(Q(m_pane.GetMosaicText()));
  m_summary->setText(Q(m_pane.GetSummaryText()).replace("\r\n", "\n"));
  m_pushing = false;
}

// Each pane id is paired with the factory for its window. The pane type in a pair has to be the
// one the window's constructor takes, and a new window in this group needs its own entry here.
void RegisterWizardStartWindows() {
  RegisterWizardPaneDlg(kPaneAlgorithms, &MakePaneDlg<CWizardPaneDlg_Algorithms, CWizardPane_Algorithms>);
  RegisterWizardPaneDlg(kPaneHeightfield, &MakePaneDlg<CWizardPaneDlg_HF, CWizardPane_HF>);
  RegisterWizardPaneDlg(kPaneDesign, &MakePaneDlg<CWizardPaneDlg_Design, CWizardPane_Design>);
  RegisterWizardPaneDlg(kPaneDesignParams, &MakePaneDlg<CWizardPaneDlg_Design2, CWizardPane_Design2>);
  RegisterWizardPaneDlg(kPaneFractal, &MakePaneDlg<CWizardPaneDlg_Fractal, CWizardPane_Fractal>);
  RegisterWizardPaneDlg(kPanePerlin, &MakePaneDlg<CWizardPaneDlg_Perlin, CWizardPane_Perlin>);
  RegisterWizardPaneDlg(kPaneAutomation, &MakePaneDlg<CWizardPaneDlg_Automation, CWizardPane_Automation>);
  RegisterWizardPaneDlg(kPaneImport, &MakePaneDlg<CWizardPaneDlg_Import, CWizardPane_Import>);
  RegisterWizardPaneDlg(kPaneImportImageHF, &MakePaneDlg<CWizardPaneDlg_ImportImageHF, CWizardPane_ImportImageHF>);
  RegisterWizardPaneDlg(kPaneImportDM, &MakePaneDlg<CWizardPaneDlg_ImportDM, CWizardPane_ImportDM>);
}

}  // namespace vorn
