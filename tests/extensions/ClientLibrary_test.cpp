// The plug-in client library against the real host: its probe plug-in
// (support/extensions/fixture/ClientProbe.cpp), built on the library and
// loaded by the real loader, runs the library's cases inside itself; the
// host counts the plug-in's temporary variables around each case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/SettingsTree.h"
#include "extensions/hostapi/HostTree.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "support/core/ReportRecorder.h"
#include "support/extensions/ClientProbeHost.h"

namespace vorn {
namespace {

class ClientLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(probe.Start()); }

  CClientProbeHost probe;
  CReportRecorder rec;
};

// Each row: the case run in the plug-in, and how many of the plug-in's
// temporaries it leaves beyond those there before.
TEST_F(ClientLibraryTest, OwnershipCountedInTheHostsTemporaries) {
  CVar* hf = nullptr;
  ASSERT_TRUE(GetMapVar("HF", &hf));
  const struct {
    const char* row;
    int added;
  } rows[] = {
      {"KeepMap", 1},                // a default CqMap holds a temporary of its own
      {"DropMap", -1},               // destroyed, it deletes it
      {"AttachHF", 0},               // attached to "HF": its own one goes, "HF" stays
      {"AttachNullAfterCreate", 0},  // the owned one is deleted though the wrapper lives
      {"DropVar", 0},
      {"Detach", 1},  // the variable is the caller's now
      {"DeleteDetached", -1},
      {"FuncAttachNonFunction", 0},  // refused, the int untouched
      {"DeleteRefused", 0},          // the host refuses: the handle stays
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    const int before = probe.Temporaries();
    EXPECT_EQ(probe.Row(r.row), "ok");
    EXPECT_EQ(probe.Temporaries() - before, r.added);
  }
  CVar* still = nullptr;
  ASSERT_TRUE(GetMapVar("HF", &still));
  EXPECT_EQ(still, hf);
  EXPECT_TRUE(hf->IsType(VarID_map));
  EXPECT_EQ(probe.Temporaries(), 0);
}

// A plug-in that keeps the project's settings list and map list (results of
// "project.GetSettingsList" and "project.GetMapList", its own and the
// functions' own) past the project, as at shutdown: its reads fail, each
// with a report, its own results are deleted, and nothing touches the
// deleted project (AddressSanitizer would stop the test).
TEST_F(ClientLibraryTest, ProjectListsHeldPastTheProject) {
  const int before = probe.Temporaries();
  ASSERT_EQ(probe.Row("HoldProjectLists"), "ok");
  EXPECT_TRUE(rec.Errors().empty());
  EXPECT_EQ(probe.Temporaries() - before, 2);
  probe.FreeProjectObject();
  EXPECT_EQ(probe.Row("ReadProjectLists"), "ok");
  // Two reads of each of the four results.
  EXPECT_EQ(rec.CountErrors("Host API error:\r\n - the list that '"), 8);
  EXPECT_EQ(rec.CountErrors("' referred to was deleted by its owner"), 8);
  EXPECT_EQ(probe.Temporaries(), before);
}

TEST_F(ClientLibraryTest, ProjectMapOfAnUnknownCode) {
  const int before = probe.Temporaries();
  EXPECT_EQ(probe.Row("GetMapUnknown"), "ok");
  EXPECT_EQ(probe.Temporaries(), before);
  EXPECT_TRUE(rec.Errors().empty());
}

TEST_F(ClientLibraryTest, ApplicationPaths) {
  std::string resources;
  ASSERT_TRUE(GetSettingsTree()->GetPathSetting("Vorn.Resources", resources));
  ASSERT_FALSE(resources.empty());
  EXPECT_EQ(probe.Row("GetPath"), resources);
  EXPECT_TRUE(rec.Errors().empty());

  ASSERT_TRUE(GetSettingsTree()->SetAppValueT("Paths.Probe.Empty", std::string()));
  EXPECT_EQ(probe.Row("GetPathEmpty"), "failed");
  EXPECT_EQ(rec.CountErrors("qapp_GetPath error:\r\n - application.GetPath function returned no string"), 1);
}

TEST_F(ClientLibraryTest, XmlLoadAnsweredFalseAddsNoReport) {
  EXPECT_EQ(probe.Row("XmlLoadMissing"), "ok");
  EXPECT_EQ(rec.CountErrors("qXML_Load"), 0);
}

TEST_F(ClientLibraryTest, WindowSettingRoundTrip) {
  EXPECT_EQ(probe.Row("WndRoundTrip"), "ok");
  int32_t stored = 0;
  EXPECT_TRUE(GetSettingsTree()->GetWndSetting(2, 96, "ProbeWidth", VarID_int, &stored, false, false));
  EXPECT_EQ(stored, 321);
  EXPECT_TRUE(rec.Errors().empty());
}

}  // namespace
}  // namespace vorn
