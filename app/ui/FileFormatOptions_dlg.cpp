/*
 * Lets the user choose and set up map file formats on a working copy of the settings. OnInitDialog
 * makes the copy and builds one tree item per variable, each holding a raw pointer into that copy.
 * Selecting an item makes its variable current in m_model; the buttons act on that current
 * variable, and Refresh then shows the model's new state. Since the items do not own what they
 * point to, the tree is emptied before the copy is replaced, freed or handed over.
 */
#include "app/ui/FileFormatOptions_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/VornApp.h"
#include "app/ui/MainFrame.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "dialogs/ui/SmallControls.h"

namespace vorn {

namespace {

// AddVarToList stores the CVar pointer under this role as a void*, and VarOf must read it back as
// the same type.
constexpr int kVarRole = Qt::UserRole;

}  // namespace

CFileFormatOptions_dlg::CFileFormatOptions_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Map file formats"));
  m_tree = new QTreeWidget(this);
  m_tree->setHeaderHidden(true);
  m_tree->setMinimumSize(240, 260);
  m_use = new QPushButton(QStringLiteral("Use format"), this);
  m_default = new QPushButton(QStringLiteral("Make default"), this);
  m_options = new QPushButton(QStringLiteral("Options..."), this);
  for (QPushButton* b : {m_use, m_default, m_options}) b->setAutoDefault(false);
  m_description = new CReadOnlyEdit(this);
  m_description->setMinimumSize(240, 150);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* side = new QVBoxLayout;
  side->addWidget(m_use);
  side->addWidget(m_default);
  side->addWidget(m_options);
  side->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addLayout(side);
  right->addWidget(m_description, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(m_tree, 1);
  top->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(buttons);
  layout->addSpacing(16);  // room for the help link below

  connect(buttons, &QDialogButtonBox::accepted, this, &CFileFormatOptions_dlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CFileFormatOptions_dlg::reject);
  connect(m_use, &QPushButton::clicked, this, &CFileFormatOptions_dlg::SelectCurrent);
  connect(m_default, &QPushButton::clicked, this, &CFileFormatOptions_dlg::DefaultCurrent);
  connect(m_options, &QPushButton::clicked, this, &CFileFormatOptions_dlg::EditCurrentOptions);
  // The item is null when the tree loses its current item, for instance on clear(). VarOf turns
  // that into a null variable, so the model lets go of the old one too.
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    m_model.SetCurrent(VarOf(item));
    Refresh();
  });
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { EditCurrentOptions(); });

  m_link = new CShellLinkCtrl;
  m_link->Create(this, "On-line help", GetFormatsHelpTarget());
  m_link->Show();
  Refresh();
}

CFileFormatOptions_dlg::~CFileFormatOptions_dlg() {
  // The items point into the copy: they go first.
  m_tree->clear();
}

CVar* CFileFormatOptions_dlg::VarOf(const QTreeWidgetItem* item) {
  return item ? static_cast<CVar*>(item->data(0, kVarRole).value<void*>()) : nullptr;
}

void CFileFormatOptions_dlg::OnInitDialog() {
  // The items of an earlier run point into the previous copy, so they go before a new one is made.
  m_tree->clear();
  m_model.MakeWorkingCopy();
  m_description->SetBkColour(Qt::white);
  // Without an application object or a standard font, both widgets keep Qt's own font.
  if (CVornApp* app = GetVornApp())
    if (const CStdFont* font = app->GetStdFont(); font && font->Native()) {
      m_tree->setFont(*static_cast<QFont*>(font->Native()));
      m_description->setFont(*static_cast<QFont*>(font->Native()));
    }
  if (CVarList* list = m_model.GetFormatsList())
    for (CVar* item : *list) AddVarToList(item, nullptr);
  // Filling the tree must not leave a format chosen, so the dialog opens with nothing current.
  m_model.SetCurrent(nullptr);
  Refresh();
  setWindowIcon(CMainFrame::AppIcon());
}

int CFileFormatOptions_dlg::exec() {
  OnInitDialog();
  return QDialog::exec();
}

void CFileFormatOptions_dlg::AddVarToList(CVar* var, QTreeWidgetItem* parent) {
  // A variable that is null or not created is skipped together with everything below it.
  if (!var || !var->IsCreated()) return;
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
  item->setText(0, QString::fromStdString(var->GetName()));
  item->setData(0, kVarRole, QVariant::fromValue<void*>(var));
  if (VarOf(item) != var) ReportError("CFileFormatOptions_dlg::AddVarToList error:\r\n - cannot set item data");
  // Only a list gets child items. The recursion follows nested lists to their full depth, in list
  // order.
  if (CVarList* list = var->IsType(VarID_varlist) ? var->As<CVarList>() : nullptr)
    for (CVar* child : *list) AddVarToList(child, item);
}

void CFileFormatOptions_dlg::Refresh() {
  const SFormatButtons b = m_model.GetButtons();
  m_use->setEnabled(b.use);
  m_default->setEnabled(b.makeDefault);
  m_options->setEnabled(b.options);
  // The model's text may hold CR LF pairs, while the text box breaks lines at a plain line feed.
  m_description->setPlainText(QString::fromStdString(m_model.GetDescription()).replace("\r\n", "\n"));
}

void CFileFormatOptions_dlg::SelectCurrent() {
  m_model.SelectCurrent();
  Refresh();
}

void CFileFormatOptions_dlg::DefaultCurrent() {
  m_model.DefaultCurrent();
  Refresh();
}

void CFileFormatOptions_dlg::EditCurrentOptions() {
  CVarList* options = m_model.GetCurrentOptions();
  // A double click reaches this for every item, also one without options, and then nothing opens.
  // Past this test a current variable is taken for granted, as its name goes into the title.
  if (!options) return;
  SVarListTreeOptions show;
  show.showValues = true;
  show.showTypes = false;
  show.expandLists = true;
  CHostUiCall().Dialogs().EditVarListTree(options,
                                          StrFormat(kEditOptionsTitle, m_model.GetCurrent()->GetName().c_str()), show);
  Refresh();
}

void CFileFormatOptions_dlg::CloseActivePane() {
  m_model.CloseActivePane();
  Refresh();
}

void CFileFormatOptions_dlg::FreeFormats() {
  m_tree->clear();
  m_model.FreeFormats();
  Refresh();
}

std::unique_ptr<CVar> CFileFormatOptions_dlg::TakeFormats() {
  // The caller becomes the owner and may destroy the formats at once, so no item may still point
  // into them.
  m_tree->clear();
  return m_model.TakeFormats();
}

void CFileFormatOptions_dlg::accept() {
  // The pane is closed while the dialog and its model are still in use; only then does exec()
  // return to the owner.
  CloseActivePane();
  QDialog::accept();
}

void CFileFormatOptions_dlg::reject() {
  // Frees the copy before the dialog ends, so a cancelled run leaves no edits to take.
  FreeFormats();
  QDialog::reject();
}

// Goes down one level per name: for {"A", "B"} it finds the top-level item A, then B among its
// children. The first of several equal names wins, a missing name ends the search with null, and
// an empty path gives null as well.
QTreeWidgetItem* CFileFormatOptions_dlg::FindItem(const QStringList& path) const {
  QTreeWidgetItem* found = nullptr;
  for (const QString& name : path) {
    const int n = found ? found->childCount() : m_tree->topLevelItemCount();
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < n && !next; ++i) {
      QTreeWidgetItem* item = found ? found->child(i) : m_tree->topLevelItem(i);
      if (item->text(0) == name) next = item;
    }
    if (!next) return nullptr;
    found = next;
  }
  return found;
}

void CFileFormatOptions_dlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The link sits 7 dialog units from the left and 6 from the bottom.
  m_link->SetPos(7, 6, CShellLinkCtrl::kFromBottom);
}

}  // namespace vorn
