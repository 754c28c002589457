#pragma once
// An application with the resource types registered and its resources and
// settings folders pointed into the test's private folder:
//   <root>/res (Climates, Vegetation, Masks) and <root>/ini.
// LoadLists() runs the settings sequence once so that the resource lists
// exist (files the sequence misses are reported and ignored).
#include <filesystem>
#include <string>

#include "app/VornApp.h"
#include "project/ResourceApp.h"
#include "support/AppFixture.h"

namespace vorn {

class CResourceFixture {
 public:
  CResourceFixture() {
    InitResources();
    m_res = m_app.Root() + "/res";
    m_ini = m_app.Root() + "/ini";
    for (const char* sub : {"/Climates", "/Vegetation", "/Masks"})
      std::filesystem::create_directories(m_res + sub);
    std::filesystem::create_directories(m_ini);
    App().SetAppValueT<std::string>("Paths.Vorn.Resources", m_res);
    App().SetAppValueT<std::string>("Paths.Vorn.IniDir", m_ini);
  }
  CVornApp& App() { return m_app.App(); }
  CAppFixture& Fixture() { return m_app; }
  const std::string& Res() const { return m_res; }
  const std::string& Ini() const { return m_ini; }
  std::string Climates() const { return m_res + "/Climates"; }
  void LoadLists() { App().LoadSettings(); }

 private:
  CAppFixture m_app;
  std::string m_res, m_ini;
};

}  // namespace vorn
