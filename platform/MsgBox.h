#pragma once
// Message boxes. The style word keeps the original layout: buttons in bits
// 0-3, icon in bits 4-7, default button in bits 8-11. Answers are the
// classic IDOK..IDNO numbers, which files and scripts rely on.
//
// ShowMessageBox may be called from any thread. The GUI installs a hook that
// shows the box on the GUI thread (a worker's call is carried there and
// waits for the answer). Without a hook (tests, headless runs) the text is
// logged and the default button's answer comes back at once.
#include <cstdint>

namespace vorn {

enum : uint32_t {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONHAND = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON1 = 0x000,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_TYPEMASK = 0x0F,
  MB_ICONMASK = 0xF0,
  MB_DEFMASK = 0xF00,
};

enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Shows the box and returns the answer. Must not block forever: the hook is
// called on the caller's thread and does the crossing itself.
using MessageBoxHook = int (*)(const char* text, const char* caption, uint32_t style);

// Installed by the GUI once it can show boxes; null removes it.
void SetMessageBoxHook(MessageBoxHook hook);
MessageBoxHook GetMessageBoxHook();

// Where a box shown without a hook writes its log line. The platform knows
// no log: the core installs its log function here (core/Report.h); without
// one the line is dropped.
using MessageBoxLogger = void (*)(const char* line);
void SetMessageBoxLogger(MessageBoxLogger logger);

// The buttons of a style word, in order (up to three), and the answer of its
// default button (the first button when the default bits point past the end).
int GetMessageBoxButtons(uint32_t style, int buttons[3]);
int GetDefaultAnswer(uint32_t style);

// The box through the hook; without one, logs "MessageBox: '%s'" and gives
// the default answer.
int ShowMessageBox(const char* text, const char* caption, uint32_t style);
inline int ShowMessageBox(const char* text, uint32_t style) { return ShowMessageBox(text, "Vorn", style); }
// The same, for the log's own failure: without a hook the text goes to
// standard error, never back into the log.
int ShowMessageBoxNoLog(const char* text, const char* caption, uint32_t style);

}  // namespace vorn

// The one message-box symbol the program exports for plug-ins.
extern "C" int VornMessageBox(const char* text, const char* caption, uint32_t style);
