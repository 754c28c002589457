#pragma once
// The design-map scheme dialog without its window (CDisplayOptions_DM_dlg):
// working copies of "Display.Schemes.DM", the layer tree and its display
// modes, the parent layers derived from their children, the presets, the
// protected (built-in) schemes and the combine modes. OK writes the copies
// back; Cancel puts the view's scheme back as it was.
//
// The view keeps its own copy of the scheme it draws with, set under its
// lock: no working copy or settings item is ever the view's.
//
// Threads: GUI thread.
#include <string>
#include <vector>

#include "project/resources/Scheme.h"

namespace vorn {

class CVornView;

// The tree's items in order.
enum ESchemeItem {
  kSchAltitude,
  kSchBelowSea,
  kSchRoughness,
  kSchPeak,
  kSchFractal,
  kSchCliffs,
  kSchLakes,
  kSchErosion,
  kSchClimate,
  kSchSpecial,
  kSchSeaSeed,
  kSchMountain,
  kSchVolcano,
  kSchPlateau,
  kSchFileOverlay,
  kSchItemCount
};
struct SSchemeItem {
  const char* label;
  int entry;
  bool child;  // indented under the item before its run
};
extern const SSchemeItem kSchemeItems[kSchItemCount];

struct SModeOption {
  std::string text;
  int code = 0;
};

// A check box's state: active (clicks count), checked, mixed (three-state
// box shown indeterminate).
struct SCheckState {
  bool active = false, checked = false, mixed = false;
};

class CSchemeDMEditor {
 public:
  static constexpr const char* kClass = "CDisplayOptions_DM_dlg";

  // Remembers the view and the scheme it shows now.
  void AttachView(CVornView* view);
  // Opening: the copies, the list, Altitude selected. False (reported):
  // the dialog closes as Cancel does.
  bool Open();

  // ---- Schemes ----
  const std::vector<CSchemeDM>& Copies() const { return m_copies; }
  int CurrentIndex() const { return m_current; }
  // The scheme list changed.
  void SelectScheme(int index);
  bool NewScheme();
  bool Rename();
  bool Delete();
  void Preview();
  bool OK();
  void Cancel();

  // ---- The selected layer ----
  int SelectedItem() const { return m_item; }
  void SelectItem(int item);
  const std::vector<SModeOption>& Options() const { return m_options; }
  int OptionIndex() const { return m_optionIndex; }
  int R() const { return m_r; }
  int G() const { return m_g; }
  int B() const { return m_b; }
  SCheckState LogCheck() const { return m_log; }
  SCheckState TextCheck() const { return m_text; }
  std::string ModeText() const { return m_modeText; }
  int CombineMode() const { return m_combine; }
  bool Bold(int item) const;

  // The user's changes; false when nothing changed (protected scheme,
  // inactive control, invalid index).
  bool ChooseMode(int code);
  bool ApplyColour(int r, int g, int b);
  bool ClickLog(bool checked);
  bool ClickText(bool checked);
  bool ClickCombineMode();

  // The parent entries of a scheme from their children.
  static void DeriveRoughness(CSchemeDM& s, bool colour);
  static void DeriveSpecial(CSchemeDM& s, bool withCrater);

 private:
  bool FillSchemeArray();
  void FillSchemeCombo();
  void RefreshLayer();
  // The logarithmic box of the selected layer: active on Altitude in a
  // colour mode and on Roughness and its kind in modes 2 and 3; Roughness
  // takes Peak's flag when Peak and Fractal agree, else shows it mixed.
  void PrepareLogCheck(CSchemeDM& s);
  CSchemeDM* Current(const char* op);
  // Protected: asks to make a new scheme; true when the change may go on.
  bool Unprotected(CSchemeDM& s);
  // The name prompt; false when cancelled.
  bool AskName(std::string& name, int except);
  void ModeChosen(CSchemeDM& s, int code);
  void Report(const char* op, const char* reason) const;

  CVornView* m_view = nullptr;
  CSchemeDM m_attached;
  bool m_hadScheme = false;
  int m_viewCopy = -1;  // the copy the view shows after Preview
  std::vector<CSchemeDM> m_copies;
  int m_current = -1;
  int m_item = kSchAltitude;
  std::vector<SModeOption> m_options;
  int m_optionIndex = 0;
  int m_r = 0, m_g = 0, m_b = 0;
  SCheckState m_log, m_text;
  std::string m_modeText = "Mode: Default";
  int m_combine = -1;
};

}  // namespace vorn
