// The application's project object: made and deleted by the project layer
// (project/ProjectObject.h); the application adds the recent-file save.
#include "app/VornApp.h"
#include "project/MapGroup.h"
#include "project/ProjectObject.h"

namespace vorn {

bool CVornApp::InitProjectObject() {
  if (m_mapGroup.load()) return true;
  bool ok = false;
  CMapGroup* group = CreateProjectObject(&ok);
  if (!group) return false;
  m_mapGroup.store(group);
  SetMruSaver([this] { return SaveMruIni(); });
  return ok;
}

void CVornApp::FreeProjectObject() {
  CMapGroup* group = m_mapGroup.load();
  if (!group) return;
  SetMruSaver(nullptr);
  // Deleting waits for the worker, which may still ask the project.
  DeleteProjectObject(group);
  m_mapGroup.store(nullptr);
}

}  // namespace vorn
