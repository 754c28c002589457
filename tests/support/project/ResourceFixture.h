#pragma once
// A project host with its resources and settings folders pointed into a
// private folder: <root>/res (Climates, Vegetation, Masks) and <root>/ini.
// The program folder is the test program's (with the shipped defaults
// folders), or with bareProgram an empty one of its own, so that no shipped
// index is found. LoadLists() runs the resource steps of the settings
// sequence once so that the resource lists exist (files they miss are
// reported and ignored).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "project/resources/Climate.h"
#include "project/resources/ResourceLibrary.h"
#include "support/project/ProjectHost.h"

namespace vorn {

class CResourceFixture {
 public:
  explicit CResourceFixture(bool bareProgram = false) {
    namespace fs = std::filesystem;
    static std::atomic<int> count{0};
    const char* home = std::getenv("HOME");
    m_root = std::string(home && *home ? home : "/tmp") + "/resfx" + std::to_string(++count);
    std::error_code ec;
    fs::remove_all(m_root, ec);
    fs::create_directories(m_root + "/program");
    m_host = std::make_unique<CProjectHost>(true, bareProgram ? m_root + "/program" : std::string());
    m_res = m_root + "/res";
    m_ini = m_root + "/ini";
    for (const char* sub : {"/Climates", "/Vegetation", "/Masks"}) fs::create_directories(m_res + sub);
    fs::create_directories(m_ini);
    Settings().SetAppValueT<std::string>("Paths.Vorn.Resources", m_res);
    Settings().SetAppValueT<std::string>("Paths.Vorn.IniDir", m_ini);
  }
  ~CResourceFixture() {
    m_host.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }
  CResourceFixture(const CResourceFixture&) = delete;
  CResourceFixture& operator=(const CResourceFixture&) = delete;

  CProjectHost& Host() { return *m_host; }
  CSettingsTree& Settings() { return m_host->Settings(); }
  CResourceLibrary& Resources() { return m_host->Resources(); }
  const std::string& Root() const { return m_root; }
  const std::string& Res() const { return m_res; }
  const std::string& Ini() const { return m_ini; }
  std::string Climates() const { return m_res + "/Climates"; }
  void LoadLists() { m_host->LoadLists(); }
  // Empties the library's climate list.
  void ClearClimates() {
    while (Resources().GetClimateCount() > 0) Resources().DeleteClimate(0);
  }
  // Empties the climate list and makes one climate of that name; null when
  // it cannot be made.
  CClimate* OnlyClimate(const char* name) {
    ClearClimates();
    CClimate* c = nullptr;
    if (!Resources().CreateClimate(&c) || !c) return nullptr;
    c->m_Name = name;
    return c;
  }

 private:
  std::string m_root, m_res, m_ini;
  std::unique_ptr<CProjectHost> m_host;
};

}  // namespace vorn
