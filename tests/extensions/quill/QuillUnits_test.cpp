// The built-in units: each case runs a small program of the kind the menu
// commands and the wizard build.
#include "extensions/quill/QuillUnits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "QuillFixture.h"
#include "core/VarFactory.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn {
namespace {

using QuillUnitsTest = QuillTest;

// The engine adds this line after the message of a built-in that failed, so the tables list it
// second. RunCases looks for the listed texts in order and allows others between them. A case that
// leaves this line out therefore passes whether or not it is reported.
const char* const kCallFailed = "CQuillFunc::Call error:\r\n - function returned an error";

// A statement that reports text, to see that the program went on.
void Report(QuillUnitsTest& t, CQuillBlock* block, const char* text) {
  // Core.AppError puts its text among the recorded errors, so a case proves that a statement ran
  // by listing the text in its expected errors, and proves that it did not by HasErrorText in its
  // check. Statements run in the order they are appended, so Report must come after the call it is
  // meant to follow.
  t.Set<std::string>(t.Call(block, "Core.AppError"), "MsgStr", text);
}

// Core.DynCreate (VarName, VarType, InitData) with InitData of type T.
template <class T>
void DynCreate(QuillUnitsTest& t, CQuillBlock* block, const char* name, VarTypeID type, const T& init,
               const char* fn = "Core.DynCreate") {
  CQuillFunc* call = t.Call(block, fn);
  t.Set<std::string>(call, "VarName", name);
  t.SetType(call, "VarType", type);
  // InitData is a variable held inside the argument, so it has a type of its own. Create must come
  // first to give it that type, and then Set stores the value. T need not match VarType, which
  // lets a case hand over an int32_t for a byte variable and leave the conversion to the built-in.
  CVar* inner = call->GetArgs().FindData<CVar>("InitData");
  ASSERT_NE(inner, nullptr);
  ASSERT_TRUE(inner->Create(VarTypeOf<T>::value));
  ASSERT_TRUE(inner->Set(init));
}
void DynCreateVoid(QuillUnitsTest& t, CQuillBlock* block, const char* name, VarTypeID type) {
  CQuillFunc* call = t.Call(block, "Core.DynCreate");
  t.Set<std::string>(call, "VarName", name);
  t.SetType(call, "VarType", type);
  // The inner variable is given the type void and no value, so the built-in finds InitData present
  // but with nothing to assign.
  ASSERT_TRUE(call->GetArgs().FindData<CVar>("InitData")->Create(VarID_void));
}

// The value of a variable of main after the run, as text.
std::string MainVar(QuillUnitsTest& t, const char* name) {
  CQuillBlock* main = nullptr;
  // This works only while the program exists, so cases that read a variable back run with
  // delete-after false. The answer is the type name, a colon and the text: an int 2 gives "int:2"
  // and an empty string variable gives "string:". A missing variable gives "(none)", so it cannot
  // be mistaken for an empty one.
  if (!t.program || !t.program->GetBlock("main", &main)) return "(no main)";
  const CVar* var = main->Find(name);
  return var ? VARFAC_TypeName(var->GetType()) + ":" + var->ToText() : "(none)";
}

// The value comes as an untyped pointer, so the caller must pass the address of an object of
// exactly the type that the type argument names; the compiler cannot check the pair.
CQuillFunc* UnaryMinusOf(QuillUnitsTest& t, CQuillBlock* main, VarTypeID type, const void* value) {
  CQuillFunc* call = t.Call(main, "Core.UnaryMinus");
  CVar* inner = call->GetArgs().At(0)->As<CVar>();
  EXPECT_TRUE(inner->Create(type));
  EXPECT_TRUE(inner->SetValue(value));
  return call;
}

// All cases share one fixture and run in table order. Each run starts by deleting and rebuilding
// program "P", so a check has to read its results before the next case begins. The project, the
// maps and the window stub are not reset between cases, so a case that changes them for its own
// needs has to put them back.
TEST_F(QuillUnitsTest, Cases) {
  const std::vector<SCase> cases = {
      {"Core.DynCreate of type void makes the variable and ignores InitData",
       [](QuillTest& t) {
         DynCreate<int32_t>(t, t.NewProgram(), "v", VarID_void, 5);
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {},
       [](QuillTest& t) { EXPECT_EQ(MainVar(t, "v"), "void:"); }},
      {"Core.DynCreate with a dotted name makes the missing lists in the running block",
       [](QuillTest& t) {
         // The list "a" does not exist yet. The built-in has to make it in main, and then make "b"
         // inside it, for MainVar to find "a.b" there.
         DynCreate<int32_t>(t, t.NewProgram(), "a.b", VarID_int, 7);
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {},
       [](QuillTest& t) { EXPECT_EQ(MainVar(t, "a.b"), "int:7"); }},
      {"Core.DynCreate with InitData void leaves the new variable empty",
       [](QuillTest& t) {
         DynCreateVoid(t, t.NewProgram(), "s", VarID_string);
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {},
       [](QuillTest& t) { EXPECT_EQ(MainVar(t, "s"), "string:"); }},
      {"Core.ListCreate twice on one name and type reassigns; InitData of another type is cast",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         DynCreate<int32_t>(t, main, "n", VarID_int, 1);
         // The name exists by now with the same type, so the call assigns instead of failing: 1
         // becomes 2. The case after this one shows the other outcome, where the existing variable
         // has a different type.
         DynCreate<int32_t>(t, main, "n", VarID_int, 2, "Core.ListCreate");
         // 0x1FF is 511, more than a byte can hold. Its low eight bits are 0xFF, which is the 255
         // the check expects.
         DynCreate<int32_t>(t, main, "low", VarID_byte, 0x1FF);
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {},
       [](QuillTest& t) {
         EXPECT_EQ(MainVar(t, "n"), "int:2");
         EXPECT_EQ(MainVar(t, "low"), "byte:255");
       }},
      {"Core.DynCreate on a name of another type",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         // The variable is put into the block before the run, so the built-in meets a string where
         // it is asked to make an int. It must refuse, not replace the variable.
         t.Var<std::string>(main, "x", "text");
         DynCreate<int32_t>(t, main, "x", VarID_int, 1);
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {"qfunc_core_DynCreate error: cannot create list member 'x'", kCallFailed}},
      {"Core.GetVar sees the caller's block through Core.ifelse and the globals, not a sibling block",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         t.Var<std::string>(main, "m", "caller's");
         t.Var<std::string>(t.program->GetGlobals(), "g", "global");
         // This block belongs to the same program but is not on the path from main to the running
         // block, so its variables must stay out of reach.
         t.Var<std::string>(t.Block("sibling"), "s", "sibling's");
         CQuillFunc* ifelse = t.Call(main, "Core.ifelse");
         t.Set<bool>(ifelse, "Statement", true);
         // Expr1 is the block that runs when Statement is true. It has no variables of its own
         // here, so "m" has to be found in main and "g" in the globals.
         CQuillBlock* expr = ifelse->GetArgs().FindData<CQuillBlock>("Expr1");
         for (const char* name : {"m", "g", "s"})
           t.Set<std::string>(t.Nest(t.Call(expr, "Core.AppError"), 0, "Core.GetVar"), "VarName", name);
         // The first two reports succeed and show up as errors with the variables' values. The
         // lookup of "s" then fails, and the failure climbs from Core.GetVar through Core.ifelse
         // to the program, each adding its own line in that order.
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {"caller's", "global", "qfunc_core_GetVar error:\r\n - 's' not found in current namespace",
        "qfunc_core_IfElse error:\r\n - expression failed to evaluate", "Program 'P' terminated following errors"}},
      {"a change through Core.GetVarPtr's pair changes the block's variable",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         t.Var<int32_t>(main, "n", 1);
         // The window stub calls this hook with the variable it was asked to edit. If the pair led
         // to a copy, the 42 would be lost and main's "n" would still be 1.
         t.ui.edit = [](CVar& var) { var.Set<int32_t>(42); };
         t.Set<std::string>(t.Nest(t.Call(main, "Var.var_EditUI"), 0, "Core.GetVarPtr"), "VarName", "n");
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {},
       [](QuillTest& t) {
         EXPECT_EQ(MainVar(t, "n"), "int:42");
         // The stub notes "(none)" when it is handed a null title, which is what the built-in
         // passes when the program sets no title.
         EXPECT_EQ(t.ui.editorTitle, "(none)");
         // The stub outlives the case, so a hook left in place would change the variable of any
         // later case that opens its editor.
         t.ui.edit = nullptr;
       }},
      {"Core.GetVar gives a copy",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         t.Var<int32_t>(main, "n", 1);
         t.ui.edit = [](CVar& var) { var.Set<int32_t>(42); };
         CQuillFunc* edit = t.Call(main, "Var.var_EditUI");
         CQuillFunc* ptr = t.Nest(edit, 0, "Core.GetVarPtr");
         t.Set<std::string>(ptr, "VarName", "n");
         CQuillFunc* get = t.Call(main, "Core.GetVar");
         t.Set<std::string>(get, "VarName", "n");
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {},
       [](QuillTest& t) {
         CQuillBlock* main = nullptr;
         t.program->GetBlock("main", &main);
         // Statement 0 is the edit and statement 1 is Core.GetVar, so the read happens after "n"
         // became 42. Equal text alone would not tell a copy from a reference; the differing data
         // pointers do.
         CQuillFunc* get = main->GetStatements().At(1)->As<CQuillFunc>();
         EXPECT_EQ(get->ToText(), "42");
         EXPECT_NE(get->GetDataPtr(), main->Find("n")->GetDataPtr());
         t.ui.edit = nullptr;
       }},
      {"Core.UnaryMinus of a byte",
       [](QuillTest& t) {
         const uint8_t b = 3;
         UnaryMinusOf(t, t.NewProgram(), VarID_byte, &b);
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {"qfunc_core_UnaryMinus error: unsupported data type", kCallFailed}},
      {"Core.UnaryMinus of the int64 1, of the most negative int, of a double",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         const int64_t one = 1;
         // The most negative int has no positive counterpart in 32 bits: the negation of
         // -2147483648 would be 2147483648, one above the highest int. The check expects the same
         // value back, still as an int.
         const int32_t lowest = INT32_MIN;
         const double d = 2.5;
         UnaryMinusOf(t, main, VarID_int64, &one);
         UnaryMinusOf(t, main, VarID_int, &lowest);
         UnaryMinusOf(t, main, VarID_double, &d);
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {},
       [](QuillTest& t) {
         CQuillBlock* main = nullptr;
         t.program->GetBlock("main", &main);
         // The return type is variant, so the call's value is itself a variable. The first As
         // reaches the call, the second the variable it returned, and only that one has the type
         // of the negated number.
         auto inner = [&](int i) { return main->GetStatements().At(i)->As<CQuillFunc>()->As<CVar>(); };
         const int64_t* v = inner(0)->As<int64_t>();
         ASSERT_NE(v, nullptr);
         EXPECT_EQ(*v, -1);
         // -1 has all 64 bits set. Negating only the low half would give 0x00000000FFFFFFFF, which
         // is 4294967295.
         EXPECT_EQ(uint64_t(*v), 0xFFFFFFFFFFFFFFFFull);  // both words
         EXPECT_EQ(inner(1)->ToText(), std::to_string(INT32_MIN));
         EXPECT_EQ(inner(2)->ToText(), "-2.5");
       }},
      {"Core.Negate, Core.SetColour, Core.SetVector3f",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         // No argument is set, so the call negates its default. The expected result "true" thus
         // also fixes that default as false.
         t.Call(main, "Core.Negate");
         CQuillFunc* colour = t.Call(main, "Core.SetColour");
         t.Set<uint8_t>(colour, "r", 1);
         t.Set<uint8_t>(colour, "g", 2);
         t.Set<uint8_t>(colour, "b", 3);
         CQuillFunc* vec = t.Call(main, "Core.SetVector3f");
         // Only z is set; x and y keep their defaults, which the check expects to be zero.
         t.Set<float>(vec, "z", 0.5f);
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {},
       [](QuillTest& t) {
         CQuillBlock* main = nullptr;
         t.program->GetBlock("main", &main);
         auto result = [&](int i) { return main->GetStatements().At(i)->As<CQuillFunc>()->ToText(); };
         EXPECT_EQ(result(0), "true");
         EXPECT_EQ(result(1), "1, 2, 3");
         EXPECT_EQ(result(2), "0.000000, 0.000000, 0.500000");
       }},
      {"Core.AppError reports and the program goes on; Core.MessageBox shows its text",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         // Core.AppError records an error yet succeeds as a statement, which is why this case
         // lists errors and still expects the result true. The message box text goes to the notes
         // instead, so it is looked up there.
         Report(t, main, "first");
         t.Set<std::string>(t.Call(main, "Core.MessageBox"), "MsgStr", "boxed");
         Report(t, main, "second");
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {"first", "second"},
       [](QuillTest& t) { EXPECT_TRUE(t.rec.HasNote("boxed")); }},
      {"Core.if with a false statement never reads Expr",
       [](QuillTest& t) {
         CQuillFunc* call = t.Call(t.NewProgram(), "Core.if");
         // Statement keeps its default, and the argument that would be run is taken away. The run
         // can only succeed if Core.if tests the statement before it looks for Expr.
         call->GetArgs().DeleteItemA("Expr");
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {}},
      {"Core.if with a true statement and no Expr",
       [](QuillTest& t) {
         CQuillFunc* call = t.Call(t.NewProgram(), "Core.if");
         t.Set<bool>(call, "Statement", true);
         call->GetArgs().DeleteItemA("Expr");
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {"qfunc_core_If error:\r\n - error retrieving expression", kCallFailed}},
      {"Core.if fails when its block fails, in Core.ifelse's words",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         CQuillFunc* call = t.Call(main, "Core.if");
         t.Set<bool>(call, "Statement", true);
         // The failing call sits in the block that Core.if runs, not in main, so this tests that a
         // failure inside the block becomes a failure of Core.if and stops main before "after" is
         // reported.
         t.Set<std::string>(t.Call(call->GetArgs().FindData<CQuillBlock>("Expr"), "Core.GetVar"), "VarName", "none");
         Report(t, main, "after");
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {"qfunc_core_GetVar error:\r\n - 'none' not found in current namespace",
        "qfunc_core_IfElse error:\r\n - expression failed to evaluate", kCallFailed},
       [](QuillTest& t) { EXPECT_FALSE(t.HasErrorText("after")); }},
      {"Project.proj_RegSettings with three items sets the first pair, then fails",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         t.Var<float>(main, "scale", 2.5f);
         CQuillFunc* call = t.Call(main, "Project.proj_RegSettings");
         CVarList* list = call->GetArgs().FindData<CVarList>("ArgList");
         // The list is read as pairs: an unnamed string giving the setting's name, then an item
         // giving its value.
         list->AddValueT<std::string>(nullptr, "HF.HorizScale");
         CVar* value = nullptr;
         // The value is a nested call, not a constant, so 2.5 is read from "scale" only when the
         // program runs. The item must be created with the call type before InitByName can tie it
         // to a function and to this program.
         EXPECT_TRUE(list->Create(VarID_QuillFunc, "value", &value));
         EXPECT_TRUE(value->As<CQuillFunc>()->InitByName("Core.GetVar", t.program));
         t.Set<std::string>(value->As<CQuillFunc>(), "VarName", "scale");
         // A third item is a name with no value after it. Pairs are applied as they are met, so
         // HF.HorizScale is already set when the failure comes and is not taken back.
         list->AddValueT<std::string>(nullptr, "HF.Other");
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {"qfunc_proj_RegSettings error: GetVar returned false (data case)", kCallFailed},
       [](QuillTest& t) {
         float scale = 0;
         EXPECT_TRUE(t.group->GetSetting("HF.HorizScale", scale));
         EXPECT_EQ(scale, 2.5f);
         EXPECT_FALSE(t.group->GroupSettingExists("HF.Other"));
       }},
      {"Project.proj_Open of an unreadable file: the result false, the next statement runs",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         // A failed open is told through the call's result, not by the call failing, so the
         // program runs on. MemberFunc.map.Init below also returns a bool, but there a failure
         // ends the program.
         t.Set<std::string>(t.Call(main, "Project.proj_Open"), "FileName", t.fx.Root() + "/none.proj");
         Report(t, main, "next");
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {"next"},
       [](QuillTest& t) {
         CQuillBlock* main = nullptr;
         t.program->GetBlock("main", &main);
         EXPECT_EQ(main->GetStatements().At(0)->As<CQuillFunc>()->ToText(), "false");
       }},
      {"MemberFunc.map.Init that cannot initialise stops the program",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         CQuillFunc* init = t.Call(main, "MemberFunc.map.Init");
         // The nested call takes the place of the first argument and yields the pair that points
         // to the map when the program runs. The sizes and the scale, which WizardRoad sets, are
         // left at their defaults, and Init cannot initialise the map with them.
         t.Set<std::string>(t.Nest(init, 0, "Project.proj_GetMap_TP"), "MapName", "HF");
         t.Set<int32_t>(init, "MapType", MAPTYPE_HF);
         Report(t, main, "after");
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {"qfunc_Init error: error initialising map", kCallFailed, "Program 'P' terminated following errors"},
       [](QuillTest& t) { EXPECT_FALSE(t.HasErrorText("after")); }},
      {"MemberFunc.map.Init on a pair of another type",
       [](QuillTest& t) {
         CQuillFunc* init = t.Call(t.NewProgram(), "MemberFunc.map.Init");
         // The pointer is valid but its type names a map group, so the built-in must go by the
         // pair's type before it uses the pointer as a map.
         t.Set<TypePtr>(init, "pMap", TypePtr{t.group, VarID_MapGroup});
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {"qfunc_Init error: map pointer is wrong type"}},
      {"Project.proj_GetMap_TP of an unknown map",
       [](QuillTest& t) {
         t.Set<std::string>(t.Call(t.NewProgram(), "Project.proj_GetMap_TP"), "MapName", "Nowhere");
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {"qfunc_proj_GetMap_TP error: error retrieving map"}},
      {"Project.proj_LoadMap reads its arguments by name; a failed load leaves the result false",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         CQuillFunc* load = t.Call(main, "Project.proj_LoadMap");
         t.Set<std::string>(load, "MapName", "Nowhere");
         t.Set<std::string>(load, "FileName", t.fx.Root() + "/none.tfm");
         t.Call(main, "Project.proj_RunThreadCalc");  // code 0: refused by the project
         // Reaching this statement shows that neither the failed load nor the refused calculation
         // stopped the program. Both messages come from the project itself.
         Report(t, main, "next");
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {"CMapGroup::LoadMapFile error\r\n - Unknown map 'Nowhere'",
        "GroupThreadCtrlFn error\r\n - Invalid command ID (0)", "next"}},
      {"MemberFunc.map.Export_int with a FileConfig that holds no format",
       [](QuillTest& t) {
         CQuillFunc* call = t.Call(t.NewProgram(), "MemberFunc.map.Export_int");
         t.Set<std::string>(t.Nest(call, 0, "Project.proj_GetMap_TP"), "MapName", "HF");
         // WizardRoad fills FileConfig with a copy of a format; here it holds a plain int. An item
         // of the wrong type and an empty list, as in the next case, are reported differently.
         call->GetArgs().FindData<CVarList>("FileConfig")->AddValueT<int32_t>(nullptr, 1);
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {"qfunc_Export error: incorrect data type for FileConfig argument", kCallFailed}},
      {"MemberFunc.map.ExportMosaic_int with an empty FileConfig",
       [](QuillTest& t) {
         CQuillFunc* call = t.Call(t.NewProgram(), "MemberFunc.map.ExportMosaic_int");
         t.Set<std::string>(t.Nest(call, 0, "Project.proj_GetMap_TP"), "MapName", "HF");
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {"qfunc_map_ExportMosaic_int error: error retrieving FileConfig argument", kCallFailed}},
      {"MemberFunc.map.InitMosaic counts its arguments",
       [](QuillTest& t) {
         CQuillFunc* call = t.Call(t.NewProgram(), "MemberFunc.map.InitMosaic");
         // Removing one argument leaves fewer than the nine required, and the built-in must refuse
         // by the count before it reads any of them.
         call->GetArgs().DeleteItemA("MapName");
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {"qfunc_InitMosaic error: function does not take 9 arguments", kCallFailed}},
      {"Calc.calc_HF_Resample without a heightfield fails without a message of its own",
       [](QuillTest& t) {
         CVarList* maps = nullptr;
         EXPECT_TRUE(GetMapList(&maps));
         // The heightfield is taken out of the project's map list for the run. The check makes it
         // again under the same name, because later cases look up "HF" and expect it to be there.
         maps->DeleteItemA("HF");
         CQuillFunc* call = t.Call(t.NewProgram(), "Calc.calc_HF_Resample");
         t.Set<int32_t>(call, "nx", 8);
         t.Set<int32_t>(call, "ny", 8);
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {kCallFailed},
       [](QuillTest& t) {
         for (const std::string& e : t.rec.Errors())
           EXPECT_EQ(e.find("qfunc_calc_HF_Resample"), std::string::npos) << e;
         CMapWrap* hf = nullptr;
         EXPECT_TRUE(GetOrCreateMap("HF", &hf));
       }},
      {"Calc.calc_HF_Resample resizes the heightfield in place",
       [](QuillTest& t) {
         CMapWrap* hf = nullptr;
         EXPECT_TRUE(GetMap("HF", &hf));
         // The map starts as 16 by 16 and is resampled to 8 by 4. The two new sizes differ so that
         // a swap of width and height would show.
         EXPECT_TRUE(hf->InitMap(16, 16, MAPTYPE_HF, 10.0f, false));
         CQuillFunc* call = t.Call(t.NewProgram(), "Calc.calc_HF_Resample");
         t.Set<int32_t>(call, "nx", 8);
         t.Set<int32_t>(call, "ny", 4);
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {},
       [](QuillTest& t) {
         CMapWrap* hf = nullptr;
         ASSERT_TRUE(GetMap("HF", &hf));
         EXPECT_EQ(hf->GetWidth(), 8);
         EXPECT_EQ(hf->GetHeight(), 4);
         hf->FreeMap(true);
       }},
      {"Project.proj_RunThreadOp with a pair of type 60",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         // The nested call yields a pair that points to a map, while the built-in takes only a
         // pair that points to a block.
         t.Set<std::string>(t.Nest(t.Call(main, "Project.proj_RunThreadOp"), 0, "Project.proj_GetMap_TP"), "MapName",
                            "HF");
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {"qfunc_proj_RunThreadOp error: invalid handle to pThreadBlock var argument (incorrect TypePtr)"}},
      {"Project climates and settings: registered by name and index, cleared",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         t.Set<std::string>(t.Call(main, "Project.proj_RegClimate"), "CliName", "No such climate");
         t.Call(main, "Project.proj_RegClimateByID");
         // The climates are cleared after both registrations, so the count must be 0 whatever the
         // registration by index added.
         t.Call(main, "Project.proj_ClearClimates");
         CQuillFunc* ex = t.Call(main, "Project.proj_RegSettingsEx");
         // Unlike the pairs of proj_RegSettings, one item is enough here: its name is the
         // setting's name and its value the setting's value.
         ex->GetArgs().FindData<CVarList>("ArgList")->SetValueA<int32_t>("DM.nx", 64);
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {},
       [](QuillTest& t) {
         CQuillBlock* main = nullptr;
         t.program->GetBlock("main", &main);
         EXPECT_EQ(main->GetStatements().At(0)->As<CQuillFunc>()->ToText(), "false");
         EXPECT_EQ(t.group->GetClimateCount(), 0);
         int32_t nx = 0;
         EXPECT_TRUE(t.group->GetSetting("DM.nx", nx));
         EXPECT_EQ(nx, 64);
       }},
      {"the view: shown, edited and redrawn through the window services",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         t.Set<std::string>(t.Call(main, "View.view_ShowMap"), "MapName", "WM");
         t.Set<std::string>(t.Call(main, "View.view_EditMap"), "MapName", "DM");
         t.Call(main, "View.view_RedrawMap");
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {},
       [](QuillTest& t) {
         EXPECT_EQ(t.ui.Shown(), std::vector<std::string>{"WM"});
         EXPECT_EQ(t.ui.Edited(), std::vector<std::string>{"DM"});
         // The stub counts a redraw only when a view is on and the buffer is to be redrawn too.
         // One count therefore means that view_RedrawMap asks for the buffer by default, and that
         // showing and editing a map did not ask for it.
         EXPECT_EQ(t.ui.redrawMaps.load(), 1);
       }},
      {"without a view the view built-ins fail",
       [](QuillTest& t) {
         t.ui.viewOn = false;
         t.Set<std::string>(t.Call(t.NewProgram(), "View.view_ShowMap"), "MapName", "WM");
         const bool ok = t.engine.ExecuteProgram("P", false);
         // The result is kept in a local so that the view can be switched on again before
         // returning; the stub is shared with the cases that follow.
         t.ui.viewOn = true;
         return ok;
       },
       false,
       {"qfunc_view_ShowMap error:\r\ncannot get view"}},
      {"Var.var_EditUI without windows answers cancelled",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         t.Var<int32_t>(main, "n", 1);
         t.Set<std::string>(t.Nest(t.Call(main, "Var.var_EditUI"), 0, "Core.GetVarPtr"), "VarName", "n");
         CHeadlessUi headless;
         SetHostUi(&headless);
         const bool ok = t.engine.ExecuteProgram("P", false);
         // The headless services live on this function's stack, so the fixture's stub must be the
         // host again before they go out of scope.
         SetHostUi(&t.ui);
         return ok;
       },
       true,
       {},
       [](QuillTest& t) {
         CQuillBlock* main = nullptr;
         t.program->GetBlock("main", &main);
         EXPECT_EQ(main->GetStatements().At(0)->As<CQuillFunc>()->ToText(), "false");
       }},
      {"Var.var_EditUI of a null pair",
       [](QuillTest& t) {
         t.Call(t.NewProgram(), "Var.var_EditUI");
         return t.engine.ExecuteProgram("P", false);
       },
       false,
       {"qfunc_var_EditUI error:\r\ninvalid variable handle"}},
  };
  // Not strict: a case that lists no errors is not checked for having none, since some of these
  // calls may report more than their case is about.
  RunCases(cases, false);
}

// The wizard's road: a program built with the calls it uses, run with
// delete-after, exports the heightfield through a format plug-in.
TEST_F(QuillUnitsTest, WizardRoad) {
  CTestFormatProvider fmt;
  ASSERT_TRUE(fmt.Install());
  CVar* format = fmt.AddFormat("HF", 0, "tfm");
  ASSERT_NE(format, nullptr);
  const std::string file = fx.Root() + "/export/hf.tfm";
  std::filesystem::create_directories(fx.Root() + "/export");

  ASSERT_TRUE(engine.DeleteProgram("Wizard"));
  ASSERT_TRUE(engine.CreateProgram("Wizard", &program));
  CQuillBlock* main = nullptr;
  ASSERT_TRUE(program->GetOrCreateBlock("main", &main));
  Call(main, "Project.proj_Init");
  CVarList* settings = Call(main, "Project.proj_RegSettingsEx")->GetArgs().FindData<CVarList>("ArgList");
  ASSERT_TRUE(settings->SetValueA<int32_t>("HF.nx", 32));
  ASSERT_TRUE(settings->SetValueA<float>("HF.HorizScale", 10.0f));
  CQuillFunc* init = Call(main, "MemberFunc.map.Init");
  Set<std::string>(Nest(init, 0, "Project.proj_GetMap_TP"), "MapName", "HF");
  Set<int32_t>(init, "nx", 32);
  Set<int32_t>(init, "ny", 32);
  Set<int32_t>(init, "MapType", MAPTYPE_HF);
  Set<float>(init, "HorizScale", 10.0f);
  CQuillFunc* exportCall = Call(main, "MemberFunc.map.Export_int");
  Set<std::string>(Nest(exportCall, 0, "Project.proj_GetMap_TP"), "MapName", "HF");
  Set<std::string>(exportCall, "FileName", file);
  // The list gets its own copy of the format, so the program can be deleted with its arguments
  // while the provider keeps the original.
  ASSERT_TRUE(exportCall->GetArgs().FindData<CVarList>("FileConfig")->AddCopy(format));
  Set<int32_t>(exportCall, "nxNew", 16);
  Set<int32_t>(exportCall, "nyNew", 16);

  // Delete-after is true, so main, init, settings and exportCall must not be used from here on.
  // The checks below look only at what outlives the program: the file, the project's settings and
  // the map.
  EXPECT_TRUE(engine.ExecuteProgram("Wizard", true)) << ::testing::PrintToString(rec.Errors());
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(engine.GetProgram("Wizard", nullptr));
  int32_t nx = 0;
  EXPECT_TRUE(group->GetSetting("HF.nx", nx));
  EXPECT_EQ(nx, 32);
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf));
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsReady));
  CMapWrap exported;
  ASSERT_TRUE(CTestFormatProvider::ReadMapFile(file, 0, exported));
  // The map is 32 by 32 and nxNew and nyNew ask for 16, so the size read back from the file shows
  // that the export resampled it.
  EXPECT_EQ(exported.GetWidth(), 16);
  EXPECT_EQ(exported.GetHeight(), 16);
}

// The 43 definitions, unit by unit, with their return types.
TEST_F(QuillUnitsTest, Definitions) {
  struct SDef {
    const char* name;
    VarTypeID returnType;
  };
  const SDef defs[] = {
      {"Core.GetVar", VarID_variant},
      {"Core.GetVarPtr", VarID_VarTypePtr},
      {"Core.CastVar", VarID_variant},
      {"Core.if", VarID_void},
      {"Core.ifelse", VarID_void},
      {"Core.DynCreate", VarID_void},
      {"Core.ListCreate", VarID_void},
      {"Core.AppError", VarID_void},
      {"Core.MessageBox", VarID_void},
      {"Core.UnaryMinus", VarID_variant},
      {"Core.Negate", VarID_bool},
      {"Core.SetVector3f", VarID_vector3f},
      {"Core.SetColour", VarID_colour},
      {"Project.proj_Open", VarID_bool},
      {"Project.proj_Init", VarID_void},
      {"Project.proj_Free", VarID_void},
      {"Project.proj_GetMap_TP", VarID_typeptr},
      {"Project.proj_LoadMap", VarID_bool},
      {"Project.proj_LoadMosaic", VarID_bool},
      {"Project.proj_RegSettings", VarID_bool},
      {"Project.proj_RegSettingsEx", VarID_bool},
      {"Project.proj_RegClimate", VarID_bool},
      {"Project.proj_RegClimateByID", VarID_bool},
      {"Project.proj_ClearClimates", VarID_void},
      {"Project.proj_RunThreadCalc", VarID_void},
      {"Project.proj_RunThreadOp", VarID_void},
      {"View.view_ShowMap", VarID_void},
      {"View.view_EditMap", VarID_void},
      {"View.view_RedrawMap", VarID_void},
      {"MemberFunc.map.Init", VarID_bool},
      {"MemberFunc.map.InitMosaic", VarID_bool},
      {"MemberFunc.map.Export_int", VarID_bool},
      {"MemberFunc.map.ExportMosaic_int", VarID_bool},
      {"MemberFunc.map.mosaic_SeamFix", VarID_bool},
      {"MemberFunc.map.mosaic_SeamFixUndo", VarID_bool},
      {"Calc.calc_HF_Resample", VarID_bool},
      {"Calc.calc_DM_CreateFromHF", VarID_bool},
      {"Project.proj_ImportHF", VarID_bool},
      {"Project.proj_ImportHF_Image", VarID_bool},
      {"Calc.calc_DM_CreateFromHF_SubSample", VarID_bool},
      {"Calc.calc_DM_GenAuxLayers", VarID_bool},
      {"Calc.calc_HF_ClipRange", VarID_bool},
      {"Var.var_EditUI", VarID_bool},
  };
  // This guards the table itself: with an entry dropped by mistake, the loop would pass without
  // noticing.
  EXPECT_EQ(std::size(defs), 43u);
  for (const SDef& d : defs) {
    CQuillFunc* def = nullptr;
    ASSERT_TRUE(CQuillEngine::GetFunctionPrototype(d.name, nullptr, &def)) << d.name;
    EXPECT_EQ(def->GetReturnType(), d.returnType) << d.name;
  }
  // Core.DynCreate and Core.ListCreate share their entry.
  CQuillFunc *dyn = nullptr, *list = nullptr;
  CQuillEngine::GetFunctionPrototype("Core.DynCreate", nullptr, &dyn);
  CQuillEngine::GetFunctionPrototype("Core.ListCreate", nullptr, &list);
  // One entry serves both names, so a change to either built-in changes the other.
  EXPECT_EQ(dyn->GetEntry(), list->GetEntry());
  // Counted in the tree: nothing else is defined.
  int count = 0;
  // A std::function is used because the lambda has to call itself by name to go down into nested
  // lists.
  std::function<void(const CVarList&)> walk = [&](const CVarList& l) {
    for (const CVar* v : l) {
      if (v->IsType(VarID_QuillFunc)) ++count;
      if (const CVarList* sub = v->As<CVarList>()) walk(*sub);
    }
  };
  // The settings tree is shared, so the lock is held for the whole walk. Every name in the table
  // was found above, so a total of 43 leaves no room for a definition that the table does not
  // list.
  CSettingsTree::CLock lock(fx.Settings());
  walk(*fx.Settings().AppVarList.FindData<CVarList>("QuillScript.FuncDef"));
  EXPECT_EQ(count, 43);
}

}  // namespace
}  // namespace vorn
