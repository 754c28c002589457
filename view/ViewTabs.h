#pragma once
// The strip of map tabs above the view: one 100-pixel tab per ready map in
// the project's order (2-pixel gaps), the active one highlighted, two
// scroll buttons at the right end when the tabs do not fit. The strip is
// rebuilt on the view's timer from the map list and drawn by the window;
// this holds its geometry, scrolling and hit test.
//
// Threads: GUI thread only.
#include <string>
#include <vector>

namespace vorn {

struct SMapTab {
  std::string name;         // the map's short name
  std::string label;        // its long name, else the short name
  bool busy = false;        // drawn with grey text
  int left = 0, right = 0;  // strip pixels, both included
};

// What the strip is built from: the ready maps in order.
struct STabSource {
  std::string name, label;
  bool busy = false;
};

class CTabStrip {
 public:
  static constexpr int kHeight = 25;
  static constexpr int kButton = 17;
  static constexpr int kScrollArea = 46;
  static constexpr int kHitRight = -2;  // ">>"
  static constexpr int kHitLeft = -3;   // "<<"

  bool enabled = true;
  int hover = -1;
  int rightClicked = -1;
  // A press on the strip holds the mouse until its release.
  bool captured = false;

  const std::vector<SMapTab>& Tabs() const { return m_tabs; }
  int Count() const { return int(m_tabs.size()); }
  int Active() const { return m_active; }
  int ScrollOffset() const { return m_offset; }
  int TotalWidth() const { return m_total; }
  bool CanScrollLeft() const { return m_left; }
  bool CanScrollRight() const { return m_right; }
  bool ButtonsShown() const { return m_left || m_right; }
  // The strip takes the top of the view.
  bool Shown() const { return enabled && !m_tabs.empty(); }

  // Whether the list differs from the maps (names and order).
  bool Differs(const std::vector<STabSource>& maps) const;
  // Rebuilds from the maps; active: the shown map's name. Then scrolls for
  // a client width (activeChanged: bring the active tab clear of the
  // buttons).
  void Rebuild(const std::vector<STabSource>& maps, const std::string& active, int clientW, bool activeChanged);
  // Scroll offset, scroll flags and the active tab in view.
  void Scroll(int clientW, bool activeChanged);
  // The scroll buttons' step: 20 pixels right (while tabs lie beyond) or
  // left (down to 0).
  bool ScrollBy(int step, int clientW);
  // The timer's step while the mouse is held over a scroll button (the
  // hover index): 20 pixels that way. True when the strip moved.
  bool ScrollHeld(int clientW);
  // Tab index under a client point, kHitRight / kHitLeft for the buttons,
  // -1 for nothing.
  int HitTest(int x, int y, int clientW) const;

 private:
  std::vector<SMapTab> m_tabs;
  int m_active = -1;
  int m_offset = 0;
  int m_total = 0;
  bool m_left = false, m_right = false;
};

}  // namespace vorn
