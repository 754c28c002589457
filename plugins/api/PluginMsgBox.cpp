#include "plugins/api/PluginMsgBox.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>

#include "plugins/api/QevApi.h"

namespace vorn {

namespace {

VornMessageBoxProc FindProgramBox() {
  return reinterpret_cast<VornMessageBoxProc>(dlsym(RTLD_DEFAULT, QEV_EXPORT_MESSAGE_BOX));
}

// Looked up once, when the plug-in is loaded (or at the first box, should
// one come before that).
VornMessageBoxProc ProgramBox() {
  static const VornMessageBoxProc box = FindProgramBox();
  return box;
}
[[maybe_unused]] const VornMessageBoxProc g_boxAtLoad = ProgramBox();

std::atomic<PluginBoxCapture> g_capture{nullptr};

}  // namespace

void SetPluginBoxCapture(PluginBoxCapture capture) { g_capture.store(capture); }

int ShowPluginMessageBox(const char* text, const char* caption, uint32_t style) {
  if (!text) text = "";
  if (!caption) caption = "";
  if (VornMessageBoxProc box = ProgramBox()) return box(text, caption, style);
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
  if (PluginBoxCapture capture = g_capture.load()) capture(text, caption, style);
  // Every box the library raises has one button.
  return kQevAnswerOk;
}

}  // namespace vorn
