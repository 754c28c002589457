/*
 * Collects redraw requests from several threads into one pending batch, which Take hands over and
 * empties under the same lock; show requests replace each other, while redraws merge and regions
 * queue up.
 */
#include "view/RedrawMailbox.h"

#include <utility>

namespace vorn {

void CRedrawMailbox::PostShowMap(const std::string& mapName, bool baseZoom, bool openEditor) {
  std::lock_guard lock(m_lock);
  m_pending.showMap = true;
  m_pending.mapName = mapName;
  m_pending.baseZoom = baseZoom;
  m_pending.openEditor = openEditor;
  m_pending.regions.clear();
}

void CRedrawMailbox::PostRedraw(bool force) {
  std::lock_guard lock(m_lock);
  m_pending.redraw = true;
  // A forced redraw stays forced: a later PostRedraw(false) cannot weaken it.
  m_pending.force = m_pending.force || force;
}

void CRedrawMailbox::PostRegion(const SRedrawRegion& region) {
  std::lock_guard lock(m_lock);
  m_pending.regions.push_back(region);
}

SRedrawRequests CRedrawMailbox::Take() {
  std::lock_guard lock(m_lock);
  return std::exchange(m_pending, SRedrawRequests{});
}

bool CRedrawMailbox::HasRequests() const {
  std::lock_guard lock(m_lock);
  return !m_pending.Empty();
}

}  // namespace vorn
