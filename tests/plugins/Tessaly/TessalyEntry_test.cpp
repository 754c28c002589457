// The entry: what the loader registers, a failed binding, the colour
// functions, the help page and the host services reached by name.
#include <cstdlib>

#include "TessalyFixture.h"
#include "extensions/registry/Registry.h"
#include "plugins/Tessaly/Tessaly.h"
#include "plugins/api/PluginPage.h"

namespace vorn::test {
namespace {

using namespace vorn::tessaly;

// Checks the plug-in in two ways: as the loader registered it, called by name through the
// registry, and as code linked into the test, called directly. The fixture's SetUp loads Quenta
// and Tessaly and binds the linked code before a test body starts, so a test can mix both.
// Messages land in rep and message boxes in Boxes(); a test clears rep midway when just the later
// messages count. Expected prototypes are rows of name, return type and ordered arguments.
struct SProtoRow {
  const char* name;
  VarTypeID returnType;
  std::vector<std::pair<VarTypeID, const char*>> args;
};

// The loop looks up just the names listed, so a new function needs its own row. Argument order
// counts, as callers fill the list by position.
TEST_F(TessalyTest, TheLoaderRegistersTheTableWithItsPrototypes) {
  const std::vector<SProtoRow> rows = {
      {"Tessaly.ExtWikiPage", VarID_void, {}},
      {"Tessaly.Overlay",
       VarID_bool,
       {{VarID_hvar, "hMap"},
        {VarID_hvar, "hOverlay"},
        {VarID_int, "xOffset"},
        {VarID_int, "yOffset"},
        {VarID_uint, "Flags"}}},
      {"Tessaly.StretchDrape", VarID_bool, {{VarID_hvar, "hMap"}, {VarID_hvar, "hOverlay"}, {VarID_uint, "Flags"}}},
      {"Tessaly.MakeTransparency",
       VarID_bool,
       {{VarID_hvar, "hMap"}, {VarID_colour, "TransparentColour"}, {VarID_uint, "Flags"}}},
      {"classes.colour.SetRGB", VarID_colour, {{VarID_byte, "r"}, {VarID_byte, "g"}, {VarID_byte, "b"}}},
      {"classes.colour.GetR", VarID_byte, {{VarID_colour, "col"}}},
      {"classes.colour.GetG", VarID_byte, {{VarID_colour, "col"}}},
      {"classes.colour.GetB", VarID_byte, {{VarID_colour, "col"}}},
      {"Tessaly.ScalarProd3",
       VarID_bool,
       {{VarID_hvar, "hColourMap"},
        {VarID_hvar, "hOutputMap"},
        {VarID_float, "rCoeff"},
        {VarID_float, "gCoeff"},
        {VarID_float, "bCoeff"},
        {VarID_uint, "Flags"}}},
      {"Tessaly.MergeColours",
       VarID_bool,
       {{VarID_hvar, "hColourMap"},
        {VarID_hvar, "hMapR"},
        {VarID_hvar, "hMapG"},
        {VarID_hvar, "hMapB"},
        {VarID_hvar, "hMapA"},
        {VarID_uint, "Flags"},
        {VarID_mapid, "OutputMapType"}}},
      {"Tessaly.SplitColours",
       VarID_bool,
       {{VarID_hvar, "hColourMap"},
        {VarID_hvar, "hMapR"},
        {VarID_hvar, "hMapG"},
        {VarID_hvar, "hMapB"},
        {VarID_hvar, "hMapA"},
        {VarID_uint, "Flags"}}},
  };
  for (const SProtoRow& row : rows) {
    SCOPED_TRACE(row.name);
    CQevFunc* func = nullptr;
    ASSERT_TRUE(CQevRegistry::GetQevFunc(row.name, &func));
    EXPECT_TRUE(func->IsLoaded());
    EXPECT_EQ(func->GetPluginName(), "Tessaly");
    EXPECT_EQ(func->GetReturnTypeID(), row.returnType);
    const CVarList& proto = func->GetArgListPrototype();
    // This has to stop the test: the loop runs to the prototype's count and would index past
    // row.args if the prototype were longer.
    ASSERT_EQ(proto.GetCount(), int(row.args.size()));
    for (int i = 0; i < proto.GetCount(); ++i) {
      EXPECT_EQ(proto.At(i)->GetType(), row.args[size_t(i)].first);
      EXPECT_EQ(proto.At(i)->GetName(), row.args[size_t(i)].second);
    }
  }
  EXPECT_TRUE(host.IsLoaded("Tessaly"));
}

// Runs the linked entry without a lookup. The boxes come in order, first the one about the handle,
// then the entry's own summary. SetUp binds the linked code again for the next test.
TEST_F(TessalyTest, ANullLookupShowsBothBoxesAndRegistersNothing) {
  CQevFunc* before = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("Tessaly.Overlay", &before));
  const CVarList* list = nullptr;
  CVarList* all = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFuncList(&all));
  list = all;
  const int count = list->GetCount();
  EXPECT_FALSE(ExtInitPlugin(nullptr, direct.ID()));
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].text, "Invalid callback handle");
  EXPECT_EQ(Boxes()[1].text, "Tessaly::ExtInitPlugin error:\r\n - cannot load Vorn functions");
  EXPECT_EQ(list->GetCount(), count);
  // direct is named TessalyDirect, so its functions would be looked for under that prefix, apart
  // from those the loader registered as Tessaly.
  EXPECT_FALSE(CQevRegistry::QevFuncExists("TessalyDirect.ExtWikiPage"));
}

// Three different values make a swapped channel show: after SetRGB(10, 20, 30), GetG has to give
// 20.
TEST_F(TessalyTest, ColourFunctions) {
  ASSERT_TRUE(Call("classes.colour.SetRGB", {B(10), B(20), B(30)}));
  ColourRGB made{};
  ASSERT_TRUE(result.Get(made));
  EXPECT_EQ(made.r, 10);
  EXPECT_EQ(made.g, 20);
  EXPECT_EQ(made.b, 30);
  const struct {
    const char* name;
    uint8_t expected;
  } channels[] = {{"classes.colour.GetR", 10}, {"classes.colour.GetG", 20}, {"classes.colour.GetB", 30}};
  for (const auto& c : channels) {
    ASSERT_TRUE(Call(c.name, {MakeArg(VarID_colour, made)})) << c.name;
    uint8_t byte = 0;
    ASSERT_TRUE(result.Get(byte));
    EXPECT_EQ(byte, c.expected) << c.name;
  }
  // A failure has no message.
  rep.Clear();
  // Call can't pass an empty list, because Invoke creates an item for each prototype argument, so
  // the linked function is called directly. result still holds the byte from GetB, which is also
  // GetG's return type, so just the colour is missing.
  CVar args;
  args.Create(VarID_varlist, "args");
  EXPECT_FALSE(ExtGetColourG(&result, &args));
  EXPECT_TRUE(rep.Errors().empty());
}

TEST_F(TessalyTest, WikiPageOpensItsAddressOrLogsIt) {
  const char* display = std::getenv("DISPLAY");
  // Copied before unsetenv, which may invalidate the pointer that getenv gave.
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string savedWayland = wayland ? wayland : "";
  unsetenv("WAYLAND_DISPLAY");
  ASSERT_TRUE(CQevRegistry::CallByName("Tessaly.ExtWikiPage", nullptr, nullptr));
  EXPECT_TRUE(HasLog(std::string("Tessaly project page: ") + kWikiPageUrl));

  // Static, so the lambda can fill it without a capture; cleared because a repeated run in the
  // same process would find the old entries.
  static std::vector<std::string> launched;
  launched.clear();
  SetPluginUrlLauncher([](const char* program, const char* url) {
    launched = {program, url};
    return true;
  });
  // No display server has to answer, as the launcher set above just records its arguments and
  // reports success.
  setenv("DISPLAY", ":99", 1);
  EXPECT_TRUE(ExtWikiPage(&result, nullptr));
  EXPECT_EQ(launched, (std::vector<std::string>{"xdg-open", kWikiPageUrl}));
  SetPluginUrlLauncher(nullptr);
  // An unset and an empty DISPLAY are saved alike, and both end as unset.
  if (saved.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", saved.c_str(), 1);
  if (!savedWayland.empty()) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

TEST_F(TessalyTest, HostServicesByNameRunThroughQuenta) {
  CqStr dir;
  ASSERT_TRUE(qApp_GetTempDir(dir)) << AllErrors();
  EXPECT_EQ(std::string(dir.GetText()), TempDir());
  const int32_t a = qApp_GetUID(), b = qApp_GetUID();
  // qApp_GetUID gives -1 on failure, so two failed calls can't pass as ids.
  EXPECT_GE(a, 0);
  EXPECT_NE(a, b);
  EXPECT_TRUE(qCalcMan_AddCalcStage("Stage one"));
  EXPECT_TRUE(qCalcMan_StartCalcProgress("Title", true, true));
  EXPECT_TRUE(qCalcMan_SetCalcProgress(3, 10));
  EXPECT_EQ(project->GetProgressCount(), 3);
  EXPECT_EQ(project->GetProgressMax(), 10);
  EXPECT_TRUE(qCalcMan_AdvanceCalcStage());
  const auto stages = project->GetCalcStages();
  ASSERT_EQ(stages.size(), 1u);
  EXPECT_NE(stages[0].first.find("Stage one"), std::string::npos);
  EXPECT_TRUE(stages[0].second);
  EXPECT_EQ(AllErrors(), "");
}

TEST_F(TessalyTest, HostServicesWithoutQuentaFail) {
  // The binding made in SetUp stays; what goes is the plug-in behind the application functions.
  // The wrappers therefore fail at the call, not at binding.
  ASSERT_TRUE(host.Manager().UnloadDll("Quenta"));
  rep.Clear();
  CqStr dir;
  EXPECT_FALSE(qApp_GetTempDir(dir));
  EXPECT_TRUE(HasError("qApp_GetTempDir error:\r\n - call to application.GetTempDir failed"));
  EXPECT_EQ(qApp_GetUID(), -1);
  EXPECT_TRUE(HasError("qApp_GetUID error:\r\n - call to application.GetUID failed"));
  EXPECT_FALSE(qCalcMan_AddCalcStage("Stage"));
  EXPECT_FALSE(qCalcMan_AdvanceCalcStage());
}

}  // namespace
}  // namespace vorn::test
