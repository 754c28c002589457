#pragma once
// Run-time controls: a button, a check box, a combo box, an edit box, a
// static text and a dialog that holds further controls, each the value
// object of a variable of type 400 to 406 ("ComUI_Ctrl" ... "ComUI_Check"),
// so that the program's panes, plug-ins and scripts can make one by type
// id, place it in a window and be called back when the user acts on it.
//
// A control keeps its whole state (text, position, style, enabled and check
// state, selection, settings, callbacks) in its own fields, whether or not
// its window exists. ShowUI asks the installed window services for a view
// (IShellHost::CreateCommonCtrlView, core/hostui/HostUi.h) and creates the
// window from that state; HideUI reads the user's input back (check state,
// edit text) and drops the view. Headless there is no view: ShowUI reports
// "call to create failed" and the state stays usable. Windows are opaque
// pointers to the GUI's own widgets.
//
// Callbacks are never raw addresses in a variable: the callbacks list holds
// tokens of a process-wide table of C++ callbacks (RegisterCommonCtrlCallback),
// and Fire calls only tokens the table holds, so a script or plug-in that
// writes a pointer into the list cannot make the program jump to it.
//
// Threads: the controls and their views belong to the GUI thread; no locks.
// The callback table alone is shared and has its own leaf lock.
#include <cstdint>
#include <memory>
#include <string>

#include "core/BufferWrap.h"
#include "core/TypeIds.h"
#include "core/Var.h"

namespace vorn {

class CCommonCtrl;
class CVarList;

// A callback: the event name and the control that fired.
using CommonCtrlCallback = void (*)(const char* event, CCommonCtrl* ctrl);

// The token of a callback in the process-wide table (the same callback
// always gets the same token); null for a null callback.
void* RegisterCommonCtrlCallback(CommonCtrlCallback callback);
// The callback a token stands for; null for any value the table never gave.
CommonCtrlCallback FindCommonCtrlCallback(const void* token);

// What a control's window reports back to it.
enum class ECommonCtrlNotify {
  Clicked,        // BN_CLICKED (button, check box)
  SelChange,      // CBN_SELCHANGE (combo box)
  EditUpdate,     // EN_UPDATE
  EditChange,     // EN_CHANGE
  EditKillFocus,  // EN_KILLFOCUS
  InitDialog,     // WM_INITDIALOG (dialog, before it is shown)
};

// What a window is created from.
struct SCommonCtrlCreate {
  VarTypeID kind = 0;  // 401 to 406
  uint16_t id = 0;
  uint32_t style = 0;
  Rect32 rect{};        // x, y, x + cx, y + cy of the stored values
  void* parent = nullptr;
  std::string text;     // window text (button, check box, static text)
  const CBufferWrap* dlgTemplate = nullptr;  // the dialog's template
};

// The window of one control, made by the GUI for it; it holds a back
// reference to its control and calls CCommonCtrl::OnNotify on the user's
// actions. Every call comes from the GUI thread. The getters return false
// when the window is gone (its parent took it down).
class ICommonCtrlView {
 public:
  virtual ~ICommonCtrlView() = default;
  // Creates the window; false when it cannot be made. A dialog is created
  // modeless and not yet shown, and reports InitDialog meanwhile.
  virtual bool Create(const SCommonCtrlCreate& params) = 0;
  // Destroys the window (the view is dropped right after).
  virtual bool Destroy() = 0;
  virtual void* GetWnd() const = 0;
  virtual void ShowNormal() {}
  // Moves (move) and sizes (size) without activating or raising.
  virtual void SetPos(int x, int y, int cx, int cy, bool move, bool size) = 0;
  virtual void Enable(bool enable) = 0;
  virtual void AddExStyle(uint32_t exStyle) {}
  // Takes the parent window's font; false when the window is gone.
  virtual bool ApplyFontOf(void* parentWnd) = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual bool GetText(std::string& text) const = 0;
  // Check box.
  virtual void SetCheck(bool checked) {}
  virtual bool GetCheck(bool& checked) const { return false; }
  // Combo box.
  virtual void ResetContent() {}
  virtual void AddString(const std::string& text) {}
  virtual void SetCurSel(int index) {}
  virtual bool GetCurSel(int& index) const { return false; }
};

// ---- The base: type 400, cannot show itself ----
class CCommonCtrl {
 public:
  static constexpr uint32_t kDefaultStyle = 0x10000000;  // WS_VISIBLE

  CCommonCtrl();
  virtual ~CCommonCtrl();
  CCommonCtrl(const CCommonCtrl&) = delete;
  CCommonCtrl& operator=(const CCommonCtrl&) = delete;

  // The class name the messages carry; the type id of the variable.
  virtual const char* GetClassName() const { return "CCommonCtrl"; }
  virtual VarTypeID GetKind() const { return VarID_ComUI_Ctrl; }

  virtual bool IsShown() const { return m_shown; }
  virtual bool ShowUI();
  virtual bool HideUI();
  void SetPos(int x, int y, int cx, int cy);
  void ApplyPos();
  Rect32 GetRect() const { return {m_x, m_y, m_x + m_cx, m_y + m_cy}; }
  // Returns the previous flag.
  bool Enable(bool enable);
  bool IsEnabled() const { return m_enabled; }
  virtual bool ApplyState();
  void* GetWnd() const { return m_view ? m_view->GetWnd() : nullptr; }
  void SetText(const std::string& text);
  // Shown: the window's text, stored too; else the stored text.
  std::string GetText();
  // save: from the window into the state.
  virtual bool UpdateData(bool save) { return true; }
  void Fire(const char* event);
  bool AddCallback(const char* event, CommonCtrlCallback callback);

  void SetParentWnd(void* wnd);
  // Used for the parent when no parent window is set (a dialog's children).
  void SetParentCtrl(CCommonCtrl* ctrl) { m_parentCtrl = ctrl; }
  CCommonCtrl* GetParentCtrl() const { return m_parentCtrl; }
  void* GetParentWnd() const;
  bool ApplyParentFont();

  bool GetListItemValue(const char* path, VarTypeID type, void* out) const;
  bool SetListItemValue(const char* path, VarTypeID type, const void* in);
  bool DeleteListItem(const char* path);
  CVarList* GetList() const;
  // One sub-list (type 31) per event name, each item a callback token.
  CVarList* GetCallbacks() const;

  // The stored fields.
  uint16_t GetCtrlId() const { return m_ctrlId; }
  void SetCtrlId(uint16_t id) { m_ctrlId = id; }
  uint32_t GetStyle() const { return m_style; }
  void SetStyle(uint32_t style) { m_style = style; }
  uint32_t GetExStyle() const { return m_exStyle; }
  void SetExStyle(uint32_t exStyle) { m_exStyle = exStyle; }
  const std::string& GetStoredText() const { return m_text; }

  // From the control's window, on the GUI thread.
  virtual void OnNotify(ECommonCtrlNotify code) {}
  // Whether Enter and Escape in a dialog are ignored.
  bool IgnoresOkCancel() const { return GetParentWnd() != nullptr; }
  ICommonCtrlView* GetView() const { return m_view.get(); }

 protected:
  // The simple kinds' ShowUI and HideUI: make the view and the window, or
  // destroy them (true when not shown).
  bool CreateWindowOfKind(bool passText);
  // The stored values a window is created from.
  SCommonCtrlCreate CreateParams(bool passText) const;
  bool HideWindowOfKind();

  uint16_t m_ctrlId = 0;
  uint32_t m_style = kDefaultStyle;
  uint32_t m_exStyle = 0;
  std::string m_text;
  int32_t m_x = -1, m_y = -1, m_cx = 0, m_cy = 0;
  bool m_shown = false;
  std::unique_ptr<ICommonCtrlView> m_view;
  void* m_parentWnd = nullptr;
  CCommonCtrl* m_parentCtrl = nullptr;
  CVar m_settings;   // type 31
  CVar m_callbacks;  // type 31
  bool m_enabled = true;
};

// The control a variable of type 400 to 406 holds; null (silent) otherwise.
CCommonCtrl* CommonCtrlOf(const CVar* var);

class CCommonCtrl_Button : public CCommonCtrl {
 public:
  CCommonCtrl_Button();
  ~CCommonCtrl_Button() override;
  const char* GetClassName() const override { return "CCommonCtrl_Button"; }
  VarTypeID GetKind() const override { return VarID_ComUI_Button; }
  bool ShowUI() override;
  bool HideUI() override;
  void OnNotify(ECommonCtrlNotify code) override;
};

class CCommonCtrl_Check : public CCommonCtrl {
 public:
  CCommonCtrl_Check();
  ~CCommonCtrl_Check() override;
  const char* GetClassName() const override { return "CCommonCtrl_Check"; }
  VarTypeID GetKind() const override { return VarID_ComUI_Check; }
  bool ShowUI() override;
  bool HideUI() override;
  bool ApplyState() override;
  bool GetCheck();
  // Returns the previous state.
  bool SetCheck(bool checked);
  void OnNotify(ECommonCtrlNotify code) override;

 private:
  bool m_checked = false;
};

class CCommonCtrl_Combo : public CCommonCtrl {
 public:
  CCommonCtrl_Combo();
  ~CCommonCtrl_Combo() override;
  const char* GetClassName() const override { return "CCommonCtrl_Combo"; }
  VarTypeID GetKind() const override { return VarID_ComUI_Combo; }
  bool ShowUI() override;
  bool HideUI() override;
  bool ApplyState() override;
  // "Strings" in the settings list, made empty on first use.
  CVarList* GetStrings();
  bool SetCurSel(int index);
  int GetCurSel() const { return m_curSel; }
  bool PrepareCombo();
  void OnNotify(ECommonCtrlNotify code) override;

 private:
  int32_t m_curSel = -1;
};

class CCommonCtrl_Edit : public CCommonCtrl {
 public:
  CCommonCtrl_Edit();
  ~CCommonCtrl_Edit() override;
  const char* GetClassName() const override { return "CCommonCtrl_Edit"; }
  VarTypeID GetKind() const override { return VarID_ComUI_Edit; }
  bool ShowUI() override;
  bool HideUI() override;
  bool UpdateData(bool save) override;
  void OnNotify(ECommonCtrlNotify code) override;
};

class CCommonCtrl_Static : public CCommonCtrl {
 public:
  CCommonCtrl_Static();
  ~CCommonCtrl_Static() override;
  const char* GetClassName() const override { return "CCommonCtrl_Static"; }
  VarTypeID GetKind() const override { return VarID_ComUI_Static; }
  bool ShowUI() override;
  bool HideUI() override;
};

// What a dialog template holds (ReadTemplateBuffer).
struct SCommonDlgTemplate {
  uint32_t style = 0, exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;  // UTF-8
};

class CCommonCtrl_Dlg : public CCommonCtrl {
 public:
  // The template: 1024 items of 2 bytes, the caption from offset 22.
  static constexpr int kTemplateBytes = 2048;
  static constexpr int kCaptionOffset = 22;
  static constexpr int kMaxCaptionUnits = (kTemplateBytes - kCaptionOffset) / 2 - 1;  // 1012

  CCommonCtrl_Dlg();
  ~CCommonCtrl_Dlg() override;
  const char* GetClassName() const override { return "CCommonCtrl_Dlg"; }
  VarTypeID GetKind() const override { return VarID_ComUI_Dialog; }
  bool IsShown() const override { return m_view && m_shown; }
  bool ShowUI() override;
  bool HideUI() override;
  bool UpdateData(bool save) override;
  bool ShowCtrls();
  bool HideCtrls();
  bool PrepareTemplateBuffer();
  const CBufferWrap* GetTemplate() const { return m_template.get(); }
  // The child controls (variables of the types 400 to 406), owned.
  CVarList* GetCtrls() const;
  void OnNotify(ECommonCtrlNotify code) override;

  // Reads a template made by PrepareTemplateBuffer; false when it is too
  // short or its caption has no terminator.
  static bool ReadTemplateBuffer(const CBufferWrap& buffer, SCommonDlgTemplate& out);

 private:
  std::unique_ptr<CBufferWrap> m_template;
  CVar m_ctrls;  // type 31
};

VORN_VARTYPEOF(CCommonCtrl, VarID_ComUI_Ctrl);
VORN_VARTYPEOF(CCommonCtrl_Dlg, VarID_ComUI_Dialog);
VORN_VARTYPEOF(CCommonCtrl_Edit, VarID_ComUI_Edit);
VORN_VARTYPEOF(CCommonCtrl_Combo, VarID_ComUI_Combo);
VORN_VARTYPEOF(CCommonCtrl_Button, VarID_ComUI_Button);
VORN_VARTYPEOF(CCommonCtrl_Static, VarID_ComUI_Static);
VORN_VARTYPEOF(CCommonCtrl_Check, VarID_ComUI_Check);

// Registers the types 400 to 406 (create and destroy) with the variable
// factory. Idempotent; done on its own when the program holds this code.
bool RegisterCommonCtrlVarTypes();

}  // namespace vorn
