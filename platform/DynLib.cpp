/*
 * Wraps dlopen, dlsym and dlclose, with CDynLib holding at most one object at a time.
 */
#include "platform/DynLib.h"

#include <dlfcn.h>

namespace vorn {

DynLibHandle LoadDynLib(const std::string& path, std::string* error) {
  // Clears any older message, so the text read below belongs to this dlopen.
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle && error) {
    const char* text = dlerror();
    *error = text ? text : "unknown error";
  }
  return handle;
}

void* GetDynSymbol(DynLibHandle lib, const char* name) {
  if (!lib || !name) return nullptr;
  return dlsym(lib, name);
}

void FreeDynLib(DynLibHandle lib) {
  if (lib) dlclose(lib);
}

CDynLib& CDynLib::operator=(CDynLib&& other) noexcept {
  // Without this test a self-move would close the object it should keep.
  if (this != &other) {
    Free();
    m_handle = other.m_handle;
    other.m_handle = nullptr;
  }
  return *this;
}

bool CDynLib::Load(const std::string& path, std::string* error) {
  // The previous object is closed first, even if the new load then fails.
  Free();
  m_handle = LoadDynLib(path, error);
  return m_handle != nullptr;
}

void CDynLib::Free() {
  FreeDynLib(m_handle);
  m_handle = nullptr;
}

}  // namespace vorn
