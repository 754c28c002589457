// The host API family progbox: a plug-in's progress window.
#include "extensions/hostapi/HostApiProgBox.h"

#include "core/FileSwitch.h"
#include "core/progress/ProgressDlg.h"
#include "extensions/hostapi/HostApiArgs.h"

namespace vorn {

namespace {
CCalcProgress_dlg* Box(QevHVar hBox) { return HData<CCalcProgress_dlg>(hBox); }
}  // namespace

// Same window as ShowWnd2 with the percentage flag alone, so without marquee bar or Cancel button.
bool ExtFunc_progbox_ShowWnd(QevHVar hID, QevHVar hBox) { return ExtFunc_progbox_ShowWnd2(hID, hBox, PROGDLG_PERCENT); }

bool ExtFunc_progbox_ShowWnd2(QevHVar hID, QevHVar hBox, int32_t Flags) {
  CCalcProgress_dlg* box = Box(hBox);
  return box && box->Show(Flags);
}

bool ExtFunc_progbox_HideWnd(QevHVar hID, QevHVar hBox) {
  CCalcProgress_dlg* box = Box(hBox);
  // Gives false only when the handle yields no progress window; true says that Hide was called,
  // whether or not the window was showing.
  if (!box) return false;
  box->Hide();
  return true;
}

bool ExtFunc_progbox_SetTitle(QevHVar hID, QevHVar hBox, const char* Title) {
  CCalcProgress_dlg* box = Box(hBox);
  if (!box) return false;
  // A plug-in saving a project map writes its new name (core/FileSwitch.h).
  box->SetTitle(SwitchShownText(Title ? Title : ""));
  return true;
}

bool ExtFunc_progbox_SetProgress(QevHVar hID, QevHVar hBox, int64_t Progress, int64_t ProgressMax) {
  CCalcProgress_dlg* box = Box(hBox);
  if (!box) return false;
  // The maximum is stored before the count, so that the count is measured against the new one. The
  // result of SetProgress goes back unchanged, as a plug-in's sign to stop.
  box->SetProgressMax(ProgressMax);
  return box->SetProgress(Progress);
}

}  // namespace vorn
