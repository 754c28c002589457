/*
 * Keeps a plug-in's loaded flag and its count of running calls under one lock, so a new call
 * either enters before a cut and makes it fail, or comes after it and is refused.
 */
#include "extensions/registry/QevOwner.h"

#include <map>

namespace vorn {

std::shared_ptr<CQevOwner> CQevOwner::Get(const std::string& pluginName) {
  if (pluginName.empty()) return nullptr;
  static std::mutex tableLock;
  static std::map<std::string, std::shared_ptr<CQevOwner>> table;
  std::lock_guard lock(tableLock);
  std::shared_ptr<CQevOwner>& slot = table[pluginName];
  // Records are never removed from the table, so a name keeps its generation count across loads.
  if (!slot) slot = std::make_shared<CQevOwner>(pluginName);
  return slot;
}

void CQevOwner::Arm() {
  std::lock_guard lock(m_lock);
  m_loaded = true;
  ++m_generation;
}

bool CQevOwner::Cut() {
  std::lock_guard lock(m_lock);
  if (m_calls > 0) return false;
  m_loaded = false;
  return true;
}

bool CQevOwner::IsLoaded() const {
  std::lock_guard lock(m_lock);
  return m_loaded;
}

int CQevOwner::GetGeneration() const {
  std::lock_guard lock(m_lock);
  return m_generation;
}

CQevOwner::CCall::CCall(CQevOwner* owner) : m_owner(owner) {
  if (!owner) {
    m_allowed = true;
    return;
  }
  std::lock_guard lock(owner->m_lock);
  if (!owner->m_loaded) return;
  ++owner->m_calls;
  m_allowed = true;
}

CQevOwner::CCall::~CCall() {
  // A refused call was never counted, so it must not be subtracted.
  if (!m_owner || !m_allowed) return;
  std::lock_guard lock(m_owner->m_lock);
  --m_owner->m_calls;
}

}  // namespace vorn
