#pragma once
// The windows' side of IHostUi (core/ui/HostUi.h): the services the
// headless layers ask of the GUI. Installed once by the program's run
// (SetHostUi) after the QApplication exists and removed before it goes.
// What the GUI does not show yet (the map view, the document, the progress
// windows) keeps its headless answer.
#include "core/ui/HostUi.h"

namespace vorn {

class CGuiHostUi : public CHeadlessUi {
 public:
  // The GUI thread answers the message boxes a worker handed to it while
  // another thread waits for that worker.
  void PumpWhileWaiting() override;
  // Closes the main windows on the GUI thread (queued from any thread);
  // closing the main window runs the orderly exit.
  bool ForceShutdown() override;
};

}  // namespace vorn
