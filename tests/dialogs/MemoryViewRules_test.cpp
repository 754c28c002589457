// The memory explorer's rows for variables, the project and its maps.
#include "dialogs/MemoryViewRules.h"

#include <gtest/gtest.h>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportCapture.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn {
namespace {

// Looks at direct children alone and wants the whole label to match. The pointer leads into the
// item's own vector, so it holds only while that vector is unchanged; nullptr means no such child.
const SMemItem* FindChild(const SMemItem& item, const std::string& label) {
  for (const SMemItem& c : item.children)
    if (c.label == label) return &c;
  return nullptr;
}

// A label is the name, the type in brackets and, for a plain value, " = " with its text. A
// variable without a name starts at the bracket, and a list shows its entries as children in the
// order they were added.
TEST(MemoryViewItems, LabelsOfValuesAndLists) {
  CReportCapture rep;
  CVar list;
  ASSERT_TRUE(list.Create(VarID_varlist));
  CVarList* l = list.As<CVarList>();
  ASSERT_TRUE(l->AddValueT<int32_t>("n", 5));
  ASSERT_TRUE(l->AddValueT<bool>("flag", true));
  CVar* inner = nullptr;
  ASSERT_TRUE(l->CreateEx(VarID_varlist, "Inner", &inner));
  std::vector<SMemItem> out;
  AddVarToList(&list, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].label, "(varlist)");
  // Items point at the variables themselves, so the variables must outlive the rows if var is to
  // be followed.
  EXPECT_EQ(out[0].var, &list);
  ASSERT_EQ(out[0].children.size(), 3u);
  EXPECT_EQ(out[0].children[0].label, "n (int) = 5");
  EXPECT_EQ(out[0].children[0].var, l->At(0));
  EXPECT_EQ(out[0].children[1].label, "flag (bool) = true");
  EXPECT_EQ(out[0].children[2].label, "Inner (varlist)");
  EXPECT_TRUE(rep.Errors().empty());
  // Nothing for a missing variable or one of type 0.
  CVar empty;
  AddVarToList(nullptr, out);
  AddVarToList(&empty, out);
  // The function appends to out and does not clear it, so the row from the first call is still
  // there and neither call added one.
  EXPECT_EQ(out.size(), 1u);
}

TEST(MemoryViewItems, AValueWithoutTextKeepsItsLabelAndIsReported) {
  CReportCapture rep;
  CVar list;
  ASSERT_TRUE(list.Create(VarID_varlist, "Root"));
  CVar* box = nullptr;
  ASSERT_TRUE(list.As<CVarList>()->CreateEx(VarID_progbox, "Box", &box));
  std::vector<SMemItem> out;
  AddVarToList(box, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].label, "Box (progbox)");
  EXPECT_EQ(out[0].var, box);
  // The failure is reported with the variable's full name, which is asked from the box itself so
  // that the text follows the naming of nested variables.
  EXPECT_EQ(rep.Errors(),
            Msgs({"CMemoryViewDlg::AddVarToList error:\r\n - cannot get data str for '" + box->GetFullName() +
                  "' (type progbox/600)"}));
}

TEST(MemoryViewItems, RelabelAfterAnEdit) {
  CVar n;
  ASSERT_TRUE(n.Create(VarID_int, "n"));
  ASSERT_TRUE(n.Set<int32_t>(7));
  std::string label;
  ASSERT_TRUE(MemItemLabelAfterEdit(&n, label));
  // After an edit the type is dropped for a named variable: "n = 7", where the list above would
  // show "n (int) = 7". A variable without a name falls back to its type in brackets.
  EXPECT_EQ(label, "n = 7");
  CVar unnamed;
  ASSERT_TRUE(unnamed.Create(VarID_string));
  ASSERT_TRUE(unnamed.Set<std::string>(""));
  ASSERT_TRUE(MemItemLabelAfterEdit(&unnamed, label));
  EXPECT_EQ(label, "(string)");
}

TEST(MemoryViewItems, TheProjectListsItsMaps) {
  CAppFixture fx(false);
  ASSERT_TRUE(fx.App().InitInstance(true));
  CSettingsTree* tree = GetSettingsTree();
  ASSERT_NE(tree, nullptr);
  // A mosaic heightfield of 512-pixel tiles, the other maps as made.
  CTestFormatProvider provider;
  InstallMosaicTileAccess(provider);
  CVar* format = provider.AddFormat(nullptr, MAPTYPE_HF, "tfm");
  ASSERT_NE(format, nullptr);
  CMapWrap* wm = nullptr;
  ASSERT_TRUE(GetMap("WM", &wm));
  const std::string dir = fx.Root() + "/mosaic";
  // The size 1024 x 512 with tiles of 512 gives the 2 x 1 mosaic expected below.
  ASSERT_TRUE(wm->InitMosaic(1024, 512, 512, MAPTYPE_HF, "WM", (dir + "/WM").c_str(), format, 1.0f, false, false));
  std::vector<SMemItem> out;
  {
    // The tree stays locked while its variables are found and walked. The checks after the block
    // read just the labels and children held in out, so they need no lock.
    CSettingsTree::CLock lock(*tree);
    CVar* groupVar = tree->AppVarList.Find("Map group");
    ASSERT_NE(groupVar, nullptr);
    AddVarToList(groupVar, out);
  }
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].label, "Map group (MapGroup)");
  const SMemItem* maps = FindChild(out[0], "Maps");
  ASSERT_NE(maps, nullptr);
  EXPECT_NE(FindChild(*maps, "HF (not initialised)"), nullptr);
  const SMemItem* wmItem = FindChild(*maps, "WM");
  ASSERT_NE(wmItem, nullptr);
  EXPECT_NE(FindChild(*wmItem, "Size: 1024 x 512"), nullptr);
  // The map counts as not saved although InitMosaic was given a path.
  EXPECT_NE(FindChild(*wmItem, "File name: NULL (not saved)"), nullptr);
  const SMemItem* mosaic = FindChild(*wmItem, "Mosaic map");
  ASSERT_NE(mosaic, nullptr);
  EXPECT_NE(FindChild(*mosaic, "Mosaic size: 2 x 1"), nullptr);
  EXPECT_NE(FindChild(*mosaic, "Tile size: 512 x 512"), nullptr);
  // After the maps: the settings and the two internal lists.
  EXPECT_NE(FindChild(out[0], "GroupVarList"), nullptr);
  EXPECT_NE(FindChild(out[0], "ClimateList"), nullptr);
  // The map belongs to the project in fx, but its format came from provider, which is declared
  // later and so destroyed first. Freeing the map here ends its use while both still exist.
  wm->FreeMap(true);
}

}  // namespace
}  // namespace vorn
