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
  CVar* format = nullptr;  // the tile format of the mosaics
  bool project = false;

  // name: the temporary folder's stem and the driver's plug-in name; ext:
  // the format's file extension (upper case in the settings path).
  SBenchWorld(const std::string& name, const std::string& ext, const SFormatDriver& driver, bool withProject)
      : project(withProject) {
    std::string tmpl = "/tmp/vorn_" + name + "_XXXXXX";
    root = mkdtemp(tmpl.data()) ? tmpl : "/tmp";
    SVornAppFolders folders;
    folders.userDir = root + "/user";
    folders.logDir = root + "/user/logs";
    folders.tempRoot = root + "/temp";
    app = std::make_unique<CVornApp>(folders);
    app->InitInstance();
    if (project) app->InitProjectObject();
    RegisterMapVarTypes();
    RegisterFormatDriver(name.c_str(), driver);
    std::string upper = ext;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::lock_guard<std::recursive_mutex> lock(app->GetSettingsLock());
    if (app->AppVarList.GetOrCreateEx(VarID_FileConfig, ("Formats.Generic maps.HF." + upper).c_str(), &format)) {
      CFileConfig* cfg = format->As<CFileConfig>();
      cfg->FileExt = ext;
      cfg->IsPluginFormat = true;
      cfg->PluginName = name;
    }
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
};

}  // namespace vorn::bench
