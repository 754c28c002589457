// Video capture through the video plug-in's functions, registered here as
// fakes.
#include <string>
#include <vector>

#include "core/VarList.h"
#include "extensions/registry/Registry.h"
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

namespace vorn::test {

namespace {

struct SVideoLog {
  std::vector<std::string> calls;
  bool addFrameFails = false;
  CVar stream;
};
SVideoLog g_video;

std::string Text(CVar* args, int i) {
  CVar* item = args->As<CVarList>()->At(i);
  std::string* s = item ? item->As<std::string>() : nullptr;
  return s ? *s : "?";
}
int Int(CVar* args, int i) {
  int32_t v = -1;
  CVar* item = args->As<CVarList>()->At(i);
  if (item) item->Get(v);
  return v;
}

bool OpenStream(CVar* rval, CVar* args) {
  g_video.calls.push_back("open " + Text(args, 0) + " " + std::to_string(Int(args, 1)) + " " +
                          std::to_string(Int(args, 2)) + " " + std::to_string(Int(args, 3)) + " " + Text(args, 4));
  CVar* h = &g_video.stream;
  return rval->SetValue2(VarID_hvar, &h);
}
bool AddFrame(CVar* rval, CVar*) {
  g_video.calls.push_back("frame");
  const bool ok = !g_video.addFrameFails;
  return rval->SetValue2(VarID_bool, &ok);
}
bool CloseStream(CVar* rval, CVar*) {
  g_video.calls.push_back("close");
  const bool ok = true;
  return rval->SetValue2(VarID_bool, &ok);
}

}  // namespace

class VistrelVideo : public VistrelTest {
 protected:
  void SetUp() override {
    VistrelTest::SetUp();
    g_video.calls.clear();
    g_video.addFrameFails = false;
    g_video.stream.Reset();
    g_video.stream.Create(VarID_int, "stream");
    ASSERT_TRUE(RegisterQevFuncTable({
        {"Ivrenne.OpenStream", &OpenStream, VarID_hvar,
         {{VarID_string, "FileName"}, {VarID_int, "Width"}, {VarID_int, "Height"}, {VarID_int, "Rate"},
          {VarID_string, "Codec"}}},
        {"Ivrenne.AddFrame", &AddFrame, VarID_bool, {{VarID_hvar, "hStream"}, {VarID_hvar, "hFrame"}}},
        {"Ivrenne.CloseStream", &CloseStream, VarID_bool, {{VarID_hvar, "hStream"}}},
    }));
  }
  void TearDown() override {
    VistrelTest::TearDown();
    // The stream's value goes while the variable types are still known.
    g_video.stream.Reset();
  }
};

TEST_F(VistrelVideo, OneFramePerFrameAndTheStreamClosedBeforeTheSceneGoes) {
  ShowOver();
  ASSERT_TRUE(Wnd().VideoCapStart("/tmp/out.avi", 25)) << rep.AllErrors();
  ASSERT_FALSE(g_video.calls.empty());
  EXPECT_EQ(g_video.calls[0], "open /tmp/out.avi 640 480 25 CVID");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Wnd().DrawScene());
  EXPECT_EQ(Wnd().VideoFrames(), 3);
  EXPECT_NE(Wnd().HudText().find("\nAVI frame: 3"), std::string::npos);
  ASSERT_TRUE(Wnd().HideWnd());
  EXPECT_EQ(g_video.calls, (std::vector<std::string>{"open /tmp/out.avi 640 480 25 CVID", "frame", "frame", "frame",
                                                     "close"}));
  const int stop = LogIndex("CVistrelWnd::HideWnd - stopping video");
  EXPECT_GE(stop, 0);
  EXPECT_LT(stop, LogIndex("CVistrelWnd::HideWnd - calling FreeLandscape"));
}

TEST_F(VistrelVideo, AFailedFrameEndsTheRecording) {
  ShowOver();
  ASSERT_TRUE(Wnd().VideoCapStart("/tmp/out.avi", 10));
  g_video.addFrameFails = true;
  Wnd().DrawScene();
  EXPECT_FALSE(Wnd().IsRecording());
  EXPECT_EQ(g_video.calls.back(), "close");
  EXPECT_TRUE(HasError("CVistrelWnd::DrawScene error:\r\n - terminating video capture following errors."));
}

}  // namespace vorn::test
