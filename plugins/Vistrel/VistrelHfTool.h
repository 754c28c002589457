#pragma once
// CHfTool_dlg: the heightfield tools of the render window's mouse mode 2 —
// the tool list dialog and what each tool does at the picked terrain point.
// The edits are host calculations run as one-line "qta" scripts (formatted
// in the C locale, whatever the user's), each area first added to the
// backup plug-in's edit record; the ROAM patches over an edited area are
// marked dirty afterwards. The dialog's widgets are an IHfToolView made by
// the installed factory; without one (headless) the tools work unseen.
//
// Threads: the window's (UI) thread only.
#include <functional>
#include <memory>
#include <string>

class GLUquadric;

namespace vorn::vistrel {

class CVistrelWnd;
class CvLandscape;
class CHfTool_dlg;

inline constexpr int kHfToolCount = 13;
// The tools in list order.
extern const char* const kHfToolNames[kHfToolCount];

// What the tool object needs of its dialog's widgets.
class IHfToolView {
 public:
  virtual ~IHfToolView() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Selects the row without its selection event.
  virtual void SetCurrent(int tool) = 0;
  // False once the widgets went with their parent window.
  virtual bool Alive() const { return true; }
};
using HfToolViewFactory = std::function<std::unique_ptr<IHfToolView>(CHfTool_dlg&)>;
// Installed by the widgets' code; tests install their own or none.
void SetHfToolViewFactory(HfToolViewFactory factory);

class CHfTool_dlg {
 public:
  enum {
    kPointGrab, kRaiseBrush, kLowerBrush, kSetTo, kRaiseTo, kLowerTo, kCliffs, kAvalanche, kBulldozer, kLeveller,
    kLevelAt, kSmooth, kPerlinNoise
  };

  CHfTool_dlg() = default;
  ~CHfTool_dlg();
  CHfTool_dlg(const CHfTool_dlg&) = delete;
  CHfTool_dlg& operator=(const CHfTool_dlg&) = delete;

  void SetWindow(CVistrelWnd* wnd, CvLandscape* landscape) {
    m_wnd = wnd;
    m_landscape = landscape;
  }
  CVistrelWnd* Window() const { return m_wnd; }
  bool Create();
  void Show();
  // Hides the dialog, drops the anchor and sets the window's mouse mode 0.
  void Hide();
  bool IsShown() const { return m_shown; }
  // The current tool's settings prompt (a host variable editor).
  void EditToolSettings();
  // One tick of the current tool at the window's cursor.
  bool ApplyTool();
  // Sets (mode 0), raises to (1) or lowers to (2) value metres every pixel
  // within radius of (x, y); only after the mouse moved 10 pixels.
  bool ApplyStamp(int x, int y, int radius, float value, int mode);
  // Left button down and up in mouse mode 2: the ramp tools' anchor and
  // ramp.
  bool BeginRamp();
  bool EndRamp();
  // Draws the tool cursor (context current, after the landscape).
  void DrawCursor();

  // ---- the dialog's events ----
  // A list entry chosen: the current tool, and for tools 3 to 10 its
  // settings; the focus goes back to the render window.
  void OnSelect(int tool);
  // A double click: the settings of that tool.
  void OnActivate(int tool);

  // ---- settings (metres, tangents, pixels) ----
  int CurrentTool() const { return m_tool; }
  void SetCurrentTool(int tool);
  float TargetHeight() const { return m_targetHeight; }
  float AvalancheSlope() const { return m_avalancheSlope; }
  int RunLength() const { return m_runLength; }
  float CliffHeight() const { return m_cliffHeight; }
  float EdgeSlope() const { return m_edgeSlope; }
  float EdgeWidth() const { return m_edgeWidth; }
  float VerticalOffset() const { return m_verticalOffset; }
  bool AnchorSet() const { return m_anchorSet; }

 private:
  CvLandscape* Land() const;
  bool RunLine(const std::string& line);
  void AddEditArea(int x0, int y0, int x1, int y1);
  void MarkDirty(int x0, int y0, int x1, int y1);
  void FocusWindow();
  void DrawShape(CvLandscape& land, float x, float y, float z, int r, int n, bool wire);
  void DrawLevelDisc(float x, float y, float z, int r, int n);

  CVistrelWnd* m_wnd = nullptr;
  CvLandscape* m_landscape = nullptr;
  std::unique_ptr<IHfToolView> m_view;
  int m_tool = 0;
  float m_targetHeight = 0;
  float m_avalancheSlope = 0;
  int m_runLength = 50;
  float m_cliffHeight = 100;
  float m_edgeSlope = 1.0f;
  float m_edgeWidth = 100;
  float m_verticalOffset = 0;
  bool m_anchorSet = false;
  GLUquadric* m_sphere = nullptr;
  bool m_shown = false;
  bool m_created = false;
  int m_anchorX = 0, m_anchorY = 0;
  float m_anchorHeight = 0;
};

}  // namespace vorn::vistrel
