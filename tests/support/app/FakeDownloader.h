#pragma once
// A stand-in for the download plug-in: registers "Nolvern.DownloadFile" (and
// the "Ex" form) in the application's function registry. Each call records
// its arguments and answers from a script: an error code, or the text it
// writes to the destination file. Channel files are made with
// MakeChannelFile. Thread-safe; no network is ever touched.
//
//   CAppFixture fx;  CFakeDownloader dl;  dl.SetFile(MakeChannelFile({{3, "Three"}}));
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {

struct SFakeMessage {
  uint32_t id;
  std::string title;
  std::string date = "01-02-2026";
  std::string body = "Body";
  std::string url{};  // none when empty
};

// The text of a channel file holding the messages (root "ChannelData" with
// its "MessageList"); withList false leaves the list out.
std::string MakeChannelFile(const std::vector<SFakeMessage>& messages, bool withList = true);

class CFakeDownloader {
 public:
  // withEx: registers "Nolvern.DownloadFileEx" too.
  explicit CFakeDownloader(bool withEx = false);
  ~CFakeDownloader();

  struct SCall {
    std::string url, destFile;
    bool isText = false;
    bool hasOptions = false;
  };
  // Every call from now on: write text to the destination and answer 0.
  void SetFile(const std::string& text);
  // The next calls answer these codes in order (nothing written); after
  // them the file answer applies again.
  void QueueCodes(std::vector<int> codes);
  std::vector<SCall> Calls() const;

 private:
  friend struct SFakeDownloaderAccess;
  mutable std::mutex m_lock;
  std::string m_text;
  std::vector<int> m_codes;
  std::vector<SCall> m_calls;
};

}  // namespace vorn
