#pragma once
// CProjectHost: a headless host with the project layer's services: the
// resource library (installed) and, on request, the project object of the
// run (project/ProjectObject.h), as the application would make them.
//
//   CProjectHost host;
//   host.LoadLists();                 // the resource lists and their indexes
//   ASSERT_TRUE(host.InitProjectObject());
#include <string>

#include "project/MapGroup.h"
#include "project/ProjectObject.h"
#include "project/resources/ResourceLibrary.h"
#include "support/core/HeadlessHost.h"

namespace vorn {

class CProjectHost : public CHeadlessHost {
 public:
  explicit CProjectHost(bool init = true, const std::string& programDir = "")
      : CHeadlessHost(init, programDir), m_resources(Settings()) {
    SetResourceLibrary(&m_resources);
  }
  ~CProjectHost() {
    FreeProjectObject();
    if (GetResourceLibrary() == &m_resources) SetResourceLibrary(nullptr);
  }

  CResourceLibrary& Resources() { return m_resources; }
  // The resource steps of the settings sequence, in its order: the lists,
  // the indexes, the schemes and the masks.
  void LoadLists() {
    m_resources.CreateLists();
    m_resources.LoadMaterialIni();
    m_resources.LoadClimateIni();
    m_resources.LoadVegetationIni();
    m_resources.LoadSchemesIni();
    m_resources.LoadMasks();
  }
  bool InitProjectObject() {
    if (m_project) return true;
    bool ok = false;
    m_project = CreateProjectObject(&ok);
    return m_project && ok;
  }
  void FreeProjectObject() {
    DeleteProjectObject(m_project);
    m_project = nullptr;
  }
  CMapGroup* Project() { return m_project; }

 private:
  CResourceLibrary m_resources;
  CMapGroup* m_project = nullptr;
};

}  // namespace vorn
