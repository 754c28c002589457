/*
 * Routes calls from code without windows to whichever four roles are installed, or to one shared
 * headless object. SetHostUi swaps the role pointers in a single slot; a CHostUiCall copies them
 * and raises the slot's in-flight count until it is destroyed, which is what SetHostUi waits on.
 * The link and document openers check their text first and take a pin only once it has passed. The
 * IShellHost bodies here are the fallbacks that run when no override replaces them.
 */
#include "core/hostui/HostUi.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "core/Report.h"
#include "core/commonctrl/CommonCtrl.h"
#include "core/progress/ProgressDlg.h"

namespace vorn {

namespace {
CHeadlessUi g_headless;
std::atomic<int> g_forceShutdownRequests{0};

// The installed roles and the calls pinned to them.
struct SHostUiSlot {
  std::mutex lock;
  std::condition_variable idle;
  IViewHost* view = &g_headless;
  IDialogHost* dialogs = &g_headless;
  IDisplayMetrics* metrics = &g_headless;
  IShellHost* shell = &g_headless;
  int inFlight = 0;
};

template <class Role>
Role* OrHeadless(Role* role) {
  // The cast picks the Role base inside the one headless object, which inherits all four
  // interfaces.
  return role ? role : static_cast<Role*>(&g_headless);
}

// Built on first use, so a call made during static initialisation still finds a constructed mutex.
SHostUiSlot& Slot() {
  static SHostUiSlot slot;
  return slot;
}
}  // namespace

std::unique_ptr<IProgressDlgView> IShellHost::CreateProgressDlgView(CCalcProgress_dlg&) { return nullptr; }
std::unique_ptr<ICommonCtrlView> IShellHost::CreateCommonCtrlView(CCommonCtrl&) { return nullptr; }

bool IShellHost::OnAppAbout() {
  WriteLogStr("About box: no window to show it in");
  return true;
}

bool IShellHost::ForceShutdown() {
  // Counts only when this base version runs; an override that does not call it leaves the count
  // alone.
  ++g_forceShutdownRequests;
  WriteLogStr("Shutdown requested: no main window to close");
  return true;
}

bool IShellHost::ForceRestart(const std::string& fileName) {
  WriteLogStrF("Restart requested ('%s'): no main window to close", fileName.c_str());
  return true;
}

int GetForceShutdownRequests() { return g_forceShutdownRequests.load(); }

bool IShellHost::OpenUrl(const std::string& url) {
  WriteLogStrF("OpenUrl: no window to open '%s'", url.c_str());
  return false;
}

bool IsWebLink(const std::string& url) {
  size_t rest = 0;
  if (strncasecmp(url.c_str(), "http://", 7) == 0)
    rest = 7;
  else if (strncasecmp(url.c_str(), "https://", 8) == 0)
    rest = 8;
  bool ok = rest > 0 && url.size() > rest;
  // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and count as blanks.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F) ok = false;
  return ok;
}

bool OpenWebLink(const std::string& url) {
  if (!IsWebLink(url)) {
    ReportErrorF("OpenWebLink error:\r\n - not a web link: '%s'", url.c_str());
    return false;
  }
  // The temporary lives to the end of the full expression, so the pin outlasts OpenUrl.
  return CHostUiCall().Shell().OpenUrl(url);
}

bool IShellHost::OpenDocument(const std::string& path) {
  WriteLogStrF("OpenDocument: no window to open '%s'", path.c_str());
  return false;
}

namespace {
// "name:" with a scheme's letters before the colon; a single letter is taken
// for a scheme too, as no drive letters exist here.
bool StartsWithScheme(const std::string& text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  // "mailto:x" is a scheme; "docs/a:b" is not, since the slash comes before the colon.
  for (char c : text) {
    if (c == ':') return true;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}
}  // namespace

bool OpenShellTarget(const std::string& target) {
  // Must precede the scheme test below, which would refuse "http:" as well.
  if (strncasecmp(target.c_str(), "http://", 7) == 0 || strncasecmp(target.c_str(), "https://", 8) == 0)
    return OpenWebLink(target);
  auto refuse = [&] {
    ReportErrorF("OpenShellTarget error:\r\n - '%s' is not a web address or a document", target.c_str());
    return false;
  };
  if (target.empty() || StartsWithScheme(target)) return refuse();
  struct stat st {};
  if (stat(target.c_str(), &st) != 0) {
    ReportErrorF("OpenShellTarget error:\r\n - cannot find file '%s'", target.c_str());
    return false;
  }
  const size_t n = target.size();
  // The length test keeps the pointer inside the string: "a.desktop" has n = 9 and is compared
  // from offset 1.
  const bool launcher = n >= 8 && strcasecmp(target.c_str() + n - 8, ".desktop") == 0;
  // One execute bit is enough to refuse: mode 0644 passes, 0744 does not.
  if (!S_ISREG(st.st_mode) || launcher || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return refuse();
  return CHostUiCall().Shell().OpenDocument(target);
}

void SetHostUi(IHostUi* ui) {
  // The roles are asked for outside the lock: the getters are the GUI's code.
  IViewHost* view = OrHeadless(ui ? ui->View() : nullptr);
  IDialogHost* dialogs = OrHeadless(ui ? ui->Dialogs() : nullptr);
  IDisplayMetrics* metrics = OrHeadless(ui ? ui->Metrics() : nullptr);
  IShellHost* shell = OrHeadless(ui ? ui->Shell() : nullptr);
  SHostUiSlot& slot = Slot();
  std::unique_lock lock(slot.lock);
  // Swapped before the wait, so new calls pin the new roles while the old ones drain.
  slot.view = view;
  slot.dialogs = dialogs;
  slot.metrics = metrics;
  slot.shell = shell;
  // Waiting releases the lock, which lets destructors unpin. A caller holding a pin itself would
  // wait forever.
  slot.idle.wait(lock, [&] { return slot.inFlight == 0; });
}

CHostUiCall::CHostUiCall() {
  SHostUiSlot& slot = Slot();
  std::lock_guard lock(slot.lock);
  // Copied under one lock, so a call never mixes roles from two installations.
  m_view = slot.view;
  m_dialogs = slot.dialogs;
  m_metrics = slot.metrics;
  m_shell = slot.shell;
  ++slot.inFlight;
}

CHostUiCall::~CHostUiCall() {
  SHostUiSlot& slot = Slot();
  std::lock_guard lock(slot.lock);
  if (--slot.inFlight == 0) slot.idle.notify_all();
}

}  // namespace vorn
