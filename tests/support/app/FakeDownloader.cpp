/*
 * Answers the registered download functions from a script held by a CFakeDownloader. The
 * constructor publishes the object in g_fake and registers one static callback, which finds the
 * object there, records the call and takes its answer from the queued codes or the file text.
 * MakeChannelFile builds XML text that a test can hand to SetFile.
 */
#include "support/app/FakeDownloader.h"

#include <atomic>
#include <fstream>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "extensions/registry/Registry.h"

namespace vorn {

namespace {
std::atomic<CFakeDownloader*> g_fake{nullptr};
}  // namespace

struct SFakeDownloaderAccess {
  static bool Call(CVar* rval, CVar* args) {
    CFakeDownloader* fake = g_fake.load();
    const CVarList* list = args ? args->As<CVarList>() : nullptr;
    // With no fake alive or no argument list the call fails, leaving rval untouched and nothing
    // recorded.
    if (!fake || !list) return false;
    CFakeDownloader::SCall call;
    call.url = list->ValueOr<std::string>("lpUrl", "");
    call.destFile = list->ValueOr<std::string>("lpDestFile", "");
    call.isText = list->ValueOr<bool>("IsText", false);
    call.hasOptions = list->Find("hOptions") != nullptr;
    int32_t code = 0;
    std::string text;
    {
      // Recording the call and taking its code are one step under the lock, so threaded calls
      // never share a queued code; the file is written later from the copied text.
      std::lock_guard lock(fake->m_lock);
      fake->m_calls.push_back(call);
      if (!fake->m_codes.empty()) {
        code = fake->m_codes.front();
        fake->m_codes.erase(fake->m_codes.begin());
      }
      text = fake->m_text;
    }
    // A queued 0 writes the file too: with codes 5, 0 the first call answers 5 and writes nothing,
    // the second writes the text and answers 0.
    if (code == 0) {
      std::ofstream out(call.destFile, std::ios::binary | std::ios::trunc);
      out << text;
    }
    return rval->SetValue2(VarID_int, &code);
  }
};

std::string MakeChannelFile(const std::vector<SFakeMessage>& messages, bool withList) {
  CVar root;
  root.Create(VarID_varlist, "ChannelData");
  CVarList* data = root.As<CVarList>();
  if (withList) {
    CVarList* list = nullptr;
    data->CreateData(VarID_varlist, "MessageList", &list);
    for (const SFakeMessage& m : messages) {
      CVar* item = nullptr;
      list->CreateUnchecked(VarID_varlist, "", &item);
      CVarList* msg = item->As<CVarList>();
      msg->SetValueA("ID", m.id);
      msg->SetValueA("Title", m.title);
      msg->SetValueA("Date", m.date);
      msg->SetValueA("Message", m.body);
      if (!m.url.empty()) msg->SetValueA("URL", m.url);
    }
  } else {
    data->SetValueA("Other", std::string("x"));
  }
  std::string text;
  Vornxml_WriteString(&root, text);
  return text;
}

CFakeDownloader::CFakeDownloader(bool withEx) {
  g_fake.store(this);
  const QevArg args[] = {{VarID_string, "lpUrl"}, {VarID_string, "lpDestFile"}, {VarID_bool, "IsText"}};
  RegisterQevFunc(&SFakeDownloaderAccess::Call, "Nolvern.DownloadFile", VarID_int, args);
  const QevArg argsEx[] = {
      {VarID_string, "lpUrl"}, {VarID_string, "lpDestFile"}, {VarID_bool, "IsText"}, {VarID_hvar, "hOptions"}};
  if (withEx) RegisterQevFunc(&SFakeDownloaderAccess::Call, "Nolvern.DownloadFileEx", VarID_int, argsEx);
}

CFakeDownloader::~CFakeDownloader() {
  CFakeDownloader* self = this;
  // Clears the pointer only if it still names this object, so a fake created later stays in place.
  // A failed exchange overwrites its first argument, hence the local copy.
  g_fake.compare_exchange_strong(self, nullptr);
}

void CFakeDownloader::SetFile(const std::string& text) {
  std::lock_guard lock(m_lock);
  m_text = text;
}

void CFakeDownloader::QueueCodes(std::vector<int> codes) {
  std::lock_guard lock(m_lock);
  m_codes.insert(m_codes.end(), codes.begin(), codes.end());
}

std::vector<CFakeDownloader::SCall> CFakeDownloader::Calls() const {
  std::lock_guard lock(m_lock);
  return m_calls;
}

}  // namespace vorn
