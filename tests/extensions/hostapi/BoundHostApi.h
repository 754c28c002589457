#pragma once
// The host API as a plug-in sees it: every name bound once through the
// in-process lookup callback, then called with the plug-in's hID first.
//   CBoundHostApi api(plugin.ID());  QevHVar v = api.var_Create(QEV_TYPE_INT, "a.b");
// A name without a handler fails the test when called.
#include <gtest/gtest.h>

#include "plugins/api/QevHostApi.h"
#include "support/extensions/InProcessPlugin.h"

namespace vorn {

class CBoundHostApi {
 public:
  explicit CBoundHostApi(QevHVar hID) : m_hID(hID) {
#define VORN_BIND(id, name, ...) m_##id = reinterpret_cast<QevApiProc_##id>(CInProcessPlugin::Lookup(hID, name));
    QEV_HOST_API(VORN_BIND)
#undef VORN_BIND
  }

#define VORN_CALL_ARGS(...) (m_hID __VA_OPT__(, ) __VA_ARGS__)
#define VORN_WRAP(id, name, client, ret, fail, params, args) \
  ret id params {                                            \
    if (m_##id) return m_##id VORN_CALL_ARGS args;           \
    ADD_FAILURE() << name " has no handler";                 \
    return fail;                                             \
  }
  QEV_HOST_API(VORN_WRAP)
#undef VORN_WRAP
#undef VORN_CALL_ARGS

 private:
  QevHVar m_hID;
#define VORN_POINTER(id, ...) QevApiProc_##id m_##id = nullptr;
  QEV_HOST_API(VORN_POINTER)
#undef VORN_POINTER
};

}  // namespace vorn
