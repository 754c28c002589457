/*
 * Holds a table of scenarios for the run-time controls and the loop that checks them over a
 * driver. Each scenario builds its own controls, mixes calls on them with user actions through the
 * driver, and joins what both sides report into one text that must equal a fixed one. Callbacks
 * receive just an event and a control, so they write to one shared log, which the loop clears
 * before each scenario. Messages reported along the way land in a CReportCapture and join the text
 * where a scenario asks for them.
 */
#pragma once
// The run-time controls' behaviour as one table of cases, run by the core's
// tests over a recording view stub and by the GUI's tests over the Qt
// windows. A driver plays the user (click, type, pick) and reads what the
// window shows; each case returns its observations as one text.
#include <functional>
#include <string>
#include <vector>

#include "core/VarList.h"
#include "core/commonctrl/CommonCtrl.h"
#include "support/core/ReportCapture.h"

namespace vorn {

// Reaches the window behind a control, so that a case can compare what the window shows with what
// the control has stored.
class ICommonCtrlDriver {
 public:
  virtual ~ICommonCtrlDriver() = default;
  // Gives a control its place (the GUI: a parent widget) before it shows.
  virtual void Place(CCommonCtrl& ctrl) = 0;
  // The user's actions on a shown control's window.
  virtual void Click(CCommonCtrl& ctrl) = 0;
  // Adds to the text already there rather than replacing it: typing "x" and then "yz" must leave
  // "xyz".
  virtual void Type(CCommonCtrl& ctrl, const std::string& text) = 0;
  virtual void Pick(CCommonCtrl& ctrl, int index) = 0;
  // What the window shows: geometry in its parent, check, enabled,
  // selection, item count, title.
  virtual Rect32 WndRect(CCommonCtrl& ctrl) = 0;
  virtual bool WndChecked(CCommonCtrl& ctrl) = 0;
  virtual bool WndEnabled(CCommonCtrl& ctrl) = 0;
  // Gives -1 when nothing is selected, which the expected texts rely on.
  virtual int WndCurSel(CCommonCtrl& ctrl) = 0;
  virtual int WndCount(CCommonCtrl& ctrl) = 0;
  virtual std::string WndText(CCommonCtrl& ctrl) = 0;
};

// What the callbacks saw, in order, joined by blanks.
inline std::string& CommonCtrlCaseLog() {
  // A static inside an inline function is one object for the whole program, so callbacks and cases
  // share the same log wherever they are compiled.
  static std::string log;
  return log;
}
inline void LogEvent(const std::string& entry) {
  std::string& log = CommonCtrlCaseLog();
  log += (log.empty() ? "" : " ") + entry;
}
inline std::string KindOf(CCommonCtrl* ctrl) { return ctrl ? ctrl->GetClassName() : "null"; }
inline void CallbackA(const char* event, CCommonCtrl* ctrl) { LogEvent(std::string("A:") + event + ":" + KindOf(ctrl)); }
inline void CallbackB(const char* event, CCommonCtrl* ctrl) { LogEvent(std::string("B:") + event + ":" + KindOf(ctrl)); }
inline void CallbackEvent(const char* event, CCommonCtrl*) { LogEvent(event); }
inline void CallbackAddsA(const char* event, CCommonCtrl* ctrl) {
  LogEvent("adds");
  // Registers CallbackA for the very event being fired, to show whether a firing also reaches
  // callbacks added while it runs.
  ctrl->AddCallback(event, CallbackA);
}
// The dialog's initialisation: whether it counts as shown, and how many of
// its children are shown.
inline void CallbackInitDialog(const char* event, CCommonCtrl* ctrl) {
  // The cast is unchecked, so this callback may be added to dialogs only.
  auto* dlg = static_cast<CCommonCtrl_Dlg*>(ctrl);
  int children = 0;
  for (const CVar* var : *dlg->GetCtrls())
    if (CommonCtrlOf(var)->IsShown()) ++children;
  LogEvent(std::string(event) + " shown=" + (dlg->IsShown() ? "1" : "0") + " children=" + std::to_string(children) +
           " window=" + (dlg->GetWnd() ? "1" : "0"));
}

struct SCommonCtrlCase {
  const char* what;
  std::function<std::string(ICommonCtrlDriver&, CReportCapture&)> run;
  std::string expected;
};

// Appends an unnamed item holding a value, as a combo box's strings are.
template <class T>
void AddItem(CVarList* list, const T& value) {
  // T picks the item's type, so callers name it: std::string turns a literal into a string item,
  // int32_t makes one that a combo box cannot show. A null list adds nothing.
  CVar* var = nullptr;
  if (list && list->Create(VarTypeOf<T>::value, nullptr, &var)) var->Set(value);
}

inline std::string B(bool b) { return b ? "true" : "false"; }
// Gives the four edges, not a size: position 30,40 with size 60 by 25 reads 30,40,90,65.
inline std::string R(const Rect32& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}
inline std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  // A blank precedes a part once there is text before it, even if the part is empty. An empty
  // error list at the end therefore leaves a trailing blank, as in "true false Static text ".
  for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}
inline std::string Errors(CReportCapture& rep) {
  std::string out;
  // Brackets keep the messages apart without a blank, so two errors read as "[first][second]", in
  // the order of the capture.
  for (const std::string& e : rep.Errors()) out += "[" + e + "]";
  return out;
}

// Builds a new table on each call. Braced lists are evaluated from left to right, so inside
// Join({...}) a call written earlier acts before a later one is read; cases that show a control
// there and put Errors(rep) last depend on this.
inline std::vector<SCommonCtrlCase> CommonCtrlCases() {
  return {
      {"a new combo box shows an empty list and makes an empty \"Strings\"",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Combo combo;
         d.Place(combo);
         // Asked before ShowUI, because showing is what makes the item: false here, then a list
         // with 0 entries. A count of -1 would mean that the list is still missing.
         const bool before = combo.GetList()->ItemExistsA("Strings");
         const bool shown = combo.ShowUI();
         CVarList* strings = combo.GetList()->FindData<CVarList>("Strings");
         return Join({B(before), B(shown), std::to_string(d.WndCount(combo)), std::to_string(d.WndCurSel(combo)),
                      B(strings != nullptr), std::to_string(strings ? strings->GetCount() : -1), Errors(rep)});
       },
       "false true 0 -1 true 0 "},
      {"SetCurSel beyond the strings clears the selection; within selects",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Combo combo;
         d.Place(combo);
         for (const char* s : {"Heightfield", "Water map", "Design map"}) AddItem<std::string>(combo.GetStrings(), s);
         combo.ShowUI();
         const bool five = combo.SetCurSel(5);
         // Put into text at once, since SetCurSel(2) below overwrites this state. With three
         // strings, index 5 returns false and leaves -1 in both the control and the window.
         const std::string afterFive = Join({B(five), std::to_string(combo.GetCurSel()), std::to_string(d.WndCurSel(combo))});
         const bool two = combo.SetCurSel(2);
         return Join({afterFive, B(two), std::to_string(combo.GetCurSel()), std::to_string(d.WndCurSel(combo)),
                      std::to_string(d.WndCount(combo)), d.WndText(combo)});
       },
       "false -1 -1 true 2 2 3 Design map"},
      {"the user's pick is stored and kept over hiding; the next show selects it",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Combo combo;
         d.Place(combo);
         for (const char* s : {"a", "b", "c"}) AddItem<std::string>(combo.GetStrings(), s);
         combo.ShowUI();
         d.Pick(combo, 1);
         const int picked = combo.GetCurSel();
         combo.HideUI();
         combo.ShowUI();
         return Join({std::to_string(picked), std::to_string(combo.GetCurSel()), std::to_string(d.WndCurSel(combo))});
       },
       "1 1 1"},
      {"a string item that is no string stops the filling with its message",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Combo combo;
         d.Place(combo);
         AddItem<std::string>(combo.GetStrings(), "first");
         // The number in the middle ends the filling: "first" is in the window, "third" is not, so
         // the count is 1. ShowUI still returns true, and only the message tells of the failure.
         AddItem<int32_t>(combo.GetStrings(), 7);
         AddItem<std::string>(combo.GetStrings(), "third");
         const bool shown = combo.ShowUI();
         return Join({B(shown), std::to_string(d.WndCount(combo)), Errors(rep)});
       },
       "true 1 [CCommonCtrl_Combo::PrepareCombo error:\r\n - cannot access string]"},
      {"SetPos with -1 -1 resizes only; with a size of 0 it moves only",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Button button;
         d.Place(button);
         button.SetPos(30, 40, 60, 25);
         button.ShowUI();
         const std::string first = R(d.WndRect(button));
         button.SetPos(-1, -1, 100, 20);
         const std::string resized = R(d.WndRect(button));
         // The window keeps its size of 100 by 20 and moves to 10,10,110,30, while the control's
         // own rectangle takes the zeros literally and reads 10,10,10,10.
         button.SetPos(10, 10, 0, 0);
         return Join({first, resized, R(d.WndRect(button)), R(button.GetRect())});
       },
       "30,40,90,65 30,40,130,60 10,10,110,30 10,10,10,10"},
      {"a check box clicked and hidden reads checked; SetCheck while hidden shows at the next show",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Check check;
         d.Place(check);
         check.SetPos(5, 5, 120, 24);
         check.ShowUI();
         d.Click(check);
         const bool inWindow = d.WndChecked(check);
         check.HideUI();
         const bool afterHide = check.GetCheck();
         CCommonCtrl_Check other;
         d.Place(other);
         other.SetPos(5, 40, 120, 24);
         // SetCheck returns the state it replaces, so setting a new box gives false.
         const bool previous = other.SetCheck(true);
         other.ShowUI();
         return Join({B(inWindow), B(afterHide), B(previous), B(d.WndChecked(other)), B(other.GetCheck())});
       },
       "true true false true true"},
      {"a click on a check box stores the state before the callbacks run",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Check check;
         d.Place(check);
         check.SetPos(5, 5, 120, 24);
         // The callback asks the control, not the window. Two clicks must log true and then false;
         // storing the state after the callbacks would log the old values instead.
         check.AddCallback("BN_CLICKED", [](const char* event, CCommonCtrl* ctrl) {
           LogEvent(std::string(event) + "=" + B(static_cast<CCommonCtrl_Check*>(ctrl)->GetCheck()));
         });
         check.ShowUI();
         d.Click(check);
         d.Click(check);
         return CommonCtrlCaseLog();
       },
       "BN_CLICKED=true BN_CLICKED=false"},
      {"typed text is returned by GetText after HideUI; EN_UPDATE comes before EN_CHANGE",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Edit edit;
         d.Place(edit);
         edit.SetPos(5, 5, 150, 24);
         // Clears the default text, which would otherwise stand before the typed letters.
         edit.SetText("");
         edit.ShowUI();
         edit.AddCallback("ON_EN_UPDATE", CallbackEvent);
         edit.AddCallback("ON_EN_CHANGE", CallbackEvent);
         d.Type(edit, "x");
         // Copied after one letter, because the next two letters log further events.
         const std::string events = CommonCtrlCaseLog();
         d.Type(edit, "yz");
         edit.HideUI();
         return Join({events, edit.GetText(), B(edit.IsShown())});
       },
       "ON_EN_UPDATE ON_EN_CHANGE xyz false"},
      {"an edit box shows its stored text and SetText while shown reaches the window",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Edit edit;
         d.Place(edit);
         edit.SetPos(5, 5, 150, 24);
         edit.ShowUI();
         const std::string first = d.WndText(edit);
         edit.SetText("Sea level");
         // The bars mark where each text ends, since the texts contain blanks themselves. "Edit
         // box" is the text a new edit box starts with.
         return Join({first, "|", d.WndText(edit), "|", edit.GetText()});
       },
       "Edit box | Sea level | Sea level"},
      {"Enable(false) returns true and applies at the next show",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Button button;
         d.Place(button);
         // Enable returns the former state: true for the new button, then false when it is enabled
         // again below.
         const bool previous = button.Enable(false);
         button.ShowUI();
         const bool wnd = d.WndEnabled(button);
         const bool again = button.Enable(true);
         return Join({B(previous), B(wnd), B(again), B(d.WndEnabled(button)), B(button.IsEnabled())});
       },
       "true false false true true"},
      {"HideUI of a control never shown is true, for every kind and the base",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl base;
         CCommonCtrl_Button button;
         CCommonCtrl_Check check;
         CCommonCtrl_Combo combo;
         CCommonCtrl_Edit edit;
         CCommonCtrl_Static text;
         CCommonCtrl_Dlg dlg;
         return Join({B(base.HideUI()), B(button.HideUI()), B(check.HideUI()), B(combo.HideUI()), B(edit.HideUI()),
                      B(text.HideUI()), B(dlg.HideUI()), Errors(rep)});
       },
       "true true true true true true true "},
      {"a second ShowUI of a shown control is refused without a message",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Static text;
         d.Place(text);
         const bool first = text.ShowUI();
         // Unlike a dialog, which reports "Window is already shown", this control refuses
         // silently.
         const bool second = text.ShowUI();
         return Join({B(first), B(second), d.WndText(text), Errors(rep)});
       },
       "true false Static text "},
      {"two BN_CLICKED callbacks run in order with the event and the control; an unknown event does nothing",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Button button;
         d.Place(button);
         button.AddCallback("BN_CLICKED", CallbackA);
         button.AddCallback("BN_CLICKED", CallbackB);
         button.ShowUI();
         d.Click(button);
         // Neither call may add to the log: event names are matched with their case, and nothing
         // is registered for ON_EN_CHANGE.
         button.Fire("bn_clicked");
         button.Fire("ON_EN_CHANGE");
         return CommonCtrlCaseLog() + Errors(rep);
       },
       "A:BN_CLICKED:CCommonCtrl_Button B:BN_CLICKED:CCommonCtrl_Button"},
      {"a callback added during a firing runs in it; one added twice runs twice",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Button button;
         d.Place(button);
         // CallbackA joins the end of the list during the firing, so the order is "adds", B, B, A.
         // Firing over a copy of the list would miss A.
         button.AddCallback("BN_CLICKED", CallbackAddsA);
         button.AddCallback("BN_CLICKED", CallbackB);
         button.AddCallback("BN_CLICKED", CallbackB);
         button.ShowUI();
         d.Click(button);
         return CommonCtrlCaseLog();
       },
       "adds B:BN_CLICKED:CCommonCtrl_Button B:BN_CLICKED:CCommonCtrl_Button A:BN_CLICKED:CCommonCtrl_Button"},
      {"\"OnInitDialog\" fires before the dialog is shown and before it has children",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Dlg dlg;
         d.Place(dlg);
         dlg.GetCtrls()->Create(VarID_ComUI_Button, "OK");
         dlg.GetCtrls()->Create(VarID_ComUI_Static, "Label");
         dlg.AddCallback("OnInitDialog", CallbackInitDialog);
         const bool shown = dlg.ShowUI();
         int children = 0;
         // Counts a child only if it is shown and has this dialog's window as its parent. The
         // callback saw 0 such children; both are there once ShowUI returns.
         for (const CVar* var : *dlg.GetCtrls())
           if (CommonCtrlOf(var)->IsShown() && CommonCtrlOf(var)->GetParentWnd() == dlg.GetWnd()) ++children;
         return Join({CommonCtrlCaseLog(), B(shown), B(dlg.IsShown()), std::to_string(children), Errors(rep)});
       },
       "OnInitDialog shown=0 children=0 window=1 true true 2 "},
      {"ShowCtrls stops at a failing child and leaves the later ones hidden",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Dlg dlg;
         d.Place(dlg);
         dlg.GetCtrls()->Create(VarID_ComUI_Button, "first");
         // The base kind fails in ShowUI, which puts the failure between two children that could
         // be shown.
         dlg.GetCtrls()->Create(VarID_ComUI_Ctrl, "base");
         dlg.GetCtrls()->Create(VarID_ComUI_Check, "last");
         const bool shown = dlg.ShowUI();
         CVarList& ctrls = *dlg.GetCtrls();
         // The dialog itself still reports success. Index 0 was shown before the failure and index
         // 2 was not reached; the child's message comes before the dialog's.
         return Join({B(shown), B(CommonCtrlOf(ctrls.At(0))->IsShown()), B(CommonCtrlOf(ctrls.At(2))->IsShown()),
                      Errors(rep)});
       },
       "true true false [CCommonCtrl::ShowUI error:\r\n - overrideable  base method should not be called]"
       "[CCommonCtrl_Dlg::ShowCtrl serror:\r\n - call to ShowUI failed]"},
      {"hiding a dialog hides its children and keeps their input; a second show of a shown dialog is refused",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Dlg dlg;
         d.Place(dlg);
         CCommonCtrl_Edit* edit = nullptr;
         // The pointer leads to the item in the dialog's list. It is still read after HideUI,
         // which hides the children but does not delete them.
         dlg.GetCtrls()->CreateData(VarID_ComUI_Edit, "Name", &edit);
         edit->SetText("");
         edit->SetPos(5, 5, 150, 24);
         dlg.ShowUI();
         const bool again = dlg.ShowUI();
         d.Type(*edit, "Ridge");
         const bool saved = dlg.UpdateData(true);
         const bool hidden = dlg.HideUI();
         return Join({B(again), B(saved), B(hidden), B(dlg.IsShown()), B(edit->IsShown()), edit->GetText(),
                      B(dlg.UpdateData(true)), Errors(rep)});
       },
       "false true true false false Ridge false [CCommonCtrl_Dlg::ShowUI error:\r\n - Window is already shown]"},
      {"the dialog's window shows its caption",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl_Dlg dlg;
         d.Place(dlg);
         dlg.SetText("Queue options");
         dlg.ShowUI();
         return d.WndText(dlg);
       },
       "Queue options"},
      {"the base cannot show itself",
       [](ICommonCtrlDriver& d, CReportCapture& rep) {
         CCommonCtrl base;
         d.Place(base);
         return Join({B(base.ShowUI()), B(base.IsShown()), Errors(rep)});
       },
       "false false [CCommonCtrl::ShowUI error:\r\n - overrideable  base method should not be called]"},
  };
}

// Runs every case over a driver; the callbacks' log starts empty for each.
inline void RunCommonCtrlCases(ICommonCtrlDriver& driver) {
  for (const SCommonCtrlCase& c : CommonCtrlCases()) {
    SCOPED_TRACE(c.what);
    CommonCtrlCaseLog().clear();
    // A new capture per case keeps the messages of one case out of the next one's text.
    CReportCapture rep;
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch.
    EXPECT_EQ(c.run(driver, rep), c.expected);
  }
}

}  // namespace vorn
