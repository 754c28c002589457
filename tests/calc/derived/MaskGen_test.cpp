// Mask definitions: the range weight, the variable-tree form and the mask
// file, the registered loader and the start-up read of the Masks folder.
#include "calc/derived/MaskGen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "extensions/registry/Registry.h"
#include "project/resources/ResourceUtil.h"
#include "support/core/ResCapture.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

// The arguments run lower side, upper side, weighting, while the saved form puts Weighting first,
// so don't read a call against the file's key order.
MaskRange Rule(bool minFlag, float min, float minBevel, bool maxFlag, float max, float maxBevel, float weighting) {
  MaskRange r;
  r.MinFlag = minFlag;
  r.Min = min;
  r.MinBevel = minBevel;
  r.MaxFlag = maxFlag;
  r.Max = max;
  r.MaxBevel = maxBevel;
  r.Weighting = weighting;
  return r;
}

TEST(RangeWeightTest, BoundsRampsAndWeighting) {
  // The bevel lies inside the bound: the weight climbs from 0 at 100 to 1 at 150, so 125 gives
  // (125 - 100) / 50 = 0.5.
  const MaskRange low = Rule(true, 100, 50, false, 0, 0, 1.0f);
  // A weighting of 0.5 lifts the bottom of the ramp to 0.5 and leaves the top at 1. At 125 the
  // plain 0.5 becomes 1 - 0.5 * (1 - 0.5) = 0.75.
  const MaskRange lowHalf = Rule(true, 100, 50, false, 0, 0, 0.5f);
  // The upper ramp falls from 1 at 50 to 0 at 100, so its bevel is also measured inward from the
  // bound.
  const MaskRange high = Rule(false, 0, 0, true, 100, 50, 1.0f);
  // The two sides disagree at 60: the upper bound of 50 gives 0, the lower ramp gives 60 / 100 =
  // 0.6.
  const MaskRange overlap = Rule(true, 0, 100, true, 50, 0, 1.0f);
  const struct {
    const MaskRange* rule;
    float x, expected;
  } cases[] = {
      {&low, 99, 0},         {&low, 100, 0},         {&low, 125, 0.5f},    {&low, 150, 1}, {&lowHalf, 99, 0.5f},
      {&lowHalf, 100, 0.5f}, {&lowHalf, 125, 0.75f}, {&lowHalf, 150, 1},   {&high, 50, 1}, {&high, 75, 0.5f},
      {&high, 100, 0},       {&high, 101, 0},        {&overlap, 60, 0.6f},  // the lower side's value replaces the upper's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_FLOAT_EQ(GetRangeWeight(c.rule, c.x), c.expected);
  }
  // With neither side switched on there is no restriction, so even a far-off value keeps the full
  // weight.
  const MaskRange off;
  EXPECT_EQ(GetRangeWeight(&off, -1e9f), 1.0f);
}

class MaskGenTest : public ::testing::Test {
 protected:
  // m_masks is the folder that LoadMasks reads at start-up and that names are made relative to, so
  // the tests write their files there.
  void SetUp() override {
    m_fx = std::make_unique<CResourceFixture>(true);
    ASSERT_TRUE(InstallMaskGen(&m_fx->Resources()));
    m_masks = m_fx->Res() + "/Masks";
  }
  // A definition's file form, changed by edit before it is written.
  template <class Edit>
  std::string WriteFile(const std::string& name, Edit&& edit) {
    // The definition is saved to a variable tree, edit changes the tree, and only then is it
    // written. That order lets a test make files that SaveVar would not produce, such as one with
    // another version or a rule short of a key.
    CMaskGen m;
    m.m_AltRange = Rule(true, 10, 5, true, 900, 50, 0.75f);
    m.m_GradRange.MaxFlag = true;
    CVarList* entry = nullptr;
    // The entry is created inside the list, so the pointer is only borrowed to fill it and nothing
    // here frees it.
    EXPECT_TRUE(m.m_LandTypeParams.CreateData(VarID_varlist, "", &entry));
    entry->AddValueT<std::string>("CliName", "Temperate");
    entry->AddValueT<std::string>("TypeName", "rock");
    entry->AddValueT("Param", 0.5f);
    entry->AddValueT("Flags", uint32_t(4));
    CVar root;
    root.Create(VarID_varlist, "MaskInfo");
    EXPECT_TRUE(m.SaveVar(&root));
    edit(*root.As<CVarList>());
    const std::string path = m_masks + "/" + name;
    EXPECT_TRUE(Vornxml_WriteFile(path, &root));
    // Returning the path lets a test put this call straight inside LoadFile.
    return path;
  }
  std::unique_ptr<CResourceFixture> m_fx;
  std::string m_masks;
};

TEST_F(MaskGenTest, LoadReadsTheFileAndNamesItInTheMasksFolder) {
  // The mixed case shows that the extension test ignores case, while the stored name keeps the
  // file's own spelling.
  const std::string path = WriteFile("rock.Mask.XML", [](CVarList&) {});
  CMaskGen m;
  ASSERT_TRUE(m.LoadFile(path));
  EXPECT_EQ(m.m_Name, "rock.Mask.XML");
  EXPECT_EQ(m.m_AltRange.Max, 900.0f);
  EXPECT_EQ(m.m_AltRange.Weighting, 0.75f);
  EXPECT_TRUE(m.m_GradRange.MaxFlag);
  EXPECT_EQ(m.m_LandTypeParams.GetCount(), 1);
  CResCapture rep;
  // One more dot in the base name is enough for a refusal, although the name still ends in
  // ".mask.xml".
  const std::string other = WriteFile("my.rock.mask.xml", [](CVarList&) {});
  EXPECT_FALSE(m.LoadFile(other));
  EXPECT_TRUE(rep.HasError("CMaskGen::LoadFile error:\r\n - invalid file extension"));
}

TEST_F(MaskGenTest, AnotherVersionChangesNothing) {
  const std::string path = WriteFile("v11.mask.xml", [](CVarList& l) { l.SetValueA("MaskVer", std::string("1.1")); });
  CMaskGen m;
  // The old name and bound act as markers: they would change if the loader assigned anything
  // before it had checked the version.
  m.m_Name = "old";
  m.m_AltRange.Max = 3.0f;
  CResCapture rep;
  EXPECT_FALSE(m.LoadFile(path));
  // The whole list is compared, so an extra message fails the test too. LoadVar reports the cause
  // first and LoadFile then adds its own line.
  EXPECT_EQ(rep.Errors(), Msgs({"CMaskGen::LoadVar error:\r\n - this version of Vorn does not support v1.1 masks",
                                "CMaskGen::LoadFile error:\r\n - call to LoadVar failed"}));
  EXPECT_EQ(m.m_Name, "old");
  EXPECT_EQ(m.m_AltRange.Max, 3.0f);
}

TEST_F(MaskGenTest, MissingRuleKeepsTheOldOneAndATruncatedRuleStopsAfterItsSixItems) {
  CMaskGen m;
  // The value 42 differs from the 10 that WriteFile stores, so it can only survive if the absent
  // rule is left alone.
  m.m_AltRange.Min = 42.0f;
  ASSERT_TRUE(m.LoadFile(WriteFile("noalt.mask.xml", [](CVarList& l) { l.DeleteItemA("AltRange"); })));
  EXPECT_EQ(m.m_AltRange.Min, 42.0f);
  EXPECT_TRUE(m.m_GradRange.MaxFlag);

  CMaskGen t;
  CResCapture rep;
  // MaxBevel is the last of a rule's seven keys, so the six before it have been stored when the
  // read fails. Unlike a wrong version, this failure returns false with the definition partly
  // changed.
  EXPECT_FALSE(t.LoadFile(
      WriteFile("cut.mask.xml", [](CVarList& l) { l.FindData<CVarList>("AltRange")->DeleteItemA("MaxBevel"); })));
  EXPECT_TRUE(rep.HasError("CMaskGen::LoadVar error:\r\n - cannot load alt range"));
  EXPECT_EQ(t.m_AltRange.Weighting, 0.75f);
  EXPECT_TRUE(t.m_AltRange.MinFlag);
  EXPECT_EQ(t.m_AltRange.Min, 10.0f);
  EXPECT_EQ(t.m_AltRange.MinBevel, 5.0f);
  EXPECT_TRUE(t.m_AltRange.MaxFlag);
  EXPECT_EQ(t.m_AltRange.Max, 900.0f);
  // The written rule had 50 here, so 0 shows that the missing key left the field as it was.
  EXPECT_EQ(t.m_AltRange.MaxBevel, 0.0f);
}

TEST_F(MaskGenTest, SaveAsInASubfolderAndRoundTripByteForByte) {
  CMaskGen m;
  ASSERT_TRUE(m.LoadFile(WriteFile("src.mask.xml", [](CVarList&) {})));
  ASSERT_TRUE(m.SaveFileAs(m_masks + "/Sub/Rock.mask.xml"));
  // The name is the path below the Masks folder, subfolder included, with a forward slash.
  EXPECT_EQ(m.m_Name, "Sub/Rock.mask.xml");
  std::string first, second;
  // The bytes must be read before back saves, because SaveFile writes to the same path.
  ASSERT_TRUE(ResReadFile(m_masks + "/Sub/Rock.mask.xml", first));
  CMaskGen back;
  ASSERT_TRUE(back.LoadFile(m_masks + "/Sub/Rock.mask.xml"));
  // SaveFile takes no path: the name set by LoadFile leads it back to the file in the subfolder.
  ASSERT_TRUE(back.SaveFile());
  ASSERT_TRUE(ResReadFile(m_masks + "/Sub/Rock.mask.xml", second));
  EXPECT_EQ(first, second);

  // The items in their order.
  CVar root;
  root.Create(VarID_varlist, "MaskInfo");
  ASSERT_TRUE(back.SaveVar(&root));
  const CVarList* l = root.As<CVarList>();
  const char* items[] = {"MaskVer", "AltRange", "GradRange", "WtableRange", "SalinRange", "LandTypeParams"};
  // The count is asserted first, so that a short list stops the test before At(i) goes past its
  // end.
  ASSERT_EQ(l->GetCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(l->At(i)->GetName(), items[i]);
  // Weighting leads and MaxBevel closes the rule, which is the order the truncated-rule test
  // depends on.
  const char* keys[] = {"Weighting", "MinFlag", "Min", "MinBevel", "MaxFlag", "Max", "MaxBevel"};
  const CVarList* alt = l->FindData<CVarList>("AltRange");
  ASSERT_EQ(alt->GetCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(alt->At(i)->GetName(), keys[i]);

  // Outside the Masks folder the full path stays the name.
  const std::string outside = m_fx->Root() + "/elsewhere/x.mask.xml";
  ASSERT_TRUE(m.SaveFileAs(outside));
  EXPECT_EQ(m.m_Name, outside);
}

TEST_F(MaskGenTest, RegisteredLoaderChecksItsMask) {
  ASSERT_TRUE(RegisterMaskGenFunctions("classes.maskgen."));
  CVar str, mask, rval;
  str.Create(VarID_string, "s");
  ASSERT_TRUE(mask.Create(VarID_MaskGen, "m"));
  rval.Create(VarID_bool, "r");
  // Starting from true tells a result that was never written from one set to false.
  const bool before = true;
  rval.SetValue(&before);
  // Two outcomes are kept apart: the return value says whether the function accepted its
  // arguments, and rval holds what the load itself returned.
  auto call = [&](CVar* target, const std::string& file) {
    CVar args;
    args.Create(VarID_varlist, "Args");
    // An hvar item carries a pointer to a variable, so the address of that pointer is passed and
    // the target has to outlive the call.
    args.As<CVarList>()->AddValue(VarID_hvar, "hMaskGen", &target);
    args.As<CVarList>()->AddValueT("FileName", file);
    return CQevRegistry::CallByName("classes.maskgen.LoadFile", &args, &rval);
  };
  CResCapture rep;
  EXPECT_FALSE(call(&str, "x.mask.xml"));
  EXPECT_TRUE(rep.HasError(
      "qevfunc_classes_MaskGen_LoadFile error:\r\n - cannot get mask generator (type string/11 encountered)"));
  bool result = false;
  ASSERT_TRUE(rval.GetValue(&result));
  EXPECT_TRUE(result);  // untouched
  // A missing file is not a failed call: the call returns true and the false arrives in rval.
  EXPECT_TRUE(call(&mask, m_masks + "/missing.mask.xml"));
  ASSERT_TRUE(rval.GetValue(&result));
  EXPECT_FALSE(result);
  EXPECT_TRUE(call(&mask, WriteFile("ok.mask.xml", [](CVarList&) {})));
  ASSERT_TRUE(rval.GetValue(&result));
  EXPECT_TRUE(result);
  EXPECT_EQ(mask.As<CMaskGen>()->m_Name, "ok.mask.xml");
}

TEST_F(MaskGenTest, StartUpReadsTheMasksFolderAndSkipsBadFiles) {
  WriteFile("good.mask.xml", [](CVarList&) {});
  WriteFile("bad.mask.xml", [](CVarList& l) { l.SetValueA("MaskVer", std::string("2.0")); });
  CResCapture rep;
  // One bad file does not make the start-up read fail; it is left out and the result stays true.
  EXPECT_TRUE(m_fx->Resources().LoadMasks());
  const CVarList* masks = m_fx->Settings().AppVarList.FindData<CVarList>("Masks");
  ASSERT_NE(masks, nullptr);
  // The count has to be asserted before At(0) is used, and it also proves that the version 2.0
  // file left no empty entry behind.
  ASSERT_EQ(masks->GetCount(), 1);
  const CMaskGen* m = masks->At(0)->As<CMaskGen>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->m_Name, "good.mask.xml");
}

}  // namespace
}  // namespace vorn
