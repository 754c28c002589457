#pragma once
// The project's two hooks up into the windows: the map view (show a map
// after a job, render the view buffer as job 3001, the water-table display
// options, the loading text) and the document (its path name and title).
// The Qt view and document implement them and install themselves; tests
// install stubs. The core never sees the window classes.
//
// A call through a hook runs under the hook's lock, and removing a hook waits
// for calls in flight, so a worker never calls into a destroyed view.
#include <functional>
#include <string>

namespace vorn {

class IMapViewHook {
 public:
  virtual ~IMapViewHook() = default;
  // Posts the switch to a project map into the view's redraw mailbox; false
  // for a name that is no project map.
  virtual bool ShowMap(const std::string& mapName, bool baseZoom, bool openEditor) = 0;
  // Job 3001: renders the view buffer on the calculation thread.
  virtual bool RedrawBufferThreadProc() = 0;
  // "Show water table salinity" and "Show water table in water map".
  virtual void SetWaterTableDisplay(bool salinity, bool inWaterMap) = 0;
  virtual void DrawScrText(const std::string& text) {}
  virtual void SetLoadingFlag(bool loading) {}
};

class IDocumentHook {
 public:
  virtual ~IDocumentHook() = default;
  // The framework's "set path name" with the recent-file flag.
  virtual void SetPathName(const std::string& path, bool addToMRU) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // Delete contents and new document ("Untitled").
  virtual void ResetToNew() = 0;
};

// Installs the view (null removes it, waiting for calls in flight).
void SetViewHook(IMapViewHook* view);
bool HasViewHook();
// Runs fn with the view; false when there is none.
bool WithView(const std::function<void(IMapViewHook&)>& fn);

void SetDocumentHook(IDocumentHook* doc);
bool HasDocumentHook();
bool WithDocument(const std::function<void(IDocumentHook&)>& fn);

// Installs the wait pump: called repeatedly by a thread that waits for the
// calculation thread to end (freeing the project, shutdown), so that the GUI
// can answer a message box the worker handed to it meanwhile. The GUI
// installs one that processes its pending events; null removes it.
void SetWorkerWaitPump(std::function<void()> pump);
void RunWorkerWaitPump();

}  // namespace vorn
