#pragma once
// The message box of a plug-in. The program exports one box function,
// VornMessageBox, which the library looks up among the program's symbols
// when the plug-in is loaded; a box raised on a worker thread is carried to
// the GUI thread there. A process without it (a test host) gets the text on
// standard error and in the capture hook, if one is installed, and the
// answer OK: the library's boxes have that one button.
#include <cstdint>

namespace vorn {

// Style words and answers as the program's box takes them.
enum : uint32_t { kQevBoxOk = 0x0, kQevBoxIconError = 0x10 };
enum : int { kQevAnswerOk = 1 };

// Shows the box; any thread.
int ShowPluginMessageBox(const char* text, const char* caption, uint32_t style);

// Tests install a recorder of the boxes that no program shows; null removes
// it.
using PluginBoxCapture = void (*)(const char* text, const char* caption, uint32_t style);
void SetPluginBoxCapture(PluginBoxCapture capture);

}  // namespace vorn
