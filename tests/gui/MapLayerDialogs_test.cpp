// The map-layer commands' windows offscreen: the layer picker with its rows
// and marks, the tile-size prompt refusing a size too large, and the crop
// area.
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/commands/MapLayerCommands.h"
#include "app/ui/GuiHostUi.h"
#include "dialogs/ui/SmallDialogs.h"
#include "gui/ModalAnswer.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// Runs the layer picker, the tile-size prompt and the crop dialog as real modal windows and checks
// what the callers get back. Each test hands AnswerModal a lambda first and only then makes the
// call that opens the dialog, because that call blocks until the lambda closes the window. The
// lambda copies what it sees into locals, which are compared after the call returns. The fixture
// starts the application, prepares the map group and then installs the GUI host that shows the
// prompts.
class MapLayerDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fx.App().InitInstance(true));
    ASSERT_NE(GetMapGroup(), nullptr);
    ASSERT_TRUE(GetMapGroup()->InitGroup());
    InstallGuiHostUi(&host);
  }
  // The installed pointer refers to a member of this fixture, so it has to be cleared before the
  // fixture is destroyed.
  void TearDown() override { InstallGuiHostUi(nullptr); }
  CMapWrap* Layer(const char* name, int type) {
    CMapWrap* map = nullptr;
    EXPECT_TRUE(GetOrCreateMap(name, &map));
    // A map already initialised under this name is freed first, so InitMap sets the size and type
    // the test asks for.
    if (map->IsInit()) map->FreeMap(true);
    EXPECT_TRUE(map->InitMap(8, 8, type, 1.0f, false));
    map->SetMapFlag(MAPFLAG_IsReady, true);
    return map;
  }
  CAppFixture fx{false};
  CGuiHostUi host;
};

TEST_F(MapLayerDialogs, SaveLayersPickerShowsItsRowsAndMarks) {
  Layer("HF", MAPTYPE_HF)->SetMapFlag(MAPFLAG_IsSaved, true);  // saved: no mark
  Layer("Mask", MAPTYPE_BYTE);                                  // never saved: marked
  QStringList texts;
  std::vector<bool> shownSelected;
  QString title;
  AnswerModal<CSelectVarDlg>([&](CSelectVarDlg& d) {
    title = d.windowTitle();
    for (int i = 0; i < d.List()->count(); ++i) {
      texts << d.List()->item(i)->text();
      shownSelected.push_back(d.List()->item(i)->isSelected());
    }
    // Mask is selected from the start because it is unsaved; adding row 0 to that selection makes
    // both layers come back. The states were copied above, before this change.
    d.List()->item(0)->setSelected(true);
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  });
  std::vector<std::string> chosen;
  // The rows show display text, the answer holds layer names: "Heightfield" comes back as "HF",
  // and "Mask*" loses its mark.
  EXPECT_TRUE(RunLayerPick(BuildLayerPick(ID_SAVE_SAVEMAP, ""), chosen));
  EXPECT_EQ(title, "Select layers to save");
  EXPECT_EQ(texts, (QStringList{"Heightfield", "Mask*"}));
  EXPECT_EQ(shownSelected, (std::vector<bool>{false, true}));
  EXPECT_EQ(chosen, (std::vector<std::string>{"HF", "Mask"}));
}

TEST_F(MapLayerDialogs, TileSizePromptRefusesASizeTooLarge) {
  CReportRecorder rec;
  QString caption;
  AnswerModal<CTextEdit_dlg>([&](CTextEdit_dlg& d) {
    caption = d.windowTitle();
    // One more than the limit of 8192, the smallest whole number that must be refused.
    d.LineEdit()->setText(QStringLiteral("8193"));
    EXPECT_TRUE(d.LineEdit()->isVisible());
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  });
  // A value no prompt would give, so the check below shows that a refused size leaves the caller's
  // variable alone.
  int size = -1;
  EXPECT_FALSE(AskTileSize(256, size));
  EXPECT_EQ(caption, "Enter tile size");
  EXPECT_EQ(size, -1);
  EXPECT_EQ(rec.Notes(), (Msgs{"Error: tile size must be larger than zero and smaller than or equal to 8192."}));
}

TEST_F(MapLayerDialogs, CropAreaComesBackFromTheDialog) {
  QString caption;
  AnswerModal<CMapCoords_dlg>([&](CMapCoords_dlg& d) {
    caption = d.windowTitle();
    EXPECT_EQ(d.Edit(1)->text(), "39");
    d.Edit(0)->setText(QStringLiteral("3"));
    d.accept();
  });
  // The bounds are inclusive: a map of 40 by 30 runs from 0 to 39 and from 0 to 29. They go in as
  // the starting values and come back edited.
  int x1 = 0, x2 = 39, y1 = 0, y2 = 29;
  EXPECT_TRUE(host.CommandDialogs().MapCoordsDialog("Crop map layer", "https://vorn.example.org/guide/cropping.html",
                                                    40, 30, x1, x2, y1, y2));
  EXPECT_EQ(caption, "Crop map layer");
  EXPECT_EQ(x1, 3);
  EXPECT_EQ(x2, 39);
}

}  // namespace
}  // namespace vorn
