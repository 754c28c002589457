#pragma once
// A headless application in a temporary folder for the map benchmarks, with
// one plug-in tile format for heightfield mosaics
// ("Formats.Generic maps.HF.<EXT>") served by the benchmark's own driver.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "app/VornApp.h"
#include "maps/FileConfig.h"
#include "maps/MapWrap.h"
#include "maps/formats/FormatDriver.h"

namespace vorn::bench {

struct SBenchWorld {
  std::string root;
  std::unique_ptr<CVornApp> app;
  std::string driverName;
  CVar* format = nullptr;  // the heightfield tile format, when one was asked for
  bool project = false;
  bool projectReady = false;

  // name: the temporary folder's stem and the driver's plug-in name.
  SBenchWorld(const std::string& name, const SFormatDriver& driver, bool withProject)
      : driverName(name), project(withProject) {
    std::string tmpl = "/tmp/vorn_" + name + "_XXXXXX";
    root = mkdtemp(tmpl.data()) ? tmpl : "/tmp";
    SVornAppFolders folders;
    folders.userDir = root + "/user";
    folders.logDir = root + "/user/logs";
    folders.tempRoot = root + "/temp";
    app = std::make_unique<CVornApp>(folders);
    app->InitInstance();
    if (project) projectReady = app->InitProjectObject();
    RegisterMapVarTypes();
    RegisterFormatDriver(name.c_str(), driver);
  }
  // ext: the heightfield tile format's file extension.
  SBenchWorld(const std::string& name, const std::string& ext, const SFormatDriver& driver, bool withProject)
      : SBenchWorld(name, driver, withProject) {
    format = AddTileFormat("HF", ext);
  }
  ~SBenchWorld() {
    if (project) app->FreeProjectObject();
    app->ExitInstance();
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  SBenchWorld(const SBenchWorld&) = delete;
  SBenchWorld& operator=(const SBenchWorld&) = delete;

  // A plug-in format "Formats.Generic maps.<typeName>.<EXT>" served by the
  // world's driver; null when it cannot be made.
  CVar* AddTileFormat(const std::string& typeName, const std::string& ext) {
    std::string upper = ext;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::lock_guard<std::recursive_mutex> lock(app->Settings().GetLock());
    CVar* var = nullptr;
    if (!app->AppVarList.GetOrCreateEx(VarID_FileConfig, ("Formats.Generic maps." + typeName + "." + upper).c_str(),
                                       &var))
      return nullptr;
    CFileConfig* cfg = var->As<CFileConfig>();
    cfg->FileExt = ext;
    cfg->IsPluginFormat = true;
    cfg->PluginName = driverName;
    return var;
  }
};

}  // namespace vorn::bench
