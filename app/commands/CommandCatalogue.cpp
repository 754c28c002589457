/*
 * Keeps two sources of command rows, the ones the families register once and the ones added later
 * by name, and merges them into a single router that the lookups read. The static object is filled
 * on the first call, so callers need no set-up step. Adding or removing a row changes only the
 * added list and then rebuilds the merged router from the untouched family rows, raising the
 * version. A row pointer from a lookup points into the merged router, so it must not be kept
 * across an add or a remove.
 */
#include "app/commands/CommandCatalogue.h"

#include <algorithm>
#include <memory>

#include "app/commands/CalcCommands.h"
#include "app/commands/DiagCommands.h"
#include "app/commands/ExtManagerModel.h"
#include "app/commands/ExtensionMenus.h"
#include "app/commands/FrameResources.h"
#include "app/commands/HelpCommands.h"
#include "app/commands/MapLayerCommands.h"
#include "app/commands/PluginCommands.h"
#include "app/commands/ProjectCommands.h"
#include "app/commands/RecentFiles.h"
#include "app/commands/ResourceCommands.h"
#include "view/ViewCommands.h"

namespace vorn {

namespace {

// The diagnostic windows as the catalogue sees them: none; the catalogue
// runs no handler.
class CNoDiagWindows : public IDiagWindows {
 public:
  bool HasLogView() const override { return false; }
  bool IsLogShown() const override { return false; }
  void ShowLog() override {}
  void HideLog() override {}
  bool IsExplorerShown() const override { return false; }
  void ShowExplorer() override {}
  bool IsRamChartShown() const override { return false; }
  void ShowRamChart() override {}
  void HideRamChart() override {}
  bool IsThrottleShown() const override { return false; }
  void ShowThrottle() override {}
  void CloseThrottle() override {}
};

struct SCatalogue {
  CCommandRouter families;
  std::vector<std::pair<ECmdOwner, SCommandRow>> added;
  CCommandRouter all;
  int version = 0;
};

// Added rows go in after the family rows, so one with the same owner, first and last id takes the
// family row's place in all. Removing it later brings the family's row back, because families is
// never changed here.
void Rebuild(SCatalogue& c) {
  c.all = c.families;
  for (const auto& [owner, row] : c.added) c.all.Register(owner, row);
  ++c.version;
}

SCatalogue& Catalogue() {
  static std::unique_ptr<SCatalogue> s_catalogue;
  if (!s_catalogue) {
    s_catalogue = std::make_unique<SCatalogue>();
    CCommandRouter& r = s_catalogue->families;
    // Static because the rows registered with it keep its address for as long as the catalogue
    // lives.
    static CNoDiagWindows s_noWindows;
    RegisterProjectCommands(r);
    RegisterCalcCommands(r);
    RegisterMapLayerCommands(r);
    RegisterResourceCommands(r);
    RegisterPluginCommands(r);
    RegisterExtensionCommands(r);
    RegisterExtensionManagerCommand(r, {});
    RegisterHelpCommands(r, {});
    RegisterAppCommands(r);
    RegisterDiagCommands(r, s_noWindows);
    RegisterRecentFileCommands(r, {});
    RegisterViewCommands(r, {});
    r.Register(ECmdOwner::kView, ViewWndCommandRecords());
    r.Register(ECmdOwner::kFrame, FrameCommandRecords());
    Rebuild(*s_catalogue);
  }
  return *s_catalogue;
}

// Also finds rows that have neither handler nor rule, which the router's own search by id skips.
const SCommandRow* FindIn(const CCommandRouter& router, int id) {
  for (const SCommandRow* row : router.Rows())
    if (id >= row->first && id <= row->last) return row;
  return nullptr;
}

}  // namespace

const CCommandRouter& CommandCatalogue() { return Catalogue().all; }

const SCommandRow* FindCommandRecord(const std::string& name) { return CommandCatalogue().FindByName(name); }

const SCommandRow* FindCommandRecord(int id) { return FindIn(CommandCatalogue(), id); }

int CommandCatalogueVersion() { return Catalogue().version; }

void AddCommandRecord(ECmdOwner owner, SCommandRow row) {
  SCatalogue& c = Catalogue();
  if (row.last < row.first) row.last = row.first;
  // Must come before the move below, since it reads row.name. A replaced row goes to the end of
  // the list, not to its old place.
  std::erase_if(c.added, [&](const auto& entry) { return entry.second.name == row.name; });
  c.added.emplace_back(owner, std::move(row));
  Rebuild(c);
}

bool RemoveCommandRecord(const std::string& name) {
  SCatalogue& c = Catalogue();
  // Looks among the added rows alone: a family's name gives false and leaves the version as it
  // was.
  const size_t removed = std::erase_if(c.added, [&](const auto& entry) { return entry.second.name == name; });
  if (removed) Rebuild(c);
  return removed > 0;
}

std::vector<std::pair<ECmdOwner, SCommandRow>> AddedCommandRecords() { return Catalogue().added; }

SCommandRow DeclaredCommand(const std::string& name) {
  const SCommandRow* record = FindCommandRecord(name);
  return record ? *record : SCommandRow{};
}

}  // namespace vorn
