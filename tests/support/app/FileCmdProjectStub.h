#pragma once
// A project for the File menu's commands that records what they ask of it
// ("SaveAll(false)", "AutoLoadMap HF" ...) and answers as its fields say.
// Its map loads set the flags of the map in the installed map list as the
// project's own load does.
#include <optional>
#include <string>
#include <vector>

#include "app/commands/ProjectCommands.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"

namespace vorn {

class CFileCmdProjectStub : public IFileCmdProject {
 public:
  bool busy = false, init = true, modified = false, formatsOk = true;
  bool saveAsResult = false, saveAllResult = true, loadResult = true, autoLoadResult = true;
  std::string path;
  std::string refusal;  // SaveRefusal's answer
  std::optional<bool> anySaved = true;
  std::vector<std::string> calls;

  bool IsBusy() const override { return busy; }
  bool IsProjectInit() const override { return init; }
  bool IsModified() override { return modified; }
  bool CheckGroupFormats() override { return formatsOk; }
  std::string GetProjectPath() const override { return path; }
  bool SetProjectPath(const std::string& p) override {
    calls.push_back("SetProjectPath " + p);
    path = p;
    return true;
  }
  bool SaveProjectFile() override {
    calls.push_back("SaveProjectFile");
    return true;
  }
  bool SaveGroupAsDialog() override {
    calls.push_back("SaveGroupAsDialog");
    if (saveAsResult) path = "/chosen/project.proj";
    return saveAsResult;
  }
  bool SaveAll(bool force) override {
    calls.push_back(force ? "SaveAll(true)" : "SaveAll(false)");
    return saveAllResult;
  }
  bool LoadAll() override {
    calls.push_back("LoadAll");
    return loadResult;
  }
  bool FreeGroup(bool abortIfBusy) override {
    calls.push_back(abortIfBusy ? "FreeGroup(true)" : "FreeGroup(false)");
    return true;
  }
  void SetUntitled() override { calls.push_back("SetUntitled"); }
  bool AutoLoadMap(const std::string& name) override {
    calls.push_back("AutoLoadMap " + name);
    // As the project's load: ready and saved as the load went.
    SetMapFlag(name.c_str(), MAPFLAG_IsReady, autoLoadResult);
    SetMapFlag(name.c_str(), MAPFLAG_IsSaved, autoLoadResult);
    return autoLoadResult;
  }
  bool RunThreadCalc(int job) override {
    calls.push_back("RunThreadCalc " + std::to_string(job));
    return true;
  }
  std::optional<bool> AnyMapSaved() override { return anySaved; }
  std::string SaveRefusal() override { return refusal; }
};

}  // namespace vorn
