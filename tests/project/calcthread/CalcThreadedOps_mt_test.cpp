// Resample and crop run as calculations: the starters queue their arguments
// on the group state list and the jobs take them on the calculation thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "project/ProjectFixture.h"

namespace vorn {
namespace {

using namespace std::chrono_literals;

// InvalidMaps looks at these names alone, so a flag set on a map missing from this list would go
// unnoticed.
const char* const kProjectMaps[] = {"DM", "HF", "WM", "WS", "AuxWM", "AM", "VM", "TN", "SH", "LM", "SpecLM", "TX"};

// Tests reach the steps by two routes. ResampleThreaded and CropThreaded go through the worker and
// need WaitIdle; PushEntry followed by ResampleThreadProc or CropThreadProc runs the step on the
// test thread, where bad entries can be built that the starters would not make.
class ThreadedOpsTest : public ProjectTest {
 protected:
  // A flat byte map named name whose pixel (x, y) holds x + 10 * y (mod 256).
  CMapWrap* InitNumbered(const char* name, int nx, int ny, float scale = 1.0f) {
    CMapWrap* map = nullptr;
    EXPECT_TRUE(GetOrCreateMap(name, &map));
    if (!map) return nullptr;
    // Lets a loop reuse the same map: one left at 40 x 40 by an earlier pass is set up again at
    // the requested size.
    if (map->IsInit()) map->FreeMap(true);
    EXPECT_TRUE(map->InitMap(nx, ny, 1, scale, false));
    for (int y = 0; y < ny; ++y) {
      for (int x = 0; x < nx; ++x) {
        // The cast keeps the low byte: pixel (31, 31) gives 31 + 310 = 341, stored as 85.
        uint8_t v = uint8_t(x + 10 * y);
        map->SetPixel(x, y, &v);
      }
    }
    return map;
  }
  std::set<std::string> InvalidMaps() {
    std::set<std::string> out;
    for (const char* name : kProjectMaps) {
      if (GetMapFlag(name, MAPFLAG_IsInvalid)) out.insert(name);
    }
    return out;
  }
  // Takes the group lock because the worker may be changing the list. Returns -1 when the stack
  // was not created and 0 when it is empty.
  int StackCount(const char* stack) {
    std::lock_guard lock(group->GetGroupLock());
    CVarList* list = group->GetGroupVarList()->FindData<CVarList>(stack);
    return list ? list->GetCount() : -1;
  }
  // Pushes an entry onto a stack directly, as a starter would.
  void PushEntry(const char* stack, const std::function<void(CVarList&)>& fill) {
    std::lock_guard lock(group->GetGroupLock());
    CVarList* list = nullptr;
    // A failed ASSERT leaves this helper only, not the calling test; fill is then not called and
    // the lock is released.
    ASSERT_TRUE(group->GetGroupVarList()->GetOrCreateDataEx(VarID_varlist, stack, &list));
    CVar* entry = nullptr;
    ASSERT_TRUE(list->Create(VarID_varlist, nullptr, &entry));
    fill(*entry->As<CVarList>());
  }
};

// Which maps a successful resample invalidates, and which size settings it
// writes, follow the source map's name.
TEST_F(ThreadedOpsTest, ResampleInvalidatesByTheSourceName) {
  struct Case {
    const char* source;
    std::set<std::string> invalid;
    const char* sizeSetting;  // "<x>.nx" / "<x>.ny", or null
  };
  const Case cases[] = {
      {"DM", {"HF", "WM", "WS", "AM", "TN", "LM", "TX"}, "DM"},
      {"HF", {"DM", "WM", "WS", "AM", "TN", "LM", "TX"}, "HF"},
      {"SH", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The cases share one project, so flags left by the previous source would otherwise show up in
    // this case's set.
    for (const char* name : kProjectMaps) SetMapFlag(name, MAPFLAG_IsInvalid, false);
    // Needed for the "SH" case, which expects neither "DM.nx" nor "HF.nx" although the earlier
    // cases wrote them.
    group->DelGroupSetting(nullptr);
    // 64 pixels at scale 4 span 256 units, so after the resize to 32 pixels the scale has to be
    // 256 / 32 = 8. The height agrees: 48 x 4 / 24 = 8.
    CMapWrap* map = InitNumbered(c.source, 64, 48, 4.0f);
    ASSERT_NE(map, nullptr);
    // The same map is source and destination, so it is resized in place.
    ASSERT_TRUE(group->ResampleThreaded(map, map, 32, 24, 0.0f, false));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(map->GetWidth(), 32);
    EXPECT_EQ(map->GetHeight(), 24);
    // The resize keeps the map's extent; a HorizScale of 0 sets nothing more.
    EXPECT_FLOAT_EQ(map->GetHorizScale(), 8.0f);
    EXPECT_EQ(InvalidMaps(), c.invalid);
    int32_t nx = 0, ny = 0;
    if (c.sizeSetting) {
      EXPECT_TRUE(group->GetSetting((std::string(c.sizeSetting) + ".nx").c_str(), nx));
      EXPECT_TRUE(group->GetSetting((std::string(c.sizeSetting) + ".ny").c_str(), ny));
      EXPECT_EQ(nx, 32);
      EXPECT_EQ(ny, 24);
    } else {
      EXPECT_FALSE(group->GroupSettingExists("DM.nx") || group->GroupSettingExists("HF.nx"));
    }
    // Shown() grows over the cases, so the last entry is the one that belongs to this source.
    EXPECT_EQ(view.Shown().back(), c.source);
    EXPECT_EQ(StackCount("Resample"), 0);
  }
}

TEST_F(ThreadedOpsTest, ResampleIntoAnotherMapWithANewScale) {
  CMapWrap* src = InitNumbered("HF", 20, 20, 10.0f);
  CMapWrap* dest = nullptr;
  ASSERT_TRUE(GetOrCreateMap("SH", &dest));
  // Keeping the extent would give 20 x 10 / 40 = 5 across and 20 x 10 / 10 = 20 down. The non-zero
  // HorizScale of 2.5 replaces the derived value.
  ASSERT_TRUE(group->ResampleThreaded(src, dest, 40, 10, 2.5f, false));
  ASSERT_TRUE(WaitIdle());
  // With a separate destination the source keeps its size.
  EXPECT_EQ(src->GetWidth(), 20);
  ASSERT_TRUE(dest->IsInit());
  EXPECT_EQ(dest->GetWidth(), 40);
  EXPECT_EQ(dest->GetHeight(), 10);
  EXPECT_FLOAT_EQ(dest->GetHorizScale(), 2.5f);
  EXPECT_EQ(view.Shown(), std::vector<std::string>{"SH"});
}

// With FixAllScales the project's scale pass runs after the resize and
// brings the heightfield to "HF.HorizScale".
TEST_F(ThreadedOpsTest, FixAllScalesRunsTheScalePass) {
  for (bool fixAll : {false, true}) {
    SCOPED_TRACE(fixAll);
    ASSERT_TRUE(group->SetSetting<float>("HF.HorizScale", 3.0f));
    CMapWrap* hf = InitNumbered("HF", 20, 20, 10.0f);
    ASSERT_TRUE(group->ResampleThreaded(hf, hf, 40, 40, 0.0f, fixAll));
    ASSERT_TRUE(WaitIdle());
    // The extent is 20 x 10 = 200, so 40 pixels give a scale of 5. With FixAllScales on, the
    // setting of 3 written above replaces it.
    EXPECT_FLOAT_EQ(hf->GetHorizScale(), fixAll ? 3.0f : 5.0f);
  }
}

// A failed resample still shows its destination but changes no flags.
TEST_F(ThreadedOpsTest, FailedResampleInvalidatesNothing) {
  CMapWrap* map = InitNumbered("DM", 16, 16);
  // A width of 0 is not refused by the starter, which returns true; the step fails on the worker
  // and leaves the map at its old size.
  ASSERT_TRUE(group->ResampleThreaded(map, map, 0, 16, 0.0f, false));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(map->GetWidth(), 16);
  EXPECT_TRUE(InvalidMaps().empty());
  EXPECT_FALSE(group->GroupSettingExists("DM.nx"));
  EXPECT_EQ(view.Shown(), std::vector<std::string>{"DM"});
}

TEST_F(ThreadedOpsTest, CropCopiesTheInclusiveRectangleToTheOrigin) {
  CMapWrap* src = InitNumbered("SH", 32, 32);
  CMapWrap* dest = nullptr;
  ASSERT_TRUE(GetOrCreateMap("VM", &dest));
  // The bounds are x1, x2, y1, y2 and include both ends: 19 - 10 + 1 = 10 columns and 9 - 0 + 1 =
  // 10 rows.
  ASSERT_TRUE(group->CropThreaded(src, dest, 10, 19, 0, 9));
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(dest->IsInit());
  EXPECT_EQ(dest->GetWidth(), 10);
  EXPECT_EQ(dest->GetHeight(), 10);
  for (auto [x, y] : {std::pair{0, 0}, {9, 0}, {0, 9}, {9, 9}, {4, 5}}) {
    uint8_t v = 0;
    ASSERT_TRUE(dest->GetPixel(x, y, &v));
    // Column x of the result comes from column x + 10 of the source, while rows are not shifted.
    // Pixel (4, 5) was (14, 5) in the source and holds 14 + 50 = 64.
    EXPECT_EQ(v, uint8_t(x + 10 + 10 * y)) << x << "," << y;
  }
  EXPECT_TRUE(InvalidMaps().empty());
  EXPECT_EQ(view.Shown(), std::vector<std::string>{"VM"});
  EXPECT_EQ(StackCount("Crop"), 0);
}

// Bounds so far apart that the width does not fit an int make no area.
TEST_F(ThreadedOpsTest, CropOfAnOverflowingSpanFails) {
  CMapWrap* src = InitNumbered("SH", 8, 8);
  CMapWrap* dest = nullptr;
  ASSERT_TRUE(GetOrCreateMap("VM", &dest));
  PushEntry("Crop", [&](CVarList& e) {
    // INT32_MAX - INT32_MIN + 1 is 2^32, which does not fit 32 bits and would wrap to 0. The y
    // span is an ordinary 4 rows, so the failure comes from x alone.
    e.AddValueT<int32_t>("x1", INT32_MIN);
    e.AddValueT<int32_t>("x2", INT32_MAX);
    e.AddValueT<int32_t>("y1", 0);
    e.AddValueT<int32_t>("y2", 3);
    e.AddValueT<TypePtr>("SrcMapPtr", TypePtr{src, VarID_map});
    e.AddValueT<TypePtr>("DestMapPtr", TypePtr{dest, VarID_map});
  });
  EXPECT_FALSE(group->CropThreadProc());
  // The step has to fail before it sets up the destination.
  EXPECT_FALSE(dest->IsInit());
}

TEST_F(ThreadedOpsTest, StartsAreRefusedWhileBusyAndQueueNothing) {
  CMapWrap* map = InitNumbered("SH", 8, 8);
  std::atomic<bool> release{false};
  Step(kJobGenHF, [&](CMapGroup&) {
    WaitFor([&] { return release.load(); });
    return true;
  });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenHF));
  EXPECT_FALSE(group->ResampleThreaded(map, map, 4, 4, 0.0f, false));
  EXPECT_FALSE(group->CropThreaded(map, map, 0, 3, 0, 3));
  // Two equal notes, one for each refused starter; Msgs(count, text) builds a list with the text
  // repeated.
  EXPECT_EQ(rec.Notes(), Msgs(2, "Calculation aborted: Thread already in use (code = 2)"));
  EXPECT_EQ(group->GetCalcID(), kJobGenHF);
  release = true;
  ASSERT_TRUE(WaitIdle());
  // Either no stack or an empty one is fine; what matters is that no entry waits for a later job.
  EXPECT_LE(StackCount("Resample"), 0);
  EXPECT_LE(StackCount("Crop"), 0);
  EXPECT_EQ(map->GetWidth(), 8);
}

// Each entry that cannot be used gives its message and runs nothing.
TEST_F(ThreadedOpsTest, StepsRefuseBadEntries) {
  CMapWrap* map = InitNumbered("SH", 8, 8);
  const std::string resample = "CMapGroup::ResampleThreadProc error:\r\n - ";
  const std::string crop = "CMapGroup::CropThreadProc error:\r\n - ";
  // A complete, usable entry. The resample cases start from it and spoil one item, so the reported
  // error can come from that item alone.
  auto fullResample = [&](CVarList& e) {
    e.AddValueT<int32_t>("nxNew", 4);
    e.AddValueT<int32_t>("nyNew", 4);
    e.AddValueT<bool>("FixAllScales", false);
    e.AddValueT<float>("HorizScale", 0.0f);
    e.AddValueT<TypePtr>("SrcMapPtr", TypePtr{map, VarID_map});
    e.AddValueT<TypePtr>("DestMapPtr", TypePtr{map, VarID_map});
  };
  struct Case {
    const char* name;
    bool isCrop;
    // False leaves the stack missing altogether, and fill is then not called, which is why it may
    // be null in those cases.
    bool push;
    std::function<void(CVarList&)> fill;
    std::string error;
  };
  const Case cases[] = {
      {"no stack", false, false, nullptr, resample + "cannot get 'Resample' stack"},
      {"no crop stack", true, false, nullptr, crop + "cannot get 'Crop' stack"},
      {"missing item", false, true,
       [&](CVarList& e) {
         fullResample(e);
         e.DeleteItemA("nyNew");
       },
       resample + "cannot retrieve 'nyNew'"},
      {"item of another type", false, true,
       [&](CVarList& e) {
         fullResample(e);
         e.DeleteItemA("HorizScale");
         // The value is put back under the same name as an int. The step does not convert it to
         // float and reports it as if it were missing.
         e.AddValueT<int32_t>("HorizScale", 2);
       },
       resample + "cannot retrieve 'HorizScale'"},
      {"map pointer of another type", false, true,
       [&](CVarList& e) {
         fullResample(e);
         e.DeleteItemA("DestMapPtr");
         // The pointer itself is still good; the type stored beside it is enough to have it
         // refused.
         e.AddValueT<TypePtr>("DestMapPtr", TypePtr{map, VarID_int});
       },
       resample + "'DestMapPtr' is incorrect type"},
      {"null map", true, true,
       [&](CVarList& e) {
         e.AddValueT<int32_t>("x1", 0);
         e.AddValueT<int32_t>("x2", 1);
         e.AddValueT<int32_t>("y1", 0);
         e.AddValueT<int32_t>("y2", 1);
         // "DestMapPtr" is left out, yet the error names "SrcMapPtr": the null source is reported
         // before the missing destination.
         e.AddValueT<TypePtr>("SrcMapPtr", TypePtr{nullptr, VarID_map});
       },
       crop + "'SrcMapPtr' is NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the stacks themselves, not just their entries, so that a case expecting no stack
    // does not find one from the case before.
    group->GetGroupVarList()->DeleteAll();
    if (c.push) PushEntry(c.isCrop ? "Crop" : "Resample", c.fill);
    CReportRecorder local;
    EXPECT_FALSE(c.isCrop ? group->CropThreadProc() : group->ResampleThreadProc());
    EXPECT_EQ(local.Errors(), Msgs{c.error});
    // Still 8 wide after each bad entry, although the resample entries ask for 4: nothing was
    // resized before the refusal.
    EXPECT_EQ(map->GetWidth(), 8);
  }
  // An empty stack has no entry to take.
  group->GetGroupVarList()->DeleteAll();
  // Pushing an entry and then clearing the stack leaves it existing but empty, which gives a
  // different message from a missing stack.
  PushEntry("Resample", fullResample);
  std::lock_guard lock(group->GetGroupLock());
  group->GetGroupVarList()->FindData<CVarList>("Resample")->DeleteAll();
  CReportRecorder local;
  EXPECT_FALSE(group->ResampleThreadProc());
  EXPECT_EQ(local.Errors(), Msgs{resample + "cannot retrieve list from 'Resample' stack"});
  EXPECT_TRUE(view.Shown().empty());
}

// Entries queued earlier wait their turn: a step takes the newest.
TEST_F(ThreadedOpsTest, StepTakesTheNewestEntry) {
  CMapWrap* map = InitNumbered("SH", 16, 16);
  // Size 12 is pushed first and 6 last, so a width of 6 shows that the newest entry was taken, and
  // the count of 1 is the entry for 12 still waiting.
  for (int size : {12, 6}) {
    PushEntry("Resample", [&](CVarList& e) {
      e.AddValueT<int32_t>("nxNew", size);
      e.AddValueT<int32_t>("nyNew", size);
      e.AddValueT<bool>("FixAllScales", false);
      e.AddValueT<float>("HorizScale", 0.0f);
      e.AddValueT<TypePtr>("SrcMapPtr", TypePtr{map, VarID_map});
      e.AddValueT<TypePtr>("DestMapPtr", TypePtr{map, VarID_map});
    });
  }
  EXPECT_TRUE(group->ResampleThreadProc());
  EXPECT_EQ(map->GetWidth(), 6);
  EXPECT_EQ(StackCount("Resample"), 1);
}

}  // namespace
}  // namespace vorn
