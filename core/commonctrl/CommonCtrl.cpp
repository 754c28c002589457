/*
 * Keeps the state of run-time controls in fields that outlive their windows, and builds or tears
 * down the window through a view supplied by the host. Showing makes the view, creates the window
 * from the stored fields, marks the control shown and then pushes the rest through the virtual
 * ApplyState; hiding reads user input back where a kind has any, then destroys the view. User
 * actions come in through OnNotify, which refreshes stored state or fires named events to
 * callbacks found by token. A dialog does the same with a binary template and then walks its child
 * list, so its own window must exist before the children are shown and until they are hidden.
 */
#include "core/commonctrl/CommonCtrl.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "core/Report.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"

namespace vorn {

// ---- The callback table ----

namespace {
// Entries are appended and never removed or reordered, which is what keeps a token valid for the
// life of the process.
struct SCallbackTable {
  std::mutex lock;  // a leaf: held only to look up or append
  std::vector<CommonCtrlCallback> callbacks;  // token = index + 1
};
// A function-local static is built on first use, so registrations made during static
// initialization elsewhere still find a constructed table.
SCallbackTable& Callbacks() {
  static SCallbackTable table;
  return table;
}
}  // namespace

void* RegisterCommonCtrlCallback(CommonCtrlCallback callback) {
  if (!callback) return nullptr;
  SCallbackTable& table = Callbacks();
  std::lock_guard lock(table.lock);
  // The linear search makes registration idempotent: a callback already at index 2 gives token 3
  // again instead of a second entry.
  size_t i = 0;
  while (i < table.callbacks.size() && table.callbacks[i] != callback) ++i;
  if (i == table.callbacks.size()) table.callbacks.push_back(callback);
  // The + 1 keeps 0 free, so a null pointer can never be a valid token.
  return reinterpret_cast<void*>(static_cast<uintptr_t>(i + 1));
}

CommonCtrlCallback FindCommonCtrlCallback(const void* token) {
  const uintptr_t n = reinterpret_cast<uintptr_t>(token);
  SCallbackTable& table = Callbacks();
  std::lock_guard lock(table.lock);
  // The token is only compared as a number and never dereferenced. With three callbacks stored, 1
  // to 3 give entries 0 to 2; 0, 4 or a real address gives null.
  return n >= 1 && n <= table.callbacks.size() ? table.callbacks[n - 1] : nullptr;
}

// ---- The base ----

CCommonCtrl::CCommonCtrl() {
  // The results of Create are not looked at here, which is why users of GetList and GetCallbacks
  // test for null first.
  m_settings.Create(VarID_varlist, "Settings");
  m_callbacks.Create(VarID_varlist, "Callbacks");
}

CCommonCtrl::~CCommonCtrl() = default;

CVarList* CCommonCtrl::GetList() const { return m_settings.As<CVarList>(); }
CVarList* CCommonCtrl::GetCallbacks() const { return m_callbacks.As<CVarList>(); }

bool CCommonCtrl::ShowUI() {
  ReportError("CCommonCtrl::ShowUI error:\r\n - overrideable  base method should not be called");
  return false;
}

bool CCommonCtrl::HideUI() {
  // Hiding a control that is not shown counts as success, as in the derived kinds.
  if (!m_shown) return true;
  ReportError("CCommonCtrl::HideUI error:\r\n - overrideable base method should not be called");
  return false;
}

// The values are stored even without a window; ApplyState applies them once one exists.
void CCommonCtrl::SetPos(int x, int y, int cx, int cy) {
  m_x = x;
  m_y = y;
  m_cx = cx;
  m_cy = cy;
  ApplyPos();
}

void CCommonCtrl::ApplyPos() {
  // Position and size are applied separately, each only when both of its values are usable. The
  // initial -1, -1, 0, 0 neither moves nor sizes; 10, 20, 0, 0 moves only; 10, -1, 80, 25 sizes
  // only.
  if (m_view) m_view->SetPos(m_x, m_y, m_cx, m_cy, m_x >= 0 && m_y >= 0, m_cx > 0 && m_cy > 0);
}

bool CCommonCtrl::Enable(bool enable) {
  const bool previous = m_enabled;
  m_enabled = enable;
  if (m_view) m_view->Enable(enable);
  return previous;
}

// Pushes the stored state into a newly made window. Overrides call this first and stop when it
// returns false, which means there is no view. A failure to take the parent's font does not stop
// the remaining steps.
bool CCommonCtrl::ApplyState() {
  if (!m_view) return false;
  ApplyParentFont();
  Enable(m_enabled);
  ApplyPos();
  m_view->AddExStyle(m_exStyle);
  return true;
}

void CCommonCtrl::SetText(const std::string& text) {
  m_text = text;
  // IsShown is virtual: a dialog is not shown while its window is still being created, so text set
  // at that moment is only stored.
  if (IsShown() && m_view) m_view->SetText(text);
}

std::string CCommonCtrl::GetText() {
  if (IsShown() && m_view) {
    std::string text;
    // The text goes through a local, so a window that is gone leaves the last stored text
    // untouched.
    if (m_view->GetText(text)) m_text = text;
  }
  return m_text;
}

void CCommonCtrl::Fire(const char* event) {
  if (!event) return;
  // The sub-list is looked up again on every step: a callback may add
  // callbacks, or change the list under us.
  for (int i = 0;; ++i) {
    // FindData looks for a sub-list named after the event; an event nobody subscribed to has none,
    // and the walk ends at once.
    CVarList* list = GetCallbacks() ? GetCallbacks()->FindData<CVarList>(event) : nullptr;
    if (!list || i >= list->GetCount()) return;
    CVar* item = list->At(i);
    void* token = nullptr;
    // An item of another type or with a null value is passed over silently; only a non-null
    // pointer unknown to the table is reported below.
    if (!item || !item->IsType(VarID_voidptr) || !item->GetValue(&token) || !token) continue;
    CommonCtrlCallback callback = FindCommonCtrlCallback(token);
    if (!callback) {
      ReportErrorF("CCommonCtrl::Fire error:\r\n - '%s' holds a value that is no registered callback: skipped",
                   event);
      continue;
    }
    // The table lock was released when the lookup returned, so the callback may itself register or
    // add callbacks. One appended to this event's list is reached later in the same walk.
    callback(event, this);
  }
}

bool CCommonCtrl::AddCallback(const char* event, CommonCtrlCallback callback) {
  CVar* sub = nullptr;
  CVarList* list = nullptr;
  // The sub-list for the event is made on the first subscription and reused afterwards. The chain
  // stops at the first failure, so sub is read only after GetOrCreate succeeded.
  if (!event || !*event || !callback || !GetCallbacks() ||
      !GetCallbacks()->GetOrCreate(VarID_varlist, event, &sub) || !(list = sub->As<CVarList>())) {
    ReportError("CCommonCtrl::AddCallback error:\r\n - cannot create list");
    return false;
  }
  CVar* item = nullptr;
  if (!list->Create(VarID_voidptr, nullptr, &item)) {
    ReportError("CCommonCtrl::AddCallback error:\r\n - cannot create callback pointer");
    return false;
  }
  void* token = RegisterCommonCtrlCallback(callback);
  // SetValue takes the address of the value, so the address of the token variable is passed,
  // matching GetValue in Fire. No search for an equal token is made before adding.
  return item->SetValue(&token);
}

void CCommonCtrl::SetParentWnd(void* wnd) {
  m_parentWnd = wnd;
  // Clearing the parent control leaves a single source for the parent. SetParentWnd(nullptr)
  // clears both, so a dialog can adopt the control when it next shows its children.
  m_parentCtrl = nullptr;
}

void* CCommonCtrl::GetParentWnd() const {
  if (m_parentWnd) return m_parentWnd;
  // The parent control's window is asked for on every call and not cached, because a dialog gets a
  // new view each time it is shown.
  return m_parentCtrl ? m_parentCtrl->GetWnd() : nullptr;
}

bool CCommonCtrl::ApplyParentFont() {
  if (!m_view) return false;
  void* parent = GetParentWnd();
  // Having no parent is not an error: the window just keeps its own font.
  if (!parent) return true;
  return m_view->ApplyFontOf(parent);
}

bool CCommonCtrl::GetListItemValue(const char* path, VarTypeID type, void* out) const {
  return GetList() && GetList()->GetItemValueA(path, type, out);
}

bool CCommonCtrl::SetListItemValue(const char* path, VarTypeID type, const void* in) {
  return GetList() && GetList()->SetItemValueA(path, type, in);
}

bool CCommonCtrl::DeleteListItem(const char* path) { return GetList() && GetList()->DeleteItemA(path); }

SCommonCtrlCreate CCommonCtrl::CreateParams(bool passText) const {
  SCommonCtrlCreate params;
  params.kind = GetKind();
  params.id = m_ctrlId;
  params.style = m_style;
  params.rect = GetRect();
  params.parent = GetParentWnd();
  // Kinds that pass no text here leave params.text empty; the edit box sends its text after
  // creation instead.
  if (passText) params.text = m_text;
  return params;
}

// Shared ShowUI of the simple kinds. A control already shown gives false without a report, and a
// failed creation drops the view, so the stored state stays as it was and a later call can try
// again.
bool CCommonCtrl::CreateWindowOfKind(bool passText) {
  if (m_shown) return false;
  const SCommonCtrlCreate params = CreateParams(passText);
  m_view = CHostUiCall().Shell().CreateCommonCtrlView(*this);
  if (!m_view || !m_view->Create(params)) {
    ReportErrorF("%s::ShowUI error:\r\n - call to create failed", GetClassName());
    m_view.reset();
    return false;
  }
  // Must be set before ApplyState: a combo box fills its list from there, and PrepareCombo refuses
  // while m_shown is false.
  m_shown = true;
  ApplyState();
  return true;
}

bool CCommonCtrl::HideWindowOfKind() {
  if (!m_shown) return true;
  if (m_view) m_view->Destroy();
  // The control counts as hidden whatever Destroy returned, since the view is dropped in any case.
  m_shown = false;
  m_view.reset();
  return true;
}

// Each case asks for the class tied to that type id and converts the pointer to the base. A new
// control kind needs a case here besides its registration, or a dialog will report it as no
// control.
CCommonCtrl* CommonCtrlOf(const CVar* var) {
  if (!var) return nullptr;
  switch (var->GetType()) {
    case VarID_ComUI_Ctrl: return var->As<CCommonCtrl>();
    case VarID_ComUI_Dialog: return var->As<CCommonCtrl_Dlg>();
    case VarID_ComUI_Edit: return var->As<CCommonCtrl_Edit>();
    case VarID_ComUI_Combo: return var->As<CCommonCtrl_Combo>();
    case VarID_ComUI_Button: return var->As<CCommonCtrl_Button>();
    case VarID_ComUI_Static: return var->As<CCommonCtrl_Static>();
    case VarID_ComUI_Check: return var->As<CCommonCtrl_Check>();
    default: return nullptr;
  }
}

// ---- Button ----

CCommonCtrl_Button::CCommonCtrl_Button() {
  m_style = 0x50010000;
  m_text = "Button";
}
// Each kind hides itself in its own destructor, because in the base destructor the virtual call
// would reach the base HideUI, which destroys nothing.
CCommonCtrl_Button::~CCommonCtrl_Button() { HideUI(); }

bool CCommonCtrl_Button::ShowUI() { return CreateWindowOfKind(true); }

bool CCommonCtrl_Button::HideUI() { return HideWindowOfKind(); }

void CCommonCtrl_Button::OnNotify(ECommonCtrlNotify code) {
  if (code == ECommonCtrlNotify::Clicked) Fire("BN_CLICKED");
}

// ---- Check box ----

CCommonCtrl_Check::CCommonCtrl_Check() {
  m_style = 0x50010003;
  m_text = "Check";
}
CCommonCtrl_Check::~CCommonCtrl_Check() { HideUI(); }

bool CCommonCtrl_Check::ShowUI() { return CreateWindowOfKind(true); }

bool CCommonCtrl_Check::HideUI() {
  // The user's last choice is kept.
  if (m_shown) GetCheck();
  // GetCheck has to run before this call, while the view can still answer.
  return HideWindowOfKind();
}

bool CCommonCtrl_Check::ApplyState() {
  if (!CCommonCtrl::ApplyState()) return false;
  // m_checked is passed by value, and that matters: SetCheck first calls GetCheck, which
  // overwrites m_checked with the new window's state. The copy still carries the stored choice.
  SetCheck(m_checked);
  return true;
}

bool CCommonCtrl_Check::GetCheck() {
  bool checked = false;
  // Without a view, or when its window is gone, the last stored state is the answer.
  if (m_view && m_view->GetCheck(checked)) m_checked = checked;
  return m_checked;
}

bool CCommonCtrl_Check::SetCheck(bool checked) {
  const bool previous = GetCheck();
  if (m_view) m_view->SetCheck(checked);
  m_checked = checked;
  return previous;
}

void CCommonCtrl_Check::OnNotify(ECommonCtrlNotify code) {
  if (code != ECommonCtrlNotify::Clicked) return;
  bool checked = m_checked;
  if (m_view) m_view->GetCheck(checked);
  // The state is stored before the event fires, so callbacks that call GetCheck see the new value.
  // If the view cannot answer, the stored state is written back unchanged.
  SetCheck(checked);
  Fire("BN_CLICKED");
}

// ---- Combo box ----

CCommonCtrl_Combo::CCommonCtrl_Combo() {
  m_style = 0x50010003;
  m_ctrlId = 0xFFFF;
}
CCommonCtrl_Combo::~CCommonCtrl_Combo() { HideUI(); }

// No window text is passed; the content comes from the string list when ApplyState calls
// PrepareCombo.
bool CCommonCtrl_Combo::ShowUI() { return CreateWindowOfKind(false); }

bool CCommonCtrl_Combo::HideUI() { return HideWindowOfKind(); }

bool CCommonCtrl_Combo::ApplyState() {
  if (!CCommonCtrl::ApplyState()) return false;
  PrepareCombo();
  return true;
}

CVarList* CCommonCtrl_Combo::GetStrings() {
  CVar* var = nullptr;
  if (!GetList() || !GetList()->GetOrCreate(VarID_varlist, "Strings", &var)) return nullptr;
  return var->As<CVarList>();
}

// Checks the index against the stored string list, so it also works while hidden. With three
// strings, 2 is stored and gives true, 3 stores -1 and gives false, and -5 stores -1 and gives
// true.
bool CCommonCtrl_Combo::SetCurSel(int index) {
  CVarList* strings = GetStrings();
  if (!strings) {
    ReportError("CCommonCtrl_Combo::SetCurSel error:\r\n - cannot retrieve string list");
    return false;
  }
  const bool inRange = index < strings->GetCount();
  // Any negative index is "no selection", stored as -1.
  m_curSel = inRange && index >= 0 ? index : -1;
  if (m_shown && m_view) m_view->SetCurSel(m_curSel);
  return inRange;
}

// Rebuilds the window's list from "Strings". Call it again after changing the strings of a shown
// combo box, because the window holds its own entries.
bool CCommonCtrl_Combo::PrepareCombo() {
  if (!m_shown || !m_view) return false;
  // Emptying first keeps a repeated call from adding every string twice.
  m_view->ResetContent();
  CVarList* strings = GetStrings();
  if (!strings) {
    ReportError("CCommonCtrl_Combo::PrepareCombo error:\r\n - cannot retrieve string list");
    return false;
  }
  for (const CVar* item : *strings) {
    const std::string* text = item->As<std::string>();
    if (!text) {
      ReportError("CCommonCtrl_Combo::PrepareCombo error:\r\n - cannot access string");
      // The first item that is no string ends the filling: the strings before it stay in the
      // window and the selection is not applied.
      return false;
    }
    m_view->AddString(*text);
  }
  // Filling comes first because the index refers to the entries just added. If the list has shrunk
  // below the stored selection, this resets it to -1 and returns false.
  return SetCurSel(m_curSel);
}

void CCommonCtrl_Combo::OnNotify(ECommonCtrlNotify code) {
  int index = -1;
  // The local index keeps m_curSel unchanged when the view cannot answer. No event is fired for a
  // selection change.
  if (code == ECommonCtrlNotify::SelChange && m_view && m_view->GetCurSel(index)) m_curSel = index;
}

// ---- Edit box ----

CCommonCtrl_Edit::CCommonCtrl_Edit() {
  m_style = 0x50810000;
  m_exStyle = 0x200;
  m_text = "Edit box";
}
CCommonCtrl_Edit::~CCommonCtrl_Edit() { HideUI(); }

bool CCommonCtrl_Edit::ShowUI() {
  if (!CreateWindowOfKind(false)) return false;
  // Creation was not given the text, so it is written now; this works only because m_shown is
  // already true.
  UpdateData(false);
  return true;
}

bool CCommonCtrl_Edit::HideUI() {
  // The user's last input is kept.
  if (m_shown) UpdateData(true);
  // The window must still exist when UpdateData reads it, so destroying comes last.
  return HideWindowOfKind();
}

bool CCommonCtrl_Edit::UpdateData(bool save) {
  if (!m_shown || !m_view) return false;
  if (save) {
    std::string text;
    // A window that no longer answers leaves the stored text in place, and the call still returns
    // true.
    if (m_view->GetText(text)) m_text = text;
  } else {
    m_view->SetText(m_text);
  }
  return true;
}

// The stored text is not refreshed before firing. A callback gets the current input from GetText,
// which asks the window, while GetStoredText may still return the older text.
void CCommonCtrl_Edit::OnNotify(ECommonCtrlNotify code) {
  switch (code) {
    case ECommonCtrlNotify::EditUpdate: Fire("ON_EN_UPDATE"); break;
    case ECommonCtrlNotify::EditChange: Fire("ON_EN_CHANGE"); break;
    case ECommonCtrlNotify::EditKillFocus: Fire("ON_EN_KILLFOCUS"); break;
    default: break;
  }
}

// ---- Static text ----

CCommonCtrl_Static::CCommonCtrl_Static() {
  m_style = 0x50000000;
  m_text = "Static text";
  m_ctrlId = 0xFFFF;
}
CCommonCtrl_Static::~CCommonCtrl_Static() { HideUI(); }

bool CCommonCtrl_Static::ShowUI() { return CreateWindowOfKind(true); }

bool CCommonCtrl_Static::HideUI() { return HideWindowOfKind(); }

// ---- Dialog ----

namespace {
// Low byte first whatever the machine's byte order; 0x90C80080 written by PutLE32 becomes 80 00 C8
// 90.
void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void PutLE32(uint8_t* p, uint32_t v) {
  PutLE16(p, uint16_t(v));
  PutLE16(p + 2, uint16_t(v >> 16));
}
uint16_t GetLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The upper half is widened to unsigned 32 bits before the shift, so a set top bit is not shifted
// into the sign of an int.
uint32_t GetLE32(const uint8_t* p) { return GetLE16(p) | (uint32_t(GetLE16(p + 2)) << 16); }

// UTF-8 to UTF-16; a malformed sequence gives U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    uint32_t c = s[i];
    // The lead byte gives the number of continuation bytes; -1 marks a byte that cannot start a
    // sequence, such as a stray 0x82.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    bool ok = extra >= 0 && i + extra < n;
    if (ok) {
      // Strips the length bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
      // three extra bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
      if (extra > 0) c &= 0x3F >> extra;
      for (int k = 1; k <= extra; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        c = (c << 6) | (s[i + k] & 0x3F);
      }
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 would decode to 0, below 0x80), values past U+10FFFF and
    // encoded surrogates. Testing !ok first also keeps extra = -1 from indexing kMin.
    if (!ok || c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(u'\uFFFD');
      // Only one byte is skipped, so decoding picks up again at the next possible lead byte. A
      // cut-off E2 82 at the end gives two U+FFFD.
      ++i;
      continue;
    }
    i += extra + 1;
    if (c >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D
      // and lower ten bits 0x200 give DE00.
      c -= 0x10000;
      out.push_back(char16_t(0xD800 + (c >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a pair and steps over its second half: D83D DE00 gives 0x1F600, written below as F0
      // 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form and becomes U+FFFD.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}
}  // namespace

CCommonCtrl_Dlg::CCommonCtrl_Dlg() {
  m_style = 0x90C80080;
  m_text = "Common Dialog";
  m_ctrls.Create(VarID_varlist, "Ctrls");
}

CCommonCtrl_Dlg::~CCommonCtrl_Dlg() {
  // Runs while the child list still exists, because hiding walks it to read back input and close
  // the child windows.
  HideUI();
  // The children go first: their windows belong to the dialog's.
  m_ctrls.Reset();
  m_template.reset();
}

CVarList* CCommonCtrl_Dlg::GetCtrls() const { return m_ctrls.As<CVarList>(); }

// Fills a fresh buffer in the layout of a Windows DLGTEMPLATE, with the caption after the fixed
// fields. The old template is dropped first, so after a failure there is none instead of an
// outdated one.
bool CCommonCtrl_Dlg::PrepareTemplateBuffer() {
  m_template.reset();
  auto buffer = std::make_unique<CBufferWrap>();
  if (!buffer->Init(kTemplateBytes / 2, 2)) {
    ReportError("CCommonCtrl_Dlg::PrepareTemplateBuffer error:\r\n - could not create buffer");
    return false;
  }
  auto* p = static_cast<uint8_t*>(buffer->GetPtr());
  PutLE32(p + 0, m_style);
  PutLE32(p + 4, m_exStyle);
  // The item count is 0 because the children are not part of the template; ShowCtrls creates them
  // afterwards.
  PutLE16(p + 8, 0);
  // Coordinates are stored as 16 bits; -1 becomes FFFF and ReadTemplateBuffer turns it back into
  // -1.
  PutLE16(p + 10, uint16_t(m_x));
  PutLE16(p + 12, uint16_t(m_y));
  // An unset size of 0 is written as 1, so the template never holds an empty or negative extent.
  PutLE16(p + 14, uint16_t(m_cx > 0 ? m_cx : 1));
  PutLE16(p + 16, uint16_t(m_cy > 0 ? m_cy : 1));
  // Menu and window class (18, 20) stay 0: none, the standard dialog class.
  std::u16string caption = Utf8ToUtf16(m_text);
  // A longer caption is cut to what the template holds, never mid-pair.
  if (caption.size() > size_t(kMaxCaptionUnits)) {
    size_t keep = kMaxCaptionUnits;
    // If the last unit kept is the first half of a surrogate pair, it is dropped as well, leaving
    // 1011 units.
    if (caption[keep - 1] >= 0xD800 && caption[keep - 1] <= 0xDBFF) --keep;
    caption.resize(keep);
  }
  // No terminator is written: it relies on the rest of the buffer being zero. A full caption of
  // 1012 units ends at byte 2045, which leaves bytes 2046 and 2047 for it.
  for (size_t i = 0; i < caption.size(); ++i) PutLE16(p + kCaptionOffset + 2 * i, caption[i]);
  m_template = std::move(buffer);
  return true;
}

bool CCommonCtrl_Dlg::ReadTemplateBuffer(const CBufferWrap& buffer, SCommonDlgTemplate& out) {
  const auto* p = static_cast<const uint8_t*>(buffer.GetPtr());
  const int64_t size = buffer.GetByteSize();
  // The minimum is 24 bytes: the fixed part up to offset 22 and at least the caption's terminator.
  if (!p || size < kCaptionOffset + 2) return false;
  out.style = GetLE32(p);
  out.exStyle = GetLE32(p + 4);
  out.x = int16_t(GetLE16(p + 10));
  out.y = int16_t(GetLE16(p + 12));
  out.cx = int16_t(GetLE16(p + 14));
  out.cy = int16_t(GetLE16(p + 16));
  std::u16string caption;
  // Both bytes of a unit must lie inside the buffer. When no zero unit is found the result is
  // false, with the numeric fields of out already filled and its caption unchanged.
  for (int64_t at = kCaptionOffset; at + 1 < size; at += 2) {
    const uint16_t unit = GetLE16(p + at);
    if (unit == 0) {
      out.caption = Utf16ToUtf8(caption);
      return true;
    }
    caption.push_back(char16_t(unit));
  }
  return false;
}

bool CCommonCtrl_Dlg::ShowUI() {
  if (IsShown()) {
    ReportError("CCommonCtrl_Dlg::ShowUI error:\r\n - Window is already shown");
    return false;
  }
  if (!PrepareTemplateBuffer()) {
    ReportError("CCommonCtrl_Dlg::ShowUI error:\r\n - PrepareTemplate failed");
    return false;
  }
  SCommonCtrlCreate params = CreateParams(true);
  // The view gets a plain pointer to the template, which stays owned by the dialog.
  params.dlgTemplate = m_template.get();
  if (!m_view) m_view = CHostUiCall().Shell().CreateCommonCtrlView(*this);
  // "OnInitDialog" fires inside Create: not yet shown, no child shown.
  if (!m_view || !m_view->Create(params)) {
    m_view.reset();
    ReportError("CCommonCtrl_Dlg::ShowUI error:\r\n - CreateIndirect failed");
    return false;
  }
  // Has to come before ShowCtrls, which refuses while the dialog is not shown. The result of
  // ShowCtrls is not used: the dialog stays open even if a child could not be shown.
  m_shown = true;
  m_view->ShowNormal();
  ApplyState();
  ShowCtrls();
  return true;
}

bool CCommonCtrl_Dlg::HideUI() {
  if (!IsShown()) return true;
  // The children go first, while their windows still exist, so that edit text and check state can
  // be read back before the parent window is destroyed.
  HideCtrls();
  if (!m_view->Destroy()) {
    ReportError("CCommonCtrl_Dlg::HideUI error:\r\n - call to DestroyWindow failed");
    // The view and the shown flag are kept on failure, so HideUI can be called again; the children
    // have been through HideCtrls by then.
    return false;
  }
  m_shown = false;
  m_view.reset();
  return true;
}

namespace {
// The messages of one walk over a dialog's children.
struct SCtrlWalk {
  const char* noVar;
  const char* noCtrl;
  const char* failed;
};

// Calls op on each child in list order; the first failure reports its
// message and ends the walk, the later children untouched.
template <class Op>
bool WalkCtrls(CVarList* ctrls, const SCtrlWalk& msgs, Op op) {
  // A null list counts as empty and gives true. The count is read again on every step, so a list
  // that shrinks during op is not indexed past its end.
  for (int i = 0; ctrls && i < ctrls->GetCount(); ++i) {
    CVar* var = ctrls->At(i);
    if (!var) {
      ReportError(msgs.noVar);
      return false;
    }
    CCommonCtrl* ctrl = CommonCtrlOf(var);
    if (!ctrl) {
      ReportError(msgs.noCtrl);
      return false;
    }
    if (!op(*ctrl)) {
      ReportError(msgs.failed);
      return false;
    }
  }
  return true;
}
}  // namespace

// A parent set on the child beforehand is respected. A simple child that is already shown returns
// false from ShowUI, which ends the walk there, as does a plain type 400 child.
bool CCommonCtrl_Dlg::ShowCtrls() {
  if (!IsShown()) return false;
  static constexpr SCtrlWalk kMsgs{"CCommonCtrl_Dlg::ShowCtrls error:\r\n - could not get var",
                                   "CCommonCtrl_Dlg::ShowCtrl serror:\r\n - could not retrieve control",
                                   "CCommonCtrl_Dlg::ShowCtrl serror:\r\n - call to ShowUI failed"};
  return WalkCtrls(GetCtrls(), kMsgs, [this](CCommonCtrl& ctrl) {
    // A child without a parent of its own is placed in this dialog.
    if (!ctrl.GetParentWnd() && !ctrl.GetParentCtrl()) ctrl.SetParentCtrl(this);
    return ctrl.ShowUI();
  });
}

bool CCommonCtrl_Dlg::HideCtrls() {
  if (!IsShown()) return false;
  static constexpr SCtrlWalk kMsgs{"CCommonCtrl_Dlg::HideCtrls error:\r\n - could not get var",
                                   "CCommonCtrl_Dlg::HideCtrls error:\r\n - could not retrieve control",
                                   "CCommonCtrl_Dlg::HideCtrls error:\r\n - call to HideUI failed"};
  return WalkCtrls(GetCtrls(), kMsgs, [](CCommonCtrl& ctrl) { return ctrl.HideUI(); });
}

// Kinds without their own UpdateData use the base one, which does nothing and returns true. An
// edit box or nested dialog that has no window returns false and ends the walk.
bool CCommonCtrl_Dlg::UpdateData(bool save) {
  if (!IsShown()) return false;
  static constexpr SCtrlWalk kMsgs{"CCommonCtrl_Dlg::UpdateData error:\r\n - could not get var",
                                   "CCommonCtrl_Dlg::UpdateData serror:\r\n - could not retrieve control",
                                   "CCommonCtrl_Dlg::UpdateData serror:\r\n - call to UpdateData failed"};
  return WalkCtrls(GetCtrls(), kMsgs, [save](CCommonCtrl& ctrl) { return ctrl.UpdateData(save); });
}

void CCommonCtrl_Dlg::OnNotify(ECommonCtrlNotify code) {
  if (code == ECommonCtrlNotify::InitDialog) Fire("OnInitDialog");
}

// ---- Registration ----

bool RegisterCommonCtrlVarTypes() {
  // The static runs the chain once, and later calls return the same result. The chain stops at the
  // first type refused, leaving those after it unregistered.
  static const bool registered = VARFAC_RegisterType(VarID_ComUI_Ctrl, nullptr, VarTypeHooksFor<CCommonCtrl>()) &&
                                 VARFAC_RegisterType(VarID_ComUI_Dialog, nullptr, VarTypeHooksFor<CCommonCtrl_Dlg>()) &&
                                 VARFAC_RegisterType(VarID_ComUI_Edit, nullptr, VarTypeHooksFor<CCommonCtrl_Edit>()) &&
                                 VARFAC_RegisterType(VarID_ComUI_Combo, nullptr, VarTypeHooksFor<CCommonCtrl_Combo>()) &&
                                 VARFAC_RegisterType(VarID_ComUI_Button, nullptr, VarTypeHooksFor<CCommonCtrl_Button>()) &&
                                 VARFAC_RegisterType(VarID_ComUI_Static, nullptr, VarTypeHooksFor<CCommonCtrl_Static>()) &&
                                 VARFAC_RegisterType(VarID_ComUI_Check, nullptr, VarTypeHooksFor<CCommonCtrl_Check>());
  return registered;
}

namespace {
// Registered as soon as the program holds the controls, so that a plug-in's
// var.Create of types 400 to 406 finds them.
const bool g_commonCtrlTypesRegistered = RegisterCommonCtrlVarTypes();
}  // namespace

}  // namespace vorn
