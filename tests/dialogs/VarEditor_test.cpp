// The variable editor's type table without a window: an injected answerer
// plays the prompts, a headless host the pickers.
#include "dialogs/vareditor/VarEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "extensions/quill/QuillTypes.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceTypes.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Answers every window of the editor from the test's script and keeps what
// it was asked.
class CScriptedUi : public IVarEditorUi {
 public:
  // Shared by all three windows, so one setting makes the whole editor confirm or cancel.
  bool answer = true;            // OK (true) or Cancel
  std::string typed;             // the text the user leaves in the prompt
  uint32_t colour = 0;           // the colour chosen
  std::function<void(CVarList&)> editTree;  // edits made in the tree
  std::vector<STextPrompt> prompts;
  std::vector<std::string> trees;  // titles
  std::vector<SVarListTreeOptions> treeOptions;
  // Starts at a value the colour test does not expect, so a chooser that was never opened shows
  // up.
  uint32_t colourIn = 0xFFFFFFFF;

  // The prompt is stored before the typed text replaces its own, so prompts[i].text is what the
  // window opened with.
  bool PromptText(STextPrompt& prompt) override {
    prompts.push_back(prompt);
    if (answer) prompt.text = typed;
    return answer;
  }
  bool ChooseColour(uint32_t& rgb, const std::string&) override {
    colourIn = rgb;
    if (answer) rgb = colour;
    return answer;
  }
  // The edit runs on the list passed in, and only when the answer is OK. A cancelled tree
  // therefore leaves the list as it came.
  bool EditTree(CVarList* list, const std::string& title, const SVarListTreeOptions& options) override {
    trees.push_back(title);
    treeOptions.push_back(options);
    if (answer && editTree) editTree(*list);
    return answer;
  }
};

// The map-type picker's host: records the start row and picks by text.
class CPickerHost : public CHeadlessUi, public IMaterialEditor {
 public:
  // The row text to choose; empty stands for Cancel.
  std::string pick;
  std::string title, startRow;
  bool ChooseComboRow(const std::string& t, const std::vector<std::string>& rows, int chosen, int& picked) override {
    title = t;
    // A negative index means no row is preselected and is recorded as an empty text.
    startRow = chosen >= 0 ? rows[size_t(chosen)] : "";
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == pick) picked = int(i);
    // A pick that matches no row still returns true and leaves picked as the caller set it, so
    // tests must spell the row exactly.
    return !pick.empty();
  }
  CMaterial* material = nullptr;
  bool EditMaterial(CMaterial* m) override {
    material = m;
    return true;
  }
};

// Installs one object as both the host UI and the material editor for the length of a test.
// Declare it after the host: locals are destroyed in reverse order, so the global pointers are
// reset while the host still exists. They go back to null, not to an earlier host.
class CHostScope {
 public:
  explicit CHostScope(CPickerHost* ui) {
    SetHostUi(ui);
    SetMaterialEditor(ui);
  }
  ~CHostScope() {
    SetHostUi(nullptr);
    SetMaterialEditor(nullptr);
  }
};

// Bool takes whatever is typed: "7" is true and "abc" is false, both with result true. The number
// types refuse text that is not wholly a number ("12x", empty) and keep the old value, with the
// same false result as Cancel.
TEST(VarEditor, TextTypesConvertTheConfirmedText) {
  const struct {
    VarTypeID type;
    const char* start;     // the value before, as text
    const char* typed;
    bool answer;           // OK or Cancel
    bool result;
    const char* after;     // the value after, as text
    const char* prompt;    // the prompt shown
    const char* shown;     // the text the prompt opens with
  } cases[] = {
      {VarID_bool, "0", "7", true, true, "true", "Enter boolean value (0 or 1)", "0"},
      {VarID_bool, "1", "abc", true, true, "false", "Enter boolean value (0 or 1)", "1"},
      {VarID_bool, "1", "0", false, false, "true", "Enter boolean value (0 or 1)", "1"},
      {VarID_float, "1.5", "abc", true, false, "1.5", "Enter floating-point value", "1.5"},
      {VarID_float, "1.5", " 2.25 ", true, true, "2.25", "Enter floating-point value", "1.5"},
      {VarID_double, "3", "1e3", true, true, "1000", "Enter double-precision float value", "3"},
      {VarID_int, "5", "12", true, true, "12", "Enter integer value", "5"},
      {VarID_int, "5", "12x", true, false, "5", "Enter integer value", "5"},
      {VarID_int, "5", "0x1F", true, true, "31", "Enter integer value", "5"},
      {VarID_int, "5", "", true, false, "5", "Enter integer value", "5"},
      {VarID_uint, "5", "9", false, false, "5", "Enter positive integer value", "5"},
      {VarID_byte, "5", "200", true, true, "200", "Enter value (0...255)", "5"},
      {VarID_sbyte, "5", "-7", true, true, "-7", "Enter value (-128...127)", "5"},
      {VarID_short, "5", "-300", true, true, "-300", "Enter value (-32768...32768)", "5"},
      {VarID_ushort, "5", "600", true, true, "600", "Enter value (0...65535)", "5"},
      {VarID_int64, "5", "-5000000000", true, true, "-5000000000", "Enter 64-bit integer value", "5"},
      {VarID_char, "a", "#66", true, true, "B", "Enter character (or #ASCII)", "a"},
      // A refused character text would store 0 before it fails.
      {VarID_char, "a", "xyz", true, false, "a", "Enter character (or #ASCII)", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(VARFAC_TypeName(c.type)) + " '" + c.typed + "'");
    CReportCapture rep;
    CVar var;
    ASSERT_TRUE(var.Create(c.type, "v"));
    // The start value goes in as text, which lets one table serve every type.
    ASSERT_TRUE(var.FromText(c.start));
    CScriptedUi ui;
    ui.typed = c.typed;
    ui.answer = c.answer;
    EXPECT_EQ(VarUI_EditVar(ui, &var, nullptr, nullptr), c.result);
    // A bool reads back as "true" or "false" here, although its prompt opens with 0 or 1. That is
    // why the start and after columns differ even in the cancelled row.
    EXPECT_EQ(var.ToText(), c.after);
    // ASSERT, because the lines below index the first prompt.
    ASSERT_EQ(ui.prompts.size(), 1u);
    EXPECT_EQ(ui.prompts[0].caption, c.prompt);
    EXPECT_EQ(ui.prompts[0].text, c.shown);
    EXPECT_FALSE(ui.prompts[0].multiLine);
    EXPECT_FALSE(ui.prompts[0].resizable);
    EXPECT_EQ(ui.prompts[0].cx, 0);
  }
}

TEST(VarEditor, AGivenPromptReplacesTheTypesOwnAndAnEmptyOneDoesNot) {
  CVar var;
  ASSERT_TRUE(var.Create(VarID_int, "Width"));
  CScriptedUi ui;
  // Cancel is enough here: the prompt is recorded before the answer counts.
  ui.answer = false;
  VarUI_EditVar(ui, &var, "Width of the map", nullptr);
  VarUI_EditVarEx(ui, &var, "", 99, nullptr);
  ASSERT_EQ(ui.prompts.size(), 2u);
  EXPECT_EQ(ui.prompts[0].caption, "Width of the map");
  EXPECT_EQ(ui.prompts[1].caption, "Enter integer value");
}

// The two options act separately. AllowResize decides only whether the window can be resized;
// Multiline also decides the size, 350 x 200 when on and 0 x 0 when off. Both count as true when
// absent, whether the list lacks them or there is no list.
TEST(VarEditor, StringsOpenMultiLineUnlessTheOptionsSayOtherwise) {
  const struct {
    int allowResize, multiline;  // -1: absent; both absent and no list: -2
    bool resizable, multiLine;
    int width, height;
  } cases[] = {
      {-2, -2, true, true, 350, 200},
      {-1, -1, true, true, 350, 200},
      {-1, 0, true, false, 0, 0},
      {0, -1, false, true, 350, 200},
      {0, 0, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.allowResize << "," << c.multiline);
    CVarList options;
    if (c.allowResize >= 0) options.SetValueA("AllowResize", bool(c.allowResize));
    if (c.multiline >= 0) options.SetValueA("Multiline", bool(c.multiline));
    CVar var;
    ASSERT_TRUE(var.Create(VarID_string, "Note"));
    ASSERT_TRUE(var.Set(std::string("old")));
    CScriptedUi ui;
    ui.typed = "line one\nline two";
    // The -2 row passes a null list, the -1 rows a list without the entry; both must end in the
    // defaults.
    EXPECT_TRUE(VarUI_EditVar(ui, &var, nullptr, c.allowResize == -2 ? nullptr : &options));
    ASSERT_EQ(ui.prompts.size(), 1u);
    EXPECT_EQ(ui.prompts[0].caption, "Enter string value");
    EXPECT_EQ(ui.prompts[0].text, "old");
    EXPECT_EQ(ui.prompts[0].resizable, c.resizable);
    EXPECT_EQ(ui.prompts[0].multiLine, c.multiLine);
    EXPECT_EQ(ui.prompts[0].cx, c.width);
    EXPECT_EQ(ui.prompts[0].cy, c.height);
    // The line break is kept even in the single-line rows: the editor stores the confirmed text as
    // it is.
    EXPECT_EQ(var.ToText(), "line one\nline two");
  }
}

// Red sits in the lowest byte. The colour 11, 22, 33 reaches the chooser as 0x00332211, and the
// answer 0x00C0B0A0 comes back as red A0, green B0, blue C0. Swapped ends would exchange red and
// blue.
TEST(VarEditor, ColoursCrossAsBgrWords) {
  CVar var;
  ASSERT_TRUE(var.Create(VarID_colour, "Sky"));
  ASSERT_TRUE(var.Set(ColourRGB{0x11, 0x22, 0x33}));
  CScriptedUi ui;
  ui.colour = 0x00C0B0A0;
  EXPECT_TRUE(VarUI_EditVar(ui, &var, nullptr, nullptr));
  EXPECT_EQ(ui.colourIn, 0x00332211u);
  ColourRGB c{};
  ASSERT_TRUE(var.Get(c));
  EXPECT_EQ(c.r, 0xA0);
  EXPECT_EQ(c.g, 0xB0);
  EXPECT_EQ(c.b, 0xC0);
  // The chooser would still offer the same colour, so the value checks below hold for the first
  // OK; the cancelled call is told apart by its false result.
  ui.answer = false;
  EXPECT_FALSE(VarUI_EditVar(ui, &var, nullptr, nullptr));
  ASSERT_TRUE(var.Get(c));
  EXPECT_EQ(c.r, 0xA0);
}

// The vector is taken apart into a list with the items x, y and z, edited in the tree, and put
// together again on OK. The item type follows the vector: float for vector3f, sbyte for vector3c.
TEST(VarEditor, VectorsAreEditedAsThreeItemsAndCancelKeepsThem) {
  CVar var;
  ASSERT_TRUE(var.Create(VarID_vector3f, "Sun"));
  ASSERT_TRUE(var.Set(Vector3f{1, 2, 3}));
  CScriptedUi ui;
  ui.answer = false;
  EXPECT_FALSE(VarUI_EditVar(ui, &var, nullptr, nullptr));
  EXPECT_EQ(var.ToText(), "1.000000, 2.000000, 3.000000");
  ASSERT_EQ(ui.trees, std::vector<std::string>{"Edit 'Sun'"});

  ui.answer = true;
  ui.editTree = [](CVarList& list) {
    ASSERT_EQ(list.GetCount(), 3);
    std::string names;
    for (CVar* v : list) names += v->GetName() + ":" + VARFAC_TypeName(v->GetType()) + " ";
    EXPECT_EQ(names, "x:float y:float z:float ");
    // Changing only z shows that the untouched x and y come back unchanged.
    list.SetValueA("z", 9.5f);
  };
  EXPECT_TRUE(VarUI_EditVar(ui, &var, nullptr, nullptr));
  EXPECT_EQ(var.ToText(), "1.000000, 2.000000, 9.500000");

  // A component deleted in the tree: nothing is read back.
  ui.editTree = [](CVarList& list) { list.DeleteItemI(0); };
  // The tree answered OK, but with two items left there is no whole vector, so the result is false
  // and the old value stays.
  EXPECT_FALSE(VarUI_EditVar(ui, &var, nullptr, nullptr));
  EXPECT_EQ(var.ToText(), "1.000000, 2.000000, 9.500000");

  CVar ints;
  ASSERT_TRUE(ints.Create(VarID_vector3c, "Dir"));
  ui.editTree = [](CVarList& list) {
    EXPECT_EQ(list.GetItemTypeI(0), VarID_sbyte);
    int8_t v = -4;
    // Index 1 is y. The new vector starts at zeros, which gives "0, -4, 0".
    list.SetItemValueI(1, VarID_sbyte, &v);
  };
  EXPECT_TRUE(VarUI_EditVar(ui, &ints, nullptr, nullptr));
  EXPECT_EQ(ints.ToText(), "0, -4, 0");
}

// Unlike a vector, a list is not taken apart or copied first: the tree receives the variable's own
// list. Keeping edits back until OK is therefore the tree's job, and CVarListTreeModel holds a
// working copy for that.
TEST(VarEditor, AListOpensTheTreeEditorOnItselfWithListsClosed) {
  CVar var;
  ASSERT_TRUE(var.Create(VarID_varlist, "Filter"));
  CScriptedUi ui;
  CVarList* seen = nullptr;
  ui.editTree = [&](CVarList& list) { seen = &list; };
  EXPECT_TRUE(VarUI_EditVar(ui, &var, nullptr, nullptr));
  EXPECT_EQ(seen, var.As<CVarList>());
  ASSERT_EQ(ui.trees, std::vector<std::string>{"Edit 'Filter'"});
  EXPECT_FALSE(ui.treeOptions[0].expandLists);
}

// The variable holds a number while the picker shows names, so the code is translated both ways:
// 20 preselects "Heightfield", and the picked "Auxiliary water map" is stored as 52.
TEST(VarEditor, MapTypesArePickedByTheirNames) {
  CPickerHost host;
  CHostScope scope(&host);
  CVar var;
  ASSERT_TRUE(var.Create(VarID_mapid, "Kind"));
  const int32_t hf = 20;
  ASSERT_TRUE(var.SetValue(&hf));
  CScriptedUi ui;
  host.pick = "Auxiliary water map";
  EXPECT_TRUE(VarUI_EditVar(ui, &var, nullptr, nullptr));
  EXPECT_EQ(host.title, "Select map type");
  EXPECT_EQ(host.startRow, "Heightfield");
  int32_t code = 0;
  ASSERT_TRUE(var.GetValue(&code));
  EXPECT_EQ(code, 52);

  // Cancelled: unchanged.
  host.pick.clear();
  EXPECT_FALSE(VarUI_EditVar(ui, &var, nullptr, nullptr));
  ASSERT_TRUE(var.GetValue(&code));
  EXPECT_EQ(code, 52);
  // The second picker opens on the row chosen before, so the start row is taken from the stored
  // code.
  EXPECT_EQ(host.startRow, "Auxiliary water map");

  const struct {
    int code;
    const char* name;
  } names[] = {{1, "BYTE"}, {2, "WORD"}, {3, "RGB"}, {4, "RGBA"}, {41, "DWORD"}, {20, "Heightfield"},
               {10, "Design map"}, {30, "Terrain normals"}, {40, "Attributes map"}, {50, "Water map"},
               {52, "Auxiliary water map"}};
  // Each pair is checked in both directions, since a name that did not lead back to its code would
  // change the map type on a plain OK.
  for (const auto& n : names) {
    EXPECT_EQ(MapTypePickerName(n.code), n.name);
    EXPECT_EQ(MapTypeFromPickerName(n.name), n.code);
  }
  // 0 is the answer for a name that is not found; an unknown code gives an empty name.
  EXPECT_EQ(MapTypeFromPickerName("heightfield"), 0) << "matched exactly";
  EXPECT_EQ(MapTypePickerName(5), "USER") << "no long name: the short one";
  EXPECT_EQ(MapTypePickerName(999), "");
}

TEST(VarEditor, TypesWithoutAnEditorGetTheNoticeAndFalse) {
  ASSERT_TRUE(RegisterQuillTypes());
  ASSERT_TRUE(RegisterResourceTypes());
  // The editor table is shared by all tests in the program, so the entry is cleared to be sure
  // that Climate has none.
  VARFAC_SetEditor(VarID_Climate, nullptr);
  const struct {
    VarTypeID type;
    const char* notice;
  } cases[] = {
      {VarID_QuillProgram, "The variable type 'QuillProgram' cannot be edited manually."},
      {VarID_rect32, "The variable type 'rect32' cannot be edited manually."},
      {VarID_Climate, "The variable type 'Climate' cannot be edited manually."},
  };
  for (const auto& c : cases) {
    // A new capture for each row, so that Notes() holds this row's notice alone.
    CReportCapture rep;
    CVar var;
    ASSERT_TRUE(var.Create(c.type, "v"));
    CScriptedUi ui;
    EXPECT_FALSE(VarUI_EditVar(ui, &var, nullptr, nullptr));
    EXPECT_EQ(rep.Notes(), Msgs{c.notice});
    EXPECT_TRUE(ui.prompts.empty());
  }
  // Nothing to edit: no variable, or one not created.
  CReportCapture rep;
  CScriptedUi ui;
  // Never created, so it has no type to name in a notice. The call fails silently, as it does for
  // a null variable.
  CVar none;
  EXPECT_FALSE(VarUI_EditVar(ui, nullptr, nullptr, nullptr));
  EXPECT_FALSE(VarUI_EditVar(ui, &none, nullptr, nullptr));
  EXPECT_TRUE(rep.Notes().empty());
  EXPECT_TRUE(ui.prompts.empty());
}

// The land-type editor edits what it is given; it gets a copy, so that its
// Cancel leaves the variable as it was.
bool g_landTypeOk = false;
// Changes the name before it reports Cancel, so an editor working on the variable itself would be
// caught by the first half of the test below.
bool RenamingEditor(CVar* var) {
  if (CLandType* lt = var->As<CLandType>()) lt->m_Name = "edited";
  return g_landTypeOk;
}

TEST(VarEditor, LandTypesAreEditedOnACopy) {
  ASSERT_TRUE(RegisterResourceTypes());
  ASSERT_TRUE(VARFAC_SetEditor(VarID_LandType, RenamingEditor));
  CVar var;
  ASSERT_TRUE(var.Create(VarID_LandType, "Grass"));
  var.As<CLandType>()->m_Name = "Grass";
  CScriptedUi ui;
  g_landTypeOk = false;
  EXPECT_FALSE(VarUI_EditVar(ui, &var, nullptr, nullptr));
  EXPECT_EQ(var.As<CLandType>()->m_Name, "Grass");
  g_landTypeOk = true;
  // The same edit with OK: now the copy's content must reach the variable.
  EXPECT_TRUE(VarUI_EditVar(ui, &var, nullptr, nullptr));
  EXPECT_EQ(var.As<CLandType>()->m_Name, "edited");
  // Taken out again because the table outlives this test, and a later one would otherwise get the
  // renaming editor.
  VARFAC_SetEditor(VarID_LandType, nullptr);
}

// The material editor receives the variable's own CMaterial, not a copy as land types do; the
// equal pointers show it. It is reached through SetMaterialEditor, so the scripted UI takes no
// part.
TEST(VarEditor, MaterialsOpenTheirOwnEditor) {
  ASSERT_TRUE(RegisterResourceTypes());
  CPickerHost host;
  CHostScope scope(&host);
  CVar var;
  ASSERT_TRUE(var.Create(VarID_Material, "Rock"));
  CScriptedUi ui;
  EXPECT_TRUE(VarUI_EditVar(ui, &var, nullptr, nullptr));
  EXPECT_EQ(host.material, var.As<CMaterial>());
}

// Blanks around a number and a leading sign are fine, but the rest must be used up: "4 2", "1.5f"
// and a bare "0x" fail. A fraction is refused for int only. Types that are not numbers, like
// string, let the text through.
TEST(VarEditor, NumberTextsAreWhole) {
  const struct {
    VarTypeID type;
    const char* text;
    bool ok;
  } cases[] = {
      {VarID_int, "42", true},     {VarID_int, " -42 ", true}, {VarID_int, "+7", true},
      {VarID_int, "4 2", false},   {VarID_int, "abc", false},  {VarID_int, "0x", false},
      {VarID_int, "0xFF", true},   {VarID_int, "1.5", false},  {VarID_float, "1.5", true},
      {VarID_float, "-1e-3", true}, {VarID_float, "1.5f", false}, {VarID_float, "", false},
      {VarID_string, "anything", true}, {VarID_char, "#65", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNumberTextFor(c.type, c.text), c.ok) << c.text;
}

}  // namespace
}  // namespace vorn
