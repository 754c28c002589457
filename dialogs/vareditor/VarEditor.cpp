/*
 * Edits one typed variable: a constant table gives each type its kind of editing and its prompt,
 * and one switch carries it out. Control enters at VarUI_EditVar, which finds the row, builds the
 * title and asks for input through the IVarEditorUi it was handed, or leaves the work to the
 * selector, the material or the type's own editor. Number and character text passes a form check
 * and a scratch copy before it reaches the variable. Vectors travel to the tree editor as a
 * temporary list of three items and are read back from it. Cancel, refused input and failure all
 * come back as false, so a caller cannot tell them apart.
 */
#include "dialogs/vareditor/VarEditor.h"

#include <cctype>

#include "core/ComboSelector.h"
#include "core/FileSelector.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/VarText.h"
#include "maps/MapTypes.h"
#include "project/resources/Material.h"

namespace vorn {

namespace vt = vartext;

// Each name between the bars needs a row with exactly the same spelling in kMapPicker below; a
// name added only here could be picked but would then be reported as unrecognised.
const char kMapTypePickerOptions[] =
    "BYTE|WORD|RGB|RGBA|DWORD|Heightfield|Design map|Terrain normals|Attributes map|Water map|Auxiliary water map";

namespace {

// How a type is edited.
enum class EEdit { kBool, kText, kString, kColour, kVector, kList, kMapType, kFile, kDir, kCombo, kInPlace, kOnCopy,
                   kMaterial };

// One editable type. A prompt containing %s receives the variable's name; the other prompts have
// no placeholder and are used as they stand.
struct STypeRow {
  VarTypeID type;
  EEdit edit;
  const char* prompt;  // null: none
  VarTypeID component;  // vectors: the type of x, y and z
};

// A type without a row here counts as not editable. A row for a new vector type also needs its own
// case in the inner switch of VarUI_EditVar, whose default treats the data as Vector3d.
constexpr STypeRow kTypes[] = {
    {VarID_bool, EEdit::kBool, "Enter boolean value (0 or 1)", 0},
    {VarID_char, EEdit::kText, "Enter character (or #ASCII)", 0},
    {VarID_byte, EEdit::kText, "Enter value (0...255)", 0},
    {VarID_sbyte, EEdit::kText, "Enter value (-128...127)", 0},
    {VarID_short, EEdit::kText, "Enter value (-32768...32768)", 0},
    {VarID_ushort, EEdit::kText, "Enter value (0...65535)", 0},
    {VarID_int, EEdit::kText, "Enter integer value", 0},
    {VarID_uint, EEdit::kText, "Enter positive integer value", 0},
    {VarID_int64, EEdit::kText, "Enter 64-bit integer value", 0},
    {VarID_float, EEdit::kText, "Enter floating-point value", 0},
    {VarID_double, EEdit::kText, "Enter double-precision float value", 0},
    {VarID_string, EEdit::kString, "Enter string value", 0},
    {VarID_colour, EEdit::kColour, nullptr, 0},
    {VarID_vector3f, EEdit::kVector, "Edit '%s'", VarID_float},
    {VarID_vector3c, EEdit::kVector, "Edit '%s'", VarID_sbyte},
    {VarID_vector3i, EEdit::kVector, "Edit '%s'", VarID_int},
    {VarID_vector3d, EEdit::kVector, "Edit '%s'", VarID_double},
    {VarID_varlist, EEdit::kList, "Edit '%s'", 0},
    {VarID_mapid, EEdit::kMapType, "Select map type", 0},
    {VarID_filesel, EEdit::kFile, nullptr, 0},
    {VarID_dirsel, EEdit::kDir, nullptr, 0},
    {VarID_combosel, EEdit::kCombo, nullptr, 0},
    {VarID_Climate, EEdit::kInPlace, nullptr, 0},
    // The land-type editor edits in place; a copy keeps Cancel harmless.
    {VarID_LandType, EEdit::kOnCopy, nullptr, 0},
    {VarID_Material, EEdit::kMaterial, nullptr, 0},
};

// Linear search in which the first matching row wins; null leads the caller to the "cannot be
// edited" notice.
const STypeRow* FindRow(VarTypeID type) {
  for (const STypeRow& row : kTypes)
    if (row.type == type) return &row;
  return nullptr;
}

// Maps the picker's text back to a map type code. No row may use code 0, because
// MapTypeFromPickerName returns 0 for "no match".
struct SMapPickerName {
  const char* name;
  int code;
};
constexpr SMapPickerName kMapPicker[] = {
    {"BYTE", 1},          {"WORD", 2},           {"RGB", 3},
    {"RGBA", 4},          {"DWORD", 41},         {"Heightfield", 20},
    {"Design map", 10},   {"Terrain normals", 30}, {"Attributes map", 40},
    {"Water map", 50},    {"Auxiliary water map", 52},
};

// Shows the notice and returns false, so that callers can return its result directly. A type whose
// name is unknown or empty is named by its numeric code instead.
bool NotEditable(VarTypeID type) {
  std::string name;
  if (VARFAC_GetTypeStr(type, name, false) && !name.empty())
    ShowNotification(StrFormat("The variable type '%s' cannot be edited manually.", name.c_str()),
                     MB_OK | MB_ICONINFORMATION);
  else
    ShowNotification(StrFormat("This variable type cannot be edited manually (code = %d).", type),
                     MB_OK | MB_ICONINFORMATION);
  return false;
}

// The value starts as true, so a null options list leaves the option switched on.
bool BoolOption(const CVarList* options, const char* name) {
  bool value = true;
  if (options) options->GetItemValueA(name, VarID_bool, &value);
  return value;
}

// Reads text into a scratch copy first, so that a refused text (some
// conversions store a part before they fail) leaves the variable as it was.
bool StoreText(CVar* var, const std::string& text) {
  // Tested before any conversion, so "12abc" for an int is reported and refused as a whole.
  // Characters pass this test untouched and are judged by FromText alone.
  if (!IsNumberTextFor(var->GetType(), text)) {
    ReportErrorF("VarUI_EditVar error:\r\n - '%s' is not a %s value", text.c_str(),
                 VARFAC_TypeName(var->GetType()).c_str());
    return false;
  }
  CVar scratch;
  // The copy gives the scratch variable the type that FromText has to convert to; the real
  // variable is written only by the line after this.
  if (!var->CopyTo(&scratch) || !scratch.FromText(text)) return false;
  return VARFAC_CopyValues(var->GetType(), scratch.GetDataPtr(), var->GetDataPtr());
}

// V is the vector's C++ type and C that of its components. C must match the component type ID,
// since the list items are read straight into an array of C: int8_t goes with VarID_sbyte, for
// example.
template <class V, class C>
bool EditVector(IVarEditorUi& ui, CVar* var, VarTypeID component, const std::string& title) {
  V* v = nullptr;
  if (!var->GetTypedData(var->GetType(), &v) || !v) return false;
  CVarList list;
  if (!list.AddValue(component, "x", &v->x) || !list.AddValue(component, "y", &v->y) ||
      !list.AddValue(component, "z", &v->z))
    return false;
  SVarListTreeOptions options;
  options.expandLists = true;
  if (!ui.EditTree(&list, title, options)) return false;
  // Read back whole or not at all: the user may have deleted a component.
  C c[3];
  // Reads by position, in the order x, y, z in which the items were added. If y was deleted, z
  // moves to place 1 and place 2 has nothing to read, so the edit fails before v is touched.
  for (int i = 0; i < 3; ++i)
    if (!list.GetItemValueI(i, component, &c[i])) return false;
  v->x = c[0];
  v->y = c[1];
  v->z = c[2];
  return true;
}

// Turns the code into a picker text, lets the user choose, and turns the text back into a code. It
// takes the raw prompt rather than the computed title and so has its own fallback title.
bool EditMapType(CVar* var, const char* prompt) {
  int32_t code = 0;
  if (!var->GetValue(&code)) return false;
  CComboSelector picker;
  picker.Options = kMapTypePickerOptions;
  picker.Selection = MapTypePickerName(code);
  picker.Title = prompt ? prompt : "Select map type";
  if (!picker.EditUI()) return false;
  const int chosen = MapTypeFromPickerName(picker.Selection);
  if (!chosen) {
    ReportErrorF("VarUI_EditVar error:\r\n - unrecognised map name '%s' for VTID_MapTypeID", picker.Selection.c_str());
    return false;
  }
  // SetValue reads through a pointer, so the code is put into a variable of the same 32-bit type
  // that GetValue filled above.
  const int32_t value = chosen;
  if (!var->SetValue(&value)) {
    ReportError("VarUI_EditVar error:\r\n - cannot set var value for VTID_MapTypeID");
    return false;
  }
  return true;
}

// The land-type editor works on a copy; OK copies it back.
bool EditOnCopy(CVar* var, VarEditorFn editor) {
  CVar copy;
  if (!var->CopyTo(&copy) || !editor(&copy)) return false;
  return VARFAC_CopyValues(var->GetType(), copy.GetDataPtr(), var->GetDataPtr());
}

}  // namespace

// A code without a short name gives an empty text, and the picker then opens with an empty
// selection.
std::string MapTypePickerName(int mapType) {
  std::string shortName, longName;
  if (!GetMapTypeName(mapType, shortName)) return {};
  return GetMapLongName(shortName, longName) ? longName : shortName;
}

int MapTypeFromPickerName(const std::string& name) {
  for (const SMapPickerName& row : kMapPicker)
    if (name == row.name) return row.code;
  return 0;
}

bool IsNumberTextFor(VarTypeID type, const std::string& text) {
  const bool isFloat = type == VarID_float || type == VarID_double;
  const bool isInt = type == VarID_byte || type == VarID_sbyte || type == VarID_short || type == VarID_ushort ||
                     type == VarID_int || type == VarID_uint || type == VarID_int64;
  if (!isFloat && !isInt) return true;
  // Only the form is checked, not the range: "300" passes for a byte. The pointer p moves along
  // the text, and whatever is left at the end decides the result.
  const char* p = text.c_str();
  vt::SkipBlanks(p);
  // Hex needs a lower-case x and no sign. "-0x10" takes the decimal branch, which stops after the
  // 0 and leaves "x10", so it is refused.
  if (isInt && p[0] == '0' && p[1] == 'x') {
    p += 2;
    // At least one digit must follow, so a bare "0x" fails. The cast matters because isxdigit is
    // undefined for negative char values.
    if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    while (std::isxdigit(static_cast<unsigned char>(*p))) ++p;
  } else if (isInt) {
    if (*p == '+' || *p == '-') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  } else {
    // Only the movement of p past the number is wanted here; the scanned value is dropped.
    double ignored = 0;
    if (!vt::ScanDouble(p, ignored)) return false;
  }
  vt::SkipBlanks(p);
  return *p == '\0';
}

// Looks up the type's row, settles the title, then runs the branch for its kind of editing. Each
// branch returns its own result.
bool VarUI_EditVar(IVarEditorUi& ui, CVar* var, const char* prompt, const CVarList* options) {
  if (!var || !var->IsCreated() || !var->GetDataPtr()) return false;
  // The host hands an absent title on as "": no prompt either.
  if (prompt && !*prompt) prompt = nullptr;
  const VarTypeID type = var->GetType();
  const STypeRow* row = FindRow(type);
  if (!row) return NotEditable(type);
  // The caller's prompt wins, then the row's, else the title is empty. A vector named "pos"
  // without a prompt gets "Edit 'pos'".
  const std::string title =
      prompt ? prompt : row->prompt ? StrFormat(row->prompt, var->GetName().c_str()) : std::string();

  switch (row->edit) {
    case EEdit::kBool: {
      bool value = false;
      if (!var->GetValue(&value)) return false;
      STextPrompt p;
      p.caption = title;
      p.text = StrFormat("%d", value ? 1 : 0);
      if (!ui.PromptText(p)) return false;
      // Any non-zero number counts as true, so "5" stores true. This branch skips the form check
      // that numeric types go through.
      value = vt::AtoI32(p.text.c_str()) != 0;
      return var->SetValue(&value);
    }
    case EEdit::kText: {
      STextPrompt p;
      p.caption = title;
      if (!VARFAC_FormatDataStr(var, p.text, false)) return false;
      if (!ui.PromptText(p)) return false;
      return StoreText(var, p.text);
    }
    case EEdit::kString: {
      // Points at the variable's own string, so the assignment after the prompt is the store
      // itself and must come after the Cancel check.
      std::string* value = nullptr;
      if (!var->GetTypedData(VarID_string, &value) || !value) return false;
      STextPrompt p;
      p.caption = title;
      p.text = *value;
      p.resizable = BoolOption(options, "AllowResize");
      p.multiLine = BoolOption(options, "Multiline");
      if (p.multiLine) {
        p.cx = 350;
        p.cy = 200;
      }
      if (!ui.PromptText(p)) return false;
      *value = p.text;
      return true;
    }
    case EEdit::kColour: {
      ColourRGB colour{};
      if (!var->GetValue(&colour)) return false;
      uint32_t rgb = ColourToRGB(colour);
      if (!ui.ChooseColour(rgb, title)) return false;
      colour = ColourFromRGB(rgb);
      return var->SetValue(&colour);
    }
    case EEdit::kVector:
      switch (type) {
        case VarID_vector3f: return EditVector<Vector3f, float>(ui, var, row->component, title);
        case VarID_vector3c: return EditVector<Vector3c, int8_t>(ui, var, row->component, title);
        case VarID_vector3i: return EditVector<Vector3i, int32_t>(ui, var, row->component, title);
        // Reached for VarID_vector3d, the one remaining type that the table marks as kVector.
        default: return EditVector<Vector3d, double>(ui, var, row->component, title);
      }
    case EEdit::kList: {
      SVarListTreeOptions treeOptions;
      // Nested lists start collapsed here, whereas EditVector asks for expanded ones.
      treeOptions.expandLists = false;
      return ui.EditTree(var->As<CVarList>(), title, treeOptions);
    }
    case EEdit::kMapType: return EditMapType(var, prompt);
    case EEdit::kFile: {
      CFileSelector* sel = nullptr;
      // Passes the prompt, not the title: null tells the selector that the caller gave none.
      return var->GetTypedData(type, &sel) && sel && sel->Browse(prompt);
    }
    case EEdit::kDir: {
      CDirSelector* sel = nullptr;
      return var->GetTypedData(type, &sel) && sel && sel->Browse();
    }
    case EEdit::kCombo: {
      CComboSelector* sel = nullptr;
      if (!var->GetTypedData(type, &sel) || !sel) return false;
      // Without a prompt the selector keeps the title it already carries.
      if (prompt) sel->Title = prompt;
      return sel->EditUI();
    }
    case EEdit::kInPlace:
    case EEdit::kOnCopy: {
      // The climate and land-type editors fill these slots; without them
      // the type cannot be edited here.
      const VarEditorFn editor = VARFAC_GetEditor(type);
      if (!editor) return NotEditable(type);
      // A kInPlace editor receives the variable itself, so what it changes is changed directly; a
      // kOnCopy editor sees only a copy.
      return row->edit == EEdit::kOnCopy ? EditOnCopy(var, editor) : editor(var);
    }
    case EEdit::kMaterial: {
      CMaterial* material = var->As<CMaterial>();
      return material && material->EditUI();
    }
  }
  // Every kind in EEdit returns from its case above, so only a kind added without a case gets
  // here.
  return false;
}

bool VarUI_EditVarEx(IVarEditorUi& ui, CVar* var, const char* prompt, int, const CVarList* options) {
  return VarUI_EditVar(ui, var, prompt, options);
}

}  // namespace vorn
