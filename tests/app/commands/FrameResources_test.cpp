#include "app/commands/FrameResources.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

// The rows of a pop-up or sub-menu at depth, counting separators as the
// menus do: the caption or id of each position.
struct SMenuNode {
  const char* caption = nullptr;
  int id = 0;
  std::vector<SMenuNode> items;
};

std::vector<SMenuNode> Tree() {
  std::vector<SMenuNode> top;
  std::vector<std::vector<SMenuNode>*> open{&top};
  for (const SMenuRow& row : GetMainMenuRows()) {
    open.resize(row.depth + 1);
    SMenuNode node{row.caption, row.id, {}};
    open[row.depth]->push_back(node);
    if (row.id == 0 && row.caption) open.push_back(&open[row.depth]->back().items);
  }
  return top;
}

TEST(FrameResources, MenuShape) {
  const std::vector<SMenuNode> top = Tree();
  std::vector<std::string> titles;
  for (const SMenuNode& n : top) titles.emplace_back(n.caption);
  EXPECT_EQ(titles, (std::vector<std::string>{"&File", "Edit", "&View", "&Operations", "Layers", "Tools", "Extensions",
                                              "Scripts", "Resources", "Utilities", "Settings", "&Help"}));
  struct SPos {
    int menu, pos;
    const char* caption;
    int firstId;
  };
  const SPos positions[] = {{kMenuFile, kFileSavePos, "&Save", 32801},
                            {kMenuFile, kFileImportPos, "&Import", 33012},
                            {kMenuFile, kFileExportPos, "&Export", 32937},
                            {kMenuLayers, kLayersRotatePos, "R&otate", 33120},
                            {kMenuLayers, kLayersMirrorPos, "&Mirror", 33121},
                            {kMenuResources, kResourcesClimatesPos, "&Climates", 32997},
                            {kMenuResources, kResourcesMaterialsPos, "&Materials", 295}};
  for (const SPos& p : positions) {
    const SMenuNode& sub = top[p.menu].items.at(p.pos);
    EXPECT_STREQ(sub.caption, p.caption);
    ASSERT_FALSE(sub.items.empty());
    EXPECT_EQ(sub.items[0].id, p.firstId) << p.caption;
  }
}

TEST(FrameResources, EachKeyHasOneCommand) {
  std::set<std::string> keys;
  for (const SAccelRow& row : GetAcceleratorRows()) EXPECT_TRUE(keys.insert(row.key).second) << row.key;
  EXPECT_EQ(keys.size(), 29u);
}

TEST(FrameResources, Strings) {
  EXPECT_EQ(GetCommandTip(32839), "Save project");
  EXPECT_EQ(GetCommandPrompt(32839), "Save all maps in the project");
  EXPECT_EQ(GetCommandTip(293), "Backup a copy of the active map, or the selected area thereof");
  EXPECT_EQ(GetCommandString(4), "");
  // Every tool bar button has its tip.
  for (int id : GetToolBarIds())
    if (id) {
      EXPECT_FALSE(GetCommandTip(id).empty()) << id;
    }
}

}  // namespace
}  // namespace vorn
