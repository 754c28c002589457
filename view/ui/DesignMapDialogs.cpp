/*
 * Lets the user edit a single design map pixel and choose or edit the schemes a design map is
 * displayed with, and opens these dialogs and the paint windows by name with sample contents. The
 * pixel dialog works on a value set loaded from the pixel by AttachPixel, and writes it back
 * through the same pointer only on OK. The scheme dialog keeps its state in m_model: each control
 * passes the user's action to the model, then RefreshLayer or FillSchemes reads the model back
 * into the controls. Signals are blocked during those refills where a handler would otherwise take
 * a program change for a user's choice.
 */
#include "view/ui/DesignMapDialogs.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QVBoxLayout>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"
#include "dialogs/ui/ResourceDlgUtil.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcBridges.h"
#include "project/resources/Climate.h"
#include "project/resources/ResourceLibrary.h"
#include "view/VornView.h"
#include "view/ui/PaintTools_dlg.h"

namespace vorn {

// ---- Pixel editor ----

CEditPixel_DM_dlg::CEditPixel_DM_dlg(QWidget* parent) : QDialog(parent) {
  // Only the controls and their wiring are built here. They hold no pixel until AttachPixel, which
  // has to run before exec.
  setWindowTitle("Edit design map pixel");
  auto* grid = new QGridLayout(this);
  int row = 0;
  m_alt = new QLineEdit(this);
  // The validator has no range of its own, so a number outside the label's limits can be typed;
  // accept() clamps it.
  m_alt->setValidator(new QIntValidator(m_alt));
  grid->addWidget(new QLabel("Altitude (m)", this), row, 0);
  grid->addWidget(m_alt, row, 1);
  grid->addWidget(new QLabel("(-32km -> 32km)", this), row++, 2);
  static const char* const labels[] = {"Peak strength", "Fractal strength", "Terraces / cliffs", "Lakes", "Erosion"};
  for (int i = 0; i < 5; ++i) {
    m_sliders[i] = new QSlider(Qt::Horizontal, this);
    // Erosion, the last slider, runs 0..10 with a tick per step. The others run 0..255, where a
    // tick every 26 gives about ten divisions.
    m_sliders[i]->setRange(0, i == 4 ? 10 : 255);
    m_sliders[i]->setTickInterval(i == 4 ? 1 : 26);
    m_sliders[i]->setTickPosition(QSlider::TicksBelow);
    grid->addWidget(new QLabel(labels[i], this), row, 0);
    grid->addWidget(m_sliders[i], row++, 1, 1, 2);
  }
  m_climate = new QComboBox(this);
  m_type = new QComboBox(this);
  for (int i = 0; i < 6; ++i) m_type->addItem(kSpecialTypeNames[i], i);
  m_param = new QComboBox(this);
  grid->addWidget(new QLabel("Climate", this), row, 0);
  grid->addWidget(m_climate, row++, 1, 1, 2);
  grid->addWidget(new QLabel("Spec. type", this), row, 0);
  grid->addWidget(m_type, row++, 1, 1, 2);
  grid->addWidget(new QLabel("Spec. param.", this), row, 0);
  grid->addWidget(m_param, row++, 1, 1, 2);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  grid->addWidget(box, row, 0, 1, 3);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The parameter choices are refilled after each change of type, so m_values must hold the new
  // type first. Qt reports -1 for no selection, which becomes type 0.
  connect(m_type, &QComboBox::currentIndexChanged, this, [this](int i) {
    m_values.specialType = std::max(0, i);
    FillParamCombo();
  });
  connect(m_param, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) m_values.specialParam = i;
  });
}

// Signals stay blocked because clear() would report index -1 and the first addItem index 0, and
// the handler would store that 0 over the remembered parameter. An empty list gives index -1,
// meaning no selection.
void CEditPixel_DM_dlg::FillParamCombo() {
  const std::vector<std::string> items = m_values.FillParam();
  const QSignalBlocker block(m_param);
  m_param->clear();
  for (const std::string& s : items) m_param->addItem(QString::fromStdString(s));
  m_param->setCurrentIndex(std::min(m_values.specialParam, m_param->count() - 1));
}

// The pixel is kept by pointer and written in accept(), so it must outlive the dialog's run. With
// a null pixel the value controls stay unfilled and accept() stores nothing.
void CEditPixel_DM_dlg::AttachPixel(DMpxl* pixel, CMapGroup* group) {
  m_pixel = pixel, m_group = group;
  if (auto* font = static_cast<QFont*>(CHostUiCall().Metrics().GetStdFontHandle("StdFont")))
    for (QComboBox* combo : {m_climate, m_type, m_param}) combo->setFont(*font);
  if (!pixel) return;
  m_values.AttachPixel(*pixel, group);
  m_alt->setText(QString::number(m_values.altitude));
  // The order is that of the slider labels, and accept() reads the sliders back in the same order.
  // A change to one of the three needs the other two changed as well.
  const int v[5] = {m_values.peak, m_values.frac, m_values.cliffs, m_values.lakes, m_values.erosion};
  for (int i = 0; i < 5; ++i) m_sliders[i]->setValue(v[i]);
  FillClimateCombo();
  // The parameter list is filled by the direct call below, not by the type signal: for type 0 the
  // index may not change, so no signal would come and the list would stay empty.
  const QSignalBlocker blockType(m_type);
  m_type->setCurrentIndex(std::clamp(m_values.specialType, 0, 5));
  FillParamCombo();
}

// Each row carries its library index as data, because climates that can't be fetched are skipped
// and rows then shift. If index 1 is missing, index 2 sits in row 1 but still carries 2. findData
// returns -1 for a climate not listed, which leaves nothing selected.
void CEditPixel_DM_dlg::FillClimateCombo() {
  const QSignalBlocker block(m_climate);
  m_climate->clear();
  if (!m_group || m_group->GetClimateCount() == 0) {
    ReportError("CEditPixel_DM_dlg::OnInitDialog error:\r\n - No climates in group");
    return;
  }
  CResourceLibrary* lib = GetResourceLibrary();
  if (!lib) return;
  for (int i = 0; i < lib->GetClimateCount(); ++i) {
    CClimate* c = nullptr;
    if (lib->GetClimate(i, &c) && c) m_climate->addItem(QString::fromStdString(c->m_Name), i);
  }
  m_climate->setCurrentIndex(m_climate->findData(m_values.climate));
}

// Moves the controls into m_values, stores them in the pixel, and closes last, so the caller finds
// the pixel updated when exec returns. An empty field or a lone minus sign fails the conversion;
// 40000 converts and is stored as 32000.
void CEditPixel_DM_dlg::accept() {
  bool ok = false;
  const qlonglong alt = m_alt->text().toLongLong(&ok);
  if (!ok) return;  // not an integer: the dialog stays open
  m_values.altitude = int(std::clamp<qlonglong>(alt, -32000, 32000));
  m_values.peak = m_sliders[0]->value(), m_values.frac = m_sliders[1]->value();
  m_values.cliffs = m_sliders[2]->value(), m_values.lakes = m_sliders[3]->value();
  m_values.erosion = m_sliders[4]->value();
  m_values.climate = m_climate->currentIndex() < 0 ? -1 : m_climate->currentData().toInt();
  if (m_pixel) m_values.StorePixel(*m_pixel, m_group);
  QDialog::accept();
}

// Returns true only when the pixel was written. The dialog edits the local copy p, so Cancel
// leaves the map untouched. A missing active map, a map of another type or an unreadable pixel
// ends the call before a dialog appears.
bool EditDesignMapPixel(QWidget* parent, CVornView& view, int x, int y) {
  CMapWrap* map = nullptr;
  const std::string name = view.GetActiveMapName();
  if (name.empty() || !GetMap(name, &map) || !map || !map->IsInitAs(MAPTYPE_DM)) return false;
  DMpxl p;
  if (!map->GetPixel(x, y, &p)) return false;
  CEditPixel_DM_dlg dlg(parent);
  dlg.AttachPixel(&p, GetMapGroup());
  if (dlg.exec() != QDialog::Accepted) return false;
  // The backup has to come before SetPixel, while the map still holds the old value. It covers
  // just the one pixel, as a 1 by 1 area.
  if (Vornundo_GetAutoBackupFlag())
    Vornundo_BackupMapArea(name, x, y, 1, 1, StrFormat("Edit %s pixel %d, %d", name.c_str(), x, y), 0,
                           StrFormat("view.RefreshMap \"%s\"", name.c_str()));
  if (!map->SetPixel(x, y, &p)) return false;
  // The modified flag and the redraw follow only a successful write.
  map->SetMapFlag(MAPFLAG_IsModified, true);
  view.RedrawBufferPixel(x, y);
  return true;
}

// ---- Scheme dialog ----

CDisplayOptions_DM_dlg::CDisplayOptions_DM_dlg(QWidget* parent) : QDialog(parent) {
  // Both layouts share these controls: m_editOnly collects the ones that SetEditLayout shows or
  // hides. The scheme data arrives later, in Prepare.
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  m_schemes = new QComboBox(this);
  m_schemes->setMinimumWidth(140);
  m_preview = new QPushButton("Preview", this);
  m_options = new QPushButton("< Options >", this);
  top->addWidget(m_schemes, 1);
  top->addWidget(m_preview);
  outer->addLayout(top);
  auto* schemeButtons = new QHBoxLayout;
  m_new = new QPushButton("New scheme", this);
  m_rename = new QPushButton("Rename", this);
  m_delete = new QPushButton("Delete", this);
  schemeButtons->addWidget(m_new);
  schemeButtons->addWidget(m_rename);
  schemeButtons->addWidget(m_delete);
  outer->addLayout(schemeButtons);

  auto* layers = new QLabel("Data layers", this);
  m_tree = new QTreeWidget(this);
  m_tree->setHeaderHidden(true);
  QTreeWidgetItem* parentItem = nullptr;
  for (int i = 0; i < kSchItemCount; ++i) {
    const SSchemeItem& it = kSchemeItems[i];
    // A child row goes under the latest non-child row, so the order of kSchemeItems defines the
    // tree. The table index is kept as item data, since SelectItem and Bold take that index and
    // not a tree position.
    auto* item = it.child && parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
    item->setText(0, it.label);
    item->setData(0, Qt::UserRole, i);
    if (!it.child) parentItem = item;
  }
  m_tree->expandAll();
  // Room for the whole tree without scrolling.
  m_tree->setMinimumHeight(m_tree->sizeHintForRow(0) * (kSchItemCount + 1) + 4);
  outer->addWidget(layers);
  outer->addWidget(m_tree, 1);

  auto* modeLabel = new QLabel("Layer colour overlay", this);
  m_mode = new QComboBox(this);
  outer->addWidget(modeLabel);
  outer->addWidget(m_mode);
  auto* colourLabel = new QLabel("Custom colour", this);
  outer->addWidget(colourLabel);
  auto* sliders = new QGridLayout;
  static const char* const channels[] = {"R", "G", "B"};
  for (int i = 0; i < 3; ++i) {
    m_rgb[i] = new QSlider(Qt::Horizontal, this);
    m_rgb[i]->setRange(0, 255);
    sliders->addWidget(new QLabel(channels[i], this), i, 0);
    sliders->addWidget(m_rgb[i], i, 1);
    m_editOnly << m_rgb[i];
    // The colour is applied once, when the handle is let go, and not at each step of the drag. The
    // setValue calls in RefreshLayer don't raise this signal.
    connect(m_rgb[i], &QSlider::sliderReleased, this, [this] {
      m_model.ApplyColour(m_rgb[0]->value(), m_rgb[1]->value(), m_rgb[2]->value());
      RefreshLayer();
    });
  }
  outer->addLayout(sliders);
  auto* checks = new QHBoxLayout;
  m_log = new QCheckBox("Log palette", this);
  m_text = new QCheckBox("Show text overlay", this);
  checks->addWidget(m_log);
  checks->addWidget(m_text);
  outer->addLayout(checks);
  auto* orderLabel = new QLabel("Layer order", this);
  m_combine = new QLineEdit(this);
  m_combine->setReadOnly(true);
  m_combine->setCursor(Qt::PointingHandCursor);
  // A line edit has no clicked signal, so the press is caught in eventFilter.
  m_combine->installEventFilter(this);
  auto* order = new QHBoxLayout;
  order->addWidget(orderLabel);
  order->addWidget(m_combine, 1);
  outer->addLayout(order);

  auto* bottom = new QHBoxLayout;
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  bottom->addWidget(m_options);
  bottom->addStretch();
  bottom->addWidget(box);
  outer->addLayout(bottom);

  m_editOnly << m_new << m_rename << m_delete << layers << m_tree << modeLabel << m_mode << colourLabel << m_log
             << m_text << orderLabel << m_combine;
  // This picks up the R, G and B labels, which have no variable of their own. The sliders get
  // listed a second time, which merely repeats the same setVisible call.
  for (int i = 0; i < sliders->count(); ++i)
    if (QWidget* w = sliders->itemAt(i)->widget()) m_editOnly << w;

  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_options, &QPushButton::clicked, this, [this] { SetEditLayout(!m_edit); });
  connect(m_preview, &QPushButton::clicked, this, [this] { m_model.Preview(); });
  connect(m_new, &QPushButton::clicked, this, [this] {
    m_model.NewScheme();
    FillSchemes();
  });
  connect(m_rename, &QPushButton::clicked, this, [this] {
    m_model.Rename();
    FillSchemes();
  });
  connect(m_delete, &QPushButton::clicked, this, [this] {
    m_model.Delete();
    FillSchemes();
  });
  connect(m_schemes, &QComboBox::currentIndexChanged, this, [this](int i) {
    m_model.SelectScheme(i);
    RefreshLayer();
  });
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item) return;
    m_model.SelectItem(item->data(0, Qt::UserRole).toInt());
    RefreshLayer();
  });
  // The activated signal comes only from the user, so refilling the list in RefreshLayer can't
  // choose a mode. The row is used as an index into Options(), so the rows must keep that order.
  connect(m_mode, &QComboBox::activated, this, [this](int i) {
    if (i >= 0 && i < int(m_model.Options().size())) m_model.ChooseMode(m_model.Options()[i].code);
    FillSchemes();
  });
  connect(m_log, &QCheckBox::clicked, this, [this](bool on) {
    m_model.ClickLog(on);
    RefreshLayer();
  });
  connect(m_text, &QCheckBox::clicked, this, [this](bool on) {
    m_model.ClickText(on);
    RefreshLayer();
  });
}

namespace {

// A mixed state wins over checked. Tristate is set anew each time; left on after a mixed layer, it
// would let a click on a plain layer step into the partial state.
void ShowCheckState(QCheckBox* box, const SCheckState& s) {
  const QSignalBlocker block(box);
  box->setTristate(s.mixed);
  box->setCheckState(s.mixed ? Qt::PartiallyChecked : s.checked ? Qt::Checked : Qt::Unchecked);
  box->setEnabled(s.active);
}

}  // namespace

void CDisplayOptions_DM_dlg::PrepareLogCheck() { ShowCheckState(m_log, m_model.LogCheck()); }

// Opens the model first, as the fills below read from it. Choosing the first tree item raises
// currentItemChanged, which selects that layer in the model. It ends in the small layout, so a
// caller who wants the edit layout must ask for it afterwards.
bool CDisplayOptions_DM_dlg::Prepare() {
  if (!m_model.Open()) return false;
  m_prepared = true;
  FillSchemes();
  if (QTreeWidgetItem* first = m_tree->topLevelItem(0)) m_tree->setCurrentItem(first);
  m_tree->setFocus();
  SetEditLayout(false);
  return true;
}

// Prepares the dialog unless the caller already did. If the model can't open, it is cancelled and
// the result is Rejected without a window being shown.
int CDisplayOptions_DM_dlg::exec() {
  if (!m_prepared && !Prepare()) {
    m_model.Cancel();
    return QDialog::Rejected;
  }
  return QDialog::exec();
}

// Unblocked, clear() and the first addItem would call SelectScheme with -1 and 0 and so change the
// model's current scheme during the refill.
void CDisplayOptions_DM_dlg::FillSchemes() {
  const QSignalBlocker block(m_schemes);
  m_schemes->clear();
  for (const CSchemeDM& s : m_model.Copies()) m_schemes->addItem(QString::fromStdString(s.m_Name));
  m_schemes->setCurrentIndex(m_model.CurrentIndex());
  RefreshLayer();
}

// Brings the controls in line with the model after a change. The scheme list is blocked because
// its handler calls SelectScheme and then this method again.
void CDisplayOptions_DM_dlg::RefreshLayer() {
  {
    const QSignalBlocker block(m_schemes);
    if (m_schemes->currentIndex() != m_model.CurrentIndex()) m_schemes->setCurrentIndex(m_model.CurrentIndex());
  }
  {
    const QSignalBlocker block(m_mode);
    m_mode->clear();
    for (const SModeOption& o : m_model.Options()) m_mode->addItem(QString::fromStdString(o.text), o.code);
    m_mode->setCurrentIndex(m_model.Options().empty() ? -1 : m_model.OptionIndex());
  }
  const int rgb[3] = {m_model.R(), m_model.G(), m_model.B()};
  for (int i = 0; i < 3; ++i) {
    const QSignalBlocker block(m_rgb[i]);
    m_rgb[i]->setValue(rgb[i]);
  }
  PrepareLogCheck();
  ShowCheckState(m_text, m_model.TextCheck());
  m_combine->setText(QString::fromStdString(m_model.ModeText()));
  // Layers that draw something are bold.
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
    QFont f = (*it)->font(0);
    f.setBold(m_model.Bold((*it)->data(0, Qt::UserRole).toInt()));
    (*it)->setFont(0, f);
  }
}

// Returning true swallows the press, so the read-only field takes neither focus nor a text cursor;
// focus goes to the tree instead. Other events take the normal path.
bool CDisplayOptions_DM_dlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_combine && event->type() == QEvent::MouseButtonPress) {
    m_tree->setFocus();
    m_model.ClickCombineMode();
    RefreshLayer();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CDisplayOptions_DM_dlg::SetEditLayout(bool edit) {
  m_edit = edit;
  setWindowTitle(edit ? "Edit schemes for design map" : "Select scheme for design map");
  m_options->setText(edit ? "> Options <" : "< Options >");
  for (QWidget* w : m_editOnly) w->setVisible(edit);
  const QPoint corner = pos();
  const int w = DlgSetting(edit ? "SchemeDM.Edit.cx" : "SchemeDM.Select.cx", edit ? 305 : 266);
  const int h = DlgSetting(edit ? "SchemeDM.Edit.cy" : "SchemeDM.Select.cy", edit ? 390 : 103);
  // The layout must be recalculated after the visibility changes, or minimumSizeHint would still
  // describe the previous set of controls. The larger value wins for each side: a setting of 266
  // by 103 with a minimum of 280 by 96 gives 280 by 103.
  layout()->activate();
  resize(std::max(w, minimumSizeHint().width()), std::max(h, minimumSizeHint().height()));
  move(corner);
}

void CDisplayOptions_DM_dlg::accept() {
  m_model.OK();
  QDialog::accept();
}

// Qt also comes here for Escape and the window's close button, so those cancel the model just as
// the Cancel button does.
void CDisplayOptions_DM_dlg::reject() {
  m_model.Cancel();
  QDialog::reject();
}

}  // namespace vorn

namespace vorn {

// Runs the named dialog modally. The result tells whether the name is known: it is true even if
// the scheme dialog can't be prepared, and false only for a name that matches nothing.
bool ShowBrushDialogForScreenshot(const std::string& name, QWidget* parent) {
  static const char* const tools[] = {"PaintDM", "PaintBYTE", "PaintRGB", "PaintRGBA"};
  // The position in the table is the tool number, so PaintRGB gives 2. A name that isn't found
  // gives 4 and falls through to the dialogs below.
  const int tool = int(std::find(std::begin(tools), std::end(tools), name) - std::begin(tools));
  if (tool < 4) {
    // A view of its own: the windows show its radius.
    auto view = std::make_shared<CVornView>();
    std::unique_ptr<CPaintToolWnd> dlg;
    switch (tool) {
      case 0: dlg = std::make_unique<CPaintTools_DM_dlg>(parent); break;
      case 1: dlg = std::make_unique<CPaintTools_BYTE_dlg>(parent); break;
      case 2: dlg = std::make_unique<CPaintTools_RGB_dlg>(parent); break;
      default: dlg = std::make_unique<CPaintTools_RGBA_dlg>(parent); break;
    }
    dlg->Core().Attach(GetMapGroup(), view.get());
    if (tool == 0) {
      SDMBrushSettings& s = dlg->Core().dm;
      s.altOn = true, s.altitude = 1250;
      s.on[0] = true, s.slider[0] = 180;
      s.on[3] = true, s.rel[3] = true, s.slider[3] = 3;
      s.specialType = 2, s.specialParam = 1;
    } else if (tool == 1) {
      dlg->Core().value[0] = 128;
    } else if (tool == 2) {
      dlg->Core().value[0] = 40, dlg->Core().value[1] = 160, dlg->Core().value[2] = 90;
    } else {
      const uint8_t rgba[4] = {255, 128, 0, 200};
      std::copy(rgba, rgba + 4, dlg->Core().value);
    }
    dlg->ShowTool();
    dlg->exec();
    // Detached while the local view still exists, since both it and the window end with this
    // block.
    dlg->Core().Attach(nullptr, nullptr);
    return true;
  }
  if (name == "EditPixelDM") {
    CMapGroup* group = GetMapGroup();
    // A group without climates would make FillClimateCombo report an error and leave its list
    // empty, so one is added first.
    if (group && group->GetClimateCount() == 0) group->AddClimate(0);
    // The sample pixel is local, so OK changes this copy and no map.
    DMpxl p{};
    p.Alt = 1840, p.Peak = 120, p.Frac = 60, p.Cliffs = 30, p.Erosion = 4, p.Lakes = 0;
    p.SpecialType = 3, p.SpecialParam = 1;
    CEditPixel_DM_dlg dlg(parent);
    dlg.AttachPixel(&p, group);
    dlg.exec();
    return true;
  }
  if (name == "SchemesDM") {
    auto view = std::make_shared<CVornView>();
    view->InitSchemeDM();
    CDisplayOptions_DM_dlg dlg(parent);
    dlg.AttachView(view.get());
    // Prepare is called here and not left to exec, because it switches to the small layout and
    // would undo the SetEditLayout(true) that follows.
    if (!dlg.Prepare()) return true;
    dlg.SetEditLayout(true);
    dlg.exec();
    return true;
  }
  return false;
}

}  // namespace vorn
