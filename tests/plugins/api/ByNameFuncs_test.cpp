/*
 * Calls the plugin API's helpers that reach host functions by registered name, and checks their
 * results and the exact error reports. The fixture registers small handlers with a fake host; a
 * helper looks its function up, fills an argument list, and turns what the handler wrote and
 * returned into a pointer, a text or a bool. A handler that returns false has failed, while one
 * that returns true may still answer with null, an empty text or false. g_ExtAPI is global, so a
 * test that needs a poorer host binds it again with InitAPI before calling.
 */
#include "plugins/api/ByNameFuncs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FakeHost.h"

namespace vorn::test {

namespace {

std::string ArgText(FakeVar* args, const char* name) { return args->Item(name)->text; }

// The host's registered functions behind the helpers, over a little state
// of their own.
class ByNameTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    host.AddFunction(
        "project.GetMapH", QEV_TYPE_HVAR, {{QEV_TYPE_STRING, "MapName"}}, [this](FakeVar* rval, FakeVar* args) {
          // Walks project, maps and the map's code in the shared variables; a missing step gives
          // null. The pointer itself is written as the result, and the call succeeds even when it
          // is null.
          FakeVar* maps = host.Shared().Item("project") ? host.Shared().Item("project")->Item("maps") : nullptr;
          FakeVar* map = maps ? maps->Item(ArgText(args, "MapName")) : nullptr;
          std::memcpy(rval->value, &map, sizeof map);
          return true;
        });
    host.AddFunction("application.GetPath", QEV_TYPE_STRING, {{QEV_TYPE_STRING, "PathName"}},
                     [](FakeVar* rval, FakeVar* args) {
                       const std::string name = ArgText(args, "PathName");
                       // Three outcomes: Broken fails the call, Vorn.Resources gives a path, and
                       // another name succeeds with an empty text, which the helper must report as
                       // no string.
                       if (name == "Broken") return false;
                       rval->text = name == "Vorn.Resources" ? "/home/artist/Vorn/Resources/2.9" : "";
                       return true;
                     });
    const std::vector<std::pair<int32_t, std::string>> wndArgs = {
        {QEV_TYPE_INT, "DPI"}, {QEV_TYPE_STRING, "SettingName"}, {QEV_TYPE_HVAR, "hRval"}};
    host.AddFunction("settings.SetWndSetting", QEV_TYPE_BOOL, wndArgs, [this](FakeVar*, FakeVar* args) {
      // hRval holds a handle to the caller's value variable. Its type and eight raw bytes are
      // stored, so one map serves values of different types.
      FakeVar* value = args->items[2]->Get<FakeVar*>();
      m_wnd[Key(args)] = {value->type, value->Get<int64_t>()};
      return true;
    });
    auto getArgs = wndArgs;
    getArgs.push_back({QEV_TYPE_BOOL, "INF_Create"});
    getArgs.push_back({QEV_TYPE_BOOL, "INF_Interp96"});
    host.AddFunction("settings.GetWndSetting", QEV_TYPE_BOOL, getArgs, [this](FakeVar*, FakeVar* args) {
      FakeVar* value = args->items[2]->Get<FakeVar*>();
      auto it = m_wnd.find(Key(args));
      if (it == m_wnd.end()) {
        // Nothing stored yet: without INF_Create the call fails; with it, the value the caller
        // passed in becomes the stored one and stays in its variable as the default. INF_Interp96
        // is accepted but has no effect here.
        if (!args->items[3]->Get<bool>()) return false;
        m_wnd[Key(args)] = {value->type, value->Get<int64_t>()};
        return true;
      }
      // A setting is not converted: reading it as another type than it was stored with fails.
      if (it->second.first != value->type) return false;
      std::memcpy(value->value, &it->second.second, sizeof it->second.second);
      return true;
    });
    for (const char* name : {"file.xml.Save", "file.xml.Load"}) {
      const bool save = std::string(name) == "file.xml.Save";
      host.AddFunction(name, QEV_TYPE_BOOL, {{QEV_TYPE_STRING, "FileName"}, {QEV_TYPE_HVAR, "hList"}},
                       [this, save](FakeVar* rval, FakeVar* args) {
                         const std::string file = ArgText(args, "FileName");
                         bool done = true;
                         if (save)
                           m_files[file] = args->items[1]->Get<FakeVar*>()->items.size();
                         else
                           done = m_files.count(file) != 0;
                         // The answer goes into the result variable while the handler returns
                         // true, so a Load of an unknown file has run and answered false.
                         std::memcpy(rval->value, &done, sizeof done);
                         return true;
                       });
    }
    // Leaves the result variable untouched: the helper hands out that variable itself as the list,
    // not a value read from it.
    host.AddFunction("project.GetSettingsList", QEV_TYPE_VARLIST, {}, [](FakeVar*, FakeVar*) { return true; });
    host.AddFunction("project.GetProjectPath", QEV_TYPE_STRING, {}, [](FakeVar* rval, FakeVar*) {
      rval->text = "/home/artist/Alps.vpj";
      return true;
    });
  }

  static std::pair<int32_t, std::string> Key(FakeVar* args) {
    return {args->items[0]->Get<int32_t>(), args->items[1]->text};
  }

  std::map<std::pair<int32_t, std::string>, std::pair<int32_t, int64_t>> m_wnd;
  // File name to the number of items in the list that was saved; the handlers do not touch the
  // disk.
  std::map<std::string, size_t> m_files;
};

}  // namespace

TEST_F(ByNameTest, ProjectGetMapHasAResultVariableOfItsOwn) {
  FakeVar* hf = host.AddProjectMap("HF", 1024, 1024);
  FakeVar* func = host.Function("project.GetMapH");
  const size_t temps = host.TempCount();
  EXPECT_EQ(g_ExtAPI.project_GetMap("HF"), hf);
  // The function's shared result variable was never written: a caller on
  // another thread reading it cannot see this map.
  EXPECT_NE(func->lastRval, func->ownResult.get());
  EXPECT_EQ(func->ownResult->Get<void*>(), nullptr);
  EXPECT_EQ(host.TempCount(), temps);
  EXPECT_TRUE(host.reports.empty());
}

TEST_F(ByNameTest, ProjectGetMapOfACodeNamingNoMap) {
  const size_t temps = host.TempCount();
  const int live = FakeVar::Live();
  // An unknown code is an answer, not an error: null comes back without a report, and no variable
  // is left alive.
  EXPECT_EQ(g_ExtAPI.project_GetMap("QQ"), nullptr);
  EXPECT_TRUE(host.reports.empty());
  EXPECT_EQ(host.TempCount(), temps);
  EXPECT_EQ(FakeVar::Live(), live);
}

TEST_F(ByNameTest, ProjectGetMapFailures) {
  // Without the registry function.
  CFakeHost bare;
  ASSERT_TRUE(g_ExtAPI.InitAPI(&CFakeHost::Lookup, bare.ID()));
  EXPECT_EQ(g_ExtAPI.project_GetMap("HF"), nullptr);
  EXPECT_EQ(bare.reports, (std::vector<std::string>{"CExtAPI::project_GetMap error - function not found"}));

  // Without temporaries.
  bare.reports.clear();
  // The handler may be null because the call never gets that far: without var.CreateTemp the
  // argument list cannot be made.
  bare.AddFunction("project.GetMapH", QEV_TYPE_HVAR, {{QEV_TYPE_STRING, "MapName"}}, nullptr);
  bare.Remove("var.CreateTemp");
  // Binds again so that the API sees the host without var.CreateTemp. Reports made while binding
  // are cleared, leaving those of the call.
  ASSERT_TRUE(g_ExtAPI.InitAPI(&CFakeHost::Lookup, bare.ID()));
  bare.reports.clear();
  EXPECT_EQ(g_ExtAPI.project_GetMap("HF"), nullptr);
  EXPECT_EQ(bare.reports, (std::vector<std::string>{"CExtAPI::var_CreateTemp error - function not found",
                                                    "CExtAPI::project_GetMap error:\r\n - cannot create arg list"}));
}

TEST_F(ByNameTest, GetPathCases) {
  const struct {
    const char* name;
    bool ok;
    const char* path;
    const char* report;
  } cases[] = {
      {"Vorn.Resources", true, "/home/artist/Vorn/Resources/2.9", nullptr},
      {"Vorn.Nowhere", false, "", "qapp_GetPath error:\r\n - application.GetPath function returned no string"},
      {"Broken", false, "", "qapp_GetPath error:\r\n - call to application.GetPath failed"},
  };
  for (const auto& c : cases) {
    host.reports.clear();
    const size_t temps = host.TempCount();
    {
      // The inner block destroys the string before the temporaries are counted.
      CqStr path;
      EXPECT_EQ(qapp_GetPath(c.name, path), c.ok) << c.name;
      if (c.ok) {
        EXPECT_STREQ(path.GetText(), c.path);
      }
    }
    EXPECT_EQ(host.reports, c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{}) << c.name;
    EXPECT_EQ(host.TempCount(), temps) << c.name;
  }
}

TEST_F(ByNameTest, WindowSettingRoundTripAt96Dpi) {
  const int32_t width = 640;
  EXPECT_TRUE(qapp_SetWndSetting(96, "ComboSel.Wnd.cx", QEV_TYPE_INT, &width));
  int32_t read = 0;
  EXPECT_TRUE(qapp_GetWndSetting(96, "ComboSel.Wnd.cx", QEV_TYPE_INT, &read, false, false));
  EXPECT_EQ(read, 640);

  // Another DPI has its own value; created from the default when asked.
  int32_t other = 300;
  // The 640 stored for 96 DPI is not found under 144, as the DPI is part of the key. The next call
  // may create, so it stores the 300 already in other; that makes two entries.
  EXPECT_FALSE(qapp_GetWndSetting(144, "ComboSel.Wnd.cx", QEV_TYPE_INT, &other, false, true));
  EXPECT_EQ(host.reports, (std::vector<std::string>{"qapp_GetWndSetting error:\r\n - function call failed"}));
  EXPECT_TRUE(qapp_GetWndSetting(144, "ComboSel.Wnd.cx", QEV_TYPE_INT, &other, true, true));
  EXPECT_EQ(other, 300);
  EXPECT_EQ(m_wnd.size(), 2u);
  EXPECT_EQ(host.TempCount(), 0u);
}

TEST_F(ByNameTest, WindowSettingWithATypeTheHostCannotMake) {
  int32_t value = 1;
  // Type 0 makes no variable, so the helper gives up before the host function is called.
  EXPECT_FALSE(qapp_SetWndSetting(96, "x", 0, &value));
  EXPECT_EQ(host.reports, (std::vector<std::string>{"qapp_SetWndSetting error:\r\n - cannot create value var"}));
}

TEST_F(ByNameTest, XmlSaveAndLoadAnswerWithTheHostFunctionsResult) {
  CqList list;
  const int32_t seed = 7;
  ASSERT_TRUE(list.SetValueA("Seed", QEV_TYPE_INT, &seed));
  EXPECT_TRUE(qXML_Save("/tmp/recipe.xml", list.GetHandle()));
  EXPECT_EQ(m_files["/tmp/recipe.xml"], 1u);
  EXPECT_TRUE(qXML_Load("/tmp/recipe.xml", list.GetHandle()));
  EXPECT_FALSE(qXML_Load("/tmp/none.xml", list.GetHandle()));  // ran, answered false: no report here
  EXPECT_TRUE(host.reports.empty());
}

TEST_F(ByNameTest, HelpersWithoutTheirHostFunction) {
  CFakeHost bare;
  ASSERT_TRUE(g_ExtAPI.InitAPI(&CFakeHost::Lookup, bare.ID()));
  CqStr path;
  int32_t value = 0;
  // Each call fails at the lookup, so the null list handles do not matter, and the reports come
  // one per call in the order of the calls.
  EXPECT_FALSE(qapp_GetPath("Vorn.Resources", path));
  EXPECT_FALSE(qapp_SetWndSetting(96, "x", QEV_TYPE_INT, &value));
  EXPECT_FALSE(qapp_GetWndSetting(96, "x", QEV_TYPE_INT, &value, true, false));
  EXPECT_FALSE(qXML_Save("f", nullptr));
  EXPECT_FALSE(qXML_Load("f", nullptr));
  EXPECT_EQ(g_ExtAPI.project_GetSettingsList(), nullptr);
  EXPECT_EQ(g_ExtAPI.project_GetProjectFilename(), nullptr);
  EXPECT_EQ(bare.reports, (std::vector<std::string>{
                              "qapp_GetPath error:\r\n - cannot get function",
                              "qapp_SetWndSetting error:\r\n - cannot get function",
                              "qapp_GetWndSetting error:\r\n - cannot get function",
                              "qXML_Save error:\r\n - cannot get function",
                              "qXML_Load error:\r\n - cannot get function",
                              "CExtAPI::project_GetSettingsList error - function not found",
                              "CExtAPI::project_GetProjectFilename error - function not found",
                          }));
}

TEST_F(ByNameTest, ProjectSettingsAndFileNameUseTheFunctionsOwnResult) {
  FakeVar* settings = host.Function("project.GetSettingsList");
  EXPECT_EQ(g_ExtAPI.project_GetSettingsList(), settings->ownResult.get());
  EXPECT_STREQ(g_ExtAPI.project_GetProjectFilename(), "/home/artist/Alps.vpj");

  // Registered again under the same name to replace the fixture's handler. A failed call gives
  // null and a report of its own, distinct from the one for a function not found.
  host.AddFunction("project.GetProjectPath", QEV_TYPE_STRING, {}, [](FakeVar*, FakeVar*) { return false; });
  EXPECT_EQ(g_ExtAPI.project_GetProjectFilename(), nullptr);
  EXPECT_EQ(host.reports, (std::vector<std::string>{"CExtAPI::project_GetProjectFilename error - qevfunc failed"}));
}

}  // namespace vorn::test
