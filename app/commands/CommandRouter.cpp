/*
 * Stores command rows per owner and finds the one that answers an id, either for running or for
 * enabling. Registration fills one list per owner; Execute and Update then both go through Find,
 * which walks the owners in enum order, and run what they found inside RunGuarded. Since handler
 * and rule are looked up separately, the two for one id can come from different rows or owners.
 * Row pointers handed out point into these lists, so registering or removing rows can invalidate
 * them.
 */
#include "app/commands/CommandRouter.h"

#include <algorithm>

#include "core/Report.h"
#include "core/StrFormat.h"

namespace vorn {

namespace {

// The class whose handler it is, for the exception notice.
const char* ScopeOf(ECmdOwner owner) {
  switch (owner) {
    case ECmdOwner::kView: return "CVornView";
    case ECmdOwner::kApp: return "CVornApp";
    default: return "CMainFrame";
  }
}

}  // namespace

const std::string& SCmdTexts::ShownKey() const {
  static const std::string kNone;
  return !captionKey.empty() ? captionKey : keys.empty() ? kNone : keys.front();
}

// For example, "&Save" with the keys {"Ctrl+S"} gives "&Save\tCtrl+S"; with no key the text gets
// no tab.
std::string SCmdTexts::MenuCaption(const std::string& other) const {
  std::string text = other.empty() ? caption : other;
  if (!ShownKey().empty()) text += "\t" + ShownKey();
  return text;
}

void LogCommandEntry(const std::string& handlerName) { WriteLogStr(StrFormat("%s (CMainFrame)", handlerName.c_str())); }

// True means only that fn returned, not that the command completed; Execute combines the two. An
// empty fn throws when called and so is reported as well.
bool RunGuarded(const char* scope, const std::string& name, const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (...) {
    // Reporting must not throw out of the guard either.
    try {
      ShowNotification(StrFormat("%s::%s exception", scope, name.c_str()), MB_ICONERROR);
    } catch (...) {}
    return false;
  }
}

void CCommandRouter::Register(ECmdOwner owner, SCommandRow row) {
  if (row.last < row.first) row.last = row.first;
  auto& rows = m_rows[static_cast<int>(owner)];
  // Replacement needs the same first and last: a single row 5 stands beside a range 1-11, and Find
  // settles which of them answers.
  auto same = [&](const SCommandRow& r) { return r.first == row.first && r.last == row.last; };
  auto it = std::find_if(rows.begin(), rows.end(), same);
  if (it != rows.end())
    *it = std::move(row);
  else
    rows.push_back(std::move(row));
}

void CCommandRouter::Register(ECmdOwner owner, std::vector<SCommandRow> rows) {
  for (SCommandRow& row : rows) Register(owner, std::move(row));
}

void CCommandRouter::Register(ECmdOwner owner, int id, std::string name, std::string handlerName, CmdHandler run,
                              std::string updateName, CmdUpdateRule update) {
  Register(owner, SCommandRow{id, id, std::move(name), std::move(handlerName), std::move(run), std::move(updateName),
                              std::move(update)});
}

void CCommandRouter::Register(ECmdOwner owner, int id, std::string name, SCmdTexts texts, std::string handlerName,
                              CmdHandler run, std::string updateName, CmdUpdateRule update) {
  SCommandRow row{
      id, id, std::move(name), std::move(handlerName), std::move(run), std::move(updateName), std::move(update)};
  row.texts = std::move(texts);
  Register(owner, std::move(row));
}

// Removes single rows alone; a range that holds the id stays.
void CCommandRouter::Unregister(ECmdOwner owner, int id) {
  auto& rows = m_rows[static_cast<int>(owner)];
  std::erase_if(rows, [id](const SCommandRow& r) { return r.first == id && r.last == id; });
}

void CCommandRouter::ClearOwner(ECmdOwner owner) { m_rows[static_cast<int>(owner)].clear(); }

// The preference for a single row holds within one owner: a view range 1-11 answers id 5 before a
// frame row for 5 is looked at.
const SCommandRow* CCommandRouter::Find(int id, bool wantRun, ECmdOwner* owner) const {
  for (int o = 0; o < kCmdOwnerCount; ++o) {
    // A single row wins over a range that holds the same id.
    const SCommandRow* range = nullptr;
    for (const SCommandRow& r : m_rows[o]) {
      if (id < r.first || id > r.last) continue;
      // A row without the wanted part is passed over, so a rule-only row does not hide a later
      // owner's handler.
      if (wantRun ? !r.run : !r.update) continue;
      if (r.first == r.last) {
        if (owner) *owner = static_cast<ECmdOwner>(o);
        return &r;
      }
      if (!range) range = &r;
    }
    if (range) {
      if (owner) *owner = static_cast<ECmdOwner>(o);
      return range;
    }
  }
  return nullptr;
}

bool CCommandRouter::HasHandler(int id) const { return Find(id, true, nullptr) != nullptr; }

std::string CCommandRouter::GetName(int id) const {
  const SCommandRow* row = Find(id, true, nullptr);
  if (!row) row = Find(id, false, nullptr);
  return row ? row->name : std::string();
}

const SCommandRow* CCommandRouter::FindByName(const std::string& name) const {
  for (const auto& rows : m_rows)
    for (const SCommandRow& r : rows)
      if (r.name == name) return &r;
  return nullptr;
}

std::vector<const SCommandRow*> CCommandRouter::Rows() const {
  std::vector<const SCommandRow*> all;
  for (const auto& rows : m_rows)
    for (const SCommandRow& r : rows) all.push_back(&r);
  return all;
}

bool CCommandRouter::Execute(int id) {
  ECmdOwner owner = ECmdOwner::kFrame;
  const SCommandRow* row = Find(id, true, &owner);
  if (!row) return false;
  // The handler may re-register rows (a menu rebuilt by its command): run a copy.
  CmdHandler run = row->run;
  // Copied like the handler, since the guard reads the name after a throw, when row may no longer
  // be valid.
  const std::string handlerName = row->handlerName;
  const bool logEntry = row->logEntry && owner == ECmdOwner::kFrame && !handlerName.empty();
  bool completed = false;
  const bool ok = RunGuarded(ScopeOf(owner), handlerName, [&]() {
    // Inside the guard, so a throw while logging is reported too, and the handler then does not
    // run.
    if (logEntry) LogCommandEntry(handlerName);
    completed = run(id);
  });
  return ok && completed;
}

void CCommandRouter::Update(CCmdUI& ui) const {
  ECmdOwner owner = ECmdOwner::kFrame;
  const SCommandRow* row = Find(ui.GetId(), false, &owner);
  if (!row) {
    ui.Enable(HasHandler(ui.GetId()));
    return;
  }
  // Starts with nothing set, so after a successful rule ui holds just what that rule set, and
  // anything set in ui before is dropped.
  CCmdUI scratch(ui.GetId());
  const std::string& name = row->updateName.empty() ? row->handlerName : row->updateName;
  // A rule that threw leaves the item as it was: nothing it set is kept.
  if (RunGuarded(ScopeOf(owner), name, [&]() { row->update(scratch); })) ui = scratch;
}

}  // namespace vorn
