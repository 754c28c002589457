// Real .qev fixtures built by vorn_add_plugin, opened the way the program
// opens plug-ins. This program links nothing of the client library: it
// plays the program's part, exporting the message box the plug-ins find at
// load, and hands them a small lookup table.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "plugins/api/QevHostApi.h"

namespace {

std::vector<std::string> g_boxes;
std::vector<std::string> g_reports;
std::vector<std::string> g_log;
std::vector<std::string> g_loaded;
int g_id = 0;  // stands for the plug-in's ID variable

}  // namespace

extern "C" __attribute__((visibility("default"))) int VornMessageBox(const char* text, const char* caption, uint32_t) {
  g_boxes.push_back(std::string(caption) + "|" + text);
  return 1;
}

namespace vorn::test {

namespace {

bool ReportError(QevHVar, const char* text) {
  g_reports.emplace_back(text);
  return true;
}
bool WriteToLog(QevHVar, const char* text) {
  g_log.emplace_back(text);
  return true;
}
QevHVar LoadFunc(QevHVar, const char* exportName, int32_t, QevHVar) {
  g_loaded.emplace_back(exportName);
  return &g_id;
}

QevProc Lookup(QevHVar hID, const char* name) {
  static const std::map<std::string, QevProc> table = {
      {"app.ReportError", reinterpret_cast<QevProc>(static_cast<QevApiProc_app_ReportError>(&ReportError))},
      {"app.WriteToLog", reinterpret_cast<QevProc>(static_cast<QevApiProc_app_WriteToLog>(&WriteToLog))},
      {"qevfunc.LoadFunc", reinterpret_cast<QevProc>(static_cast<QevApiProc_qevfunc_LoadFunc>(&LoadFunc))},
  };
  auto it = table.find(name);
  return (hID == &g_id && it != table.end()) ? it->second : nullptr;
}

// The library stays open for the run, as the program keeps its plug-ins.
void* Open(const char* file) {
  const std::string path = std::string(VORN_FIXTURE_DIR) + "/" + file;
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(lib, nullptr) << dlerror();
  return lib;
}

template <class P>
P Entry(void* lib, const char* name) {
  return reinterpret_cast<P>(dlsym(lib, name));
}

ExtInitPluginProc InitEntry(const char* file) {
  void* lib = Open(file);
  return lib ? Entry<ExtInitPluginProc>(lib, QEV_EXPORT_INIT_PLUGIN) : nullptr;
}

}  // namespace

TEST(PluginLoad, VersionAnswersBeforeInitialisation) {
  const struct {
    const char* file;
    const char* version;
  } cases[] = {{"FixturePlugin290.qev", "2.9.0"}, {"FixturePlugin280.qev", "2.8.0"}};
  for (const auto& c : cases) {
    void* lib = Open(c.file);
    ASSERT_NE(lib, nullptr);
    auto version = Entry<ExtGetApiVersionProc>(lib, QEV_EXPORT_GET_API_VERSION);
    ASSERT_NE(version, nullptr) << c.file;
    EXPECT_STREQ(version(), c.version);
  }
}

TEST(PluginLoad, OnlyTheListedExportsAreVisible) {
  void* lib = Open("FixturePlugin290.qev");
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(dlsym(lib, QEV_EXPORT_INIT_PLUGIN), nullptr);
  EXPECT_NE(dlsym(lib, "FixtureEcho"), nullptr);
  EXPECT_EQ(dlsym(lib, "FixtureHidden"), nullptr);
}

TEST(PluginLoad, InitialisationBoxesGoToTheProgramsMessageBox) {
  ExtInitPluginProc init = InitEntry("FixturePlugin280.qev");
  ASSERT_NE(init, nullptr);
  g_boxes.clear();
  EXPECT_FALSE(init(nullptr, &g_id));
  EXPECT_FALSE(init(&Lookup, nullptr));
  EXPECT_EQ(g_boxes, (std::vector<std::string>{"Fennmark initialisation|Invalid callback handle",
                                               "Fennmark initialisation|Invalid ID handle"}));
}

TEST(PluginLoad, InitialisationBindsTheHostAndRegisters) {
  ExtInitPluginProc init = InitEntry("FixturePlugin290.qev");
  ASSERT_NE(init, nullptr);
  g_boxes.clear();
  g_reports.clear();
  EXPECT_TRUE(init(&Lookup, &g_id));
  // Three names known: each of the other 144 bound names is reported once,
  // through the host's reporter, bound first.
  EXPECT_EQ(g_reports.size(), 144u);
  EXPECT_EQ(g_reports.front(), "CExtAPI::GetFuncHandle error - Function not found");
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(g_log, (std::vector<std::string>{"Fixture ready"}));
  EXPECT_EQ(g_loaded, (std::vector<std::string>{"FixtureEcho"}));
}

}  // namespace vorn::test
