#pragma once
// The view's redraw mailbox: any thread (a calculation, a script, a
// plug-in) asks the view to show a map, refresh it or redraw regions of
// it; the view's timer takes everything asked so far in one step.
//
// Threads: every member may be called from any thread. Writing and taking
// happen under one lock, so a request written between the timer's read and
// its emptying is never lost: it is either in the batch taken or stays for
// the next one.
#include <mutex>
#include <string>
#include <vector>

namespace vorn {

struct SRedrawRegion {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool progress = false;
};

// One batch of requests, as taken by the timer.
struct SRedrawRequests {
  // Show a map: the last request wins.
  bool showMap = false;
  std::string mapName;
  bool baseZoom = false;
  bool openEditor = false;
  // Redraw the shown map (force: re-render the buffer).
  bool redraw = false;
  bool force = false;
  // Regions of the shown map to re-render, then one repaint.
  std::vector<SRedrawRegion> regions;

  bool Empty() const { return !showMap && !redraw && regions.empty(); }
};

class CRedrawMailbox {
 public:
  // A new map to show drops the regions flagged for the old one.
  void PostShowMap(const std::string& mapName, bool baseZoom, bool openEditor);
  void PostRedraw(bool force);
  void PostRegion(const SRedrawRegion& region);
  // Everything posted so far; the mailbox is empty afterwards.
  SRedrawRequests Take();
  bool HasRequests() const;

 private:
  mutable std::mutex m_lock;
  SRedrawRequests m_pending;
};

}  // namespace vorn
