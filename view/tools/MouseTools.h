#pragma once
// The view's mouse tools: one object per mouse mode, made by the view from
// one table (MouseTools.cpp, the only place that says what a mode does). A
// tool names its cursor, its status text, the rubber band it drags, whether
// it shows the brush outline and which display modes it works in, and
// carries out the left button's gesture, the double click and the wheel in
// map terms. The window (view/ui) keeps the mouse capture and the tab
// strip, draws what the tool names and does for it what needs a window
// (IToolWindow).
//
// The brushes are tools over their windows: the built-in paint windows
// through IPaintTool, the brush plug-ins through the view's Quenta lines.
//
// Threads: GUI thread. The tools live as long as their view, so a gesture
// that changes the mode ends on the tool it started on.
#include <array>
#include <memory>
#include <string>

#include "view/ViewModes.h"

namespace vorn {

class CVornView;

// The cursor pictures of the tools (the window draws them).
enum class EToolCursor { kArrow, kZoom, kRuler, kSelect, kBrush, kFlood, kDeleteWater };
// What the window draws between the drag's ends while the button is held.
enum class ERubberBand { kNone, kZoomBox, kRulerLine, kSelectBox };

// A left-button drag in client pixels: from (x1, y1), last at (x2, y2).
// Active from the press to the release (or to the first move without the
// button, when another window took the release).
struct SMouseDrag {
  bool active = false;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// What a tool asks of the window it works in.
class IToolWindow {
 public:
  virtual ~IToolWindow() = default;
  // A repaint soon (queued), or at once (before a box takes the screen).
  virtual void Update() = 0;
  virtual void Repaint() = 0;
  // The design map's pixel editor over the window; true when it changed
  // the pixel.
  virtual bool EditDesignMapPixel(int x, int y) = 0;
  // The water flood tool's window.
  virtual bool FloodToolsShown() const = 0;
  virtual void HideFloodTools() = 0;
};

// What the table knows of a brush plug-in: the view's Quenta lines.
struct SPluginBrushOps {
  bool (*isShown)(CVornView&);
  bool (*show)(CVornView&);
  bool (*hide)(CVornView&);
  bool (*setRadius)(CVornView&);
  bool (*apply)(CVornView&, int x, int y, int r);
};

enum class EToolKind { kInfo, kZoom, kRuler, kSelect, kPaintWindow, kPluginBrush, kFlood, kDeleteWater };

// One row of the table: a mouse mode and its tool.
struct SMouseModeRow {
  int mode;
  EToolKind kind;
  const char* status;  // the status-bar pane's text
  EToolCursor cursor;
  ERubberBand band;
  bool brushOutline;
  // The display modes the tool works in; kAnyDisplay first: every one.
  std::array<int, 3> displays;
  // Brushes: the map their command brings into view (null: the command
  // needs a fitting map shown), the guide page it opens first (0: none),
  // whether the map needs index names, the stroke's undo record, and the
  // plug-in (null: the built-in window of the mode).
  const char* ownMap;
  int guidePage;
  bool needsIndexNames;
  const char* strokeRecord;
  const SPluginBrushOps* plugin;
};
inline constexpr int kAnyDisplay = -1;
inline constexpr int kNoDisplay = -2;  // an unused column

// The row of a mode; null outside 0..12.
const SMouseModeRow* FindMouseModeRow(int mode);

class CBrushTool;

class CMouseTool {
 public:
  CMouseTool(CVornView& view, const SMouseModeRow& row) : m_view(view), m_row(row) {}
  virtual ~CMouseTool() = default;
  CMouseTool(const CMouseTool&) = delete;
  CMouseTool& operator=(const CMouseTool&) = delete;

  int Mode() const { return m_row.mode; }
  const char* StatusText() const { return m_row.status; }
  EToolCursor Cursor() const { return m_row.cursor; }
  ERubberBand RubberBand() const { return m_row.band; }
  bool ShowsBrushOutline() const { return m_row.brushOutline; }
  bool FitsDisplay(int displayMode) const;
  // Choosing this mode hides the windows of the other tools (zoom, ruler
  // and selection leave them open).
  bool HidesOtherToolWindows() const;
  // The flood tool's window belongs to this mode.
  bool UsesFloodWindow() const;
  virtual CBrushTool* AsBrush() { return nullptr; }

  // The left button pressed on the map area at client (x, y); the drag
  // starts there.
  virtual void Press(IToolWindow&, int, int) {}
  // The mouse at client (x, y), the button held or not.
  virtual void Move(IToolWindow&, int, int) {}
  // Every end of a drag, before the gesture's release (also a release
  // another window took).
  virtual void EndDrag(IToolWindow&) {}
  // The drag released at client (x, y) on the map area, with the project
  // open.
  virtual void Release(IToolWindow&, int, int) {}
  // A double click at client (x, y) with a map shown.
  virtual void DoubleClick(IToolWindow&, int, int) {}
  // The wheel (delta > 0 turned away from the user): one zoom step in or
  // out while the map may be redrawn.
  virtual void Wheel(IToolWindow& wnd, int delta);

 protected:
  CVornView& m_view;
  const SMouseModeRow& m_row;
};

// A brush: strokes while its window is shown, the wheel sizes it, its
// outline follows the cursor on the map.
class CBrushTool : public CMouseTool {
 public:
  using CMouseTool::CMouseTool;
  CBrushTool* AsBrush() override { return this; }

  const char* OwnMap() const { return m_row.ownMap; }
  int GuidePage() const { return m_row.guidePage; }
  bool NeedsIndexNames() const { return m_row.needsIndexNames; }
  const char* StrokeRecord() const { return m_row.strokeRecord; }

  // The brush's window (plug-in query or the built-in window's flag).
  virtual bool IsShown() = 0;
  // Shows the window, given the project and the view; false when there is
  // none to show.
  virtual bool Show() = 0;
  virtual void Hide() = 0;
  // The view's radius into the window.
  virtual bool ReflectRadius(int radius) = 0;
  // One dab at map pixel (x, y) of radius r.
  virtual bool Apply(int x, int y, int r) = 0;

  void Press(IToolWindow& wnd, int x, int y) override;
  void Move(IToolWindow& wnd, int x, int y) override;
  void EndDrag(IToolWindow& wnd) override;
  void DoubleClick(IToolWindow& wnd, int x, int y) override;
  void Wheel(IToolWindow& wnd, int delta) override;
};

// The tool of a mode for a view; null outside 0..12.
std::unique_ptr<CMouseTool> MakeMouseTool(CVornView& view, int mode);
// The cursor of a mode (the arrow outside 0..12).
EToolCursor MouseModeCursor(int mode);
// The ruler's message for the view's drag, from its start to its end;
// empty (reported when no map is shown) when an end lies off the map.
std::string RulerDragMessage(const CVornView& view);

}  // namespace vorn
