#pragma once
// The rules of the shared small dialogs and controls that need no window:
// the checks of the map-coordinates dialog, the item texts of the selection
// dialog, the layouts of the text prompt and the selection dialog, and the
// frame codes of the coloured button. The widgets are in dialogs/ui.
#include <string>

namespace vorn {

class CVar;

// ---- Map coordinates (CMapCoords_dlg) ----
struct SMapCoords {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // 0 and 0: no size check.
  int widthLimit = 0, heightLimit = 0;
};
// Applies the checks in order; the first that fails corrects the values,
// gives its notice and false. True when every check passes.
bool CheckMapCoords(SMapCoords& c, std::string& notice);

// ---- Selection dialog items (CSelectVarDlg) ----
// The text of one item (an unnamed list: "hText" or a handle, then
// "SelFlag"); false when the item ends the filling (not a list, no
// readable "SelFlag", an unreadable entry or a null handle).
bool SelectVarItemText(const CVar* item, bool showValues, bool showTypes, std::string& text, bool& selected);

// ---- Layouts; W and H are the client size counted inclusively ----
struct SDlgRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const SDlgRect&) const = default;
};

struct STextEditMetrics {
  int margin = 10, buttonH = 22, buttonW = 75, spacing = 8, lineH = 20;
};
struct STextEditLayout {
  SDlgRect ok, cancel, text, note;
  bool noteVisible = false;
};
STextEditLayout LayoutTextEdit(int W, int H, const STextEditMetrics& m, bool multiLine, bool hasNote);

struct SSelectVarMetrics {
  int margin = 7, buttonH = 18, buttonW = 50, spacing = 5;
};
struct SSelectVarLayout {
  SDlgRect ok, cancel, list;
};
SSelectVarLayout LayoutSelectVar(int W, int H, const SSelectVarMetrics& m, bool buttonsInColumn);

// ---- Coloured button ----
// 1 pressed; else 6 focused or default; else 2. Bit 4: black outline; bit 2:
// raised edges; bit 1: sunken outline.
int ClrButtonFrameCode(bool pressed, bool focused, bool isDefault);

}  // namespace vorn
