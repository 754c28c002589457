// The run-time controls without windows: the shared table over a recording
// view, the headless answers, the defaults of each kind, the dialog's
// template and the callback table.
#include "core/commonctrl/CommonCtrl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/VarFactory.h"
#include "core/VarList.h"
#include "support/core/CommonCtrlCases.h"
#include "support/core/CommonCtrlStub.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Drives the controls against a host that records what happens in place of opening windows, and
// pins down headless failures, defaults, dialog template bytes and callback tokens. CStubDriver
// turns the requests of the shared cases into calls on the view the host holds for a control, and
// the CommonCtrlTest fixture installs that host for the length of one test. Tests declared with
// TEST install no host, so a control's state can be read there but ShowUI fails. The callback
// tests that fire an event share the counter g_called and set it to 0 first.
class CStubDriver : public ICommonCtrlDriver {
 public:
  void Place(CCommonCtrl& ctrl) override {}
  void Click(CCommonCtrl& ctrl) override { View(ctrl).Click(); }
  void Type(CCommonCtrl& ctrl, const std::string& text) override { View(ctrl).Type(text); }
  void Pick(CCommonCtrl& ctrl, int index) override { View(ctrl).Pick(index); }
  Rect32 WndRect(CCommonCtrl& ctrl) override { return View(ctrl).m_rect; }
  bool WndChecked(CCommonCtrl& ctrl) override { return View(ctrl).m_checked; }
  bool WndEnabled(CCommonCtrl& ctrl) override { return View(ctrl).m_enabled; }
  int WndCurSel(CCommonCtrl& ctrl) override { return View(ctrl).m_curSel; }
  int WndCount(CCommonCtrl& ctrl) override { return int(View(ctrl).m_items.size()); }
  std::string WndText(CCommonCtrl& ctrl) override {
    CRecordingCtrlView& view = View(ctrl);
    // A combo's text is the item it has selected. The sign is tested before indexing because -1
    // stands for no selection, which gives an empty text.
    if (ctrl.GetKind() == VarID_ComUI_Combo) return view.m_curSel >= 0 ? view.m_items[view.m_curSel] : "";
    return view.m_text;
  }

 private:
  // EXPECT_NE records a failure but lets the function go on, so a reference is still needed when
  // the control has no view. The fallback objects are static so that this reference outlives the
  // call, and they are declared in the order in which the last one needs them.
  static CRecordingCtrlView& View(CCommonCtrl& ctrl) {
    static std::vector<std::string> none;
    static CCommonCtrl dummy;
    static CRecordingCtrlView missing(dummy, none, true);
    CRecordingCtrlView* view = CRecordingCtrlHost::ViewOf(ctrl);
    EXPECT_NE(view, nullptr) << ctrl.GetClassName() << " has no window";
    return view ? *view : missing;
  }
};

class CommonCtrlTest : public ::testing::Test {
 protected:
  // The host member is built before this body runs and destroyed after the destructor's body, so
  // the installed pointer refers to a live host throughout. GoogleTest makes a new fixture for
  // each test, so the log and the failure switch start fresh.
  CommonCtrlTest() { SetHostUi(&host); }
  ~CommonCtrlTest() override { SetHostUi(nullptr); }
  CRecordingCtrlHost host;
};

TEST_F(CommonCtrlTest, SharedCasesOverTheRecordingView) {
  CStubDriver driver;
  RunCommonCtrlCases(driver);
}

TEST(CommonCtrl, HeadlessEveryKindFailsToShowAndKeepsItsState) {
  CReportCapture rep;
  const struct {
    VarTypeID type;
    const char* message;
  } cases[] = {
      {VarID_ComUI_Button, "CCommonCtrl_Button::ShowUI error:\r\n - call to create failed"},
      {VarID_ComUI_Check, "CCommonCtrl_Check::ShowUI error:\r\n - call to create failed"},
      {VarID_ComUI_Combo, "CCommonCtrl_Combo::ShowUI error:\r\n - call to create failed"},
      {VarID_ComUI_Edit, "CCommonCtrl_Edit::ShowUI error:\r\n - call to create failed"},
      {VarID_ComUI_Static, "CCommonCtrl_Static::ShowUI error:\r\n - call to create failed"},
      {VarID_ComUI_Dialog, "CCommonCtrl_Dlg::ShowUI error:\r\n - CreateIndirect failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // One capture serves the whole loop and the errors are compared as a full list, so the message
    // of the previous kind has to go first.
    rep.Clear();
    CVar var;
    ASSERT_TRUE(var.Create(c.type, "Ctrl"));
    CCommonCtrl* ctrl = CommonCtrlOf(&var);
    ASSERT_NE(ctrl, nullptr);
    ctrl->SetText("kept");
    ctrl->Enable(false);
    EXPECT_FALSE(ctrl->ShowUI());
    EXPECT_EQ(rep.Errors(), Msgs({c.message}));
    EXPECT_FALSE(ctrl->IsShown());
    EXPECT_EQ(ctrl->GetWnd(), nullptr);
    EXPECT_EQ(ctrl->GetText(), "kept");
    EXPECT_FALSE(ctrl->IsEnabled());
    // Hiding a control that was not shown counts as success.
    EXPECT_TRUE(ctrl->HideUI());
  }
  // The check mark is set before the failed show and read after it, as state beyond the text and
  // enabled flag that the loop covers.
  CCommonCtrl_Check check;
  check.SetCheck(true);
  EXPECT_FALSE(check.ShowUI());
  EXPECT_TRUE(check.GetCheck());
}

TEST_F(CommonCtrlTest, AFailedCreationDropsTheWindowObjectAndALaterShowTriesAgain) {
  CReportCapture rep;
  CCommonCtrl_Edit edit;
  host.failCreate = true;
  EXPECT_FALSE(edit.ShowUI());
  // The view must be gone after the failure, not left half made, so that the next ShowUI starts
  // from nothing.
  EXPECT_EQ(edit.GetView(), nullptr);
  EXPECT_EQ(rep.Errors(), Msgs({"CCommonCtrl_Edit::ShowUI error:\r\n - call to create failed"}));
  host.failCreate = false;
  EXPECT_TRUE(edit.ShowUI());
  EXPECT_EQ(CRecordingCtrlHost::ViewOf(edit)->m_text, "Edit box");
  EXPECT_EQ(CRecordingCtrlHost::ViewOf(edit)->m_exStyle, 0x200u);
}

TEST(CommonCtrl, EachTypeIsMadeByTheFactoryWithItsDefaults) {
  // The type ids are written as plain numbers, so a changed numbering behind a type name fails
  // here.
  const struct {
    VarTypeID type;
    const char* name;
    const char* cls;
    uint32_t style, exStyle;
    const char* text;
    uint16_t id;
  } cases[] = {
      {400, "ComUI_Ctrl", "CCommonCtrl", 0x10000000, 0, "", 0},
      {401, "ComUI_Dialog", "CCommonCtrl_Dlg", 0x90C80080, 0, "Common Dialog", 0},
      {402, "ComUI_Edit", "CCommonCtrl_Edit", 0x50810000, 0x200, "Edit box", 0},
      {403, "ComUI_Combo", "CCommonCtrl_Combo", 0x50010003, 0, "", 0xFFFF},
      {404, "ComUI_Button", "CCommonCtrl_Button", 0x50010000, 0, "Button", 0},
      {405, "ComUI_Static", "CCommonCtrl_Static", 0x50000000, 0, "Static text", 0xFFFF},
      {406, "ComUI_Check", "CCommonCtrl_Check", 0x50010003, 0, "Check", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VARFAC_VarTypeInt(c.name), c.type);
    // The first round makes and frees the bare data through the factory. The CVar below then makes
    // the same type a second time, this time owned by a variable.
    void* data = nullptr;
    ASSERT_TRUE(VARFAC_CreateData(c.type, &data));
    EXPECT_TRUE(VARFAC_DeleteData(c.type, data));
    CVar var;
    ASSERT_TRUE(var.Create(c.type, "Ctrl"));
    CCommonCtrl* ctrl = CommonCtrlOf(&var);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_STREQ(ctrl->GetClassName(), c.cls);
    EXPECT_EQ(ctrl->GetKind(), c.type);
    EXPECT_EQ(ctrl->GetStyle(), c.style);
    EXPECT_EQ(ctrl->GetExStyle(), c.exStyle);
    EXPECT_EQ(ctrl->GetStoredText(), c.text);
    EXPECT_EQ(ctrl->GetCtrlId(), c.id);
    // All four fields at -1 are the state of a rectangle that nobody has set.
    EXPECT_EQ(R(ctrl->GetRect()), "-1,-1,-1,-1");
    EXPECT_TRUE(ctrl->IsEnabled());
    EXPECT_FALSE(ctrl->IsShown());
    EXPECT_EQ(ctrl->GetParentWnd(), nullptr);
    EXPECT_EQ(ctrl->GetList()->GetCount(), 0);
    EXPECT_EQ(ctrl->GetCallbacks()->GetCount(), 0);
  }
  CCommonCtrl_Combo combo;
  EXPECT_EQ(combo.GetCurSel(), -1);
  CCommonCtrl_Check check;
  EXPECT_FALSE(check.GetCheck());
}

TEST_F(CommonCtrlTest, DeletingTheVariableOfAShownControlDestroysItsWindowFirst) {
  {
    CVar var;
    ASSERT_TRUE(var.Create(VarID_ComUI_Dialog, "Dlg"));
    auto* dlg = var.As<CCommonCtrl_Dlg>();
    dlg->GetCtrls()->Create(VarID_ComUI_Check, "Check");
    ASSERT_TRUE(dlg->ShowUI());
    // Drops the entries from showing the dialog, so that the log holds only what the end of the
    // inner block causes when var is destroyed.
    host.log.clear();
  }
  // The child goes completely before the dialog, and for each control the window is destroyed
  // before its view object is deleted.
  EXPECT_EQ(host.log, std::vector<std::string>({"destroy CCommonCtrl_Check", "delete CCommonCtrl_Check",
                                                "destroy CCommonCtrl_Dlg", "delete CCommonCtrl_Dlg"}));
}

TEST_F(CommonCtrlTest, ADialogWhoseWindowWillNotCloseStaysShown) {
  CReportCapture rep;
  CCommonCtrl_Dlg dlg;
  ASSERT_TRUE(dlg.ShowUI());
  CRecordingCtrlHost::ViewOf(dlg)->m_failDestroy = true;
  EXPECT_FALSE(dlg.HideUI());
  EXPECT_EQ(rep.Errors(), Msgs({"CCommonCtrl_Dlg::HideUI error:\r\n - call to DestroyWindow failed"}));
  EXPECT_TRUE(dlg.IsShown());
  // Lifts the failure so that the dialog can close for real before it goes out of scope.
  CRecordingCtrlHost::ViewOf(dlg)->m_failDestroy = false;
  EXPECT_TRUE(dlg.HideUI());
}

TEST_F(CommonCtrlTest, ShowCtrlsAndUpdateDataReportAVariableThatIsNoControl) {
  CReportCapture rep;
  CCommonCtrl_Dlg dlg;
  // Before the dialog is shown, both calls fail without a report: the full error list checked
  // below has no entry for them.
  EXPECT_FALSE(dlg.ShowCtrls());
  EXPECT_FALSE(dlg.HideCtrls());
  ASSERT_TRUE(dlg.ShowUI());
  EXPECT_TRUE(dlg.UpdateData(true));  // no children
  // The child list takes variables of any type, so each walk over the children has to cope with
  // one that is no control.
  dlg.GetCtrls()->AddValueT<int32_t>("NotAControl", 3);
  EXPECT_FALSE(dlg.ShowCtrls());
  EXPECT_FALSE(dlg.UpdateData(false));
  EXPECT_FALSE(dlg.HideCtrls());
  EXPECT_EQ(rep.Errors(), Msgs({"CCommonCtrl_Dlg::ShowCtrl serror:\r\n - could not retrieve control",
                                "CCommonCtrl_Dlg::UpdateData serror:\r\n - could not retrieve control",
                                "CCommonCtrl_Dlg::HideCtrls error:\r\n - could not retrieve control"}));
  // The dialog still closes.
  EXPECT_TRUE(dlg.HideUI());
}

TEST_F(CommonCtrlTest, EnterAndEscapeAreIgnoredOnlyWhenTheDialogHasAParentWindow) {
  CCommonCtrl_Dlg dlg;
  EXPECT_FALSE(dlg.IgnoresOkCancel());
  int parent = 0;
  // The address of a local stands in for a window handle. The test only compares it and reads
  // nothing through it.
  dlg.SetParentWnd(&parent);
  EXPECT_TRUE(dlg.IgnoresOkCancel());
  // A child takes the dialog's window for its parent.
  CCommonCtrl_Button* button = nullptr;
  dlg.GetCtrls()->CreateData(VarID_ComUI_Button, "B", &button);
  ASSERT_TRUE(dlg.ShowUI());
  EXPECT_EQ(CRecordingCtrlHost::ViewOf(*button)->m_parent, dlg.GetWnd());
  EXPECT_EQ(CRecordingCtrlHost::ViewOf(dlg)->m_parent, &parent);
}

TEST_F(CommonCtrlTest, SettingsListOperationsWorkByDottedPath) {
  CReportCapture rep;
  CCommonCtrl_Check check;
  int32_t value = 42;
  // The control is new, so nothing named Step exists yet, and setting the value has to create the
  // path as well as the item.
  EXPECT_TRUE(check.SetListItemValue("Step.Index", VarID_int, &value));
  int32_t read = 0;
  EXPECT_TRUE(check.GetListItemValue("Step.Index", VarID_int, &read));
  EXPECT_EQ(read, 42);
  EXPECT_TRUE(check.DeleteListItem("Step.Index"));
  EXPECT_FALSE(check.GetListItemValue("Step.Index", VarID_int, &read));
}

TEST_F(CommonCtrlTest, ANegativeSelectionIsStoredAsNone) {
  CCommonCtrl_Combo combo;
  AddItem<std::string>(combo.GetStrings(), "a");
  ASSERT_TRUE(combo.ShowUI());
  // Selects a real item first. The default is already -1, so without this step the change made by
  // -7 would not show.
  EXPECT_TRUE(combo.SetCurSel(0));
  EXPECT_TRUE(combo.SetCurSel(-7));
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_EQ(CRecordingCtrlHost::ViewOf(combo)->m_curSel, -1);
}

// ---- The template ----

uint16_t At16(const CBufferWrap& b, int offset) {
  const auto* p = static_cast<const uint8_t*>(b.GetPtr());
  // Builds the value from single bytes, low byte first, so the result does not depend on the byte
  // order of the machine. Bytes C8 90 give 0x90C8. The offset counts bytes, and offset + 1 must
  // still lie in the buffer.
  return uint16_t(p[offset] | (p[offset + 1] << 8));
}

TEST(CommonCtrlTemplate, LayoutIsLittleEndianWithAOneByOneFloorAndAUtf16Caption) {
  CCommonCtrl_Dlg dlg;
  dlg.SetText("Ä 1");
  // Position and size get different treatment: x = -1 is kept, while a width of 0 and a height of
  // -5 are both raised to 1.
  dlg.SetPos(-1, 7, 0, -5);
  ASSERT_TRUE(dlg.PrepareTemplateBuffer());
  const CBufferWrap& b = *dlg.GetTemplate();
  ASSERT_EQ(b.GetByteSize(), 2048);
  // The 32-bit style 0x90C80080 lies low word first, so 0x0080 comes before 0x90C8.
  EXPECT_EQ(At16(b, 0), 0x0080);
  EXPECT_EQ(At16(b, 2), 0x90C8);
  EXPECT_EQ(At16(b, 4), 0);
  EXPECT_EQ(At16(b, 8), 0);       // no items
  EXPECT_EQ(At16(b, 10), 0xFFFF);  // x, low 16 bits
  EXPECT_EQ(At16(b, 12), 7);
  EXPECT_EQ(At16(b, 14), 1);
  EXPECT_EQ(At16(b, 16), 1);
  EXPECT_EQ(At16(b, 18), 0);
  EXPECT_EQ(At16(b, 20), 0);
  // The caption starts at byte 22, after the empty menu and class words. The first letter takes
  // two bytes in UTF-8 but a single UTF-16 unit here.
  EXPECT_EQ(At16(b, 22), 0x00C4);
  EXPECT_EQ(At16(b, 24), ' ');
  EXPECT_EQ(At16(b, 26), '1');
  EXPECT_EQ(At16(b, 28), 0);
  SCommonDlgTemplate t;
  ASSERT_TRUE(CCommonCtrl_Dlg::ReadTemplateBuffer(b, t));
  EXPECT_EQ(t.caption, "Ä 1");
  EXPECT_EQ(t.cx, 1);
  // The word 0xFFFF has to be read back as a signed 16-bit value to give -1 again, not 65535.
  EXPECT_EQ(t.x, -1);
  EXPECT_EQ(t.style, 0x90C80080u);
}

TEST(CommonCtrlTemplate, CaptionsAreCutToWhatTheTemplateHolds) {
  const std::string pair = "\xF0\x9F\x97\xBB";  // one character, two UTF-16 units
  // The limit follows from the layout: 2048 bytes less 22 for the fields before the caption leave
  // 1013 units, and one of them is the terminator, so 1012 remain. With 1011 letters a pair would
  // need units 1012 and 1013, so it is dropped whole instead of leaving half a character. With
  // 1010 letters it just fits.
  const struct {
    const char* what;
    std::string text;
    size_t units;
    std::string back;
  } cases[] = {
      {"empty", "", 0, ""},
      {"1012 fit", std::string(1012, 'a'), 1012, std::string(1012, 'a')},
      {"1013 cut to 1012", std::string(1013, 'b'), 1012, std::string(1012, 'b')},
      {"a pair across the end is dropped whole", std::string(1011, 'c') + pair, 1011, std::string(1011, 'c')},
      {"a pair that fits is kept", std::string(1010, 'd') + pair, 1012, std::string(1010, 'd') + pair},
      {"malformed bytes become U+FFFD", "a\xFFz", 3, "a\xEF\xBF\xBDz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCommonCtrl_Dlg dlg;
    dlg.SetText(c.text);
    ASSERT_TRUE(dlg.PrepareTemplateBuffer());
    const CBufferWrap& b = *dlg.GetTemplate();
    // Counts the units in the raw bytes, so that the cut is checked independently of
    // ReadTemplateBuffer.
    size_t units = 0;
    while (At16(b, 22 + 2 * int(units)) != 0) ++units;
    EXPECT_EQ(units, c.units);
    // The last word of the buffer stays zero even for a full caption, whose terminator falls
    // exactly there: 22 + 2 * 1012 = 2046.
    EXPECT_EQ(At16(b, 2046), 0);
    SCommonDlgTemplate t;
    ASSERT_TRUE(CCommonCtrl_Dlg::ReadTemplateBuffer(b, t));
    EXPECT_EQ(t.caption, c.back);
  }
}

TEST(CommonCtrlTemplate, ATemplateWithoutTerminatorIsRefused) {
  CBufferWrap b;
  ASSERT_TRUE(b.Init(16, 2));
  // Fills all 32 bytes with a nonzero value, so the caption area from byte 22 on holds no
  // terminator and the reader has to stop at the end of the buffer.
  std::memset(b.GetPtr(), 'x', 32);
  SCommonDlgTemplate t;
  EXPECT_FALSE(CCommonCtrl_Dlg::ReadTemplateBuffer(b, t));
  CBufferWrap tiny;
  // Eight bytes end before the fixed fields do, so this buffer must be refused before any caption
  // is looked for.
  ASSERT_TRUE(tiny.Init(4, 2));
  EXPECT_FALSE(CCommonCtrl_Dlg::ReadTemplateBuffer(tiny, t));
}

// ---- Callbacks ----

int g_called = 0;
// Callbacks are plain function pointers and carry no state of their own, so the count is kept in a
// global.
void Counting(const char*, CCommonCtrl*) { ++g_called; }

TEST(CommonCtrlCallbacks, OnlyTokensOfTheTableAreCalled) {
  CReportCapture rep;
  g_called = 0;
  CCommonCtrl_Button button;
  ASSERT_TRUE(button.AddCallback("BN_CLICKED", Counting));
  // The callbacks of an event sit in a list stored under the event's name. The test adds its
  // foreign values to that list, behind the token that AddCallback put there.
  CVarList* clicked = button.GetCallbacks()->FindData<CVarList>("BN_CLICKED");
  ASSERT_NE(clicked, nullptr);
  // What a script could put there: the function's own address, an
  // arbitrary address, a null pointer, and an item of another type.
  void* raw = reinterpret_cast<void*>(&Counting);
  void* wild = reinterpret_cast<void*>(uintptr_t(0xDEADBEEF0));
  void* null = nullptr;
  for (void* value : {raw, wild, null}) {
    CVar* item = nullptr;
    ASSERT_TRUE(clicked->Create(VarID_voidptr, nullptr, &item));
    ASSERT_TRUE(item->SetValue(&value));
  }
  AddItem<int32_t>(clicked, 5);
  button.Fire("BN_CLICKED");
  // Only the registered token leads to a call. The raw address of Counting does not, although it
  // names the same function, because the table is searched by token.
  EXPECT_EQ(g_called, 1);
  // Four foreign items produce just two messages, so two of them are passed over silently. None of
  // them stops Fire from finishing.
  EXPECT_EQ(rep.Errors(),
            Msgs({"CCommonCtrl::Fire error:\r\n - 'BN_CLICKED' holds a value that is no registered callback: skipped",
                  "CCommonCtrl::Fire error:\r\n - 'BN_CLICKED' holds a value that is no registered callback: skipped"}));
}

TEST(CommonCtrlCallbacks, TheSameCallbackKeepsItsTokenAndNullHasNone) {
  void* a = RegisterCommonCtrlCallback(Counting);
  EXPECT_NE(a, nullptr);
  // Registering a function again returns the token it already has, so a token stored earlier stays
  // valid.
  EXPECT_EQ(RegisterCommonCtrlCallback(Counting), a);
  EXPECT_EQ(FindCommonCtrlCallback(a), &Counting);
  EXPECT_NE(a, reinterpret_cast<void*>(&Counting));
  EXPECT_EQ(RegisterCommonCtrlCallback(nullptr), nullptr);
  EXPECT_EQ(FindCommonCtrlCallback(nullptr), nullptr);
  CReportCapture rep;
  CCommonCtrl_Button button;
  // A null function and an empty event name are both refused with the same message.
  EXPECT_FALSE(button.AddCallback("BN_CLICKED", nullptr));
  EXPECT_FALSE(button.AddCallback("", Counting));
  EXPECT_EQ(rep.Errors(), Msgs({"CCommonCtrl::AddCallback error:\r\n - cannot create list",
                                "CCommonCtrl::AddCallback error:\r\n - cannot create list"}));
}

TEST(CommonCtrlCallbacks, AnEventNameHeldByAnItemOfAnotherTypeCannotTakeCallbacks) {
  CReportCapture rep;
  CCommonCtrl_Button button;
  // Occupies the event name with a number, so that no list can be found or created under it.
  button.GetCallbacks()->AddValueT<int32_t>("BN_CLICKED", 1);
  EXPECT_FALSE(button.AddCallback("BN_CLICKED", Counting));
  // Searches the collected text instead of comparing the full list, so further messages from the
  // failed creation do not matter.
  EXPECT_NE(rep.AllErrors().find("CCommonCtrl::AddCallback error:\r\n - cannot create list"), std::string::npos);
  g_called = 0;
  // Firing an event whose entry is no list must simply call nothing.
  button.Fire("BN_CLICKED");
  EXPECT_EQ(g_called, 0);
}

}  // namespace
}  // namespace vorn
