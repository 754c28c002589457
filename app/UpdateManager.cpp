/*
 * Keeps the update channels in the settings tree, downloads their files and merges messages not
 * seen before into the stored lists, with read and new flags held apart from the messages.
 * InitChannels creates the default channels; AutoCheckForUpdates decides whether a check is due
 * and calls UpdateChannels, which runs UpdateChannel for one channel after another and adds up the
 * counts. Pointers into the tree are used under CSettingsTree::CLock, while downloads, questions
 * and error reports come after that lock's scope has ended. The text functions only format counts
 * and message fields.
 */
#include "app/UpdateManager.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>

#include "app/AppWindows.h"
#include "app/VornApp.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "core/progress/ProgressDlg.h"
#include "extensions/registry/QevFunc.h"
#include "extensions/registry/Registry.h"

namespace vorn {

namespace {

// Days between automatic checks. A negative value turns them off, and 0 makes a check due even on
// the day of the last one.
constexpr const char* kPeriodPath = "Local.UpdateManager.UpdatePeriod";
// Holds the text of GetDateStr, which DaysSinceLastCheck reads back with ParseDateStr.
constexpr const char* kLastCheckPath = "Local.UpdateManager.DateOfLastCheck";
// A missing flag counts as true, so permission is asked at the first check that falls due, not
// necessarily at the first start.
constexpr const char* kFirstCheckPath = "Local.UpdateManager.FirstCheckFlag";
constexpr int kDefaultPeriod = 14;

struct SDefaultChannel {
  const char* name;
  const char* path;
};
constexpr SDefaultChannel kDefaultChannels[] = {
    {"Alerts", "/Vorn/downloads/updates/alerts.xml"},
    {"Std-release", "/Vorn/downloads/updates/std-release.xml"},
    {"Std-dev", "/Vorn/downloads/updates/std-dev.xml"},
};

// The name becomes one step of a dotted settings path, so a channel name should hold no '.' of its
// own.
std::string ChannelPath(const std::string& channel) {
  return std::string(CUpdateManager::kChannelsPath) + "." + channel;
}

// A message's ID; false for an item that is not a message list or has none.
bool MessageId(const CVar* item, uint32_t& id) {
  const CVarList* message = item ? item->As<CVarList>() : nullptr;
  return message && MessageIdOf(*message, id);
}

// The default replaces only a missing item: an empty string that is present stays empty. Values of
// other types are turned into text.
std::string TextOr(const CVarList& list, const char* name, const char* def) {
  const CVar* v = list.Find(name);
  if (!v) return def;
  if (const std::string* s = v->As<std::string>()) return *s;
  return v->ToText();
}

// Today at local midnight and a date string at local midnight, as times.
bool MidnightOf(int year, int month, int day, std::time_t& out) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 5 March 2024 is stored as 124, 2 and 5.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  // A negative value lets mktime work out whether daylight saving applies on that day.
  t.tm_isdst = -1;
  out = std::mktime(&t);
  return out != std::time_t(-1);
}

// The days since the stored date of the last check, 0 when there is none or
// either date cannot be read.
int DaysSinceLastCheck(CVornApp& app) {
  std::string last;
  if (!app.Settings().GetAppValueT(kLastCheckPath, last)) return 0;
  int y1, m1, d1, y2, m2, d2;
  std::time_t t1, t2;
  if (!ParseDateStr(last, y1, m1, d1) || !ParseDateStr(GetDateStr(), y2, m2, d2)) return 0;
  if (!MidnightOf(y1, m1, d1, t1) || !MidnightOf(y2, m2, d2, t2)) return 0;
  // 86400 is the number of seconds in a day. A last check dated after today gives a negative
  // count, which is below even a period of 0, so AutoCheckForUpdates then waits.
  return int((t2 - t1) / 86400);
}

}  // namespace

// Accepts an unsigned ID or a signed one that is not negative. On false, id keeps its former
// value.
bool MessageIdOf(const CVarList& message, uint32_t& id) {
  const CVar* idVar = message.Find("ID");
  if (!idVar) return false;
  if (const uint32_t* u = idVar->As<uint32_t>()) {
    id = *u;
    return true;
  }
  // The sign is tested before the cast: -1 would otherwise become 4294967295 and count as the
  // newest message when the list is sorted.
  if (const int32_t* i = idVar->As<int32_t>(); i && *i >= 0) {
    id = uint32_t(*i);
    return true;
  }
  return false;
}

// ---- Texts ----

std::string CheckForUpdatesCaption(int unread) {
  if (unread == 1) return "An update / alert is available!";
  if (unread > 1) return StrFormat("%d updates / alerts are available!", unread);
  // Reached with no unread messages.
  return "Check for updates...";
}

std::string UpdateAlertCaption(int count) {
  return count == 1 ? std::string("An update is available!") : StrFormat("%d updates are available!", count);
}

std::string UpdateAlertIgnoreText(int countdown) { return StrFormat("Ignore (%d)", countdown); }

// Tells an empty channel from one that is fully read: 0 messages give "(no items)", 5 with 2
// unread give "(2 unread)", and 5 with none unread give the bare name.
std::string ChannelItemText(const std::string& channel, int total, int unread) {
  if (total == 0) return StrFormat("%s (no items)", channel.c_str());
  if (unread > 0) return StrFormat("%s (%d unread)", channel.c_str(), unread);
  return channel;
}

// A message with the title "News" and no date becomes "[no date] - News".
std::string MessageItemText(const CVarList& message) {
  return TextOr(message, "Date", "[no date]") + " - " + TextOr(message, "Title", "[no title]");
}

std::string ChannelInfoText(const std::string& channel, int total, int unread) {
  if (unread > 0) return StrFormat("Channel: '%s'\r\nMessages: %d (%d unread)", channel.c_str(), total, unread);
  return StrFormat("Channel: '%s'\r\nMessages: %d", channel.c_str(), total);
}

// Missing fields are left blank after their labels here, unlike the placeholders of
// MessageItemText.
std::string MessageInfoText(const CVarList& message) {
  return StrFormat("Title: %s\r\nDate: %s\r\n\r\n%s", TextOr(message, "Title", "").c_str(),
                   TextOr(message, "Date", "").c_str(), TextOr(message, "Message", "").c_str());
}

// Turns a period in days into a choice from 0 to 5, the counterpart of UpdatePeriodOfChoice. A
// period between two offered ones takes the longer: 10 days gives choice 2, which stands for 14.
// Above 14 the result is choice 1, which stands for 30, so 45 days would come back as 30.
int UpdateChoiceOfPeriod(int period) {
  if (period < 0) return 0;
  if (period == 0) return 5;
  if (period == 1) return 4;
  if (period <= 7) return 3;
  if (period <= 14) return 2;
  return 1;
}

int UpdatePeriodOfChoice(int choice) {
  // The order must agree with UpdateChoiceOfPeriod: each value here maps back to its own index, as
  // 7 gives choice 3 and index 3 gives 7. A choice outside the array falls back to 7 days.
  constexpr int kPeriods[] = {-1, 30, 14, 7, 1, 0};
  return choice >= 0 && choice < int(std::size(kPeriods)) ? kPeriods[choice] : 7;
}

// ---- Channels ----

std::string CUpdateManager::HostOf(const std::string& url) {
  const size_t scheme = url.find("://");
  // The 3 skips "://"; a text without a scheme is taken to begin with the host.
  const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t end = url.find('/', start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Fills in only what is missing. A channel's URL is composed when the channel is created, so a
// later change of the stored host does not alter the channels already there.
bool CUpdateManager::InitChannels() {
  std::string host;
  if (!m_app.Settings().GetAppValueT(kServerHostPath, host)) {
    host = kDefaultServerHost;
    m_app.Settings().SetAppValueT(kServerHostPath, host);
  }
  // Taken once the host is settled and held while channels are searched and created, since the
  // channel pointers lead into the tree.
  CSettingsTree::CLock lock(m_app.Settings());
  for (const SDefaultChannel& c : kDefaultChannels) {
    if (m_app.AppVarList.FindData<CVarList>(ChannelPath(c.name))) continue;
    CVarList* channel = nullptr;
    if (m_app.AppVarList.GetOrCreateDataEx(VarID_varlist, ChannelPath(c.name).c_str(), &channel))
      channel->SetValueA("URL", "https://" + host + c.path);
  }
  return true;
}

// Returns the names as copies, so UpdateChannels can go through them without holding the lock
// during downloads. Without a channel branch the result is empty.
std::vector<std::string> CUpdateManager::GetChannelNames() {
  std::vector<std::string> names;
  CSettingsTree::CLock lock(m_app.Settings());
  if (const CVarList* channels = m_app.AppVarList.FindData<CVarList>(kChannelsPath))
    for (const CVar* c : *channels) names.push_back(c->GetName());
  return names;
}

// Without a stored message list this returns false and leaves out untouched.
bool CUpdateManager::CopyChannelMessages(const std::string& channel, CVarList& out) {
  CSettingsTree::CLock lock(m_app.Settings());
  const CVarList* messages = m_app.AppVarList.FindData<CVarList>(ChannelPath(channel) + ".ChannelData.MessageList");
  return messages && out.CopyList(messages);
}

// Calls the plug-in function by name and returns its code, 0 meaning success. The method's own
// failures, such as a missing function or arguments that cannot be built, give -1, which keeps
// them apart from libcurl's codes. With options the "Ex" function is called and receives the list
// through a handle.
int CUpdateManager::DownloadFile(const std::string& url, const std::string& destFile, bool isText,
                                 const CVarList* options) {
  const char* name = options ? "Nolvern.DownloadFileEx" : "Nolvern.DownloadFile";
  CQevFunc* func = nullptr;
  if (!CQevRegistry::GetQevFunc(name, &func) || !func) {
    ReportError(options ? "CUpdateManager::DownloadFile error:\r\n - cannot get Nolvern::DownloadFileEx function handle"
                        : "CUpdateManager::DownloadFile error:\r\n - cannot get Nolvern::DownloadFile function handle");
    return -1;
  }
  CVar args;
  CVarList* list = nullptr;
  if (!args.CreateAndGetData(VarID_varlist, "", reinterpret_cast<void**>(&list)) || !list ||
      !list->SetValueA("lpUrl", url) || !list->SetValueA("lpDestFile", destFile) ||
      !list->SetValueA("IsText", isText)) {
    ReportError("CUpdateManager::DownloadFile error:\r\n - call to Nolvern::DownloadFile failed");
    return -1;
  }
  // Declared outside the if because args holds only a handle to it: it must still exist when the
  // function is called further down.
  CVar optionList;
  if (options) {
    CVarList* copy = nullptr;
    if (!optionList.CreateAndGetData(VarID_varlist, "", reinterpret_cast<void**>(&copy)) || !copy) {
      ReportError("CUpdateManager::DownloadFile error:\r\n - cannot initialise options list container");
      return -1;
    }
    // The function works on a copy, so the caller's list is not exposed to changes.
    if (!copy->CopyList(options)) {
      ReportError("CUpdateManager::DownloadFile error:\r\n - cannot copy options list");
      return -1;
    }
    // The item's value is the pointer itself, hence the address of a pointer variable is passed.
    CVar* handle = &optionList;
    if (!list->SetItemValueA("hOptions", VarID_hvar, &handle)) {
      ReportError("CUpdateManager::DownloadFile error:\r\n - initialise options list container");
      return -1;
    }
  }
  // Done before the call, as the target folder may not exist yet.
  CreateDir(GetDir(destFile));
  CVar rval;
  const int32_t zero = 0;
  // The result variable is made an int with the value 0 beforehand, so there is a typed place for
  // the function's code.
  if (!rval.Create(VarID_int, "rval") || !rval.SetValue(&zero) || !func->CallFunction(&args, &rval)) {
    ReportError("CUpdateManager::DownloadFile error:\r\n - call to Nolvern::DownloadFile failed");
    return -1;
  }
  int32_t code = 0;
  if (!rval.GetValue2(VarID_int, &code)) {
    ReportError("CUpdateManager::DownloadFile error:\r\n - cannot get rval value");
    return -1;
  }
  // Only logged at this point; the callers choose their message by the code.
  if (code != 0) WriteLogStrF("CUpdateManager::DownloadFile error:\r\n - libcurl returned error code %d", code);
  return code;
}

// Downloads one channel's file, adds the messages whose IDs are not stored yet and puts the list
// in order. A code from the download is returned unchanged, so UpdateChannels can tell the network
// errors apart; failures in the stored entry, the received file or the sorting give -1. A message
// already stored is not overwritten by a received one with the same ID.
int CUpdateManager::UpdateChannel(const std::string& channel) {
  std::string url;
  {
    // The URL is copied inside this block so that the lock is not held during the download.
    CSettingsTree::CLock lock(m_app.Settings());
    const CVarList* list = m_app.AppVarList.FindData<CVarList>(ChannelPath(channel));
    const std::string* u = list ? list->FindData<std::string>("URL") : nullptr;
    if (!u || u->empty()) return -1;
    url = *u;
  }
  // The channel's name forms the file name, so one channel's download does not overwrite
  // another's.
  const std::string dest = m_app.GetTempDir(true) + "/updater/" + channel + ".xml";
  const int code = DownloadFile(url, dest, true, nullptr);
  if (code != 0) {
    std::string text;
    // The cases are libcurl result codes; those without a text of their own are logged by number.
    switch (code) {
      case 5: text = "CUpdateManager::UpdateChannel error:\r\n - client proxy error (address not resolved)"; break;
      case 6:
        text = StrFormat("CUpdateManager::UpdateChannel error:\r\n - cannot resolve host for '%s'", url.c_str());
        break;
      case 7: text = "CUpdateManager::UpdateChannel error:\r\n - network connection error"; break;
      case 23:
        text = StrFormat("CUpdateManager::UpdateChannel error:\r\n - cannot write file to '%s'", dest.c_str());
        break;
      case 28:
        text =
            StrFormat("CUpdateManager::UpdateChannel error:\r\n - timeout reached when downloading '%s'", url.c_str());
        break;
      default:
        text = StrFormat("CUpdateManager::UpdateChannel error:\r\n - cannot download '%s' (libcurl error %d)",
                         url.c_str(), code);
    }
    WriteLogStr(text);
    return code;
  }
  std::ifstream in(dest, std::ios::binary);
  if (!in) return -1;
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The server answered with a web page instead of a channel file.
  if (content.find("<HTML>") != std::string::npos) return -1;
  CVarList file;
  // Read into a separate list, so a file that cannot be parsed or has no message list leaves the
  // tree unchanged.
  if (!Vornxml_ReadFile(dest, &file)) return -1;
  const CVarList* received = file.FindData<CVarList>("ChannelData.MessageList");
  if (!received) return -1;
  for (const CVar* item : *received) {
    uint32_t id = 0;
    // Asked afresh for each item. AddMessage stores at once, so a second item with the same ID in
    // one file is passed over as well.
    if (!MessageId(item, id) || HasMessage(channel, id)) continue;
    // As cannot give null here, because MessageId succeeds only for an item that is a message
    // list.
    AddMessage(channel, id, *item->As<CVarList>());
  }
  // Newest first: each item moves before the first earlier item with a
  // smaller ID.
  const char* err = nullptr;
  {
    CSettingsTree::CLock lock(m_app.Settings());
    CVarList* messages = nullptr;
    if (!m_app.AppVarList.GetOrCreateDataEx(VarID_varlist, (ChannelPath(channel) + ".ChannelData.MessageList").c_str(),
                                            &messages) ||
        !messages) {
      err = "CUpdateManager::UpdateChannel error:\r\n - can neither get nor create channel message list";
    } else {
      // An insertion sort: items 0 to i - 1 already stand in falling order. With the IDs 3, 5, 4,
      // item 5 moves before 3, giving 5, 3, 4; then 4 moves before 3, giving 5, 4, 3. Equal IDs
      // keep their order, as only a smaller one makes room.
      for (int i = 0; i < messages->GetCount() && !err; ++i) {
        uint32_t id = 0;
        if (!messages->At(i)->As<CVarList>()) {
          err = "CUpdateManager::UpdateChannel error:\r\n - cannot get channel message for sorting";
        } else if (!MessageId(messages->At(i), id)) {
          err = "CUpdateManager::UpdateChannel error:\r\n - cannot get channel message ID for sorting";
        }
        for (int j = 0; j < i && !err; ++j) {
          uint32_t other = 0;
          if (!messages->At(j)->As<CVarList>()) {
            err = "CUpdateManager::UpdateChannel error:\r\n - cannot get channel message for sorting (2)";
          } else if (!MessageId(messages->At(j), other)) {
            err = "CUpdateManager::UpdateChannel error:\r\n - cannot get channel message ID for sorting (2)";
          } else if (other < id) {
            messages->Sort(i, j);
            // The loop must end here: after the move another item stands at index i, and id no
            // longer belongs to it.
            break;
          }
        }
      }
    }
  }
  // The text was only noted inside the block, so that it is reported with the lock released.
  if (err) {
    ReportError(err);
    return -1;
  }
  return 0;
}

// Returns the number of new unread messages, or -1 when a stop left no unread message counted.
// Errors that would probably hit the other channels too, such as no connection or no memory, stop
// the loop; trouble with a single channel only passes it over.
int CUpdateManager::UpdateChannels(bool interactive) {
  std::string today = GetDateStr();
  // Stored and saved before any download, so a failed or cancelled check also counts, and the next
  // automatic one waits for the full period.
  m_app.Settings().SetAppValueT(kLastCheckPath, today);
  m_app.SaveLocalIni();
  const std::vector<std::string> channels = GetChannelNames();
  CCalcProgress_dlg progress;
  // Without interactive the progress window is not shown and connection errors bring no notice;
  // UpdateChannel has logged them.
  if (interactive) {
    progress.SetProgressMax(int64_t(channels.size()));
    progress.Show(PROGDLG_CANCEL);
  }
  int sumUnread = 0, sumNew = 0;
  bool stopped = false;
  for (size_t i = 0; i < channels.size() && !stopped; ++i) {
    const std::string& name = channels[i];
    if (interactive) {
      progress.SetTitle(StrFormat("Updating '%s' channel", name.c_str()));
      // A false result ends the loop without setting stopped, so the counts of the channels
      // already done are returned rather than -1.
      if (!progress.SetProgress(int64_t(i))) break;
    }
    std::string url;
    const char* err = nullptr;
    {
      // UpdateChannel checks the entry too, but answers -1 without a reason. Here the causes are
      // told apart, and the URL is copied for the messages below.
      CSettingsTree::CLock lock(m_app.Settings());
      const CVarList* list = m_app.AppVarList.FindData<CVarList>(ChannelPath(name));
      const std::string* u = list ? list->FindData<std::string>("URL") : nullptr;
      if (!list)
        err = "CUpdateManager::UpdateChannels error:\r\n - cannot get channel";
      else if (!u)
        err = "CUpdateManager::UpdateChannels error:\r\n - cannot get channel URL";
      else if (u->empty())
        err = "CUpdateManager::UpdateChannels error:\r\n - invalid channel URL";
      else
        url = *u;
    }
    if (err) {
      if (interactive) ReportError(err);
      // One unusable entry does not keep the remaining channels from being updated.
      continue;
    }
    const std::string host = HostOf(url);
    switch (const int code = UpdateChannel(name)) {
      case 0: {
        int total = 0, unread = 0, fresh = 0;
        // Counts the whole stored channel, not just this download, so unread messages from earlier
        // checks are included.
        if (CountChannelMessages(name, total, unread, fresh)) {
          sumUnread += unread;
          sumNew += fresh;
        }
        break;
      }
      case 2:
        ReportError("CUpdateManager::UpdateChannels error:\r\n - cannot initialise libcurl");
        stopped = true;
        break;
      case 5:
        if (interactive)
          ShowNotification("Internet connection error:\r\nCannot resolve network proxy.", MB_OK | MB_ICONERROR);
        stopped = true;
        break;
      case 6:
        if (interactive)
          ShowNotification(StrFormat("Internet connection error:\r\nCannot resolve address for hostname '%s'.\r\n\r\n"
                                     "Please check your internet connection and/or DNS server settings.",
                                     host.c_str()),
                           MB_OK | MB_ICONERROR);
        stopped = true;
        break;
      case 7:
        if (interactive)
          ShowNotification(StrFormat("Cannot connect to server '%s'.", host.c_str()), MB_OK | MB_ICONERROR);
        stopped = true;
        break;
      // Failures on this machine are reported in either mode, unlike the connection errors around
      // them.
      case 23:
      case 26:
      case 27:
        ReportErrorF("CUpdateManager::UpdateChannels error:\r\n - %s encountered", code == 23 ? "CURLE_WRITE_ERROR"
                                                                                   : code == 26
                                                                                       ? "CURLE_READ_ERROR"
                                                                                       : "CURLE_OUT_OF_MEMORY");
        stopped = true;
        break;
      case 28:
        if (interactive)
          ShowNotification(StrFormat("Network timeout encountered when downloading '%s'.", url.c_str()),
                           MB_OK | MB_ICONERROR);
        stopped = true;
        break;
      case 55:
      case 56:
        ReportErrorF("CUpdateManager::UpdateChannels error:\r\n - %s encountered",
                     code == 55 ? "CURLE_SEND_ERROR" : "CURLE_RECV_ERROR");
        stopped = true;
        break;
      // Other codes concern this channel alone, such as -1 for a web page in place of the channel
      // file, and the loop goes on.
      default: break;
    }
  }
  progress.Hide();
  // The condition reads (sumUnread == 0 && stopped). A stop at the first channel gives -1; a stop
  // at the third, after 4 unread and 1 new message were counted, gives 1.
  return sumUnread == 0 && stopped ? -1 : sumNew;
}

// ---- Messages and flags ----

bool CUpdateManager::AddMessage(const std::string& channel, uint32_t id, const CVarList& message) {
  std::string title;
  {
    CSettingsTree::CLock lock(m_app.Settings());
    // Tested first, since GetOrCreateDataEx below could otherwise create the branch of an unknown
    // channel on the way to its message list.
    if (!m_app.AppVarList.FindData<CVarList>(ChannelPath(channel))) return false;
    CVarList* messages = nullptr;
    CVar* item = nullptr;
    if (!m_app.AppVarList.GetOrCreateDataEx(VarID_varlist, (ChannelPath(channel) + ".ChannelData.MessageList").c_str(),
                                            &messages) ||
        !messages || !messages->CreateUnchecked(VarID_varlist, "", &item) || !item->As<CVarList>()->CopyList(&message))
      return false;
    // Copied under the lock, so the log entry can be written after its release.
    title = TextOr(message, "Title", "");
  }
  // Set only once the message is stored, so a failed addition leaves no flag behind.
  SetNewFlag(channel, id);
  WriteLogStrF("CUpdateManager::AddMessage report:\r\n - adding message %d to channel '%s'\r\n - Title: '%s'", int(id),
               channel.c_str(), title.c_str());
  return true;
}

namespace {
// Flags are keyed by channel and ID, not by position, so sorting a list does not disturb them. ID
// 7 of "Alerts" has its flag at Local.UpdateManager.ReadFlags.Alerts.7.
std::string ReadFlagPath(const std::string& channel, uint32_t id) {
  return StrFormat("Local.UpdateManager.ReadFlags.%s.%u", channel.c_str(), id);
}
std::string NewFlagPath(const std::string& channel, uint32_t id) {
  return StrFormat("Temp.UpdateManager.NewFlags.%s.%u", channel.c_str(), id);
}
}  // namespace

bool CUpdateManager::SetReadFlag(const std::string& channel, uint32_t id) {
  return m_app.Settings().SetAppValueT(ReadFlagPath(channel, id).c_str(), true);
}

// A missing flag means unread, so a message needs no entry until it is read.
bool CUpdateManager::IsRead(const std::string& channel, uint32_t id) {
  return m_app.Settings().GetAppValueOr(ReadFlagPath(channel, id).c_str(), false);
}

bool CUpdateManager::SetNewFlag(const std::string& channel, uint32_t id) {
  return m_app.Settings().SetAppValueT(NewFlagPath(channel, id).c_str(), true);
}

// The read flag wins. SetReadFlag leaves the new flag in place, and it is this order of tests that
// makes a read message stop being new.
bool CUpdateManager::IsNew(const std::string& channel, uint32_t id) {
  return !IsRead(channel, id) && m_app.Settings().GetAppValueOr(NewFlagPath(channel, id).c_str(), false);
}

// A channel without a message list holds no message, so its first one can be added. Items without
// a usable ID are ignored.
bool CUpdateManager::HasMessage(const std::string& channel, uint32_t id) {
  CSettingsTree::CLock lock(m_app.Settings());
  const CVarList* messages = m_app.AppVarList.FindData<CVarList>(ChannelPath(channel) + ".ChannelData.MessageList");
  if (!messages) return false;
  for (const CVar* item : *messages) {
    uint32_t other = 0;
    if (MessageId(item, other) && other == id) return true;
  }
  return false;
}

namespace {
// The counts of one channel under the tree's lock; *bad is set to the
// first item that is not a message (1: no list, 2: no ID).
bool CountLocked(CVarList& tree, const std::string& channel, int& total, int& unread, int& nNew, int* bad) {
  const CVarList* messages = tree.FindData<CVarList>(ChannelPath(channel) + ".ChannelData.MessageList");
  if (!messages) return false;
  // Counts every item, including those passed over below: 5 items of which one has no ID give a
  // total of 5 but at most 4 unread.
  total = messages->GetCount();
  unread = nNew = 0;
  for (const CVar* item : *messages) {
    uint32_t id = 0;
    if (!item->As<CVarList>()) {
      // Only the first problem is kept, so the caller makes one report after releasing the lock
      // instead of one for each item.
      if (!*bad) *bad = 1;
      continue;
    }
    if (!MessageId(item, id)) {
      if (!*bad) *bad = 2;
      continue;
    }
    // Read straight from the tree the caller has locked, under the same paths that IsRead and
    // IsNew use.
    const CVar* read = tree.Find(ReadFlagPath(channel, id));
    const CVar* fresh = tree.Find(NewFlagPath(channel, id));
    // A flag stored as another type than bool counts as not set.
    const bool* isReadP = read ? read->As<bool>() : nullptr;
    const bool* isNewP = fresh ? fresh->As<bool>() : nullptr;
    const bool isRead = isReadP && *isReadP, isNew = isNewP && *isNewP;
    if (!isRead) {
      ++unread;
      // Counted within the unread branch, so nNew cannot exceed unread.
      if (isNew) ++nNew;
    }
  }
  return true;
}

// A value of 0 reports nothing, so callers pass their result on untested.
void ReportBadMessage(const char* caller, int bad) {
  if (bad == 1) ReportErrorF("%s error:\r\n - cannot get message for 'nUnread' count", caller);
  if (bad == 2) ReportErrorF("%s error:\r\n - cannot get message ID for 'nUnread' count", caller);
}
}  // namespace

// False when the channel or its message list is missing; the three counts then keep their former
// values.
bool CUpdateManager::CountChannelMessages(const std::string& channel, int& total, int& unread, int& nNew) {
  int bad = 0;
  bool ok;
  {
    CSettingsTree::CLock lock(m_app.Settings());
    ok = m_app.AppVarList.FindData<CVarList>(ChannelPath(channel)) &&
         CountLocked(m_app.AppVarList, channel, total, unread, nNew, &bad);
  }
  ReportBadMessage("CUpdateManager::CountChannelMessages", bad);
  return ok;
}

// Adds up the channels' counts. A channel without a message list adds nothing and is no error;
// false comes only when the whole channel branch is missing, with the counts at 0.
bool CUpdateManager::CountMessages(int& total, int& unread, int& nNew) {
  total = unread = nNew = 0;
  int bad = 0;
  {
    CSettingsTree::CLock lock(m_app.Settings());
    const CVarList* channels = m_app.AppVarList.FindData<CVarList>(kChannelsPath);
    if (!channels) return false;
    for (const CVar* c : *channels) {
      int t = 0, u = 0, n = 0;
      if (!CountLocked(m_app.AppVarList, c->GetName(), t, u, n, &bad)) continue;
      total += t;
      unread += u;
      nNew += n;
    }
  }
  // The marker is shared by the channels, so at most one report is made for the whole tree.
  ReportBadMessage("CUpdateManager::CountMessages", bad);
  return true;
}

// ---- The start-up check ----

bool CUpdateManager::AutoCheckForUpdates() {
  int32_t period = kDefaultPeriod;
  // The default is written back when nothing is stored, so the setting exists from then on.
  if (!m_app.Settings().GetAppValueT(kPeriodPath, period)) m_app.Settings().SetAppValueT(kPeriodPath, period);
  // Switched off: no log entry is made, and the first-check flag stays as it is.
  if (period < 0) return false;
  const int days = DaysSinceLastCheck(m_app);
  WriteLogStrF(
      "CUpdateManager::AutoCheckForUpdates report:\r\n - %d days since last update\r\n - User's update period is %d",
      days, int(period));
  // Without a stored date the check waits, unless the period is 0.
  if (days < period) return false;
  const bool first = m_app.Settings().GetAppValueOr(kFirstCheckPath, true);
  // Cleared before the question, so it is asked only once whatever the answer. A No is remembered
  // as the period -1, which ends later calls early.
  m_app.Settings().SetAppValueT(kFirstCheckPath, false);
  if (first &&
      QueryUser("Hello! Vorn would like to connect to the internet to check for updates and important alerts.\r\n\r\n"
                "Do you want to allow Vorn to automatically check for updates?",
                MB_YESNO | MB_ICONQUESTION, IDYES) != IDYES) {
    m_app.Settings().SetAppValueT(kPeriodPath, int32_t(-1));
    ShowNotification(
        "Okay, Vorn won't check for updates automatically.\r\n\r\n"
        "Note: You may still check for updates manually using the 'Help->Check for updates' menu option.",
        MB_OK | MB_ICONINFORMATION);
    return false;
  }
  const int found = UpdateChannels(true);
  if (found > 0) {
    WriteLogStrF("CUpdateManager::AutoCheckForUpdates report:\r\n - %d new messages found", found);
    if (first) {
      // At the first check the window opens at once and false is returned; at later checks new
      // messages are left to the caller through true.
      CAppWindowsCall()->ShowUpdateManager();
      return false;
    }
    return true;
  }
  // Later checks that find nothing pass without a notice.
  if (first) ShowNotification("No new updates or alerts were found.", MB_OK | MB_ICONINFORMATION);
  return false;
}

// Without an installed GUI object the headless answer, false, comes back.
bool CUpdateManager::ShowAlert() { return CAppWindowsCall()->ShowUpdateAlert(); }

}  // namespace vorn
