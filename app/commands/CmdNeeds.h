#pragma once
// Enabling rules as declared needs: a command row says what must hold for
// its item to be enabled (the application initialised, the project idle,
// these maps ready, these not busy ...) and what checks it (a map
// generated, an operation flag), and ApplyNeeds decides for every family
// in one place. Only the odd rules (the inflation sizes, "Unify mosaic
// scales") keep a function of their own; they still pass the gates here.
//
// The facts come from ICmdFacts: each family answers from its own view of
// the application and the project, so that its tests can hand in states.
//
// Threads: the GUI thread, like the router.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class CCmdUI;

// A layer's state as the rules read it: flags of SLayerFacts::flags.
enum ELayerFact : unsigned {
  kLayerInit = 1u << 0,
  kLayerBusy = 1u << 1,
  kLayerReady = 1u << 2,
  kLayerSaved = 1u << 3,
  kLayerMosaicFile = 1u << 4,  // saved as a mosaic file (the map flag)
  kLayerTiled = 1u << 5,       // held as tiles
  kLayerSeamFixed = 1u << 6,
};

struct SLayerFacts {
  unsigned flags = 0;
  int mapType = 0;
};

// A map's facts.
SLayerFacts LayerFactsOf(const class CMapWrap& map);

// What a layer must be: these facts, none of those, of that map type, not
// of that one.
struct SLayerNeed {
  explicit SLayerNeed(unsigned has = 0, unsigned hasNot = 0) : has(has), hasNot(hasNot) {}
  SLayerNeed& Type(int t) { return type = t, *this; }
  SLayerNeed& NotType(int t) { return notType = t, *this; }
  bool HeldBy(const SLayerFacts& layer) const {
    return (layer.flags & has) == has && !(layer.flags & hasNot) && !(type && layer.mapType != *type) &&
           !(notType && layer.mapType == *notType);
  }

  unsigned has = 0;
  unsigned hasNot = 0;
  std::optional<int> type, notType;
};

// What the rules read.
class ICmdFacts {
 public:
  virtual ~ICmdFacts() = default;
  virtual bool Initialised() const = 0;
  virtual bool ShuttingDown() const { return false; }
  virtual bool HasProject() const = 0;
  virtual bool Busy() const { return false; }
  virtual bool ProjectInit() const { return false; }
  // A project setting of that path exists.
  virtual bool SettingExists(const std::string&) const { return false; }
  // An operation flag of the project ("FloodSea" ...).
  virtual bool OpFlag(const std::string&) const { return false; }
  virtual bool MapExists(const std::string&) const { return false; }
  virtual bool MapInit(const std::string&) const { return false; }
  virtual bool MapReady(const std::string&) const { return false; }
  virtual bool MapBusy(const std::string&) const { return false; }
  virtual bool MapGenerated(const std::string&) const { return false; }
  virtual bool MapSaved(const std::string&) const { return false; }
  // Whether a map of the map list is saved; nullopt without a list.
  virtual std::optional<bool> AnyMapSaved() const { return std::nullopt; }
  // The view's layers: the active one and the one holding the selection
  // (nullopt when there is none, or no view).
  virtual bool HasView() const { return false; }
  virtual bool HasSelection() const { return false; }
  virtual std::optional<SLayerFacts> ActiveLayer() const { return std::nullopt; }
  virtual std::optional<SLayerFacts> SelectedLayer() const { return std::nullopt; }
  // The map of that name; nullopt when there is none.
  virtual std::optional<SLayerFacts> NamedLayer(const std::string&) const { return std::nullopt; }
  // The layers of the map list in order; nullopt without a list.
  virtual std::optional<std::vector<SLayerFacts>> Layers() const { return std::nullopt; }
  // A plug-in function of that name is registered.
  virtual bool FunctionRegistered(const std::string&) const { return false; }
};

// What must hold; flags of SCmdNeeds::flags.
enum ECmdNeed : unsigned {
  kNeedInitialised = 1u << 0,    // the second start-up stage has run
  kNeedIdle = 1u << 1,           // a project, not busy
  kNeedNotBusy = 1u << 2,        // no project, or one not busy
  kNeedProjectInit = 1u << 3,    // the project is initialised
  kNeedNotShuttingDown = 1u << 4,
  kNeedAnyMapSaved = 1u << 5,  // a map of the list is saved; without a list the item is left
  kNeedSelection = 1u << 6,    // the view holds a selection
};

// When the item stays as it was; flags of SCmdNeeds::leave.
enum ECmdLeave : unsigned {
  kLeaveWithoutView = 1u << 0,
  kLeaveWhileShuttingDown = 1u << 1,  // checked before everything else
};

// Without a project.
enum class ENoProject {
  kLeave,                  // the item stays as it was
  kDisable,                // disabled
  kEvaluate,               // the needs decide (nothing of a project holds)
  kDisableUninitialised,   // disabled before the start-up has run, else left
};

struct SCmdNeeds {
  explicit SCmdNeeds(unsigned f = 0) : flags(f) {}
  SCmdNeeds& NoProject(ENoProject v) { return noProject = v, *this; }
  SCmdNeeds& Present(std::string map) { return present = std::move(map), *this; }
  SCmdNeeds& Init(std::vector<std::string> maps) { return init = std::move(maps), *this; }
  SCmdNeeds& Ready(std::vector<std::string> maps) { return ready = std::move(maps), *this; }
  SCmdNeeds& NotReady(std::vector<std::string> maps) { return notReady = std::move(maps), *this; }
  SCmdNeeds& NotBusy(std::vector<std::string> maps) { return notBusy = std::move(maps), *this; }
  SCmdNeeds& Generated(std::vector<std::string> maps) { return generated = std::move(maps), *this; }
  SCmdNeeds& InitOrSaved(std::vector<std::string> maps) { return initOrSaved = std::move(maps), *this; }
  SCmdNeeds& Setting(std::string path) { return setting = std::move(path), *this; }
  SCmdNeeds& CheckGenerated(std::string map) { return checkGenerated = std::move(map), *this; }
  SCmdNeeds& CheckOpFlag(std::string flag) { return checkOpFlag = std::move(flag), *this; }
  SCmdNeeds& Active(SLayerNeed layer) { return active = layer, *this; }
  SCmdNeeds& Selected(SLayerNeed layer) { return selected = layer, *this; }
  SCmdNeeds& AnyLayer(SLayerNeed layer) { return anyLayer = layer, *this; }
  SCmdNeeds& NoLayerList(ENoProject v) { return noLayerList = v, *this; }
  SCmdNeeds& Leave(unsigned when) { return leave |= when, *this; }
  SCmdNeeds& Layer(std::string map, SLayerNeed layer) { return layers.emplace_back(std::move(map), layer), *this; }
  SCmdNeeds& Registered(std::vector<std::string> functions) { return registered = std::move(functions), *this; }
  SCmdNeeds& CheckActive(unsigned layerFacts) { return checkActive = layerFacts, *this; }

  unsigned flags = 0;
  ENoProject noProject = ENoProject::kLeave;
  // Without this map the item stays as it was.
  std::string present;
  // Maps that must be initialised, ready, not ready, not busy, generated,
  // initialised or saved.
  std::vector<std::string> init, ready, notReady, notBusy, generated, initOrSaved;
  // A project setting that must exist.
  std::string setting;
  // Checked while this map is generated, or while this operation flag is set.
  std::string checkGenerated;
  std::string checkOpFlag;
  // The active layer, the selection's layer, or any layer of the map list
  // that must be so.
  std::optional<SLayerNeed> active, selected, anyLayer;
  // With anyLayer and no map list: kLeave (the item stays) or kDisable;
  // checked before the project.
  ENoProject noLayerList = ENoProject::kLeave;
  // When the item stays as it was (ECmdLeave).
  unsigned leave = 0;
  // Maps by name that must be so.
  std::vector<std::pair<std::string, SLayerNeed>> layers;
  // Plug-in functions that must be registered.
  std::vector<std::string> registered;
  // Checked while the active layer has these facts.
  unsigned checkActive = 0;
};

// Whether the needs hold (the gates aside).
bool NeedsHold(const SCmdNeeds& needs, const ICmdFacts& facts);
// The rule: the gates (no project, a map not present, no map list), then
// odd when given, else enabled as the needs hold and checked as declared.
void ApplyNeeds(const SCmdNeeds& needs, const ICmdFacts& facts, CCmdUI& ui,
                const std::function<void(CCmdUI&)>& odd = {});

// The rule of declared needs over the running application's facts.
std::function<void(CCmdUI&)> AppNeedsRule(SCmdNeeds needs);

// The facts of the running application: its flags, its project (null: none)
// and the project's maps by name.
class CAppCmdFacts : public ICmdFacts {
 public:
  CAppCmdFacts(bool initialised, bool shuttingDown, class CMapGroup* group)
      : m_initialised(initialised), m_shuttingDown(shuttingDown), m_hasProject(group), m_group(group) {}
  // The application's state now.
  static CAppCmdFacts Current();
  bool Initialised() const override { return m_initialised; }
  bool ShuttingDown() const override { return m_shuttingDown; }
  bool HasProject() const override { return m_hasProject; }
  bool Busy() const override;
  bool ProjectInit() const override;
  bool SettingExists(const std::string& path) const override;
  bool OpFlag(const std::string& name) const override;
  bool MapExists(const std::string& name) const override;
  bool MapInit(const std::string& name) const override;
  bool MapReady(const std::string& name) const override;
  bool MapBusy(const std::string& name) const override;
  bool MapGenerated(const std::string& name) const override;
  bool MapSaved(const std::string& name) const override;
  bool HasView() const override;
  bool HasSelection() const override;
  std::optional<SLayerFacts> ActiveLayer() const override;
  std::optional<SLayerFacts> SelectedLayer() const override;
  std::optional<SLayerFacts> NamedLayer(const std::string& name) const override;
  std::optional<std::vector<SLayerFacts>> Layers() const override;
  bool FunctionRegistered(const std::string& name) const override;

 private:
  bool m_initialised;
  bool m_shuttingDown;
  bool m_hasProject;
  class CMapGroup* m_group;
};

}  // namespace vorn
