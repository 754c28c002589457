// The heightfield imports through the project's map formats.
#include <gtest/gtest.h>

#include <string>

#include "calc/steps/GenStepsTest.h"
#include "core/settings/SettingsTree.h"
#include "maps/MosaicMap.h"
#include "support/core/MsgsContain.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Brings heightfields into the project from a single file, a mosaic master and a grey image, and
// checks the altitudes, settings and reports that result. The file and image tests share one small
// saved source with known grey values, so each expected altitude can be worked out by hand. The
// image import takes its options from two places: an argument list built for each call and the
// application setting for spanning the grey range. That setting has to be chosen before the import
// runs, as it decides how greys map to altitudes.
class HFImportTest : public GenStepsTest {
 protected:
  // A heightfield file of grey values 10 .. 200 (x * 38 + 10, y ignored).
  std::string GreyFile() {
    CMapWrap m;
    EXPECT_TRUE(m.InitMap(6, 3, MAPTYPE_HF, 3.0f, false));
    Fill(m, [](int x, int) { return float(x * 38 + 10); });
    const std::string path = Dir("import") + "/grey.hfz";
    EXPECT_TRUE(group->SaveMapFile2(&m, path.c_str()));
    return path;
  }
  static void SetSpan(bool span) {
    CSettingsTree* tree = GetSettingsTree();
    ASSERT_NE(tree, nullptr);
    // Held until the function returns, so the change to the shared settings tree is made under the
    // lock.
    CSettingsTree::CLock lock(*tree);
    ASSERT_TRUE(tree->AppVarList.SetValueA("Local.File.Import.Image.SpanGreyscaleRange", span));
  }
  bool ImportImage(const std::string& path, bool doVscale, float minAlt, float maxAlt) {
    CVar argVar;
    EXPECT_TRUE(argVar.Create(VarID_varlist, "args"));
    CVarList* args = argVar.As<CVarList>();
    args->SetValueA("FileName", path);
    // Differs from the scale 3 stored in the source file, so the result shows which of the two was
    // used.
    args->SetValueA("HorizScale", 7.0f);
    args->SetValueA("WrapFlag", false);
    args->SetValueA("DoVscale", doVscale);
    args->SetValueA("MinAlt", minAlt);
    args->SetValueA("MaxAlt", maxAlt);
    return HF_ImportFromImage(*group, args);
  }
};

TEST_F(HFImportTest, FileImportMakesNewProject) {
  const std::string path = GreyFile();
  CReportCapture rep;
  ASSERT_TRUE(HF_ImportFromFile(*group, path.c_str())) << rep.AllErrors();
  EXPECT_TRUE(group->IsProjectInit());
  ASSERT_EQ(HF()->GetWidth(), 6);
  EXPECT_EQ(At(*HF(), 5, 2), 200.0f);
  int32_t nx = 0;
  EXPECT_TRUE(group->GetSetting("HF.nx", nx));
  // Width and scale must reach the project settings from the loaded map: 6 and 3 are the values
  // GreyFile() gave it.
  EXPECT_EQ(nx, 6);
  float scale = 0;
  EXPECT_TRUE(group->GetSetting("HF.HorizScale", scale));
  EXPECT_EQ(scale, 3.0f);
  EXPECT_FALSE(HF()->GetMapFlag(MAPFLAG_IsSaved));
}

TEST_F(HFImportTest, FailedFileImportLeavesNoProject) {
  CReportCapture rep;
  EXPECT_FALSE(HF_ImportFromFile(*group, (Dir("import") + "/missing.hfz").c_str()));
  EXPECT_TRUE(MsgsContain(rep.Errors(), "CMapGroup::HF_ImportFromFile error:\r\n - call to LoadMapFile failed"));
  // The error alone is not enough: a failed load must not leave a half-made project behind.
  EXPECT_FALSE(group->IsProjectInit());
}

// A mosaic of grey tiles (0 .. 100) with the unified scale -50 .. 450: tiles
// of a foreign format take that scale on import, native tiles stay as they
// are.
TEST_F(HFImportTest, MosaicImportRescalesForeignTilesOnly) {
  // Registered with every flag except FFF_NATIVE, which makes hfg the foreign format of the two
  // cases.
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_HF, "hfg", FFF_ALL & ~FFF_NATIVE), nullptr);
  struct SCase {
    const char* ext;
    float lo, hi;
    const char* activeExt;
  };
  for (const SCase& c : {SCase{"hfg", -50.0f, 450.0f, "hfz"}, SCase{"hfz", 0.0f, 100.0f, "hfz"}}) {
    SCOPED_TRACE(c.ext);
    const std::string master = Dir(std::string("mosaic_") + c.ext) + "/grey.mmf";
    {
      // The inner scope ends the life of this map before the import opens the same files.
      CMapWrap m;
      ASSERT_TRUE(m.InitMosaic(40, 24, 16, MAPTYPE_HF, "grey", master.c_str(),
                               GetFormatByExt(nullptr, MAPTYPE_HF, c.ext), 2.0f, false, true));
      // x + y runs from 0 to 39 + 23 = 62 at the far corner, so the values span 0 .. 100.
      Fill(m, [](int x, int y) { return float(x + y) * 100.0f / 62.0f; });
      CMosaicMap* mosaic = nullptr;
      ASSERT_TRUE(m.GetMosaicMap(&mosaic));
      mosaic->SetGlobalMinMax(-50.0f, 450.0f);
      ASSERT_TRUE(m.SaveMosaic(true));
    }
    CReportCapture rep;
    ASSERT_TRUE(HF_ImportFromFile(*group, master.c_str())) << rep.AllErrors();
    CMapWrap* hf = HF();
    ASSERT_TRUE(hf->GetMosaicFlag());
    EXPECT_NEAR(At(*hf, 0, 0), c.lo, 1e-3);
    EXPECT_NEAR(At(*hf, 39, 23), c.hi, 1e-3);
    // The notification is expected only where scaling happens: lo is -50 for the foreign tiles and
    // 0 for the native ones.
    EXPECT_EQ(MsgsContain(rep.Logs(),
                          "CMapGroup::HF_ImportFromFile notification:\r\n - applying mosaic scaling of "
                          "-50.000000m...450.000000m"),
              c.lo != 0.0f);
    // In both cases the map ends up with the hfz format, so after the import a foreign mosaic is
    // no longer tied to its own.
    CFileConfig* active = hf->GetFormat() ? hf->GetFormat()->As<CFileConfig>() : nullptr;
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->FileExt, c.activeExt);
    int32_t nx = 0;
    EXPECT_TRUE(group->GetSetting("HF.nx", nx));
    EXPECT_EQ(nx, 40);
  }
}

TEST_F(HFImportTest, ImageGreyScaleMapping) {
  const std::string path = GreyFile();
  // Grey g lands on g with the full grey range.
  SetSpan(false);
  // The altitude is min + g / 255 * (max - min), so with 0 .. 255 grey 10 gives 10 and grey 200
  // gives 200.
  ASSERT_TRUE(ImportImage(path, true, 0.0f, 255.0f));
  EXPECT_NEAR(At(*HF(), 0, 0), 10.0f, 1e-3);
  EXPECT_NEAR(At(*HF(), 5, 1), 200.0f, 1e-3);
  EXPECT_EQ(HF()->GetHorizScale(), 7.0f);
  // Spanning: darkest 0, brightest 255.
  SetSpan(true);
  // Now the greys present, 10 .. 200, are stretched: (10 - 10) / 190 * 255 = 0 and (200 - 10) /
  // 190 * 255 = 255.
  ASSERT_TRUE(ImportImage(path, true, 0.0f, 255.0f));
  EXPECT_NEAR(At(*HF(), 0, 0), 0.0f, 1e-3);
  EXPECT_NEAR(At(*HF(), 5, 1), 255.0f, 1e-3);
}

TEST_F(HFImportTest, ImageArgumentsAreChecked) {
  CVar argVar;
  ASSERT_TRUE(argVar.Create(VarID_varlist, "args"));
  // Only the file name is given, and no such file is made here; the missing scale must be what
  // gets reported.
  argVar.As<CVarList>()->SetValueA("FileName", std::string("x.png"));
  CReportCapture rep;
  EXPECT_FALSE(HF_ImportFromImage(*group, argVar.As<CVarList>()));
  EXPECT_TRUE(MsgsContain(rep.Errors(), "CMapGroup::HF_ImportFromImage error: error retrieving horiz scale argument"));
}

}  // namespace
}  // namespace vorn
