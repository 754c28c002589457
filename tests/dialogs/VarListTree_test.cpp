// The tree editor's decisions without a window: labels, items, double
// click, delete and the write-back on OK.
#include "dialogs/vareditor/VarListTree.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "extensions/quill/QuillTypes.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// A label is the name, the type in brackets and " = value", each part only if wanted and present.
// Without a name the type appears even when types are off, so no row is blank. A list never shows
// a value.
TEST(VarListTree, Labels) {
  CVar unnamed, width, flag, text, voidVar, list;
  ASSERT_TRUE(unnamed.Create(VarID_int));
  ASSERT_TRUE(unnamed.Set(int32_t(5)));
  ASSERT_TRUE(width.Create(VarID_int, "Width"));
  ASSERT_TRUE(width.Set(int32_t(5)));
  ASSERT_TRUE(flag.Create(VarID_bool, "Shown"));
  ASSERT_TRUE(text.Create(VarID_string, "Name"));
  ASSERT_TRUE(voidVar.Create(VarID_void, "Nothing"));
  ASSERT_TRUE(list.Create(VarID_varlist, "Sub"));
  const struct {
    const CVar* var;
    bool values, types;
    const char* label;
  } cases[] = {
      {&unnamed, true, true, "(int) = 5"},
      {&unnamed, false, false, "(int)"},
      {&width, true, false, "Width = 5"},
      {&width, true, true, "Width (int) = 5"},
      {&width, false, true, "Width (int)"},
      {&flag, true, true, "Shown (bool) = false"},
      {&text, true, true, "Name (string)"},  // an empty text adds nothing
      {&voidVar, true, true, "Nothing (void)"},
      {&list, true, false, "Sub"},
  };
  for (const auto& c : cases) EXPECT_EQ(VarTreeLabel(c.var, c.values, c.types), c.label);
  // The question quotes the name; a variable without one is called by its type, unquoted.
  EXPECT_EQ(VarTreeDeleteQuestion(&width), "Delete 'Width'?");
  EXPECT_EQ(VarTreeDeleteQuestion(&unnamed), "Delete int?");
}

// A list with a sub-list, as a settings branch has.
void FillSample(CVarList& list) {
  // The other tests use these positions: Width 0, Shown 1, Paths 2, Height 3. A new item belongs
  // at the end, and the counts of 4 and 3 then need changing too.
  list.SetValueA("Width", int32_t(5));
  list.SetValueA("Shown", true);
  CVarList* sub = nullptr;
  ASSERT_TRUE(list.CreateData(VarID_varlist, "Paths", &sub));
  sub->SetValueA("Home", std::string("/home/me"));
  sub->SetValueA("Temp", std::string("/tmp"));
  list.SetValueA("Height", int32_t(7));
}

// Turns the whole branch into text, so that one comparison covers all values and sub-lists.
std::string XmlOf(const CVar& var) {
  std::string xml;
  EXPECT_TRUE(Vornxml_WriteString(&var, xml));
  return xml;
}

TEST(VarListTree, ItemsFollowTheWorkingCopy) {
  CVarList list;
  FillSample(list);
  CVarListTreeModel model;
  // Types are on by default; switching them off keeps the expected labels short.
  model.m_showTypes = false;
  ASSERT_TRUE(model.AttachList(&list));
  ASSERT_NE(model.Working(), &list);
  std::vector<SVarTreeItem> items = model.Build();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].label, "Width = 5");
  EXPECT_EQ(items[0].var, model.Working()->At(0)) << "items show the working copy";
  EXPECT_EQ(items[2].label, "Paths");
  EXPECT_TRUE(items[2].expanded);
  ASSERT_EQ(items[2].children.size(), 2u);
  EXPECT_EQ(items[2].children[1].label, "Temp = /tmp");
  EXPECT_TRUE(model.HasRootLines());

  // The flag is read by Build, so it can change after the list is attached.
  model.m_expandLists = false;
  EXPECT_FALSE(model.Build()[2].expanded);

  CVarList flat;
  flat.SetValueA("A", int32_t(1));
  // Attaching again replaces the working copy. This list has no item with children, so the tree
  // needs no root lines.
  ASSERT_TRUE(model.AttachList(&flat));
  EXPECT_FALSE(model.HasRootLines());
}

// With values shown, a double click flips a bool in place. Without them the flip could not be
// seen, so the click opens the editor instead. A list or an empty spot does nothing.
TEST(VarListTree, DoubleClickFlipsBoolsOnlyWhenValuesShow) {
  CVarList list;
  FillSample(list);
  CVarListTreeModel model;
  ASSERT_TRUE(model.AttachList(&list));
  CVar* shown = model.Working()->At(1);
  CVar* paths = model.Working()->At(2);
  EXPECT_EQ(model.DoubleClickAction(shown), EVarTreeClick::kToggle);
  EXPECT_EQ(model.DoubleClickAction(paths), EVarTreeClick::kNothing);
  EXPECT_EQ(model.DoubleClickAction(nullptr), EVarTreeClick::kNothing);
  EXPECT_EQ(model.DoubleClickAction(model.Working()->At(0)), EVarTreeClick::kEdit);
  ASSERT_TRUE(CVarListTreeModel::ToggleBool(shown));
  EXPECT_EQ(model.Label(shown), "Shown (bool) = false");
  // Anything but a bool is refused.
  EXPECT_FALSE(CVarListTreeModel::ToggleBool(paths));
  model.m_showValues = false;
  EXPECT_EQ(model.DoubleClickAction(shown), EVarTreeClick::kEdit);
}

// ClearDeleted empties the variable but keeps its slot: Paths is still at index 2 after Width is
// cleared at 0. Only Commit removes the cleared items from the attached list, also inside
// sub-lists.
TEST(VarListTree, OkWritesBackAndRemovesDeletedItems) {
  CVarList list;
  FillSample(list);
  CVarListTreeModel model;
  ASSERT_TRUE(model.AttachList(&list));
  CVarList* w = model.Working();
  ASSERT_TRUE(w->SetValueA("Height", int32_t(9)));
  CVarListTreeModel::ClearDeleted(w->At(0));                          // Width
  CVarListTreeModel::ClearDeleted(w->At(2)->As<CVarList>()->At(0));  // Paths.Home
  EXPECT_EQ(list.GetCount(), 4) << "nothing reaches the list before OK";
  ASSERT_TRUE(model.Commit());
  EXPECT_FALSE(list.ItemExistsA("Width"));
  EXPECT_FALSE(list.ItemExistsA("Paths.Home"));
  EXPECT_TRUE(list.ItemExistsA("Paths.Temp"));
  EXPECT_EQ(list.ValueOr<int32_t>("Height", 0), 9);
  EXPECT_TRUE(list.ValueOr<bool>("Shown", false));
  // Four items less Width. Paths counts as one and stays, with Temp alone in it.
  EXPECT_EQ(list.GetCount(), 3);
}

// Commit must write into the attached list, not put another in its place. The owner and the full
// names, such as "Local.Paths.Temp", depend on that link.
TEST(VarListTree, TheAttachedListKeepsItsOwner) {
  CVar branch;
  ASSERT_TRUE(branch.Create(VarID_varlist, "Local"));
  CVarList* list = branch.As<CVarList>();
  FillSample(*list);
  const std::string before = XmlOf(branch);
  {
    // The inner block destroys the model before the checks, so they also cover what its destructor
    // does to the list.
    CVarListTreeModel model;
    ASSERT_TRUE(model.AttachList(list));
    model.Working()->SetValueA("Width", int32_t(6));
    model.Build();
    ASSERT_TRUE(model.Commit());
  }
  EXPECT_EQ(list->GetOwner(), &branch);
  EXPECT_EQ(list->Find("Paths.Temp")->GetFullName(), "Local.Paths.Temp");
  EXPECT_NE(XmlOf(branch), before);
  EXPECT_EQ(list->ValueOr<int32_t>("Width", 0), 6);
}

// A null list is reported and leaves the model unattached; Commit then returns false.
TEST(VarListTree, AttachFailures) {
  CReportCapture rep;
  CVarListTreeModel model;
  EXPECT_FALSE(model.AttachList(nullptr));
  EXPECT_FALSE(model.IsAttached());
  EXPECT_EQ(rep.Errors(), Msgs{"CVarListTree_dlg::AttachList error:\r\n - cannot create master wrapper variable"});
  EXPECT_FALSE(model.Commit());
}

// A function item gets two children built from its parts: the result as "rval" and the arguments
// as "Args". They and everything below them are marked displayOnly, while the function item itself
// is an ordinary one.
TEST(VarListTree, CallNodesShowTheirResultAndArgumentsForDisplayOnly) {
  ASSERT_TRUE(RegisterQuillTypes());
  CVarList list;
  CQuillFunc* fn = nullptr;
  ASSERT_TRUE(list.CreateData(VarID_QuillFunc, "Call", &fn));
  CVarList proto;
  proto.SetValueA("Radius", int32_t(3));
  ASSERT_TRUE(fn->Create([](CVar*, CVarList*, CQuillBlock*) { return true; }, VarID_int, &proto));
  CVarListTreeModel model;
  ASSERT_TRUE(model.AttachList(&list));
  // The list has no sub-list; the function's own children are what call for root lines.
  EXPECT_TRUE(model.HasRootLines());
  std::vector<SVarTreeItem> items = model.Build();
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(items[0].children.size(), 2u);
  EXPECT_EQ(items[0].children[0].label, "rval (int) = 0");
  EXPECT_TRUE(items[0].children[0].displayOnly);
  EXPECT_EQ(items[0].children[1].label, "Args (varlist)");
  EXPECT_TRUE(items[0].children[1].displayOnly);
  ASSERT_EQ(items[0].children[1].children.size(), 1u);
  EXPECT_EQ(items[0].children[1].children[0].label, "Radius (int) = 3");
  EXPECT_TRUE(items[0].children[1].children[0].displayOnly);
  EXPECT_FALSE(items[0].displayOnly);
}

// The buttons stand 10 from the right edge, 401 - 10 - 75 = 316, and the tree ends 8 before them:
// 316 - 8 - 10 = 298. The odd width 401 shows that the extra unit goes to the tree, not to the
// buttons.
TEST(VarListTree, Layout) {
  const SVarTreeLayout l = LayoutVarListTree(401, 250, SVarTreeMetrics{});
  EXPECT_EQ(l.ok, (SDlgRect{316, 10, 75, 22}));
  EXPECT_EQ(l.cancel, (SDlgRect{316, 40, 75, 22}));
  EXPECT_EQ(l.tree, (SDlgRect{10, 10, 298, 231}));
}

}  // namespace
}  // namespace vorn
