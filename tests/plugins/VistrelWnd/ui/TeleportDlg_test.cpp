// The Teleport dialog on Qt's offscreen platform over the window's model:
// the command around the camera, the preset stores and the buttons.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include "platform/MsgBox.h"
#include "plugins/Vistrel/ui/TeleportDlg.h"
#include "tests/plugins/VistrelWnd/ScriptedEditor.h"
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

namespace vorn::test {

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "test_plugins_vistrel_teleport";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The hook is a plain function pointer, so the answer and the recorded texts live in globals;
// SetUp resets both before each test.
int g_answer = IDYES;
std::vector<std::string> g_boxes;
int AnswerBox(const char* text, const char*, uint32_t) {
  g_boxes.emplace_back(text ? text : "");
  return g_answer;
}

// Equality is exact, on doubles: a pose that is put back must match to the last bit.
struct SPose {
  double x, y, z, azim, elev;
  bool operator==(const SPose&) const = default;
};

class TeleportDlgTest : public VistrelTest {
 public:
  void SetUp() override {
    App();
    VistrelTest::SetUp();
    SetHostUi(&editor);
    g_answer = IDYES;
    g_boxes.clear();
    SetMessageBoxHook(&AnswerBox);
  }
  // The editor is a member of the fixture, so the host UI pointer is cleared before the fixture
  // goes away.
  void TearDown() override {
    vistrel::SetTeleportDialogRunner(nullptr);
    SetHostUi(nullptr);
    VistrelTest::TearDown();
  }

  SPose Pose() {
    const vistrel::CvCamera& c = Wnd().Camera();
    return {c.position.x, c.position.y, c.position.z, c.azimuth, c.elevation};
  }
  // Fills the fields in the order x, y, z, azimuth, elevation, the angles in degrees. The camera
  // takes nothing until an Apply click or accept follows.
  static void Type(vistrel::CTeleportDlg& dlg, std::initializer_list<const char*> values) {
    int i = 0;
    for (const char* v : values) dlg.Field(i++)->setText(v);
  }
  static QStringList Rows(const vistrel::CTeleportDlg& dlg) {
    QStringList rows;
    for (int i = 0; i < dlg.PresetList()->count(); ++i) rows << dlg.PresetList()->item(i)->text();
    return rows;
  }
  // A preset of the store: Name and the five values.
  static std::pair<std::string, std::vector<float>> Preset(QevHVar store, int index) {
    CqList preset;
    EXPECT_TRUE(preset.Attach(g_ExtAPI.list_GetItemI(store, index)));
    const char* name = g_ExtAPI.str_GetText(preset.GetItemA("Name"));
    std::vector<float> values;
    for (const char* item : {"xPos", "yPos", "zPos", "Azim", "Elev"}) {
      float v = -1;
      EXPECT_TRUE(preset.GetValue(item, QEV_TYPE_FLOAT, &v)) << item;
      values.push_back(v);
    }
    // A preset without a name reads as (none), which keeps it apart from one whose name is empty.
    return {name ? name : "(none)", values};
  }
  QevHVar RendererPresets() {
    CqList list;
    EXPECT_TRUE(Wnd().SettingsList().GetList(list));
    return list.GetItemA("Teleport.PointList");
  }
  QevHVar ProjectPresets() { return g_ExtAPI.list_GetItemA(vistrel::ProjectSettingsList(), "Vistrel.TeleportList"); }

  // The command with the dialog driven by the steps once it is shown.
  void Teleport(std::function<void(vistrel::CTeleportDlg&)> steps) {
    vistrel::InstallTeleportDialog();
    bool ran = false;
    // OnTeleport blocks in the dialog's own event loop, so the steps are queued first and run from
    // inside that loop. They must end with accept or reject, or OnTeleport does not return. The
    // ran flag fails a test whose dialog never came up.
    QTimer::singleShot(0, [&] {
      auto* dlg = dynamic_cast<vistrel::CTeleportDlg*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      ran = true;
      EXPECT_TRUE(Wnd().IsPaused());
      steps(*dlg);
    });
    Wnd().OnTeleport();
    EXPECT_TRUE(ran);
  }

  CScriptedEditor editor;
};

TEST_F(TeleportDlgTest, CancelAfterApplyingPutsThePoseBack) {
  ShowOver();
  Wnd().Camera().position = {20, 30, 40};
  Wnd().Camera().azimuth = 0.5;
  const SPose before = Pose();
  std::vector<SPose> applied;
  const uint64_t frames = Wnd().FrameCount();
  Teleport([&](vistrel::CTeleportDlg& dlg) {
    EXPECT_EQ(dlg.windowTitle(), "Teleport to...");
    EXPECT_EQ(dlg.Field(0)->text(), "20");
    // The field shows degrees: 0.5 / 3.14159265 * 180 is about 28.6479. The text is read back as
    // float, so the expected value is narrowed too.
    EXPECT_FLOAT_EQ(dlg.Field(3)->text().toFloat(), static_cast<float>(0.5 / 3.14159265 * 180));
    Type(dlg, {"1", "2", "3", "45", "-10"});
    QTest::mouseClick(dlg.ApplyButton(), Qt::LeftButton);
    applied.push_back(Pose());
    Type(dlg, {"5", "6", "7", "90", "0"});
    QTest::mouseClick(dlg.ApplyButton(), Qt::LeftButton);
    applied.push_back(Pose());
    dlg.reject();
  });
  ASSERT_EQ(applied.size(), 2u);
  // The comparison is exact, so the expected radians use the same shortened pi, 3.14159265; a
  // longer pi would differ in the last digits. 45 degrees gives about 0.785398.
  EXPECT_EQ(applied[0], (SPose{1, 2, 3, 45 * 3.14159265 / 180, -10 * 3.14159265 / 180}));
  EXPECT_EQ(applied[1].x, 5);
  // Each Apply drew a frame under the pause.
  EXPECT_EQ(Wnd().FrameCount(), frames + 2);
  // Cancel goes back to the pose from before the command, not to the one the first Apply set.
  EXPECT_EQ(Pose(), before);
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

TEST_F(TeleportDlgTest, OkTakesTheFieldsInRadians) {
  ShowOver();
  Teleport([&](vistrel::CTeleportDlg& dlg) {
    Type(dlg, {"10", "11", "12.5", "180", "90"});
    dlg.accept();
  });
  EXPECT_EQ(Pose(), (SPose{10, 11, 12.5, 180 * 3.14159265 / 180, 90 * 3.14159265 / 180}));
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

TEST_F(TeleportDlgTest, AFieldWithoutANumberKeepsTheDialogAndTheCamera) {
  ShowOver();
  const SPose before = Pose();
  bool stillOpen = false;
  Teleport([&](vistrel::CTeleportDlg& dlg) {
    // Only y is bad, yet the valid x and z must not reach the camera either.
    Type(dlg, {"1", "x", "3", "0", "0"});
    QTest::mouseClick(dlg.ApplyButton(), Qt::LeftButton);
    // accept checks the fields too: it shows the second message box and leaves the dialog open, so
    // the final reject is what ends the modal loop.
    dlg.accept();
    stillOpen = dlg.isVisible();
    dlg.reject();
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(g_boxes, (std::vector<std::string>{"Please enter a number.", "Please enter a number."}));
  EXPECT_EQ(Pose(), before);
}

TEST_F(TeleportDlgTest, ChoosingProjectCreatesItsEmptyList) {
  vistrel::CTeleportModel model(Wnd());
  vistrel::CTeleportDlg dlg(model);
  // Unset, the source is the renderer's settings.
  EXPECT_EQ(dlg.SourceCombo()->currentText(), "Vistrel");
  EXPECT_EQ(ProjectPresets(), nullptr);
  // Index 0 is the project. Choosing it creates the list at once, before a preset is saved, so
  // null turns into an empty list.
  dlg.SourceCombo()->setCurrentIndex(0);
  QevHVar store = ProjectPresets();
  ASSERT_TRUE(store);
  EXPECT_EQ(g_ExtAPI.list_nItems(store), 0);
  // Row 0 is not a preset but the entry for making one, so list row n stands for store index n -
  // 1. Nothing can be loaded or removed from it.
  EXPECT_EQ(Rows(dlg), QStringList{"[ New preset ]"});
  EXPECT_EQ(dlg.PresetList()->currentRow(), 0);
  EXPECT_EQ(dlg.SaveButton()->text(), "Create");
  EXPECT_FALSE(dlg.LoadButton()->isEnabled());
  EXPECT_FALSE(dlg.RemoveButton()->isEnabled());
  // The choice is kept for the next dialog.
  vistrel::CTeleportModel again(Wnd());
  vistrel::CTeleportDlg next(again);
  EXPECT_EQ(next.SourceCombo()->currentText(), "Project");
}

TEST_F(TeleportDlgTest, SavingFromTheNewRowMakesAPresetEvenWithAnEmptyName) {
  vistrel::CTeleportModel model(Wnd());
  vistrel::CTeleportDlg dlg(model);
  dlg.PresetList()->setCurrentRow(0);
  Type(dlg, {"1", "2", "3", "4", "5"});
  // Queues an empty answer for the name prompt. That is still an answer and creates a preset,
  // unlike a cancelled prompt.
  editor.Type("");
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  EXPECT_EQ(editor.titles, std::vector<std::string>{"Enter name"});
  QevHVar store = RendererPresets();
  ASSERT_TRUE(store);
  ASSERT_EQ(g_ExtAPI.list_nItems(store), 1);
  EXPECT_EQ(Preset(store, 0), (std::pair<std::string, std::vector<float>>{"", {1, 2, 3, 4, 5}}));
  EXPECT_EQ(Rows(dlg), (QStringList{"[ New preset ]", ""}));
  // The selection stays on the new row, so another click would ask for a name again instead of
  // changing this preset.
  EXPECT_EQ(dlg.PresetList()->currentRow(), 0);

  // A preset row updates that preset.
  dlg.PresetList()->setCurrentRow(1);
  EXPECT_EQ(dlg.SaveButton()->text(), "Update");
  Type(dlg, {"7", "8", "9", "10", "11"});
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  ASSERT_EQ(g_ExtAPI.list_nItems(store), 1);
  EXPECT_EQ(Preset(store, 0).second, (std::vector<float>{7, 8, 9, 10, 11}));
  EXPECT_EQ(dlg.PresetList()->currentRow(), 1);

  // Cancelling the name creates nothing.
  dlg.PresetList()->setCurrentRow(0);
  // No answer is queued this time, which counts as a cancel.
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  EXPECT_EQ(g_ExtAPI.list_nItems(store), 1);
}

TEST_F(TeleportDlgTest, LoadShowsThePreset) {
  vistrel::CTeleportModel model(Wnd());
  vistrel::CTeleportDlg dlg(model);
  Type(dlg, {"100", "200", "300", "-45", "12.5"});
  editor.Type("hill");
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  // Zeroes the fields so that the values below can have come from the preset alone.
  Type(dlg, {"0", "0", "0", "0", "0"});
  dlg.PresetList()->setCurrentRow(1);
  EXPECT_TRUE(dlg.LoadButton()->isEnabled());
  QTest::mouseClick(dlg.LoadButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.Field(0)->text(), "100");
  EXPECT_EQ(dlg.Field(3)->text(), "-45");
  EXPECT_EQ(dlg.Field(4)->text(), "12.5");
}

TEST_F(TeleportDlgTest, RemovingTheFirstPresetSelectsTheNewRow) {
  vistrel::CTeleportModel model(Wnd());
  vistrel::CTeleportDlg dlg(model);
  Type(dlg, {"1", "2", "3", "4", "5"});
  for (const char* name : {"first", "second"}) {
    dlg.PresetList()->setCurrentRow(0);
    editor.Type(name);
    QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  }
  ASSERT_EQ(Rows(dlg), (QStringList{"[ New preset ]", "first", "second"}));
  dlg.PresetList()->setCurrentRow(1);
  // Answering no leaves the three rows and the selection as they were, so the second click asks
  // about the same preset.
  g_answer = IDNO;
  QTest::mouseClick(dlg.RemoveButton(), Qt::LeftButton);
  EXPECT_EQ(Rows(dlg).size(), 3);
  g_answer = IDYES;
  QTest::mouseClick(dlg.RemoveButton(), Qt::LeftButton);
  EXPECT_EQ(g_boxes, (std::vector<std::string>{"Delete preset 'first'?", "Delete preset 'first'?"}));
  // The second preset moves up to row 1, but the selection goes to row 0 instead of passing to it,
  // so the buttons return to their state for a new preset.
  EXPECT_EQ(Rows(dlg), (QStringList{"[ New preset ]", "second"}));
  EXPECT_EQ(g_ExtAPI.list_nItems(RendererPresets()), 1);
  EXPECT_EQ(dlg.PresetList()->currentRow(), 0);
  EXPECT_FALSE(dlg.LoadButton()->isEnabled());
  EXPECT_FALSE(dlg.RemoveButton()->isEnabled());
  EXPECT_EQ(dlg.SaveButton()->text(), "Create");
}

// With VORN_SCREENSHOT_OUT set, the dialog over two presets is saved there.
TEST_F(TeleportDlgTest, Screenshot) {
  vistrel::CTeleportModel model(Wnd());
  // Filled before the dialog is built on the model, so that the fields can show these values.
  model.x = 512, model.y = 128, model.z = 310.5f, model.azim = 45, model.elev = -30;
  vistrel::CTeleportDlg dlg(model);
  for (const char* name : {"Valley entrance", "Summit"}) {
    dlg.PresetList()->setCurrentRow(0);
    editor.Type(name);
    QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  }
  dlg.PresetList()->setCurrentRow(2);
  dlg.show();
  QApplication::processEvents();
  const QImage shot = dlg.grab().toImage();
  EXPECT_FALSE(shot.isNull());
  if (const char* out = std::getenv("VORN_SCREENSHOT_OUT")) {
    EXPECT_TRUE(shot.save(out)) << out;
  }
}

}  // namespace

}  // namespace vorn::test
