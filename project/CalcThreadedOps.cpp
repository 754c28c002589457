// Map operations run as calculations (resample, crop). A job code carries no
// arguments, so the starter pushes them as one entry onto a named stack of
// the group state list and the job's step takes the last entry.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarText.h"
#include "core/ui/HostUi.h"
#include "maps/MapList.h"
#include "maps/MapOps.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {

namespace {

constexpr const char* kResampleStack = "Resample";
constexpr const char* kCropStack = "Crop";

// The maps a changed design map or heightfield leaves out of date.
constexpr const char* kInvalidAfterDM[] = {"HF", "WM", "WS", "AM", "TN", "LM", "TX"};
constexpr const char* kInvalidAfterHF[] = {"DM", "WM", "WS", "AM", "TN", "LM", "TX"};

bool AddMapArg(CVarList& entry, const char* name, CMapWrap* map) {
  return entry.AddValueT<TypePtr>(name, TypePtr{map, VarID_map});
}

// Reads the items of a taken entry, reporting the first that is missing or
// wrong in the step's own words.
class CArgReader {
 public:
  CArgReader(const char* func, const CVarList& entry) : m_func(func), m_entry(entry) {}
  template <class T>
  bool Value(const char* name, T& out) {
    if (m_entry.GetItemTypeA(name) == VarTypeOf<T>::value && m_entry.GetValueA(name, out)) return true;
    return Fail(StrFormat("cannot retrieve '%s'", name));
  }
  bool Map(const char* name, CMapWrap** ppMap) {
    TypePtr ptr{nullptr, 0};
    if (!Value(name, ptr)) return false;
    if (ptr.type != VarID_map) return Fail(StrFormat("'%s' is incorrect type", name));
    if (!ptr.ptr) return Fail(StrFormat("'%s' is NULL", name));
    *ppMap = static_cast<CMapWrap*>(ptr.ptr);
    return true;
  }
  bool Fail(const std::string& reason) {
    ReportErrorF("CMapGroup::%s error:\r\n - %s", m_func, reason.c_str());
    return false;
  }

 private:
  const char* m_func;
  const CVarList& m_entry;
};

// Flags of the map operations for the "ShowProg" item.
uint32_t ProgressFlags(bool showProg) { return showProg ? MAPOP_PROJECT_PROGRESS : 0u; }

void ShowMapInView(CMapWrap* map) {
  std::string name = map->GetMapName();
  CHostUiCall()->ShowMap(name, true, false);
}

// Pushes an entry filled by fill onto the stack and starts the job; a start
// that is refused takes its entry off again.
bool StartWithArgs(CMapGroup& group, const char* func, const char* stackName, int32_t job,
                   const std::function<bool(CVarList&)>& fill) {
  CVar* entryVar = nullptr;
  {
    std::lock_guard lock(group.GetGroupLock());
    CVarList* stack = nullptr;
    if (!group.GetGroupVarList()->GetOrCreateDataEx(VarID_varlist, stackName, &stack) || !stack) {
      ReportErrorF("CMapGroup::%s error:\r\n - cannot get or create '%s' stack", func, stackName);
      return false;
    }
    CVarList* entry = nullptr;
    if (!stack->Create(VarID_varlist, nullptr, &entryVar) || !entryVar || !(entry = entryVar->As<CVarList>())) {
      ReportErrorF("CMapGroup::%s error:\r\n - cannot create list in '%s' stack", func, stackName);
      return false;
    }
    if (!fill(*entry)) {
      ReportErrorF("CMapGroup::%s error:\r\n - cannot fill list in '%s' stack", func, stackName);
      stack->DeleteItemI(stack->FindVar(entryVar));
      return false;
    }
  }
  if (group.RunThreadCalc(job)) return true;
  std::lock_guard lock(group.GetGroupLock());
  if (CVarList* stack = group.GetGroupVarList()->FindData<CVarList>(stackName)) {
    int index = stack->FindVar(entryVar);
    if (index >= 0) stack->DeleteItemI(index);
  }
  return false;
}

// Takes the last entry of a stack of the group state list.
std::unique_ptr<CVar> TakeArgs(CMapGroup& group, const char* func, const char* stackName) {
  std::lock_guard lock(group.GetGroupLock());
  CVarList* stack = group.GetGroupVarList()->FindData<CVarList>(stackName);
  if (!stack) {
    ReportErrorF("CMapGroup::%s error:\r\n - cannot get '%s' stack", func, stackName);
    return nullptr;
  }
  int last = stack->GetCount() - 1;
  CVar* item = last >= 0 ? stack->At(last) : nullptr;
  if (!item || !item->IsType(VarID_varlist) || !stack->RemoveItemI(last)) {
    ReportErrorF("CMapGroup::%s error:\r\n - cannot retrieve list from '%s' stack", func, stackName);
    return nullptr;
  }
  return std::unique_ptr<CVar>(item);
}

}  // namespace

bool CMapGroup::ResampleThreaded(CMapWrap* src, CMapWrap* dest, int32_t nxNew, int32_t nyNew, float horizScale,
                                 bool fixAllScales) {
  // Checked before queueing: a worker still alive could otherwise take the
  // entry as its own.
  if (!ReadyForNewJob()) return false;
  return StartWithArgs(*this, "ResampleThreaded", kResampleStack, kJobResample, [&](CVarList& entry) {
    return entry.AddValueT<int32_t>("nxNew", nxNew) && entry.AddValueT<int32_t>("nyNew", nyNew) &&
           entry.AddValueT<bool>("FixAllScales", fixAllScales) && entry.AddValueT<float>("HorizScale", horizScale) &&
           AddMapArg(entry, "SrcMapPtr", src) && AddMapArg(entry, "DestMapPtr", dest) &&
           entry.AddValueT<bool>("ShowProg", true);
  });
}

bool CMapGroup::CropThreaded(CMapWrap* src, CMapWrap* dest, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  if (!ReadyForNewJob()) return false;
  return StartWithArgs(*this, "CropThreaded", kCropStack, kJobCrop, [&](CVarList& entry) {
    return entry.AddValueT<int32_t>("x1", x1) && entry.AddValueT<int32_t>("x2", x2) &&
           entry.AddValueT<int32_t>("y1", y1) && entry.AddValueT<int32_t>("y2", y2) &&
           AddMapArg(entry, "SrcMapPtr", src) && AddMapArg(entry, "DestMapPtr", dest) &&
           entry.AddValueT<bool>("ShowProg", true);
  });
}

bool CMapGroup::ResampleThreadProc() {
  std::unique_ptr<CVar> entryVar = TakeArgs(*this, "ResampleThreadProc", kResampleStack);
  if (!entryVar) return false;
  const CVarList& entry = *entryVar->As<CVarList>();
  CArgReader args("ResampleThreadProc", entry);
  int32_t nx = 0, ny = 0;
  bool fixAll = false;
  float scale = 0.0f;
  CMapWrap* src = nullptr;
  CMapWrap* dest = nullptr;
  if (!args.Value("nxNew", nx) || !args.Value("nyNew", ny) || !args.Value("FixAllScales", fixAll) ||
      !args.Value("HorizScale", scale) || !args.Map("SrcMapPtr", &src) || !args.Map("DestMapPtr", &dest)) {
    return false;
  }
  bool showProg = entry.ValueOr<bool>("ShowProg", true);

  bool ok = calc_map_Resize(src, dest, nx, ny, ProgressFlags(showProg));
  if (scale > 0.0f) dest->SetHorizScale(scale);
  if (ok) {
    std::string name = src->GetMapName();
    if (vartext::EqualNoCase(name, "DM")) {
      for (const char* map : kInvalidAfterDM) SetMapFlag(map, MAPFLAG_IsInvalid, true);
      SetSetting<int32_t>("DM.nx", nx);
      SetSetting<int32_t>("DM.ny", ny);
    } else if (vartext::EqualNoCase(name, "HF")) {
      for (const char* map : kInvalidAfterHF) SetMapFlag(map, MAPFLAG_IsInvalid, true);
      SetSetting<int32_t>("HF.nx", nx);
      SetSetting<int32_t>("HF.ny", ny);
    }
  }
  if (fixAll) FixMapScales();
  ShowMapInView(dest);
  return ok;
}

bool CMapGroup::CropThreadProc() {
  std::unique_ptr<CVar> entryVar = TakeArgs(*this, "CropThreadProc", kCropStack);
  if (!entryVar) return false;
  const CVarList& entry = *entryVar->As<CVarList>();
  CArgReader args("CropThreadProc", entry);
  int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  CMapWrap* src = nullptr;
  CMapWrap* dest = nullptr;
  if (!args.Value("x1", x1) || !args.Value("x2", x2) || !args.Value("y1", y1) || !args.Value("y2", y2) ||
      !args.Map("SrcMapPtr", &src) || !args.Map("DestMapPtr", &dest)) {
    return false;
  }
  bool showProg = entry.ValueOr<bool>("ShowProg", true);
  // The bounds are inclusive; a span that does not fit an int is no area.
  auto span = [](int32_t lo, int32_t hi) {
    int64_t n = int64_t(hi) - lo + 1;
    return (n > 0 && n <= std::numeric_limits<int32_t>::max()) ? int32_t(n) : 0;
  };
  bool ok = calc_map_CopyArea(src, x1, y1, span(x1, x2), span(y1, y2), dest, 0, 0, ProgressFlags(showProg));
  ShowMapInView(dest);
  return ok;
}

}  // namespace vorn
