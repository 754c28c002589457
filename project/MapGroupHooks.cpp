#include "project/MapGroupHooks.h"

#include <mutex>
#include <shared_mutex>

namespace vorn {

namespace {
// Each hook has its own lock: shared while calling through it, exclusive
// while (un)installing. No hook lock is taken while another is held.
std::shared_mutex g_viewLock;
IMapViewHook* g_view = nullptr;
std::shared_mutex g_docLock;
IDocumentHook* g_doc = nullptr;
std::mutex g_pumpLock;
std::function<void()> g_pump;
}  // namespace

void SetViewHook(IMapViewHook* view) {
  std::unique_lock lock(g_viewLock);
  g_view = view;
}

bool HasViewHook() {
  std::shared_lock lock(g_viewLock);
  return g_view != nullptr;
}

bool WithView(const std::function<void(IMapViewHook&)>& fn) {
  std::shared_lock lock(g_viewLock);
  if (!g_view) return false;
  fn(*g_view);
  return true;
}

void SetDocumentHook(IDocumentHook* doc) {
  std::unique_lock lock(g_docLock);
  g_doc = doc;
}

bool HasDocumentHook() {
  std::shared_lock lock(g_docLock);
  return g_doc != nullptr;
}

bool WithDocument(const std::function<void(IDocumentHook&)>& fn) {
  std::shared_lock lock(g_docLock);
  if (!g_doc) return false;
  fn(*g_doc);
  return true;
}

void SetWorkerWaitPump(std::function<void()> pump) {
  std::lock_guard lock(g_pumpLock);
  g_pump = std::move(pump);
}

void RunWorkerWaitPump() {
  std::function<void()> pump;
  {
    std::lock_guard lock(g_pumpLock);
    pump = g_pump;
  }
  if (pump) pump();
}

}  // namespace vorn
