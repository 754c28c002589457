/*
 * Lays out the map tabs in strip coordinates and keeps a scroll offset that turns them into client
 * positions. Rebuild replaces the tabs and ends in Scroll, which settles the offset and the two
 * flags that show the scroll buttons. HitTest relies on both, so it is valid for the width last
 * passed to them.
 */
#include "view/ViewTabs.h"

#include <algorithm>

namespace vorn {

bool CTabStrip::Differs(const std::vector<STabSource>& maps) const {
  if (maps.size() != m_tabs.size()) return true;
  for (size_t i = 0; i < maps.size(); ++i)
    if (maps[i].name != m_tabs[i].name || maps[i].busy != m_tabs[i].busy || maps[i].label != m_tabs[i].label)
      return true;
  return false;
}

void CTabStrip::Rebuild(const std::vector<STabSource>& maps, const std::string& active, int clientW,
                        bool activeChanged) {
  m_tabs.clear();
  m_active = -1;
  m_total = 0;
  int left = 2;
  for (const STabSource& m : maps) {
    if (m.name == active) m_active = int(m_tabs.size());
    // Tab i spans 2 + 102 * i to 102 + 102 * i, so the third covers 206 to 306.
    m_tabs.push_back({m.name, m.label.empty() ? m.name : m.label, m.busy, left, left + 100});
    m_total = std::max(m_total, left + 100);
    left += 102;
  }
  if (hover >= Count()) hover = -1;
  Scroll(clientW, activeChanged);
}

void CTabStrip::Scroll(int w, bool activeChanged) {
  const SMapTab* tab = m_active >= 0 && m_active < Count() ? &m_tabs[m_active] : nullptr;
  if (activeChanged && tab) {
    if (tab->left - m_offset < 0) m_offset = tab->left - 2;
    if (tab->right - m_offset > w) m_offset = tab->right - w + 2;
  }
  if (m_total < w) m_offset = 0;
  m_left = m_offset > 0;
  m_right = w < m_total - m_offset;
  // Clear of the scroll buttons.
  if (activeChanged && tab && w - kScrollArea < tab->right - m_offset) {
    // With w = 500 and a tab ending at 612 the offset becomes 160, which puts its end at 452, left
    // of the button area at 454.
    m_offset = kScrollArea + tab->right - w + 2;
    m_left = m_offset > 0;
    m_right = w < m_total - m_offset;
  }
}

bool CTabStrip::ScrollBy(int step, int w) {
  const int before = m_offset;
  if (step > 0) {
    if (m_total - m_offset > w - kScrollArea) m_offset += step;
  } else {
    m_offset = std::max(0, m_offset + step);
  }
  m_left = m_offset > 0;
  m_right = w < m_total - m_offset;
  return m_offset != before;
}

bool CTabStrip::ScrollHeld(int w) {
  if (!captured || (hover != kHitRight && hover != kHitLeft)) return false;
  return ScrollBy(hover == kHitRight ? 20 : -20, w);
}

int CTabStrip::HitTest(int x, int y, int w) const {
  if (y > kHeight - 1 || y < 0) return -1;
  if (ButtonsShown() && x >= w - kScrollArea) {
    if (y >= 4 && y <= 21) {
      if (x >= w - 21 && x <= w - 4) return kHitRight;
      if (x >= w - 42 && x <= w - 25) return kHitLeft;
    }
    // The rest of the button area hits nothing, so tabs lying under it cannot be picked.
    return -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (x + m_offset >= m_tabs[i].left && x + m_offset <= m_tabs[i].right) return i;
  return -1;
}

}  // namespace vorn
