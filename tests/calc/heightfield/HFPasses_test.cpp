// The design-map feature passes: peaks, mountains, plateaux, terraces,
// volcanoes and file overlays; their tables, busy flags, refusals and the
// file overlays' loading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "calc/heightfield/HFFeatureFunctions.h"
#include "calc/heightfield/HFFeatureTest.h"
#include "calc/heightfield/HFFileOverlay.h"
#include "calc/heightfield/HFPassOps.h"
#include "calc/heightfield/HFPeakPass.h"
#include "calc/heightfield/HFPlateauTerrace.h"
#include "calc/heightfield/HFVolcano.h"
#include "core/FileSelector.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Tests the passes that read a design map and shape the heightfield under it. Helpers build a
// small design map, often with a single feature pixel; a test then runs a pass and checks the
// changed pixels, the grid cells read with Cell, the reports and the busy flags of both maps. The
// table functions are tested alone, so a wrong radius shows up apart from the terrain. File
// overlays get their own fixture, which writes a map file and adds definitions to the settings;
// setup points the resources path at a test folder for this.
class PassTest : public HFFeatureTest {
 protected:
  void SetUp() override {
    HFFeatureTest::SetUp();
    resources = Dir("res");
    Dir("res/Overlays");
    ASSERT_TRUE(GetSettingsTree()->SetAppValueT<std::string>("Paths.Vorn.Resources", resources));
  }
  static float Hills(int x, int y) { return 100.0f * std::sin(0.2f * float(x)) * std::cos(0.15f * float(y)); }
  // A design map with one feature pixel at (1, 1).
  static void InitFeatureDM(CMapWrap& dm, int side, uint8_t type, uint8_t param = 0) {
    InitDM(dm, side, side, [&](int x, int y, DMpxl& p) {
      if (x == 1 && y == 1) {
        p.SpecialType = type;
        p.SpecialParam = param;
      }
    });
  }
  // The length of a governs the loop, so b must be at least as long.
  static int CountDiffer(const std::vector<float>& a, const std::vector<float>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }
  std::string resources;
};

using PassFn = bool (*)(CMapWrap*, CMapWrap*);

// ---- Tables ----

TEST_F(PassTest, PeakTableRadii) {
  // The radii climb in steps of k = 5 from 12 and stop at 62, because 67 would exceed maxR = 64.
  EXPECT_EQ(PeakTableFor(64).Radii(), std::vector<int>({12, 17, 22, 27, 32, 37, 42, 47, 52, 57, 62}));
  EXPECT_EQ(PeakTableFor(1).Radii(), std::vector<int>({4, 5}));
  const SPeakTable t = PeakTableFor(64);
  EXPECT_EQ(t.k, 5);
  EXPECT_EQ(t.maxR, 64);
}

TEST_F(PassTest, TerraceCountsAndRadii) {
  struct Case {
    int cliffs, s, count, radius;
  } cases[] = {{1, 64, 0, 1}, {255, 64, 15, 95}, {255, 1, 15, 1}, {0, 64, 0, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cliffs);
    const STerraces t = TerracesFor(c.cliffs, c.s);
    EXPECT_EQ(t.count, c.count);
    // Without terraces the radius has no meaning, so the radius listed in the rows with a count of
    // 0 is not compared.
    if (c.count > 0) {
      EXPECT_EQ(t.radius, c.radius);
    }
  }
}

TEST_F(PassTest, VolcanoConesOfBothKinds) {
  struct Case {
    // In both rows the first cone has the base radius and the wall is twice the given depth, as in
    // 2 * -75 = -150.
    int B, R, C;
    float H, D;
    std::vector<int> radii;
    float wall;
  } cases[] = {{60, 8, 4, 300.0f, -75.0f, {60, 52, 44, 36, 28, 23}, -150.0f},
               {120, 12, 6, 400.0f, -150.0f, {120, 103, 87, 71, 55, 44}, -300.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.B);
    const SVolcanoShape v = VolcanoShapeFor(c.B, c.R, c.H, c.C, c.D);
    EXPECT_EQ(std::vector<int>(std::begin(v.coneRadius), std::end(v.coneRadius)), c.radii);
    EXPECT_FLOAT_EQ(v.wall, c.wall);
    // The stack stands H high at the rim.
    double atRim = 0.0;
    // A straight cone of radius r has the share 1 - R/r of its height left at distance R. For R =
    // 8 that is 1 - 8/60 = 0.87 of the widest cone and 1 - 8/23 = 0.65 of the narrowest; the six
    // shares must add up to H.
    for (int i = 0; i < 6; ++i) atRim += v.coneHeight[i] * (1.0 - double(c.R) / v.coneRadius[i]);
    EXPECT_NEAR(atRim, c.H, 1e-3 * c.H);
  }
}

// ---- Peak pass ----

TEST_F(PassTest, PeakBytesBelowThreeChangeNothing) {
  CMapWrap hf, dm;
  InitHF(hf, 32, 32, Hills, false, 10.0f);
  // The remainder by 3 spreads the bytes 0, 1 and 2 over the map, the values too low to produce a
  // peak.
  InitDM(dm, 8, 8, [](int x, int y, DMpxl& p) { p.Peak = uint8_t((x + y) % 3); });
  const std::vector<float> before = Pixels(hf);
  ASSERT_TRUE(calc_HF_PeakPass(&hf, &dm));
  EXPECT_EQ(Pixels(hf), before);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Cell(x, y), 0);
  EXPECT_FALSE(hf.GetBusyFlag());
  EXPECT_FALSE(dm.GetBusyFlag());
}

TEST_F(PassTest, PeaksRoughenTheTerrainAndMarkTheGrid) {
  CMapWrap hf, dm;
  InitHF(hf, 64, 64, Hills, false, 10.0f);
  // One design pixel covers 64 / 8 = 8 heightfield pixels, so the four left columns cover x 0 to
  // 31.
  InitDM(dm, 8, 8, [](int x, int, DMpxl& p) { p.Peak = x < 4 ? 255 : 0; });
  const std::vector<float> before = Pixels(hf);
  ASSERT_TRUE(calc_HF_PeakPass(&hf, &dm));
  const std::vector<float> after = Pixels(hf);
  // Peaks of the left half (cells up to column 31) reach maxR = 8 further.
  int left = 0, right = 0;
  // The split at column 40 lies just past the reach of 31 + 8 = 39, so any change counted on the
  // right is a peak that went too far.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) (x <= 40 ? left : right) += before[size_t(y * 64 + x)] != after[size_t(y * 64 + x)];
  EXPECT_GT(left, 200);
  EXPECT_EQ(right, 0);
  // The grid is marked where the design map asked for peaks and stays 0 where it did not.
  EXPECT_EQ(Cell(0, 0), 30);
  EXPECT_EQ(Cell(7, 7), 0);
}

// ---- Passes without work ----

// No pixel of the pass's kind: true at once, no busy flag taken (a busy
// heightfield does not stop it) and nothing changed.
TEST_F(PassTest, NoFeaturePixelReturnsTrueWithoutBusyFlags) {
  // The peak and terrace passes are not listed: they work from the Peak and Cliffs bytes and have
  // no special type to search for.
  const PassFn passes[] = {&calc_HF_MountainPass, &calc_HF_PlateauPass, &calc_HF_VolcanoPass, &calc_HF_FileOverlayPass};
  for (PassFn pass : passes) {
    CMapWrap hf, dm;
    InitHF(hf, 32, 32, Hills);
    // A sea seed is a special pixel too, but none of these four passes handles it, so the search
    // must compare the type and not just test for nonzero.
    InitFeatureDM(dm, 8, DM_SPECIAL_SEASEED);
    const std::vector<float> before = Pixels(hf);
    // Taking the flag beforehand makes the early return visible: a pass that tried to take it
    // would fail with a report.
    ASSERT_TRUE(hf.SetBusyFlag(true));
    CReportCapture rep;
    EXPECT_TRUE(pass(&hf, &dm));
    EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
    EXPECT_TRUE(hf.GetBusyFlag());
    EXPECT_FALSE(dm.GetBusyFlag());
    hf.SetBusyFlag(false);
    EXPECT_EQ(Pixels(hf), before);
  }
}

// A busy heightfield fails the pass; the design map's flag is cleared
// again and its data kept.
TEST_F(PassTest, ABusyHeightfieldFailsThePass) {
  struct Case {
    PassFn pass;
    // The peak and terrace passes reach the busy check without a feature pixel, hence type 0. The
    // others need one of their own kind, or they would return true before looking at the flag.
    uint8_t type;
    const char* message;
  } cases[] = {
      {&calc_HF_PeakPass, 0, "calc_HF_PeakPass error\r\n - Heightfield is busy"},
      {&calc_HF_MountainPass, DM_SPECIAL_MOUNTAIN, "calc_HF_MountainPass error\r\n - Heightfield is busy"},
      {&calc_HF_PlateauPass, DM_SPECIAL_PLATEAU, "calc_HF_PlateauPass error\r\n - Heightfield is busy"},
      {&calc_HF_TerracePass, 0, "calc_HF_TerracePass error\r\n - Heightfield is busy"},
      {&calc_HF_VolcanoPass, DM_SPECIAL_VOLCANO, "calc_HF_VolcanoPass error\r\n - Heightfield is busy"},
      {&calc_HF_FileOverlayPass, DM_SPECIAL_OVERLAY, "calc_HF_FileOverlayPass error\r\n - Heightfield is busy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CMapWrap hf, dm;
    InitHF(hf, 32, 32, Hills);
    InitFeatureDM(dm, 8, c.type);
    ASSERT_TRUE(hf.SetBusyFlag(true));
    CReportCapture rep;
    EXPECT_FALSE(c.pass(&hf, &dm));
    EXPECT_EQ(rep.Errors(), Msgs({c.message}));
    // The flag belongs to the caller, who set it, so a failing pass must not clear it.
    EXPECT_TRUE(hf.GetBusyFlag());
    EXPECT_FALSE(dm.GetBusyFlag());
    EXPECT_EQ(dm.GetWidth(), 8);
  }
}

// A design map wider than the heightfield is refused (s would be 0).
TEST_F(PassTest, ADesignMapWiderThanTheHeightfieldIsRefused) {
  struct Case {
    PassFn pass;
    uint8_t type;
    const char* name;
  } cases[] = {{&calc_HF_PeakPass, 0, "calc_HF_PeakPass"},
               {&calc_HF_MountainPass, DM_SPECIAL_MOUNTAIN, "calc_HF_MountainPass"},
               {&calc_HF_TerracePass, 0, "calc_HF_TerracePass"},
               {&calc_HF_VolcanoPass, DM_SPECIAL_VOLCANO, "calc_HF_VolcanoPass"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMapWrap hf, dm;
    // The scale s is the whole number of heightfield pixels per design pixel; 4 / 8 gives 0, which
    // leaves a cell no extent.
    InitHF(hf, 4, 4, Hills);
    InitFeatureDM(dm, 8, c.type);
    CReportCapture rep;
    EXPECT_FALSE(c.pass(&hf, &dm));
    EXPECT_EQ(rep.Errors(), Msgs({std::string(c.name) + " error\r\n - the design map is wider than the heightfield"}));
    // Neither flag may be left set on this way out, or later calculations would find the maps
    // busy.
    EXPECT_FALSE(hf.GetBusyFlag());
    EXPECT_FALSE(dm.GetBusyFlag());
  }
}

// ---- Terraces ----

TEST_F(PassTest, FlatTerrainGetsNoTerraceButIsMarkedModified) {
  CMapWrap hf, dm;
  InitHF(hf, 64, 64, [](int, int) { return 50.0f; });
  InitDM(dm, 4, 4, [](int, int, DMpxl& p) { p.Cliffs = 255; });
  // The flag is cleared here so that finding it set afterwards is the work of the pass, even
  // though no height changes.
  hf.SetMapFlag(MAPFLAG_IsModified, false);
  ASSERT_TRUE(calc_HF_TerracePass(&hf, &dm));
  for (float v : Pixels(hf)) ASSERT_EQ(v, 50.0f);
  EXPECT_TRUE(hf.GetMapFlag(MAPFLAG_IsModified));
  // The cell is marked because of its cliff byte, whether or not the flat terrain received a
  // terrace.
  EXPECT_EQ(Cell(0, 0), 110);
  EXPECT_FALSE(hf.GetBusyFlag());
}

TEST_F(PassTest, CliffsTerraceSlopes) {
  CMapWrap hf, dm;
  InitHF(hf, 64, 64, [](int x, int y) { return 20.0f * float(x + y); });
  InitDM(dm, 4, 4, [](int, int, DMpxl& p) { p.Cliffs = 255; });
  const std::vector<float> before = Pixels(hf);
  ASSERT_TRUE(calc_HF_TerracePass(&hf, &dm));
  EXPECT_GT(CountDiffer(before, Pixels(hf)), 100);
}

// Pixels at exactly MidAlt +- Band/2, and outside the band or the disc,
// stay as they are.
TEST_F(PassTest, TerraceOverlayKeepsTheBandEdges) {
  CMapWrap hf;
  // The ramp rises 5 per column, so the band 100 +- 30 has its edges exactly on columns 14 (70)
  // and 26 (130). Only columns 15 to 25 within the disc may change.
  InitHF(hf, 41, 41, [](int x, int) { return float(x) * 5.0f; });  // 0 .. 200
  const std::vector<float> before = Pixels(hf);
  ASSERT_TRUE(calc_HF_TerraceOverlay(&hf, 20, 20, 15, 100.0f, 60.0f, 0.35f, 0.5f));
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) {
      const float v = before[size_t(y * 41 + x)];
      const float dx = float(x - 20), dy = float(y - 20);
      // Both band edges and the rim of the disc count as outside, hence the inclusive comparisons.
      if (v <= 70.0f || v >= 130.0f || std::sqrt(dx * dx + dy * dy) >= 15.0f) {
        EXPECT_EQ(At(hf, x, y), v) << x << "," << y;
      }
    }
  EXPECT_GT(CountDiffer(before, Pixels(hf)), 50);
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_TerraceOverlay(&hf, 20, 20, 1, 100.0f, 60.0f, 0.35f, 0.5f));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_TerraceOverlay error\n - radius too small"}));
}

TEST_F(PassTest, TerracePassNoDMOnABusyMapIsSilent) {
  CMapWrap hf;
  InitHF(hf, 32, 32, [](int x, int y) { return 10.0f * float(x * y); });
  ASSERT_TRUE(hf.SetBusyFlag(true));
  const std::vector<float> before = Pixels(hf);
  CReportCapture rep;
  // This variant fails without a message on a busy heightfield, unlike calc_HF_TerracePass, and
  // leaves the caller's flag set.
  EXPECT_FALSE(calc_HF_TerracePassNoDM(&hf, 0.2f, 10));
  EXPECT_TRUE(rep.Errors().empty());
  EXPECT_TRUE(hf.GetBusyFlag());
  EXPECT_EQ(Pixels(hf), before);
  hf.SetBusyFlag(false);
  EXPECT_TRUE(calc_HF_TerracePassNoDM(&hf, 0.2f, 10));
  EXPECT_FALSE(hf.GetBusyFlag());
  // A rejected S must not leave the busy flag set; the check two lines below covers that.
  EXPECT_FALSE(calc_HF_TerracePassNoDM(&hf, 0.0f, 10));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_TerracePassNoDM error\n - S must exceed 0"}));
  EXPECT_FALSE(hf.GetBusyFlag());
}

// ---- Plateaux ----

TEST_F(PassTest, PlateauOverlaySizeLimit) {
  CMapWrap map;
  {
    CReportCapture rep;
    // The size is an exponent of two: 9 gives a side of 512, and 10 is already refused.
    EXPECT_FALSE(calc_HF_CalcPlateauOverlay(&map, 10, 0.3f, 0.5f));
    EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_CalcPlateauOverlay error:\r\n - size too large"}));
  }
  CReportCapture rep;
  const bool made = calc_HF_CalcPlateauOverlay(&map, 9, 0.3f, 0.5f);
  // Checked before the result, so a failure because of the size limit can be told from any other
  // failure.
  EXPECT_EQ(rep.AllErrors().find("size too large"), std::string::npos);
  ASSERT_TRUE(made);
  EXPECT_EQ(map.GetWidth(), 512);
  float mn = 0.0f, mx = 0.0f;
  ASSERT_TRUE(map.GetMinMaxAlt(mn, mx));
  EXPECT_FLOAT_EQ(mn, -100.0f);
  EXPECT_FLOAT_EQ(mx, 1.0f);
}

// ---- Volcanoes ----

TEST_F(PassTest, VolcanoOverlayRefusesRadiiOutOfOrder) {
  CMapWrap hf;
  InitHF(hf, 64, 64, Hills);
  const std::vector<float> before = Pixels(hf);
  struct Case {
    // The order is strict: the rows have base equal to rim, base below rim, rim equal to core and
    // rim below core.
    int B, R, C;
  } cases[] = {{8, 8, 4}, {6, 8, 4}, {60, 4, 4}, {60, 4, 6}};
  for (const Case& c : cases) {
    CReportCapture rep;
    EXPECT_FALSE(calc_HF_VolcanoOverlay(&hf, 32, 32, c.B, c.R, 300.0f, c.C, -75.0f));
    ASSERT_EQ(rep.Errors().size(), 1u);
    // A search pinned to position 0 makes this a prefix test; the rest of the message holds the
    // numbers given.
    EXPECT_EQ(rep.Errors()[0].rfind("calc_HF_VolcanoOverlay error:\r\n - the radii must satisfy", 0), 0u);
  }
  // After four refusals the terrain must be as it was, so the radii are checked before anything is
  // stamped.
  EXPECT_EQ(Pixels(hf), before);
  CReportCapture rep;
  EXPECT_FALSE(calc_HF_VolcanoOverlay(nullptr, 0, 0, 60, 8, 300.0f, 4, -75.0f));
  CMapWrap none;
  EXPECT_FALSE(calc_HF_VolcanoOverlay(&none, 0, 0, 60, 8, 300.0f, 4, -75.0f));
  EXPECT_EQ(rep.Errors(), Msgs({"calc_HF_VolcanoOverlay error:\r\n - handle to heightfield is NULL",
                                "calc_HF_VolcanoOverlay error:\r\n - heightfield isn't initialised"}));
}

// The wrapper reads its list in the registered order (CoreRadius before
// RimHeight) and passes RimHeight first.
TEST_F(PassTest, VolcanoOverlayWrapperReadsTheRegisteredOrder) {
  ASSERT_TRUE(RegisterHFFeatureFunctions());
  CMapWrap hf;
  InitHF(hf, 64, 64, Hills);
  CReportCapture rep;
  {
    CWrapperCall call;
    // The core radius of 9 exceeds the rim radius of 8 on purpose. The message then quotes the
    // radii as the calculation received them, and "60, 8, 9" proves that none was swapped with a
    // height.
    call.Map(&hf).Value<int32_t>(32).Value<int32_t>(32).Value<int32_t>(60).Value<int32_t>(8).Value<int32_t>(9);
    call.Value<float>(300.0f).Value<float>(-75.0f);
    ASSERT_TRUE(CQevRegistry::CallByName("calc.HF.VolcanoOverlay", call.Args(), call.Rval()));
    EXPECT_FALSE(call.Result());
  }
  {
    CWrapperCall call;
    // The list ends after the rim radius, so CoreRad is the first argument that cannot be read.
    call.Map(&hf).Value<int32_t>(32).Value<int32_t>(32).Value<int32_t>(60).Value<int32_t>(8);
    EXPECT_FALSE(qevfunc_calc_HF_VolcanoOverlay(call.Rval(), call.Args()));
  }
  EXPECT_EQ(rep.Errors(),
            Msgs({"calc_HF_VolcanoOverlay error:\r\n - the radii must satisfy BaseRadius > RimRadius > CoreRadius (60, "
                  "8, 9 given)",
                  "qevfunc_calc_HF_VolcanoOverlay error:\r\n - cannot retrieve CoreRad input"}));
}

// ---- File overlays ----

class FileOverlayTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    CMapWrap ov;
    // The file holds 25 pixels of height 2, so one whole stamp on flat ground adds 50 to the sum
    // of the heights.
    InitHF(ov, 5, 5, [](int, int) { return 2.0f; });
    ASSERT_TRUE(CTestFormatProvider::WriteMapFile(resources + "/Overlays/bump.hfz", ov));
  }
  // Appends a definition to "Overlays".
  void AddDef(const char* name, const std::string& file, bool resize = false) {
    CVarList* overlays = GetSettingsTree()->GetList("Overlays", true);
    ASSERT_NE(overlays, nullptr);
    // The settings tree stays locked while the definition is built, up to the return.
    CSettingsTree::CLock lock(*GetSettingsTree());
    CVarList* def = nullptr;
    ASSERT_TRUE(overlays->GetOrCreateDataEx(VarID_varlist, name, &def));
    CFileSelector* fs = nullptr;
    ASSERT_TRUE(def->GetOrCreateDataEx(VarID_filesel, "FileName", &fs));
    fs->FileName = file;
    if (resize) {
      // Asks for a resize but gives no size, so the pass has to fall back on its default.
      ASSERT_TRUE(def->AddValueT<bool>("Resize.DoResize", true));
    }
  }
  // Adds up both load entry points, so the count does not depend on which of them the loader used.
  int Loads() const { return fmt.CallCount(EExtFileEntry::LoadMapFile2) + fmt.CallCount(EExtFileEntry::LoadMapFile); }
};

TEST_F(FileOverlayTest, AnIndexBeyondTheListChangesNothing) {
  AddDef("Bump", "bump.hfz");
  CMapWrap hf, dm;
  InitHF(hf, 64, 64, Hills);
  // The list has one definition, index 0, while the pixel asks for index 3. The pass skips the
  // stamp and still succeeds.
  InitFeatureDM(dm, 4, DM_SPECIAL_OVERLAY, 3);
  const std::vector<float> before = Pixels(hf);
  EXPECT_TRUE(calc_HF_FileOverlayPass(&hf, &dm));
  EXPECT_EQ(Pixels(hf), before);
  EXPECT_EQ(Loads(), 0);
  // The cell is marked even though nothing was stamped there.
  EXPECT_EQ(Cell(1, 1), 240);
  // -1 means not found: the pass leaves no temporary overlay list behind.
  EXPECT_EQ(group->GetGroupVarList()->FindItemA("Temp.Overlays"), -1);
}

TEST_F(FileOverlayTest, OneFileLoadedOnceStampedTwiceFromTheOverlaysFolder) {
  AddDef("Bump", "bump.hfz");
  CMapWrap hf, dm;
  InitHF(hf, 64, 64, [](int, int) { return 0.0f; });
  InitDM(dm, 4, 4, [](int x, int y, DMpxl& p) {
    // Two pixels ask for the same definition, so the second stamp has to reuse the map loaded for
    // the first.
    if (y == 1 && (x == 0 || x == 2)) p.SpecialType = DM_SPECIAL_OVERLAY;
  });
  ASSERT_TRUE(calc_HF_FileOverlayPass(&hf, &dm));
  EXPECT_EQ(Loads(), 1);
  const auto calls = fmt.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().fileName, resources + "/Overlays/bump.hfz");
  double sum = 0.0;
  for (float v : Pixels(hf)) sum += v;
  // Two stamps of 25 pixels at height 2 make 100. The exact sum also shows that neither stamp was
  // cut at the border.
  EXPECT_DOUBLE_EQ(sum, 2.0 * 25.0 * 2.0);
  EXPECT_FALSE(hf.GetBusyFlag());
  EXPECT_EQ(group->GetGroupVarList()->FindItemA("Temp.Overlays"), -1);
}

TEST_F(FileOverlayTest, AnAbsolutePathIsTakenAsItIs) {
  const std::string elsewhere = Dir("elsewhere") + "/bump.hfz";
  CMapWrap ov;
  // A 3 x 3 map outside the resources folder; joining its path to the Overlays folder would not
  // find it.
  InitHF(ov, 3, 3, [](int, int) { return 1.0f; });
  ASSERT_TRUE(CTestFormatProvider::WriteMapFile(elsewhere, ov));
  AddDef("Far", elsewhere);
  CMapWrap hf, dm;
  InitHF(hf, 64, 64, [](int, int) { return 0.0f; });
  InitFeatureDM(dm, 4, DM_SPECIAL_OVERLAY, 0);
  ASSERT_TRUE(calc_HF_FileOverlayPass(&hf, &dm));
  ASSERT_FALSE(fmt.Calls().empty());
  EXPECT_EQ(fmt.Calls().front().fileName, elsewhere);
}

TEST_F(FileOverlayTest, ResizeWithoutASizeGives512) {
  AddDef("Big", "bump.hfz", true);
  CMapWrap hf, dm;
  InitHF(hf, 1024, 1024, [](int, int) { return 0.0f; });
  // A single design pixel spans the whole 1024 x 1024 heightfield, which leaves room for a 512 x
  // 512 stamp without any of it being cut off.
  InitDM(dm, 1, 1, [](int, int, DMpxl& p) { p.SpecialType = DM_SPECIAL_OVERLAY; });
  ASSERT_TRUE(calc_HF_FileOverlayPass(&hf, &dm));
  int changed = 0;
  for (float v : Pixels(hf)) changed += v != 0.0f;
  // The file is 5 x 5 and constant, so after the resize each overlay pixel is nonzero and the
  // count gives its area.
  EXPECT_EQ(changed, 512 * 512);
}

TEST_F(FileOverlayTest, AMissingFileFailsThePassAndKeepsWhatWasStamped) {
  AddDef("Bump", "bump.hfz");
  AddDef("Gone", "missing.hfz");
  CMapWrap hf, dm;
  InitHF(hf, 64, 64, [](int, int) { return 0.0f; });
  InitDM(dm, 4, 4, [](int x, int y, DMpxl& p) {
    if (y == 1) {
      p.SpecialType = DM_SPECIAL_OVERLAY;
      // The first pixel of the row uses the good file and the next ones the missing file, so the
      // failure comes after one stamp is already on the terrain.
      p.SpecialParam = x == 0 ? 0 : 1;
    }
  });
  EXPECT_FALSE(calc_HF_FileOverlayPass(&hf, &dm));
  double sum = 0.0;
  for (float v : Pixels(hf)) sum += v;
  EXPECT_DOUBLE_EQ(sum, 2.0 * 25.0);  // the first stamp stays
  // Failing halfway has to clean up like success does: both busy flags are released and the
  // temporary list is removed.
  EXPECT_FALSE(hf.GetBusyFlag());
  EXPECT_FALSE(dm.GetBusyFlag());
  EXPECT_EQ(group->GetGroupVarList()->FindItemA("Temp.Overlays"), -1);
}

}  // namespace
}  // namespace vorn
