// The render window's input: keys, buttons and the wheel set state; each
// tick moves the camera, turns it by the mouse, picks the terrain point under
// the pointer and runs the editing modes' strokes.
#include <GL/glu.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "plugins/Vistrel/VistrelWnd.h"
#include "plugins/api/ByNameFuncs.h"
#include "plugins/api/CqVar.h"
#include "plugins/api/ExtAPI.h"
#include "plugins/api/PluginMsgBox.h"
#include "plugins/api/PluginText.h"

namespace vorn::vistrel {

namespace {

constexpr const char* kCaption = "Vistrel";
constexpr uint32_t kBoxInfo = 0x40, kBoxOkCancelQuestion = 0x21;
constexpr int kMinRadius = 1, kMaxRadius = 200;
// The same text is queued by EnterBrushAM and searched for by WatchImageCalc, so both must use
// this constant.
constexpr const char* kAwaitLine = "Vistrel.SetMouseMode 3";

// A key code matches a binding in either letter case; other keys exactly.
bool KeyMatches(int key, char binding) {
  // Going through unsigned char keeps a binding above 127 from turning negative where char is
  // signed.
  const int b = static_cast<unsigned char>(binding);
  if (key >= 0 && key < 128 && std::isalpha(key)) return std::tolower(key) == b || std::toupper(key) == b;
  return key == b;
}

// Flattens the vector to the ground plane and scales it to length 1. It returns false for a vector
// with no horizontal part, which would otherwise divide by zero.
bool Normalise2(Vec3d& v) {
  v.z = 0;
  const double len = std::sqrt(v.x * v.x + v.y * v.y);
  if (len <= 0) return false;
  v.x /= len;
  v.y /= len;
  return true;
}

// Gives an empty string for a null map, a failed lookup or a missing text, so callers can compare
// the result without a null check.
std::string MapName(QevHVar map) {
  CqStr name;
  if (!map || !g_ExtAPI.map_GetNameInProject(map, name.GetHandle()) || !name.GetText()) return {};
  return name.GetText();
}

}  // namespace

// ---- keys ----

void CVistrelWnd::OnKeyDown(int key) {
  // The movement keys must stay contiguous in the key table from kKeyForward to kKeyDown, as this
  // loop and the one in OnKeyUp walk that range. The flags set here are read by MoveStep on each
  // tick.
  for (int i = kKeyForward; i <= kKeyDown; ++i)
    if (KeyMatches(key, m_settings.keys[i])) m_keyHeld[i] = true;
}

void CVistrelWnd::OnKeyUp(int key) {
  // Matching either letter case lets a release clear the flag even if Shift changed between press
  // and release.
  for (int i = kKeyForward; i <= kKeyDown; ++i)
    if (KeyMatches(key, m_settings.keys[i])) m_keyHeld[i] = false;
}

void CVistrelWnd::OnChar(int ch) {
  if (!m_shown) return;
  if (ch == 27) {
    HideWnd();
    return;
  }
  // Every binding of the character, in the table's order: the commands
  // bound to it, then the window's own action of the key.
  for (int i = kKeyPauseToggle; i < kKeyCount && m_shown; ++i) {
    // Unlike the held keys, characters are compared exactly, so upper and lower case can carry
    // different bindings.
    if (static_cast<unsigned char>(m_settings.keys[i]) != ch) continue;
    const char* binding = VistrelKeySetting(i);
    for (const SPluginCommand* command : m_commands.OfKey(binding ? binding : "")) {
      if (!m_shown) break;
      OnCommand(command->id);
    }
    if (m_shown) KeyAction(i);
  }
}

void CVistrelWnd::KeyAction(int key) {
  // Stays null without a landscape, and the texture keys then do nothing.
  CvTextureMap* tex = m_landscape ? &m_landscape->Terrain().TextureMap() : nullptr;
  switch (key) {
    case kKeyMoveModeToggle: OnCommand(m_movementMode == 0 ? "vistrel.camera.walk" : "vistrel.camera.hover"); break;
    case kKeyTexLodBiasDecr:
    case kKeyTexLodBiasIncr:
      if (tex) {
        tex->SetLodBias(tex->LodBias() + (key == kKeyTexLodBiasIncr ? 1 : -1));
        // A manual step switches the automatic bias off, in the live texture map and in the
        // settings alike, so the two agree.
        tex->lodAutoBias = m_settings.texLodAutoBias = false;
      }
      break;
    case kKeyTexLodBiasAuto:
      if (tex) {
        tex->lodAutoBias = m_settings.texLodAutoBias = true;
        // Returning to automatic lifts a negative bias to 0 but keeps a positive one: -2 becomes
        // 0, 3 stays 3.
        if (tex->LodBias() < 0) tex->SetLodBias(0);
      }
      break;
    case kKeySkyboxRotLft: m_skybox->rotation += 5; break;
    case kKeySkyboxRotRgt: m_skybox->rotation -= 5; break;
    case kKeyRenderModeToggle:
      if (m_landscape) {
        const int mode = m_landscape->GetRenderMode();
        // Cycles textured, polygon, wireframe and back to textured. With no texture map, wireframe
        // goes to polygon instead, so the key then swaps between those two.
        const int next = mode == CvLandscape::kTextured  ? CvLandscape::kPolygon
                         : mode == CvLandscape::kPolygon ? CvLandscape::kWireframe
                         : m_landscape->GetTextureMapVar() ? CvLandscape::kTextured
                                                           : CvLandscape::kPolygon;
        SetRenderMode(next);
      }
      break;
    default: break;
  }
}

// ---- capture of the mouse ----

void CVistrelWnd::CentreMouse() {
  if (!m_surface) return;
  int l = 0, t = 0, w = 0, h = 0;
  m_surface->GetWindowRect(&l, &t, &w, &h);
  m_surface->SetMousePos(l + w / 2, t + h / 2);
}

void CVistrelWnd::CaptureMouse(bool centre) {
  // A repeated capture is ignored, so callers need not check first; ReleaseMouse is tolerant in
  // the same way.
  if (m_captured || !m_surface) return;
  m_captured = true;
  m_surface->SetCapture(true);
  m_surface->TakeFocus();
  m_surface->GetWindowRect(&m_captureRect[0], &m_captureRect[1], &m_captureRect[2], &m_captureRect[3]);
  if (centre) CentreMouse();
}

void CVistrelWnd::ReleaseMouse() {
  if (!m_captured) return;
  m_captured = false;
  if (m_surface) m_surface->SetCapture(false);
}

// ---- buttons and wheel ----

void CVistrelWnd::OnRButtonDown() {
  if (IsPaused() || !m_shown) return;
  m_rightHeld = true;
  // In the editing modes the right button turns the view while held, since the left one is taken
  // by the tool. Centring the pointer first keeps MouseLookStep from reading its old position as a
  // turn.
  if (m_mouseMode >= 2 && m_mouseMode <= 4) {
    CaptureMouse(true);
    m_surface->SetPointerHidden(true);
  }
}

void CVistrelWnd::OnRButtonUp() {
  if (IsPaused() || !m_shown) return;
  m_rightHeld = false;
  // Outside the editing modes a right click swaps between looking while the left button is held
  // (0) and looking all the time (1).
  if (m_mouseMode == 0) {
    SetMouseMode(1);
  } else if (m_mouseMode == 1) {
    SetMouseMode(0);
  } else {
    ReleaseMouse();
    m_surface->SetPointerHidden(false);
  }
}

void CVistrelWnd::OnLButtonDown() {
  if (IsPaused() || !m_shown) return;
  m_leftHeld = true;
  m_surface->GetMousePos(&m_mouse[0], &m_mouse[1]);
  if (!m_dragging) {
    m_dragging = true;
    m_dragStart[0] = m_mouse[0];
    m_dragStart[1] = m_mouse[1];
  }
  // Picks at once so that the stroke starts under the pointer as it is now, not where the last
  // tick left the cursor.
  Pick();
  std::copy(m_cursor, m_cursor + 3, m_strokeStart);
  switch (m_mouseMode) {
    case 0:
      // Centred because mode 0 turns the view by the pointer's offset from the window's middle.
      // The editing modes below capture without centring, as there the pointer's place chooses the
      // terrain point.
      CaptureMouse(true);
      m_surface->SetPointerHidden(true);
      break;
    case 2:
      CaptureMouse(false);
      // The edit record is opened before the tool starts, and OnLButtonUp closes it after the ramp
      // has ended, so the whole stroke falls inside one record.
      InitEditRecord(2);
      HfTool().BeginRamp();
      break;
    case 3:
    case 4:
      InitEditRecord(m_mouseMode);
      CaptureMouse(false);
      break;
    default: break;
  }
}

void CVistrelWnd::OnLButtonUp() {
  // The held and dragging flags are cleared ahead of the pause test, so a release during a pause
  // does not leave ToolStep working on return.
  m_leftHeld = false;
  m_dragging = false;
  if (IsPaused() || !m_shown) return;
  switch (m_mouseMode) {
    case 0:
      m_surface->SetPointerHidden(false);
      ReleaseMouse();
      break;
    case 2:
      ReleaseMouse();
      HfTool().EndRamp();
      RunScriptLine("Cresswold.ExtFinaliseEditRecord");
      break;
    case 3:
    case 4:
      ReleaseMouse();
      RunScriptLine("Cresswold.ExtFinaliseEditRecord");
      break;
    default: break;
  }
}

void CVistrelWnd::OnMouseWheel(int delta) {
  if (IsPaused() || !m_shown || delta == 0) return;
  const bool forward = delta > 0;
  if (m_mouseMode <= 1) {
    // Each notch multiplies or divides by 1.2 between 1 and 8. From 1, eleven notches reach about
    // 7.43 and the twelfth is cut to 8.
    m_camera.zoom = std::clamp(forward ? m_camera.zoom * 1.2 : m_camera.zoom / 1.2, 1.0, 8.0);
    ResetFrameCounter();
    SetupViewportCurrent();
    return;
  }
  // The step is a tenth of the radius but at least 2: a radius of 55 grows to 60, while 10 grows
  // to 12. The clamp then holds it within 1 and 200.
  const int step = std::max(2, static_cast<int>(m_brushRadius * 0.1));
  m_brushRadius = std::clamp(m_brushRadius + (forward ? step : -step), kMinRadius, kMaxRadius);
  if (m_mouseMode == 3 || m_mouseMode == 4) RunScriptLine(Format("Halvery.ExtSetRadius %d", m_brushRadius).c_str());
}

// ---- the tick's steps ----

void CVistrelWnd::MoveStep() {
  if (!m_landscape) return;
  // Rows 1 and 0 of the camera's rotation are its forward and right axes. Dropping z and
  // normalising keeps the ground speed the same however steeply the camera looks up or down.
  Vec3d forward{m_camera.rotation.m[1][0], m_camera.rotation.m[1][1], 0};
  Vec3d right{m_camera.rotation.m[0][0], m_camera.rotation.m[0][1], 0};
  const bool hasForward = Normalise2(forward), hasRight = Normalise2(right);
  const double hs = m_landscape->horizontalScale;
  // Mode 0 moves 5 units a tick. Otherwise it is 0.5, divided by the horizontal scale when that is
  // 1 or less: a scale of 0.25 gives 2 units. Turbo triples either.
  double speed = m_movementMode == 0 ? 5.0 : (hs > 1 ? 0.5 : 0.5 / hs);
  if (m_turbo) speed *= 3;
  Vec3d& p = m_camera.position;
  // Looking straight up or down leaves no horizontal forward direction, so the step is skipped.
  // With both keys held, forward wins.
  if (hasForward && (m_keyHeld[kKeyForward] || m_keyHeld[kKeyBackward])) {
    const double s = m_keyHeld[kKeyForward] ? speed : -speed;
    p.x += forward.x * s;
    p.y += forward.y * s;
  }
  if (hasRight && (m_keyHeld[kKeyLeft] || m_keyHeld[kKeyRight])) {
    const double s = m_keyHeld[kKeyLeft] ? -speed : speed;
    p.x += right.x * s;
    p.y += right.y * s;
  }
  if (m_keyHeld[kKeyUp])
    p.z += speed * 0.5;
  else if (m_keyHeld[kKeyDown])
    p.z -= speed * 0.5;
  float h = 0;
  if (p.x >= 0 && p.y >= 0 && p.x < m_landscape->GetMapWidth() && p.y < m_landscape->GetMapHeight() &&
      m_landscape->GetHeightInterp(p.x, p.y, &h)) {
    // The eye stays at least 1 unit above the ground, or twice the vertical factor if that is
    // more. Mode 0 is only pushed up to this floor; mode 1 is also pulled down to it, and so
    // follows the terrain. Off the map the height is left alone.
    const double floor = h + std::max(2.0 * m_landscape->verticalFactor, 1.0);
    if (p.z < floor || (m_movementMode == 1 && p.z > floor)) p.z = floor;
  }
}

void CVistrelWnd::MouseLookStep() {
  if (!m_surface) return;
  // The three ways to look around: left button held in mode 0, no button in mode 1, right button
  // held in the editing modes.
  const bool active = (m_mouseMode == 0 && m_leftHeld) || m_mouseMode == 1 ||
                      (m_mouseMode >= 2 && m_mouseMode <= 4 && m_rightHeld);
  int mx = 0, my = 0;
  if (!active || !m_surface->GetMousePos(&mx, &my)) return;
  int l = 0, t = 0, w = 0, h = 0;
  m_surface->GetWindowRect(&l, &t, &w, &h);
  if (w <= 0 || h <= 0) return;
  // The pointer's offset from the window's centre is the movement since the last tick, because the
  // pointer is put back there each time.
  const int dx = mx - (l + w / 2), dy = my - (t + h / 2);
  if (dx == 0 && dy == 0) return;
  const double zoom = m_camera.zoom > 0 ? m_camera.zoom : 1.0;
  // Scaled by window size and zoom: 80 pixels in an 800 pixel window at zoom 2 turn the camera by
  // mouseSpeed × 0.05. Higher zoom thus gives finer control.
  m_camera.azimuth += m_settings.mouseSpeed * dx / w / zoom;
  const double turn = m_settings.mouseSpeed * dy / h / zoom;
  m_camera.elevation += m_settings.mousePanInvertY ? turn : -turn;
  m_camera.UpdateOrientation();
  ResetFrameCounter();
  // Without this the same offset would be counted again on the next tick and the view would keep
  // spinning.
  m_surface->SetMousePos(l + w / 2, t + h / 2);
}

// Turns the pointer's position into a ray from the camera and hands it to PickRay. The early
// returns leave the cursor as it was; once PickRay is reached, a miss clears it.
void CVistrelWnd::Pick() {
  if (!m_surface || !m_landscape || !m_surface->HasGl()) return;
  int mx = 0, my = 0, vl = 0, vt = 0, vw = 0, vh = 0;
  if (!m_surface->GetMousePos(&mx, &my)) return;
  m_surface->GetViewRect(&vl, &vt, &vw, &vh);
  if (vw <= 0 || vh <= 0) return;
  // In the view's own pixels, bottom-up as OpenGL counts.
  const int pw = m_surface->ViewWidth(), ph = m_surface->ViewHeight();
  const double sx = static_cast<double>(pw) / vw, sy = static_cast<double>(ph) / vh;
  // Scales from screen to view pixels and flips y. With a 400 pixel high rectangle over an 800
  // pixel view, a pointer 100 below the top gives y = 800 - 200 = 600.
  const double x = (mx - vl) * sx, y = ph - (my - vt) * sy;
  if (!m_surface->MakeCurrent()) return;
  GLdouble model[16], proj[16];
  const GLint viewport[4] = {0, 0, pw, ph};
  glMatrixMode(GL_MODELVIEW);
  // The camera is applied to a pushed matrix just long enough to read it back, so the modelview
  // stack ends as it began. The projection is read as the last viewport setup left it.
  glPushMatrix();
  m_camera.Apply();
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glPopMatrix();
  glGetDoublev(GL_PROJECTION_MATRIX, proj);
  GLdouble p1[3], p2[3];
  const bool ok = gluUnProject(x, y, 1, model, proj, viewport, &p1[0], &p1[1], &p1[2]) == GL_TRUE &&
                  gluUnProject(x, y, 2, model, proj, viewport, &p2[0], &p2[1], &p2[2]) == GL_TRUE;
  // Released before the result is tested, so a failed unprojection does not keep the context.
  m_surface->DoneCurrent();
  if (!ok) return;
  // Depth 2 lies behind the eye: the ray runs from there through depth 1.
  Vec3d dir{p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
  const double len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (!(len > 0)) return;
  dir.x /= len, dir.y /= len, dir.z /= len;
  const double* f = m_camera.rotation.m[1];
  // Flips a ray that points away from the camera's forward axis, so the march in PickRay goes into
  // the view.
  if (dir.x * f[0] + dir.y * f[1] + dir.z * f[2] < 0) dir.x = -dir.x, dir.y = -dir.y, dir.z = -dir.z;
  PickRay(m_camera.position, dir);
}

void CVistrelWnd::PickRay(const Vec3d& o, const Vec3d& dir) {
  // Negative coordinates mean no terrain point; the tools and the outline test for them before
  // using the cursor.
  SetCursor(-1, -1, -1);
  if (!m_landscape) return;
  const double maxX = m_landscape->GetMapWidth() - 1, maxY = m_landscape->GetMapHeight() - 1;
  if (maxX < 0 || maxY < 0) return;
  const int far = m_settings.farDistance;
  double lastX = -1, lastY = -1;
  float h = 0;
  // Coarse march in steps of 4 until the ray is below the ground or its height is unknown.
  // Positions are clamped to the map, so a ray beyond the edge is tested against the edge's
  // height.
  for (int d = 1; far > 1 && d < far; d += 4) {
    const double px = std::clamp(o.x + dir.x * d, 0.0, maxX), py = std::clamp(o.y + dir.y * d, 0.0, maxY);
    const double pz = o.z + dir.z * d;
    const bool known = m_landscape->GetHeight(static_cast<int>(px), static_cast<int>(py), &h);
    if (known && h <= pz) continue;
    // The coarse point serves as a fallback in case the fine march finds no crossing.
    if (known) SetCursor(static_cast<float>(px), static_cast<float>(py), -1);
    // The fine march around the coarse step, a tenth at a time.
    for (int i = 0; i <= 200; ++i) {
      // Covers 10 units either side of the coarse hit: for d = 41 it runs from 31 to 51, which
      // includes the whole last step from 37.
      const double t = d - 10 + i * 0.1;
      const double qx = std::clamp(o.x + dir.x * t, 0.0, maxX), qy = std::clamp(o.y + dir.y * t, 0.0, maxY);
      const double qz = o.z + dir.z * t;
      lastX = qx, lastY = qy;
      if (!m_landscape->GetHeightInterp(qx, qy, &h)) break;
      if (h > qz) {
        SetCursor(static_cast<float>(qx), static_cast<float>(qy), -1);
        break;
      }
    }
    break;
  }
  // lastX is still -1 when the coarse march reached nothing, so the height is filled in just for a
  // real hit.
  if (m_cursor[0] >= 0 && m_cursor[1] >= 0 && lastX >= 0 && m_landscape->GetHeightInterp(lastX, lastY, &h))
    m_cursor[2] = h;
}

void CVistrelWnd::ToolStep() {
  if (!m_landscape || !m_leftHeld) return;
  switch (m_mouseMode) {
    case 2: {
      // The renderer is paused while the tool changes the heightfield, and the matching resume
      // follows at once.
      SetPause(true);
      HfTool().ApplyTool();
      ResetFrameCounter();
      SetPause(false);
      float h = 0;
      // The tool may have changed the ground under the cursor, so its height is read again.
      if (m_cursor[0] >= 0 && m_cursor[1] >= 0 &&
          m_landscape->GetHeight(static_cast<int>(m_cursor[0]), static_cast<int>(m_cursor[1]), &h))
        m_cursor[2] = h;
      break;
    }
    case 3:
      if (m_cursor[0] >= 0 && m_cursor[1] >= 0) BrushStep(false);
      break;
    case 4:
      Pick();
      if (m_cursor[0] >= 0 && m_cursor[1] >= 0) BrushStep(true);
      break;
    default: break;
  }
}

// Runs one dab of the brush through a script call. The pause taken first is released at the end on
// success and failure alike, so keep early returns out of the middle.
void CVistrelWnd::BrushStep(bool texture) {
  SetPause(true);
  QevHVar texMap = m_landscape->GetTextureMapVar();
  const int hfWidth = std::max(1, m_landscape->GetMapWidth());
  // Texture pixels per heightfield cell, in whole numbers: 4096 over 1024 gives 4. A cursor at x =
  // 100 with radius 10 then becomes centre 400 and radius 40, and the recorded area spans 360 to
  // 440.
  const int ratio = texMap ? g_ExtAPI.map_GetWidth(texMap) / hfWidth : 1;
  const int cx = static_cast<int>(ratio * m_cursor[0]), cy = static_cast<int>(ratio * m_cursor[1]);
  const int r = ratio * m_brushRadius;
  // The area joins the edit record before the brush alters it.
  RunScriptLine(Format("Cresswold.ExtAddMapAreaToEditRecord %d %d %d %d", cx - r, cy - r, cx + r, cy + r).c_str());
  if (texture && texMap) g_ExtAPI.map_SetBusyFlag(texMap, false);
  uint32_t result = 0;
  const bool ok =
      RunLine(Format(texture ? "Halvery.ExtApplyBrushTX %d %d %d" : "Halvery.ExtApplyBrushAM %d %d %d", cx, cy, r),
              QEV_TYPE_UINT, &result);
  // Raised again before the result is looked at, so a failed call cannot leave the flag lowered.
  if (texture && texMap) g_ExtAPI.map_SetBusyFlag(texMap, true);
  if (ok) {
    // The brush answers in bits: a clear 0x1 ends the stroke, as if the button had been released,
    // and 0x4 asks for the touched part of the texture to be refreshed.
    if (!(result & 0x1)) {
      m_leftHeld = false;
      ReleaseMouse();
    }
    if (result & 0x4) {
      const bool current = m_surface->MakeCurrent();
      m_landscape->Terrain().TextureMap().RefreshArea(
          static_cast<int>(ratio * (m_cursor[0] - m_brushRadius)), static_cast<int>(ratio * (m_cursor[1] - m_brushRadius)),
          static_cast<int>(ratio * (m_cursor[0] + m_brushRadius)), static_cast<int>(ratio * (m_cursor[1] + m_brushRadius)));
      if (current) m_surface->DoneCurrent();
    }
  } else {
    g_ExtAPI.ReportError(texture ? "CVistrelWnd::OnTimer error:\r\n - call to 'Halvery.ExtApplyBrushTX' failed"
                                 : "CVistrelWnd::OnTimer error:\r\n - call to 'Halvery.ExtApplyBrush' failed");
    m_leftHeld = false;
    // A failed call drops to mode 0, which also closes the brush window and restores the saved
    // display, rather than failing again on each tick.
    SetMouseMode(0);
  }
  SetPause(false);
}

// ---- editing modes ----

void CVistrelWnd::InitEditRecord(int mode) {
  const char *record = nullptr, *maps = nullptr, *refresh = nullptr, *shown = nullptr;
  switch (mode) {
    // For mode 2 the finished argument holds Vistrel.RefreshHF, a real line break, then
    // view.RefreshMap with "HF" in escaped quotes, since it sits inside a quoted argument.
    case 2: record = "Edit HF", maps = "HF", refresh = "Vistrel.RefreshHF", shown = "HF"; break;
    case 3: record = "Edit AM", maps = "AM|AM-image", refresh = "Vistrel.RefreshTX", shown = "AM"; break;
    case 4: record = "Edit TX", maps = "TX|AM", refresh = "Vistrel.RefreshTX", shown = "TX"; break;
    default: return;
  }
  // The undo script is one quoted argument of two lines.
  RunScriptLine(Format("Cresswold.ExtInitEditRecord \"%s\" \"%s\" 64 0 \"%s\nview.RefreshMap \\\"%s\\\"\"", record,
                       maps, refresh, shown)
                    .c_str());
}

void CVistrelWnd::SaveTextureState() {
  if (!m_landscape) return;
  // Kept by name, so the map can be looked up again in the project on return. A map without a name
  // is stored as empty and RestoreTextureState then loads nothing.
  m_savedTexture = MapName(m_landscape->GetTextureMapVar());
  m_savedRenderMode = m_landscape->GetRenderMode();
  m_savedDetail = m_landscape->Terrain().detailMapShown;
  m_savedRuntimeLight = m_landscape->Terrain().useRuntimeLight;
  m_texSaved = true;
}

void CVistrelWnd::RestoreTextureState() {
  if (!m_texSaved || !m_landscape) return;
  // Cleared at once, so one save is restored at most once and a second call does nothing.
  m_texSaved = false;
  CvHeightfield& terrain = m_landscape->Terrain();
  terrain.detailMapShown = m_savedDetail;
  terrain.useRuntimeLight = m_savedRuntimeLight;
  // The render mode comes back first, because the texture test below depends on it.
  if (m_landscape->GetRenderMode() != m_savedRenderMode) m_landscape->SetRenderMode(m_savedRenderMode);
  // The texture is loaded again only when another map was put in its place.
  if (m_landscape->GetRenderMode() == CvLandscape::kTextured && !m_savedTexture.empty() &&
      g_ExtAPI.project_GetMap(m_savedTexture.c_str()) != m_landscape->GetTextureMapVar())
    SetTexture(m_savedTexture.c_str());
  SetupFogCurrent();
}

void CVistrelWnd::SetMouseMode(int mode) {
  if (mode < 0 || mode > 4) mode = 0;
  // With no window on show the mode is just remembered; no capture, tool window or display change
  // takes place.
  if (!m_shown || !m_surface) {
    m_mouseMode = mode;
    return;
  }
  // The old mode is left completely before the new one is entered. Its display must be restored
  // first, or the new mode would save the brush's texture and settings as the ones to return to.
  switch (m_mouseMode) {
    case 1: ReleaseMouse(); break;
    case 2:
      HfTool().Hide();
      ReleaseMouse();
      RestoreTextureState();
      break;
    case 3:
    case 4:
      RunScriptLine("Halvery.ExtHideWnd");
      ReleaseMouse();
      RestoreTextureState();
      break;
    default: break;
  }
  // Set before the entry steps run; EnterBrushAM and EnterBrushTX put it back to 0 when they
  // cannot start.
  m_mouseMode = mode;
  switch (mode) {
    case 0:
      m_surface->SetPointerHidden(false);
      RefreshChecks();
      break;
    case 1:
      CaptureMouse(true);
      m_surface->SetPointerHidden(true);
      RefreshChecks();
      break;
    case 2:
      SaveTextureState();
      // Switched after the save, so that leaving the mode brings the textured view back.
      if (m_landscape && m_landscape->GetRenderMode() == CvLandscape::kTextured) SetRenderMode(CvLandscape::kPolygon);
      HfTool().Show();
      m_surface->TakeFocus();
      RefreshChecks();
      break;
    case 3:
      if (EnterBrushAM()) {
        m_surface->TakeFocus();
        RefreshChecks();
      }
      break;
    case 4:
      if (EnterBrushTX()) {
        m_surface->TakeFocus();
        RefreshChecks();
      }
      break;
    default: break;
  }
}

namespace {

bool IsMapOfType(QevHVar map, int32_t type) { return map && g_ExtAPI.map_GetMapType(map) == type; }

}  // namespace

// Returns true once the brush window has been asked to open. False covers a missing map, a
// refusal, and a calculation that was started; in that last case the queued script line enters
// mode 3 again later and this method runs afresh.
bool CVistrelWnd::EnterBrushAM() {
  if (!m_landscape) return false;
  // The queued line of a finished image calculation arrived.
  m_awaitImage = false;
  auto fail = [this](const char* text) {
    m_mouseMode = 0;
    RefreshChecks();
    if (text) ShowPluginMessageBox(text, kCaption, kBoxInfo);
    return false;
  };
  QevHVar current = m_landscape->GetTextureMapVar();
  // If the attributes image is already on the terrain, the map checks and the texture load are
  // skipped.
  const bool drawnAsImage = m_landscape->GetRenderMode() == CvLandscape::kTextured && current &&
                            strcasecmp(MapName(current).c_str(), "AM-image") == 0;
  if (!drawnAsImage) {
    QevHVar am = g_ExtAPI.project_GetMap("AM");
    if (!IsMapOfType(am, 40)) return fail("Please generate the attributes map.");
    QevHVar image = g_ExtAPI.project_GetMap("AM-image");
    // The image is reusable when it has the expected type, matches the attributes map in width and
    // height, and does not have flag 4 set.
    const bool ready = IsMapOfType(image, 3) && g_ExtAPI.map_GetWidth(image) == g_ExtAPI.map_GetWidth(am) &&
                       g_ExtAPI.map_GetHeight(image) == g_ExtAPI.map_GetHeight(am) && !g_ExtAPI.map_GetFlag(image, 4);
    if (!ready) {
      // Falls back to mode 0 before asking, so a refusal or a long calculation leaves the window
      // in plain viewing. Null means no message of its own.
      fail(nullptr);
      const char* question =
          "To use the attributes map brush in Vistrel, Vorn must first generate an RGB image of the attributes map to "
          "use as a texture for the terrain renderer. This may take a few seconds or many minutes, depending on the "
          "size of the attributes map.\r\n\r\nShall we proceed with this calculation?\r\n\r\nPS: this calculation "
          "will temporarily pause the Vistrel window.";
      if (ShowPluginMessageBox(question, kCaption, kBoxOkCancelQuestion) != kQevAnswerOk) return false;
      // The pause must be held before the line is queued and the calculation starts, since the
      // calculation's script ends by releasing it.
      if (!SetPause(true)) {
        g_ExtAPI.ReportError("CVistrelWnd::SetMouseMode error:\r\n - cannot pause renderer");
        return false;
      }
      CqStr line;
      line.SetText(kAwaitLine);
      AddFrameScript(line.GetHandle());
      // The calculation's last step resumes the loop; the tick watches for a
      // calculation that ends without it.
      m_awaitImage = true;
      // Read after the pause was taken, so a lower level later tells WatchImageCalc that the
      // resume did run.
      m_awaitLevel = PauseLevel();
      RunScriptLine("calcman.RunCalcScript \"calc.AM.ConvToImage.GenMap\\nVistrel.SetPause false\"");
      return false;
    }
    // Saved before the image replaces the current texture, or there would be nothing to go back
    // to.
    SaveTextureState();
    SetTexture("AM-image");
    SetRenderMode(CvLandscape::kTextured);
  } else {
    SaveTextureState();
  }
  m_landscape->Terrain().detailMapShown = false;
  m_landscape->Terrain().useRuntimeLight = true;
  RunScriptLine("Halvery.ExtShowWndAM 1");
  return true;
}

bool CVistrelWnd::EnterBrushTX() {
  if (!m_landscape) return false;
  auto fail = [this](const char* text) {
    m_mouseMode = 0;
    RefreshChecks();
    ShowPluginMessageBox(text, kCaption, kBoxInfo);
    return false;
  };
  if (!IsMapOfType(g_ExtAPI.project_GetMap("AM"), 40)) return fail("Please generate the attributes map.");
  QevHVar tx = g_ExtAPI.project_GetMap("TX");
  if (!IsMapOfType(tx, 3)) return fail("Please generate the texture map.");
  SaveTextureState();
  // Loading is skipped when the texture map is already the one on the terrain.
  if (m_landscape->GetTextureMapVar() != tx) {
    SetTexture("TX");
    SetRenderMode(CvLandscape::kTextured);
  }
  RunScriptLine("Halvery.ExtShowWndTX 1");
  return true;
}

// Recovers from an image calculation that ended without its resume step, which would otherwise
// leave the window paused for good.
void CVistrelWnd::WatchImageCalc() {
  // Starts as false, so a query that fails without an answer counts as finished.
  bool busy = false;
  RunLine("calcman.IsBusy", QEV_TYPE_BOOL, &busy);
  if (busy) return;
  m_awaitImage = false;
  // The calculation ended; its resume never ran when the pause it was to
  // release is still held.
  if (PauseLevel() < m_awaitLevel) return;
  if (m_scriptQueue) {
    // Walks backwards because deleting an item moves the later ones down. Left in the queue, the
    // line would enter the brush mode as soon as the renderer resumed.
    for (int32_t i = g_ExtAPI.list_nItems(m_scriptQueue) - 1; i >= 0; --i) {
      QevHVar item = g_ExtAPI.list_GetItemI(m_scriptQueue, i);
      const char* text = item ? g_ExtAPI.str_GetText(item) : nullptr;
      if (text && std::strcmp(text, kAwaitLine) == 0) g_ExtAPI.list_DelItemI(m_scriptQueue, i);
    }
  }
  // Gives back the pause that EnterBrushAM took.
  SetPause(false);
  g_ExtAPI.ReportError(
      "CVistrelWnd::SetMouseMode error:\r\n - the attributes image calculation ended without resuming the renderer; "
      "the attributes brush is not started");
}

// ---- the tool cursor in the frame ----

void CVistrelWnd::DrawToolCursor() {
  if (m_mouseMode == 2) {
    HfTool().DrawCursor();
    return;
  }
  if ((m_mouseMode != 3 && m_mouseMode != 4) || !m_landscape || !m_surface->HasGl() || m_cursor[0] < 0 ||
      m_cursor[1] < 0)
    return;
  // The brush outline: a circle of the radius laid on the terrain.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_FOG);
  glColor3f(1, 1, 1);
  glBegin(GL_LINE_LOOP);
  // 48 points, 7.5 degrees apart, closed by the line loop.
  for (int i = 0; i < 48; ++i) {
    const double a = i * 2 * 3.14159265358979 / 48;
    const double x = m_cursor[0] + m_brushRadius * std::cos(a), y = m_cursor[1] + m_brushRadius * std::sin(a);
    // The cursor's own height is the starting value for a point whose terrain height cannot be
    // read.
    float h = m_cursor[2];
    // Just the height lookup is clamped: past the map's edge the outline keeps its round shape and
    // takes the edge's height.
    m_landscape->GetHeightInterp(std::clamp(x, 0.0, m_landscape->GetMapWidth() - 1.0),
                                 std::clamp(y, 0.0, m_landscape->GetMapHeight() - 1.0), &h);
    // Lifted by half a unit so the terrain surface does not hide the line.
    glVertex3d(x, y, h + 0.5);
  }
  glEnd();
  glPopAttrib();
}

}  // namespace vorn::vistrel
