#pragma once
// The GUI side of ShowMessageBox (platform/MsgBox.h): boxes are shown on the
// GUI thread; a worker's call is carried there and waits for the answer.
#include <cstdint>

namespace vorn {

// Installs / removes the hook. Install after the QApplication exists; remove
// before it is destroyed and before worker threads are joined, so that a
// late box from a worker cannot wait on a GUI thread that has stopped answering.
void InstallGuiMessageBoxHook();
void RemoveGuiMessageBoxHook();

// Shows one box on the calling thread (must be the GUI thread).
int ShowGuiMessageBox(const char* text, const char* caption, uint32_t style);

}  // namespace vorn
