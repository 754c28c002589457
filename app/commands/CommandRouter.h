#pragma once
// Command routing without windows. A command is one record (SCommandRow:
// id, dotted name, what it shows, handler, enabling rule and its declared
// needs) registered by its family for an owner; the menus, the tool bar and
// the keys are built from the records (app/commands/CommandCatalogue.h). A
// command goes to the first owner in the order view, document, frame,
// application that has a row for it. The id ranges of the frame (scripts 1-11, climates
// 129-138, materials 139-148, extension items 1000-1999) go to range rows,
// which receive the id.
//
// Every handler and rule runs inside one guard: an exception is reported as
// "<class>::<handler> exception" (error icon; CMainFrame for the frame's and
// the document's rows, CVornView and CVornApp for theirs) and ends there, so
// nothing leaves the window's event handler. Frame handlers log their entry as
// "<handler> (CMainFrame)" before they run.
//
// The router lives on the GUI thread; it is not thread-safe.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/CmdNeeds.h"
#include "app/commands/CmdUI.h"

namespace vorn {

enum class ECmdOwner : int { kView = 0, kDocument = 1, kFrame = 2, kApp = 3 };
constexpr int kCmdOwnerCount = 4;

// A handler returns whether it completed (a save that failed or was
// cancelled returns false); most simply return true.
using CmdHandler = std::function<bool(int id)>;
using CmdUpdateRule = std::function<void(CCmdUI& ui)>;
// A handler that always completes, for the many that have nothing to report.
inline CmdHandler AlwaysCompletes(std::function<void(int id)> fn) {
  return [fn = std::move(fn)](int id) {
    fn(id);
    return true;
  };
}

// What a command shows: its menu caption, its status-bar prompt and tool
// tip, its keys and its menu bitmap.
struct SCmdTexts {
  SCmdTexts(std::string caption = {}, std::string prompt = {}, std::string tip = {}, std::vector<std::string> keys = {},
            std::string captionKey = {}, bool menuBitmap = false)
      : caption(std::move(caption)),
        prompt(std::move(prompt)),
        tip(std::move(tip)),
        keys(std::move(keys)),
        captionKey(std::move(captionKey)),
        menuBitmap(menuBitmap) {}
  std::string caption;            // with its '&', without the key text; empty: no item of its own
  std::string prompt;             // the status-bar prompt
  std::string tip;                // the tool tip
  std::vector<std::string> keys;  // in Qt's portable text form ("Ctrl+S", "F6", "`")
  std::string captionKey;         // the key the caption shows; empty: the first of keys
  bool menuBitmap = false;        // its image (icon cmd_<id>) beside its menu items

  // The key text a caption carries after "\t", empty when none.
  const std::string& ShownKey() const;
  // caption (the record's own when empty) with "\t" and the shown key.
  std::string MenuCaption(const std::string& caption = {}) const;
};

struct SCommandRow {
  int first = 0;            // the id, or the first of a range
  int last = 0;             // == first for a single command
  std::string name;         // dotted name, e.g. "file.save_project"
  std::string handlerName;  // e.g. "OnFileSave": entry log and guard
  CmdHandler run;           // may be empty: a rule-only row
  std::string updateName;   // e.g. "OnUpdateFileSave": the rule's guard
  CmdUpdateRule update;     // may be empty: enabled while a handler exists
  bool logEntry = true;     // frame rows: write the entry line (not the framework's own)
  // Where a record added at run time shows (AddCommandRecord): after the
  // menu item and the tool-bar button of these dotted names; empty: none.
  std::string menuAfter = {};
  std::string toolBarAfter = {};
  SCmdTexts texts = {};  // caption, prompt, tip, keys, bitmap
  // What enables it, when declared (app/commands/CmdNeeds.h); the family's
  // rule evaluates it.
  std::optional<SCmdNeeds> needs = {};
};

// The frame's command ranges.
struct SCmdRange {
  int first, last;
};
inline constexpr std::array<SCmdRange, 4> kFrameCmdRanges{{{1, 11}, {129, 138}, {139, 148}, {1000, 1999}}};

// The entry line of a frame command handler: "<handler> (CMainFrame)".
void LogCommandEntry(const std::string& handlerName);

// Runs fn; any exception is shown as "<scope>::<name> exception" with the
// error icon and ends there. Returns false after an exception.
bool RunGuarded(const char* scope, const std::string& name, const std::function<void()>& fn);

class CCommandRouter {
 public:
  // Adds a row for its owner (a later row for the same id replaces it).
  void Register(ECmdOwner owner, SCommandRow row);
  void Register(ECmdOwner owner, std::vector<SCommandRow> rows);
  void Register(ECmdOwner owner, int id, std::string name, std::string handlerName, CmdHandler run,
                std::string updateName = {}, CmdUpdateRule update = {});
  void Register(ECmdOwner owner, int id, std::string name, SCmdTexts texts, std::string handlerName, CmdHandler run,
                std::string updateName = {}, CmdUpdateRule update = {});
  void Unregister(ECmdOwner owner, int id);
  void ClearOwner(ECmdOwner owner);

  // Whether any owner has a handler for the id.
  bool HasHandler(int id) const;
  // The dotted name of the id's first row, empty when none.
  std::string GetName(int id) const;
  // The row of that dotted name (the first owner's), null when none.
  const SCommandRow* FindByName(const std::string& name) const;
  // Every row in owner order, then in registration order.
  std::vector<const SCommandRow*> Rows() const;

  // Runs the id's handler. False when there is none, when it threw, or
  // when it reported that it did not complete.
  bool Execute(int id);

  // Fills ui from the first rule found for the id. Without any rule: an id
  // with a handler is enabled, one without is disabled (an item with no
  // handler cannot run). A rule that throws is reported and sets nothing.
  void Update(CCmdUI& ui) const;

 private:
  const SCommandRow* Find(int id, bool wantRun, ECmdOwner* owner) const;
  std::array<std::vector<SCommandRow>, kCmdOwnerCount> m_rows;
};

}  // namespace vorn
