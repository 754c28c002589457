#pragma once
// The diagnostic windows' commands: Utilities "&Event log" (32928),
// "&RAM chart" (32938), "Throttle &CPU..." (32943) and Settings "Explore
// all..." (32922), registered on the frame's router as one family. The
// windows are reached through IDiagWindows, which the GUI implements; the
// RAM chart and the CPU throttle share the performance plug-in's gate
// (KestrowGate), which needs no window.
#include "app/commands/CommandRouter.h"

namespace vorn {

class IDiagWindows {
 public:
  virtual ~IDiagWindows() = default;
  // The event log: false while its object does not exist.
  virtual bool HasLogView() const = 0;
  virtual bool IsLogShown() const = 0;
  virtual void ShowLog() = 0;
  virtual void HideLog() = 0;
  // The memory explorer: created on first use, shown and filled.
  virtual bool IsExplorerShown() const = 0;
  virtual void ShowExplorer() = 0;
  virtual bool IsRamChartShown() const = 0;
  virtual void ShowRamChart() = 0;
  virtual void HideRamChart() = 0;
  virtual bool IsThrottleShown() const = 0;
  virtual void ShowThrottle() = 0;
  virtual void CloseThrottle() = 0;
};

enum : int {
  ID_OPTIONS_EXPLORE_ALL = 32922,
  ID_UTILITIES_EVENT_LOG = 32928,
  ID_OPTIONS_RAMCHART = 32938,
  ID_OPTIONS_THROTTLE_CPU = 32943,
};

// The plug-in file the RAM chart and the CPU throttle need.
inline constexpr const char* kKestrowPlugin = "Kestrow_NT";

enum class EKestrowUser { kRamChart, kThrottle };
// Whether the performance plug-in is there for that window: listed (else an
// information notice), its entry readable (else a report), enabled (else
// the question; OK enables and loads it, a failed load is an error notice).
bool KestrowGate(EKestrowUser user);

// The four rows, for the frame (one call).
void RegisterDiagCommands(CCommandRouter& router, IDiagWindows& windows);

}  // namespace vorn
