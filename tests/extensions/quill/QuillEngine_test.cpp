// The operation-script engine: definitions, programs, evaluation,
// conformance of arguments, results into targets, tokens and the value
// types.
#include "extensions/quill/QuillEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "QuillFixture.h"
#include "core/VarFactory.h"
#include "extensions/quill/QuillUnits.h"

namespace vorn {
namespace {

// Test built-ins: a float result, and a copy of the arguments received.
bool TestFloat(CVar* rval, CVarList*, CQuillBlock*) { return rval->Set(2.5f); }
// At file scope because a built-in is a plain function with no link to the test that runs it. What
// it holds stays readable after the program has been deleted.
CVar g_received;
// Copies the evaluated arguments instead of keeping the pointer, since the list belongs to the
// caller. A failed create or copy returns false and so ends the program as any failing built-in
// would.
bool TestCapture(CVar*, CVarList* args, CQuillBlock*) {
  // Drops what an earlier call left, so that a failed copy cannot be mistaken for a good one.
  g_received.Reset();
  return g_received.Create(VarID_varlist, "received") && g_received.As<CVarList>()->CopyList(args);
}

// Adds two built-ins of its own to the fixture's engine: one with a fixed float result for the
// target type cases, one that shows what arguments look like once the engine has evaluated them.
class QuillEngineTest : public QuillTest {
 protected:
  // The base SetUp has to come first, since the table is registered in the settings tree that it
  // prepares. The messages of the set-up are cleared at the end, because the tests compare the
  // complete error list.
  void SetUp() override {
    QuillTest::SetUp();
    // A test unit of the engine's own form, defined once per tree.
    RegisterQuillTable({{"Test.Float", TestFloat, VarID_float, {}},
                        {"Test.Capture", TestCapture, VarID_void, {{VarID_varlist, "L"}}}});
    rec.Clear();
  }
};

// The engine's edge cases, each with the texts it reports.
TEST_F(QuillEngineTest, EdgeCases) {
  // The engine adds this line whenever a built-in returns false. A case without it was refused
  // before the built-in ran.
  const std::string callFailed = "CQuillEngine::CallFunc error:\r\n - function returned an error";
  const std::vector<SCase> cases = {
      {"a plain name resolves through the units only; MemberFunc.map is not one",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         CQuillFunc* call = nullptr;
         EXPECT_TRUE(main->AddFuncCall("AppError", &call));  // unit Core
         EXPECT_TRUE(main->AddFuncCall("MemberFunc.map.Init", &call));
         // The pointer still holds the call made just before, so the null check below proves that
         // a failed AddFuncCall clears it.
         const bool plain = main->AddFuncCall("Init", &call);
         EXPECT_EQ(call, nullptr);
         // The refused call leaves no half-made statement behind: two of the three were added.
         EXPECT_EQ(main->GetStatements().GetCount(), 2);
         return plain;
       },
       false,
       {"CQuillEngine::GetFunctionPrototype error:\r\n - function 'Init' not found",
        "CQuillFunc::InitByName error:\r\n - invalid function name",
        "CQuillBlock::AddFuncCall error:\r\n - cannot initialise function"}},
      {"an empty main runs true",
       [](QuillTest& t) {
         t.NewProgram();
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {}},
      {"a main of statements that hold no call runs true",
       [](QuillTest& t) {
         // A bare value among the statements is passed over, neither run nor reported.
         t.NewProgram()->GetStatements().AddValueT<int32_t>(nullptr, 4);
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {}},
      {"the second of three statements fails: the third does not run, delete-after still deletes",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         t.Set<std::string>(t.Call(main, "Core.AppError"), "MsgStr", "one");
         // The errors build up from the inside out: the built-in's own text, then the call, the
         // engine, the statement list and last the program.
         t.Set<std::string>(t.Call(main, "Core.GetVar"), "VarName", "missing");
         t.Set<std::string>(t.Call(main, "Core.AppError"), "MsgStr", "three");
         return t.engine.ExecuteProgram("P", true);
       },
       false,
       {"one", "qfunc_core_GetVar error:\r\n - 'missing' not found in current namespace",
        "CQuillFunc::Call error:\r\n - function returned an error", callFailed,
        "CQuillEngine::ExecuteList error:\r\n - function execution failed", "Program 'P' terminated following errors"},
       [](QuillTest& t) {
         EXPECT_FALSE(t.HasErrorText("three"));
         // The program was started with delete-after, which applies to a failed run as well.
         EXPECT_FALSE(t.engine.GetProgram("P", nullptr));
       }},
      {"an absent program is logged and not found",
       [](QuillTest& t) { return t.engine.ExecuteProgram("X", true); },
       false,
       {"CQuillEngine::ExecuteProgram error:\r\n - program not found"},
       [](QuillTest& t) { EXPECT_TRUE(t.rec.HasLog("Executing program 'X'")); }},
      {"a program without main",
       [](QuillTest& t) {
         // Deleting an absent program succeeds too, so this holds whether or not an earlier case
         // left a P behind. CreateProgram by itself makes no main block.
         t.engine.DeleteProgram("P");
         EXPECT_TRUE(t.engine.CreateProgram("P", nullptr));
         return t.engine.ExecuteProgram("P", true);
       },
       false,
       {"CQuillEngine::ExecuteProgram error:\r\n - 'main' not found"},
       [](QuillTest& t) { EXPECT_TRUE(t.engine.GetProgram("P", nullptr)); }},
      {"a string parameter fed by Core.GetVar of a string",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         t.Var<std::string>(main, "s", "found it");
         // Core.GetVar is declared to return a variant, so the type cannot be settled when the
         // call is added. At run time the variant's content is tested against the string
         // parameter.
         t.Set<std::string>(t.Nest(t.Call(main, "Core.AppError"), 0, "Core.GetVar"), "VarName", "s");
         return t.engine.ExecuteProgram("P", true);
       },
       true,
       {"found it"}},
      {"a string parameter fed by Core.GetVar of an int",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         t.Var<int32_t>(main, "n", 3);
         // No conversion is tried: an int stays an int, and the call to Core.AppError is refused.
         t.Set<std::string>(t.Nest(t.Call(main, "Core.AppError"), 0, "Core.GetVar"), "VarName", "n");
         return t.engine.ExecuteProgram("P", true);
       },
       false,
       {"CQuillEngine::CallFunc error:\r\n - Argument is incorrect type (was 'int', should be 'string')"}},
      // The factory casts int only to byte: a cast to int itself fails in
      // the cast, so the variant case is shown with a byte.
      {"a string parameter fed by Core.CastVar",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         CQuillFunc* cast = t.Nest(t.Call(main, "Core.AppError"), 0, "Core.CastVar");
         // What gets refused is the type of the result, a byte where a string is due. The value
         // 300 plays no part in the message.
         t.Replace<int32_t>(cast, 0, 300);
         t.SetType(cast, "CastType", VarID_byte);
         return t.engine.ExecuteProgram("P", true);
       },
       false,
       {"CQuillEngine::CallFunc error:\r\n - Argument is incorrect type (via variant)"}},
      {"Core.CastVar to int",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         CQuillFunc* cast = t.Nest(t.Call(main, "Core.AppError"), 0, "Core.CastVar");
         t.Replace<int32_t>(cast, 0, 300);
         t.SetType(cast, "CastType", VarID_int);
         return t.engine.ExecuteProgram("P", true);
       },
       false,
       {"VARFAC_CastVar error:\r\n - cannot cast from 'int' to 'int'",
        "qfunc_core_CastVar error:\r\n - call to VARFAC_CastVar failed"}},
      {"an int into a variant parameter is wrapped in place",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         t.Replace<int32_t>(t.Call(main, "Core.UnaryMinus"), 0, 5);
         // The program is kept after the run so that the check can look at the statement as the
         // engine left it.
         return t.engine.ExecuteProgram("P", false);
       },
       true,
       {},
       [](QuillTest& t) {
         CQuillBlock* main = nullptr;
         ASSERT_TRUE(t.program->GetBlock("main", &main));
         CQuillFunc* call = main->GetStatements().At(0)->As<CQuillFunc>();
         ASSERT_EQ(call->GetArgs().GetCount(), 1);
         // The wrapping changes the program's own statement, not a copy: the int 5 that was set as
         // the argument is now a variant with an int inside.
         CVar* wrapped = call->GetArgs().At(0);
         ASSERT_TRUE(wrapped->IsType(VarID_variant));
         EXPECT_EQ(wrapped->GetName(), "");  // the parameter is nameless
         EXPECT_EQ(wrapped->As<CVar>()->ToText(), "5");
         // The call object also holds its last result, here a variant around -5.
         EXPECT_EQ(call->As<CVar>()->ToText(), "-5");  // the result: a variant holding -5
       }},
      {"one argument more than the prototype",
       [](QuillTest& t) {
         CQuillFunc* call = t.Call(t.NewProgram(), "Core.Negate");
         // Negate takes one argument, so the second has no counterpart in the prototype. The
         // engine stops there and the built-in never runs.
         call->GetArgs().AddValueT<bool>("extra", true);
         return t.engine.ExecuteProgram("P", true);
       },
       false,
       {"CQuillEngine::CallFunc error:\r\n - Cannot retrieve arg from prototype"}},
      {"one argument fewer reaches the built-in",
       [](QuillTest& t) {
         CQuillFunc* call = t.Call(t.NewProgram(), "Core.SetColour");
         // The engine walks the arguments that are present, so a missing one goes unnoticed until
         // the built-in counts them: 2 are left of 3.
         call->GetArgs().DeleteItemA("b");
         return t.engine.ExecuteProgram("P", true);
       },
       false,
       {"qfunc_core_SetColour error: function does not take 2 arguments", callFailed}},
      {"a nested list holding a call arrives as a list with the call's result",
       [](QuillTest& t) {
         CQuillFunc* capture = t.Call(t.NewProgram(), "Test.Capture");
         CVarList* list = capture->GetArgs().FindData<CVarList>("L");
         list->AddValueT<int32_t>("plain", 7);
         CVar* item = nullptr;
         // The call sits inside a list that is itself an argument, so evaluation has to go down
         // into nested lists and not just over the top level.
         EXPECT_TRUE(list->Create(VarID_QuillFunc, "x", &item));
         CQuillFunc* negate = item->As<CQuillFunc>();
         EXPECT_TRUE(negate->InitByName("Core.Negate", t.program));
         const bool no = false;
         // Negating false gives true, which tells an evaluated result apart from a value passed
         // through as it was.
         EXPECT_TRUE(negate->GetArgs().SetItemValueI(0, VarID_bool, &no));
         return t.engine.ExecuteProgram("P", true);
       },
       true,
       {},
       [](QuillTest&) {
         const CVarList* got = g_received.As<CVarList>();
         ASSERT_NE(got, nullptr);
         const CVarList* l = got->FindData<CVarList>("L");
         ASSERT_NE(l, nullptr);
         EXPECT_EQ(l->GetCount(), 2);
         EXPECT_EQ(l->ValueOr<int32_t>("plain", 0), 7);
         // The item keeps its name x, but the call has been replaced by its bool result.
         EXPECT_EQ(l->GetItemTypeA("x"), VarID_bool);
         EXPECT_TRUE(l->ValueOr<bool>("x", false));
       }},
      {"a block argument copied for evaluation keeps its calls' prototypes",
       [](QuillTest& t) {
         CQuillBlock* main = t.NewProgram();
         // Kept in the globals and not in main, so the copied block has to reach the program's
         // globals while it runs.
         t.Var<std::string>(t.program->GetGlobals(), "msg", "from the copy");
         CQuillFunc* ifCall = t.Call(main, "Core.if");
         // The statement needs evaluation, so the block is copied with it.
         t.Nest(ifCall, 0, "Core.Negate");
         CQuillBlock* expr = ifCall->GetArgs().FindData<CQuillBlock>("Expr");
         CQuillFunc* report = t.Call(expr, "Core.AppError");
         // A copy that lost the prototypes could not make this nested call, and the text would be
         // missing.
         t.Set<std::string>(t.Nest(report, 0, "Core.GetVar"), "VarName", "msg");
         return t.engine.ExecuteProgram("P", true);
       },
       true,
       {"from the copy"}},
      {"a second program of one name fails; after deleting it succeeds; an absent one deletes",
       [](QuillTest& t) {
         t.NewProgram();
         EXPECT_FALSE(t.engine.CreateProgram("P", nullptr));
         EXPECT_TRUE(t.engine.DeleteProgram("P"));
         // The second deletion finds nothing and still returns true: deleting means that the
         // program is gone afterwards.
         EXPECT_TRUE(t.engine.DeleteProgram("P"));
         CQuillProgram* again = nullptr;
         const bool ok = t.engine.CreateProgram("P", &again);
         // A new program starts with five units, the ones in which plain names such as AppError
         // are looked up.
         EXPECT_EQ(again->GetUnits()->GetCount(), 5);
         return ok;
       },
       true,
       {"CQuillEngine::CreateProgram error:\r\n - cannot create program"}},
      {"a float call into an int target",
       [](QuillTest& t) {
         CVar target;
         EXPECT_TRUE(target.Create(VarID_int, "i"));
         // Calls the function directly, without running the program. The target's type must match
         // the declared return type exactly; a float is not narrowed to an int.
         return CQuillEngine::ExecuteFunc(t.Call(t.NewProgram(), "Test.Float"), &target, nullptr);
       },
       false,
       {"CQuillEngine::ExecuteFunc error:\r\n - var return type mismatch (was 'int', should be 'float')"}},
      {"a float call into a variant target makes it a float of the target's name",
       [](QuillTest& t) {
         CVar target;
         EXPECT_TRUE(target.Create(VarID_variant, "v"));
         const bool ok = CQuillEngine::ExecuteFunc(t.Call(t.NewProgram(), "Test.Float"), &target, nullptr);
         EXPECT_TRUE(target.IsType(VarID_float));
         EXPECT_EQ(target.GetName(), "v");
         EXPECT_EQ(target.ToText(), "2.5");
         return ok;
       },
       true,
       {}},
      {"a void call leaves its target untouched",
       [](QuillTest& t) {
         CVar target;
         EXPECT_TRUE(target.Create(VarID_int, "u"));
         // Set beforehand, so that a write by the void call would be seen. A void call is also
         // exempt from the type match that a float call must pass.
         EXPECT_TRUE(target.Set<int32_t>(9));
         const bool ok =
             CQuillEngine::ExecuteFunc(t.Call(t.NewProgram(), "Project.proj_ClearClimates"), &target, nullptr);
         EXPECT_EQ(target.ToText(), "9");
         return ok;
       },
       true,
       {}},
      {"token kind 29 has no name, kind 24 is \"bra\"",
       [](QuillTest&) {
         CQuillToken token;
         std::string name;
         token.kind = 24;
         EXPECT_TRUE(token.GetTokenTypeName(name));
         EXPECT_EQ(name, "bra");
         token.kind = 29;
         const bool ok = token.GetTokenTypeName(name);
         // The string held "bra" from the lookup before, so this shows that a failed lookup
         // empties it.
         EXPECT_EQ(name, "");
         return ok;
       },
       false,
       {"CQuillToken::GetTokenTypeName error:\r\n - unrecognised token type"}},
      {"a dotted program name makes nested lists",
       [](QuillTest& t) {
         EXPECT_TRUE(t.engine.CreateProgram("Menu.SeamFix", nullptr));
         EXPECT_TRUE(t.engine.GetProgram("Menu.SeamFix", nullptr));
         EXPECT_TRUE(t.engine.DeleteProgram("Menu.SeamFix"));
         // The name is looked up again after the deletion; GetProgram says no without reporting an
         // error.
         return t.engine.GetProgram("Menu.SeamFix", nullptr);
       },
       false,
       {}},
  };
  RunCases(cases, true);
  g_received.Reset();  // before the factory's tables go at exit
}

TEST_F(QuillEngineTest, DefinitionsLieInTheSettingsTree) {
  // Held for the whole test, because the pointers found below lead straight into the shared tree.
  CSettingsTree::CLock lock(fx.Settings());
  CVarList& tree = fx.Settings().AppVarList;
  // The function's dotted name continues the path, so the definition of Core.GetVar lies in nested
  // lists under QuillScript.FuncDef.
  const CQuillFunc* def = tree.FindData<CQuillFunc>("QuillScript.FuncDef.Core.GetVar");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->GetReturnType(), VarID_variant);
  EXPECT_EQ(def->GetArgs().GetItemTypeA("VarName"), VarID_string);
  EXPECT_NE(tree.FindData<CQuillFunc>("QuillScript.FuncDef.MemberFunc.map.Init"), nullptr);
  EXPECT_NE(tree.FindData<CVarList>("QuillScript.Scripts"), nullptr);
  // A definition of a name in use is refused.
  CVarList proto;
  // Refused although the function and return type differ from the existing definition: the name
  // alone decides.
  EXPECT_FALSE(CQuillEngine::CreateFunc("Core.GetVar", TestFloat, VarID_float, &proto));
}

TEST_F(QuillEngineTest, CreateFuncRefusesABadDefinition) {
  CVarList proto;
  // The prototype is empty but not null, which is a valid way to say that there are no arguments;
  // what is refused is the null function.
  EXPECT_FALSE(CQuillEngine::CreateFunc("Test.NoEntry", nullptr, VarID_int, &proto));
  EXPECT_FALSE(CQuillEngine::CreateFunc("Test.NoProto", TestFloat, VarID_int, nullptr));
  // Compared before the lookup below, since looking up an unknown function adds an error of its
  // own. Each refusal gives two texts, the cause first and then the name of the function.
  EXPECT_EQ(rec.Errors(), Msgs({"CQuillFunc::Create error:\r\n - invalid function pointer",
                                "CQuillEngine::CreateFunc error:\r\n - cannot create function 'Test.NoEntry'",
                                "CQuillFunc::Create error:\r\n - invalid ArgList pointer",
                                "CQuillEngine::CreateFunc error:\r\n - cannot create function 'Test.NoProto'"}));
  // A failed definition leaves nothing behind.
  EXPECT_FALSE(CQuillEngine::GetFunctionPrototype("Test.NoEntry", nullptr, nullptr));
}

// Before Init there is no program list: false without a message.
TEST_F(QuillEngineTest, NoProgramListBeforeInit) {
  CQuillEngine fresh;
  EXPECT_FALSE(fresh.CreateProgram("P", nullptr));
  EXPECT_FALSE(fresh.GetProgram("P", nullptr));
  // On an initialised engine, deleting an absent program returns true; without a program list it
  // is false.
  EXPECT_FALSE(fresh.DeleteProgram("P"));
  EXPECT_FALSE(fresh.ExecuteProgram("P", false));
  EXPECT_TRUE(rec.Errors().empty());
}

// The text form and the copy of a token.
TEST_F(QuillEngineTest, Tokens) {
  CVar token;
  ASSERT_TRUE(token.Create(VarID_QuillToken, "t"));
  // Points into the variable's own storage, so it is good only as long as token holds this value.
  CQuillToken* data = token.As<CQuillToken>();
  data->text = "(";
  data->kind = QTT_paren;
  data->subTokens.AddValueT<int32_t>("n", 1);
  // The text form is the token text in quotes and the name of its kind; the sub-token does not
  // appear.
  EXPECT_EQ(token.ToText(), "'(' (paren)");
  CVar copy;
  ASSERT_TRUE(token.CopyTo(&copy));
  EXPECT_EQ(copy.ToText(true), "'(' (paren)");
  // The nested list is copied along with the text and the kind.
  EXPECT_EQ(copy.As<CQuillToken>()->subTokens.GetCount(), 1);
}

TEST_F(QuillEngineTest, AProgramCannotBeCopiedABlockCan) {
  CQuillBlock* main = NewProgram();
  Var<int32_t>(main, "n", 1);
  Set<std::string>(Call(main, "Core.AppError"), "MsgStr", "x");
  CVar* programVar = nullptr;
  {
    CSettingsTree::CLock lock(fx.Settings());
    // A program is an ordinary entry of the settings tree, found by its path under
    // QuillScript.Scripts.
    programVar = fx.Settings().AppVarList.Find("QuillScript.Scripts.P");
  }
  ASSERT_NE(programVar, nullptr);
  CVar copy;
  // The refusal is reported by the return value, so code that duplicates settings has to expect it
  // for programs.
  EXPECT_FALSE(programVar->CopyTo(&copy));

  CQuillBlock* other = Block("other");
  other->SetParent(main);
  CVar blockCopy;
  CVar* mainVar = program->GetBlockList()->Find("main");
  ASSERT_TRUE(mainVar->CopyTo(&blockCopy));
  const CQuillBlock* b = blockCopy.As<CQuillBlock>();
  // Variables and statements come across, but a copied block belongs to no program until it is
  // given one.
  EXPECT_EQ(b->ValueOr<int32_t>("n", 0), 1);
  EXPECT_EQ(b->GetStatements().GetCount(), 1);
  EXPECT_EQ(b->GetProgram(), nullptr);  // the program link is not copied
  // The copied call keeps its definition.
  EXPECT_NE(b->GetStatements().At(0)->As<CQuillFunc>()->GetDefinition(), nullptr);
}

// Variables: the block's own, the blocks that ran it, the globals.
TEST_F(QuillEngineTest, FindVarOrder) {
  CQuillBlock* main = NewProgram();
  CQuillBlock* inner = Block("inner");
  // Both names exist in the globals, but only a is repeated in main, so a shows which one wins and
  // b shows that the search gets as far as the globals.
  Var<int32_t>(program->GetGlobals(), "a", 1);
  Var<int32_t>(program->GetGlobals(), "b", 1);
  Var<int32_t>(main, "a", 2);
  Var<int32_t>(inner, "x.y", 3);
  // The parent link is what lets inner see the variables of main.
  inner->SetParent(main);
  CVar* found = nullptr;
  EXPECT_TRUE(inner->FindVar("a", &found));
  // The nearest one counts: main's 2 hides the global 1.
  EXPECT_EQ(found->ToText(), "2");
  EXPECT_TRUE(inner->FindVar("b", &found));
  EXPECT_EQ(found->ToText(), "1");
  EXPECT_TRUE(inner->FindVar("x.y", &found));
  EXPECT_EQ(found->ToText(), "3");
  // The search goes up through the parents and not down into blocks that were run, so main does
  // not see what inner holds.
  EXPECT_FALSE(main->FindVar("x.y", &found));
  // It pointed to x.y a moment ago; a failed search sets it back to null.
  EXPECT_EQ(found, nullptr);
  // A loop of parent links does not hang the search.
  main->SetParent(inner);
  // Returning at all is the point here: main and inner are now each other's parent, and a name
  // found nowhere forces the search through the whole chain.
  EXPECT_FALSE(main->FindVar("nowhere", &found));
  // Opens the loop again before the fixture takes the program down.
  main->SetParent(nullptr);
}

}  // namespace
}  // namespace vorn
