// Quenta.qev: the host binds the plug-in here; everything else is the
// language library.
#include "plugins/Quenta/QuentaExports.h"
#include "plugins/api/ExtAPI.h"

extern "C" QEV_EXPORT bool ExtInitPlugin(QevLookupProc lookup, QevHVar hID) {
  try {
    if (!vorn::g_ExtAPI.InitAPI(lookup, hID)) return false;
    vorn::quenta::RegisterQuenta();
    return true;
  } catch (...) {
    return false;
  }
}
