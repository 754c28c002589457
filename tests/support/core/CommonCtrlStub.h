/*
 * Lets tests run the controls without a GUI. A control asks the installed host for its view and
 * drives it through Create, the setters and Destroy; ViewOf leads a test from the control back to
 * that view. Click, Type and Pick work the other way: they change the fields first and then notify
 * the control, so its callbacks find the new state in the window. Views write to the host's log
 * even while being deleted, so the host must outlive them.
 */
#pragma once
// A recording stand-in for the windows of the run-time controls: a host that
// makes a CRecordingCtrlView for each control, which keeps the window's
// state as plain fields, writes every call into a shared log, and plays the
// user's actions by notifying its control as a window would.
#include <string>
#include <vector>

#include "core/commonctrl/CommonCtrl.h"
#include "core/hostui/HostUi.h"

namespace vorn {

class CRecordingCtrlView : public ICommonCtrlView {
 public:
  CRecordingCtrlView(CCommonCtrl& ctrl, std::vector<std::string>& log, bool failCreate)
      : m_ctrl(ctrl), m_log(log), m_failCreate(failCreate) {}
  ~CRecordingCtrlView() override { m_log.push_back("delete " + std::string(m_ctrl.GetClassName())); }

  bool Create(const SCommonCtrlCreate& p) override {
    m_log.push_back("create " + std::to_string(p.kind) + " id=" + std::to_string(p.id) + " style=" +
                    std::to_string(p.style) + " text=" + p.text);
    // The attempt is logged before this, so a refused creation still shows in the log, without a
    // live window.
    if (m_failCreate) return false;
    m_alive = true;
    m_parent = p.parent;
    m_text = p.text;
    m_rect = p.rect;
    if (p.kind == VarID_ComUI_Dialog) {
      SCommonDlgTemplate t;
      if (!p.dlgTemplate || !CCommonCtrl_Dlg::ReadTemplateBuffer(*p.dlgTemplate, t)) return false;
      m_text = t.caption;
      // Sent from inside Create, with the window already alive but the dialog not yet counted as
      // shown; the OnInitDialog case expects just that.
      m_ctrl.OnNotify(ECommonCtrlNotify::InitDialog);
    }
    return true;
  }
  bool Destroy() override {
    m_log.push_back("destroy " + std::string(m_ctrl.GetClassName()));
    m_alive = false;
    return !m_failDestroy;
  }
  // The view's own address serves as the window handle, so a child's parent can be compared with
  // its dialog's window.
  void* GetWnd() const override { return m_alive ? const_cast<CRecordingCtrlView*>(this) : nullptr; }
  void ShowNormal() override { m_log.push_back("show"); }
  void SetPos(int x, int y, int cx, int cy, bool move, bool size) override {
    // Measured before the move, so moving alone keeps the size: 30,40,130,60 moved to 10,10
    // becomes 10,10,110,30.
    const int w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
    if (move) m_rect.left = x, m_rect.top = y;
    if (size) m_rect.right = m_rect.left + cx, m_rect.bottom = m_rect.top + cy;
    else m_rect.right = m_rect.left + w, m_rect.bottom = m_rect.top + h;
  }
  void Enable(bool enable) override { m_enabled = enable; }
  void AddExStyle(uint32_t exStyle) override { m_exStyle |= exStyle; }
  bool ApplyFontOf(void* parentWnd) override { return m_alive; }
  void SetText(const std::string& text) override {
    // Setting the same text again sends no edit notifications.
    const bool changed = text != m_text;
    m_text = text;
    if (changed) EditChanged();
  }
  bool GetText(std::string& text) const override {
    if (!m_alive) return false;
    text = m_text;
    return true;
  }
  void SetCheck(bool checked) override { m_checked = checked; }
  bool GetCheck(bool& checked) const override {
    if (!m_alive) return false;
    checked = m_checked;
    return true;
  }
  void ResetContent() override {
    m_items.clear();
    m_curSel = -1;
  }
  void AddString(const std::string& text) override { m_items.push_back(text); }
  // Three items and index 5 give -1, as for a list with nothing selected.
  void SetCurSel(int index) override { m_curSel = index >= 0 && index < int(m_items.size()) ? index : -1; }
  bool GetCurSel(int& index) const override {
    if (!m_alive) return false;
    index = m_curSel;
    return true;
  }

  // The user.
  void Click() {
    if (m_ctrl.GetKind() == VarID_ComUI_Check) m_checked = !m_checked;
    m_ctrl.OnNotify(ECommonCtrlNotify::Clicked);
  }
  void Type(const std::string& text) {
    // Notifies per character, so "yz" sends the update and change pair twice.
    for (char c : text) {
      m_text += c;
      EditChanged();
    }
  }
  void Pick(int index) {
    m_curSel = index;
    m_ctrl.OnNotify(ECommonCtrlNotify::SelChange);
  }

  // The window's fields.
  bool m_alive = false;
  void* m_parent = nullptr;
  std::string m_text;
  Rect32 m_rect{};
  bool m_enabled = true;
  uint32_t m_exStyle = 0;
  bool m_checked = false;
  std::vector<std::string> m_items;
  int m_curSel = -1;
  bool m_failDestroy = false;

 private:
  void EditChanged() {
    if (m_ctrl.GetKind() != VarID_ComUI_Edit) return;
    m_ctrl.OnNotify(ECommonCtrlNotify::EditUpdate);
    m_ctrl.OnNotify(ECommonCtrlNotify::EditChange);
  }

  CCommonCtrl& m_ctrl;
  std::vector<std::string>& m_log;
  bool m_failCreate;
};

// Install with SetHostUi; put the headless answers back before it goes.
class CRecordingCtrlHost : public CHeadlessUi {
 public:
  std::unique_ptr<ICommonCtrlView> CreateCommonCtrlView(CCommonCtrl& ctrl) override {
    log.push_back("view " + std::string(ctrl.GetClassName()));
    return std::make_unique<CRecordingCtrlView>(ctrl, log, failCreate);
  }
  static CRecordingCtrlView* ViewOf(const CCommonCtrl& ctrl) {
    // Null if the control has no view or one of another class.
    return dynamic_cast<CRecordingCtrlView*>(ctrl.GetView());
  }

  std::vector<std::string> log;
  bool failCreate = false;
};

}  // namespace vorn
