#pragma once
// CQevOwner: the registry's record of one plug-in by name, shared by the
// functions bound from it, its format driver and the loader. It answers one
// question safely across threads: may a call go into the plug-in now?
//
//   - A call into the plug-in holds a CQevOwner::CCall for its duration; it
//     is refused while the plug-in is not loaded.
//   - The loader arms the record when the library is open (a new load
//     generation) and cuts it before the library closes; the cut is refused
//     while a call runs inside, so no library is closed under a caller.
//
// The record outlives its library: a plug-in unloaded and loaded again in
// the same run gets the same record, which is how its functions are known
// as its own when it registers them again.
//
// Storage: one record per plug-in name for the whole run (a process-wide
// table). Threads: any thread; the record's lock is a leaf, held only to
// count calls in and out, never during a call.
#include <memory>
#include <mutex>
#include <string>

namespace vorn {

class CQevOwner {
 public:
  explicit CQevOwner(std::string name) : m_name(std::move(name)) {}
  CQevOwner(const CQevOwner&) = delete;
  CQevOwner& operator=(const CQevOwner&) = delete;

  // The record of a plug-in name (made on first use); null for an empty name.
  static std::shared_ptr<CQevOwner> Get(const std::string& pluginName);

  const std::string& GetName() const { return m_name; }

  // The loader: the library is open and calls may go in. Starts a new load
  // generation.
  void Arm();
  // The loader, before the library closes: no call may go in from now on.
  // False (nothing changed) while a call runs inside the plug-in.
  bool Cut();
  bool IsLoaded() const;
  // The generation of the current (or last) load; 0 before the first.
  int GetGeneration() const;

  // One call into the plug-in; false (no call may be made) when the plug-in
  // is not loaded. A null record is a host function: always allowed.
  class CCall {
   public:
    explicit CCall(CQevOwner* owner);
    ~CCall();
    CCall(const CCall&) = delete;
    CCall& operator=(const CCall&) = delete;
    explicit operator bool() const { return m_allowed; }

   private:
    CQevOwner* m_owner;
    bool m_allowed = false;
  };

 private:
  const std::string m_name;
  mutable std::mutex m_lock;  // a leaf
  bool m_loaded = false;
  int m_generation = 0;
  int m_calls = 0;
};

}  // namespace vorn
