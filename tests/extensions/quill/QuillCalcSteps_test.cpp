// The Calc built-ins of the generation steps, run in real programs.
#include <gtest/gtest.h>

#include "calc/steps/GenSteps.h"
#include "extensions/quill/QuillFixture.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"

namespace vorn {
namespace {

// Runs generation and map built-ins through the script engine, with programs built in code rather
// than parsed from text. A case has a title, a step that builds program P and executes it, the
// expected outcome, the error texts in order and, where needed, a check of what the run left
// behind. NewProgram gives the main block, Call appends a statement to it and Nest puts a call in
// place of an argument. Maps are reached by name and outlive the lambda that made them, so a later
// lambda can look them up again.
TEST_F(QuillTest, CalcStepBuiltIns) {
  RunCases(
      {
          {"Project.proj_ImportHF of an unreadable file: result false, the program goes on",
           [](QuillTest& t) {
             CQuillBlock* main = t.NewProgram();
             // The import fails and reports it, yet the call as a whole counts as done, so
             // proj_Init below still runs. The check afterwards that the project is initialised is
             // the proof.
             t.Set<std::string>(t.Call(main, "Project.proj_ImportHF"), "FileName", "/nonexistent/a.hfz");
             t.Call(main, "Project.proj_Init");
             return t.engine.ExecuteProgram("P", false);
           },
           true,
           {"CMapGroup::HF_ImportFromFile error:\r\n - call to LoadMapFile failed"},
           [](QuillTest& t) { EXPECT_TRUE(t.group->IsProjectInit()); }},
          {"Calc.calc_HF_ClipRange with a pair of another type",
           [](QuillTest& t) {
             CQuillFunc* call = t.Call(t.NewProgram(), "Calc.calc_HF_ClipRange");
             int value = 0;
             // The address of a local is good enough here, because the program runs before this
             // lambda returns.
             t.Set(call, "pMap", TypePtr{&value, VarID_int});
             return t.engine.ExecuteProgram("P", false);
           },
           false,
           {"qfunc_calc_HF_ClipRange error: invalid pMap type"}},
          {"Calc.calc_HF_ClipRange with a null map",
           [](QuillTest& t) {
             CQuillFunc* call = t.Call(t.NewProgram(), "Calc.calc_HF_ClipRange");
             // The type is the right one, so this gets past the type check and reaches the
             // separate check for a null pointer.
             t.Set(call, "pMap", TypePtr{nullptr, VarID_map});
             return t.engine.ExecuteProgram("P", false);
           },
           false,
           {"qfunc_calc_HF_ClipRange error: NULL pMap"}},
          {"Calc.calc_HF_ClipRange clips the project heightfield",
           [](QuillTest& t) {
             CMapWrap* hf = nullptr;
             EXPECT_TRUE(GetOrCreateMap("HF", &hf));
             EXPECT_TRUE(hf->InitMap(4, 4, MAPTYPE_HF, 1.0f, false));
             const float v = 50.0f;
             // One pixel is raised to 50. With ClipAlt and SetAlt both 10 and ClipMode 1 it has to
             // come out as 10.
             hf->SetPixel(1, 1, &v);
             CQuillFunc* call = t.Call(t.NewProgram(), "Calc.calc_HF_ClipRange");
             // Argument 0 is pMap. The nested call is evaluated first and yields the typed map
             // pointer, so the map is looked up by name at run time.
             t.Set<std::string>(t.Nest(call, 0, "Project.proj_GetMap_TP"), "MapName", "HF");
             t.Set(call, "ClipAlt", 10.0f);
             t.Set(call, "SetAlt", 10.0f);
             t.Set<int32_t>(call, "ClipMode", 1);
             return t.engine.ExecuteProgram("P", false);
           },
           true,
           {},
           [](QuillTest&) {
             CMapWrap* hf = nullptr;
             ASSERT_TRUE(GetMap("HF", &hf));
             float v = 0;
             EXPECT_TRUE(hf->GetPixel(1, 1, &v));
             EXPECT_EQ(v, 10.0f);
             // HF stays in the map list after the program ends, so its data is released here
             // before the next case sets up its own.
             hf->FreeMap(true);
           }},
          {"Calc.calc_DM_CreateFromHF_SubSample with 64 gives 5 x 5",
           [](QuillTest& t) {
             EXPECT_TRUE(t.group->InitGroup());
             CMapWrap* hf = nullptr;
             EXPECT_TRUE(GetOrCreateMap("HF", &hf));
             // 300 is no multiple of 64 on purpose: 300 / 64 is about 4.7, which goes up to 5 DM
             // cells, and 5 * 64 = 320.
             EXPECT_TRUE(hf->InitMap(300, 300, MAPTYPE_HF, 1.0f, false));
             t.group->SetSetting("DM.Climate", std::string("nowhere"));
             CQuillFunc* call = t.Call(t.NewProgram(), "Calc.calc_DM_CreateFromHF_SubSample");
             t.Set<int32_t>(call, "HF_in_DM", 64);
             return t.engine.ExecuteProgram("P", false);
           },
           true,
           {},
           [](QuillTest&) {
             CMapWrap *hf = nullptr, *dm = nullptr;
             ASSERT_TRUE(GetMap("HF", &hf));
             ASSERT_TRUE(GetOrCreateMap("DM", &dm));
             // The heightfield itself is changed by the call, from 300 to 320, so that it covers
             // the 5 cells exactly.
             EXPECT_EQ(hf->GetWidth(), 320);
             EXPECT_EQ(dm->GetWidth(), 5);
             EXPECT_EQ(dm->GetHeight(), 5);
           }},
      },
      false);
}

// Unlike calc_HF_ClipRange, these built-ins give one message for both a wrong type and a null map.
// A map that cannot be fixed is no program error: the result is false and the next statement runs.
TEST_F(QuillTest, SeamFixBuiltInsCheckTheirMap) {
  RunCases(
      {
          {"MemberFunc.map.mosaic_SeamFix with a pair of another type",
           [](QuillTest& t) {
             int value = 0;
             t.Set(t.Call(t.NewProgram(), "MemberFunc.map.mosaic_SeamFix"), "pMap", TypePtr{&value, VarID_int});
             return t.engine.ExecuteProgram("P", false);
           },
           false,
           {"qfunc_map_mosaic_SeamFix error: pointer to map is incorrect type"}},
          {"MemberFunc.map.mosaic_SeamFixUndo with a null map",
           [](QuillTest& t) {
             t.Set(t.Call(t.NewProgram(), "MemberFunc.map.mosaic_SeamFixUndo"), "pMap", TypePtr{nullptr, VarID_map});
             return t.engine.ExecuteProgram("P", false);
           },
           false,
           {"qfunc_map_mosaic_SeamFixUndo error: pointer to map is incorrect type"}},
          {"MemberFunc.map.mosaic_SeamFix of a flat map: result false, the program goes on",
           [](QuillTest& t) {
             CMapWrap* hf = nullptr;
             EXPECT_TRUE(GetOrCreateMap("HF", &hf));
             EXPECT_TRUE(hf->InitMap(4, 4, MAPTYPE_HF, 1.0f, false));
             CQuillBlock* main = t.NewProgram();
             CQuillFunc* call = t.Call(main, "MemberFunc.map.mosaic_SeamFix");
             t.Set<std::string>(t.Nest(call, 0, "Project.proj_GetMap_TP"), "MapName", "HF");
             // Serves as a marker: its text after the seam error shows that the program did not
             // stop.
             t.Set<std::string>(t.Call(main, "Core.AppError"), "MsgStr", "went on");
             return t.engine.ExecuteProgram("P", false);
           },
           true,
           {"CMapGroup::FixMosaicSeams error:\r\n - map not mosaic", "went on"},
           [](QuillTest&) {
             CMapWrap* hf = nullptr;
             ASSERT_TRUE(GetMap("HF", &hf));
             // A failed fix must not leave the map marked as fixed.
             EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_SeamFixFlag));
             hf->FreeMap(true);
           }},
      },
      false);
}

}  // namespace
}  // namespace vorn
