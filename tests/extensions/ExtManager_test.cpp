// The extension manager with real .qev files: loading with the version
// check and the crash guard, the lookup callback, plug-in registrations,
// installation, unloading with the cut, and exit order.
#include "extensions/ExtManager.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "extensions/ExtDLL.h"
#include "extensions/hostapi/HostApi.h"
#include "extensions/registry/Registry.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "support/core/ReportRecorder.h"
#include "support/extensions/LoaderHost.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

class ExtManagerTest : public ::testing::Test {
 protected:
  // Calls a registered function with string arguments; its bool result.
  bool Call(const char* name, std::vector<std::string> args = {}, bool* result = nullptr) {
    CQevFunc* func = nullptr;
    // An unregistered name gives the same false as a call that failed, and leaves *result
    // untouched. A test that means a registered but unloaded function has to tell the two apart,
    // by QevFuncExists or by the reported text.
    if (!CQevRegistry::GetQevFunc(name, &func)) return false;
    CVar list;
    list.Create(VarID_varlist, "args");
    for (size_t i = 0; i < args.size(); ++i)
      list.As<CVarList>()->AddValue(VarID_string, ("a" + std::to_string(i)).c_str(), &args[i]);
    CVar rval;
    rval.Create(VarID_bool, "rval");
    const bool ok = func->CallFunction(&list, &rval);
    // Copied out whether or not the call succeeded, so *result means something only together with
    // a true return value.
    if (result) rval.Get(*result);
    return ok;
  }
  CVarList* Handles() { return host.Settings().GetList("Extensions.DllHandles", true); }

  CLoaderHost host;
  CReportRecorder rec;
};

// ---- Loading ----------------------------------------------------------------------

TEST_F(ExtManagerTest, FixtureTable) {
  // Kept in a variable because it serves twice: as the file of the "NoSuchPlugin" row and inside
  // the loader's report checked after the loop.
  const std::string missing = CLoaderHost::FixturePath("NoSuchPlugin");
  // The version rows fix how versions compare: 2.7.4 loads while 2.10 is refused, though as text
  // "2.10" would sort before "2.7.4". A plug-in that exports no version at all still loads, with a
  // line in the log.
  const struct {
    const char* name;
    std::string file;  // empty: the fixture's own
    bool loads;
    const char* log;    // a line of the log (empty: none asked)
    const char* error;  // the reported text (empty: none asked)
  } cases[] = {
      {"LoaderGood", "", true, "LoaderGood: init with its handle", ""},
      {"LoaderOld", "", true, " - Fennmark 2.7.4", ""},
      {"LoaderNoVersion", "", true, " - Version not exported, assuming pre-1.5", ""},
      {"LoaderV210", "", false, "", "ERROR! Plugin cannot be loaded:\r\n - LoaderV210.qev uses Fennmark API v2.10"},
      {"LoaderInitFalse", "", false, "Initialisation FAILED",
       "Plugin 'LoaderInitFalse.qev' failed to initialise and has been disabled."},
      {"LoaderInitThrows", "", false, "", "CExtDLL::InitPlugin exception, skipping"},
      {"NoSuchPlugin", missing, false, "", "Plugin file not found at specified path."},
      {"LoaderNeedsLib", "", false, "", "Plugin requires additional dependencies that were not found."},
  };
  // The rows share one host and one recorder, and nothing is unloaded between them, so each load
  // happens beside the plug-ins that loaded before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.Install(c.name, c.file);
    EXPECT_EQ(host.Manager().LoadDLL(c.name), c.loads);
    EXPECT_EQ(host.IsLoaded(c.name), c.loads);
    if (*c.log) {
      EXPECT_TRUE(rec.HasLog(c.log));
    }
    if (*c.error) {
      EXPECT_TRUE(rec.HasError(c.error));
    }
    // Whatever happened, the crash guard's mark is gone; a failure leaves the
    // entry disabled and no handle variable behind.
    EXPECT_EQ(host.Flag(c.name, "CrashFlag"), -1);
    // Flag answers -1 for a flag that is absent, as with the crash mark above, and 0 or 1 for one
    // that is stored. A failed load therefore has to write the flag as off, not just remove it.
    EXPECT_EQ(host.Flag(c.name, "EnableFlag"), c.loads ? 1 : 0);
    EXPECT_EQ(Handles()->FindItemA(c.name) >= 0, c.loads);
  }
  EXPECT_TRUE(rec.HasLog("Plugin 'LoaderGood.qev' initialised OK"));
  bool echoed = false;
  // LoaderGood was the first row, so this call also shows that it still works after the five
  // failed loads that followed it.
  EXPECT_TRUE(Call("LoaderGood.FixtureEcho", {}, &echoed));
  EXPECT_TRUE(echoed);
  EXPECT_TRUE(rec.HasError("call to LoadLibrary failed for '" + missing + "'"));
}

TEST_F(ExtManagerTest, SilentErrorsGoToTheLogButAFailedInitIsReported) {
  // The third argument asks for silent errors in this plug-in's entry. Both entries get it, so the
  // different outcomes below come from the kind of failure, not from the setting.
  host.Install("LoaderV210", "", true);
  host.Install("LoaderInitFalse", "", true);
  EXPECT_FALSE(host.Manager().LoadDLL("LoaderV210"));
  EXPECT_TRUE(rec.HasLog("ERROR! Plugin cannot be loaded:"));
  // Checked together with the log line above: the text has moved to the log, neither lost nor
  // given in both places.
  EXPECT_FALSE(rec.HasError("ERROR! Plugin cannot be loaded:"));
  EXPECT_FALSE(host.Manager().LoadDLL("LoaderInitFalse"));
  EXPECT_TRUE(rec.HasError("Plugin 'LoaderInitFalse.qev' failed to initialise and has been disabled."));
}

TEST_F(ExtManagerTest, RegisteredThenFailedLeavesANameThatIsNotLoaded) {
  host.Install("LoaderRegFail");
  EXPECT_FALSE(host.Manager().LoadDLL("LoaderRegFail"));
  // The plug-in registers its function during an initialisation that then fails. The name has to
  // be there before the next line, or Call would return false for a name not found and prove
  // nothing about the unloaded function.
  ASSERT_TRUE(CQevRegistry::QevFuncExists("LoaderRegFail.FixtureEcho"));
  EXPECT_FALSE(Call("LoaderRegFail.FixtureEcho"));
  EXPECT_TRUE(
      rec.HasError("CQevFunc::CallFunction error:\r\n - The function 'FixtureEcho' in the plugin "
                   "'LoaderRegFail' has not been loaded correctly."));
  // A retry starts afresh: the plug-in's own name is bound again, silently.
  host.Manager().SetHooks({});
  // The failed load switched the entry off, so it is switched on again for the retry.
  bool yes = true;
  host.Entry("LoaderRegFail")->SetItemValueA("EnableFlag", VarID_bool, &yes);
  EXPECT_FALSE(host.Manager().LoadDLL("LoaderRegFail"));
  // The name is still registered from the first attempt. Registering it again is refused for a
  // plug-in that is loaded, but here the old name belongs to a failed load and is simply taken
  // over.
  EXPECT_FALSE(rec.HasError("already defined"));
}

TEST_F(ExtManagerTest, LoadingALoadedPluginLeavesItAndItsFlagsAlone) {
  host.Install("LoaderGood");
  ASSERT_TRUE(host.Manager().LoadDLL("LoaderGood"));
  // Both counts are taken after the first load, so the comparisons below measure the second
  // LoadDLL alone.
  const int saves = host.ExtensionsSaves();
  const int inits = rec.CountLogs("Initialising plugin...");
  EXPECT_TRUE(host.Manager().LoadDLL("LoaderGood"));
  // Setting the crash mark involves a save of the extension list, so an unchanged count shows that
  // the second call returned before it reached the guard.
  EXPECT_EQ(host.ExtensionsSaves(), saves);
  EXPECT_EQ(rec.CountLogs("Initialising plugin..."), inits);
  EXPECT_EQ(host.Flag("LoaderGood", "CrashFlag"), -1);
  EXPECT_EQ(host.Flag("LoaderGood", "EnableFlag"), 1);
}

TEST_F(ExtManagerTest, TheCrashGuardIsSavedBeforeTheLibraryIsTouched) {
  host.Install("LoaderGood");
  // Starts at -1, which is also what Flag answers for an absent mark. The hook keeps the first
  // mark it sees and ignores later saves, among them those made once the load is over and the mark
  // is removed.
  int crashMarkSeen = -1;
  host.Manager().SetHooks({[&] {
                             if (crashMarkSeen < 0) crashMarkSeen = host.Flag("LoaderGood", "CrashFlag");
                             return true;
                           },
                           {}});
  ASSERT_TRUE(host.Manager().LoadDLL("LoaderGood"));
  EXPECT_EQ(crashMarkSeen, 1);
}

// ---- The lookup callback and the host API table ------------------------------------

TEST_F(ExtManagerTest, CallbackReportsUnknownNamesAndNullHandles) {
  // The callback is fetched from the host table under its own name, the way any other entry is,
  // and comes back as a plain procedure pointer that must be cast to its real signature before the
  // call.
  auto callback = reinterpret_cast<QevLookupProc>(CExtManager::GetFuncHandle("app.GetFuncHandle"));
  ASSERT_NE(callback, nullptr);
  CVar id;
  // The variable's name is what the callback puts into its report as the plug-in's name, hence
  // 'Probe' in the text expected below.
  id.Create(VarID_ExtDLL, "Probe");
  EXPECT_EQ(callback(&id, "var.Create"), HostApiFind("var.Create"));
  EXPECT_EQ(callback(&id, "no.SuchName"), nullptr);
  // One unknown name gives two reports in this order: the manager's general one, then the
  // callback's, which names the plug-in and the function. The lookup of "var.Create" before it
  // must have added none.
  EXPECT_EQ(rec.Errors(),
            (Msgs{"CExtManager::GetFuncHandle error:\r\n - function not found",
                  "ExtFunc_GetFuncHandle error:\r\n - Plugin 'Probe' requestied function 'no.SuchName', which was "
                  "not found"}));
  EXPECT_EQ(callback(nullptr, "var.Create"), nullptr);
  // "var.Create" exists, so only the null handle can be the reason for this refusal.
  EXPECT_EQ(rec.Errors().back(), "ExtFunc_GetFuncHandle error:\r\n - invalid hID");
}

TEST_F(ExtManagerTest, TheTableHoldsEveryEntryThatHasAHandlerOnce) {
  int handled = 0;
  for (const SHostApiEntry& row : HostApiTable()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CExtManager::GetFuncHandle(row.name), row.proc);
    // Rows without a handler stay in the table and are not counted here, so this number can be
    // smaller than the size of the table.
    handled += row.proc != nullptr;
  }
  // "Extensions.Functions.Core" holds those names and nothing else: the
  // whole list of QEV_HOST_API_COUNT, once every family has its handlers.
  std::function<int(const CVarList&)> entries = [&](const CVarList& list) {
    int n = 0;
    // A nested list counts for what it holds and not for itself, and a leaf counts as one only if
    // it is a procedure pointer. The sum equals the handled rows only if no entry is missing,
    // doubled or of another type.
    for (const CVar* var : list) n += var->As<CVarList>() ? entries(*var->As<CVarList>()) : var->IsType(VarID_FARPROC);
    return n;
  };
  const CVarList* core = host.Settings().GetList("Extensions.Functions.Core", false);
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(entries(*core), handled);
  EXPECT_EQ(HostApiTable().size(), size_t(QEV_HOST_API_COUNT));
  EXPECT_EQ(handled, HostApiHandlerCount());
  EXPECT_EQ(HostApiTable().front().name, std::string("app.GetFuncHandle"));
  // Taken before the refused registration, so the last check of the test can show that it gave one
  // report and that the lookup after it gave none.
  const int before = rec.CountErrors("");
  // A second handler under a taken name is refused, not swapped in: the lookup below still finds
  // the first one.
  EXPECT_FALSE(CExtManager::AddFuncHandle("app.GetFuncHandle", HostApiFind("app.ReportError")));
  EXPECT_EQ(rec.Errors().back(), "CExtManager::AddFuncHandle error:\r\n - function of this name already exists");
  EXPECT_EQ(CExtManager::GetFuncHandle("app.GetFuncHandle"), HostApiFind("app.GetFuncHandle"));
  EXPECT_EQ(rec.CountErrors(""), before + 1);
}

TEST_F(ExtManagerTest, CoreFunctionsAreTheHostsOwn) {
  for (const char* name : {"calc.map.Resize", "calc.DM.GetLayer", "calc.ByteMap.ConvToHF",
                           "classes.landtype.GetTypeNameByID", "threadman.RunTiles"}) {
    SCOPED_TRACE(name);
    CQevFunc* func = nullptr;
    ASSERT_TRUE(CQevRegistry::GetQevFunc(name, &func));
    EXPECT_EQ(func->GetPluginName(), "Vorn-CORE");
    EXPECT_TRUE(func->IsLoaded());
  }
  // The families in their order of registration.
  CVarList* list = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFuncList(&list));
  std::vector<std::string> families;
  for (const CVar* var : *list) families.push_back(var->GetName());
  // Compared as a whole, order included, so a family that is added, dropped or registered at
  // another point must be changed here as well.
  EXPECT_EQ(families, (std::vector<std::string>{"calc", "classes", "threadman", "qevfunc", "application", "settings",
                                                "project", "view", "calcman", "file", "system", "climate", "overlay"}));
  const CVarList* calc = list->FindData<CVarList>("calc");
  std::vector<std::string> calcFamilies;
  for (const CVar* var : *calc) calcFamilies.push_back(var->GetName());
  EXPECT_EQ(calcFamilies,
            (std::vector<std::string>{"map", "DM", "HF", "ByteMap", "AM", "VM", "MaskGen", "TN", "LM", "TX"}));
  // calc.HF: the calculations in their list order, then the map conversions.
  const CVarList* hf = calc->FindData<CVarList>("HF");
  // The loop below walks through this pointer, so a missing "HF" list has to end the test here.
  ASSERT_NE(hf, nullptr);
  std::vector<std::string> hfNames;
  for (const CVar* var : *hf) hfNames.push_back(var->GetName());
  // As with the families, both content and order count: a function newly registered under calc.HF
  // needs its place in this list.
  EXPECT_EQ(hfNames,
            (std::vector<std::string>{"ClipMap",      "ClipAbove",       "ClipBelow",       "ClampMap",
                                      "ScaleMap",     "ShiftMap",        "PowerFilter",     "MinFilter",
                                      "MaxFilter",    "GradFilter",      "CurvFilter",      "CurvFilterAreaRad",
                                      "CalcGrad",     "ErodeChannel",    "ErodeChannelEx",  "ErodeChannelAreaRad",
                                      "ChannelPass",  "ErodeThermal",    "ErodeThermalEx",  "ThermalPass",
                                      "Inflate",      "InflateMosaic",   "Perlin",          "PerlinBomb",
                                      "Fractal",      "FractalR",        "CombineMaps",     "CombineMapsEx",
                                      "ApplyOverlay", "ApplyOverlayMax", "ApplyOverlayMin", "GenPeakOverlay",
                                      "PeakPass",     "MountainPass",    "PlateauPass",     "TerracePass",
                                      "VolcanoPass",  "VolcanoOverlay",  "FileOverlayPass", "ConvToRGB",
                                      "ConvToByte",   "TerraceOverlay",  "ErodeThermalAreaRad", "roads"}));
  CQevFunc* scale = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("calc.HF.ScaleMap", &scale));
  EXPECT_EQ(scale->GetPluginName(), "Vorn-CORE");
}

// ---- Registrations of a plug-in -------------------------------------------------

TEST_F(ExtManagerTest, LoadFuncRegistersPluginDotExportAndCallsThrough) {
  host.Install("LoaderGood");
  ASSERT_TRUE(host.Manager().LoadDLL("LoaderGood"));
  CQevFunc* func = nullptr;
  // The registered name is the plug-in's name, a dot and the export's name. The function keeps the
  // two parts separately, as the next two checks show.
  ASSERT_TRUE(CQevRegistry::GetQevFunc("LoaderGood.FixtureEcho", &func));
  EXPECT_EQ(func->GetPluginName(), "LoaderGood");
  EXPECT_EQ(func->GetFuncName(), "FixtureEcho");

  // Two results are told apart from here on: Call's return says that FixtureRegister itself ran,
  // while this variable receives its answer, whether the registration inside it succeeded. It
  // starts true so that the first false must have been written by the call.
  bool registered = true;
  // A repeated name.
  EXPECT_TRUE(Call("LoaderGood.FixtureRegister", {"FixtureEcho", ""}, &registered));
  EXPECT_FALSE(registered);
  EXPECT_TRUE(
      rec.HasError("CExtManager::LoadQevFuncEx error:\r\n - function 'LoaderGood.FixtureEcho' already "
                   "defined"));
  // A missing export: the name stays, not loaded.
  EXPECT_TRUE(Call("LoaderGood.FixtureRegister", {"NotExported", ""}, &registered));
  EXPECT_FALSE(registered);
  EXPECT_TRUE(
      rec.HasError("CQevFunc::LoadFromDLL error:\r\n - Failed to load function 'NotExported' from plugin "
                   "'LoaderGood'"));
  // The failed registration left its name behind. The report checked next proves that the name was
  // found and that the call was refused because nothing is bound to it.
  EXPECT_FALSE(Call("LoaderGood.NotExported"));
  EXPECT_TRUE(rec.HasError("The function 'NotExported' in the plugin 'LoaderGood' has not been loaded correctly."));
  // LoadFuncEx: any full name.
  EXPECT_TRUE(Call("LoaderGood.FixtureRegister", {"FixtureEcho", "test.Echo"}, &registered));
  EXPECT_TRUE(registered);
  bool echoed = false;
  // The export already runs as "LoaderGood.FixtureEcho"; the second name reaches it as well, so
  // one export may be registered under several full names.
  EXPECT_TRUE(Call("test.Echo", {}, &echoed));
  EXPECT_TRUE(echoed);
}

// ---- The crash guard at start-up ----------------------------------------------

TEST_F(ExtManagerTest, EntriesLeftLoadingAreDisabledAndNamedInOneReport) {
  // A mark that is already set before loading begins looks like the trace of an earlier run that
  // ended in the middle of loading this plug-in.
  const bool yes = true;
  for (const char* name : {"LoaderGood", "LoaderOther"}) {
    host.Install(name);
    host.Entry(name)->SetItemValueA("CrashFlag", VarID_bool, &yes);
  }
  host.Manager().LoadAllDlls();
  EXPECT_FALSE(host.IsLoaded("LoaderGood"));
  EXPECT_FALSE(host.IsLoaded("LoaderOther"));
  // Two entries were marked but a single report is expected; the next check shows both names in
  // it, in the order of installation, separated by a comma and a line break.
  ASSERT_EQ(rec.CountErrors("have failed to initialise correctly"), 1);
  EXPECT_TRUE(rec.HasError("and have been disabled:\r\n\r\nLoaderGood,\r\nLoaderOther\r\n\r\nTo re-enable"));
  for (const char* name : {"LoaderGood", "LoaderOther"}) {
    EXPECT_EQ(host.Flag(name, "EnableFlag"), 0);
    EXPECT_EQ(host.Flag(name, "CrashFlag"), -1);
  }
  EXPECT_TRUE(rec.HasLog("No extensions loaded"));
  // LoadAllDlls saves the formats once for the whole pass, even when it ends with no library
  // loaded.
  EXPECT_EQ(host.FormatsSaves(), 1);
}

// Having no plug-ins is a normal state: it leaves a line in the log and no report to the user.
TEST_F(ExtManagerTest, AnEmptyListLoadsNothingAndReportsNothing) {
  host.Manager().LoadAllDlls();
  EXPECT_TRUE(rec.HasLog("No extensions loaded"));
  EXPECT_TRUE(rec.Errors().empty());
}

TEST_F(ExtManagerTest, AnEntryWithoutEnableFlagLoadsOnlyWhenAskedFor) {
  host.Install("LoaderGood");
  host.Install("LoaderOther");
  // The flag is removed, not set to false: the start-up pass treats a missing flag as disabled.
  // LoaderOther keeps its flag, which is why the log counts one library, while a direct LoadDLL
  // still loads the entry without one.
  host.Entry("LoaderGood")->DeleteItemA("EnableFlag");
  host.Manager().LoadAllDlls();
  EXPECT_TRUE(rec.HasLog(">> Aborted, DLL is disabled"));
  EXPECT_TRUE(rec.HasLog("1 libraries loaded OK"));
  EXPECT_FALSE(host.IsLoaded("LoaderGood"));
  EXPECT_TRUE(host.Manager().LoadDLL("LoaderGood"));
  EXPECT_TRUE(host.IsLoaded("LoaderGood"));
}

// ---- Installation ------------------------------------------------------------------

TEST_F(ExtManagerTest, AddDllStoresInsideFilesRelativeOthersAbsolute) {
  const fs::path root = fs::path(host.Root()) / "ext";
  const std::string extDir = (root / "Extensions").string();
  const std::string dir = extDir;
  host.Settings().SetAppValue("Paths.Vorn.ExtDir", VarID_string, &dir);
  ASSERT_EQ(host.Manager().GetExtDir(), extDir);
  // "Extensions" and "extensions" have to be two separate folders, so the test needs a file system
  // that distinguishes case. "Extensions2" begins with the extension folder's full name and
  // catches a comparison that ignores where a path component ends.
  for (const char* folder : {"Extensions", "Extensions/sub", "Extensions2", "elsewhere", "extensions"}) {
    fs::create_directories(root / folder);
  }
  const struct {
    const char* file;  // below root
    const char* stored;
  } cases[] = {
      {"Extensions/InDir.qev", "InDir.qev"}, {"Extensions/sub/InSub.qev", "sub/InSub.qev"},
      {"Extensions2/Sibling.qev", nullptr},  // the folder's name is only a prefix
      {"elsewhere/Away.qev", nullptr},       {"extensions/OtherCase.qev", nullptr},  // case-sensitive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = root / c.file;
    // The same library is copied under a new file name for each row, so the rows differ only in
    // where the file lies and what it is called.
    fs::copy_file(CLoaderHost::FixturePath("LoaderGood"), file, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(host.Manager().AddDll(file.c_str()));
    // The entry is named after the file without folder and extension: "Extensions/sub/InSub.qev"
    // becomes the entry "InSub" with the stored path "sub/InSub.qev". A null in the table stands
    // for the full path, unchanged.
    const std::string name = file.stem().string();
    ASSERT_NE(host.Entry(name), nullptr);
    EXPECT_EQ(*host.Entry(name)->FindData<std::string>("FileName"), c.stored ? c.stored : file.string());
    EXPECT_EQ(host.Flag(name, "EnableFlag"), 1);
    EXPECT_EQ(host.Flag(name, "GlobalFlag"), 0);
  }
  // The relative entry loads from the folder.
  EXPECT_TRUE(host.Manager().LoadDLL("InSub"));
  // A second file of the same name.
  const fs::path again = root / "elsewhere" / "InDir.qev";
  // This is another path with the same plug-in name, "InDir". The name is the key of the list, so
  // AddDll refuses the file and the first entry keeps its own path.
  fs::copy_file(CLoaderHost::FixturePath("LoaderGood"), again);
  EXPECT_FALSE(host.Manager().AddDll(again.c_str()));
  EXPECT_EQ(rec.Errors().back(), "CExtManager::AddDll error:\r\n - DLL of this name already exists (in DLL name list)");
  EXPECT_EQ(*host.Entry("InDir")->FindData<std::string>("FileName"), "InDir.qev");
  EXPECT_FALSE(host.Manager().AddDll((root / "elsewhere" / "Missing.qev").c_str()));
  EXPECT_TRUE(rec.HasError("CExtManager::AddDll error:\r\n - Cannot find DLL at '"));
  // The name ends at the first dot of the file name, and dots in folder names do not count. For
  // this path stem() would give "Two.dots"; the loop above may use it because its file names have
  // a single dot.
  EXPECT_EQ(PluginNameOfFile("/a.b/Two.dots.qev"), "Two");
}

// ---- Unloading ---------------------------------------------------------------------

class UnloadTest : public ExtManagerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterMapVarTypes());
    host.Install("LoaderGood");
    ASSERT_TRUE(host.Manager().LoadDLL("LoaderGood"));
  }
  // A descriptor as "format.Create" makes it for the plug-in, recorded in
  // its entry's Formats list.
  CFileConfig* AddFormat(const char* key) {
    // Held until the function returns, so the descriptor and the note of it in the plug-in's entry
    // are made under one lock.
    CSettingsTree::CLock lock(host.Settings());
    CVar* var = nullptr;
    const std::string path = std::string("Project maps.HF.") + key;
    // For the key "FXT" the descriptor is created at "Formats.Project maps.HF.FXT", while the
    // plug-in's entry records "Project maps.HF.FXT", without the leading "Formats.".
    if (!host.Settings().AppVarList.CreateEx(VarID_FileConfig, ("Formats." + path).c_str(), &var)) return nullptr;
    CFileConfig* fc = var->As<CFileConfig>();
    fc->FileExt = "fxt";
    fc->IsPluginFormat = true;
    fc->PluginName = "LoaderGood";
    CVarList* formats = nullptr;
    host.Entry("LoaderGood")->GetOrCreateData(VarID_varlist, "Formats", &formats);
    // var is reused for the new string item. That is harmless to the result, since fc was taken
    // from it before and still points to the descriptor.
    formats->Create(VarID_string, "", &var);
    var->Set(path);
    return fc;
  }
};

TEST_F(UnloadTest, CutsEverythingThatPointsIntoTheLibrary) {
  CFileConfig* fc = AddFormat("FXT");
  ASSERT_NE(fc, nullptr);
  // A copy of the descriptor, as a map keeps one.
  CVar copyVar;
  // This descriptor stands outside the "Formats" tree and is not noted in the plug-in's entry, so
  // unloading does not remove it. It knows its plug-in only by name, and that is what has to
  // protect it afterwards.
  ASSERT_TRUE(copyVar.Create(VarID_FileConfig, "copy"));
  CFileConfig* copy = copyVar.As<CFileConfig>();
  copy->IsPluginFormat = true;
  copy->PluginName = fc->PluginName;
  copy->FileExt = fc->FileExt;
  // A completion callback that runs the plug-in's function.
  CVar* echoVar = CQevRegistry::GetQevFuncVar("LoaderGood.FixtureEcho");
  ASSERT_NE(echoVar, nullptr);
  {
    CSettingsTree::CLock lock(host.Settings());
    CVarList* list = nullptr;
    ASSERT_TRUE(host.Settings().AppVarList.GetOrCreateDataEx(VarID_varlist,
                                                             "Fennmark.mem.temp.calcman.callbacks.OnComplete", &list));
    CVar* item = nullptr;
    // The item holds a pointer to the function's variable and not a function of its own. Unloading
    // has to find it by following that pointer, and must take out the item while the list stays.
    ASSERT_TRUE(list->Create(VarID_hvar, "", &item));
    *static_cast<CVar**>(item->GetDataPtr()) = echoVar;
  }
  CMapWrap* map = nullptr;
  CVar* mapVar = nullptr;
  ASSERT_TRUE(GetOrCreateMap("HF", &map));
  ASSERT_TRUE(GetMapVar("HF", &mapVar));
  // Before: the transfer reaches the plug-in, which declines.
  EXPECT_FALSE(copy->LoadMapFile(mapVar, "x.fxt", 0, &copyVar, false, false));
  // The transfer returns false both before and after the unload. Only this log line, written by
  // the plug-in, shows that the first one really went into the library.
  EXPECT_TRUE(rec.HasLog("LoaderGood: load map x.fxt"));

  ASSERT_TRUE(host.Manager().UnloadDll("LoaderGood"));
  EXPECT_TRUE(rec.HasLog("LoaderGood: shutdown"));
  EXPECT_FALSE(host.IsLoaded("LoaderGood"));
  // This save comes from the removal of the plug-in's descriptor; a plug-in without formats causes
  // none, as the next test shows.
  EXPECT_EQ(host.FormatsSaves(), 1);
  EXPECT_FALSE(host.Settings().AppVarExists("Formats.Project maps.HF.FXT"));
  EXPECT_EQ(host.Entry("LoaderGood")->FindData<CVarList>("Formats")->GetCount(), 1) << "the list itself stays";
  // The callback is gone but its list is still there and empty, so code that walks the list finds
  // nothing to run.
  EXPECT_EQ(host.Settings().GetList("Fennmark.mem.temp.calcman.callbacks.OnComplete", false)->GetCount(), 0);
  // The function stays registered and reports.
  EXPECT_TRUE(CQevRegistry::QevFuncExists("LoaderGood.FixtureEcho"));
  EXPECT_FALSE(Call("LoaderGood.FixtureEcho"));
  EXPECT_TRUE(rec.HasError("The function 'FixtureEcho' in the plugin 'LoaderGood' has not been loaded correctly."));
  // The copy looks its plug-in up by name and finds none.
  EXPECT_FALSE(copy->LoadMapFile(mapVar, "x.fxt", 0, &copyVar, false, false));
  EXPECT_EQ(rec.Errors().back(), "CFileConfig::LoadMapFile error:\r\n - plugin not found");
  // The entry stays installed and enabled.
  EXPECT_EQ(host.Flag("LoaderGood", "EnableFlag"), 1);
}

TEST_F(UnloadTest, FormatsAreSavedOnlyWhenThePluginHadAny) {
  // No AddFormat here: the plug-in has no descriptor to delete, so there is nothing new to write.
  ASSERT_TRUE(host.Manager().UnloadDll("LoaderGood"));
  EXPECT_EQ(host.FormatsSaves(), 0);
}

TEST_F(UnloadTest, ReloadedInTheSameRunItsNamesBindAgain) {
  ASSERT_TRUE(host.Manager().UnloadDll("LoaderGood"));
  ASSERT_TRUE(host.Manager().LoadDLL("LoaderGood"));
  // Unloading leaves the names registered. The reload finds them unbound and owned by the same
  // plug-in, so it binds them again, where a repeat by a loaded plug-in is refused.
  EXPECT_FALSE(rec.HasError("already defined"));
  bool echoed = false;
  EXPECT_TRUE(Call("LoaderGood.FixtureEcho", {}, &echoed));
  EXPECT_TRUE(echoed);
  // Another plug-in still cannot take the name.
  host.Install("LoaderOther");
  ASSERT_TRUE(host.Manager().LoadDLL("LoaderOther"));
  // Call is true because FixtureRegister in LoaderOther runs; the refusal arrives in this
  // variable. Ownership of the name decides, although LoaderOther has a FixtureEcho export of its
  // own to offer.
  bool registered = true;
  EXPECT_TRUE(Call("LoaderOther.FixtureRegister", {"FixtureEcho", "LoaderGood.FixtureEcho"}, &registered));
  EXPECT_FALSE(registered);
  EXPECT_TRUE(rec.HasError("function 'LoaderGood.FixtureEcho' already defined"));
}

TEST_F(UnloadTest, RemoveDllDeletesTheEntry) {
  // The plug-in is still loaded at this point, and RemoveDll accepts it without a separate
  // UnloadDll. Unlike unloading, it also takes the entry out of the installed list.
  ASSERT_TRUE(host.Manager().RemoveDll("LoaderGood"));
  EXPECT_EQ(host.Entry("LoaderGood"), nullptr);
  EXPECT_FALSE(host.Manager().DllExists("LoaderGood"));
}

// ---- Exit --------------------------------------------------------------------------

TEST_F(ExtManagerTest, ShutdownAndReleaseRunInReverseLoadOrder) {
  host.Install("LoaderGood");
  host.Install("LoaderOther");
  host.Manager().LoadAllDlls();
  ASSERT_TRUE(host.IsLoaded("LoaderGood") && host.IsLoaded("LoaderOther"));
  // Collects the shutdown lines of the whole log so far in the order they were written, so the
  // second comparison below contains the lines of the first.
  auto shutdowns = [&] {
    std::vector<std::string> order;
    for (const std::string& line : rec.Logs())
      if (line.find(": shutdown") != std::string::npos) order.push_back(line);
    return order;
  };
  EXPECT_TRUE(host.Manager().ShutdownDlls());
  EXPECT_EQ(shutdowns(), (std::vector<std::string>{"LoaderOther: shutdown", "LoaderGood: shutdown"}));
  // Release runs each plug-in's shutdown again, again last loaded first. ShutdownDlls must
  // therefore leave the libraries open, and a plug-in's shutdown has to cope with being called
  // twice in one run.
  EXPECT_TRUE(host.Manager().ReleaseDlls());
  EXPECT_EQ(shutdowns(), (std::vector<std::string>{"LoaderOther: shutdown", "LoaderGood: shutdown",
                                                   "LoaderOther: shutdown", "LoaderGood: shutdown"}));
  EXPECT_EQ(Handles()->GetCount(), 0);
  EXPECT_TRUE(rec.HasLog("CExtManager::ReleaseDlls - done!"));
}

// ---- Plug-ins of the rest of the program, through the real loader ---------------------

TEST_F(ExtManagerTest, ClientLibraryFixtureBindsTheRealTable) {
#ifdef VORN_CLIENT_FIXTURE
  // The program exports the message box the client library looks up.
  EXPECT_NE(dlsym(RTLD_DEFAULT, QEV_EXPORT_MESSAGE_BOX), nullptr);
  host.Install("FixturePlugin290", VORN_CLIENT_FIXTURE);
  ASSERT_TRUE(host.Manager().LoadDLL("FixturePlugin290"));
  // The version is read before the initialisation.
  const Msgs logs = rec.Logs();
  // Both searches run over the one copy of the log taken above, so the two positions can be
  // compared with each other.
  const auto version = std::find(logs.begin(), logs.end(), " - Fennmark 2.9.0");
  const auto ready = std::find(logs.begin(), logs.end(), "Fixture ready");
  // Both lines must be found before the order is checked: a missing "Fixture ready" would give the
  // end position, which lies after the version line and would let the comparison pass.
  ASSERT_NE(version, logs.end());
  ASSERT_NE(ready, logs.end());
  EXPECT_LT(version, ready);
  bool echoed = false;
  EXPECT_TRUE(Call("FixturePlugin290.FixtureEcho", {}, &echoed));
  EXPECT_TRUE(echoed);
#else
  GTEST_SKIP() << "the client library's fixture is not built here";
#endif
}

TEST_F(ExtManagerTest, QuentaRegistersItsFunctionsThroughTheRealLoader) {
  host.Install("Quenta", std::string(VORN_EXT_DIR) + "/Quenta.qev");
  ASSERT_TRUE(host.Manager().LoadDLL("Quenta"));
  CVarList* list = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFuncList(&list));
  int quenta = 0;
  // Held in a std::function because the lambda calls itself for nested lists, and a lambda stored
  // with auto could not name itself here.
  std::function<void(const CVarList&)> count = [&](const CVarList& l) {
    for (const CVar* var : l) {
      if (const CVarList* nested = var->As<CVarList>()) count(*nested);
      // A name whose export could not be bound stays registered, so IsLoaded is part of the
      // condition: without it a failed binding would still be counted.
      if (const CQevFunc* func = var->As<CQevFunc>(); func && func->GetPluginName() == "Quenta" && func->IsLoaded())
        ++quenta;
    }
  };
  count(*list);
  // Every row of Quenta's function table: the script entry points and its
  // standard library under names of their own (LoadFuncEx), the wiki page
  // under its export name (LoadFunc).
  EXPECT_EQ(quenta, 82);
  CQevFunc* wiki = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("Quenta.ExtWikiPage", &wiki));
  // Finding the name is not enough, since a registration that failed also leaves one; this shows
  // that the export was bound.
  EXPECT_TRUE(wiki->IsLoaded());
  EXPECT_TRUE(CQevRegistry::QevFuncExists("Quenta.RunScriptEx"));
}

}  // namespace
}  // namespace vorn
