/*
 * Stands in for a loaded plug-in: a typed handle variable gives it an identity, and lookups go
 * straight to the host API table.
 */
#include "support/extensions/InProcessPlugin.h"

#include "extensions/ExtDLL.h"
#include "extensions/hostapi/HostApi.h"
#include "extensions/hostapi/HostTree.h"

namespace vorn {

CInProcessPlugin::CInProcessPlugin(const char* name) {
  // The type has to be registered before Create can make a variable of it.
  RegisterExtDllVarType();
  if (m_handle.Create(VarID_ExtDLL, name))
    static_cast<CExtDLL*>(m_handle.GetDataPtr())->SetPluginName(m_handle.GetName());
}

QevProc CInProcessPlugin::Lookup(QevHVar hID, const char* name) { return hID ? HostApiFind(name) : nullptr; }

int CInProcessPlugin::TempCount() const {
  CHostTree tree;
  // The default name gives a path ending in ".TestPlugin".
  const std::string path = std::string(kHostTempPath) + "." + Name();
  const CVarList* temp = tree.Root() ? tree.Root()->FindData<CVarList>(path) : nullptr;
  return temp ? temp->GetCount() : 0;
}

}  // namespace vorn
