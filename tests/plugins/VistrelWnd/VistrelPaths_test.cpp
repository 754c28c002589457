// Camera paths: recording and playback driven tick by tick, and the
// questions of the record and playback commands answered by a scripted
// editor.
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/VarList.h"
#include "project/MapGroup.h"
#include "plugins/api/CqVar.h"
#include "tests/plugins/VistrelWnd/ScriptedEditor.h"
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

namespace vorn::test {

namespace {

// Drives the camera path recorder and player one tick at a time and compares what they store and
// show with hand-counted poses. The fixture reads and writes path entries straight in the
// project's settings list, while the tests move the camera, tick, and read it back as an SPose. A
// recording holds one pending pose with its tick count and stores it when the pose changes or the
// recording ends, unless the count is zero. Playback shows an entry at once and goes on when its
// frames are used up. Answers to the commands' questions must be queued in the editor before the
// command runs.
struct SPose {
  double x, y, z, azim, elev, zoom;
  // Compares the doubles exactly, without tolerance, so a pose has to come back from the settings
  // list unchanged for the tests to pass.
  bool operator==(const SPose&) const = default;
};

// Adds the scripted editor as host UI, and helpers that reach the stored paths without going
// through the recorder or the player, so each side can be tested apart from the other.
class VistrelPathsTest : public VistrelTest {
 public:
  void SetUp() override {
    VistrelTest::SetUp();
    SetHostUi(&editor);
  }
  // Undoes SetUp in reverse. The host UI points at the editor member, which dies with the fixture,
  // so the pointer has to be taken back here.
  void TearDown() override {
    SetHostUi(nullptr);
    VistrelTest::TearDown();
  }

  QevHVar Settings() { return vistrel::ProjectSettingsList(); }
  // A plain lookup that creates nothing: null means that no path list exists yet, which the test
  // of playback without paths relies on.
  QevHVar PathList() { return g_ExtAPI.list_GetItemA(Settings(), "Vistrel.PathList"); }
  QevHVar Path(const char* name) {
    QevHVar list = PathList();
    return list ? g_ExtAPI.list_GetItemA(list, name) : nullptr;
  }
  // The frames of every entry of the path.
  std::vector<int> Frames(const char* name) {
    // Stays empty both for a path that is missing and for one without entries; a test that must
    // tell them apart checks Path() first.
    std::vector<int> frames;
    QevHVar path = Path(name);
    for (int32_t i = 0, n = path ? g_ExtAPI.list_nItems(path) : 0; i < n; ++i) {
      // Stays -1 if the entry has no readable frame count, so a bad entry shows up in the
      // comparison instead of passing as a real count.
      int32_t f = -1;
      g_ExtAPI.var_GetValueEx(g_ExtAPI.list_GetItemA(g_ExtAPI.list_GetItemI(path, i), "frames"), QEV_TYPE_INT, &f);
      frames.push_back(f);
    }
    return frames;
  }
  SPose EntryPose(const char* name, int index) {
    CqList entry;
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and does not compile
    // in a function that returns one.
    EXPECT_TRUE(entry.Attach(g_ExtAPI.list_GetItemI(Path(name), index)));
    double pos[3] = {-1, -1, -1};
    SPose p{};
    entry.GetValue("pos", 103, pos);
    entry.GetValue("azim", QEV_TYPE_DOUBLE, &p.azim);
    entry.GetValue("elev", QEV_TYPE_DOUBLE, &p.elev);
    entry.GetValue("zoom", QEV_TYPE_DOUBLE, &p.zoom);
    p.x = pos[0], p.y = pos[1], p.z = pos[2];
    return p;
  }
  // A path written directly: one entry per pose, held that many frames.
  void WritePath(const char* name, const std::vector<std::pair<SPose, int>>& entries) {
    // Lists are fetched or created, so a second call with another name adds a path beside the
    // first, and one with the same name would append to it. A failing ASSERT leaves this helper
    // but not the test that called it.
    CqList settings, paths, path;
    ASSERT_TRUE(settings.Attach(Settings()));
    ASSERT_TRUE(paths.Attach(settings.GetOrCreateItem(QEV_TYPE_VARLIST, "Vistrel.PathList")));
    ASSERT_TRUE(path.Attach(paths.GetOrCreateItem(QEV_TYPE_VARLIST, name)));
    for (const auto& [p, frames] : entries) {
      CqList entry;
      // Entries have no name; their order in the list is the order of playback, and they are read
      // back by index.
      ASSERT_TRUE(entry.Attach(g_ExtAPI.list_CreateItem(path.GetHandle(), QEV_TYPE_VARLIST, nullptr)));
      const double pos[3] = {p.x, p.y, p.z};
      const int32_t f = frames;
      ASSERT_TRUE(entry.SetValue("pos", 103, pos));
      ASSERT_TRUE(entry.SetValue("azim", QEV_TYPE_DOUBLE, &p.azim));
      ASSERT_TRUE(entry.SetValue("elev", QEV_TYPE_DOUBLE, &p.elev));
      ASSERT_TRUE(entry.SetValue("zoom", QEV_TYPE_DOUBLE, &p.zoom));
      ASSERT_TRUE(entry.SetValue("frames", QEV_TYPE_INT, &f));
    }
  }
  SPose Pose() {
    const vistrel::CvCamera& c = Wnd().Camera();
    return {c.position.x, c.position.y, c.position.z, c.azimuth, c.elevation, c.zoom};
  }
  void MoveBy(double dx) { Wnd().Camera().position.x += dx; }

  CScriptedEditor editor;
};

TEST_F(VistrelPathsTest, RecordingWritesEachPoseWithTheTicksItWasHeld) {
  Wnd().Camera().position = {10, 20, 30};
  const SPose start = Pose();
  ASSERT_TRUE(Wnd().PathCapStart("fly"));
  EXPECT_TRUE(Wnd().IsPathRecording());
  // The start pose was taken by PathCapStart, so these ticks count for it. The tick that first
  // sees a new pose still counts for the old one: 100 + 1 gives the 101 below, and each later pose
  // gets 1.
  for (int i = 0; i < 100; ++i) Wnd().PathTick();
  std::vector<SPose> reached;
  for (int i = 0; i < 3; ++i) {
    MoveBy(1);
    Wnd().Camera().azimuth += 0.25;
    reached.push_back(Pose());
    Wnd().PathTick();
  }
  ASSERT_TRUE(Wnd().PathCapStop());
  EXPECT_FALSE(Wnd().IsPathRecording());
  // The pose reached by the last move was held for no tick: not written.
  EXPECT_EQ(Frames("fly"), (std::vector<int>{101, 1, 1}));
  EXPECT_EQ(EntryPose("fly", 0), start);
  EXPECT_EQ(EntryPose("fly", 1), reached[0]);
  EXPECT_EQ(EntryPose("fly", 2), reached[1]);
  // A stop with no recording running fails, so callers can tell it from one that ended a
  // recording.
  EXPECT_FALSE(Wnd().PathCapStop());
}

TEST_F(VistrelPathsTest, StopRightAfterStartWritesNothing) {
  ASSERT_TRUE(Wnd().PathCapStart("fly"));
  ASSERT_TRUE(Wnd().PathCapStop());
  // The path itself is created by the start, even if no entry follows. Checked before counting,
  // since the count needs a valid list.
  ASSERT_TRUE(Path("fly"));
  EXPECT_EQ(g_ExtAPI.list_nItems(Path("fly")), 0);
}

TEST_F(VistrelPathsTest, RecordingIntoAPathAppends) {
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(Wnd().PathCapStart("fly"));
    // Run 0 ticks 4 times and once more after the move, giving 5; the last tick gives the new pose
    // 1. Run 1 gives 5 + 1 = 6 and again 1, behind the first two entries.
    for (int i = 0; i < 4 + run; ++i) Wnd().PathTick();
    MoveBy(5);
    Wnd().PathTick();
    Wnd().PathTick();
    ASSERT_TRUE(Wnd().PathCapStop());
  }
  EXPECT_EQ(Frames("fly"), (std::vector<int>{5, 1, 6, 1}));
}

TEST_F(VistrelPathsTest, HidingTheWindowEndsARecordingWithItsPendingEntry) {
  ShowOver();
  ASSERT_TRUE(Wnd().PathCapStart("fly"));
  for (int i = 0; i < 3; ++i) Wnd().PathTick();
  // The camera never moved, so the three ticks are still pending here; the hide has to store them
  // as it ends the recording.
  ASSERT_TRUE(Wnd().HideWnd());
  EXPECT_FALSE(Wnd().IsPathRecording());
  EXPECT_EQ(Frames("fly"), (std::vector<int>{3}));
}

TEST_F(VistrelPathsTest, PlaybackHoldsEachEntryForItsFramesThenFinishes) {
  const SPose a{1, 2, 3, 0.1, -0.2, 1}, b{4, 5, 6, 0.3, -0.4, 2}, c{7, 8, 9, 0.5, -0.6, 1.5};
  WritePath("tour", {{a, 5}, {b, 1}, {c, 2}});
  ASSERT_TRUE(Wnd().PathPlayStart("tour"));
  EXPECT_TRUE(Wnd().IsPathPlaying());
  // The start already shows the first entry, before any tick. Entry a with 5 frames therefore
  // covers the start and ticks 1 to 4, tick 5 shows b, ticks 6 and 7 show c, and tick 8 (5 + 1 +
  // 2) finishes.
  std::vector<SPose> shown{Pose()};
  for (int i = 0; i < 7; ++i) {
    Wnd().PathTick();
    shown.push_back(Pose());
  }
  EXPECT_EQ(shown, (std::vector<SPose>{a, a, a, a, a, b, c, c}));
  EXPECT_TRUE(Wnd().IsPathPlaying());
  EXPECT_TRUE(Boxes().empty());
  Wnd().PathTick();
  EXPECT_FALSE(Wnd().IsPathPlaying());
  EXPECT_EQ(Pose(), c);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Path finished!"});
  // A tick after the end does nothing: the closing box must not come up again.
  Wnd().PathTick();
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(VistrelPathsTest, AnEntryMissingAValueKeepsTheCamerasOne) {
  CqList settings, paths, path, entry;
  ASSERT_TRUE(settings.Attach(Settings()));
  ASSERT_TRUE(paths.Attach(settings.GetOrCreateItem(QEV_TYPE_VARLIST, "Vistrel.PathList")));
  ASSERT_TRUE(path.Attach(paths.GetOrCreateItem(QEV_TYPE_VARLIST, "part")));
  ASSERT_TRUE(entry.Attach(g_ExtAPI.list_CreateItem(path.GetHandle(), QEV_TYPE_VARLIST, nullptr)));
  const double azim = 1.5;
  ASSERT_TRUE(entry.SetValue("azim", QEV_TYPE_DOUBLE, &azim));
  Wnd().Camera().position = {3, 4, 5};
  ASSERT_TRUE(Wnd().PathPlayStart("part"));
  // Position, elevation and zoom are the camera's own from before the start; just the azimuth
  // comes from the entry.
  EXPECT_EQ(Pose(), (SPose{3, 4, 5, 1.5, 0, 1}));
}

TEST_F(VistrelPathsTest, RecordingAndPlayingExcludeEachOther) {
  WritePath("tour", {{SPose{1, 2, 3, 0, 0, 1}, 2}});
  ASSERT_TRUE(Wnd().PathCapStart("fly"));
  EXPECT_FALSE(Wnd().PathCapStart("fly"));
  EXPECT_TRUE(HasError("CVistrelWnd::PathCapStart error:\r\n - already recording a path"));
  EXPECT_FALSE(Wnd().PathPlayStart("tour"));
  EXPECT_TRUE(HasError("CVistrelWnd::PathPlayStart error:\r\n - already recording a path"));
  ASSERT_TRUE(Wnd().PathCapStop());
  ASSERT_TRUE(Wnd().PathPlayStart("tour"));
  // Starts the playing half with an empty report, so that its checks cannot be met by errors left
  // from the recording half.
  rep.Clear();
  EXPECT_FALSE(Wnd().PathCapStart("fly"));
  EXPECT_TRUE(HasError("CVistrelWnd::PathCapStart error:\r\n - already playing a path"));
  EXPECT_FALSE(Wnd().PathPlayStart("tour"));
  EXPECT_TRUE(HasError("CVistrelWnd::PathPlayStart error:\r\n - already recording a path"));
  EXPECT_FALSE(Wnd().PathPlayStart(""));
  ASSERT_TRUE(Wnd().PathPlayStop());
  EXPECT_FALSE(Wnd().PathPlayStop());
  EXPECT_FALSE(Wnd().PathPlayStart("nowhere"));
  EXPECT_TRUE(HasError("CVistrelWnd::PathPlayStart error:\r\n - cannot get path entry"));
  EXPECT_FALSE(Wnd().IsPathPlaying());
}

TEST_F(VistrelPathsTest, PlaybackWithoutPathsSaysSoAndCreatesNothing) {
  EXPECT_FALSE(Wnd().PathPlayStartUI());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"No paths have been recorded in this project."});
  EXPECT_EQ(PathList(), nullptr);
  // The dot in "Vistrel.PathList" separates nested lists, so a lookup that creates on the way
  // would leave an empty "Vistrel" group in the project.
  EXPECT_EQ(g_ExtAPI.list_GetItemA(Settings(), "Vistrel"), nullptr);
  EXPECT_TRUE(editor.titles.empty());
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

TEST_F(VistrelPathsTest, PlaybackCommandOffersThePathsAndPlaysTheChoice) {
  const SPose a{1, 2, 3, 0, 0, 1}, b{9, 9, 9, 0, 0, 1};
  WritePath("first", {{a, 2}});
  WritePath("second", {{b, 2}});
  editor.Pick("second");
  ASSERT_TRUE(Wnd().PathPlayStartUI());
  EXPECT_EQ(editor.titles, std::vector<std::string>{"Please select path"});
  // Names are offered in the order they were created, each followed by a bar.
  EXPECT_EQ(editor.offered, std::vector<std::string>{"first|second|"});
  EXPECT_TRUE(Wnd().IsPathPlaying());
  EXPECT_EQ(Pose(), b);
  EXPECT_EQ(Wnd().PauseLevel(), 0);
  // Cancel starts nothing.
  ASSERT_TRUE(Wnd().PathPlayStop());
  // The one queued pick is used up, so the picker now ends as cancelled. The path that was stopped
  // must not start again.
  EXPECT_FALSE(Wnd().PathPlayStartUI());
  EXPECT_FALSE(Wnd().IsPathPlaying());
}

TEST_F(VistrelPathsTest, RecordCommandAsksForANewNameOrTakesAnExistingPath) {
  editor.Pick("[ new path ]");
  editor.Type("fly");
  ASSERT_TRUE(Wnd().PathCapStartUI());
  EXPECT_EQ(editor.titles, (std::vector<std::string>{"Please select path name", "Enter path name"}));
  EXPECT_EQ(editor.offered, std::vector<std::string>{"[ new path ]|"});
  EXPECT_TRUE(Wnd().IsPathRecording());
  Wnd().PathTick();
  ASSERT_TRUE(Wnd().PathCapStop());

  // Cleared because the checks below compare the whole record of questions, not just the latest.
  editor.titles.clear();
  editor.offered.clear();
  editor.Pick("fly");
  ASSERT_TRUE(Wnd().PathCapStartUI());
  EXPECT_EQ(editor.titles, std::vector<std::string>{"Please select path name"});
  EXPECT_EQ(editor.offered, std::vector<std::string>{"[ new path ]|fly|"});
  Wnd().PathTick();
  Wnd().PathTick();
  ASSERT_TRUE(Wnd().PathCapStop());
  // The second recording went into the same path: one tick from the first run, two from the
  // second, kept as separate entries although the camera stood still.
  EXPECT_EQ(Frames("fly"), (std::vector<int>{1, 2}));

  // Cancelling either question records nothing.
  EXPECT_FALSE(Wnd().PathCapStartUI());
  // Capitals must not turn the choice into a path of that name, or a recording would start. No
  // name is typed, so the second question is the one cancelled.
  editor.Pick("[ NEW PATH ]");
  EXPECT_FALSE(Wnd().PathCapStartUI());
  EXPECT_FALSE(Wnd().IsPathRecording());
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

// A dot would address a nested list and a bar would split the name in the picker's list, so both
// are refused, by the direct call and by the command.
TEST_F(VistrelPathsTest, NamesThatWouldBreakThePathListAreRefused) {
  for (const char* name : {"a.b", "a|b"}) {
    SCOPED_TRACE(name);
    rep.Clear();
    Boxes().clear();
    EXPECT_FALSE(Wnd().PathCapStart(name));
    EXPECT_TRUE(HasError("CVistrelWnd::PathCapStart error:\r\n - invalid path name"));

    editor.titles.clear();
    editor.Pick("[ new path ]");
    editor.Type(name);
    editor.Type("ok");
    ASSERT_TRUE(Wnd().PathCapStartUI());
    // Asked again after the refusal.
    EXPECT_EQ(editor.titles,
              (std::vector<std::string>{"Please select path name", "Enter path name", "Enter path name"}));
    // The direct call reports an error without a box; the command shows one box for the refused
    // name and then asks again.
    EXPECT_EQ(Boxes().size(), 1u);
    ASSERT_TRUE(Wnd().PathCapStop());
    QevHVar list = PathList();
    ASSERT_TRUE(list);
    // On the second round "ok" exists already: typing a known name continues that path instead of
    // adding another, and the refused names have left nothing behind.
    EXPECT_EQ(g_ExtAPI.list_nItems(list), 1);
    EXPECT_TRUE(Path("ok"));
  }
  EXPECT_FALSE(Wnd().PathCapStart(""));
}

// The user's route: Path record... in the window's loop, a project save
// with the window open, then Path playback... with the recorded name.
TEST_F(VistrelPathsTest, ARecordedPathPlaysThroughItsCommandAfterAProjectSave) {
  ShowOver();
  // Searches from the newest record backwards, so the latest state of a menu item counts; an item
  // never recorded is taken as unchecked.
  auto checked = [&](int id) {
    for (auto it = surface->checks.rbegin(); it != surface->checks.rend(); ++it)
      if (it->id == id) return it->checked;
    return false;
  };
  editor.Pick("[ new path ]");
  editor.Type("fly");
  const int recordFocus = surface->focusTaken;
  Wnd().OnCommand(32818);
  ASSERT_TRUE(Wnd().IsPathRecording()) << rep.AllErrors();
  EXPECT_GT(surface->focusTaken, recordFocus);
  EXPECT_TRUE(checked(32818));
  std::vector<SPose> reached;
  for (int i = 0; i < 3; ++i) {
    reached.push_back(Pose());
    Wnd().OnTimer();
    MoveBy(2);
  }
  // The last pose is held for no tick: not written.
  Wnd().OnTimer();
  // The same command that started the recording ends it.
  Wnd().OnCommand(32818);
  EXPECT_FALSE(Wnd().IsPathRecording());
  // The first pose has its own tick and the one that noticed the move, 2 in all; the next two have
  // 1 each.
  ASSERT_EQ(Frames("fly"), (std::vector<int>{2, 1, 1}));

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vistrel_paths_save";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(host.Project()->SetProjectPath((dir / "p.proj").string().c_str()));
  // EXPECT, so that the directory is still removed when the save fails.
  EXPECT_TRUE(host.Project()->SaveProjectFile()) << rep.AllErrors();
  std::filesystem::remove_all(dir);

  Wnd().Camera().position = {0, 0, 500};
  editor.titles.clear();
  editor.Pick("fly");
  // The picker belongs to the main window: the 3D window, where the path
  // plays, takes the focus back after it, and after the closing box.
  int focus = surface->focusTaken;
  Wnd().OnCommand(32819);
  EXPECT_GT(surface->focusTaken, focus);
  // Read again after the picker, so the last check measures the focus taken after the closing box
  // alone.
  focus = surface->focusTaken;
  EXPECT_EQ(editor.titles, std::vector<std::string>{"Please select path"});
  ASSERT_TRUE(Wnd().IsPathPlaying()) << rep.AllErrors();
  EXPECT_TRUE(checked(32819));
  EXPECT_EQ(Pose(), reached[0]);
  // The frames are 2, 1 and 1: tick 2 shows the second pose, tick 3 the third, and the fourth tick
  // ends the path.
  for (int i = 0; i < 3; ++i) Wnd().OnTimer();
  EXPECT_EQ(Pose(), reached[2]);
  EXPECT_TRUE(Boxes().empty());
  Wnd().OnTimer();
  EXPECT_FALSE(Wnd().IsPathPlaying());
  EXPECT_EQ(Pose(), reached[2]);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Path finished!"});
  EXPECT_FALSE(checked(32819));
  EXPECT_GT(surface->focusTaken, focus);
}

// Without the widgets the Teleport command ends as cancelled.
TEST_F(VistrelPathsTest, TeleportWithoutTheDialogLeavesTheCamera) {
  Wnd().Camera().position = {1, 2, 3};
  // Set to a value other than 0 to show that the command resets the mouse mode even when it is
  // cancelled.
  Wnd().SetMouseMode(2);
  const SPose before = Pose();
  Wnd().OnTeleport();
  EXPECT_EQ(Pose(), before);
  EXPECT_EQ(Wnd().MouseMode(), 0);
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

}  // namespace

}  // namespace vorn::test
