#pragma once
// CUpdateManager: the message channels that tell the user of releases and
// notices. Each channel is a list under "Local.UpdateManager.Channels" with
// the address of its file on the update server and the messages received so
// far ("ChannelData.MessageList", newest first). The files are fetched by
// the outside download plug-in, looked up by name at every call
// ("Nolvern.DownloadFile"); without it every channel fails and what was
// received before stays readable. Read flags persist with the local
// settings; new flags live in "Temp" for one run.
//
// Threads: the UI thread only (the downloads block it). The settings tree is
// shared with other threads: every walk of a channel holds the tree's lock
// and never reports, asks or calls out while it does.
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class CVarList;
class CVornApp;

class CUpdateManager {
 public:
  static constexpr const char* kChannelsPath = "Local.UpdateManager.Channels";
  static constexpr const char* kServerHostPath = "Local.UpdateManager.ServerHost";
  static constexpr const char* kDefaultServerHost = "updates.example.org";

  explicit CUpdateManager(CVornApp& app) : m_app(app) {}
  CUpdateManager(const CUpdateManager&) = delete;
  CUpdateManager& operator=(const CUpdateManager&) = delete;

  // Creates the default channels that are missing ("Alerts", "Std-release",
  // "Std-dev"), their addresses on the server host setting.
  bool InitChannels();
  // Through the download plug-in: 0 done, -1 not started or no result, else
  // the plug-in's error code. options may be null (the program passes none).
  int DownloadFile(const std::string& url, const std::string& destFile, bool isText, const CVarList* options);
  // Downloads one channel and merges its new messages, newest first: 0 done,
  // -1 failed before or after the download, or the download's code.
  int UpdateChannel(const std::string& channel);
  // Every channel in order (interactive: progress window and connection
  // messages). The number of new messages, or -1 when nothing is unread
  // and a connection error stopped the run.
  int UpdateChannels(bool interactive);
  // Appends a copy of the message to the channel and marks it new.
  bool AddMessage(const std::string& channel, uint32_t id, const CVarList& message);

  bool SetReadFlag(const std::string& channel, uint32_t id);
  bool IsRead(const std::string& channel, uint32_t id);
  bool SetNewFlag(const std::string& channel, uint32_t id);
  // False once the message was read.
  bool IsNew(const std::string& channel, uint32_t id);
  bool HasMessage(const std::string& channel, uint32_t id);
  // False when the channel or its message list is missing.
  bool CountChannelMessages(const std::string& channel, int& total, int& unread, int& nNew);
  // Sums over the channels; false only without a channel list.
  bool CountMessages(int& total, int& unread, int& nNew);

  // The start-up check: true when the alert should be shown.
  bool AutoCheckForUpdates();
  // The alert window (the shell's); false without one.
  bool ShowAlert();

  // The channel names in list order.
  std::vector<std::string> GetChannelNames();
  // A copy of the channel's messages (for a window to show); false when
  // the channel or its message list is missing.
  bool CopyChannelMessages(const std::string& channel, CVarList& out);
  // The host part of an address: after "://" (the whole text without one)
  // up to the next '/'.
  static std::string HostOf(const std::string& url);

 private:
  CVornApp& m_app;
};

// A message's "ID" (uint, or a non-negative int as a hand-written file may
// hold); false for a list without one.
bool MessageIdOf(const CVarList& message, uint32_t& id);

// ---- Texts of the windows, decided without one ----
// Menu item 309 by the number of unread messages.
std::string CheckForUpdatesCaption(int unread);
// The alert's caption by the number of new messages, and its Ignore button.
std::string UpdateAlertCaption(int count);
std::string UpdateAlertIgnoreText(int countdown);
// The manager's tree: a channel item, a message item ("Date - Title").
std::string ChannelItemText(const std::string& channel, int total, int unread);
std::string MessageItemText(const CVarList& message);
// The manager's text box for a channel and for a message.
std::string ChannelInfoText(const std::string& channel, int total, int unread);
std::string MessageInfoText(const CVarList& message);

// The settings window's choices in list order, and the mapping between a
// period in days and a choice (-1: none selected, which stores 7).
inline constexpr const char* kUpdatePeriodChoices[] = {"Never",  "Monthly", "Fortnightly",
                                                       "Weekly", "Daily",   "Each session"};
int UpdateChoiceOfPeriod(int period);
int UpdatePeriodOfChoice(int choice);

}  // namespace vorn
