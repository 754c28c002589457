// Video capture through the video writer's functions, registered here as a
// stand-in writer built to the writer's contract: OpenStream (path, width,
// height, rate, codec) answers success, AddFrame takes the frame map as its
// argument 0, CloseStream takes no argument.
#include <string>
#include <vector>

#include "core/FileSelector.h"
#include "core/VarList.h"
#include "extensions/registry/Registry.h"
#include "maps/MapWrap.h"
#include "tests/plugins/VistrelWnd/ScriptedEditor.h"
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

namespace vorn::test {

namespace {

struct SVideoLog {
  std::vector<std::string> calls;
  std::vector<CVar*> frameMaps;
  bool addFrameFails = false, openFails = false, closeFails = false;
};
SVideoLog g_video;

CVar* Arg(CVar* args, int i) { return args ? args->As<CVarList>()->At(i) : nullptr; }
// A missing or non-string argument gives "?", so a wrong call shows up as a mismatch in the logged
// text.
std::string Text(CVar* args, int i) {
  CVar* item = Arg(args, i);
  std::string* s = item ? item->As<std::string>() : nullptr;
  return s ? *s : "?";
}
// The -1 stays when the argument is missing, which keeps it apart from a real 0.
int Int(CVar* args, int i) {
  int32_t v = -1;
  if (CVar* item = Arg(args, i)) item->Get(v);
  return v;
}

bool OpenStream(CVar* rval, CVar* args) {
  g_video.calls.push_back("open " + Text(args, 0) + " " + std::to_string(Int(args, 1)) + " " +
                          std::to_string(Int(args, 2)) + " " + std::to_string(Int(args, 3)) + " " + Text(args, 4));
  // The call is logged before the answer is chosen, so a refused open still appears in the log.
  const bool ok = !g_video.openFails;
  return rval->SetValue2(VarID_bool, &ok);
}
bool AddFrame(CVar* rval, CVar* args) {
  CVar* map = nullptr;
  // Argument 0 holds a handle to the map, so the CVar pointer is taken out first and only then
  // viewed as a CMapWrap.
  if (CVar* item = Arg(args, 0)) item->GetValue2(VarID_hvar, &map);
  CMapWrap* wrap = map ? map->As<CMapWrap>() : nullptr;
  g_video.calls.push_back(wrap ? "frame " + std::to_string(wrap->GetWidth()) + "x" +
                                     std::to_string(wrap->GetHeight())
                               : "frame without map");
  // Pushed even when null, so the list has one entry per AddFrame call. The pointers are kept only
  // to be compared.
  g_video.frameMaps.push_back(map);
  const bool ok = !g_video.addFrameFails;
  return rval->SetValue2(VarID_bool, &ok);
}
bool CloseStream(CVar* rval, CVar* args) {
  // A null argument list and an empty one both count as no arguments.
  g_video.calls.push_back(args && args->As<CVarList>() && args->As<CVarList>()->GetCount() > 0 ? "close with args"
                                                                                                : "close");
  const bool ok = !g_video.closeFails;
  return rval->SetValue2(VarID_bool, &ok);
}

}  // namespace

class VistrelVideo : public VistrelTest {
 protected:
  void SetUp() override {
    VistrelTest::SetUp();
    // The log is global, so without this reset calls and failure flags from an earlier test would
    // carry over.
    g_video = {};
    ASSERT_TRUE(RegisterQevFuncTable({
        {"Ivrenne.OpenStream", &OpenStream, VarID_bool,
         {{VarID_string, "FileName"}, {VarID_int, "Width"}, {VarID_int, "Height"}, {VarID_int, "Rate"},
          {VarID_string, "Codec"}}},
        {"Ivrenne.AddFrame", &AddFrame, VarID_bool, {{VarID_hvar, "hFrame"}}},
        {"Ivrenne.CloseStream", &CloseStream, VarID_bool, {}},
    }));
  }
};

TEST_F(VistrelVideo, OneFramePerFrameIntoOneMapAndTheStreamClosedBeforeTheSceneGoes) {
  ShowOver();
  ASSERT_TRUE(Wnd().VideoCapStart("/tmp/out.avi", 25)) << rep.AllErrors();
  EXPECT_EQ(g_video.calls, std::vector<std::string>{"open /tmp/out.avi 640 480 25 CVID"});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Wnd().DrawScene());
  EXPECT_EQ(Wnd().VideoFrames(), 3);
  EXPECT_NE(Wnd().HudText().find("\nAVI frame: 3"), std::string::npos);
  // The frame map is made once for the recording.
  ASSERT_EQ(g_video.frameMaps.size(), 3u);
  EXPECT_EQ(g_video.frameMaps[0], g_video.frameMaps[2]);
  // A second start during a recording must fail before it reaches the writer: the full call list
  // checked below holds a single "open".
  EXPECT_FALSE(Wnd().VideoCapStart("/tmp/again.avi", 25));
  EXPECT_TRUE(HasError("CVistrelWnd::VideoCapStart error:\r\n - A video stream is already being collected"));
  ASSERT_TRUE(Wnd().HideWnd());
  EXPECT_EQ(g_video.calls, (std::vector<std::string>{"open /tmp/out.avi 640 480 25 CVID", "frame 640x480",
                                                     "frame 640x480", "frame 640x480", "close"}));
  const int stop = LogIndex("CVistrelWnd::HideWnd - stopping video");
  // Checked on its own because a negative index would also pass the order check that follows.
  EXPECT_GE(stop, 0);
  EXPECT_LT(stop, LogIndex("CVistrelWnd::HideWnd - calling FreeLandscape"));
}

TEST_F(VistrelVideo, AFailedFrameEndsTheRecording) {
  ShowOver();
  ASSERT_TRUE(Wnd().VideoCapStart("/tmp/out.avi", 10));
  g_video.addFrameFails = true;
  // The result is not checked here; what counts is that this one draw closes the stream without
  // the test calling VideoCapStop.
  Wnd().DrawScene();
  EXPECT_FALSE(Wnd().IsRecording());
  EXPECT_EQ(g_video.calls.back(), "close");
  EXPECT_TRUE(HasError("CVistrelWnd::DrawScene error:\r\n - call to 'Ivrenne::AddFrame' returned false."));
  EXPECT_TRUE(HasError("CVistrelWnd::DrawScene error:\r\n - terminating video capture following errors."));
}

// A writer that refuses to open records nothing; one that cannot close
// keeps the recording until it can.
TEST_F(VistrelVideo, AWriterThatCannotOpenOrCloseIsReported) {
  ShowOver();
  g_video.openFails = true;
  EXPECT_FALSE(Wnd().VideoCapStart("/tmp/out.avi", 10));
  EXPECT_TRUE(HasError("CVistrelWnd::VideoCapStart error:\r\n - Call to Ivrenne::OpenStream failed!"));
  EXPECT_FALSE(Wnd().IsRecording());
  g_video.openFails = false;
  ASSERT_TRUE(Wnd().VideoCapStart("/tmp/out.avi", 10));
  g_video.closeFails = true;
  EXPECT_FALSE(Wnd().VideoCapStop());
  EXPECT_TRUE(HasError("CVistrelWnd::VideoCapStart error:\r\n - Call to Ivrenne::CloseStream failed!"));
  EXPECT_TRUE(Wnd().IsRecording());
  g_video.closeFails = false;
  EXPECT_TRUE(Wnd().VideoCapStop());
  EXPECT_FALSE(Wnd().IsRecording());
  // Stopping when nothing is recording counts as success.
  EXPECT_TRUE(Wnd().VideoCapStop());
}

// The Record video command asks for the file first, then the rate; a rate
// outside 1 to 60 is refused and asked again.
TEST_F(VistrelVideo, TheRecordCommandAsksForTheFileThenARateWithinOneToSixty) {
  ShowOver();
  CScriptedEditor editor;
  SetHostUi(&editor);
  std::vector<std::string> filters;
  editor.answers.push_back([&](CVar* var) {
    CFileSelector* sel = nullptr;
    if (!var->GetTypedData(var->GetType(), &sel) || !sel) return false;
    // The filter and extension are joined with a space, so the expected "| avi" is the filter's
    // closing bar, the space and then the extension.
    filters.push_back(sel->FilterStr + " " + sel->DefaultExt);
    sel->FileName = "/tmp/tour.avi";
    return true;
  });
  std::vector<int> offered;
  // One answer per expected prompt: 0 and 61 lie just outside the range on either side, and 12 is
  // accepted. The rate is captured by value because each lambda runs after its loop pass has
  // ended.
  for (int rate : {0, 61, 12})
    editor.answers.push_back([&offered, rate](CVar* var) {
      int32_t v = -1;
      var->Get(v);
      // Records what the prompt held before the answer overwrites it.
      offered.push_back(v);
      return var->Set<int32_t>(rate);
    });
  const int focus = surface->focusTaken;
  Wnd().OnCommand(32797);
  // The editor is a local object, so it is detached before it goes out of scope.
  SetHostUi(nullptr);
  EXPECT_EQ(editor.titles, (std::vector<std::string>{"Select video output file", "Enter output frame rate",
                                                     "Enter output frame rate", "Enter output frame rate"}));
  EXPECT_EQ(filters, std::vector<std::string>{"AVI video files (*.AVI)|*.avi| avi"});
  // The first prompt offers 10; each later one offers the refused value again, 0 and then 61.
  EXPECT_EQ(offered, (std::vector<int>{10, 0, 61}));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Please enter a frame rate between 1 and 60 inclusive.",
                                               "Please enter a frame rate between 1 and 60 inclusive."}));
  EXPECT_EQ(g_video.calls, std::vector<std::string>{"open /tmp/tour.avi 640 480 12 CVID"});
  EXPECT_TRUE(Wnd().IsRecording());
  // The prompts must leave no pause behind, or the level would stay above 0.
  EXPECT_EQ(Wnd().PauseLevel(), 0);
  EXPECT_GT(surface->focusTaken, focus);
  // The same command stops a recording that is running.
  Wnd().OnCommand(32797);
  EXPECT_FALSE(Wnd().IsRecording());
}

using VistrelNoVideoWriter = VistrelTest;

// Without the writer plug-in: the information box, nothing recorded.
TEST_F(VistrelNoVideoWriter, RecordingExplainsTheMissingWriter) {
  ShowOver();
  EXPECT_FALSE(Wnd().VideoCapStart("/tmp/out.avi", 10));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Cannot start video capture!\r\n\r\nThe Ivrenne plugin is not installed."});
  EXPECT_FALSE(Wnd().IsRecording());
  // The missing writer is told through the box alone, with no entry in the error report.
  EXPECT_TRUE(rep.Errors().empty());
}

// Capture to file: the Part's caption and filter, the focus back after.
TEST_F(VistrelNoVideoWriter, CaptureToFileAsksWithItsCaptionAndFilterAndTakesTheFocusBack) {
  ShowOver();
  CScriptedEditor editor;
  SetHostUi(&editor);
  std::string filter;
  editor.answers.push_back([&](CVar* var) {
    CFileSelector* sel = nullptr;
    if (!var->GetTypedData(var->GetType(), &sel) || !sel) return false;
    filter = sel->FilterStr + " " + sel->DefaultExt;
    // Answering false gives no file name, so the focus and pause checks below cover the path where
    // nothing is chosen.
    return false;
  });
  const int focus = surface->focusTaken;
  Wnd().OnCommand(12014);
  SetHostUi(nullptr);
  EXPECT_EQ(editor.titles, std::vector<std::string>{"Select screencap file name"});
  EXPECT_EQ(filter, "PNG images (*.png)|*.png|JPEG images (*.jpg)|*.jpg|Bitmap images (*.bmp)|*.bmp| png");
  EXPECT_GT(surface->focusTaken, focus);
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

}  // namespace vorn::test
