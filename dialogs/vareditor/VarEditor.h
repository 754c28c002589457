#pragma once
// VarUI_EditVar: edits the value of one typed variable in the way its type
// calls for (a text prompt for numbers, characters and strings, the colour
// dialog, a picker for map types, the selectors' own dialogs, the per-type
// editors of climates and land types, the material editor, and the tree
// editor for vectors and lists). The type table, the prompts and the text
// conversions live here, without a window.
//
// The windows it needs are asked of an IVarEditorUi handed in by the caller:
// the GUI's (dialogs/ui/VarEditorUi.h) or a test's. The selectors and the
// material reach their dialogs through their own seams (IDialogHost); the
// climate and land-type editors are the editor slots of their types
// (VARFAC_SetEditor), filled by those editors.
//
// Threads: call on the thread that may show windows; the GUI carries a
// worker's call there (CGuiDialogHost::VarUI_EditVar) before it gets here. No
// state is kept between calls.
#include <cstdint>
#include <string>

#include "core/TypeIds.h"
#include "core/hostui/HostUi.h"

namespace vorn {

class CVar;
class CVarList;

// A text prompt is an STextPrompt (core/hostui/HostUi.h); cx and cy 0 keep
// the prompt's own size.

class IVarEditorUi {
 public:
  virtual ~IVarEditorUi() = default;
  // True on OK, prompt.text then holding the confirmed text.
  virtual bool PromptText(STextPrompt& prompt) = 0;
  // The colour dialog, fully open, from and to a packed 0x00BBGGRR value;
  // title empty: the dialog's own.
  virtual bool ChooseColour(uint32_t& rgb, const std::string& title) = 0;
  // The tree editor (CVarListTree_dlg) on a list; true on OK, the list then
  // holding the edits.
  virtual bool EditTree(CVarList* list, const std::string& title, const SVarListTreeOptions& options) = 0;
};

// True when the user confirmed and the new value was stored. False for a
// missing variable or one without a value, on Cancel, when the text does
// not convert, and for types that cannot be edited (with a notice); the
// variable is then unchanged. prompt (null or empty: none) replaces the
// type's prompt or title; options is read for strings only ("AllowResize",
// "Multiline", both true when absent).
bool VarUI_EditVar(IVarEditorUi& ui, CVar* var, const char* prompt, const CVarList* options);
// The same with the argument order of "var.EditUIEx" (its third slot is
// ignored).
bool VarUI_EditVarEx(IVarEditorUi& ui, CVar* var, const char* prompt, int ignored, const CVarList* options);

// The map-type picker: its options, the start selection for a code (long
// name, else short name, else empty), and the code of a chosen text (exact
// match; 0 when none).
extern const char kMapTypePickerOptions[];
std::string MapTypePickerName(int mapType);
int MapTypeFromPickerName(const std::string& name);

// Whether text is a whole number of the kind a numeric type reads (an
// integer type: sign and digits, or "0x" and hex digits; float and double:
// a decimal floating-point number), blanks around allowed. Types that are
// not numbers: true.
bool IsNumberTextFor(VarTypeID type, const std::string& text);

}  // namespace vorn
