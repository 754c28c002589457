#pragma once
// CClientProbeHost: a loader host with a project holding the maps "HF" and
// "TX" and the client library's probe plug-in loaded by the real loader
// (support/extensions/fixture/ClientProbe.cpp).
//
//   CClientProbeHost probe;
//   ASSERT_TRUE(probe.Start());
//   EXPECT_EQ(probe.Row("WndRoundTrip"), "ok");
#include <string>

#include "core/Var.h"
#include "support/extensions/LoaderHost.h"

namespace vorn {

class CClientProbeHost : public CLoaderHost {
 public:
  // The project with its two maps, "Paths.Vorn.Resources", then the probe.
  bool Start();
  // The probe's outcome of one row ("ok", or what went wrong).
  std::string Row(const std::string& row);
  // The probe's project_GetMap of a map, count times, with a result
  // variable of the caller's: the map when every answer was the same.
  bool GetMap(const std::string& mapName, int count, CVar& rval);
  // The plug-in's temporary variables held by the host now.
  int Temporaries();
};

}  // namespace vorn
