#include "dialogs/ui/CommonCtrlWnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QThread>
#include <algorithm>

#include "core/WindowSettings.h"
#include "dialogs/ui/SmallControls.h"

namespace vorn {

namespace {

constexpr uint32_t kWsVisible = 0x10000000;

// Notifications in progress on the GUI thread: while a callback runs, a
// window it hides goes later, not under the signal that called it.
int g_notifying = 0;

// Whether a pointer handed in as a window is one of this program's live
// widgets; only compared, never followed, until it is.
bool IsLiveWidget(const void* wnd) {
  if (!wnd) return false;
  const QWidgetList widgets = QApplication::allWidgets();
  for (const QWidget* w : widgets)
    if (w == wnd) return true;
  return false;
}

bool OnGuiThread() {
  return QApplication::instance() && QThread::currentThread() == QApplication::instance()->thread();
}

// The back reference every window of a control holds.
class CCtrlBackRef {
 public:
  explicit CCtrlBackRef(CCommonCtrl* ctrl) : m_ctrl(ctrl) {}
  virtual ~CCtrlBackRef() = default;
  void Notify(ECommonCtrlNotify code) {
    if (!m_ctrl) return;
    struct SDepth {
      SDepth() { ++g_notifying; }
      ~SDepth() { --g_notifying; }
    } depth;
    m_ctrl->OnNotify(code);
  }
  void Detach() { m_ctrl = nullptr; }
  CCommonCtrl* Ctrl() const { return m_ctrl; }

 private:
  CCommonCtrl* m_ctrl;
};

template <class Base>
class CCtrlSub : public Base, public CCtrlBackRef {
 public:
  CCtrlSub(CCommonCtrl* ctrl, QWidget* parent) : Base(parent), CCtrlBackRef(ctrl) {}
};

using CCommonCtrl_ButtonSub = CCtrlSub<CClrButton>;
using CCommonCtrl_CheckSub = CCtrlSub<QCheckBox>;
using CCommonCtrl_ComboSub = CCtrlSub<QComboBox>;
using CCommonCtrl_StaticSub = CCtrlSub<QLabel>;

class CCommonCtrl_EditSub : public CCtrlSub<QLineEdit> {
 public:
  using CCtrlSub::CCtrlSub;

 protected:
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    Notify(ECommonCtrlNotify::EditKillFocus);
  }
};

class CCommonCtrl_DlgSub : public CCtrlSub<QDialog> {
 public:
  using CCtrlSub::CCtrlSub;
  // Enter and Escape: a dialog placed in a window of its owner stays open.
  void accept() override {
    if (!Ctrl() || !Ctrl()->IgnoresOkCancel()) QDialog::accept();
  }
  void reject() override {
    if (!Ctrl() || !Ctrl()->IgnoresOkCancel()) QDialog::reject();
  }
};

class CCommonCtrlWnd : public ICommonCtrlView {
 public:
  explicit CCommonCtrlWnd(CCommonCtrl& ctrl) : m_ctrl(ctrl) {}
  ~CCommonCtrlWnd() override { Destroy(); }

  bool Create(const SCommonCtrlCreate& p) override {
    if (m_wnd) return false;
    if (p.parent && !IsLiveWidget(p.parent)) return false;
    QWidget* parent = static_cast<QWidget*>(p.parent);
    const QString text = QString::fromStdString(p.text);
    QWidget* w = nullptr;
    switch (p.kind) {
      case VarID_ComUI_Button: {
        auto* b = Make<CCommonCtrl_ButtonSub>(parent);
        b->setText(text);
        QObject::connect(b, &QAbstractButton::clicked, b, [b] { b->Notify(ECommonCtrlNotify::Clicked); });
        w = b;
        break;
      }
      case VarID_ComUI_Check: {
        auto* c = Make<CCommonCtrl_CheckSub>(parent);
        c->setText(text);
        QObject::connect(c, &QAbstractButton::clicked, c, [c] { c->Notify(ECommonCtrlNotify::Clicked); });
        w = c;
        break;
      }
      case VarID_ComUI_Combo: {
        auto* c = Make<CCommonCtrl_ComboSub>(parent);
        c->setEditable(false);
        // Only the user's choice: filling the list moves the current item.
        QObject::connect(c, &QComboBox::activated, c, [c] { c->Notify(ECommonCtrlNotify::SelChange); });
        w = c;
        break;
      }
      case VarID_ComUI_Edit: {
        auto* e = Make<CCommonCtrl_EditSub>(parent);
        QObject::connect(e, &QLineEdit::textChanged, e, [e] {
          e->Notify(ECommonCtrlNotify::EditUpdate);
          e->Notify(ECommonCtrlNotify::EditChange);
        });
        w = e;
        break;
      }
      case VarID_ComUI_Static: {
        auto* s = Make<CCommonCtrl_StaticSub>(parent);
        s->setText(text);
        w = s;
        break;
      }
      case VarID_ComUI_Dialog: return CreateDialog(p, parent);
      default: return false;
    }
    // Where the stored values leave position or size open, Qt's own stand.
    const int cx = p.rect.right - p.rect.left, cy = p.rect.bottom - p.rect.top;
    if (cx > 0 && cy > 0)
      w->resize(cx, cy);
    else
      w->adjustSize();
    if (p.rect.left >= 0 && p.rect.top >= 0) w->move(p.rect.left, p.rect.top);
    if (p.style & kWsVisible) w->show();
    return true;
  }

  bool Destroy() override {
    if (QWidget* w = m_wnd.data()) {
      m_ref->Detach();
      if (!OnGuiThread()) {
        // A widget is touched on its own thread only: it goes from there.
        QMetaObject::invokeMethod(w, &QObject::deleteLater, Qt::QueuedConnection);
      } else {
        w->hide();
        if (g_notifying > 0)
          w->deleteLater();
        else
          delete w;
      }
    }
    m_wnd.clear();
    m_ref = nullptr;
    return true;
  }

  void* GetWnd() const override { return m_wnd.data(); }

  // Off the GUI thread the calls below leave the window alone: the control
  // keeps the stored state, and a getter reports the window as gone.
  QWidget* Live() const { return OnGuiThread() ? m_wnd.data() : nullptr; }

  void ShowNormal() override {
    if (QWidget* w = Live()) w->showNormal();
  }

  void SetPos(int x, int y, int cx, int cy, bool move, bool size) override {
    QWidget* w = Live();
    if (!w) return;
    if (move) w->move(x, y);
    if (size) w->resize(cx, cy);
  }

  void Enable(bool enable) override {
    if (QWidget* w = Live()) w->setEnabled(enable);
  }

  bool ApplyFontOf(void* parentWnd) override {
    QWidget* w = Live();
    if (!w) return false;
    if (IsLiveWidget(parentWnd)) w->setFont(static_cast<QWidget*>(parentWnd)->font());
    return true;
  }

  void SetText(const std::string& text) override {
    const QString t = QString::fromStdString(text);
    if (auto* b = qobject_cast<QAbstractButton*>(Live()))
      b->setText(t);
    else if (auto* e = qobject_cast<QLineEdit*>(Live()))
      e->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(Live()))
      l->setText(t);
    else if (auto* d = qobject_cast<QDialog*>(Live()))
      d->setWindowTitle(t);
  }

  bool GetText(std::string& text) const override {
    QString t;
    if (auto* b = qobject_cast<QAbstractButton*>(Live()))
      t = b->text();
    else if (auto* e = qobject_cast<QLineEdit*>(Live()))
      t = e->text();
    else if (auto* l = qobject_cast<QLabel*>(Live()))
      t = l->text();
    else if (auto* d = qobject_cast<QDialog*>(Live()))
      t = d->windowTitle();
    else if (auto* c = qobject_cast<QComboBox*>(Live()))
      t = c->currentText();
    else
      return false;
    text = t.toStdString();
    return true;
  }

  void SetCheck(bool checked) override {
    if (auto* c = qobject_cast<QCheckBox*>(Live())) c->setChecked(checked);
  }
  bool GetCheck(bool& checked) const override {
    auto* c = qobject_cast<QCheckBox*>(Live());
    if (!c) return false;
    checked = c->isChecked();
    return true;
  }

  void ResetContent() override {
    if (auto* c = qobject_cast<QComboBox*>(Live())) c->clear();
  }
  void AddString(const std::string& text) override {
    if (auto* c = qobject_cast<QComboBox*>(Live())) c->addItem(QString::fromStdString(text));
  }
  void SetCurSel(int index) override {
    if (auto* c = qobject_cast<QComboBox*>(Live())) c->setCurrentIndex(index);
  }
  bool GetCurSel(int& index) const override {
    auto* c = qobject_cast<QComboBox*>(Live());
    if (!c) return false;
    index = c->currentIndex();
    return true;
  }

 private:
  // A window of kind W for this control, kept as the view's window.
  template <class W>
  W* Make(QWidget* parent) {
    auto* w = new W(&m_ctrl, parent);
    m_wnd = w;
    m_ref = w;
    return w;
  }

  // Caption and size in dialog units from the template, modeless, not yet
  // shown; initialised before the caller shows it and places its children.
  bool CreateDialog(const SCommonCtrlCreate& p, QWidget* parent) {
    SCommonDlgTemplate t;
    if (!p.dlgTemplate || !CCommonCtrl_Dlg::ReadTemplateBuffer(*p.dlgTemplate, t)) return false;
    auto* d = Make<CCommonCtrl_DlgSub>(parent);
    d->setModal(false);
    d->setWindowTitle(QString::fromStdString(t.caption));
    int cx = 0, cy = 0;
    DLUToPixels(d, t.cx, t.cy, cx, cy);
    d->resize(std::max(cx, 1), std::max(cy, 1));
    d->Notify(ECommonCtrlNotify::InitDialog);
    // The initialisation may have hidden the dialog again.
    return !m_wnd.isNull();
  }

  CCommonCtrl& m_ctrl;
  QPointer<QWidget> m_wnd;
  CCtrlBackRef* m_ref = nullptr;  // the window's, valid while m_wnd is
};

}  // namespace

std::unique_ptr<ICommonCtrlView> CreateCommonCtrlWnd(CCommonCtrl& ctrl) {
  if (ctrl.GetKind() == VarID_ComUI_Ctrl || !OnGuiThread()) return nullptr;
  return std::make_unique<CCommonCtrlWnd>(ctrl);
}

}  // namespace vorn
