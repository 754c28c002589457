#pragma once
// Argument stacks of the jobs that run an operation on the calculation
// thread. A job code carries no arguments, so the starter pushes them as
// one entry (an unnamed varlist) onto a named stack of the group state list
// and starts the job; the job's step takes the last entry and reads it.
// A map travels as a typeptr item (the map, type id 60).
//
//   bool CMapGroup::HF_ClampMapThreaded(float lo, float hi) ...
//     return PushArgsAndStart(*this, "HF_ClampMapThreaded", "HF.Clamp", kJobHF_Clamp,
//                             [&](CVarList& e) { return e.AddValueT<float>("MinAlt", lo) && ...; });
//   bool Step(CMapGroup& g) {
//     auto entry = TakeArgs(g, "HF_ClampMapThreadProc", "HF.Clamp");
//     if (!entry) return false;
//     CArgReader args("HF_ClampMapThreadProc", *entry->As<CVarList>());
//     float lo; CMapWrap* map;
//     if (!args.Value("MinAlt", lo) || !args.Map("MapPtr", &map)) return false;
//
// Messages are the project's: "CMapGroup::<func> error:\r\n - cannot get or
// create '<stack>' stack", "... cannot create list in '<stack>' stack",
// "... cannot get '<stack>' stack", "... cannot retrieve list from
// '<stack>' stack", "... cannot retrieve '<item>'", "... '<item>' is
// incorrect type", "... '<item>' is NULL".
//
// Threads: the stacks are guarded by the project's group lock, taken here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"

namespace vorn {

class CMapGroup;
class CMapWrap;

// Adds a typeptr item holding the map.
bool AddMapArg(CVarList& entry, const char* name, CMapWrap* map);

// Pushes an entry filled by fill onto the stack and starts the job; a start
// that is refused takes its entry off again.
bool PushArgsAndStart(CMapGroup& group, const char* func, const char* stackName, int32_t job,
                      const std::function<bool(CVarList&)>& fill);

// Takes the last entry of a stack (reported and null when there is none).
std::unique_ptr<CVar> TakeArgs(CMapGroup& group, const char* func, const char* stackName);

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
  bool Map(const char* name, CMapWrap** ppMap);
  bool Fail(const std::string& reason);

 private:
  const char* m_func;
  const CVarList& m_entry;
};

}  // namespace vorn
