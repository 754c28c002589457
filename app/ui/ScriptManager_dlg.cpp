/*
 * Shows a script list model in a dialog and passes clicks on to it. A button's action changes the
 * model first, then Refill rebuilds the rows, the selection and the button states from it, so the
 * model stays the one source of what is shown. exec prepares the window before the modal loop,
 * accept commits the model, and both accept and reject store the window size. The functions at the
 * end supply the hook that opens the dialog and set up windows for screenshots.
 */
#include "app/ui/ScriptManager_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

#include "app/VornApp.h"
#include "app/ui/MainFrame.h"
#include "core/WindowSettings.h"
#include "core/settings/SettingsTree.h"
#include "project/resources/Climate.h"

namespace vorn {

namespace {

// Reading and storing use the same class number, so a stored window size is looked up where it was
// written.
constexpr int kDialogWndClass = 2;

// The dialog's controls, by the ids their object names carry.
enum : int {
  IDC_SCRIPT_LIST = 1308,
  IDC_SCRIPT_CREATE = 1216,
  IDC_SCRIPT_EDIT = 1214,
  IDC_SCRIPT_REMOVE = 1215,
  IDC_SCRIPT_UP = 1145,
  IDC_SCRIPT_DOWN = 1146,
  IDC_SCRIPT_SCAN = 1382,
  IDC_OK = 1,
  IDC_CANCEL = 2,
};

// value holds the default on entry and keeps it when there is no application object.
void ReadLayoutValue(int dpi, const char* name, int& value) {
  if (CVornApp* app = GetVornApp()) app->GetWndSetting(kDialogWndClass, dpi, name, VarID_int, &value, true, true);
}

}  // namespace

CScriptManager_dlg::CScriptManager_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Script Manager"));
  m_list = new QListWidget(this);
  m_list->setObjectName(QString::number(IDC_SCRIPT_LIST));
  auto button = [this](const char* text, int id) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::number(id));
    // In a dialog an auto-default button takes the Enter key while it has the focus. With this
    // off, Enter stays with OK, the default button set below.
    b->setAutoDefault(false);
    return b;
  };
  m_create = button("Create", IDC_SCRIPT_CREATE);
  m_edit = button("Edit", IDC_SCRIPT_EDIT);
  m_remove = button("Remove", IDC_SCRIPT_REMOVE);
  m_up = button("Up", IDC_SCRIPT_UP);
  m_dn = button("Dn", IDC_SCRIPT_DOWN);
  m_scan = button("Scan folder", IDC_SCRIPT_SCAN);
  m_ok = button("OK", IDC_OK);
  m_cancel = button("Cancel", IDC_CANCEL);
  m_ok->setDefault(true);

  // StoreSize asks for the same parent's DPI, so sizes are read and written for the same scale.
  const int dpi = GetWndDPI(parent);
  ReadLayoutValue(dpi, "ScriptManager.WndSize.cx", m_layout.wndCx);
  ReadLayoutValue(dpi, "ScriptManager.WndSize.cy", m_layout.wndCy);
  ReadLayoutValue(dpi, "ScriptManager.WndMin.cx", m_layout.minCx);
  ReadLayoutValue(dpi, "ScriptManager.WndMin.cy", m_layout.minCy);
  ReadLayoutValue(dpi, "ScriptManager.Buttons.cx", m_layout.buttonCx);
  ReadLayoutValue(dpi, "ScriptManager.Buttons.cy", m_layout.buttonCy);
  ReadLayoutValue(dpi, "ScriptManager.Margin", m_layout.margin);
  ReadLayoutValue(dpi, "ScriptManager.Padding", m_layout.padding);

  // Asked at each use and not kept from the time of opening. The program's text is dropped, as
  // only the result matters to the model.
  auto usable = [] {
    std::string program;
    return GetUsableScriptEditor(program);
  };
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    // Refill clears the list, which also reports a change of row. Without this check that would
    // select row -1 in the model before Refill could restore the selection.
    if (m_filling) return;
    m_model.Select(row);
    SetButtonStates();
  });
  // Every action may change the list or the selection: the rows are shown again.
  auto act = [this](auto action) {
    // action is copied into the inner lambda, because act has long returned when a signal calls
    // it.
    return [this, action] {
      action();
      Refill();
    };
  };
  connect(m_list, &QListWidget::itemDoubleClicked, this, act([this, usable] { m_model.DoubleClick(usable()); }));
  connect(m_create, &QPushButton::clicked, this, act([this, usable] { m_model.CreateOrLoad(usable()); }));
  connect(m_edit, &QPushButton::clicked, this, act([this] { m_model.EditSelected(); }));
  connect(m_remove, &QPushButton::clicked, this, act([this] { m_model.RemoveSelected(); }));
  connect(m_up, &QPushButton::clicked, this, act([this] { m_model.MoveUp(); }));
  connect(m_dn, &QPushButton::clicked, this, act([this] { m_model.MoveDown(); }));
  connect(m_scan, &QPushButton::clicked, this, act([this] { m_model.ScanFolder(); }));
  connect(m_ok, &QPushButton::clicked, this, &CScriptManager_dlg::accept);
  connect(m_cancel, &QPushButton::clicked, this, &CScriptManager_dlg::reject);
}

void CScriptManager_dlg::OnInitDialog() {
  // A stored size of 0 or less becomes 1, and the minimum size set next enlarges a window that is
  // too small.
  resize(std::max(m_layout.wndCx, 1), std::max(m_layout.wndCy, 1));
  setMinimumSize(m_layout.minCx, m_layout.minCy);
  // Opened before Refill, which takes its rows and selection from the model.
  m_model.Open();
  // The cast is not checked, so Native has to point to a QFont. Without an application or a font
  // the list keeps the one it has.
  if (CVornApp* app = GetVornApp())
    if (const CStdFont* font = app->GetStdFont(); font && font->Native())
      m_list->setFont(*static_cast<QFont*>(font->Native()));
  setWindowIcon(CMainFrame::AppIcon());
  Refill();
  PlaceControls();
}

int CScriptManager_dlg::exec() {
  // Done first, since QDialog::exec returns only once the dialog has closed.
  OnInitDialog();
  return QDialog::exec();
}

void CScriptManager_dlg::Refill() {
  m_filling = true;
  m_list->clear();
  for (const std::string& text : m_model.RowTexts()) m_list->addItem(QString::fromStdString(text));
  // Clearing the list lost the current row, so it is set again from the model; a row of -1 means
  // none to Qt.
  m_list->setCurrentRow(m_model.Selected());
  m_filling = false;
  SetButtonStates();
}

void CScriptManager_dlg::SetButtonStates() {
  std::string program;
  const SScriptManagerButtons b = m_model.Buttons(GetUsableScriptEditor(program));
  m_up->setEnabled(b.up);
  m_dn->setEnabled(b.dn);
  m_edit->setEnabled(b.edit);
  m_remove->setEnabled(b.remove);
  // The caption follows the model's state, because this one button serves for both creating and
  // loading.
  m_create->setText(QString::fromStdString(b.createText));
}

void CScriptManager_dlg::PlaceControls() {
  const int w = width(), h = height();
  const int m = m_layout.margin, p = m_layout.padding, bw = m_layout.buttonCx, bh = m_layout.buttonCy;
  const int x = w - bw - m;
  // The list takes what the button column leaves. With w 400, margin 10, padding 5 and buttons 80
  // wide, it is 295 wide and ends at 305, one padding before the buttons at 310. A window too
  // small for that gives 0 and not a negative size.
  m_list->setGeometry(m, m, std::max(w - p - bw - 2 * m, 0), std::max(h - 2 * m, 0));
  int y = p;
  for (QPushButton* b : {m_create, m_edit, m_remove}) {
    b->setGeometry(x, y, bw, bh);
    y += bh + p;
  }
  // Up and Dn share one button's width with a padding between them. For 80 and 5 each gets 37, and
  // the pair covers 79 because the division rounds down.
  const int half = (bw - p) / 2;
  m_up->setGeometry(x, y, half, bh);
  m_dn->setGeometry(x + half + p, y, half, bh);
  y += bh + p;
  m_scan->setGeometry(x, y, bw, bh);
  // These two are measured from the bottom edge, so they move with it while the others stay at the
  // top. With h 300, margin 10, button height 20 and padding 5, Cancel is at 270 and OK at 245.
  m_cancel->setGeometry(x, h - m - bh, bw, bh);
  m_ok->setGeometry(x, h - m - bh - bh - p, bw, bh);
}

void CScriptManager_dlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PlaceControls();
}

void CScriptManager_dlg::StoreSize() {
  CVornApp* app = GetVornApp();
  if (!app) return;
  const int dpi = GetWndDPI(parentWidget());
  const int cx = width(), cy = height();
  app->SetWndSetting(kDialogWndClass, dpi, "ScriptManager.WndSize.cx", VarID_int, &cx);
  app->SetWndSetting(kDialogWndClass, dpi, "ScriptManager.WndSize.cy", VarID_int, &cy);
}

void CScriptManager_dlg::accept() {
  // A list that cannot be had is reported; the dialog still closes.
  m_model.Commit();
  StoreSize();
  // The scriptManager hook compares the result of exec with this 1.
  QDialog::done(1);
}

void CScriptManager_dlg::reject() {
  StoreSize();
  // This is not Qt's usual Rejected value of 0; the hook takes any result other than 1 as no
  // change.
  QDialog::done(2);
}

void CScriptManager_dlg::closeEvent(QCloseEvent* event) {
  // Closing the window goes through reject, so the size is stored and exec ends with 2 as for
  // Cancel.
  event->ignore();
  reject();
}

SResourceCmdHooks ResourceCmdGuiHooks(QWidget* frame) {
  SResourceCmdHooks hooks;
  // The hook may be called after the frame is gone. The pointer is then null and the dialog opens
  // without a parent.
  QPointer<QWidget> owner(frame);
  hooks.scriptManager = [owner]() {
    CScriptManager_dlg dlg(owner.data());
    return dlg.exec() == 1;
  };
  return hooks;
}

void ShowResourcesForScreenshot(const std::string& name, QWidget* frame) {
  CVornApp* app = GetVornApp();
  CSettingsTree* tree = GetSettingsTree();
  if (!app || !tree) return;
  if (name == "ScriptManager") {
    {
      // The inner scope ends the lock before the dialog opens, as it would otherwise be held for
      // the whole modal loop.
      CSettingsTree::CLock lock(*tree);
      if (CVarList* list = GetScriptList(true); list && list->IsEmpty())
        for (const char* script : {"erode_coast", "raise_ridges", "smooth_valleys", "export_tiles"}) {
          // The script's name is the variable's name and the path its value: "erode_coast" holds
          // "erode_coast.qta". Only an empty list is filled, so existing entries stay.
          const std::string path = std::string(script) + ".qta";
          list->AddValue(VarID_string, script, &path);
        }
    }
    CScriptManager_dlg dlg(frame);
    // The timer fires once exec runs its event loop. By then OnInitDialog has filled the list, so
    // the third row can be selected.
    QTimer::singleShot(0, &dlg, [&dlg]() { dlg.List()->setCurrentRow(2); });
    dlg.exec();
    return;
  }
  auto* main = qobject_cast<CMainFrame*>(frame);
  if (!main) return;
  if (app->GetClimateCount() == 0)
    for (const char* climate : {"Alpine", "Temperate", "Desert"}) {
      CClimate* c = nullptr;
      if (app->CreateClimate(&c) && c) c->m_Name = climate;
    }
  // Run after the climates are made, so that the sub-menu fetched below lists them.
  main->OnUpdateClimateMenu();
  QMenu* resources = main->GetTopMenu(kMenuResources);
  QMenu* climates = main->GetNumberedMenu(ENumberedMenu::kClimates);
  if (!resources || !climates) return;
  main->menuBar()->setActiveAction(resources->menuAction());
  // The delay lets the menu open before its item is activated. With resources as the context
  // object, the call is dropped if that menu is destroyed first.
  QTimer::singleShot(300, resources, [resources, climates]() {
    resources->setActiveAction(climates->menuAction());
    // The arrow key opens the sub-menu as a user's would.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(resources, &right);
  });
}

}  // namespace vorn
