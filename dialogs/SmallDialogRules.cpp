/*
 * Holds the window-free decisions of several small dialogs: input correction, item texts, control
 * rectangles and a button's frame code. The functions share no state and work only on their
 * arguments, so they can be called in any order.
 */
#include "dialogs/SmallDialogRules.h"

#include <utility>

#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"

namespace vorn {

// Each call corrects at most one problem, so the caller has to call again until it returns true.
// The limits are exclusive: with a width of 256, an x2 of 300 becomes 255. Equal corners pass.
bool CheckMapCoords(SMapCoords& c, std::string& notice) {
  struct SNonNeg {
    int* v;
    const char* text;
  };
  const SNonNeg nonNeg[] = {{&c.x1, "Input error: x1 is smaller than 0."},
                            {&c.x2, "Input error: x2 is smaller than 0."},
                            {&c.y1, "Input error: y1 is smaller than 0."},
                            {&c.y2, "Input error: y2 is smaller than 0."}};
  for (const SNonNeg& n : nonNeg)
    if (*n.v < 0) {
      *n.v = 0;
      notice = n.text;
      return false;
    }
  if (c.x2 < c.x1) {
    std::swap(c.x1, c.x2);
    notice = "Input error: x1 exceeds x2.";
    return false;
  }
  if (c.y2 < c.y1) {
    std::swap(c.y1, c.y2);
    notice = "Input error: y1 exceeds y2.";
    return false;
  }
  // One limit of 0 is enough to skip the size check for both axes.
  if (c.widthLimit != 0 && c.heightLimit != 0) {
    const struct {
      int* v;
      int limit;
      const char* text;
    } size[] = {{&c.x1, c.widthLimit, "Input error: x1 exceeds map size."},
                {&c.x2, c.widthLimit, "Input error: x2 exceeds map size."},
                {&c.y1, c.heightLimit, "Input error: y1 exceeds map size."},
                {&c.y2, c.heightLimit, "Input error: y2 exceeds map size."}};
    for (const auto& s : size)
      if (*s.v >= s.limit) {
        *s.v = s.limit - 1;
        notice = s.text;
        return false;
      }
  }
  notice.clear();
  return true;
}

bool SelectVarItemText(const CVar* item, bool showValues, bool showTypes, std::string& text, bool& selected) {
  text.clear();
  const CVarList* list = item ? item->As<CVarList>() : nullptr;
  if (!list) return false;
  bool flag = false;
  if (list->GetItemTypeI(1) != VarID_bool || !list->GetItemValueI(1, VarID_bool, &flag)) return false;
  // Set before the entry itself is read, so it may have changed even when the function then
  // returns false.
  selected = flag;
  const VarTypeID type = list->GetItemTypeI(0);
  if (type == VarID_string) {
    return list->GetItemValueI(0, VarID_string, &text);
  }
  if (type == VarID_hvar) {
    CVar* target = nullptr;
    if (!list->GetItemValueI(0, VarID_hvar, &target) || !target) return false;
    text = target->GetName();
    // An unnamed target shows its type even without showTypes, so its row does not lack a label.
    if (showTypes || text.empty()) {
      std::string typeName;
      VARFAC_GetTypeStr(target->GetType(), typeName, false);
      if (!text.empty()) text += ' ';
      text += "[" + typeName + "]";
    }
    if (showValues && target->GetType() != 0 && target->GetType() != 1) {
      std::string value;
      if (VARFAC_FormatDataStr(target, value, false)) text += " = " + value;
    }
    return true;
  }
  return true;  // any other entry: an empty text
}

// With the default metrics, a 400 x 200 client and a note, the multi-line text is 297 x 152: it
// ends 8 pixels left of the buttons at x = 315 and 8 above the note at y = 170.
STextEditLayout LayoutTextEdit(int W, int H, const STextEditMetrics& m, bool multiLine, bool hasNote) {
  STextEditLayout l;
  const int bx = W - m.margin - m.buttonW;
  l.ok = {bx, m.margin, m.buttonW, m.buttonH};
  l.cancel = {bx, m.margin + m.spacing + m.buttonH, m.buttonW, m.buttonH};
  l.noteVisible = hasNote;
  const int textW = W - 2 * m.margin - m.spacing - m.buttonW;
  int textH = m.lineH;
  if (multiLine) textH = hasNote ? H - 2 * m.margin - m.spacing - m.lineH : H - 2 * m.margin;
  l.text = {m.margin, m.margin, textW, textH};
  l.note = {m.margin, H - m.margin - m.lineH, textW, m.lineH};
  return l;
}

// The buttons take their strip off one side first and the list fills the rest inside the margins.
// At 200 x 150 with default metrics and a bottom row, the list ends at y = 120 and the buttons
// start at 125.
SSelectVarLayout LayoutSelectVar(int W, int H, const SSelectVarMetrics& m, bool buttonsInColumn) {
  SSelectVarLayout l;
  int areaW = W, areaH = H;
  if (buttonsInColumn) {
    const int bx = W - m.margin - m.buttonW;
    l.ok = {bx, m.margin, m.buttonW, m.buttonH};
    l.cancel = {bx, m.margin + m.spacing + m.buttonH, m.buttonW, m.buttonH};
    areaW -= m.spacing + m.buttonW;
  } else {
    const int by = H - m.margin - m.buttonH;
    l.cancel = {W - m.margin - m.buttonW, by, m.buttonW, m.buttonH};
    l.ok = {W - 2 * m.buttonW - m.spacing - m.margin, by, m.buttonW, m.buttonH};
    areaH -= m.spacing + m.buttonH;
  }
  l.list = {m.margin, m.margin, areaW - 2 * m.margin, areaH - 2 * m.margin};
  return l;
}

// Pressed wins over focus, so a focused button loses its black outline while it is held down.
int ClrButtonFrameCode(bool pressed, bool focused, bool isDefault) {
  if (pressed) return 1;
  return (focused || isDefault) ? 6 : 2;
}

}  // namespace vorn
