/*
 * Turns mouse input over the terrain into height edits and draws the matching cursor. A tool is
 * chosen through the dialog events or SetCurrentTool, and its settings are kept in metres, pixels
 * and tangents. Brush tools work through ApplyTool, one tick at a time: record the area, run a
 * host script or stamp pixels directly, then mark the patches dirty. Ramp tools need BeginRamp at
 * the press and EndRamp at the release, with the anchor held between them. Terrain heights are in
 * view units and are divided by the vertical factor before they reach the height map.
 */
#include "plugins/Vistrel/VistrelHfTool.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "plugins/Vistrel/VistrelWnd.h"
#include "plugins/Vistrel/scene/Landscape.h"
#include "plugins/Vistrel/scene/SceneGl.h"
#include "plugins/api/CqVar.h"

namespace vorn::vistrel {

// Indexed by the tool number, so the order must match the enum in CHfTool_dlg. A missing name
// would leave a null pointer at the end of the array.
const char* const kHfToolNames[kHfToolCount] = {
    "Point grab", "Raise brush", "Lower brush", "Set to",    "Raise to",     "Lower to",    "Cliffs",
    "Avalanche",  "Bulldozer",   "Leveller",    "Level at",  "Smooth",       "Perlin noise"};

namespace {

constexpr double kPi = 3.14159265;
constexpr int kModifiedFlag = 5;

// A static inside the function is built at the first call, so a factory can be installed even
// while other files' globals are still being initialised.
HfToolViewFactory& ViewFactory() {
  static HfToolViewFactory factory;
  return factory;
}

// A script line built in the C locale: whole numbers as %d, reals as %f
// (six decimals), whatever the user's locale says of the decimal comma.
class CLine {
 public:
  // The text is taken as it is, with no blank added; it must end in one if a number follows.
  explicit CLine(const char* text) : m_s(text) {}
  CLine& operator<<(const char* text) {
    m_s += text;
    return *this;
  }
  CLine& Int(long long v) {
    // The longest 64-bit value, -9223372036854775808, has 20 characters, so the conversion cannot
    // run out of room and ec needs no test.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    m_s.append(buf, end);
    return Sep();
  }
  CLine& Real(double v) {
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // makes 317 characters, which fit.
    char buf[512];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    if (ec != std::errc()) end = std::copy_n("0.000000", 8, buf);
    m_s.append(buf, end);
    return Sep();
  }
  // Drops the blank after the last number.
  std::string Str() const { return !m_s.empty() && m_s.back() == ' ' ? m_s.substr(0, m_s.size() - 1) : m_s; }

 private:
  // Each number ends in a blank so that chained calls stay separate arguments. Str removes the
  // last one, which is why text joined on after Str starts with its own blank.
  CLine& Sep() {
    m_s += ' ';
    return *this;
  }
  std::string m_s;
};

// The terrain height at a point (view units), or the fallback: the pixels'
// heights blended as the drawn mesh shows them.
float HeightNear(CvLandscape& land, double x, double y, float fallback) {
  const int w = land.GetMapWidth(), h = land.GetMapHeight();
  if (w <= 0 || h <= 0) return fallback;
  // Clamping to the last pixel keeps all four reads below on the map; a point outside gets the
  // height of the nearest edge.
  x = std::clamp(x, 0.0, double(w - 1));
  y = std::clamp(y, 0.0, double(h - 1));
  // On the last column or row both neighbours are the same pixel and the fraction is 0, so the
  // blend returns that pixel's height.
  const int x0 = int(x), y0 = int(y), x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  float h00 = 0, h10 = 0, h01 = 0, h11 = 0;
  if (!land.GetHeight(x0, y0, &h00) || !land.GetHeight(x1, y0, &h10) || !land.GetHeight(x0, y1, &h01) ||
      !land.GetHeight(x1, y1, &h11))
    return fallback;
  const double fx = x - x0, fy = y - y0;
  // Blends along x first, then along y. With heights 10 and 20 above 30 and 40, fx 0.25 and fy
  // 0.5, the rows give 12.5 and 32.5 and the result is 22.5.
  return float((h00 * (1 - fx) + h10 * fx) * (1 - fy) + (h01 * (1 - fx) + h11 * fx) * fy);
}

}  // namespace

// Takes effect when Create next builds a view; a view that already exists stays as it is.
void SetHfToolViewFactory(HfToolViewFactory factory) { ViewFactory() = std::move(factory); }

CHfTool_dlg::~CHfTool_dlg() {
  if (m_sphere) gluDeleteQuadric(m_sphere);
}

// The window's landscape wins over the one given to SetWindow. If the window has one that is not
// yet initialised the result is null, without falling back to the other.
CvLandscape* CHfTool_dlg::Land() const {
  CvLandscape* land = m_wnd ? m_wnd->Landscape() : nullptr;
  if (!land) land = m_landscape;
  return land && land->IsInitialised() ? land : nullptr;
}

// Builds the view once, and again after its widgets have died with their parent. Having no factory
// or getting a null view also counts as created, and the tools then work without widgets.
bool CHfTool_dlg::Create() {
  if (m_created && (!m_view || m_view->Alive())) return true;
  m_view.reset();
  if (ViewFactory()) m_view = ViewFactory()(*this);
  if (m_view) m_view->SetCurrent(m_tool);
  m_created = true;
  return true;
}

void CHfTool_dlg::Show() {
  Create();
  if (m_view) {
    m_view->SetCurrent(m_tool);
    m_view->Show();
  }
  m_shown = true;
}

void CHfTool_dlg::Hide() {
  if (!m_shown) return;
  m_shown = false;
  // A ramp begun before hiding must not be finished by a later button release.
  m_anchorSet = false;
  if (m_view) m_view->Hide();
  // Cleared first: leaving mode 2 hides this dialog again, which then returns.
  if (m_wnd) m_wnd->SetMouseMode(0);
  if (m_sphere) gluDeleteQuadric(m_sphere);
  // DrawShape makes a new quadric when this is null, and the destructor would otherwise delete the
  // old one twice.
  m_sphere = nullptr;
}

// For changes made by code: the view's row is moved without a selection event, so no settings
// prompt opens, unlike in OnSelect.
void CHfTool_dlg::SetCurrentTool(int tool) {
  if (tool < 0 || tool >= kHfToolCount) return;
  m_tool = tool;
  if (m_view) m_view->SetCurrent(tool);
}

void CHfTool_dlg::FocusWindow() {
  if (m_wnd && m_wnd->Surface()) m_wnd->Surface()->TakeFocus();
}

void CHfTool_dlg::OnSelect(int tool) {
  if (tool < 0 || tool >= kHfToolCount) return;
  m_tool = tool;
  // This relies on the enum order. Leveller lies inside the range but has no case in
  // EditToolSettings, so no prompt appears for it.
  if (tool >= kSetTo && tool <= kLevelAt) EditToolSettings();
  // EditToolSettings gives the focus back only after an accepted edit; this call also covers a
  // cancelled prompt and the tools without one.
  FocusWindow();
}

void CHfTool_dlg::OnActivate(int tool) {
  if (tool < 0 || tool >= kHfToolCount) return;
  m_tool = tool;
  EditToolSettings();
  FocusWindow();
}

// ---- settings ----

void CHfTool_dlg::EditToolSettings() {
  // Rendering stays paused while the prompt is open. The cases leave by break and not by return,
  // so that the SetPause(false) at the end is reached.
  if (m_wnd) m_wnd->SetPause(true);
  bool accepted = false;
  // One named float in a temporary list, edited alone.
  auto editNamed = [&](const char* name, const char* caption, float& value) {
    CqList list;
    CqVar item;
    if (!item.Attach(list.CreateItem(QEV_TYPE_FLOAT, name)) || !item.SetValueEx(QEV_TYPE_FLOAT, &value)) return;
    // Edited as a copy, so a cancelled prompt or a failed read leaves the setting unchanged.
    float edited = value;
    if (item.EditUI(caption) && item.GetValueEx(QEV_TYPE_FLOAT, &edited)) value = edited, accepted = true;
  };
  switch (m_tool) {
    case kSetTo:
    case kRaiseTo:
    case kLowerTo: editNamed("Height", "Enter height (m)", m_targetHeight); break;
    // Uses the same m_targetHeight as Set to, Raise to and Lower to, so a height entered here
    // applies to those tools too.
    case kLevelAt: {
      CqVar value;
      float edited = m_targetHeight;
      if (value.Create(QEV_TYPE_FLOAT) && value.SetValueEx(QEV_TYPE_FLOAT, &edited) &&
          value.EditUI("Enter level height (m)") && value.GetValueEx(QEV_TYPE_FLOAT, &edited))
        m_targetHeight = edited, accepted = true;
      break;
    }
    case kCliffs: editNamed("Cliff height", "Enter height (m)", m_cliffHeight); break;
    case kAvalanche: {
      CqList list;
      // The slope is stored as a tangent but shown in degrees: a stored 1 appears as 45.
      float angle = float(std::atan(m_avalancheSlope) * 180 / kPi);
      int32_t run = m_runLength;
      if (!list.SetValueA("SlopeThreshold_deg", QEV_TYPE_FLOAT, &angle) ||
          !list.SetValueA("RunLength", QEV_TYPE_INT, &run) || !list.EditUI("Avalanche settings"))
        break;
      list.GetValueA("SlopeThreshold_deg", QEV_TYPE_FLOAT, &angle);
      list.GetValueA("RunLength", QEV_TYPE_INT, &run);
      // Steeper than 89 degrees no slope is left to erode.
      angle = std::isfinite(angle) ? std::clamp(angle, 0.0f, 89.0f) : 0.0f;
      // Back to a tangent. The limit of 89 degrees gives about 57.3 and keeps the value away from
      // 90, where the tangent has no finite value.
      m_avalancheSlope = float(std::tan(angle * kPi / 180));
      // The run length also widens the edited area in ApplyTool, so it is kept at 1 or more.
      m_runLength = run <= 0 ? 1 : run;
      accepted = true;
      break;
    }
    case kBulldozer: {
      CqList list;
      float angle = float(std::atan(m_edgeSlope) * 57.29577957855229), width = m_edgeWidth, offset = m_verticalOffset;
      if (!list.SetValueA("Edge slope (degrees)", QEV_TYPE_FLOAT, &angle) ||
          !list.SetValueA("Edge width (pixels)", QEV_TYPE_FLOAT, &width) ||
          !list.SetValueA("Vertical offset (metres)", QEV_TYPE_FLOAT, &offset) || !list.EditUI("Bulldozer settings"))
        break;
      list.GetValueA("Edge slope (degrees)", QEV_TYPE_FLOAT, &angle);
      list.GetValueA("Edge width (pixels)", QEV_TYPE_FLOAT, &width);
      list.GetValueA("Vertical offset (metres)", QEV_TYPE_FLOAT, &offset);
      // A vertical edge has no finite tangent, so a huge one is stored instead; converted back and
      // rounded to float it shows as 90 again.
      if (angle >= 90)
        m_edgeSlope = 1e10f;
      else if (!(angle > 0))
        m_edgeSlope = 0;
      else
        m_edgeSlope = float(std::tan(angle * kPi / 180));
      m_edgeWidth = width;
      m_verticalOffset = offset;
      accepted = true;
      break;
    }
    default: break;
  }
  if (m_wnd) m_wnd->SetPause(false);
  if (accepted) FocusWindow();
}

// ---- host lines ----

bool CHfTool_dlg::RunLine(const std::string& line) {
  // The script gets this variable for its result, but callers see only whether script_Execute
  // itself succeeded.
  CqVar result;
  result.Create(QEV_TYPE_BOOL);
  return g_ExtAPI.script_Execute("qta", line.c_str(), result.GetHandle());
}

// Has to run before the edit it covers. The corners are not clipped to the map, so they can be
// negative near an edge.
void CHfTool_dlg::AddEditArea(int x0, int y0, int x1, int y1) {
  // Without the backup plug-in this line fails; the edit still runs.
  RunLine(CLine("Cresswold.ExtAddMapAreaToEditRecord ").Int(x0).Int(y0).Int(x1).Int(y1).Str());
}

void CHfTool_dlg::MarkDirty(int x0, int y0, int x1, int y1) {
  CvLandscape* land = Land();
  if (!land) return;
  CvHeightfield& terrain = land->Terrain();
  const CvRoamPatch* first = terrain.GetPatch(0);
  const int size = first && first->Size() > 0 ? first->Size() : land->patchSize;
  if (size <= 0) return;
  // The columns and rows touching the area, kept inside the grid (an area at
  // the map's far corner reaches one past the last patch).
  const int c0 = std::max(0, int(std::floor(double(x0) / size)));
  const int c1 = std::min(terrain.GetPatchesAcross() - 1, int(std::ceil(double(x1) / size)));
  const int r0 = std::max(0, int(std::floor(double(y0) / size)));
  const int r1 = std::min(terrain.GetPatchesDown() - 1, int(std::ceil(double(y1) / size)));
  // An area wholly outside the grid leaves the first index above the last, and nothing is marked.
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c)
      if (CvRoamPatch* patch = terrain.GetPatch(c, r)) patch->MarkDirty();
}

// ---- the tools ----

bool CHfTool_dlg::ApplyTool() {
  CvLandscape* land = Land();
  if (!m_wnd || !land) return false;
  // Heights are divided by this factor to get metres, so zero or a negative value is replaced by
  // 1.
  const float vf = land->GetVerticalFactor() > 0 ? land->GetVerticalFactor() : 1.0f;
  const int r = m_wnd->BrushRadius();
  double amount = 0;
  switch (m_tool) {
    case kPointGrab: {
      // Positive when the mouse is above the point where the drag began. A drag of 50 pixels at a
      // vertical factor of 2 gives 50 / 10 / 2 = 2.5.
      const int dy = m_wnd->DragStartY() - m_wnd->MouseY();
      if (dy == 0) return true;
      amount = dy / 10.0 / vf;
      break;
    }
    case kRaiseBrush:
    case kLowerBrush: {
      // Dividing by the frame rate makes the speed independent of it: radius 20, factor 2 and 50
      // frames per second give 0.2 a tick, which adds up to 10 a second.
      const double rate = m_wnd->FrameRate() > 0 ? m_wnd->FrameRate() : 1.0;
      amount = r / vf / rate * (m_tool == kLowerBrush ? -1 : 1);
      break;
    }
    default: break;
  }
  if (m_wnd->CursorX() < 0 || m_wnd->CursorY() < 0) return false;
  const int x = int(m_wnd->CursorX()), y = int(m_wnd->CursorY());
  const bool ramp = m_tool == kBulldozer || m_tool == kLeveller || m_tool == kLevelAt;
  // Loosened material can travel beyond the brush, so the avalanche area grows by the run length:
  // radius 20 and run 50 reach 70 pixels.
  const int reach = r + (m_tool == kAvalanche ? m_runLength : 0);
  // The ramp tools change no heights in a tick; EndRamp records their area itself.
  if (!ramp) AddEditArea(x - reach, y - reach, x + reach, y + reach);
  bool ok = true;
  switch (m_tool) {
    case kPointGrab:
    case kRaiseBrush:
    case kLowerBrush: {
      CqVar peak;
      // The script below finds this map by name, so the two strings must stay the same.
      peak.Attach(g_ExtAPI.var_Create(QEV_TYPE_MAP, "Vistrel.PeakMap"));
      // Builds a peak in the temporary map, then lays it on the height map at the cursor. Radius 8
      // and amount 0.5 make the first call end in "hPeak 8 0.500000 2".
      ok = RunLine(CLine("hvar hPeak\nset hPeak <GetVar \"Vistrel.PeakMap\">\ncalc.HF.GenPeakOverlay hPeak ")
                       .Int(r)
                       .Real(amount)
                       .Int(2)
                       .Str() +
                   "\n" +
                   CLine("calc.HF.ApplyOverlay <GetMap \"HF\"> hPeak ").Int(x).Int(y).Str() + " 1.0 true\n");
      // Only now, because the script has to find the variable while it runs.
      peak.Delete();
      break;
    }
    case kSetTo:
    case kRaiseTo:
    // The difference gives ApplyStamp's mode: 0 sets, 1 raises, 2 lowers. The three tools must
    // stay next to each other in the enum.
    case kLowerTo: ok = ApplyStamp(x, y, r, m_targetHeight, m_tool - kSetTo); break;
    case kCliffs:
      ok = RunLine(CLine("calc.HF.TerraceOverlay <GetMap \"HF\"> ")
                       .Int(x)
                       .Int(y)
                       .Int(r)
                       .Real(m_wnd->CursorZ() / vf)
                       .Real(m_cliffHeight)
                       .Str() +
                   " 0.35 0.4\n");
      break;
    case kAvalanche:
      ok = RunLine(CLine("calc.HF.ErodeThermalAreaRad <GetMap \"HF\"> ").Int(x).Int(y).Int(r).Str() + " 2 " +
                   CLine("").Int(m_runLength).Str() + " 0.5 " + CLine("").Real(m_avalancheSlope).Str() + "\n");
      break;
    case kSmooth:
      ok = RunLine(CLine("calc.HF.CurvFilterAreaRad <GetMap \"HF\"> ").Int(x).Int(y).Int(r).Str() + " 5 0 0\n");
      break;
    case kPerlinNoise:
      // The last argument grows with the map scale and the brush: a horizontalScale of 10 and a
      // radius of 20 give 2.000000.
      ok = RunLine(CLine("calc.HF.PerlinBomb <GetMap \"HF\"> ").Int(x).Int(y).Int(r).Str() + " 0.5 3 0.5 " +
                   CLine("").Real(double(land->horizontalScale) * r * 0.01).Str() + "\n");
      break;
    default: break;  // the ramps work at the button's press and release
  }
  // A failed script, or a stamp whose mouse has not moved far enough, leaves the patches and the
  // modified flag alone.
  if (!ok) return false;
  MarkDirty(x - reach, y - reach, x + reach, y + reach);
  if (QevHVar hf = m_wnd->HeightfieldMap()) g_ExtAPI.map_SetFlag(hf, kModifiedFlag, true);
  return true;
}

bool CHfTool_dlg::ApplyStamp(int x, int y, int radius, float value, int mode) {
  if (!m_wnd) return false;
  const double mdx = m_wnd->MouseX() - m_wnd->DragStartX(), mdy = m_wnd->MouseY() - m_wnd->DragStartY();
  // Compares squares to avoid a root: a move of 6 and 8 pixels gives exactly 100 and passes. A
  // plain click therefore changes nothing.
  if (mdx * mdx + mdy * mdy < 100) return false;
  QevHVar map = m_wnd->HeightfieldMap();
  const int w = map ? g_ExtAPI.map_GetWidth(map) : 0, h = map ? g_ExtAPI.map_GetHeight(map) : 0;
  if (w <= 0 || h <= 0 || radius < 0) return false;
  const bool wrap = g_ExtAPI.map_GetWrapFlag(map);
  int x0 = x - radius, x1 = x + radius, y0 = y - radius, y1 = y + radius;
  // Without wrapping, the square is cut at the map's edges. With wrapping it may run past them,
  // and the loop folds each coordinate back.
  if (!wrap) x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w - 1), y1 = std::min(y1, h - 1);
  for (int j = y0; j <= y1; ++j)
    for (int i = x0; i <= x1; ++i) {
      // The distance is cut to a whole number, so at radius 5 a pixel 5.9 away still counts.
      // Radius 0 touches the centre pixel alone.
      if (int(std::sqrt(double(i - x) * (i - x) + double(j - y) * (j - y))) > radius) continue;
      // The remainder of a negative number is negative in C++, hence the added width: at width
      // 100, column -3 becomes 97.
      const int px = wrap ? ((i % w) + w) % w : i, py = wrap ? ((j % h) + h) % h : j;
      float old = 0;
      if (!g_ExtAPI.map_GetPixel(map, px, py, &old)) continue;
      if ((mode == 1 && !(value > old)) || (mode == 2 && !(value < old))) continue;
      g_ExtAPI.map_SetPixel(map, px, py, &value);
    }
  return true;
}

bool CHfTool_dlg::BeginRamp() {
  // The first anchor stays until EndRamp or Hide clears it, so repeated calls during one press do
  // not move it.
  if (m_anchorSet) return true;
  CvLandscape* land = Land();
  if (!m_wnd || !land) return false;
  // The other tools have nothing to do at the press, which is no failure.
  if (m_tool != kBulldozer && m_tool != kLeveller && m_tool != kLevelAt) return true;
  // Off the terrain no anchor is taken.
  if (m_wnd->CursorX() < 0 || m_wnd->CursorY() < 0) return true;
  const int x = int(m_wnd->CursorX()), y = int(m_wnd->CursorY());
  float height = 0;
  // The anchor height is kept in view units like the terrain's own heights, so a typed height in
  // metres is multiplied by the vertical factor.
  if (m_tool == kLevelAt)
    height = m_targetHeight * land->GetVerticalFactor();
  else if (!land->GetHeight(x, y, &height))
    return true;
  m_anchorX = x, m_anchorY = y, m_anchorHeight = height;
  m_anchorSet = true;
  return true;
}

bool CHfTool_dlg::EndRamp() {
  if (!m_anchorSet) return false;
  // Cleared before the checks, so that each way out below ends the ramp and the next press starts
  // afresh.
  m_anchorSet = false;
  CvLandscape* land = Land();
  if (!m_wnd || !land) return false;
  if (m_wnd->CursorX() < 0 || m_wnd->CursorY() < 0) return false;
  const int x = int(m_wnd->CursorX()), y = int(m_wnd->CursorY());
  // A ramp needs two different pixels to have a direction.
  if (x == m_anchorX && y == m_anchorY) return false;
  const float vf = land->GetVerticalFactor() > 0 ? land->GetVerticalFactor() : 1.0f;
  float end = 0;
  // The far end follows the ground for Bulldozer, repeats the anchor's height for Leveller and
  // takes the typed height for Level at. A switch to another tool since the press cancels the
  // ramp.
  if (m_tool == kBulldozer) {
    if (!land->GetHeight(x, y, &end)) return false;
  } else if (m_tool == kLeveller) {
    end = m_anchorHeight;
  } else if (m_tool == kLevelAt) {
    end = m_targetHeight * vf;
  } else {
    return false;
  }
  // Back to metres, with the vertical offset added at both ends for all three tools: an anchor at
  // 300 view units, factor 2 and offset 5 give 155.
  const double z1 = m_anchorHeight / vf + m_verticalOffset, z2 = end / vf + m_verticalOffset;
  // Both ends plus 64 pixels on each side: an anchor at x 100 and an end at 300 give 36 to 364.
  // The same box is recorded and later marked dirty.
  const int ax0 = std::min(x, m_anchorX) - 64, ax1 = std::max(x, m_anchorX) + 64;
  const int ay0 = std::min(y, m_anchorY) - 64, ay1 = std::max(y, m_anchorY) + 64;
  AddEditArea(ax0, ay0, ax1, ay1);
  const bool bulldozer = m_tool == kBulldozer;
  // The ramp is as wide as the brush's diameter. Only Bulldozer passes its edge slope and width;
  // the other two send 0 for both.
  const bool ok = RunLine(CLine("calc.HF.roads.LinearRampEx <GetMap \"HF\"> ")
                              .Real(m_anchorX)
                              .Real(m_anchorY)
                              .Real(z1)
                              .Real(x)
                              .Real(y)
                              .Real(z2)
                              .Real(2.0 * m_wnd->BrushRadius())
                              .Real(bulldozer ? m_edgeSlope : 0)
                              .Real(bulldozer ? m_edgeWidth : 0)
                              .Str());
  MarkDirty(ax0, ay0, ax1, ay1);
  return ok;
}

// ---- the cursor ----

void CHfTool_dlg::DrawShape(CvLandscape& land, float x, float y, float z, int r, int n, bool wire) {
  // Blending and colour are changed here and not put back; DrawCursor's PushAttrib and PopAttrib
  // restore them.
  CvGl& gl = SceneGl();
  if (wire) {
    gl.SetEnabled(GL_BLEND, false);
    gl.Colour(1, 0, 0, 1);
    gl.Begin(GL_LINE_LOOP);
    // The line loop joins the last point to the first by itself, so i stops before n. Each point
    // takes the height under it, which lays the ring on the terrain.
    for (int i = 0; i < n; ++i) {
      const double a = 2 * kPi * i / n, px = x + r * std::cos(a), py = y + r * std::sin(a);
      gl.Vertex(float(px), float(py), HeightNear(land, px, py, z));
    }
    gl.End();
    return;
  }
  // The sphere needs a context of its own kind: GLU draws straight into it.
  if (!m_wnd || !m_wnd->Surface() || !m_wnd->Surface()->HasGl()) return;
  if (!m_sphere) m_sphere = gluNewQuadric();
  if (!m_sphere) return;
  gl.SetEnabled(GL_BLEND, true);
  // Additive blending: a fifth of the colour is added to the picture, so the terrain stays visible
  // through the sphere.
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
  gl.Colour(0, 1, 1, 0.2f);
  // gluSphere draws around the origin, so the matrix is moved to the cursor and restored
  // afterwards.
  gl.PushMatrix();
  gl.Translate(x, y, HeightNear(land, x, y, z));
  gluQuadricDrawStyle(m_sphere, GLU_LINE);
  const int slices = r < 32 ? 16 : 32;
  gluSphere(m_sphere, r, slices, slices);
  gl.PopMatrix();
}

void CHfTool_dlg::DrawLevelDisc(float x, float y, float z, int r, int n) {
  CvGl& gl = SceneGl();
  gl.SetEnabled(GL_BLEND, true);
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
  gl.Colour(1, 1, 1, 0.2f);
  gl.Begin(GL_TRIANGLE_FAN);
  gl.Vertex(x, y, z);
  // Runs to n inclusive, because a triangle fan does not close itself: the last rim point repeats
  // the first.
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * kPi * i / n;
    gl.Vertex(float(x + r * std::cos(a)), float(y + r * std::sin(a)), z);
  }
  gl.End();
}

void CHfTool_dlg::DrawCursor() {
  CvLandscape* land = Land();
  if (!m_wnd || !land) return;
  // A brush of radius 0 still gets a visible cursor.
  const int r = std::max(1, m_wnd->BrushRadius());
  // Larger circles get more segments: radius 100 gives 50, and small ones keep at least 16.
  const int n = std::max(16, r / 2);
  const float vf = land->GetVerticalFactor() > 0 ? land->GetVerticalFactor() : 1.0f;
  const bool wire = land->GetRenderMode() == CvLandscape::kWireframe;
  const bool ramp = m_tool == kBulldozer || m_tool == kLeveller || m_tool == kLevelAt;
  const bool onTerrain = m_wnd->CursorX() >= 0 && m_wnd->CursorY() >= 0;
  const float cx = m_wnd->CursorX(), cy = m_wnd->CursorY(), cz = m_wnd->CursorZ();
  CvGl& gl = SceneGl();
  // Saves the enable flags, colour and blend function that the drawing below changes. The early
  // return comes before it, so each push meets its pop.
  gl.PushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.SetEnabled(GL_TEXTURE_2D, false);
  gl.SetEnabled(GL_LIGHTING, false);
  gl.SetEnabled(GL_CULL_FACE, false);
  // The anchor is drawn even while the cursor is off the terrain, so an unfinished ramp stays
  // visible.
  if (ramp && m_anchorSet) DrawShape(*land, float(m_anchorX), float(m_anchorY), m_anchorHeight, r, n, wire);
  if (onTerrain && m_tool != kCliffs) DrawShape(*land, cx, cy, cz, r, n, wire);
  if (onTerrain && m_tool >= kSetTo && m_tool <= kLowerTo) DrawLevelDisc(cx, cy, m_targetHeight * vf, r, n);
  if (onTerrain && m_tool == kCliffs) {
    const double metres = cz / vf;
    // The two levels lie half a cliff height below and above the cursor, cut to whole metres: at
    // 230.7 m and cliff height 100 they are 180 and 280.
    for (double level : {std::trunc(metres - m_cliffHeight / 2), std::trunc(metres + m_cliffHeight / 2)}) {
      const float z = float(level * vf);
      if (!wire) {
        DrawLevelDisc(cx, cy, z, r, n);
        continue;
      }
      gl.SetEnabled(GL_BLEND, false);
      gl.Begin(GL_LINE_LOOP);
      for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n, px = cx + r * std::cos(a), py = cy + r * std::sin(a);
        const float ground = HeightNear(*land, px, py, z);
        // Darkens the parts of the ring that lie below the ground, which shows where the level
        // cuts the terrain.
        const float shade = ground > z ? 0.3f : 1.0f;
        gl.Colour(shade, shade, shade, 1);
        gl.Vertex(float(px), float(py), z);
      }
      gl.End();
    }
  }
  if (onTerrain && ramp && m_anchorSet) {
    // Leveller keeps this value, since its ramp is flat.
    float end = m_anchorHeight;
    if (m_tool == kBulldozer) end = HeightNear(*land, cx, cy, cz);
    if (m_tool == kLevelAt) end = m_targetHeight * vf;
    const double dx = cx - m_anchorX, dy = cy - m_anchorY, len = std::hypot(dx, dy);
    // With the cursor exactly on the anchor there is no direction, and the division below would be
    // by zero.
    if (len > 0) {
      // A vector across the ramp, as long as the radius: dx 30, dy 40 and radius 10 give (-8, 6),
      // half the strip's width on either side.
      const float px = float(-dy / len * r), py = float(dx / len * r);
      gl.SetEnabled(GL_BLEND, true);
      gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
      gl.Colour(1, 0, 0, 0.5f);
      gl.Begin(GL_QUADS);
      // The corners go round the strip, one end and then the other in reverse; in another order
      // the quad would cross itself.
      gl.Vertex(m_anchorX + px, m_anchorY + py, m_anchorHeight);
      gl.Vertex(m_anchorX - px, m_anchorY - py, m_anchorHeight);
      gl.Vertex(cx - px, cy - py, end);
      gl.Vertex(cx + px, cy + py, end);
      gl.End();
    }
  }
  gl.PopAttrib();
}

}  // namespace vorn::vistrel
