// The Operations menu of the main frame: once it is about to show, its
// Heightfield, Design map and Water map items carry the calculation
// commands' states.
#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>

#include "app/commands/CalcCommands.h"
#include "app/ui/MainFrame.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"

namespace vorn {
namespace {

constexpr int kMenuOperations = 3;

QMenu* SubMenu(QMenu* menu, const QString& title) {
  for (QAction* a : menu->actions())
    if (a->menu() && a->menu()->title() == title) return a->menu();
  return nullptr;
}

struct SState {
  bool enabled;
  bool checked;
};
SState StateOf(CMainFrame& frame, int id) {
  QAction* a = frame.GetAction(id);
  EXPECT_NE(a, nullptr) << id;
  return a ? SState{a->isEnabled(), a->isCheckable() && a->isChecked()} : SState{};
}

TEST(CalcCommandsMenu, OperationsItemsFollowTheRulesWhenShown) {
  CAppFixture fx(false);
  ASSERT_TRUE(fx.App().InitInstance(true));
  CMapGroup* group = GetMapGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->InitGroup());
  CMainFrame frame;
  QMenu* operations = frame.GetTopMenu(kMenuOperations);
  ASSERT_NE(operations, nullptr);
  QMenu* heightfield = SubMenu(operations, "&Heightfield");
  QMenu* water = SubMenu(operations, "&Water map");
  ASSERT_NE(heightfield, nullptr);
  ASSERT_NE(water, nullptr);
  ASSERT_NE(SubMenu(heightfield, "Pomerane"), nullptr);
  EXPECT_EQ(frame.GetAction(ID_CALC_HF_POMERANE32)->text(), QString("Pomerane 32"));

  // Empty project: nothing to generate from.
  emit operations->aboutToShow();
  EXPECT_FALSE(StateOf(frame, ID_CALC_HF).enabled);
  EXPECT_FALSE(StateOf(frame, ID_CALC_HF_CLIP).enabled);
  EXPECT_FALSE(StateOf(frame, ID_CALC_FLOOD_SEA).enabled);
  EXPECT_FALSE(StateOf(frame, ID_CALC_DM).enabled);

  // A generated heightfield with its algorithm; the sea flooded.
  ASSERT_TRUE(group->SetSetting("HF.Algorithm", std::string("Fractal")));
  for (const char* name : {"HF", "DM"}) {
    CMapWrap* map = nullptr;
    ASSERT_TRUE(GetOrCreateMap(name, &map));
    ASSERT_TRUE(map->InitMap(8, 8, name[0] == 'H' ? MAPTYPE_HF : MAPTYPE_DM, 10.0f, false));
    map->SetMapFlag(MAPFLAG_IsReady, true);
  }
  ASSERT_TRUE(group->SetOpFlag("FloodSea", true));
  emit heightfield->aboutToShow();  // a sub-menu opened on its own
  EXPECT_TRUE(StateOf(frame, ID_CALC_HF).enabled);
  EXPECT_TRUE(StateOf(frame, ID_CALC_HF).checked);
  EXPECT_TRUE(StateOf(frame, ID_CALC_HF_CLIP).enabled);
  EXPECT_TRUE(StateOf(frame, ID_CALC_HF_GRADFILTER).enabled);
  EXPECT_FALSE(StateOf(frame, ID_CALC_FLOOD_SEA).enabled);  // its menu has not opened yet
  emit operations->aboutToShow();
  EXPECT_TRUE(StateOf(frame, ID_CALC_FLOOD_SEA).enabled);
  EXPECT_TRUE(StateOf(frame, ID_CALC_FLOOD_SEA).checked);
  EXPECT_FALSE(StateOf(frame, ID_CALC_FLOOD_LAKES).checked);
  EXPECT_FALSE(StateOf(frame, ID_CALC_DM).enabled);  // no "DM.Algorithm"
  EXPECT_TRUE(StateOf(frame, ID_CALC_DM).checked);
  EXPECT_FALSE(StateOf(frame, ID_CALC_DM_FROM_HF).enabled);  // "DM" is ready

  // A heightfield taken by a job closes its items again.
  {
    CMapWrap* hf = nullptr;
    ASSERT_TRUE(GetMap("HF", &hf));
    CMapBusyFlag busy(hf);
    emit operations->aboutToShow();
    EXPECT_FALSE(StateOf(frame, ID_CALC_HF).enabled);
    EXPECT_FALSE(StateOf(frame, ID_CALC_HF_CLIP).enabled);
  }
}

}  // namespace
}  // namespace vorn
