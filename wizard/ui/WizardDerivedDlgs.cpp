/*
 * Builds the Qt windows of the wizard panes for water, attributes, normals, light map, texture and
 * alpha layers, and registers them by pane id. Each window holds a reference to its pane, which
 * owns the values: Exchange(true) carries the widgets' state to the pane, Exchange(false) shows
 * the pane's state. Plain fields go through m_form by key; values without such a row are moved by
 * hand. Click handlers usually pull first, let the pane react, then show the result. Panes with a
 * resolution and tile size share CResTileBox.
 */
#include "wizard/ui/WizardDerivedDlgs.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/VornApp.h"
#include "core/StrFormat.h"
#include "core/WindowSettings.h"
#include "dialogs/ui/QtText.h"
#include "wizard/WizardDlg.h"

namespace vorn {

namespace {

QColor ToQ(ColourRGB c) { return QColor(c.r, c.g, c.b); }

QCheckBox* Check(QWidget* parent, const char* text) { return new QCheckBox(QString::fromUtf8(text), parent); }

// Without focus the tab key passes over these fields, which only display computed text.
QLineEdit* ReadOnly(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  return e;
}

}  // namespace

// Paints in layers: the filled box, the lines, the optional arc, and the sun's disc on top. Saving
// and restoring the painter lets two drawings follow each other without passing on pens or
// brushes.
void PaintSunDrawing(QPainter& p, const SSunDrawing& d) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRect(d.box.left, d.box.top, d.box.right - d.box.left, d.box.bottom - d.box.top), ToQ(d.fill));
  p.setPen(QPen(ToQ(d.pen), 1, Qt::SolidLine));
  for (const SSunDrawing::SLine& l : d.lines) p.drawLine(l.a.x, l.a.y, l.b.x, l.b.y);
  if (d.arc) {
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 45
    // degrees becomes 720. The 20-pixel square gives a radius of 10 around the centre.
    p.drawArc(QRect(d.arcCentre.x - 10, d.arcCentre.y - 10, 20, 20), 0, static_cast<int>(d.arcDegrees * 16));
  }
  p.setPen(QPen(ToQ(d.discPen), 1, Qt::SolidLine));
  p.setBrush(ToQ(d.discFill));
  p.drawEllipse(QRect(d.disc.x - 5, d.disc.y - 5, 10, 10));
  p.restore();
}

QImage PreviewImage(const SPreviewBuffer& b) {
  if (!b.IsInit()) return {};
  QImage image(b.width, b.height, QImage::Format_RGB32);
  for (int j = 0; j < b.height; ++j)
    for (int i = 0; i < b.width; ++i) {
      const ColourRGB& c = b.pixels[size_t(j) * b.width + i];
      image.setPixel(i, b.height - 1 - j, qRgb(c.r, c.g, c.b));
    }
  return image;
}

// ---- Resolution and tiling ----

CResTileBox::CResTileBox(QWidget* parent, CWizardPane& pane, SResTile& rt, const QString& hiResText,
                         const QString& ratioText, std::function<void(bool)> onHiRes)
    : QWidget(parent),
      m_pane(pane),
      m_rt(rt),
      m_onHiRes(std::move(onHiRes)),
      m_hiRes(new QCheckBox(hiResText, this)),
      m_ratio(nullptr),
      m_mosaic(new QCheckBox(QStringLiteral("Split map into tiles (mosaic map)"), this)),
      m_tile(nullptr),
      m_pixels(ReadOnly(this)),
      m_tiles(ReadOnly(this)) {
  // A step starts from what is typed at the moment, so the text is pulled first. A typed 5 steps
  // up to 8 or down to 4, and Push writes the result back.
  m_ratio = new CPowerOfTwoSpin(this, [this](int delta) {
    Pull();
    m_rt.StepRatio(delta);
    Push();
  });
  m_tile = new CPowerOfTwoSpin(this, [this](int delta) {
    Pull();
    m_rt.StepTile(delta);
    Push();
  });
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(m_hiRes, 0, 0, 1, 3);
  grid->addWidget(new QLabel(ratioText, this), 1, 0);
  grid->addWidget(m_ratio, 1, 1);
  grid->addWidget(m_pixels, 1, 2);
  grid->addWidget(m_mosaic, 2, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Tile size:"), this), 3, 0);
  grid->addWidget(m_tile, 3, 1);
  grid->addWidget(m_tiles, 3, 2);
  grid->setColumnStretch(2, 1);
  // The clicked signal comes from the user and not from setChecked, so Push can't set this off
  // again. A pane's own onHiRes handler replaces the default reaction, which is to return the
  // ratio to 1 when the check is cleared.
  connect(m_hiRes, &QCheckBox::clicked, this, [this](bool on) {
    Pull();
    if (m_onHiRes)
      m_onHiRes(on);
    else if (!on)
      m_rt.ratio = 1;
    Push();
  });
  connect(m_mosaic, &QCheckBox::clicked, this, [this] {
    Pull();
    Refresh();
  });
  for (QSpinBox* spin : {static_cast<QSpinBox*>(m_ratio), static_cast<QSpinBox*>(m_tile)})
    connect(spin, &QSpinBox::textChanged, this, [this] {
      // Push sets the ratio before the tile size. Without this guard the ratio's signal would pull
      // the old tile text over the new value still waiting in m_rt.
      if (m_pushing) return;
      Pull();
      Refresh();
    });
}

// Reads the typed text and turns anything that is no number into 0. SizeTexts then reports it as
// illegal while its check is set, and Refresh blocks Next.
void CResTileBox::Pull() {
  m_rt.hiRes = m_hiRes->isChecked();
  m_rt.mosaic = m_mosaic->isChecked();
  bool ok = false;
  m_rt.ratio = m_ratio->text().toInt(&ok);
  if (!ok) m_rt.ratio = 0;
  m_rt.tileSize = m_tile->text().toInt(&ok);
  if (!ok) m_rt.tileSize = 0;
}

// Refresh runs after the guard is lowered and works from m_rt, not from the widgets' text, so it
// needs no pull.
void CResTileBox::Push() {
  m_pushing = true;
  m_hiRes->setChecked(m_rt.hiRes);
  m_mosaic->setChecked(m_rt.mosaic);
  m_ratio->setValue(m_rt.ratio);
  m_tile->setValue(m_rt.tileSize);
  m_pushing = false;
  Refresh();
}

void CResTileBox::Refresh() {
  // The check must be both set and enabled: the texture window disables it when interpolation is
  // off, and the ratio has to follow.
  m_ratio->setEnabled(m_hiRes->isChecked() && m_hiRes->isEnabled());
  m_tile->setEnabled(m_mosaic->isChecked());
  std::string pixels, tiles;
  const bool valid = m_rt.SizeTexts(pixels, tiles);
  m_pixels->setText(Q(pixels));
  m_tiles->setText(Q(tiles));
  m_pane.EnableNext(valid);
}

// ---- Water flooding ----

CWizardPaneDlg_WaterFlood::CWizardPaneDlg_WaterFlood(CWizardPane_WaterFlood& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_clear(Check(this, "Clear existing WM")),
      m_plane(Check(this, "Flood water-plane")),
      m_sea(Check(this, "Auto-flood sea")),
      m_lakes(Check(this, "Auto-flood lakes")),
      m_table(Check(this, "Calculate water-table")),
      m_level(new QLineEdit(this)),
      m_type(new QComboBox(this)) {
  // The order matters: index 0 is sea (10) and index 1 is lake (30), both here and in Refresh.
  m_type->addItems({QStringLiteral("Sea"), QStringLiteral("Lake")});
  auto* grid = new QGridLayout(this);
  grid->addWidget(m_clear, 0, 0, 1, 2);
  grid->addWidget(m_plane, 1, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Water level (m):"), this), 2, 0);
  grid->addWidget(m_level, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Water type"), this), 3, 0);
  grid->addWidget(m_type, 3, 1);
  grid->addWidget(m_sea, 4, 0, 1, 2);
  grid->addWidget(m_lakes, 5, 0, 1, 2);
  grid->addWidget(m_table, 6, 0, 1, 2);
  grid->setRowStretch(7, 1);
  // The water type's combo lists no values (10 sea, 30 lake): it is set by hand.
  m_form.BindKeys(EFieldKey::Preset, {{"ClearFlag", m_clear},
                                      {"WplaneFlag", m_plane},
                                      {"WplaneLevel", m_level},
                                      {"SeaFlag", m_sea},
                                      {"LakesFlag", m_lakes},
                                      {"WtableFlag", m_table}});
  connect(m_plane, &QCheckBox::clicked, this, [this] {
    Exchange(true);
    Refresh();
  });
  // The flag is pulled before the pane adds or removes the water-table pane, so the pane's values
  // already match the click.
  connect(m_table, &QCheckBox::clicked, this, [this](bool on) {
    Exchange(true);
    m_pane.SetWaterTable(on);
  });
  connect(m_type, &QComboBox::currentIndexChanged, this, [this](int index) {
    // This signal also fires when Refresh sets the index. The guard keeps a display change out of
    // the pane: a type of 0 is shown as "Sea" without becoming 10.
    if (!m_pushing) m_pane.SetWplaneType(index == 1 ? 30 : 10);
  });
}

// Level and type are usable only while the water plane is checked. The pane decides about
// auto-flooding and clears its own flags; the two boxes are unchecked here so that the next pull
// doesn't bring the flags back.
void CWizardPaneDlg_WaterFlood::Refresh() {
  m_type->setEnabled(m_plane->isChecked());
  m_level->setEnabled(m_plane->isChecked());
  const bool autoFlood = m_pane.RefreshAutoFlood();
  m_sea->setEnabled(autoFlood);
  m_lakes->setEnabled(autoFlood);
  if (!autoFlood) {
    m_sea->setChecked(false);
    m_lakes->setChecked(false);
  }
  m_pushing = true;
  m_type->setCurrentIndex(m_pane.WplaneType() == 30 ? 1 : 0);
  m_pushing = false;
  update();
}

// The water type is missing from the pull because the combo's handler stores it as soon as it
// changes.
void CWizardPaneDlg_WaterFlood::Exchange(bool save) {
  if (save) {
    m_form.Pull(m_pane);
    return;
  }
  m_form.Push(m_pane);
  Refresh();
}

// ---- Water table ----

CWizardPaneDlg_WaterTable::CWizardPaneDlg_WaterTable(CWizardPane_WaterTable& pane, QWidget* parent)
    : CWizardPaneDlg(parent), m_pane(pane), m_tree(new QTreeWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_tree);
  m_tree->setHeaderHidden(true);
  // Double clicks edit a parameter here, so they must not fold the row as well.
  m_tree->setExpandsOnDoubleClick(false);
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    CVar* var = item ? static_cast<CVar*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
    // Only the label of the clicked row is rewritten, and only when EditVar reports a change; the
    // tree needn't be rebuilt.
    if (CWizardPane_WaterTable::EditVar(var)) item->setText(0, Q(CWizardPane_WaterTable::VarLabel(var)));
  });
}

// Adds a row for the variable and then, for a list, one for each child beneath it. A row keeps a
// bare pointer to the pane's variable, so the tree must be filled again whenever variables are
// removed or replaced. Null and typeless variables get no row.
void CWizardPaneDlg_WaterTable::AddVar(QTreeWidgetItem* parent, CVar* var) {
  if (!var || var->GetType() == VarID_none) return;
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
  item->setText(0, Q(CWizardPane_WaterTable::VarLabel(var)));
  item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(var)));
  if (var->IsType(VarID_varlist)) {
    for (CVar* child : *var->As<CVarList>()) AddVar(item, child);
    item->setExpanded(true);
  }
}

void CWizardPaneDlg_WaterTable::Exchange(bool save) {
  // Nothing to save: EditVar has already changed the pane's own variables.
  if (save) return;
  m_tree->clear();
  for (CVar* var : m_pane.Params()) AddVar(nullptr, var);
}

// ---- Attributes map ----

CWizardPaneDlg_AM::CWizardPaneDlg_AM(CWizardPane_AM& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_climate(new QComboBox(this)),
      m_box(new CResTileBox(this, pane, pane.ResTile(), QStringLiteral("Make high-res attributes map"),
                            QStringLiteral("AM/HF ratio:"))) {
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel(QStringLiteral("Default climate:"), this));
  row->addWidget(m_climate, 1);
  layout->addLayout(row);
  layout->addWidget(m_box);
  layout->addStretch(1);
  for (const std::string& name : CWizardPane_AM::GetClimateNames()) m_climate->addItem(Q(name));
}

void CWizardPaneDlg_AM::Exchange(bool save) {
  const auto names = CWizardPane_AM::GetClimateNames();
  if (save) {
    const int index = m_climate->currentIndex();
    // The combo was filled in the order of GetClimateNames, so its index serves as the index into
    // the names. With no entry selected (-1) the pane keeps its climate.
    if (index >= 0 && index < int(names.size())) m_pane.SetDefaultClimate(names[size_t(index)]);
    m_box->Pull();
    return;
  }
  m_climate->setEnabled(m_pane.RegClimate());
  // Names are compared without regard to case. A climate that isn't in the list shows the first
  // entry, and an empty list shows none.
  int select = 0;
  for (size_t i = 0; i < names.size(); ++i)
    if (QString::compare(Q(names[i]), Q(m_pane.DefaultClimate()), Qt::CaseInsensitive) == 0) select = int(i);
  m_climate->setCurrentIndex(names.empty() ? -1 : select);
  m_box->Push();
}

// ---- Normals ----

CWizardPaneDlg_TN::CWizardPaneDlg_TN(CWizardPane_Normals& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_bump(Check(this, "Apply bump mapping")),
      m_tangent(Check(this, "Generate tangent-space bump map")),
      m_box(new CResTileBox(this, pane, pane.ResTile(), QStringLiteral("Make high-res normals map"),
                            QStringLiteral("TN/HF ratio:"))) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_bump);
  layout->addWidget(m_tangent);
  layout->addWidget(m_box);
  layout->addStretch(1);
  m_form.BindKeys(EFieldKey::Preset, {{"BumpMapping", m_bump}, {"TangentFlag", m_tangent}});
  // The pane gets the current values before OnBumpClicked, then everything is shown again, since
  // its reaction may change other fields and the tangent box has to follow the bump box.
  connect(m_bump, &QCheckBox::clicked, this, [this](bool on) {
    Exchange(true);
    m_pane.OnBumpClicked(on);
    Exchange(false);
  });
  connect(m_tangent, &QCheckBox::clicked, this, [this] { Exchange(true); });
}

void CWizardPaneDlg_TN::Exchange(bool save) {
  if (save) {
    m_form.Pull(m_pane);
    m_box->Pull();
    return;
  }
  m_form.Push(m_pane);
  m_tangent->setEnabled(m_bump->isChecked());
  m_box->Push();
}

// ---- The sun ----

CWizardPaneDlg_LightMap::CWizardPaneDlg_LightMap(CWizardPane_LightMap& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_sun(new QPushButton(QStringLiteral("Sun"), this)),
      m_amb(new QPushButton(QStringLiteral("Ambient"), this)),
      m_spec(new QPushButton(QStringLiteral("Specular"), this)),
      m_azim(new QLineEdit(this)),
      m_elev(new QLineEdit(this)),
      m_bright(new QLineEdit(this)),
      m_ratio(new QLineEdit(this)) {
  // The pictures sit at the pane's boxes; the controls to their right.
  auto* position = new QGroupBox(QStringLiteral("Sun position"), this);
  // Leaves a 12-pixel margin on both sides of the two pictures. With the direction box starting at
  // 20 and the elevation box ending at 260, the frame starts at 8 and is 264 wide, ending at 272.
  position->setGeometry(pane.DirBox().left - 12, pane.DirBox().top - 30, pane.ElevBox().right - pane.DirBox().left + 24,
                        pane.DirBox().bottom - pane.DirBox().top + 80);
  // The frame is created after the two edit fields and would lie above them; lowering it puts it
  // behind its siblings.
  position->lower();
  auto* dirLabel = new QLabel(QStringLiteral("Direction"), this);
  auto* elevLabel = new QLabel(QStringLiteral("Elevation"), this);
  const int below = pane.DirBox().bottom + 6;
  dirLabel->move(pane.DirBox().left, below);
  m_azim->setGeometry(pane.DirBox().left, below + 18, pane.DirBox().right - pane.DirBox().left, 22);
  elevLabel->move(pane.ElevBox().left, below);
  m_elev->setGeometry(pane.ElevBox().left, below + 18, pane.ElevBox().right - pane.ElevBox().left, 22);
  auto* colours = new QGroupBox(QStringLiteral("Colours and intensity"), this);
  const int x0 = pane.ElevBox().right + 24;
  colours->setGeometry(x0, pane.DirBox().top - 30, 250, pane.DirBox().bottom - pane.DirBox().top + 80);
  auto* grid = new QGridLayout(colours);
  grid->addWidget(m_sun, 0, 0);
  grid->addWidget(m_amb, 0, 1);
  grid->addWidget(m_spec, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Brightness"), colours), 1, 0, 1, 2);
  grid->addWidget(m_bright, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Shadow density"), colours), 2, 0, 1, 2);
  grid->addWidget(m_ratio, 2, 2);
  // Otherwise Enter in an edit field could press a colour button and open its dialog.
  for (QPushButton* b : {m_sun, m_amb, m_spec}) b->setAutoDefault(false);
  // The colours are no widgets' values: the buttons pick them.
  m_form.BindKeys(EFieldKey::Preset,
                  {{"Azim", m_azim}, {"Elev", m_elev}, {"Brightness", m_bright}, {"SunAmbRatio", m_ratio}});
  using ELight = CWizardPane_LightMap::ELight;
  connect(m_sun, &QPushButton::clicked, this, [this] { PickColour(ELight::Sun); });
  connect(m_amb, &QPushButton::clicked, this, [this] { PickColour(ELight::Amb); });
  connect(m_spec, &QPushButton::clicked, this, [this] { PickColour(ELight::Spec); });
  // textEdited reports typing but not setText, so the texts written by Point and by the clamping
  // below don't come back as edits.
  connect(m_azim, &QLineEdit::textEdited, this, [this] {
    Exchange(true);
    update();
  });
  connect(m_elev, &QLineEdit::textEdited, this, [this] {
    Exchange(true);
    // The typed value is already in the pane; when ClampElevation reports a change, the field is
    // rewritten from the pane so that text and picture agree.
    if (m_pane.ClampElevation()) m_elev->setText(QString::number(double(m_pane.Elev())));
    update();
  });
  for (QLineEdit* e : {m_bright, m_ratio}) connect(e, &QLineEdit::textEdited, this, [this] { Exchange(true); });
}

// Paints each button in its light's present colour, so it must run after every change of a colour
// in the pane.
void CWizardPaneDlg_LightMap::ColourButtons() {
  auto style = [](QPushButton* b, ColourRGB c) {
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(%1,%2,%3); color: black; }")
                         .arg(c.r)
                         .arg(c.g)
                         .arg(c.b));
  };
  using ELight = CWizardPane_LightMap::ELight;
  style(m_sun, m_pane.Colour(ELight::Sun));
  style(m_amb, m_pane.Colour(ELight::Amb));
  style(m_spec, m_pane.Colour(ELight::Spec));
}

void CWizardPaneDlg_LightMap::PickColour(CWizardPane_LightMap::ELight which) {
  const QColor chosen =
      QColorDialog::getColor(ToQ(m_pane.Colour(which)), this, QString(), QColorDialog::DontUseNativeDialog);
  // A cancelled dialog returns an invalid colour, and the pane keeps the old one.
  if (!chosen.isValid()) return;
  m_pane.SetColour(which, {uint8_t(chosen.red()), uint8_t(chosen.green()), uint8_t(chosen.blue())});
  ColourButtons();
  update();
}

// The colours take no part in the pull, because PickColour has stored them in the pane already.
void CWizardPaneDlg_LightMap::Exchange(bool save) {
  if (save) {
    m_form.Pull(m_pane);
    return;
  }
  m_form.Push(m_pane);
  ColourButtons();
  update();
}

void CWizardPaneDlg_LightMap::paintEvent(QPaintEvent* event) {
  CWizardPaneDlg::paintEvent(event);
  QPainter painter(this);
  PaintSunDrawing(painter, m_pane.ElevationPicture());
  PaintSunDrawing(painter, m_pane.DirectionPicture());
}

// Hands the point to the pane, which works out the angles; 0 means there is nothing to show. Both
// fields are rewritten, as this window doesn't know which of the two pictures was hit.
void CWizardPaneDlg_LightMap::Point(const QPoint& p) {
  if (m_pane.OnMousePoint(p.x(), p.y()) == 0) return;
  m_azim->setText(QString::number(double(m_pane.Azim())));
  m_elev->setText(QString::number(double(m_pane.Elev())));
  update();
}

void CWizardPaneDlg_LightMap::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return CWizardPaneDlg::mousePressEvent(event);
  // Set for any left press, even one beside the pictures, so a drag may begin outside and take
  // effect once it reaches a picture.
  m_dragging = true;
  Point(event->position().toPoint());
}

void CWizardPaneDlg_LightMap::mouseMoveEvent(QMouseEvent* event) {
  if (m_dragging) Point(event->position().toPoint());
}

void CWizardPaneDlg_LightMap::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_dragging = false;
}

// ---- Light-map options ----

CWizardPaneDlg_LightMap2::CWizardPaneDlg_LightMap2(CWizardPane_LightMap2& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_shadow(Check(this, "Use shadow map")),
      m_recalc(Check(this, "(re-calculate shadows)")),
      m_spec(Check(this, "Specular lighting")),
      m_bump(Check(this, "Apply bump-mapping")),
      m_water(Check(this, "Water effects")),
      m_box(new CResTileBox(this, pane, pane.ResTile(), QStringLiteral("Make high-resolution light map"),
                            QStringLiteral("LM/HF ratio"))) {
  auto* grid = new QGridLayout(this);
  grid->addWidget(m_shadow, 0, 0);
  grid->addWidget(m_recalc, 0, 1);
  grid->addWidget(m_spec, 1, 0);
  grid->addWidget(m_bump, 1, 1);
  grid->addWidget(m_water, 2, 0);
  grid->addWidget(m_box, 3, 0, 1, 2);
  grid->setRowStretch(4, 1);
  m_form.BindKeys(EFieldKey::Preset, {{"ShadowFlag", m_shadow},
                                      {"RecalcShadowFlag", m_recalc},
                                      {"SpecularFlag", m_spec},
                                      {"BumpMapping", m_bump},
                                      {"UseWM", m_water}});
  // The pull comes first because IsRecalcVisible is asked of the pane, not of the check box.
  connect(m_shadow, &QCheckBox::clicked, this, [this] {
    Exchange(true);
    m_recalc->setVisible(m_pane.IsRecalcVisible());
  });
  // The pane must hold the new water flag before it places or removes the water-effects pane.
  connect(m_water, &QCheckBox::clicked, this, [this] {
    Exchange(true);
    m_pane.PlaceWaterPane();
  });
  for (QCheckBox* c : {m_recalc, m_spec, m_bump}) connect(c, &QCheckBox::clicked, this, [this] { Exchange(true); });
}

void CWizardPaneDlg_LightMap2::Exchange(bool save) {
  if (save) {
    m_form.Pull(m_pane);
    m_box->Pull();
    return;
  }
  m_form.Push(m_pane);
  // The high-resolution check shows whether the ratio is 2 or more.
  m_pane.ResTile().hiRes = m_pane.ResTile().ratio >= 2;
  // Follows the line that derives the check from the ratio, since Push shows what it finds: ratio
  // 1 leaves the box clear, ratio 4 sets it.
  m_box->Push();
  m_recalc->setVisible(m_pane.IsRecalcVisible());
}

// ---- Water effects ----

CWizardPaneDlg_LM_Water::CWizardPaneDlg_LM_Water(CWizardPane_LM_Water& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_fresnel(Check(this, "Transmission by Fresnel")),
      m_tx(new QLineEdit(this)) {
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Absorption half-depths"), this);
  auto* grid = new QGridLayout(group);
  const char* names[3] = {"Red", "Green", "Blue"};
  const char* scale[5] = {"1km", "100m", "10m", "1m", "10cm"};
  auto* scaleBox = new QVBoxLayout();
  for (const char* s : scale) {
    scaleBox->addWidget(new QLabel(QString::fromUtf8(s), group));
    scaleBox->addStretch(1);
  }
  grid->addLayout(scaleBox, 1, 0);
  // One column for each colour: name, slider and depth in metres. Ticks every 25 on a range of 0
  // to 100 make five marks, matching the five scale labels from 1km at the top to 10cm at the
  // bottom.
  for (int c = 0; c < 3; ++c) {
    grid->addWidget(new QLabel(QString::fromUtf8(names[c]), group), 0, c + 1, Qt::AlignHCenter);
    m_track[c] = new QSlider(Qt::Vertical, group);
    m_track[c]->setRange(0, 100);
    m_track[c]->setTickInterval(25);
    m_track[c]->setTickPosition(QSlider::TicksBothSides);
    grid->addWidget(m_track[c], 1, c + 1, Qt::AlignHCenter);
    m_edit[c] = new QLineEdit(group);
    m_edit[c]->setMaximumWidth(60);
    grid->addWidget(m_edit[c], 2, c + 1);
    // A released slider sets the depth through the pane, and the field shows the depth that came
    // out of it.
    connect(m_track[c], &QSlider::sliderReleased, this, [this, c] {
      m_pane.OnTrackReleased(c, m_track[c]->value());
      m_pushing = true;
      m_edit[c]->setText(Q(CWizardPane_LM_Water::DepthText(m_pane.Depth(c))));
      m_pushing = false;
    });
    connect(m_edit[c], &QLineEdit::textEdited, this, [this, c](const QString& text) {
      // The sliders follow accepted text, while the text itself is left alone so that typing isn't
      // disturbed.
      if (m_pane.OnDepthEdited(c, text.toStdString())) Positions();
    });
  }
  grid->addWidget(new QLabel(QStringLiteral("(m)"), group), 2, 4);
  layout->addWidget(group, 1);
  layout->addWidget(m_fresnel);
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel(QStringLiteral("Generic transmission coefficient:"), this));
  row->addWidget(m_tx);
  layout->addLayout(row);
  m_form.BindKeys(EFieldKey::Preset, {{"DoFresnel", m_fresnel}, {"DefaultTx", m_tx}});
}

// Setting a slider in code doesn't raise sliderReleased, so moving it to the nearest position
// leaves the exact depth in the pane as it is.
void CWizardPaneDlg_LM_Water::Positions() {
  for (int c = 0; c < 3; ++c) m_track[c]->setValue(CWizardPane_LM_Water::DepthToPos(m_pane.Depth(c)));
}

void CWizardPaneDlg_LM_Water::Exchange(bool save) {
  if (save) {
    // Depths are saved from the text rather than from the sliders, whose 101 positions would round
    // them.
    for (int c = 0; c < 3; ++c) m_pane.OnDepthEdited(c, m_edit[c]->text().toStdString());
    m_form.Pull(m_pane);
    return;
  }
  m_form.Push(m_pane);
  for (int c = 0; c < 3; ++c) m_edit[c]->setText(Q(CWizardPane_LM_Water::DepthText(m_pane.Depth(c))));
  Positions();
}

// ---- Texture ----

CWizardPaneDlg_Texture::CWizardPaneDlg_Texture(CWizardPane_Texture& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_lm(Check(this, "Use light map")),
      m_interp(Check(this, "Interpolate textures")),
      m_strata(Check(this, "Allow strata overlays")),
      m_aa(Check(this, "Anti-aliasing")),
      m_track(new QSlider(Qt::Horizontal, this)),
      m_aaText(ReadOnly(this)),
      m_box(new CResTileBox(this, pane, pane.ResTile(), QStringLiteral("Make high-resolution texture"),
                            QStringLiteral("TX/HF ratio"))) {
  // Seven positions; the pane translates between them and the anti-aliasing value through
  // OnAAReleased and AAPos.
  m_track->setRange(0, 6);
  m_track->setTickInterval(1);
  m_track->setTickPosition(QSlider::TicksBelow);
  m_aaText->setMaximumWidth(60);
  auto* grid = new QGridLayout(this);
  grid->addWidget(m_lm, 0, 0);
  grid->addWidget(m_interp, 0, 1);
  grid->addWidget(m_strata, 1, 0);
  grid->addWidget(m_aa, 2, 0);
  auto* row = new QHBoxLayout();
  row->addWidget(m_track, 1);
  row->addWidget(m_aaText);
  grid->addLayout(row, 2, 1);
  grid->addWidget(m_box, 3, 0, 1, 2);
  grid->setRowStretch(4, 1);
  m_form.BindKeys(EFieldKey::Preset, {{"UseLM", m_lm}, {"UseTX", m_interp}, {"UseStrata", m_strata}});
  connect(m_aa, &QCheckBox::clicked, this, [this](bool on) {
    Exchange(true);
    m_pane.OnAACheck(on);
    Exchange(false);
  });
  // No pull is needed before showing the pane again: the other controls store their values on
  // every change.
  connect(m_track, &QSlider::sliderReleased, this, [this] {
    m_pane.OnAAReleased(m_track->value());
    Exchange(false);
  });
  connect(m_interp, &QCheckBox::clicked, this, [this](bool on) {
    Exchange(true);
    m_pane.OnInterpClicked(on);
    Exchange(false);
  });
  for (QCheckBox* c : {m_lm, m_strata}) connect(c, &QCheckBox::clicked, this, [this] { Exchange(true); });
}

// The high-resolution check is enabled or disabled before m_box->Refresh, which reads that state
// to decide whether the ratio can be edited.
void CWizardPaneDlg_Texture::Refresh() {
  m_box->HiResCheck()->setEnabled(m_interp->isChecked());
  m_track->setEnabled(m_aa->isChecked());
  m_aaText->setEnabled(m_aa->isChecked());
  m_aaText->setText(Q(m_pane.AAText()));
  m_box->Refresh();
}

void CWizardPaneDlg_Texture::Exchange(bool save) {
  if (save) {
    m_form.Pull(m_pane);
    // Anti-aliasing has no row in m_form, so its check is handed over separately; the slider's
    // value was stored on release.
    m_pane.OnAACheck(m_aa->isChecked());
    m_box->Pull();
    return;
  }
  m_pushing = true;
  m_form.Push(m_pane);
  m_aa->setChecked(m_pane.AACheck());
  m_track->setValue(m_pane.AAPos());
  m_box->Push();
  m_pushing = false;
  Refresh();
}

// ---- Alpha layers ----

CWizardPaneDlg_TX_Alpha::CWizardPaneDlg_TX_Alpha(CWizardPane_TX_Alpha& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_list(new QTreeWidget(this)),
      m_tabs(new CMyTabCtrl(this)),
      m_poll(new QTimer(this)) {
  // The preview's rectangle, the column widths and the list's drop height start from built-in
  // values, which also serve when the pane has no wizard. The settings are read under the pane's
  // own key.
  int x0 = 273, y0 = 35, nx = 243, ny = 225;
  int widths[3] = {110, 60, 60};
  if (CWizardDlg* wizard = pane.m_wizard) {
    auto read = [&](const char* key, int& v) {
      // The call gets an int32_t that already holds the default, so a value it leaves untouched
      // stays at that default.
      int32_t value = v;
      wizard->GetWndSettingDPI(StrFormat("Panes.%s.%s", pane.m_settingsKey.c_str(), key).c_str(), VarID_int, &value,
                               false);
      v = value;
    };
    read("CustomDraw.scr_x0", x0);
    read("CustomDraw.scr_y0", y0);
    read("CustomDraw.scr_nx", nx);
    read("CustomDraw.scr_ny", ny);
    read("ComboDrop.ny", m_dropHeight);
    read("ColumnWidth.TexName", widths[0]);
    read("ColumnWidth.Coverage", widths[1]);
    read("ColumnWidth.AlphaID", widths[2]);
  }
  m_area = QRect(x0, y0, nx, ny);
  // The list ends level with the preview and 8 pixels before it: with the built-in numbers it is
  // 257 wide and reaches down to 260, which is 35 + 225.
  m_list->setGeometry(8, 8, x0 - 16, y0 + ny - 8);
  m_list->setRootIsDecorated(false);
  m_list->setColumnCount(3);
  m_list->setHeaderLabels({QStringLiteral("Material"), QStringLiteral("Coverage"), QStringLiteral("Alpha ID")});
  m_list->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  m_list->headerItem()->setTextAlignment(2, Qt::AlignCenter);
  for (int c = 0; c < 3; ++c) m_list->setColumnWidth(c, widths[c]);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setAllColumnsShowFocus(true);
  if (CVornApp* app = GetVornApp())
    if (const CStdFont* font = app->GetStdFont(); font && font->Native())
      m_list->setFont(*static_cast<const QFont*>(font->Native()));
  m_tabs->addTab(QStringLiteral("Texture image"));
  m_tabs->addTab(QStringLiteral("Coverage"));
  m_tabs->SetEraseBackground(false);
  m_tabs->setGeometry(x0, y0 - 26, nx, 26);
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
    if (index == m_tab || index < 0) return;
    m_tab = index;
    RedrawPreview();
  });
  connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) { OnClick(item, column); });
  connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // Keys move the current row: follow it once the key is handled.
    QTimer::singleShot(200, this, [this, item] {
      const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
      // Acts only if the row is still current after the delay. When an arrow key is held down, the
      // rows passed on the way fail this test, and the preview is drawn for the row where the
      // movement rests.
      if (row >= 0 && row != m_selected && m_list->currentItem() == item) SelectRow(row);
    });
  });
  m_poll->setInterval(200);
  // Asks the pane every 200 ms whether its data is ready and stops at the first yes.
  connect(m_poll, &QTimer::timeout, this, [this] {
    if (m_pane.Poll()) m_poll->stop();
  });
  m_combo.SetEndCallback([this](void*) { OnEndAlphaCombo(); }, this);
}

CWizardPaneDlg_TX_Alpha::~CWizardPaneDlg_TX_Alpha() {
  m_poll->stop();
  // The callback captures this window, so it is removed before the members and child widgets go.
  m_combo.SetEndCallback({}, nullptr);
}

void CWizardPaneDlg_TX_Alpha::Exchange(bool save) {
  if (save) return;
  // Rows can't be listed while the pane is waiting; the timer is started once and the filling is
  // left for a later exchange.
  if (m_pane.GetState() == CWizardPane_TX_Alpha::EState::Waiting) {
    if (!m_poll->isActive()) m_poll->start();
    return;
  }
  Fill();
}

void CWizardPaneDlg_TX_Alpha::Fill() {
  // Rebuilding the list loses the current row, so its number is kept. If it no longer fits, as
  // with row 5 of a list now 3 long, or nothing was selected, row 0 is taken.
  const int keep = m_selected;
  m_list->clear();
  for (const SAlphaRow& row : m_pane.Rows()) {
    auto* item = new QTreeWidgetItem(m_list, {Q(row.material), Q(row.coverage), Q(row.alphaId)});
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setTextAlignment(2, Qt::AlignCenter);
  }
  m_tabs->blockSignals(true);
  m_tabs->setCurrentIndex(m_tab);
  m_tabs->blockSignals(false);
  if (m_list->topLevelItemCount() > 0) SelectRow(keep >= 0 && keep < m_list->topLevelItemCount() ? keep : 0);
  update();
}

void CWizardPaneDlg_TX_Alpha::SelectRow(int row) {
  m_selected = row;
  m_list->setFocus();
  if (QTreeWidgetItem* item = row >= 0 ? m_list->topLevelItem(row) : nullptr) {
    // Blocked so that selecting a row in code doesn't start the delayed key handling.
    m_list->blockSignals(true);
    m_list->setCurrentItem(item);
    m_list->blockSignals(false);
  }
  RedrawPreview();
}

// Draws the selected row for the active tab into m_buffer and converts it for painting. During a
// transition m_pending is set as well, so that PaintBuffer draws it once more when the transition
// is over.
void CWizardPaneDlg_TX_Alpha::RedrawPreview() {
  m_pending = m_pane.m_inTransition;
  m_pane.Redraw(m_selected, m_tab, m_buffer);
  m_image = PreviewImage(m_buffer);
  update(m_area);
}

void CWizardPaneDlg_TX_Alpha::paintEvent(QPaintEvent* event) {
  CWizardPaneDlg::paintEvent(event);
  QPainter p(this);
  PaintBuffer(p);
}

void CWizardPaneDlg_TX_Alpha::PaintBuffer(QPainter& p) {
  p.fillRect(m_area, Qt::black);
  if (m_pane.m_inTransition) return;
  // A preview asked for during the pane's transition is drawn now.
  if (m_pending) {
    m_pending = false;
    m_pane.Redraw(m_selected, m_tab, m_buffer);
    m_image = PreviewImage(m_buffer);
  }
  if (m_image.isNull()) return;
  // Scales by the smaller ratio to keep the proportions and centres the result on black. An image
  // of 486 x 225 in an area of 243 x 225 gets scale 0.5 and is drawn 243 x 112, 56 pixels below
  // the area's top.
  const float s = std::min(float(m_area.width()) / m_image.width(), float(m_area.height()) / m_image.height());
  const int w = int(m_image.width() * s), h = int(m_image.height() * s);
  const QRect dest(m_area.left() + (m_area.width() - w) / 2, m_area.top() + (m_area.height() - h) / 2, w, h);
  p.drawImage(dest, m_image);
}

// The first click on a row only selects it. A click on the row already selected acts by column:
// the material shows the texture tab, the other two show the coverage tab, and the alpha ID also
// opens its combo. A click without a valid row clears the selection.
void CWizardPaneDlg_TX_Alpha::OnClick(QTreeWidgetItem* item, int column) {
  const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
  if (row < 0) {
    m_selected = -1;
    RedrawPreview();
    return;
  }
  if (row != m_selected) {
    SelectRow(row);
    return;
  }
  const int tab = column == 0 ? 0 : 1;
  if (tab != m_tab) {
    m_tab = tab;
    m_tabs->blockSignals(true);
    m_tabs->setCurrentIndex(tab);
    m_tabs->blockSignals(false);
    RedrawPreview();
  }
  if (column == 2) BeginAlphaCombo(row);
}

void CWizardPaneDlg_TX_Alpha::BeginAlphaCombo(int row) {
  // A combo still open is ended first, while m_edited names its own row; otherwise its choice
  // would be applied to the new one.
  if (m_combo.IsShown()) m_combo.EndCombo();
  m_combo.SetEndCallback([this](void*) { OnEndAlphaCombo(); }, this);
  m_combo.ClearItems();
  std::vector<std::string> items;
  int layer = 0;
  if (!m_pane.ComboFor(row, items, layer)) return;
  for (const std::string& item : items) m_combo.AddItem(item);
  m_edited = row;
  // Set before ShowAt, which takes the stored index over into the widget once the items are in.
  m_combo.SetCurSel(layer);
  QTreeWidgetItem* item = m_list->topLevelItem(row);
  const QRect cell = m_list->visualItemRect(item);
  const int left = m_list->columnViewportPosition(2), width = m_list->columnWidth(2);
  // The combo is a child of the viewport, so the cell's coordinates apply directly. It starts 4
  // pixels above the cell, but never above the viewport: a top of 20 gives 16, a top of 2 gives 0.
  m_combo.ShowAt(m_list->viewport(), left, cell.top() - 4 < 0 ? 0 : cell.top() - 4, width + 2, 22, m_dropHeight);
}

void CWizardPaneDlg_TX_Alpha::OnEndAlphaCombo() {
  // The row is taken and m_edited reset at once, so a further end notification finds -1 and does
  // nothing.
  const int row = m_edited;
  m_edited = -1;
  const int choice = m_combo.GetCurSel();
  if (row < 0 || choice < 0) return;
  const int newRow = m_pane.EndCombo(row, choice);
  // A negative row means there is nothing to refill; otherwise the selection follows the row the
  // pane returned.
  if (newRow < 0) return;
  // The list changes under the combo's notification: refill afterwards.
  QTimer::singleShot(0, this, [this, newRow] {
    m_selected = newRow;
    Fill();
  });
}

// ---- Alpha output ----

CWizardPaneDlg_TX_Alpha2::CWizardPaneDlg_TX_Alpha2(CWizardPane_TX_Alpha2& pane, QWidget* parent)
    : CWizardPaneDlg(parent),
      m_pane(pane),
      m_perImage(new QComboBox(this)),
      m_format(new QComboBox(this)),
      m_images(ReadOnly(this)),
      m_aaText(ReadOnly(this)),
      m_size(ReadOnly(this)),
      m_mosaicText(ReadOnly(this)),
      m_file(new QLineEdit(this)),
      m_track(new QSlider(Qt::Horizontal, this)),
      m_hiRes(Check(this, "Make high-res alpha maps")),
      m_mosaic(Check(this, "Split alpha images into tiles (mosaic maps)")),
      m_export(Check(this, "Export alpha maps now")),
      m_ratio(nullptr),
      m_tile(nullptr),
      m_browse(new QPushButton(QStringLiteral("Browse..."), this)) {
  // Typed but unsaved text is pulled before stepping, or Exchange(false) would overwrite it with
  // the pane's older values.
  m_ratio = new CPowerOfTwoSpin(this, [this](int delta) {
    Exchange(true);
    m_pane.StepRatio(delta);
    Exchange(false);
  });
  m_tile = new CPowerOfTwoSpin(this, [this](int delta) {
    Exchange(true);
    m_pane.StepTile(delta);
    Exchange(false);
  });
  // The entries stand for 1, 3 and 4 layers per image in this order; the handler below and Format
  // translate between index and count.
  m_perImage->addItems({QStringLiteral("1 (8-bit)"), QStringLiteral("3 (24-bit)"), QStringLiteral("4 (32-bit)")});
  m_track->setRange(0, 6);
  m_track->setTickInterval(1);
  m_track->setTickPosition(QSlider::TicksBelow);
  m_browse->setAutoDefault(false);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Layers per image:"), this), 0, 0);
  grid->addWidget(m_perImage, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Number of images:"), this), 0, 2);
  grid->addWidget(m_images, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Image file format:"), this), 1, 0);
  grid->addWidget(m_format, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Anti-alias cutoff:"), this), 2, 0);
  grid->addWidget(m_track, 2, 1, 1, 2);
  grid->addWidget(m_aaText, 2, 3);
  grid->addWidget(m_hiRes, 3, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Res. ratio:"), this), 4, 0);
  grid->addWidget(m_ratio, 4, 1);
  grid->addWidget(m_size, 4, 2, 1, 2);
  grid->addWidget(m_mosaic, 5, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Tile size:"), this), 6, 0);
  grid->addWidget(m_tile, 6, 1);
  grid->addWidget(m_mosaicText, 6, 2, 1, 2);
  grid->addWidget(m_export, 7, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Export file:"), this), 8, 0);
  grid->addWidget(m_file, 8, 1, 1, 2);
  grid->addWidget(m_browse, 8, 3);
  grid->setRowStretch(9, 1);
  m_form.BindKeys(EFieldKey::Preset, {{"MosaicFlag", m_mosaic}, {"HiResFlag", m_hiRes}, {"ExportFlag", m_export}});
  connect(m_perImage, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_pushing || index < 0) return;
    m_pane.SetPerImage(index == 0 ? 1 : (index == 1 ? 3 : 4));
    // The number of images is shown again and the file formats are listed afresh for the new layer
    // count.
    Format();
  });
  connect(m_format, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Format empties and refills this combo, which raises the signal too. Without the guard the
    // first format added would replace the extension kept in the pane.
    if (!m_pushing && index >= 0) m_pane.SetFileExt(m_format->itemText(index).toStdString());
  });
  connect(m_track, &QSlider::sliderReleased, this, [this] {
    m_pane.SetMaxRadiusAA(CWizardPane_Texture::PosToRadius(m_track->value()));
    m_aaText->setText(Q(m_pane.AAText()));
  });
  connect(m_hiRes, &QCheckBox::clicked, this, [this](bool on) {
    Exchange(true);
    m_pane.OnHiResClicked(on);
    Exchange(false);
  });
  for (QCheckBox* c : {m_mosaic, m_export})
    connect(c, &QCheckBox::clicked, this, [this] {
      Exchange(true);
      Format();
    });
  for (QSpinBox* s : {static_cast<QSpinBox*>(m_ratio), static_cast<QSpinBox*>(m_tile)})
    connect(s, &QSpinBox::textChanged, this, [this] {
      // Exchange(false) sets the tile size before the ratio; without the guard the tile's signal
      // would pull the old ratio text over the pane's new value.
      if (m_pushing) return;
      Exchange(true);
      m_size->setText(Q(m_pane.SizeText()));
      m_mosaicText->setText(Q(m_pane.MosaicText()));
    });
  connect(m_browse, &QPushButton::clicked, this, [this] {
    if (m_pane.Browse()) m_file->setText(Q(m_pane.FileName()));
  });
}

// Shows everything that depends on other choices: the formats, the image count, the size texts and
// which controls are enabled. It reads the pane and not the widgets, so changes must be stored
// there before the call.
void CWizardPaneDlg_TX_Alpha2::Format() {
  m_pushing = true;
  m_perImage->setCurrentIndex(m_pane.PerImage() == 4 ? 2 : (m_pane.PerImage() == 3 ? 1 : 0));
  m_format->clear();
  const auto items = m_pane.FormatItems();
  for (const std::string& ext : items) m_format->addItem(Q(ext));
  // Selects the pane's extension without regard to case. If it isn't among the formats, the combo
  // stays on its first entry.
  for (size_t i = 0; i < items.size(); ++i)
    if (QString::compare(Q(items[i]), Q(m_pane.FileExt()), Qt::CaseInsensitive) == 0) m_format->setCurrentIndex(int(i));
  m_pushing = false;
  m_images->setText(QString::number(m_pane.ImageCount()));
  m_tile->setEnabled(m_pane.Mosaic());
  m_ratio->setEnabled(m_pane.HiRes());
  m_hiRes->setChecked(m_pane.HiRes());
  m_file->setEnabled(m_pane.Export());
  m_browse->setEnabled(m_pane.Export());
  m_size->setText(Q(m_pane.SizeText()));
  m_mosaicText->setText(Q(m_pane.MosaicText()));
  update();
}

void CWizardPaneDlg_TX_Alpha2::Exchange(bool save) {
  if (save) {
    // The up-down boxes take their typed text, 0 when it is no number.
    m_pane.SetTileSize(m_tile->text().toInt());
    m_pane.SetFileName(m_file->text().toStdString());
    // With no format selected the pane's extension is left alone instead of being replaced by an
    // empty text.
    if (m_format->currentIndex() >= 0) m_pane.SetFileExt(m_format->currentText().toStdString());
    m_pane.SetRatio(m_ratio->text().toInt());
    m_form.Pull(m_pane);
    return;
  }
  m_pushing = true;
  m_tile->setValue(m_pane.TileSize());
  m_form.Push(m_pane);
  m_file->setText(Q(m_pane.FileName()));
  m_ratio->setValue(m_pane.Ratio());
  m_track->setValue(CWizardPane_Texture::RadiusToPos(m_pane.MaxRadiusAA()));
  m_aaText->setText(Q(m_pane.AAText()));
  m_pushing = false;
  // Runs last because it lowers m_pushing itself; called earlier, it would leave the remaining
  // assignments unguarded.
  Format();
}

// Connects each pane id with a factory for its window class and pane class, so it has to run
// before the wizard asks for one of these windows. A new pane window in this group needs its own
// row.
void RegisterDerivedPaneWindows() {
  RegisterWizardPaneDlg(kPaneWaterFlood, &MakePaneDlg<CWizardPaneDlg_WaterFlood, CWizardPane_WaterFlood>);
  RegisterWizardPaneDlg(kPaneWaterTable, &MakePaneDlg<CWizardPaneDlg_WaterTable, CWizardPane_WaterTable>);
  RegisterWizardPaneDlg(kPaneAM, &MakePaneDlg<CWizardPaneDlg_AM, CWizardPane_AM>);
  RegisterWizardPaneDlg(kPaneNormals, &MakePaneDlg<CWizardPaneDlg_TN, CWizardPane_Normals>);
  RegisterWizardPaneDlg(kPaneLightMap, &MakePaneDlg<CWizardPaneDlg_LightMap, CWizardPane_LightMap>);
  RegisterWizardPaneDlg(kPaneLightMap2, &MakePaneDlg<CWizardPaneDlg_LightMap2, CWizardPane_LightMap2>);
  RegisterWizardPaneDlg(kPaneLMWater, &MakePaneDlg<CWizardPaneDlg_LM_Water, CWizardPane_LM_Water>);
  RegisterWizardPaneDlg(kPaneTexture, &MakePaneDlg<CWizardPaneDlg_Texture, CWizardPane_Texture>);
  RegisterWizardPaneDlg(kPaneAlpha1, &MakePaneDlg<CWizardPaneDlg_TX_Alpha, CWizardPane_TX_Alpha>);
  RegisterWizardPaneDlg(kPaneAlpha2, &MakePaneDlg<CWizardPaneDlg_TX_Alpha2, CWizardPane_TX_Alpha2>);
}

}  // namespace vorn
