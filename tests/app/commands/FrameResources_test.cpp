/*
 * Checks the main window's fixed tables: the menu, the accelerator keys and the command texts. The
 * menu is a flat list of rows with depths, so it is first rebuilt as a tree, in which the position
 * constants can be followed to their sub-menus. The accelerators are checked for duplicate keys,
 * and prompts and tips are looked up by command id. Nothing here needs a window or a running
 * application.
 */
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
  // Caption and id together tell the kind of row: a caption with id 0 is a pop-up, and id 0
  // without a caption is a separator.
  const char* caption = nullptr;
  int id = 0;
  std::vector<SMenuNode> items;
};

// Turns the flat rows into a tree in one pass. open[d] points to the list that takes rows of depth
// d, and a pop-up adds its own list as the next level. A row may therefore be at most one level
// deeper than the pop-up before it.
std::vector<SMenuNode> Tree() {
  std::vector<SMenuNode> top;
  std::vector<std::vector<SMenuNode>*> open{&top};
  for (const SMenuRow& row : GetMainMenuRows()) {
    // Drops the lists below this depth before the row is added. The push_back that follows may
    // move the nodes of this level in memory, which would leave pointers to their items dangling.
    open.resize(row.depth + 1);
    SMenuNode node{row.caption, row.id, {}};
    open[row.depth]->push_back(node);
    // The address is taken from the node stored in the tree and not from the local copy, which
    // ends with this iteration.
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
  // Positions count separators too, so adding one above a sub-menu shifts its constant. The id of
  // the first item confirms that the right sub-menu was reached.
  const SPos positions[] = {{kMenuFile, kFileSavePos, "&Save", 32801},
                            {kMenuFile, kFileImportPos, "&Import", 33012},
                            {kMenuFile, kFileExportPos, "&Export", 32937},
                            {kMenuLayers, kLayersRotatePos, "R&otate", 33120},
                            {kMenuLayers, kLayersMirrorPos, "&Mirror", 33121},
                            {kMenuResources, kResourcesClimatesPos, "&Climates", 32997},
                            {kMenuResources, kResourcesMaterialsPos, "&Materials", 295}};
  for (const SPos& p : positions) {
    // at() throws for a position past the end, so a wrong constant fails the test and does not
    // read outside the list.
    const SMenuNode& sub = top[p.menu].items.at(p.pos);
    EXPECT_STREQ(sub.caption, p.caption);
    ASSERT_FALSE(sub.items.empty());
    EXPECT_EQ(sub.items[0].id, p.firstId) << p.caption;
  }
}

TEST(FrameResources, EachKeyHasOneCommand) {
  std::set<std::string> keys;
  // insert reports false for a key already in the set, which names the duplicate in the failure.
  for (const SAccelRow& row : GetAcceleratorRows()) EXPECT_TRUE(keys.insert(row.key).second) << row.key;
  // With no duplicates this is also the number of rows, so adding or removing an accelerator means
  // changing it.
  EXPECT_EQ(keys.size(), 29u);
}

// The view's tool commands and the 3D and mapping buttons: the status-bar
// prompt and the tool tip of each.
TEST(FrameResources, ToolPromptsAndTips) {
  struct SCase {
    int id;
    const char* prompt;
    const char* tip;
  } cases[] = {
      {32861, "Double click on map for pixel information, click-and-drag to pan", "Default mouse mode"},
      {32898, "Click-and-drag to measure point-to-point distances", "Ruler mouse mode"},
      {32910, "Click-and-drag to select an area", "Selection mouse mode"},
      {32859, "Click-and-drag to magnify an area, or single-click to zoom by 2x", "Zoom mouse mode"},
      {32863, "Zoom all the way out", "Zoom out"},
      {33074, "Edit the active map layer using brush tools", "Edit mouse mode"},
      {32840, "Redesign the design map", "Design map brush"},
      {282, "Edit the attributes map", "Attributes map brush"},
      {32847, "Put the water where you want it", "Water map flood tool"},
      {32929, "Delete a lake/sea water body", "Delete water body tool"},
      {33080, "Edit the texture map", "Texture map brush"},
      {284, "Edit an 8-bit map layer", "Byte map brush tool"},
      {287, "Edit an RGB image map layer", "RGB image brush"},
      {301, "Edit an RGBA image map layer", "RGBA image brush"},
      {33091, "Edit an indexed map layer", "Indexed map brush"},
      {33072, "View the map in the Vistrel 3D renderer", "View map in 3D"},
      {33093, "Open the Rillford mapping wizard", "Rillford mapping wizard"},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(GetCommandPrompt(c.id), c.prompt) << c.id;
    EXPECT_EQ(GetCommandTip(c.id), c.tip) << c.id;
  }
}

TEST(FrameResources, Strings) {
  EXPECT_EQ(GetCommandTip(32839), "Save project");
  EXPECT_EQ(GetCommandPrompt(32839), "Save all maps in the project");
  EXPECT_EQ(GetCommandTip(293), "Backup a copy of the active map, or the selected area thereof");
  // An id without a string gives empty text, so callers need no separate check that it exists.
  EXPECT_EQ(GetCommandString(4), "");
  // Every tool bar button has its tip.
  for (int id : GetToolBarIds())
    if (id) EXPECT_FALSE(GetCommandTip(id).empty()) << id;
}

}  // namespace
}  // namespace vorn
