/*
 * Builds and runs the dialogs for the material list, for a single material and for one of its
 * texture layers. The list dialog passes its commands to m_model, redraws from it, and commits it
 * on OK. The two editors bind controls to fields through m_form: Push fills the controls, and Pull
 * reads them back and returns false when a value is refused. The material editor works on its own
 * copy, and the layer editor it opens writes into a layer of that copy. Both editors need their
 * attach call first, since OK does nothing without a target.
 */
#include "dialogs/ui/MaterialDlgs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/VornApp.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"
#include "dialogs/ui/ResourceDlgUtil.h"
#include "dialogs/ui/SmallControls.h"
#include "platform/MsgBox.h"
#include "project/resources/Material.h"
#include "project/resources/TexLayer.h"

namespace vorn {

namespace {

// The initial path of an image or file chooser: the full path of the
// current name, else the given fallback in the climates folder.
std::string ChooserStart(const std::string& name, const std::string& fallback) {
  // A name already in the edit wins over the fallback, so the chooser starts at the current file.
  if (!name.empty()) return ResourceFullPath(name);
  const std::string folder = ClimatesFolder();
  // Without a climates folder the start path stays empty; otherwise the fallback would end up
  // behind a bare "/" and point at the root.
  return folder.empty() ? std::string() : folder + "/" + fallback;
}

// The edit changes only when a file was chosen; a cancelled chooser leaves its text as it was. The
// chosen path goes through StoredResourcePath first, because the edit holds the stored form that
// ChooserStart expands again with ResourceFullPath.
void ChooseImageInto(QLineEdit* edit) {
  std::string chosen;
  if (CHostUiCall().Dialogs().ChooseFile(true, "", ChooserStart(S(edit->text()), "*.*"), MaterialImageFilter(), "",
                                         chosen))
    edit->setText(Q(StoredResourcePath(chosen)));
}

// An unreadable number keeps the dialog open with its notice.
const SFormOptions kNumber{.unreadable = "Please enter a number."};
const SFormOptions kInteger{.unreadable = "Please enter an integer."};

QLineEdit* NumberEdit(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setMaximumWidth(80);
  return e;
}

}  // namespace

// ---- CMaterialManager_dlg ----

CMaterialManager_dlg::CMaterialManager_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Material Manager"));
  const int cx = DlgSetting("MatManager.WndSize.cx", 300), cy = DlgSetting("MatManager.WndSize.cy", 300);
  const int minCx = DlgSetting("MatManager.WndMin.cx", 300), minCy = DlgSetting("MatManager.WndMin.cy", 300);
  m_margin = DlgSetting("MatManager.Margin", 10);
  m_padding = DlgSetting("MatManager.Padding", 8);
  m_buttonCx = DlgSetting("MatManager.Buttons.cx", 75);
  m_buttonCy = DlgSetting("MatManager.Buttons.cy", 25);
  m_list = new QListWidget(this);
  const char* w = "CMaterialManager_dlg";
  // The model commands return the row to select afterwards, so passing the result to FillList both
  // redraws the list and moves the selection along with a moved or new entry.
  m_create = GuardedButton(this, "Create", w, [this] { FillList(m_model.CreateOrCopy(SelectedRow(m_list))); });
  m_load = GuardedButton(this, "Load", w, [this] { OnLoad(); });
  m_edit = GuardedButton(this, "Edit", w, [this] { FillList(m_model.Edit(SelectedRow(m_list))); });
  m_remove = GuardedButton(this, "Remove", w, [this] { FillList(m_model.Remove(SelectedRow(m_list))); });
  m_up = GuardedButton(this, "Up", w, [this] { FillList(m_model.Move(SelectedRow(m_list), -1)); });
  m_dn = GuardedButton(this, "Dn", w, [this] { FillList(m_model.Move(SelectedRow(m_list), +1)); });
  m_scan = GuardedButton(this, "Scan folder", w, [this] { OnScan(); });
  m_ok = GuardedButton(this, "OK", w, [this] { accept(); });
  m_cancel = GuardedButton(this, "Cancel", w, [this] { reject(); });
  m_ok->setDefault(true);
  // Connected before the first FillList, so selection changes made by the user or by a refill both
  // reach the buttons.
  connect(m_list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
    Guarded("CMaterialManager_dlg", [this] {
      // Materials start at row 1. A double click on one edits it, while row 0 takes the same path
      // as the Create button.
      const int r = SelectedRow(m_list);
      FillList(r >= 1 ? m_model.Edit(r) : m_model.CreateOrCopy(r));
    });
  });
  // The rows come from the model, so it must be loaded before FillList(0) below.
  m_model.LoadFromApp();
  setMinimumSize(minCx, minCy);
  // A stored size below the minimum is raised to it: with a stored width of 250 and a minimum of
  // 300 the dialog opens 300 wide. The list and buttons must exist by now, because a resize event
  // runs Layout over them.
  resize(std::max(cx, minCx), std::max(cy, minCy));
  FillList(0);
  Layout();
  SetAppIconOn(this);
}

// Call this after a change to the model, as the list widget holds no material data of its own.
// UpdateButtons is called explicitly because a refill may end on the same row number while the
// entry there, and with it the allowed commands, has changed.
void CMaterialManager_dlg::FillList(int sel) {
  FillRows(m_list, m_model.Rows(), sel);
  UpdateButtons();
}

// The model decides what the selected row allows; even the caption of the Create button comes from
// it.
void CMaterialManager_dlg::UpdateButtons() {
  const SListButtons b = m_model.Buttons(SelectedRow(m_list));
  m_create->setText(Q(b.addText));
  m_edit->setEnabled(b.edit);
  m_remove->setEnabled(b.remove);
  m_up->setEnabled(b.up);
  m_dn->setEnabled(b.down);
}

// Places everything by hand from the current size. With the defaults and a 300 by 300 client area
// the list spans x 10 to 207 (300 - 8 - 75 - 20 = 197 wide), the button column starts at 300 - 75
// - 10 = 215, and the gap of 8 between them is the padding. Cancel sits at y 300 - 25 - 10 = 265
// and OK above it at 265 - 8 - 25 = 232.
void CMaterialManager_dlg::Layout() {
  const int W = width(), H = height(), M = m_margin, P = m_padding, BW = m_buttonCx, BH = m_buttonCy;
  m_list->setGeometry(M, M, W - P - BW - 2 * M, H - 2 * M);
  const int x = W - BW - M;
  PlaceButtonColumn(x, P, BW, BH, P, {m_create, m_load, m_edit, m_remove}, m_up, m_dn, m_scan);
  m_cancel->setGeometry(x, H - BH - M, BW, BH);
  m_ok->setGeometry(x, H - BH - M - P - BH, BW, BH);
}

void CMaterialManager_dlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Layout();
}

// A negative result from LoadFile means there is no new row to select, so the present selection is
// kept. The list is refilled in both cases.
void CMaterialManager_dlg::OnLoad() {
  std::string chosen;
  if (!CHostUiCall().Dialogs().ChooseFile(true, "", ChooserStart("", "*.mat.xml"),
                                          "Vorn Material files (*.mat.xml)|*.mat.xml|", "mat.xml", chosen))
    return;
  const int r = m_model.LoadFile(chosen);
  FillList(r >= 0 ? r : SelectedRow(m_list));
}

void CMaterialManager_dlg::OnScan() {
  std::string chosen;
  const std::string folder = ClimatesFolder();
  // A cancelled folder choice returns before the model is touched.
  if (!CHostUiCall().Dialogs().ChooseFolder(folder, chosen)) return;
  FillList(m_model.Scan(chosen, SelectedRow(m_list)));
}

// Reached from both accept and reject; m_saved makes sure the size is stored once per dialog.
void CMaterialManager_dlg::SaveWindowSize() {
  if (m_saved) return;
  m_saved = true;
  // The client size, as resize() takes it back: no frame is added per opening.
  StoreDlgSetting("MatManager.WndSize.cx", width());
  StoreDlgSetting("MatManager.WndSize.cy", height());
}

void CMaterialManager_dlg::accept() {
  // When the commit fails the dialog stays open with its model intact, and the window size is not
  // stored yet.
  if (!m_model.Commit()) return;
  SaveWindowSize();
  QDialog::accept();
}

// Escape and the window's close button also arrive here, since QDialog routes them to reject. The
// size is kept although the model is not committed.
void CMaterialManager_dlg::reject() {
  SaveWindowSize();
  QDialog::reject();
}

// ---- CMaterialEditor_dlg ----

CMaterialEditor_dlg::CMaterialEditor_dlg(QWidget* parent) : QDialog(parent), m_work(std::make_unique<CMaterial>()) {
  setWindowTitle(QStringLiteral("Material Editor"));
  const char* w = "CMaterialEditor_dlg";
  m_name = new QLineEdit(this);
  m_file = new QLineEdit(this);
  // The captions are looked up by field name in the same table that describes the material, so a
  // renamed row there needs the matching name here.
  const FieldTable<CMaterial> rows = MaterialFields();
  m_bump = new QCheckBox(FieldLabel(rows, "BumpMap.Enabled"), this);
  m_bumpStrength = NumberEdit(this);
  m_strata = new QCheckBox(FieldLabel(rows, "Strata.Enabled"), this);
  m_strataFile = new QLineEdit(this);
  m_strataScale = NumberEdit(this);
  m_strataStrength = NumberEdit(this);
  m_spec = NumberEdit(this);
  m_colMod = new QCheckBox(FieldLabel(rows, "ColMod.Enabled"), this);
  m_r = NumberEdit(this);
  m_g = NumberEdit(this);
  m_b = NumberEdit(this);
  TintColourEdits(m_r, m_g, m_b);
  // The first unreadable number in this order is the one reported.
  using M = CMaterial;
  // The texts and check boxes are bound without an option; only the numeric edits from the bump
  // strength on carry the notice for unreadable input.
  m_form.Bind(&M::m_Name, m_name);
  m_form.Bind(&M::m_FileName, m_file);
  m_form.Bind(&M::m_BumpEnabled, m_bump);
  m_form.Bind(&M::m_StrataEnabled, m_strata);
  m_form.Bind(&M::m_StrataFileName, m_strataFile);
  m_form.Bind(&M::m_ColModEnabled, m_colMod);
  m_form.Bind(&M::m_BumpStrength, m_bumpStrength, kNumber);
  m_form.Bind(&M::m_StrataVertScale, m_strataScale, kNumber);
  m_form.Bind(&M::m_StrataStrength, m_strataStrength, kNumber);
  m_form.Bind(&M::m_SpecStrength, m_spec, kNumber);
  m_form.Bind(&M::m_ColModR, m_r, kNumber);
  m_form.Bind(&M::m_ColModG, m_g, kNumber);
  m_form.Bind(&M::m_ColModB, m_b, kNumber);
  m_layers = new QListWidget(this);
  auto* fileBtn = GuardedButton(this, "...", w, [this] { OnChooseFile(); });
  auto* strataBtn = GuardedButton(this, "...", w, [this] { OnChooseImage(m_strataFile); });
  fileBtn->setFixedWidth(28);
  strataBtn->setFixedWidth(28);
  m_createCopy = GuardedButton(this, "Create", w, [this] { OnCreateCopy(); });
  m_edit = GuardedButton(this, "Edit", w, [this] { OnEditLayer(); });
  m_remove = GuardedButton(this, "Remove", w, [this] { OnRemoveLayer(); });
  auto* preview = GuardedButton(this, "Preview", w, [this] { OnPreview(); });
  auto* ok = GuardedButton(this, "OK", w, [this] { accept(); });
  auto* cancel = GuardedButton(this, "Cancel", w, [this] { reject(); });
  ok->setDefault(true);
  connect(m_layers, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  // Follows the button rules: a layer row opens the layer editor, any other position asks for a
  // new layer.
  connect(m_layers, &QListWidget::itemDoubleClicked, this, [this] {
    Guarded("CMaterialEditor_dlg", [this] {
      if (SelectedRow(m_layers) >= 1)
        OnEditLayer();
      else
        OnCreateCopy();
    });
  });

  auto* grid = new QGridLayout;
  int row = 0;
  grid->addWidget(new QLabel(FieldLabel(rows, "MaterialName"), this), row, 0);
  grid->addWidget(m_name, row++, 1, 1, 4);
  grid->addWidget(new QLabel(FieldLabel(rows, "FileName"), this), row, 0);
  grid->addWidget(m_file, row, 1, 1, 3);
  grid->addWidget(fileBtn, row++, 4);
  grid->addWidget(m_bump, row, 0, 1, 2);
  grid->addWidget(new QLabel(FieldLabel(rows, "BumpMap.Strength"), this), row, 2);
  grid->addWidget(m_bumpStrength, row++, 3);
  grid->addWidget(m_strata, row++, 0, 1, 4);
  grid->addWidget(new QLabel(FieldLabel(rows, "Strata.FileName"), this), row, 0);
  grid->addWidget(m_strataFile, row, 1, 1, 3);
  grid->addWidget(strataBtn, row++, 4);
  grid->addWidget(new QLabel(FieldLabel(rows, "Strata.VertScale"), this), row, 0);
  grid->addWidget(m_strataScale, row, 1);
  grid->addWidget(new QLabel(FieldLabel(rows, "Strata.Strength"), this), row, 2);
  grid->addWidget(m_strataStrength, row++, 3);
  grid->addWidget(new QLabel(FieldLabel(rows, "SpecLM.Strength"), this), row, 0);
  grid->addWidget(m_spec, row++, 1);
  grid->addWidget(m_colMod, row++, 0, 1, 4);
  grid->addWidget(m_r, row, 1);
  grid->addWidget(m_g, row, 2);
  grid->addWidget(m_b, row++, 3);
  auto* layerButtons = new QVBoxLayout;
  for (QPushButton* b : {m_createCopy, m_edit, m_remove}) layerButtons->addWidget(b);
  layerButtons->addStretch(1);
  auto* layers = new QHBoxLayout;
  layers->addWidget(m_layers, 1);
  layers->addLayout(layerButtons);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(preview);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addWidget(new QLabel(QStringLiteral("Texture layers:"), this));
  top->addLayout(layers, 1);
  top->addLayout(bottom);
  top->addSpacing(DluY(this, 10));
  resize(440, 520);
  SetAppIconOn(this);
  AddHelpLink(this, "material-editor", 5);
  // Shows the values of a default material until AttachMaterial replaces them.
  m_form.Push(*m_work);
  FillLayers(0);
}

CMaterialEditor_dlg::~CMaterialEditor_dlg() = default;

// Keeps the pointer for the write back on OK, so the material must outlive the dialog. A null
// material returns false and leaves the earlier state untouched.
bool CMaterialEditor_dlg::AttachMaterial(CMaterial* material) {
  if (!material) return false;
  m_attached = material;
  material->CopyTo(m_work.get());
  // The layers must name the working copy as their parent, not the material they were copied from.
  for (auto& layer : m_work->m_Layers) layer->m_Parent = m_work.get();
  m_form.Push(*m_work);
  FillLayers(0);
  return true;
}

// Takes the target as a parameter because OK reads into the working copy, while the preview reads
// into a temporary one.
bool CMaterialEditor_dlg::ReadControls(CMaterial& into) const { return m_form.Pull(into); }

// Call this after a change to the layers of m_work; sel is a list row, so it is one higher than
// the layer's index.
void CMaterialEditor_dlg::FillLayers(int sel) {
  FillRows(m_layers, TexLayerRows(*m_work), sel);
  UpdateButtons();
}

// Row 0 stands for a new layer and layer i is shown at row i + 1. Row 0 therefore offers only
// Create, a layer row offers Copy, Edit and Remove, and no selection (-1) disables all three.
void CMaterialEditor_dlg::UpdateButtons() {
  const int r = SelectedRow(m_layers);
  m_createCopy->setEnabled(r >= 0);
  m_createCopy->setText(r >= 1 ? QStringLiteral("Copy") : QStringLiteral("Create"));
  m_edit->setEnabled(r >= 1);
  m_remove->setEnabled(r >= 1);
}

void CMaterialEditor_dlg::OnCreateCopy() {
  const int r = SelectedRow(m_layers);
  CTexLayer* source = nullptr;
  // Row 3, for example, copies the layer with index 2. On row 0 source stays null and the new
  // layer keeps its defaults.
  if (r >= 1) m_work->GetLayer(r - 1, &source);
  CTexLayer* layer = m_work->AddLayer();
  if (!layer) return;
  if (source) source->CopyTo(layer);
  // Set after CopyTo, so that the parent is right whatever the copy brought along from the source.
  layer->m_Parent = m_work.get();
  // The layer count is also the number of the last list row. The new layer has to be selected
  // before OnEditLayer, which takes its target from the selection. The layer stays in the working
  // copy even if its editor is then cancelled.
  FillLayers(m_work->GetLayerCount());
  OnEditLayer();
}

// The layer editor works on a layer inside m_work, so accepted edits wait there for the material's
// own OK. The list is refilled after either outcome and the same row selected again.
void CMaterialEditor_dlg::OnEditLayer() {
  const int r = SelectedRow(m_layers);
  CTexLayer* layer = nullptr;
  if (r < 1 || !m_work->GetLayer(r - 1, &layer) || !layer) return;
  CTexLayerEdit_dlg dlg(this);
  dlg.AttachLayer(layer);
  dlg.exec();
  FillLayers(r);
}

void CMaterialEditor_dlg::OnRemoveLayer() {
  const int r = SelectedRow(m_layers);
  // Guards the erase below: row 0 is no layer, and a row beyond the count would give an iterator
  // past the end.
  if (r < 1 || r > m_work->GetLayerCount()) return;
  if (QueryUser("Confirm delete?", MB_OKCANCEL | MB_ICONQUESTION, IDOK) != IDOK) return;
  m_work->m_Layers.erase(m_work->m_Layers.begin() + (r - 1));
  // The selection moves one row up. Removing row 1 therefore lands on row 0, which exists even
  // when no layer is left.
  FillLayers(r - 1);
}

void CMaterialEditor_dlg::OnPreview() {
  // The controls are read into a copy: the working copy keeps its values
  // until OK.
  CMaterial shown;
  // A failed copy or an unreadable number ends the command without a preview. The copy comes
  // first, so that shown also has the layers and other values that have no control in the form.
  if (!m_work->CopyTo(&shown) || !ReadControls(shown)) return;
  ShowMaterialPreview(*m_work, shown);
}

void CMaterialEditor_dlg::OnChooseImage(QLineEdit* edit) { ChooseImageInto(edit); }

// With an empty file edit the suggestion is built from the material's name: "Rock" gives
// Rock.mat.xml in the climates folder. The choice only fills the edit; nothing is written to the
// file here.
void CMaterialEditor_dlg::OnChooseFile() {
  std::string chosen;
  const std::string start = ChooserStart(S(m_file->text()), S(m_name->text()) + ".mat.xml");
  if (CHostUiCall().Dialogs().ChooseFile(false, "", start, "Vorn Material Files (*.mat.xml)|*.mat.xml|", "mat.xml",
                                         chosen))
    m_file->setText(Q(StoredResourcePath(chosen)));
}

// done becomes true only after the controls were read and MaterialEditorOK succeeded, so leaving
// the guarded block early keeps the dialog open for another try.
void CMaterialEditor_dlg::accept() {
  if (!m_attached) return;
  bool done = false;
  Guarded("CMaterialEditor_dlg::OnOK", [this, &done] {
    if (!ReadControls(*m_work)) return;
    const bool ok = MaterialEditorOK(*m_work, m_attached);
    // Refreshed before the result is acted on, so the edit shows the working copy's file name also
    // when the dialog stays open after a failure.
    m_file->setText(Q(m_work->m_FileName));
    done = ok;
  });
  if (done) QDialog::accept();
}

// ---- CTexLayerEdit_dlg ----

CTexLayerEdit_dlg::CTexLayerEdit_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Layer Editor"));
  const char* w = "CTexLayerEdit_dlg";
  m_tex = new QLineEdit(this);
  m_texWeight = NumberEdit(this);
  m_blend = new QComboBox(this);
  // The items must be there before AttachLayer pushes a blend mode, because an empty combo box
  // cannot show one.
  m_blend->addItem(QStringLiteral("Add"));
  m_blend->addItem(QStringLiteral("Modulate"));
  const FieldTable<CTexLayer> rows = TexLayerFields();
  m_colMod = new QCheckBox(FieldLabel(rows, "ColMod.Enabled"), this);
  m_r = NumberEdit(this);
  m_g = NumberEdit(this);
  m_b = NumberEdit(this);
  TintColourEdits(m_r, m_g, m_b);
  m_bumpFile = new QLineEdit(this);
  m_bumpWeight = NumberEdit(this);
  m_layerRes = NumberEdit(this);
  m_minRes = NumberEdit(this);
  m_maxRes = NumberEdit(this);
  m_useTexRes = new QCheckBox(FieldLabel(rows, "UseTexRes"), this);
  // The first unreadable number in this order is the one reported.
  using L = CTexLayer;
  m_form.Bind(&L::m_TexFileName, m_tex);
  m_form.Bind(&L::m_BumpFileName, m_bumpFile);
  m_form.Bind(&L::m_BlendMode, m_blend);
  m_form.Bind(&L::m_ColModEnabled, m_colMod);
  m_form.Bind(&L::m_UseTexRes, m_useTexRes);
  m_form.Bind(&L::m_TexWeight, m_texWeight, kNumber);
  m_form.Bind(&L::m_BumpWeight, m_bumpWeight, kNumber);
  m_form.Bind(&L::m_ColModR, m_r, kNumber);
  m_form.Bind(&L::m_ColModG, m_g, kNumber);
  m_form.Bind(&L::m_ColModB, m_b, kNumber);
  // The three resolutions are whole numbers, so they get the integer notice instead of the general
  // one.
  m_form.Bind(&L::m_LayerRes, m_layerRes, kInteger);
  m_form.Bind(&L::m_MinRes, m_minRes, kInteger);
  m_form.Bind(&L::m_MaxRes, m_maxRes, kInteger);
  auto* texBtn = GuardedButton(this, "...", w, [this] { ChooseImageInto(m_tex); });
  auto* bumpBtn = GuardedButton(this, "...", w, [this] { ChooseImageInto(m_bumpFile); });
  texBtn->setFixedWidth(28);
  bumpBtn->setFixedWidth(28);
  auto* ok = GuardedButton(this, "OK", w, [this] { accept(); });
  auto* cancel = GuardedButton(this, "Cancel", w, [this] { reject(); });
  ok->setDefault(true);
  auto* grid = new QGridLayout;
  int row = 0;
  grid->addWidget(new QLabel(QStringLiteral("Texture"), this), row++, 0);
  grid->addWidget(new QLabel(FieldLabel(rows, "Texture.FileName"), this), row, 0);
  grid->addWidget(m_tex, row, 1, 1, 3);
  grid->addWidget(texBtn, row++, 4);
  grid->addWidget(new QLabel(FieldLabel(rows, "Texture.Weight"), this), row, 0);
  grid->addWidget(m_texWeight, row, 1);
  grid->addWidget(new QLabel(FieldLabel(rows, "Texture.BlendMode"), this), row, 2);
  grid->addWidget(m_blend, row++, 3);
  grid->addWidget(m_colMod, row++, 0, 1, 4);
  grid->addWidget(m_r, row, 1);
  grid->addWidget(m_g, row, 2);
  grid->addWidget(m_b, row++, 3);
  grid->addWidget(new QLabel(QStringLiteral("Bump map"), this), row++, 0);
  grid->addWidget(new QLabel(FieldLabel(rows, "BumpMap.FileName"), this), row, 0);
  grid->addWidget(m_bumpFile, row, 1, 1, 3);
  grid->addWidget(bumpBtn, row++, 4);
  grid->addWidget(new QLabel(FieldLabel(rows, "BumpMap.Weight"), this), row, 0);
  grid->addWidget(m_bumpWeight, row++, 1);
  grid->addWidget(new QLabel(FieldLabel(rows, "LayerRes"), this), row, 0);
  grid->addWidget(m_layerRes, row, 1);
  grid->addWidget(m_useTexRes, row++, 2, 1, 2);
  grid->addWidget(new QLabel(FieldLabel(rows, "MinRes"), this), row, 0);
  grid->addWidget(m_minRes, row, 1);
  grid->addWidget(new QLabel(FieldLabel(rows, "MaxRes"), this), row, 2);
  grid->addWidget(m_maxRes, row++, 3);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addStretch(1);
  top->addLayout(bottom);
  top->addSpacing(DluY(this, 10));
  SetAppIconOn(this);
  AddHelpLink(this, "texture-layer-editor", 6);
}

// Fills the controls straight from the layer and keeps the pointer, which must stay valid until
// the dialog is done. No copy is taken here, because the layer is not written before OK.
bool CTexLayerEdit_dlg::AttachLayer(CTexLayer* layer) {
  if (!layer) return false;
  m_layer = layer;
  m_form.Push(*layer);
  return true;
}

// The layer is changed only through TexLayerEditorOK, after every control was read. Cancel thus
// has nothing to undo.
void CTexLayerEdit_dlg::accept() {
  if (!m_layer) return;
  bool done = false;
  Guarded("CTexLayerEdit_dlg::OnOK", [this, &done] {
    CTexLayer working;
    // Starting from a copy of the layer keeps the fields that have no control in the form. A
    // refused value stops here, with the attached layer unchanged and the dialog still open.
    if (!m_layer->CopyTo(&working) || !m_form.Pull(working)) return;
    done = TexLayerEditorOK(working, m_layer);
  });
  if (done) QDialog::accept();
}

}  // namespace vorn
