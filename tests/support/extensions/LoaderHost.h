#pragma once
// CLoaderHost: a headless host with an extension manager (and, on request,
// the project object: InitProjectObject), for the tests
// that load real .qev files: the fixture plug-ins built by tests/CMakeLists
// (LoaderGood, LoaderInitFalse ...; VORN_LOADER_FIXTURE_DIR) and the
// delivered ones (VORN_EXT_DIR). It counts the saves of the settings files
// instead of writing them, and releases every plug-in before the settings
// tree goes.
//
//   CLoaderHost host;
//   host.Install("LoaderGood");            // an enabled entry, absolute path
//   ASSERT_TRUE(host.Manager().LoadDLL("LoaderGood"));
#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/VarList.h"
#include "extensions/ExtManager.h"
#include "support/project/ProjectHost.h"

namespace vorn {

class CLoaderHost : public CProjectHost {
 public:
  CLoaderHost();
  ~CLoaderHost();

  CExtManager& Manager() { return m_manager; }
  // The fixture file of that name in the test folder.
  static std::string FixturePath(const std::string& name);
  // Adds an entry "name" to Extensions.DllInfo with FileName file (the
  // fixture's path when empty) and EnableFlag true; silent sets SilentError.
  void Install(const std::string& name, const std::string& file = "", bool silent = false);
  // The entry of an installed plug-in; null when none.
  CVarList* Entry(const std::string& name);
  // A bool item of an entry; -1 when absent.
  int Flag(const std::string& name, const char* item);
  bool IsLoaded(const std::string& name);
  // The project object with a map variable of each name (not initialised).
  bool AddProjectMaps(std::initializer_list<const char*> names);

  int ExtensionsSaves() const { return m_extSaves.load(); }
  int FormatsSaves() const { return m_formatSaves.load(); }

 private:
  std::atomic<int> m_extSaves{0};
  std::atomic<int> m_formatSaves{0};
  CExtManager m_manager;
};

// Writes extensions.ini.xml into the settings folder dir, listing the
// fixture plug-ins of those names, enabled, in load order.
void WriteFixtureExtensionsIni(const std::string& dir, const std::vector<std::string>& names);

}  // namespace vorn
