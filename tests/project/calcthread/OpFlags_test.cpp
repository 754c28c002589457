// The operation flags and the generation chain behind DelOpsFollowing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "project/ProjectFixture.h"

namespace vorn {
namespace {

// DelOpsFollowing accepts these as start points except FloodAll, whose flag also survives each
// case of the chain table.
const char* const kAllOps[] = {"GenDM", "GenHF",    "FloodSea", "FloodLakes", "WaterTable", "FloodAll",
                               "GenAM", "GenAlpha", "GenTN",    "GenLM",      "GenTX"};
const char* const kAllMaps[] = {"DM", "HF", "WM", "WS", "AuxWM", "AM", "VM", "TN", "SH", "LM", "SpecLM", "TX"};

using Names = std::set<std::string>;

class OpFlagsTest : public ProjectTest {
 protected:
  // Starts from a finished project: each operation flagged as done, each listed map valid.
  // Whatever a test finds cleared or invalid afterwards was therefore changed by the call under
  // test. A failed ASSERT_TRUE leaves just this helper, not the calling test.
  void SetAll() {
    for (const char* op : kAllOps) ASSERT_TRUE(group->SetOpFlag(op, true));
    for (const char* map : kAllMaps) SetMapFlag(map, MAPFLAG_IsInvalid, false);
  }
  Names Flags() const {
    Names out;
    for (const char* op : kAllOps)
      if (group->GetOpFlag(op)) out.insert(op);
    return out;
  }
  Names Invalid() const {
    Names out;
    for (const char* map : kAllMaps)
      if (GetMapFlag(map, MAPFLAG_IsInvalid)) out.insert(map);
    return out;
  }
};

TEST_F(OpFlagsTest, ChainTable) {
  // The named operation keeps its own flag; those depending on it lose theirs, and the maps they
  // make turn invalid. Settings add or cut links: after FloodLakes, LM.UseWM on also clears GenLM
  // and invalidates SH and LM, while off keeps them. GenHF gives the same result either way, since
  // GenTN and GenLM fall regardless. The "genam" row shows that case is ignored.
  struct Case {
    const char* op;
    const char* setting;  // bool project setting switched for the case, or null
    bool on;
    Names remaining;
    Names invalid;
  } cases[] = {
      {"GenHF", "LM.UseWM", false, {"GenDM", "GenHF", "FloodAll"}, {"WM", "AM", "TX", "TN", "LM", "SH"}},
      {"GenHF", "LM.UseWM", true, {"GenDM", "GenHF", "FloodAll"}, {"WM", "AM", "TX", "TN", "LM", "SH"}},
      {"FloodLakes",
       "LM.UseWM",
       false,
       {"GenDM", "GenHF", "FloodSea", "FloodLakes", "FloodAll", "GenTN", "GenLM"},
       {"AM", "TX"}},
      {"FloodLakes",
       "LM.UseWM",
       true,
       {"GenDM", "GenHF", "FloodSea", "FloodLakes", "FloodAll", "GenTN"},
       {"AM", "TX", "SH", "LM"}},
      {"GenLM",
       "TX.UseLM",
       true,
       {"GenDM", "GenHF", "FloodSea", "FloodLakes", "WaterTable", "FloodAll", "GenAM", "GenAlpha", "GenTN", "GenLM"},
       {"TX"}},
      {"GenLM",
       "TX.UseLM",
       false,
       {"GenDM", "GenHF", "FloodSea", "FloodLakes", "WaterTable", "FloodAll", "GenAM", "GenAlpha", "GenTN", "GenLM",
        "GenTX"},
       {}},
      {"GenDM", nullptr, false, {"GenDM", "FloodAll"}, {"HF", "WM", "AM", "TX", "TN", "LM", "SH"}},
      {"genam",
       nullptr,
       false,
       {"GenDM", "GenHF", "FloodSea", "FloodLakes", "WaterTable", "FloodAll", "GenAM", "GenTN", "GenLM"},
       {"TX"}},
      {"GenTX",
       nullptr,
       false,
       {"GenDM", "GenHF", "FloodSea", "FloodLakes", "WaterTable", "FloodAll", "GenAM", "GenAlpha", "GenTN", "GenLM",
        "GenTX"},
       {}},
  };
  for (const Case& c : cases) {
    SetAll();
    // Both settings are removed first, so a value from the previous row cannot leak into this one
    // and rows with a null setting run on the defaults.
    group->DelGroupSetting("LM.UseWM");
    group->DelGroupSetting("TX.UseLM");
    if (c.setting) group->SetSetting<bool>(c.setting, c.on);
    // True means the name was recognised, not that something was cleared: GenTX has nothing after
    // it and still succeeds.
    EXPECT_TRUE(group->DelOpsFollowing(c.op));
    EXPECT_EQ(Flags(), c.remaining) << c.op << " " << (c.setting ? c.setting : "") << " " << c.on;
    EXPECT_EQ(Invalid(), c.invalid) << c.op << " " << (c.setting ? c.setting : "") << " " << c.on;
  }
}

TEST_F(OpFlagsTest, UnknownAndNullNames) {
  SetAll();
  // Drops earlier messages, as the error list is compared whole.
  rec.Clear();
  EXPECT_FALSE(group->DelOpsFollowing("FloodAll"));
  EXPECT_FALSE(group->DelOpsFollowing(nullptr));
  EXPECT_EQ(rec.Errors(), Msgs({"CMapGroup::DelOpsFollowing error:\r\n - Unrecognised OpName",
                                "CMapGroup::DelOpsFollowing error:\r\n - NULL name argument"}));
  // A refused name must leave flags and maps untouched.
  EXPECT_EQ(Flags().size(), std::size(kAllOps));
  EXPECT_TRUE(Invalid().empty());
}

TEST_F(OpFlagsTest, FlagsAreProjectSettings) {
  EXPECT_FALSE(group->GetOpFlag("GenLM"));
  EXPECT_TRUE(group->SetOpFlag("GenLM", true));
  bool stored = false;
  EXPECT_TRUE(group->GetSetting("Ops.GenLM", stored));
  EXPECT_TRUE(stored);
  // Deleting removes the stored setting instead of writing false; a flag that was never stored
  // reads as false too.
  EXPECT_TRUE(group->DelOpFlag("GenLM"));
  EXPECT_FALSE(group->GroupSettingExists("Ops.GenLM"));
  rec.Clear();
  // False is also the answer for an unset flag, so the reported error is what tells a null name
  // apart.
  EXPECT_FALSE(group->GetOpFlag(nullptr));
  EXPECT_FALSE(group->SetOpFlag(nullptr, true));
  EXPECT_EQ(rec.Errors(), Msgs({"CMapGroup::GetOpFlag error:\r\n - NULL name argument",
                                "CMapGroup::SetOpFlag error:\r\n - NULL name argument"}));
}

}  // namespace
}  // namespace vorn
