/*
 * Lets the user set what the map brushes paint, with one window for each brush mode over a common
 * base. Each window owns a core that holds the brush value; text entries are parsed at every
 * change, and only a valid one reaches the core, while an invalid one just changes its background.
 * In the other direction FillControls shows the core's state with signals blocked, so that filling
 * is not taken for typing. ShowTool ties this together: stored settings on the first show, then
 * the view's radius, then the window's own controls. Closing hides the window and puts the view in
 * its info mode.
 */
#include "view/ui/PaintTools_dlg.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "core/Report.h"
#include "core/Var.h"
#include "core/VecTypes.h"
#include "core/hostui/HostUi.h"
#include "dialogs/ui/SmallControls.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/ResourceLibrary.h"
#include "view/VornView.h"

namespace vorn {

namespace {

// The lowest byte is red: 0x000000FF gives QColor(255, 0, 0), and 0x00FF0000 gives blue. The top
// byte is ignored.
QColor ToQColor(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

}  // namespace

// Makes the radius entry but gives it no place: each derived constructor puts m_radius into its
// own grid. The entry stays empty until ShowTool fills it from the view.
CPaintToolWnd::CPaintToolWnd(int mode, const char* caption, QWidget* parent) : QDialog(parent, Qt::Tool), m_core(mode) {
  setWindowTitle(caption);
  m_radius = MakeEntry();
  connect(m_radius, &QPlainTextEdit::textChanged, this,
          [this] { MarkEntry(m_radius, m_core.OnRadiusText(m_radius->toPlainText().toStdString())); });
}

// Trims a multi-line text edit down to one visible line: no wrapping, no scroll bars and a height
// of one text line plus 10 pixels. Tab has to move the focus, as the edit would otherwise insert
// it as text.
CReadOnlyEdit* CPaintToolWnd::MakeEntry() {
  auto* edit = new CReadOnlyEdit(this);
  edit->setReadOnly(false);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setTabChangesFocus(true);
  edit->setFixedHeight(QFontMetrics(edit->font()).height() + 10);
  edit->setMinimumWidth(60);
  MarkEntry(edit, true);
  return edit;
}

// The colour is also kept as a property of the edit, which is where Background reads it. Set both
// together, or Background reports a colour that is not shown.
void CPaintToolWnd::MarkEntry(CReadOnlyEdit* edit, bool valid) {
  edit->SetBkColour(ToQColor(valid ? kEntryValid : kEntryInvalid));
  edit->setProperty("vornBk", uint(valid ? kEntryValid : kEntryInvalid));
}

uint32_t CPaintToolWnd::Background(const CReadOnlyEdit* edit) { return edit->property("vornBk").toUInt(); }

void CPaintToolWnd::SetText(CReadOnlyEdit* edit, const QString& text) { edit->setPlainText(text); }

void CPaintToolWnd::ShowTool() {
  show();
  raise();
  activateWindow();
  m_shown = true;
  CVornView* view = m_core.View();
  // The stored settings are applied once, and only when there is a view: a first show without one
  // leaves the flag set, so a later show tries again. This comes before the fills below, which
  // then show the applied values.
  if (m_firstShow && view) {
    m_core.ApplyStoredSettings();
    m_firstShow = false;
  }
  {
    // With the signal blocked the text handler neither passes the radius back to the core nor
    // colours the entry, so the entry is marked valid by hand. Without a view the radius shown is
    // 1.
    const QSignalBlocker block(m_radius);
    SetText(m_radius, QString::number(view ? view->GetBrushRadius() : 1));
    MarkEntry(m_radius, true);
  }
  FillControls();
}

void CPaintToolWnd::HideTool() {
  m_shown = false;
  hide();
}

// A hidden window ignores the new radius; nothing is lost, since ShowTool reads it from the view
// again.
void CPaintToolWnd::ShowRadius(int radius) {
  if (!m_shown) return;
  const QSignalBlocker block(m_radius);
  SetText(m_radius, QString::number(radius));
  MarkEntry(m_radius, true);
}

void CPaintToolWnd::reject() {
  HideTool();
  if (CVornView* view = m_core.View()) view->SetMouseMode(kMouseInfo);
}

// A press of the window's select button on its own surface makes its brush the view's mode again.
// The button is the left one unless a derived constructor sets another, as the byte brush does
// with the middle one.
void CPaintToolWnd::mousePressEvent(QMouseEvent* event) {
  QDialog::mousePressEvent(event);
  if (event->button() != m_selectButton) return;
  CVornView* view = m_core.View();
  if (!view) {
    ReportError(std::string(m_core.ClassName()) + "::OnLButtonUp error:\r\n - Pointer to view is NULL");
    return;
  }
  if (view->GetMouseMode() != m_core.Mode()) view->SetMouseMode(m_core.Mode());
}

// ---- 8-bit ----

CPaintTools_BYTE_dlg::CPaintTools_BYTE_dlg(QWidget* parent) : CPaintToolWnd(kMouseBrushByte, "Byte map brush", parent) {
  m_selectButton = Qt::MiddleButton;
  auto* grid = new QGridLayout(this);
  m_value = MakeEntry();
  auto* close = new QPushButton("Close", this);
  grid->addWidget(new QLabel("Radius:", this), 0, 0);
  grid->addWidget(m_radius, 0, 1);
  grid->addWidget(new QLabel("Value:", this), 1, 0);
  grid->addWidget(m_value, 1, 1);
  grid->addWidget(close, 2, 1, Qt::AlignRight);
  connect(close, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_value, &QPlainTextEdit::textChanged, this, [this] {
    int v = 0;
    const bool ok = ParseByteEntry(m_value->toPlainText().toStdString(), v);
    // An invalid entry is never painted: the last valid value stays.
    if (ok) m_core.value[0] = uint8_t(v);
    MarkEntry(m_value, ok);
  });
}

// The core holds only valid values, so the entry can be marked valid without parsing. This also
// replaces an invalid text left from before the window was hidden.
void CPaintTools_BYTE_dlg::FillControls() {
  const QSignalBlocker block(m_value);
  SetText(m_value, QString::number(m_core.value[0]));
  MarkEntry(m_value, true);
}

// ---- RGB ----

CPaintTools_RGB_dlg::CPaintTools_RGB_dlg(QWidget* parent) : CPaintToolWnd(kMouseBrushRgb, "RGB brush tool", parent) {
  // The brush starts as white. This has to come before FillControls at the end, which paints the
  // button with the core's colour.
  m_core.value[0] = m_core.value[1] = m_core.value[2] = 255;
  auto* grid = new QGridLayout(this);
  m_colour = new CClrButton(this);
  m_colour->setText("...");
  auto* close = new QPushButton("Close", this);
  grid->addWidget(new QLabel("Radius:", this), 0, 0);
  grid->addWidget(m_radius, 0, 1);
  grid->addWidget(new QLabel("Colour:", this), 1, 0);
  grid->addWidget(m_colour, 1, 1);
  grid->addWidget(close, 2, 1, Qt::AlignRight);
  connect(close, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_colour, &QPushButton::clicked, this, [this] { OnColour(); });
  FillControls();
}

void CPaintTools_RGB_dlg::FillControls() {
  const QColor face(m_core.value[0], m_core.value[1], m_core.value[2]);
  // The dots must stay readable on the chosen colour: white has lightness 255 and gets black text,
  // while pure blue lies at about half, not above 128, and gets white.
  m_colour->SetColours(face.lightness() > 128 ? Qt::black : Qt::white, face);
}

// Edits a temporary variable that starts with the present colour. If the editor returns false, the
// core and the button stay as they were.
void CPaintTools_RGB_dlg::OnColour() {
  CVar var;
  var.Create(VarID_colour, "Colour", nullptr);
  *var.As<ColourRGB>() = {m_core.value[0], m_core.value[1], m_core.value[2]};
  if (!CHostUiCall().Dialogs().VarUI_EditVar(&var, "Please select colour", nullptr)) return;
  const ColourRGB c = *var.As<ColourRGB>();
  m_core.value[0] = c.r, m_core.value[1] = c.g, m_core.value[2] = c.b;
  FillControls();
}

// ---- RGBA ----

CPaintTools_RGBA_dlg::CPaintTools_RGBA_dlg(QWidget* parent)
    : CPaintToolWnd(kMouseBrushRgba, "RGBA brush tool", parent) {
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Radius:", this), 0, 0);
  grid->addWidget(m_radius, 0, 1);
  static const char* const labels[] = {"Red:", "Green:", "Blue:", "Alpha:"};
  for (int i = 0; i < 4; ++i) {
    m_channels[i] = MakeEntry();
    grid->addWidget(new QLabel(labels[i], this), i + 1, 0);
    grid->addWidget(m_channels[i], i + 1, 1);
    // The text is read in the base that hexFlag selects at that moment. A valid channel is stored
    // at once, without waiting for the other three; i is captured by value, so each entry keeps
    // its own channel.
    connect(m_channels[i], &QPlainTextEdit::textChanged, this, [this, i] {
      uint8_t v = 0;
      const bool ok = ParseChannelEntry(m_channels[i]->toPlainText().toStdString(), m_core.hexFlag, v);
      if (ok) {
        m_core.value[i] = v;
        m_core.StoreRgba();
      }
      MarkEntry(m_channels[i], ok);
    });
  }
  m_hex = new QCheckBox("Hexadecimal", this);
  auto* close = new QPushButton("Close", this);
  grid->addWidget(m_hex, 5, 0, 1, 2);
  grid->addWidget(close, 6, 1, Qt::AlignRight);
  connect(close, &QPushButton::clicked, this, [this] { reject(); });
  // The flag must change before FillControls, which prints the same four values in the new base.
  // Any invalid text is replaced on the way, and ShowRadius does the same for the radius entry.
  connect(m_hex, &QCheckBox::toggled, this, [this](bool on) {
    m_core.hexFlag = on;
    m_core.StoreRgba();
    FillControls();
    if (CVornView* view = m_core.View()) ShowRadius(view->GetBrushRadius());
  });
}

void CPaintTools_RGBA_dlg::FillControls() {
  // Unblocked, a change of the box here would run its toggled handler, which stores the settings
  // and calls FillControls again.
  const QSignalBlocker blockHex(m_hex);
  m_hex->setChecked(m_core.hexFlag);
  for (int i = 0; i < 4; ++i) {
    const QSignalBlocker block(m_channels[i]);
    SetText(m_channels[i], QString::fromStdString(ChannelText(m_core.value[i], m_core.hexFlag)));
    MarkEntry(m_channels[i], true);
  }
}

// ---- Design map ----

CPaintTools_DM_dlg::CPaintTools_DM_dlg(QWidget* parent) : CPaintToolWnd(kMouseBrushDM, "Design map brush", parent) {
  auto* grid = new QGridLayout(this);
  // Counts the grid rows: the last addWidget of each row advances it, so a new row can be put in
  // between without renumbering.
  int row = 0;
  grid->addWidget(new QLabel("Brush size:", this), row, 0);
  grid->addWidget(m_radius, row, 1);
  m_shape = new QComboBox(this);
  m_shape->addItems({"Square", "Circular"});
  grid->addWidget(m_shape, row++, 2, 1, 2);

  m_altOn = new QCheckBox("Altitude (m)", this);
  m_altEdit = MakeEntry();
  m_altRel = new QCheckBox("relative", this);
  grid->addWidget(m_altOn, row, 0);
  grid->addWidget(m_altEdit, row, 1, 1, 2);
  grid->addWidget(m_altRel, row++, 3);

  static const char* const names[] = {"Peak rough.", "Frac. rough", "Terraces", "Erosion", "Lakes"};
  // k is the index into the core's on, rel and slider arrays as well as into the names above, so
  // their order must agree.
  for (int k = 0; k < SDMBrushSettings::kSliders; ++k) {
    m_on[k] = new QCheckBox(names[k], this);
    m_slider[k] = new QSlider(Qt::Horizontal, this);
    m_slider[k]->setTickPosition(QSlider::TicksBelow);
    m_rel[k] = new QCheckBox("rel.", this);
    grid->addWidget(m_on[k], row, 0);
    grid->addWidget(m_slider[k], row, 1, 1, 2);
    grid->addWidget(m_rel[k], row++, 3);
    SetSliderRange(k);
    connect(m_on[k], &QCheckBox::toggled, this, [this, k] { OnFieldCheck(k); });
    connect(m_rel[k], &QCheckBox::toggled, this, [this, k] { OnRelCheck(k); });
    // The slider of a field that is off springs back to 0, with the signal blocked so that the
    // correction does not come back here.
    connect(m_slider[k], &QSlider::valueChanged, this, [this, k](int v) {
      if (m_core.dm.on[k]) {
        m_core.dm.slider[k] = v;
      } else if (v != 0) {
        const QSignalBlocker block(m_slider[k]);
        m_slider[k]->setValue(0);
      }
    });
  }

  m_climateOn = new QCheckBox("Climate", this);
  m_climate = new QComboBox(this);
  auto* info = new QPushButton("?", this);
  info->setFixedWidth(28);
  grid->addWidget(m_climateOn, row, 0);
  grid->addWidget(m_climate, row, 1, 1, 2);
  grid->addWidget(info, row++, 3);

  m_specialOn = new QCheckBox("Spec. type", this);
  m_specType = new QComboBox(this);
  for (int i = 0; i < 6; ++i) m_specType->addItem(kSpecialTypeNames[i], i);
  m_specParam = new QComboBox(this);
  grid->addWidget(m_specialOn, row, 0);
  grid->addWidget(m_specType, row, 1);
  grid->addWidget(m_specParam, row++, 2, 1, 2);

  m_applyAll = new QPushButton("Apply to all", this);
  auto* close = new QPushButton("Close", this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_applyAll);
  buttons->addStretch();
  buttons->addWidget(close);
  grid->addLayout(buttons, row, 0, 1, 4);

  connect(close, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_applyAll, &QPushButton::clicked, this, [this] { m_core.OnApply(); });
  connect(m_altOn, &QCheckBox::toggled, this, [this] { OnAltitudeCheck(); });
  connect(m_altRel, &QCheckBox::toggled, this, [this](bool on) {
    // Relative has no meaning while the altitude is off, so the tick is taken back and the core is
    // left unchanged.
    if (on && !m_core.dm.altOn) {
      const QSignalBlocker block(m_altRel);
      m_altRel->setChecked(false);
      return;
    }
    m_core.dm.altRel = on;
  });
  connect(m_altEdit, &QPlainTextEdit::textChanged, this, [this] { OnAltitudeText(); });
  connect(m_shape, &QComboBox::currentIndexChanged, this, [this](int i) {
    m_core.dm.shape = i;
    if (CVornView* view = m_core.View()) view->RequestRepaint();
  });
  connect(m_climateOn, &QCheckBox::toggled, this, [this](bool on) { m_core.dm.climateOn = on; });
  // The core gets the climate's index in the library, not the combo row. The two differ when a
  // climate was skipped in filling: if climate 1 could not be fetched, row 1 carries index 2.
  connect(m_climate, &QComboBox::currentIndexChanged, this,
          [this](int i) { m_core.dm.climateApp = i < 0 ? -1 : m_climate->itemData(i).toInt(); });
  connect(info, &QPushButton::clicked, this, [this] {
    CResourceLibrary* lib = GetResourceLibrary();
    const int i = m_climate->currentIndex() < 0 ? -1 : m_climate->currentData().toInt();
    // The combo is filled only once, so the index it carries is checked against the library's
    // present count before use.
    if (!lib || i < 0 || i >= lib->GetClimateCount()) {
      ShowNotification("Whoops, invalid climate in list");
      return;
    }
    CClimate* c = nullptr;
    if (!lib->GetClimate(i, &c) || !c) {
      ShowNotification("Whoops, invalid climate handle");
      return;
    }
    c->ShowInfo();
  });
  connect(m_specialOn, &QCheckBox::toggled, this, [this](bool on) { m_core.dm.specialOn = on; });
  connect(m_specType, &QComboBox::currentIndexChanged, this, [this](int i) {
    m_core.dm.specialType = std::max(0, i);
    FillParamCombo();
  });
  connect(m_specParam, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) m_core.dm.specialParam = i;
  });
}

// Narrowing the range makes Qt clamp the slider's value, and an unblocked signal would write the
// clamped value to the core. Callers therefore set the slider from the core, or to 0, after this.
void CPaintTools_DM_dlg::SetSliderRange(int k) {
  int lo, hi, tick;
  SliderRange(k, m_core.dm.rel[k], lo, hi, tick);
  const QSignalBlocker block(m_slider[k]);
  m_slider[k]->setRange(lo, hi);
  m_slider[k]->setTickInterval(tick);
}

void CPaintTools_DM_dlg::FillParamCombo() {
  const std::vector<std::string> items = SpecialParamItems(m_core.dm.specialType);
  // The parameter is settled in the core before the combo is rebuilt. The signals are blocked
  // because the first item added becomes the current one and would overwrite the parameter with 0.
  m_core.dm.specialParam = KeepSpecialParam(m_core.dm.specialType, m_core.dm.specialParam, int(items.size()));
  const QSignalBlocker block(m_specParam);
  m_specParam->clear();
  for (const std::string& s : items) m_specParam->addItem(QString::fromStdString(s));
  // An empty list has count - 1 = -1, which leaves nothing selected.
  m_specParam->setCurrentIndex(std::min(m_core.dm.specialParam, m_specParam->count() - 1));
}

// Switching a field on only sets its flag, as an off field already rests at 0. Switching it off
// clears the value and the relative flag; that flag must be cleared before SetSliderRange, which
// chooses the range by it.
void CPaintTools_DM_dlg::OnFieldCheck(int k) {
  SDMBrushSettings& s = m_core.dm;
  s.on[k] = m_on[k]->isChecked();
  if (s.on[k]) return;
  s.slider[k] = 0;
  if (s.rel[k]) {
    s.rel[k] = false;
    const QSignalBlocker block(m_rel[k]);
    m_rel[k]->setChecked(false);
    SetSliderRange(k);
  }
  const QSignalBlocker block(m_slider[k]);
  m_slider[k]->setValue(0);
}

void CPaintTools_DM_dlg::OnRelCheck(int k) {
  SDMBrushSettings& s = m_core.dm;
  if (m_rel[k]->isChecked() && !s.on[k]) {
    const QSignalBlocker block(m_rel[k]);
    m_rel[k]->setChecked(false);
    return;
  }
  s.rel[k] = m_rel[k]->isChecked();
  // Absolute values are not negative: a relative -15 becomes 0, while 40 stays 40. The new range
  // is set next and the value last, because the old range could clamp it.
  if (!s.rel[k] && s.slider[k] < 0) s.slider[k] = 0;
  SetSliderRange(k);
  const QSignalBlocker block(m_slider[k]);
  m_slider[k]->setValue(s.slider[k]);
}

void CPaintTools_DM_dlg::OnAltitudeCheck() {
  SDMBrushSettings& s = m_core.dm;
  s.altOn = m_altOn->isChecked();
  m_altEdit->setReadOnly(!s.altOn);
  m_altEdit->EnableColours(s.altOn);
  if (s.altOn) {
    // Parses the text again so that the altitude and the entry's mark agree with what is shown.
    // Switching off keeps the altitude but drops the relative flag.
    OnAltitudeText();
  } else {
    s.altRel = false;
    const QSignalBlocker block(m_altRel);
    m_altRel->setChecked(false);
  }
}

void CPaintTools_DM_dlg::OnAltitudeText() {
  int v = m_core.dm.altitude;
  const bool ok = ParseAltitudeEntry(m_altEdit->toPlainText().toStdString(), v);
  // An invalid entry keeps the last valid altitude: it is never painted.
  if (ok) m_core.dm.altitude = v;
  MarkEntry(m_altEdit, ok);
}

// Runs once, even if no climate was found, because the flag is set first. With the combo's signal
// blocked, the first climate has to be written to the core by hand.
void CPaintTools_DM_dlg::PrepareClimateCombo() {
  // The climates of the application, item data their index there.
  m_climatesFilled = true;
  const QSignalBlocker block(m_climate);
  m_climate->clear();
  CResourceLibrary* lib = GetResourceLibrary();
  const int climates = lib ? lib->GetClimateCount() : 0;
  if (climates == 0) ReportError("CPaintTools_DM_dlg::PrepareClimateCombo error:\r\n - No climates in app list");
  for (int i = 0; i < climates; ++i) {
    CClimate* c = nullptr;
    if (lib->GetClimate(i, &c) && c) m_climate->addItem(QString::fromStdString(c->m_Name), i);
  }
  if (m_climate->count() > 0) m_climate->setCurrentIndex(0), m_core.dm.climateApp = m_climate->itemData(0).toInt();
}

void CPaintTools_DM_dlg::FillControls() {
  if (!m_climatesFilled) PrepareClimateCombo();
  if (auto* font = static_cast<QFont*>(CHostUiCall().Metrics().GetStdFontHandle("StdFont")))
    for (QComboBox* combo : {m_climate, m_specType, m_specParam}) combo->setFont(*font);
  const SDMBrushSettings& s = m_core.dm;
  {
    // Unblocked, ticking the altitude box would run OnAltitudeCheck, which parses the old text and
    // could overwrite the altitude before it is shown below.
    const QSignalBlocker b1(m_shape), b2(m_altOn), b3(m_altRel), b4(m_altEdit), b5(m_specType), b6(m_climateOn),
        b7(m_specialOn);
    m_shape->setCurrentIndex(s.shape);
    m_altOn->setChecked(s.altOn);
    m_altRel->setChecked(s.altRel);
    m_altEdit->setReadOnly(!s.altOn);
    m_altEdit->EnableColours(s.altOn);
    SetText(m_altEdit, QString::number(s.altitude));
    m_climateOn->setChecked(s.climateOn);
    m_specialOn->setChecked(s.specialOn);
    m_specType->setCurrentIndex(s.specialType);
  }
  for (int k = 0; k < SDMBrushSettings::kSliders; ++k) {
    const QSignalBlocker b1(m_on[k]), b2(m_rel[k]), b3(m_slider[k]);
    m_on[k]->setChecked(s.on[k]);
    m_rel[k]->setChecked(s.rel[k]);
    // The range depends on the relative flag and must be in place before the value, or a negative
    // relative value could be clamped.
    SetSliderRange(k);
    m_slider[k]->setValue(s.slider[k]);
  }
  // The type combo was set with its signal blocked, so the parameter list that depends on it is
  // rebuilt here.
  FillParamCombo();
}

}  // namespace vorn
