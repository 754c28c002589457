#pragma once
// CHfTool_dlg: the heightfield tools of the render window's mouse mode 2 —
// the tool list dialog and what each tool does at the picked terrain point.
namespace vorn::vistrel {

class CVistrelWnd;
class CvLandscape;

class CHfTool_dlg {
 public:
  CHfTool_dlg() = default;
  ~CHfTool_dlg();
  CHfTool_dlg(const CHfTool_dlg&) = delete;
  CHfTool_dlg& operator=(const CHfTool_dlg&) = delete;

  void SetWindow(CVistrelWnd* wnd, CvLandscape* landscape) {
    m_wnd = wnd;
    m_landscape = landscape;
  }
  bool Create();
  void Show();
  void Hide();
  bool IsShown() const { return m_shown; }
  void EditToolSettings();
  // One tick of the current tool at the window's cursor.
  bool ApplyTool();
  bool ApplyStamp();
  // Left button down and up in mouse mode 2.
  bool BeginRamp();
  bool EndRamp();
  // Draws the tool cursor (context current).
  void DrawCursor();
  int CurrentTool() const { return m_tool; }

 private:
  CVistrelWnd* m_wnd = nullptr;
  CvLandscape* m_landscape = nullptr;
  int m_tool = 0;
  bool m_shown = false;
  bool m_created = false;
};

}  // namespace vorn::vistrel
