/*
 * Answers message-box calls through an installed hook or, with none, by returning the default
 * button's answer without waiting. Hook and logger are process-wide atomics, so one thread may
 * install them while another shows a box. The style word is decoded through a button table, from
 * which the default answer is picked.
 */
#include "platform/MsgBox.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace vorn {

namespace {
std::atomic<MessageBoxHook> g_hook{nullptr};
std::atomic<MessageBoxLogger> g_logger{nullptr};
}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { g_hook.store(hook); }
MessageBoxHook GetMessageBoxHook() { return g_hook.load(); }
void SetMessageBoxLogger(MessageBoxLogger logger) { g_logger.store(logger); }

int GetMessageBoxButtons(uint32_t style, int buttons[3]) {
  static const int kTable[][3] = {
      {IDOK, 0, 0},     {IDOK, IDCANCEL, 0},    {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
      {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0},
  };
  uint32_t type = style & MB_TYPEMASK;
  // A type past the table, such as 7, is treated as a plain OK box.
  if (type >= sizeof(kTable) / sizeof(kTable[0])) type = 0;
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    buttons[i] = kTable[type][i];
    if (buttons[i]) ++count;
  }
  return count;
}

int GetDefaultAnswer(uint32_t style) {
  int buttons[3];
  int count = GetMessageBoxButtons(style, buttons);
  // MB_YESNO with MB_DEFBUTTON2 is 0x104: index 1 of two buttons, so IDNO. With 0x304, index 3 is
  // past the end and IDYES comes back.
  unsigned index = (style & MB_DEFMASK) >> 8;
  return buttons[index < static_cast<unsigned>(count) ? index : 0];
}

int ShowMessageBox(const char* text, const char* caption, uint32_t style) {
  // Loaded once into a local, so a hook removed between the test and the call cannot leave a null
  // to call.
  if (MessageBoxHook hook = g_hook.load()) return hook(text ? text : "", caption ? caption : "Vorn", style);
  if (MessageBoxLogger log = g_logger.load()) log(("MessageBox: '" + std::string(text ? text : "") + "'").c_str());
  return GetDefaultAnswer(style);
}

int ShowMessageBoxNoLog(const char* text, const char* caption, uint32_t style) {
  if (MessageBoxHook hook = g_hook.load()) return hook(text ? text : "", caption ? caption : "Vorn", style);
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "Vorn", text ? text : "");
  std::fflush(stderr);
  return GetDefaultAnswer(style);
}

}  // namespace vorn

extern "C" __attribute__((visibility("default"))) int VornMessageBox(const char* text, const char* caption,
                                                                     uint32_t style) {
  return vorn::ShowMessageBox(text, caption, style);
}
