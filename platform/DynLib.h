#pragma once
// Loading shared objects at run time (plug-ins). Symbols are resolved at
// load (RTLD_NOW) and kept local to the object (RTLD_LOCAL).
#include <string>

namespace vorn {

using DynLibHandle = void*;

// Null on failure; error (when given) receives the loader's text.
DynLibHandle LoadDynLib(const std::string& path, std::string* error = nullptr);
void* GetDynSymbol(DynLibHandle lib, const char* name);
void FreeDynLib(DynLibHandle lib);

// Owns one loaded object; closes it on destruction.
class CDynLib {
 public:
  CDynLib() = default;
  ~CDynLib() { Free(); }
  CDynLib(const CDynLib&) = delete;
  CDynLib& operator=(const CDynLib&) = delete;
  CDynLib(CDynLib&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
  CDynLib& operator=(CDynLib&& other) noexcept;

  bool Load(const std::string& path, std::string* error = nullptr);
  void Free();
  // Gives the object up without closing it (it stays loaded for the run).
  DynLibHandle Release() {
    DynLibHandle handle = m_handle;
    m_handle = nullptr;
    return handle;
  }
  bool IsLoaded() const { return m_handle != nullptr; }
  DynLibHandle Handle() const { return m_handle; }
  template <class Fn>
  Fn Symbol(const char* name) const {
    return reinterpret_cast<Fn>(GetDynSymbol(m_handle, name));
  }

 private:
  DynLibHandle m_handle = nullptr;
};

}  // namespace vorn
