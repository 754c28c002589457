#pragma once
// An application with the resource types registered and its resources and
// settings folders pointed into a private folder:
//   <root>/res (Climates, Vegetation, Masks) and <root>/ini.
// The program folder is the test program's (with the shipped defaults
// folders), or with bareProgram an empty one of its own, so that no shipped
// index is found. LoadLists() runs the settings sequence once so that the
// resource lists exist (files the sequence misses are reported and ignored).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/VornApp.h"
#include "app/VornAppSettings.h"
#include "project/ResourceApp.h"

namespace vorn {

// Installs the resource hooks of the settings sequence for its lifetime and
// puts the earlier hooks back, so that other tests of the same program see
// the sequence as they expect it.
class CResourceHooksGuard {
 public:
  CResourceHooksGuard() : m_saved(GetSettingsHooks()) { InitResources(); }
  ~CResourceHooksGuard() { GetSettingsHooks() = m_saved; }
  CResourceHooksGuard(const CResourceHooksGuard&) = delete;
  CResourceHooksGuard& operator=(const CResourceHooksGuard&) = delete;

 private:
  SSettingsHooks m_saved;
};

class CResourceFixture {
 public:
  explicit CResourceFixture(bool bareProgram = false) {
    namespace fs = std::filesystem;
    static std::atomic<int> count{0};
    const char* home = std::getenv("HOME");
    m_root = std::string(home && *home ? home : "/tmp") + "/resfx" + std::to_string(++count);
    std::error_code ec;
    fs::remove_all(m_root, ec);
    SVornAppFolders folders;
    folders.programDir = bareProgram ? m_root + "/program" : fs::read_symlink("/proc/self/exe").parent_path().string();
    folders.userDir = m_root + "/user";
    folders.logDir = m_root + "/user/logs";
    folders.tempRoot = m_root + "/temp";
    fs::create_directories(m_root + "/program");
    m_app = std::make_unique<CVornApp>(folders);
    EXPECT_TRUE(m_app->InitInstance());
    m_res = m_root + "/res";
    m_ini = m_root + "/ini";
    for (const char* sub : {"/Climates", "/Vegetation", "/Masks"}) fs::create_directories(m_res + sub);
    fs::create_directories(m_ini);
    App().SetAppValueT<std::string>("Paths.Vorn.Resources", m_res);
    App().SetAppValueT<std::string>("Paths.Vorn.IniDir", m_ini);
  }
  ~CResourceFixture() {
    m_app->ExitInstance();
    m_app.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }
  CResourceFixture(const CResourceFixture&) = delete;
  CResourceFixture& operator=(const CResourceFixture&) = delete;

  CVornApp& App() { return *m_app; }
  const std::string& Root() const { return m_root; }
  const std::string& Res() const { return m_res; }
  const std::string& Ini() const { return m_ini; }
  std::string Climates() const { return m_res + "/Climates"; }
  void LoadLists() { App().LoadSettings(); }

 private:
  CResourceHooksGuard m_hooks;
  std::string m_root, m_res, m_ini;
  std::unique_ptr<CVornApp> m_app;
};

}  // namespace vorn
