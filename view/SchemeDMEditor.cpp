/*
 * Edits copies of the design-map colour schemes and writes them back to the settings list on OK.
 * AttachView comes first and keeps the view's scheme so that Cancel can give it back after a
 * Preview; Open then copies the list, finds the view's scheme among the copies and selects the
 * first item. The methods behind the controls change the current copy once Unprotected lets them,
 * and RefreshLayer rebuilds what the controls show. Layers 2 and 9 are parents that sum up their
 * children, so a change to either side is carried to the other.
 */
#include "view/SchemeDMEditor.h"

#include <algorithm>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/TypeIds.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "platform/MsgBox.h"
#include "view/VornView.h"

namespace vorn {

// The row is the item number, the number in it the index into m_Layers. The two differ: Lakes
// stands before Erosion here, yet their layers are 7 and 6. Go through Entry instead of using an
// item number as a layer index.
const SSchemeItem kSchemeItems[kSchItemCount] = {
    {"Altitude", 0, false},    {"Below sea-level", 1, true},
    {"Roughness", 2, false},   {"Peak", 3, true},
    {"Fractal", 4, true},      {"Cliffs / Terraces", 5, false},
    {"Lakes", 7, false},       {"Erosion", 6, false},
    {"Climate", 8, false},     {"Special terrain types", 9, false},
    {"Sea seed", 10, true},    {"Mountain", 11, true},
    {"Volcano", 13, true},     {"Plateau", 12, true},
    {"FileOverlay", 15, true},
};

namespace {

// Put into a parent's schemeId when its children have different modes. ModeChosen does not pass it
// on to the children.
constexpr int kMixed = 60;
// The children of layer 9. Layer 14 is among them although it has no row in kSchemeItems; it gets
// its mode through the parent.
constexpr int kSpecialChildren[] = {10, 11, 13, 12, 14, 15};

bool IsLayerOfPeakKind(int item) {
  return item == kSchPeak || item == kSchFractal || item == kSchCliffs || item == kSchLakes || item == kSchErosion;
}

// Tells whether the layer's stored colour is shown. Codes 20..23 count for the altitude alone; 0,
// 40, 41 and kMixed do not count.
bool IsColourMode(int item, int code) {
  if (code >= 1 && code <= 3) return true;
  return item == kSchAltitude && code >= 20 && code <= 23;
}

// Roughness is left out because RefreshLayer works out its combine mode from the two children.
bool HasCombineMode(int item) {
  return item == kSchAltitude || item == kSchBelowSea || IsLayerOfPeakKind(item) || item == kSchClimate;
}

// The item must be a valid row; SelectItem clamps m_item for this reason.
SSchemeLayer& Entry(CSchemeDM& s, int item) { return s.m_Layers[kSchemeItems[item].entry]; }

std::vector<SModeOption> OptionsOf(int item, CSchemeDM& s) {
  const std::vector<SModeOption> plain = {{"- none -", 0}, {"Linear colour", 2}, {"Ramped colour", 3}};
  switch (item) {
    case kSchAltitude:
      return {{"- none -", 0}, {"Greyscale", 20}, {"Linear colour", 2}, {"Ramped colour", 3},
              {"Thermal", 21}, {"Arctic", 22},    {"Nebula", 23}};
    case kSchBelowSea: return {{"- none -", 0}, {"Constant colour", 1}};
    case kSchRoughness: {
      std::vector<SModeOption> o = plain;
      // Offered while Peak and Fractal differ, so that the parent's derived mode has an entry to
      // be shown by.
      if (s.m_Layers[3].schemeId != s.m_Layers[4].schemeId) o.push_back({"Mixed (see children)", kMixed});
      return o;
    }
    case kSchClimate: return {{"- none -", 0}, {"Colour overlays", 41}};
    case kSchSpecial: {
      std::vector<SModeOption> o = {{"- none -", 0}, {"Standard overlays", 40}};
      // Reads the parent's mode, so DeriveSpecial must have run before, as it does in
      // RefreshLayer.
      if (s.m_Layers[9].schemeId == kMixed) o.push_back({"Mixed (see children)", kMixed});
      return o;
    }
    case kSchSeaSeed:
    case kSchMountain:
    case kSchVolcano:
    case kSchPlateau:
    case kSchFileOverlay: return {{"- none -", 0}, {"Standard overlay", 40}};
    default: return plain;
  }
}

struct SPreset {
  int code, r, g, b;
};
// The colour an altitude mode brings along when chosen. Codes 2 and 3 have no row, so switching to
// them leaves the stored colour alone.
constexpr SPreset kPresets[] = {{20, 255, 255, 255}, {21, 0, 125, 210}, {22, 200, 120, 0}, {23, 125, 210, 0}};

// The list belongs to the tree; both callers hold the tree's lock while they use it.
CVarList* SchemeList(CSettingsTree& tree) { return tree.AppVarList.FindData<CVarList>("Display.Schemes.DM"); }

}  // namespace

// Peak 2 and Fractal 3 give kMixed, two equal modes give that mode. With colour set, the parent
// also takes the average, rounded down: 255 and 0 give 127. RefreshLayer passes false, so looking
// at the item does not alter its colour.
void CSchemeDMEditor::DeriveRoughness(CSchemeDM& s, bool colour) {
  SSchemeLayer &rough = s.m_Layers[2], &peak = s.m_Layers[3], &frac = s.m_Layers[4];
  rough.schemeId = peak.schemeId == frac.schemeId ? peak.schemeId : kMixed;
  if (!colour) return;
  rough.r = (peak.r + frac.r) / 2, rough.g = (peak.g + frac.g) / 2, rough.b = (peak.b + frac.b) / 2;
}

// The parent takes the mode its children share, else kMixed: five at 40 and one at 0 give 60. Here
// -1 means that no child has been looked at yet. Without withCrater layer 14 has no say.
void CSchemeDMEditor::DeriveSpecial(CSchemeDM& s, bool withCrater) {
  int shared = -1;
  bool same = true;
  for (int e : kSpecialChildren) {
    if (e == 14 && !withCrater) continue;
    const int m = s.m_Layers[e].schemeId;
    if (shared == -1)
      shared = m;
    else if (m != shared)
      same = false;
  }
  s.m_Layers[9].schemeId = same ? shared : kMixed;
}

void CSchemeDMEditor::Report(const char* op, const char* reason) const {
  ReportError(StrFormat("%s::%s error:\r\n - %s", kClass, op, reason));
}

void CSchemeDMEditor::AttachView(CVornView* view) {
  m_view = view;
  // Remembers whether a scheme was really copied, since Cancel may give m_attached back only then.
  m_hadScheme = view && view->GetSchemeDMCopy(m_attached);
  // -1 means that the view shows none of the editor's copies.
  m_viewCopy = -1;
}

bool CSchemeDMEditor::Open() {
  if (!FillSchemeArray()) return false;
  // Needs the copies made by FillSchemeArray, and must itself run before SelectItem, which
  // refreshes from the scheme chosen here.
  FillSchemeCombo();
  if (m_copies.empty()) return false;
  SelectItem(kSchAltitude);
  return true;
}

bool CSchemeDMEditor::FillSchemeArray() {
  m_copies.clear();
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) {
    Report("FillSchemeArray", "Cannot retreive app schemes list");
    return false;
  }
  bool found = false;
  {
    // The lock covers just the copying. Reporting and deriving below work on the editor's own data
    // and do without it.
    CSettingsTree::CLock lock(*tree);
    CVarList* list = SchemeList(*tree);
    found = list != nullptr;
    for (int i = 0; list && i < list->GetCount(); ++i) {
      CSchemeDM* item = nullptr;
      // Entries that are not design-map schemes are skipped, so the copies may be fewer than the
      // list's items.
      if (!list->GetDataI(i, VarID_SchemeDM, &item) || !item) continue;
      m_copies.emplace_back();
      m_copies.back().CopyFrom(item);
    }
  }
  if (!found) {
    Report("FillSchemeArray", "Cannot retreive app schemes list");
    return false;
  }
  if (m_copies.empty()) {
    Report("FillSchemeArray", "App list is empty");
    return false;
  }
  for (CSchemeDM& s : m_copies) {
    // The parents are worked out anew on loading, so what the list held for them gives way to
    // their children's values.
    DeriveRoughness(s, true);
    DeriveSpecial(s, true);
  }
  return true;
}

void CSchemeDMEditor::FillSchemeCombo() {
  // No scheme is current until a name matches, ignoring case. Without a view or a match it stays
  // -1, and Current then reports an error.
  m_current = -1;
  if (m_copies.empty()) {
    Report("FillSchemeCombo", "Dlg list is empty");
    return;
  }
  if (!m_view) return;
  if (!m_view->HasSchemeDM()) m_view->InitSchemeDM();
  const std::string name = m_view->GetSchemeDMName();
  if (name.empty()) return;
  for (int i = 0; i < int(m_copies.size()); ++i)
    if (EqualNoCase(m_copies[i].m_Name, name)) m_current = i;
}

CSchemeDM* CSchemeDMEditor::Current(const char* op) {
  if (m_current < 0 || m_current >= int(m_copies.size())) {
    Report(op, "Scheme combo index is invalid");
    return nullptr;
  }
  // Points into m_copies: treat it as good only until a copy is added or removed.
  return &m_copies[m_current];
}

void CSchemeDMEditor::SelectScheme(int index) {
  m_current = index >= 0 && index < int(m_copies.size()) ? index : -1;
  RefreshLayer();
}

void CSchemeDMEditor::SelectItem(int item) {
  m_item = std::clamp(item, 0, kSchItemCount - 1);
  RefreshLayer();
}

void CSchemeDMEditor::RefreshLayer() {
  // Everything shown is reset first, so that leaving early without a scheme does not keep the last
  // item's values on display.
  m_r = m_g = m_b = 0;
  m_options.clear();
  m_optionIndex = 0;
  m_log = m_text = {};
  m_modeText = "Mode: Default";
  m_combine = -1;
  CSchemeDM* s = Current("FillLayerSchemeCombo");
  if (!s) return;
  // The parents are derived before their mode is read and before OptionsOf decides whether to
  // offer the mixed entry.
  if (m_item == kSchRoughness) DeriveRoughness(*s, false);
  if (m_item == kSchSpecial) DeriveSpecial(*s, false);
  SSchemeLayer& e = Entry(*s, m_item);
  m_options = OptionsOf(m_item, *s);
  // A mode without an entry leaves the index at 0, "- none -".
  for (int i = 0; i < int(m_options.size()); ++i)
    if (m_options[i].code == e.schemeId) m_optionIndex = i;
  if (IsColourMode(m_item, e.schemeId)) m_r = e.r, m_g = e.g, m_b = e.b;
  // The check boxes.
  PrepareLogCheck(*s);
  SSchemeLayer &peak = s->m_Layers[3], &frac = s->m_Layers[4];
  const bool textActive = m_item == kSchRoughness || IsLayerOfPeakKind(m_item);
  if (m_item == kSchRoughness) {
    // When the children agree the parent takes their flag and shows it; when they differ its own
    // flag is left alone and the third member marks the box as mixed.
    if (peak.textFlag == frac.textFlag)
      e.textFlag = peak.textFlag, m_text = {true, peak.textFlag != 0, false};
    else
      m_text = {true, false, true};
  } else if (textActive) {
    m_text = {true, e.textFlag != 0, false};
  }
  // The combine mode.
  if (m_item == kSchRoughness) {
    // 3 stands for children that differ and selects the text "Mode: See children".
    e.overlayMode = peak.overlayMode == frac.overlayMode ? peak.overlayMode : 3;
    m_combine = e.overlayMode;
  } else if (HasCombineMode(m_item)) {
    m_combine = e.overlayMode;
  }
  if (m_combine >= 0) {
    static const char* const texts[] = {"Mode: Addition", "Mode: Subtraction", "Mode: Exclusive", "Mode: See children"};
    // The test keeps the index inside the four texts.
    m_modeText = m_combine <= 3 ? texts[m_combine] : "Mode: Default";
  }
}

void CSchemeDMEditor::PrepareLogCheck(CSchemeDM& s) {
  m_log = {};
  SSchemeLayer& e = Entry(s, m_item);
  // The altitude may use the logarithm in all its colour modes, the other layers in modes 2 and 3.
  // Roughness whose children have different modes is kMixed and so has no active box.
  const bool active =
      (m_item == kSchAltitude && IsColourMode(m_item, e.schemeId)) ||
      ((m_item == kSchRoughness || IsLayerOfPeakKind(m_item)) && (e.schemeId == 2 || e.schemeId == 3));
  if (!active) return;
  const SSchemeLayer &peak = s.m_Layers[3], &frac = s.m_Layers[4];
  if (m_item != kSchRoughness)
    m_log = {true, e.logPalette != 0, false};
  else if (peak.logPalette == frac.logPalette)
    e.logPalette = peak.logPalette, m_log = {true, peak.logPalette != 0, false};
  else
    m_log = {true, false, true};
}

bool CSchemeDMEditor::Bold(int item) const {
  // Without a current scheme this answers false quietly, unlike Current, which reports.
  if (m_current < 0 || m_current >= int(m_copies.size())) return false;
  const SSchemeLayer& e = m_copies[m_current].m_Layers[kSchemeItems[item].entry];
  return e.schemeId != 0 || e.textFlag != 0;
}

bool CSchemeDMEditor::Unprotected(CSchemeDM& s) {
  if (!s.m_BuiltIn) return true;
  const std::string ask =
      StrFormat("'%s' is a protected scheme that cannot be modified.\r\nWould you like to create a new custom scheme?",
                s.m_Name.c_str());
  // Answering yes creates the new scheme but still returns false: the change that was asked for is
  // dropped and has to be made again on the copy. That also keeps callers from using their pointer
  // after m_copies has grown. On no, RefreshLayer puts the controls back to the stored values.
  if (QueryUser(ask, MB_YESNO | MB_ICONQUESTION, IDNO) == IDYES)
    NewScheme();
  else
    RefreshLayer();
  return false;
}

void CSchemeDMEditor::ModeChosen(CSchemeDM& s, int code) {
  SSchemeLayer& e = Entry(s, m_item);
  e.schemeId = code;
  switch (m_item) {
    case kSchAltitude:
      // Thermal, code 21, sets the colour 0, 125, 210 and turns the logarithmic palette off.
      for (const SPreset& p : kPresets)
        if (p.code == code) e.r = p.r, e.g = p.g, e.b = p.b, e.logPalette = 0;
      break;
    case kSchRoughness:
      // A parent's mode goes to both children. Choosing the mixed entry changes neither, and
      // RefreshLayer derives the parent from them again.
      if (code != kMixed) s.m_Layers[3].schemeId = s.m_Layers[4].schemeId = code;
      break;
    case kSchPeak:
    // A child's new mode can change the parent's; false leaves the parent's colour as it is.
    case kSchFractal: DeriveRoughness(s, false); break;
    case kSchSpecial:
      // Layer 15 is not in this list: file overlays are switched on their own row.
      if (code != kMixed)
        for (int c : {10, 11, 13, 12, 14}) s.m_Layers[c].schemeId = code;
      break;
    case kSchSeaSeed:
    case kSchMountain:
    case kSchVolcano:
    case kSchPlateau:
    case kSchFileOverlay: DeriveSpecial(s, true); break;
    default: break;
  }
  RefreshLayer();
}

bool CSchemeDMEditor::ChooseMode(int code) {
  CSchemeDM* s = Current("OnSelchangeLayerSchemeCombo");
  if (!s || !Unprotected(*s)) return false;
  ModeChosen(*s, code);
  return true;
}

bool CSchemeDMEditor::ApplyColour(int r, int g, int b) {
  CSchemeDM* s = Current("ApplyColour");
  if (!s || !Unprotected(*s)) return false;
  SSchemeLayer& e = Entry(*s, m_item);
  // Kept so that the end of the method can tell whether storing the colour also changed the mode.
  const int old = e.schemeId;
  auto store = [r, g, b](SSchemeLayer& l) { l.r = r, l.g = g, l.b = b; };
  auto twoOrThree = [](int m) { return m == 2 || m == 3; };
  switch (m_item) {
    case kSchAltitude:
      store(e);
      // The modes with a colour set of their own give way to a plain one: 21..23 become the ramp
      // 3, greyscale and none become linear 2. As 2 and 3 have no preset, ModeChosen does not
      // overwrite the colour just stored.
      if (!twoOrThree(e.schemeId)) e.schemeId = e.schemeId >= 21 && e.schemeId <= 23 ? 3 : 2;
      break;
    case kSchBelowSea:
      store(e);
      e.schemeId = 1;
      break;
    case kSchRoughness:
      // The colour goes to parent and children together. In mode 2 or 3 the modes stay; from none
      // or mixed all three become 2.
      store(e), store(s->m_Layers[3]), store(s->m_Layers[4]);
      if (!twoOrThree(e.schemeId)) e.schemeId = s->m_Layers[3].schemeId = s->m_Layers[4].schemeId = 2;
      break;
    case kSchPeak:
    case kSchFractal:
    case kSchCliffs:
    case kSchErosion:
    case kSchLakes:
      store(e);
      if (!twoOrThree(e.schemeId)) e.schemeId = 2;
      // With true the parent's colour follows as well, as the average of both children.
      if (m_item == kSchPeak || m_item == kSchFractal) DeriveRoughness(*s, true);
      break;
    default: m_r = m_g = m_b = 0; return false;
  }
  // A changed mode goes through ModeChosen so that a parent follows its child. Both ways end in
  // RefreshLayer.
  if (e.schemeId != old)
    ModeChosen(*s, e.schemeId);
  else
    RefreshLayer();
  return true;
}

bool CSchemeDMEditor::ClickLog(bool checked) {
  CSchemeDM* s = Current("OnLogCheck");
  // m_log comes from the last RefreshLayer, so the click is judged by the state the user saw.
  if (!s || !m_log.active || !Unprotected(*s)) return false;
  SSchemeLayer& e = Entry(*s, m_item);
  e.logPalette = checked;
  if (m_item == kSchRoughness) s->m_Layers[3].logPalette = s->m_Layers[4].logPalette = checked;
  // The logarithm leaves the preset modes: greyscale turns to linear 2, the other three to the
  // ramp 3. The flag set above survives, because ModeChosen clears it just for presets.
  if (m_item == kSchAltitude && e.schemeId >= 20 && e.schemeId <= 23) {
    ModeChosen(*s, e.schemeId == 20 ? 2 : 3);
    return true;
  }
  RefreshLayer();
  return true;
}

bool CSchemeDMEditor::ClickText(bool checked) {
  CSchemeDM* s = Current("OnTextCheck");
  if (!s || !m_text.active || !Unprotected(*s)) return false;
  Entry(*s, m_item).textFlag = checked;
  // Setting both children ends a mixed state, as RefreshLayer then finds them equal.
  if (m_item == kSchRoughness) s->m_Layers[3].textFlag = s->m_Layers[4].textFlag = checked;
  RefreshLayer();
  return true;
}

bool CSchemeDMEditor::ClickCombineMode() {
  CSchemeDM* s = Current("OnCombineMode");
  if (!s || m_combine < 0 || !Unprotected(*s)) return false;
  // Cycles 0, 1, 2 and back to 0. From 3, where the children differ, it also goes to 0, which
  // brings them together again.
  const int next = m_combine >= 2 ? 0 : m_combine + 1;
  Entry(*s, m_item).overlayMode = next;
  if (m_item == kSchRoughness) s->m_Layers[3].overlayMode = s->m_Layers[4].overlayMode = next;
  RefreshLayer();
  return true;
}

// Asks until a name is accepted or the prompt is cancelled; name changes only on success. except
// is the copy whose own name does not count as taken, or -1 for a new scheme.
bool CSchemeDMEditor::AskName(std::string& name, int except) {
  STextPrompt p;
  p.caption = "Set scheme name";
  p.text = name;
  p.note = "Please enter the name you would\r:\r\n - like to give to your scheme";
  while (true) {
    if (CHostUiCall().Shell().ShowTextPrompt(p) != kTextPromptOK) return false;
    // Refers to the prompt's own text, so a refused name is there again to be corrected in the
    // next round.
    const std::string& t = p.text;
    const char* refusal = nullptr;
    if (t.empty())
      refusal = "Please enter a name for the scheme.";
    else if (t.find('.') != std::string::npos)
      refusal = "A scheme name cannot contain '.'.";
    for (int i = 0; !refusal && i < int(m_copies.size()); ++i)
      if (i != except && EqualNoCase(m_copies[i].m_Name, t)) refusal = "A scheme of that name exists already.";
    if (!refusal) {
      name = t;
      return true;
    }
    ShowNotification(refusal, MB_ICONINFORMATION);
  }
}

bool CSchemeDMEditor::NewScheme() {
  CSchemeDM* s = Current("OnNewScheme");
  if (!s) return false;
  std::string name = s->m_Name + " (2)";
  if (!AskName(name, -1)) return false;
  // Built apart from m_copies and then appended, so the source cannot move while it is being read.
  CSchemeDM copy;
  copy.CopyFrom(&m_copies[m_current]);
  // Without this, a copy of a protected scheme would be protected too and could not be edited.
  copy.m_BuiltIn = false;
  copy.m_Name = name;
  m_copies.push_back(copy);
  m_current = int(m_copies.size()) - 1;
  RefreshLayer();
  return true;
}

bool CSchemeDMEditor::Rename() {
  CSchemeDM* s = Current("OnRename");
  if (!s || !Unprotected(*s)) return false;
  std::string name = s->m_Name;
  // The comparison is exact, so a change of case alone counts as a new name; AskName lets it pass
  // because this copy is excepted.
  if (!AskName(name, m_current) || name == m_copies[m_current].m_Name) return false;
  m_copies[m_current].m_Name = name;
  RefreshLayer();
  return true;
}

bool CSchemeDMEditor::Delete() {
  CSchemeDM* s = Current("OnDelete");
  if (!s) return false;
  if (s->m_BuiltIn) {
    ShowNotification(StrFormat("'%s' is a protected scheme that cannot be deleted.", s->m_Name.c_str()),
                     MB_ICONINFORMATION);
    return false;
  }
  // Open fails on an empty list, so one scheme has to remain.
  if (m_copies.size() < 2) {
    ShowNotification("The last scheme cannot be deleted.", MB_ICONINFORMATION);
    return false;
  }
  if (QueryUser(StrFormat("Are you sure you want to delete '%s'?", s->m_Name.c_str()), MB_YESNO | MB_ICONQUESTION,
                IDNO) != IDYES)
    return false;
  const int gone = m_current;
  // The view moves to its new scheme before the copy goes.
  if (m_viewCopy == gone && m_view) {
    m_viewCopy = std::max(0, gone - 1);
    m_view->SetSchemeDMCopy(m_copies[m_viewCopy]);
  }
  m_copies.erase(m_copies.begin() + gone);
  // Copies behind the erased one move down by one: with 2 deleted, the view's copy 4 is now 3.
  if (m_viewCopy > gone) --m_viewCopy;
  // m_current still holds the erased position, so the selection is found anew by the name of the
  // view's scheme.
  FillSchemeCombo();
  RefreshLayer();
  return true;
}

void CSchemeDMEditor::Preview() {
  CSchemeDM* s = Current("OnApplyButton");
  if (!s || !m_view) return;
  // Tells Cancel that the view was changed and must be set back, and Delete which copy the view is
  // showing.
  m_viewCopy = m_current;
  m_view->SetSchemeDMCopy(*s);
  // A view showing something else is asked through its mailbox to show the design map.
  if (m_view->GetDisplayMode() != kDisplayDM) m_view->Mailbox().PostShowMap("DM", false, false);
}

bool CSchemeDMEditor::OK() {
  CSettingsTree* tree = GetSettingsTree();
  bool stored = false;
  CSchemeDM shown;
  bool found = false;
  if (tree) {
    // Held from emptying the list until it is filled again, so that no other holder of the lock
    // meets it half built.
    CSettingsTree::CLock lock(*tree);
    if (CVarList* list = SchemeList(*tree)) {
      found = true;
      while (list->GetCount() > 0) list->DeleteItemI(0);
      for (const CSchemeDM& copy : m_copies) {
        CSchemeDM* item = nullptr;
        if (list->CreateData(VarID_SchemeDM, copy.m_Name.c_str(), &item) && item) item->CopyFrom(&copy);
      }
      // Without a chosen scheme the view takes the first.
      const int index = m_current >= 0 && m_current < list->GetCount() ? m_current : 0;
      CSchemeDM* item = nullptr;
      // The scheme goes into a local copy, so the view can be set below after the lock has been
      // released.
      if (list->GetDataI(index, VarID_SchemeDM, &item) && item) stored = shown.CopyFrom(item);
    }
  }
  if (!found) {
    Report("OnOK", "Cannot retreive app schemes list");
    // Nothing could be saved, so a previewed scheme is taken back from the view as well.
    Cancel();
    return false;
  }
  if (stored && m_view) m_view->SetSchemeDMCopy(shown);
  m_copies.clear();
  m_viewCopy = -1;
  return true;
}

void CSchemeDMEditor::Cancel() {
  // The view is touched just when a preview changed it and there is a scheme to give back.
  if (m_view && m_hadScheme && m_viewCopy >= 0) m_view->SetSchemeDMCopy(m_attached);
  m_viewCopy = -1;
  m_copies.clear();
}

}  // namespace vorn
