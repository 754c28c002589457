// The operation-script engine as a service of the application object.
#include <gtest/gtest.h>

#include <functional>

#include "app/VornApp.h"
#include "extensions/quill/QuillEngine.h"
#include "support/app/AppFixture.h"

namespace vorn {
namespace {

int CountDefinitions(const CVarList& list) {
  int count = 0;
  for (const CVar* item : list) {
    if (item->IsType(VarID_QuillFunc)) ++count;
    if (const CVarList* sub = item->As<CVarList>()) count += CountDefinitions(*sub);
  }
  return count;
}

// Start-up initialises the engine: the 43 definitions and the program list
// lie in the settings tree, and the engine is the installed one.
TEST_F(AppTest, StartUpInitialisesTheEngine) {
  EXPECT_EQ(GetQuillEngine(), &App().GetQuill());
  {
    CSettingsTree::CLock lock(App().Settings());
    const CVarList* defs = App().AppVarList.FindData<CVarList>("QuillScript.FuncDef");
    ASSERT_NE(defs, nullptr);
    EXPECT_EQ(CountDefinitions(*defs), 43);
    EXPECT_NE(App().AppVarList.FindData<CVarList>("QuillScript.Scripts"), nullptr);
  }
  CQuillProgram* program = nullptr;
  ASSERT_TRUE(App().GetQuill().CreateProgram("P", &program));
  CQuillBlock* main = nullptr;
  ASSERT_TRUE(program->GetOrCreateBlock("main", &main));
  EXPECT_TRUE(App().GetQuill().ExecuteProgram("P", true));
  EXPECT_FALSE(App().GetQuill().GetProgram("P", nullptr));
}

// Before start-up there is no engine to reach.
TEST(VornAppQuill, NoEngineBeforeStartUp) {
  CAppFixture fixture(false);
  EXPECT_EQ(GetQuillEngine(), nullptr);
  EXPECT_FALSE(fixture.App().GetQuill().CreateProgram("P", nullptr));
  fixture.Reset();
  EXPECT_EQ(GetQuillEngine(), nullptr);
}

}  // namespace
}  // namespace vorn
