#pragma once
// Registered functions that stand for plug-ins outside the delivered set:
// each fake is registered under its dotted name in the installed registry
// (the settings tree of the test's host), records every call (name, the
// "args" items as "name=value", the calling thread) and answers through a
// body the test gives.
//
//   VORN_FAKE_NAME(kPaste, "edit.paste");
//   Fakes().Add<kPaste>(VarID_bool);                          // succeeds, no result
//   Fakes().Add<kFlag>(VarID_bool, CFakeFuncs::Returns(true));
//
// Thread-safe: threaded calls record through it too.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Var.h"
#include "core/VarList.h"
#include "extensions/registry/Registry.h"

namespace vorn {

#define VORN_FAKE_NAME(var, text) constexpr char var[] = text

struct SFakeCall {
  std::string name;
  std::vector<std::string> args;
  std::thread::id thread;
};

class CFakeFuncs {
 public:
  using Body = std::function<bool(CVar* rval, CVar* args)>;

  template <const char* Name>
  void Add(VarTypeID type, Body body = {}) {
    {
      std::lock_guard lock(m_lock);
      m_bodies.emplace_back(Name, std::move(body));
    }
    ASSERT_TRUE(CQevRegistry::LoadQevFuncLocal(&Entry<Name>, Name, type, nullptr)) << Name;
  }

  // Bodies that write a result.
  template <class T>
  static Body Returns(T value) {
    return [value](CVar* rval, CVar*) { return rval && rval->Set(value); };
  }
  static Body ReturnsHandle(void* handle) {
    return [handle](CVar* rval, CVar*) { return rval && rval->SetValue(&handle); };
  }
  static Body Fails() {
    return [](CVar*, CVar*) { return false; };
  }

  std::vector<SFakeCall> Calls() const {
    std::lock_guard lock(m_lock);
    return m_calls;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const SFakeCall& c : Calls()) out.push_back(c.name);
    return out;
  }
  void ClearCalls() {
    std::lock_guard lock(m_lock);
    m_calls.clear();
  }
  // Waits until count calls were recorded.
  void WaitForCalls(size_t count) {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [&] { return m_calls.size() >= count; });
  }
  void Reset() {
    std::lock_guard lock(m_lock);
    m_calls.clear();
    m_bodies.clear();
  }

 private:
  template <const char* Name>
  static bool Entry(CVar* rval, CVar* args) {
    return Get().Call(Name, rval, args);
  }
  bool Call(const char* name, CVar* rval, CVar* args) {
    SFakeCall call{name, {}, std::this_thread::get_id()};
    if (const CVarList* list = args ? args->As<CVarList>() : nullptr)
      for (const CVar* item : *list) call.args.push_back(item->GetName() + "=" + item->ToText());
    Body body;
    {
      std::lock_guard lock(m_lock);
      for (const auto& [n, b] : m_bodies)
        if (n == name) body = b;
    }
    const bool ok = body ? body(rval, args) : true;
    {
      std::lock_guard lock(m_lock);
      m_calls.push_back(std::move(call));
    }
    m_changed.notify_all();
    return ok;
  }

 public:
  static CFakeFuncs& Get() {
    static CFakeFuncs s_fakes;
    return s_fakes;
  }

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<SFakeCall> m_calls;
  std::vector<std::pair<std::string, Body>> m_bodies;
};

inline CFakeFuncs& Fakes() { return CFakeFuncs::Get(); }

}  // namespace vorn
