/*
 * Runs two windows on working copies, so that Cancel leaves the edited data untouched. The climate
 * manager fills m_working from the application's climate list, changes it through its buttons and
 * hands it back in accept. The climate editor copies the attached climate into m_work and passes
 * both to ClimateEditorOK when OK is pressed. The manager opens the editor through
 * RunClimateEditor for a new, copied or existing climate, and the editor opens the land type
 * editor in turn. List rows and button states come from the rule functions, so a handler changes
 * the data, refills the list and then refreshes the buttons. In the manager row 0 is the create
 * row and row r is climate r - 1, while in the editor row r is land type r itself.
 */
#include "dialogs/ui/ClimateDlgs.h"

#include <QCloseEvent>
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
#include "core/FindFiles.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "dialogs/resources/ClimateRules.h"
#include "dialogs/resources/MaterialRules.h"
#include "dialogs/ui/ResourceDlgUtil.h"
#include "dialogs/ui/ResourceEditors.h"
#include "dialogs/ui/SmallControls.h"
#include "dialogs/ui/SmallDialogs.h"
#include "platform/MsgBox.h"
#include "project/resources/Climate.h"
#include "project/resources/ClimateFile.h"
#include "project/resources/LandType.h"

namespace vorn {

namespace {

// Null when the index has no climate, so callers test the pointer instead of checking the range
// first.
CClimate* ClimateAt(const CVarList& list, int index) {
  CClimate* c = nullptr;
  return list.GetDataI(index, VarID_Climate, &c) ? c : nullptr;
}

QPushButton* Button(QWidget* parent, const char* text, const char* where, std::function<void()> fn) {
  return GuardedButton(parent, text, where, std::move(fn));
}

// Labels and patterns alternate between the bars. The pattern carries the double extension, so
// plain .xml files show up only under the second entry.
constexpr const char kClimateFilter[] = "Vorn climate files (*.cli.xml)|*.cli.xml|All files (*.*)|*.*|";

}  // namespace

// ---- CClimateManager_dlg ----

CClimateManager_dlg::CClimateManager_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Climate Manager"));
  // Sizes and spacings come from the settings, with the second argument as the fallback; Layout
  // uses them as pixels.
  m_wndCx = DlgSetting("CliManager.WndSize.cx", 350);
  m_wndCy = DlgSetting("CliManager.WndSize.cy", 300);
  m_minCx = DlgSetting("CliManager.WndMin.cx", 350);
  m_minCy = DlgSetting("CliManager.WndMin.cy", 300);
  m_margin = DlgSetting("CliManager.Margin", 10);
  m_padding = DlgSetting("CliManager.Padding", 8);
  m_buttonCx = DlgSetting("CliManager.Buttons.cx", 75);
  m_buttonCy = DlgSetting("CliManager.Buttons.cy", 25);
  m_comboCx = DlgSetting("CliManager.CalcCombo.cx", 100);
  m_comboCy = DlgSetting("CliManager.CalcCombo.cy", 100);

  m_list = new QListWidget(this);
  m_calc = new QComboBox(this);
  const char* w = "CClimateManager_dlg";
  m_newCopy = Button(this, "Create", w, [this] { OnNewCopy(); });
  m_load = Button(this, "Load", "CClimateManager_dlg::OnBnClickedLoadButton", [this] { OnBnClickedLoadButton(); });
  m_edit = Button(this, "Edit", w, [this] { OnEdit(); });
  m_remove = Button(this, "Remove", w, [this] { OnRemove(); });
  m_up = Button(this, "Up", w, [this] { OnMove(-1); });
  m_dn = Button(this, "Dn", w, [this] { OnMove(+1); });
  m_scan = Button(this, "Scan folder", w, [this] { OnScanFolder(); });
  m_go = Button(this, "Go!", w, [this] { OnGo(); });
  m_ok = Button(this, "OK", w, [this] { accept(); });
  m_cancel = Button(this, "Cancel", w, [this] { reject(); });
  m_ok->setDefault(true);
  // Selection changes reach UpdateButtons through this signal, including those made by code such
  // as setCurrentRow, so every button must exist before the list can change its row.
  connect(m_list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  // A double click does what the first or third button would do for that row: row 1 and up is
  // edited, otherwise OnNewCopy runs, which itself returns when no row is selected.
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
    Guarded("CClimateManager_dlg", [this] {
      if (SelectedRow(m_list) >= 1)
        OnEdit();
      else
        OnNewCopy();
    });
  });
  connect(m_calc, &QComboBox::currentIndexChanged, this, [this] { UpdateButtons(); });

  if (CVornApp* app = GetVornApp()) {
    CVarList* list = nullptr;
    if (app->GetClimateList(&list) && list) {
      // The settings lock is held while the application's list is copied and is released at the
      // end of this block, before the window is filled.
      CSettingsTree::CLock lock(app->Settings());
      m_working.CopyList(list);
    }
  }
  // Adding the first row to an empty combo already changes its current index, so UpdateButtons
  // runs from here on, before FillList has put rows in the list.
  for (const char* row : kClimateCalcRows) m_calc->addItem(QString::fromUtf8(row));
  m_calc->setCurrentIndex(0);
  FillList();
  setMinimumSize(m_minCx, m_minCy);
  resize(m_wndCx, m_wndCy);
  SetAppIconOn(this);
  // Qt holds back the resize event of a hidden window until it is shown, so the controls are
  // placed once by hand here.
  Layout();
}

CClimateManager_dlg::~CClimateManager_dlg() = default;

// The selected row is read before the refill and handed to FillRows, so an edit keeps the user's
// place. Handlers that move the selection call FillRows themselves with the new row.
void CClimateManager_dlg::FillList() {
  FillRows(m_list, ClimateManagerRows(m_working), SelectedRow(m_list));
  UpdateButtons();
}

// The calculation chosen in the combo counts as well as the row, which is why the combo's signal
// also leads here. The first button only changes its text; OnNewCopy guards itself against a
// missing selection.
void CClimateManager_dlg::UpdateButtons() {
  const SListButtons b = ClimateManagerButtons(SelectedRow(m_list), m_working.GetCount(), m_calc->currentIndex());
  m_newCopy->setText(Q(b.addText));
  m_edit->setEnabled(b.edit);
  m_remove->setEnabled(b.remove);
  m_up->setEnabled(b.up);
  m_dn->setEnabled(b.down);
  m_go->setEnabled(b.go);
}

// Places everything by hand from the client size: the list at the left, the buttons in a column at
// the right, the combo and Go! below the list. With the fallback sizes in a 350 x 300 window the
// list is 350 - 75 - 8 - 20 = 247 wide and ends at 257, and the column starts at 350 - 10 - 75 =
// 265, one padding further on.
void CClimateManager_dlg::Layout() {
  const int W = width(), H = height(), M = m_margin, P = m_padding, BX = m_buttonCx, BY = m_buttonCy;
  const int L = DluY(this, 13) + 1;
  m_list->setGeometry(M, M, W - BX - P - 2 * M, H - P - 2 * M - L);
  const int x = W - M - BX;
  PlaceButtonColumn(x, P, BX, BY, P, {m_newCopy, m_load, m_edit, m_remove}, m_up, m_dn, m_scan);
  // Cancel and OK are measured from the bottom edge: at height 300 with the fallback sizes Cancel
  // starts at 265 and OK at 232, so OK ends at 257 and leaves the padding of 8.
  m_cancel->setGeometry(x, H - M - BY, BX, BY);
  m_ok->setGeometry(x, H - M - 2 * BY - P, BX, BY);
  // The combo's height is its drop-down extent; the field keeps Qt's own.
  m_calc->setGeometry(M, H - M - L, m_comboCx, std::min(m_comboCy, L));
  // Turns the drop-down extent into a number of rows: an extent of 100 with rows of 24 gives 4.
  // The inner max avoids a division by zero, the outer one keeps at least one row visible.
  m_calc->setMaxVisibleItems(std::max(1, m_comboCy / std::max(1, L)));
  m_go->setGeometry(m_comboCx + M + 2, H - M - L, BX / 2, L);
}

void CClimateManager_dlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Layout();
}

// Empties the working list as well as storing the size, so it may run only after Apply has taken
// the list. Closing by the window frame gets here twice, from closeEvent and from the reject that
// QDialog::closeEvent calls; m_saved lets only the first call store the size.
void CClimateManager_dlg::SaveWindowSize() {
  m_working.DeleteAll();
  if (m_saved) return;
  m_saved = true;
  // The client size, as resize() takes it back: no frame is added per opening.
  StoreDlgSetting("CliManager.WndSize.cx", width());
  StoreDlgSetting("CliManager.WndSize.cy", height());
}

bool CClimateManager_dlg::Apply() { return ApplyClimateList(m_working); }

// Builds the climate outside the list and appends it after the editor's OK, so cancelling leaves
// m_working as it was. Row 0 starts a new climate; row r copies climate r - 1, so with n climates
// rows 0 to n are valid.
void CClimateManager_dlg::OnNewCopy() {
  const int r = SelectedRow(m_list), n = m_working.GetCount();
  if (r < 0 || r > n) return;
  auto climate = std::make_unique<CClimate>();
  if (r == 0) {
    climate->m_Name.clear();
  } else {
    CClimate* source = ClimateAt(m_working, r - 1);
    if (!source) {
      ReportError("Invalid climate handle");
      return;
    }
    if (!source->CopyTo(climate.get())) {
      ReportError("Copy failed");
      return;
    }
    climate->m_Name += " (copy)";
    // The copy must not keep the source's file name, or saving it would write over the source's
    // file. The author is cleared too and then filled with the local user's name, if the settings
    // have one.
    climate->m_FileName.clear();
    climate->m_AuthorName.clear();
    climate->m_AuthorsNotes = StrFormat("Copied from '%s'", source->m_Name.c_str());
  }
  if (CVornApp* app = GetVornApp()) {
    CSettingsTree::CLock lock(app->Settings());
    app->Settings().AppVarList.GetValueA("Local.User.Name", climate->m_AuthorName);
  }
  if (!RunClimateEditor(this, climate.get())) return;
  CClimate* added = nullptr;
  if (!m_working.CreateData(VarID_Climate, nullptr, &added) || !added || !climate->CopyTo(added)) return;
  // Runs after the append, because the new climate's name has to be compared with those already in
  // the list.
  MakeClimateNamesUnique(m_working);
  FillList();
  m_list->setCurrentRow(m_list->count() - 1);
  UpdateButtons();
}

void CClimateManager_dlg::OnEdit() {
  const int r = SelectedRow(m_list);
  // Row 0 gives null here, so the create row is never edited. The editor gets the list's own
  // entry, which stays unchanged until the editor's OK.
  CClimate* climate = r >= 1 ? ClimateAt(m_working, r - 1) : nullptr;
  if (!climate || !RunClimateEditor(this, climate)) return;
  // The editor can change the name, so clashes with the other climates are settled again.
  MakeClimateNamesUnique(m_working);
  FillList();
}

void CClimateManager_dlg::OnRemove() {
  const int r = SelectedRow(m_list);
  CClimate* climate = r >= 1 ? ClimateAt(m_working, r - 1) : nullptr;
  if (!climate) return;
  if (QueryUser(StrFormat("Are you sure you want to delete '%s'?", climate->m_Name.c_str()),
                MB_YESNO | MB_ICONQUESTION, IDYES) != IDYES)
    return;
  m_working.DeleteItemI(r - 1);
  // Selects the row above the removed one: removing climate 2, shown in row 3, selects row 2, and
  // removing the first climate selects the create row.
  FillRows(m_list, ClimateManagerRows(m_working), r - 1);
  UpdateButtons();
}

// r is a list row but to is a climate index, hence the offsets. Row 3 with delta -1 moves climate
// 2 to index 1 and selects row 2; row 1 with delta -1 gives -1 and is refused, as is any move past
// the last climate.
void CClimateManager_dlg::OnMove(int delta) {
  const int r = SelectedRow(m_list);
  const int to = r - 1 + delta;
  if (r < 1 || to < 0 || to >= m_working.GetCount() || !m_working.Sort(r - 1, to)) return;
  FillRows(m_list, ClimateManagerRows(m_working), to + 1);
  UpdateButtons();
}

bool CClimateManager_dlg::AppendFromFile(const std::string& path) {
  auto climate = std::make_unique<CClimate>();
  climate->m_FileName = path;
  CClimate* added = nullptr;
  // The file is loaded into a separate climate first, and the order of the tests matters: a file
  // that fails to load never creates an entry in the list.
  if (!LoadCLI_XML(path, climate.get(), true) || !m_working.CreateData(VarID_Climate, nullptr, &added) || !added) {
    ShowNotification("Error loading climate file", MB_ICONERROR);
    return false;
  }
  climate->CopyTo(added);
  MakeClimateNamesUnique(m_working);
  FillList();
  return true;
}

void CClimateManager_dlg::OnBnClickedLoadButton() {
  std::string res, initial, chosen;
  // Without a resources folder the start path stays empty and the file dialog opens all the same.
  if (GetResourcesFolder("CClimateManager_dlg::OnBnClickedLoadButton", res))
    initial = StrFormat("%s/Climates/*.cli.xml", res.c_str());
  if (!CHostUiCall().Dialogs().ChooseFile(true, "Load climate file", initial, kClimateFilter, "cli.xml", chosen))
    return;
  AppendFromFile(chosen);
}

// Offers climate files below a chosen folder one by one. A file is passed over when its path is
// already in the list, when it does not load, or when its climate's name is taken; the path test
// comes first because it needs no loading.
void CClimateManager_dlg::OnScanFolder() {
  const std::string climates = ClimatesFolder();
  std::string chosen;
  if (climates.empty() || !CHostUiCall().Dialogs().ChooseFolder(climates, chosen)) return;
  CVarList found;
  if (RecursiveFindByExt(chosen.c_str(), "cli.xml", &found) <= 0) {
    ShowNotification("No new climates found", MB_ICONINFORMATION);
    return;
  }
  for (int i = 0; i < found.GetCount(); ++i) {
    std::string path;
    if (!found.GetItemValueI(i, VarID_string, &path)) continue;
    bool known = false;
    // The working list is searched afresh for each file, so climates accepted earlier in this scan
    // count as known too. Of two new files with the same climate name, the second is not offered
    // once the first is loaded.
    for (int k = 0; k < m_working.GetCount() && !known; ++k)
      if (CClimate* c = ClimateAt(m_working, k)) known = EqualNoCase(c->m_FileName, path);
    if (known) continue;
    // The probe serves only for the name in the question; AppendFromFile loads the file again if
    // the answer is yes.
    CClimate probe;
    if (!LoadCLI_XML(path, &probe, false)) continue;
    bool taken = false;
    for (int k = 0; k < m_working.GetCount() && !taken; ++k)
      if (CClimate* c = ClimateAt(m_working, k)) taken = EqualNoCaseUtf8(c->m_Name, probe.m_Name);
    if (taken) continue;
    const int answer = QueryUser(StrFormat("Found new climate '%s'. Load?", probe.m_Name.c_str()),
                                 MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL);
    // Cancel ends the scan but keeps the climates already loaded, while No just goes on to the
    // next file.
    if (answer == IDCANCEL) break;
    if (answer == IDYES) AppendFromFile(path);
  }
}

// Works on the working list, so changes not yet confirmed with OK are included. The combo's index
// picks the calculation, and its rows follow the order of kClimateCalcRows.
void CClimateManager_dlg::OnGo() { ClimateManagerGo(m_working, m_calc->currentIndex()); }

// The window closes only if done is set, which happens after Apply has succeeded and the climate
// ini has been saved. When Apply refuses, the window stays open with the working list intact,
// because SaveWindowSize has not run yet.
void CClimateManager_dlg::accept() {
  bool done = false;
  Guarded("CClimateManager_dlg::OnOK", [this, &done] {
    if (!Apply()) return;
    if (CVornApp* app = GetVornApp()) app->SaveClimateIni();
    done = true;
  });
  if (!done) return;
  SaveWindowSize();
  QDialog::accept();
}

// The working list is dropped without Apply, but the window size is kept for the next opening.
void CClimateManager_dlg::reject() {
  SaveWindowSize();
  QDialog::reject();
}

void CClimateManager_dlg::closeEvent(QCloseEvent* event) {
  SaveWindowSize();
  QDialog::closeEvent(event);
}

// ---- CClimateEditor_dlg ----

CClimateEditor_dlg::CClimateEditor_dlg(QWidget* parent) : QDialog(parent), m_work(std::make_unique<CClimate>()) {
  setWindowTitle(QStringLiteral("Climate Editor"));
  const char* w = "CClimateEditor_dlg";
  m_name = new QLineEdit(this);
  m_file = new QLineEdit(this);
  m_author = new QLineEdit(this);
  m_list = new QListWidget(this);
  m_browse = Button(this, "...", "CClimateEditor_dlg::OnBnClickedBrowseButton", [this] { OnBnClickedBrowseButton(); });
  m_colour = Button(this, "Display colour", w, [this] { OnDisplayColour(); });
  m_params = Button(this, "Global params", w, [this] { OnGlobalParams(); });
  m_notes = Button(this, "Author's notes", w, [this] { OnAuthorsNotes(); });
  m_addCopy = Button(this, "Create", w, [this] { OnAddCopy(); });
  m_edit = Button(this, "Edit", w, [this] { OnEditLandType(); });
  m_rename = Button(this, "Rename", w, [this] { OnRename(); });
  m_enable = Button(this, "Enable", w, [this] { OnEnable(); });
  m_delete = Button(this, "Delete", w, [this] { OnDelete(); });
  m_up = Button(this, "Up", w, [this] { OnMove(-1); });
  m_dn = Button(this, "Dn", w, [this] { OnMove(+1); });
  m_save = Button(this, "Save", w, [this] { OnSave(); });
  m_ok = Button(this, "OK", w, [this] { accept(); });
  m_cancel = Button(this, "Cancel", w, [this] { reject(); });
  m_ok->setDefault(true);
  // As in the manager, any change of row refreshes the buttons, so they are all created above this
  // point.
  connect(m_list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
    Guarded("CClimateEditor_dlg", [this] {
      if (SelectedRow(m_list) >= 1)
        OnEditLandType();
      else
        OnAddCopy();
    });
  });

  const FieldTable<CClimate> rows = ClimateFields();
  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(FieldLabel(rows, "Name"), this), 0, 0);
  fields->addWidget(m_name, 0, 1, 1, 2);
  fields->addWidget(new QLabel(FieldLabel(rows, "FileName"), this), 1, 0);
  fields->addWidget(m_file, 1, 1);
  fields->addWidget(m_browse, 1, 2);
  fields->addWidget(new QLabel(FieldLabel(rows, "AuthorName"), this), 2, 0);
  fields->addWidget(m_author, 2, 1, 1, 2);
  m_browse->setFixedWidth(28);
  // Ties each text field to its member of CClimate. UpdateFields moves data through these pairs,
  // so they must be bound before its first call below.
  m_form.Bind(&CClimate::m_Name, m_name);
  m_form.Bind(&CClimate::m_FileName, m_file);
  m_form.Bind(&CClimate::m_AuthorName, m_author);
  auto* props = new QHBoxLayout;
  for (QPushButton* b : {m_colour, m_params, m_notes}) props->addWidget(b);
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {m_addCopy, m_edit, m_rename, m_enable, m_delete}) side->addWidget(b);
  auto* upDn = new QHBoxLayout;
  upDn->addWidget(m_up);
  upDn->addWidget(m_dn);
  side->addLayout(upDn);
  side->addStretch(1);
  side->addWidget(m_save);
  side->addWidget(m_ok);
  side->addWidget(m_cancel);
  auto* lists = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Land types:"), this));
  left->addWidget(m_list, 1);
  lists->addLayout(left, 1);
  lists->addLayout(side);
  auto* top = new QVBoxLayout(this);
  top->addLayout(fields);
  top->addLayout(props);
  top->addLayout(lists, 1);
  top->addSpacing(DluY(this, 12));
  resize(420, 380);
  SetAppIconOn(this);
  m_help = AddHelpLink(this, "climate-editor", 6);
  // Shows the default climate in m_work until AttachCli brings the real one.
  UpdateFields(false);
  FillLandTypes();
}

// Defined here, where CClimate is a complete type, as the unique_ptr that holds m_work needs for
// deleting it.
CClimateEditor_dlg::~CClimateEditor_dlg() = default;

// Keeps the pointer as the target for OK and edits a copy. The dialog does not own the climate, so
// it must outlive the dialog's use. A null climate is reported and leaves the dialog as it was.
bool CClimateEditor_dlg::AttachCli(CClimate* climate) {
  if (!climate) {
    ReportError("CClimateEditor_dlg::AttachCli error:\r\n - invalid climate handle");
    return false;
  }
  m_attached = climate;
  climate->CopyTo(m_work.get());
  UpdateFields(false);
  FillLandTypes();
  return true;
}

// With read true the text fields go into m_work, otherwise m_work goes into the fields. A handler
// that uses the name, file or author must read first, or it sees old text; one that changes them
// must write back, or the next read overwrites its change with the old field.
void CClimateEditor_dlg::UpdateFields(bool read) {
  if (read)
    m_form.Pull(*m_work);
  else
    m_form.Push(*m_work);
}

void CClimateEditor_dlg::FillLandTypes() {
  FillRows(m_list, LandTypeRows(*m_work), SelectedRow(m_list));
  UpdateButtons();
}

void CClimateEditor_dlg::UpdateButtons() {
  const SListButtons b = LandTypeListButtons(SelectedRow(m_list), m_work->GetLandTypeCount(), *m_work);
  m_addCopy->setText(Q(b.addText));
  // One flag drives all four buttons, since each needs a selected land type that may be changed.
  for (QPushButton* btn : {m_edit, m_rename, m_delete, m_enable}) btn->setEnabled(b.edit);
  m_enable->setText(Q(b.enableText));
  m_up->setEnabled(b.up);
  m_dn->setEnabled(b.down);
}

void CClimateEditor_dlg::OnBnClickedBrowseButton() {
  UpdateFields(true);
  std::string res, initial, chosen;
  // Starts from the file name already set, else from the climate's name in the climates folder: a
  // climate called Alpine suggests "<resources>/Climates/Alpine.cli.xml".
  if (GetResourcesFolder("CClimateEditor_dlg::OnBnClickedBrowseButton", res))
    initial = !m_work->m_FileName.empty() ? m_work->m_FileName
                                          : StrFormat("%s/Climates/%s.cli.xml", res.c_str(), m_work->m_Name.c_str());
  if (!CHostUiCall().Dialogs().ChooseFile(false, "Set climate filename", initial,
                                          "Vorn climate files (*.cli.xml)|*.cli.xml|", "cli.xml", chosen))
    return;
  // Only the name is set here; the file is written by OnSave. The write back to the fields keeps
  // the next read from restoring the old name.
  m_work->m_FileName = chosen;
  UpdateFields(false);
}

// The colour is edited in a temporary list and read back into picked, so m_DisplayCol changes only
// if the edit was confirmed and the value could be read.
void CClimateEditor_dlg::OnDisplayColour() {
  CVarList tmp;
  tmp.AddValueT<ColourRGB>("Display colour", m_work->m_DisplayCol);
  CVar* var = tmp.Find("Display colour");
  ColourRGB picked{};
  if (var && CHostUiCall().Dialogs().VarUI_EditVar(var, nullptr, nullptr) && tmp.GetValueA("Display colour", picked))
    m_work->m_DisplayCol = picked;
}

// The weights go through a temporary list under text keys, and each key must be spelled the same
// where it is added and where it is read back, or the edited value is not found. The fields are
// read first so that the caption shows the name as typed.
void CClimateEditor_dlg::OnGlobalParams() {
  UpdateFields(true);
  CVarList list;
  list.AddValueT<float>("GradCoeff", m_work->m_GradWeight);
  list.AddValueT<float>("CurvCoeff", m_work->m_CurvWeight);
  list.AddValueT<float>("WaterCoeff", m_work->m_WaterWeight);
  list.AddValueT<float>("SalinCoeff", m_work->m_SalinWeight);
  CHostUiCall().Dialogs().EditVarListTree(
      &list, StrFormat("Global parameters for '%s' climate", m_work->m_Name.c_str()), SVarListTreeOptions{});
  list.GetValueA("GradCoeff", m_work->m_GradWeight);
  list.GetValueA("CurvCoeff", m_work->m_CurvWeight);
  list.GetValueA("WaterCoeff", m_work->m_WaterWeight);
  list.GetValueA("SalinCoeff", m_work->m_SalinWeight);
}

void CClimateEditor_dlg::OnAuthorsNotes() {
  UpdateFields(true);
  CTextEdit_dlg dlg(this);
  dlg.m_caption = StrFormat("Author's notes for '%s'", m_work->m_Name.c_str());
  dlg.m_resizable = true;
  dlg.m_multiLine = true;
  dlg.m_text = m_work->m_AuthorsNotes;
  dlg.m_width = DlgSetting("Climate.AuthNotes.cx", 450);
  dlg.m_height = DlgSetting("Climate.AuthNotes.cy", 240);
  dlg.exec();
  m_work->m_AuthorsNotes = dlg.m_text;
  StoreDlgSetting("Climate.AuthNotes.cx", dlg.m_width);
  StoreDlgSetting("Climate.AuthNotes.cy", dlg.m_height);
}

// Asks again until the name is free or the user cancels. The typed text stays in name for the next
// round, so after a cancel it may hold a refused name and callers use it only on true. skip is the
// land type left out of the comparison: -1 for a new one, its own index for a rename, so keeping
// the old name is no clash.
bool CClimateEditor_dlg::AskLandTypeName(const std::string& title, std::string& name, int skip, bool withEntry0) {
  for (;;) {
    CTextEdit_dlg dlg(this);
    dlg.m_caption = title;
    dlg.m_text = name;
    // 1 is QDialog::Accepted.
    if (dlg.exec() != 1) return false;
    name = dlg.m_text;
    if (!LandTypeNameTaken(*m_work, name, skip, withEntry0)) return true;
    ShowNotification("This name is already in use", MB_ICONWARNING);
  }
}

void CClimateEditor_dlg::OnAddCopy() {
  const int r = SelectedRow(m_list), n = m_work->GetLandTypeCount();
  // Entry 0 is part of the count, so the last row is n - 1: with 4 land types rows 0 to 3 are
  // valid.
  if (r < 0 || r > n - 1) return;
  CLandType fresh;
  CLandType* source = nullptr;
  // Row 0 skips this and leaves a default land type; any other row is copied. A copy starts with
  // its source's name, which has to be changed because no entry is exempt from the name check.
  if (r >= 1 && m_work->GetLandType(r, &source) && source) source->CopyTo(&fresh);
  std::string name = fresh.m_Name;
  if (!AskLandTypeName("New land type name", name, -1, false)) return;
  CLandType* added = nullptr;
  CVarList* list = m_work->LandTypes();
  if (!list || !list->CreateData(VarID_LandType, nullptr, &added) || !added) return;
  fresh.CopyTo(added);
  added->m_Name = name;
  // The land type must point to the climate that holds it, here the working copy, so the pointer
  // is set after CopyTo.
  added->m_Climate = m_work.get();
  // Selects the last row, the new land type, because OnEditLandType takes its land type from the
  // selection. Cancelling that editor still leaves the new entry in the list.
  FillRows(m_list, LandTypeRows(*m_work), m_work->GetLandTypeCount() - 1);
  UpdateButtons();
  OnEditLandType();
}

void CClimateEditor_dlg::OnEditLandType() {
  const int r = SelectedRow(m_list);
  CLandType* lt = nullptr;
  if (r < 1 || !m_work->GetLandType(r, &lt) || !lt) return;
  // The land type editor works on a temporary, so a cancel leaves the entry alone. The climate
  // pointer is set on the temporary and again on the entry after copying back, so both refer to
  // m_work.
  CLandType temp;
  lt->CopyTo(&temp);
  temp.m_Climate = m_work.get();
  if (!RunLandTypeEditor(this, &temp)) return;
  temp.CopyTo(lt);
  lt->m_Climate = m_work.get();
  FillLandTypes();
}

void CClimateEditor_dlg::OnRename() {
  const int r = SelectedRow(m_list);
  CLandType* lt = nullptr;
  if (r < 1 || !m_work->GetLandType(r, &lt) || !lt) return;
  std::string name = lt->m_Name;
  // Passing r exempts the land type's own entry from the name check.
  if (!AskLandTypeName("Set land type name", name, r, true)) return;
  lt->m_Name = name;
  FillLandTypes();
}

void CClimateEditor_dlg::OnEnable() {
  const int r = SelectedRow(m_list);
  CLandType* lt = nullptr;
  if (r < 1 || !m_work->GetLandType(r, &lt) || !lt) return;
  // Flips the flag in the working copy; the refill then brings the row and the button's text up to
  // date.
  lt->m_Enabled = !lt->m_Enabled;
  FillLandTypes();
}

void CClimateEditor_dlg::OnDelete() {
  const int r = SelectedRow(m_list);
  CLandType* lt = nullptr;
  if (r < 1 || !m_work->GetLandType(r, &lt) || !lt) return;
  if (QueryUser(StrFormat("Are you sure you want to delete '%s'?", lt->m_Name.c_str()), MB_OKCANCEL | MB_ICONQUESTION,
                IDOK) != IDOK)
    return;
  // Rows and land type indices agree here, so r needs no offset, unlike in the manager. Entry 0
  // was turned away above and cannot be deleted.
  m_work->LandTypes()->DeleteItemI(r);
  FillLandTypes();
}

void CClimateEditor_dlg::OnMove(int delta) {
  const int r = SelectedRow(m_list), n = m_work->GetLandTypeCount();
  const int to = r + delta;
  // Entry 0 keeps its place: it cannot be moved, and nothing can move before it. With 4 land
  // types, row 1 up gives 0 and row 3 down gives 4, and both are refused.
  if (r < 1 || to < 1 || to > n - 1 || !m_work->LandTypes()->Sort(r, to)) return;
  FillRows(m_list, LandTypeRows(*m_work), to);
  UpdateButtons();
}

// Writes the working copy to its file once the checks pass, without touching the attached climate
// and without closing. A Cancel afterwards therefore leaves the file written but the climate in
// the manager's list unchanged.
void CClimateEditor_dlg::OnSave() {
  UpdateFields(true);
  if (!CheckClimateFields(*m_work)) return;
  SaveCLI_XML(m_work->m_FileName, m_work.get());
}

void CClimateEditor_dlg::accept() {
  bool done = false;
  Guarded("CClimateEditor_dlg::OnOK", [this, &done] {
    // The fields are read before ClimateEditorOK, so that text typed just before OK is checked and
    // taken over. If it answers false, the dialog stays open with the input in place.
    UpdateFields(true);
    done = ClimateEditorOK(*m_work, m_attached);
    if (done) UpdateFields(false);
  });
  if (done) QDialog::accept();
}

}  // namespace vorn
