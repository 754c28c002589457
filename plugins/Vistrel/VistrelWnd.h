#pragma once
// CVistrelWnd: the 3D window's behaviour without its widgets. It holds the
// shown maps, the settings, the scene (camera, landscape, sky box, HUD), the
// pause gate and the render loop, and runs the show and hide sequences. The
// widgets (a main window with menu, tool bar and an OpenGL view) are an
// IVistrelSurface made at the first show by the installed factory; without
// one (no application window) the show reports and fails.
//
// Threads: everything but SetPause runs on the window's (UI) thread; the
// exports bring their calls there.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "plugins/Vistrel/VistrelHfTool.h"
#include "plugins/Vistrel/VistrelHud.h"
#include "plugins/Vistrel/VistrelPaths.h"
#include "plugins/Vistrel/VistrelPause.h"
#include "plugins/Vistrel/VistrelSettings.h"
#include "plugins/Vistrel/scene/Vistrel.h"
#include "plugins/api/PluginCommandRouter.h"

namespace vorn::vistrel {

class CVistrelWnd;

// What the window needs of its widgets and their OpenGL context.
class IVistrelSurface {
 public:
  virtual ~IVistrelSurface() = default;
  // Shows the window (maximised, or at the stored size when both are above
  // 0) and makes its context; false when no context could be made.
  virtual bool Show(bool maximised, int width, int height, bool showMenu, bool showToolbar) = 0;
  virtual void Hide() = 0;
  virtual bool MakeCurrent() = 0;
  virtual void DoneCurrent() = 0;
  virtual void SetTitle(const char* title) = 0;
  virtual void SetPauseChecked(bool checked) = 0;
  // The OpenGL view's size in pixels.
  virtual int ViewWidth() const = 0;
  virtual int ViewHeight() const = 0;
  virtual void OuterSize(int* width, int* height) const = 0;
  virtual void StartTimer(int periodMs) = 0;
  virtual void StopTimer() = 0;
  // Asks for a paint, which draws a frame (DrawScene) with the context
  // current.
  virtual void RequestPaint() = 0;
  // Runs the work from the event loop, after the current call returns.
  virtual void Post(std::function<void()> work) = 0;
  // Reads the view's pixels (current context) bottom-up, rows of the given
  // width (a multiple of 4) as RGB.
  virtual bool ReadPixels(int width, int height, uint8_t* rgb) = 0;
  // Whether OpenGL calls reach a context (a test's surface has none).
  virtual bool HasGl() const { return true; }
  virtual void SetClipboardImage(int width, int height, const uint8_t* rgbTopDown) = 0;
  virtual void TakeFocus() = 0;
  // The window's handle as scripts see it.
  virtual void* Handle() = 0;
  // The HUD's font, drawn by glyph lists in the current context.
  virtual CvHudFont* HudFont() = 0;
  // The OpenGL strings, read in the current context.
  virtual std::string GlString(unsigned name) = 0;
  // An integer state of OpenGL (glGetIntegerv), read in the current
  // context; 0 when it cannot be read.
  virtual int GlInteger(unsigned name) { return 0; }
  // The big window icon: the program's, as "application.GetIcon" hands it
  // out (a QIcon of the host's window code); null leaves the icon alone.
  virtual void SetIcon(void* icon) {}

  // ---- menu, tool bar and pointer (commands and input) ----
  // The menu item's check mark and greying, and the tool bar button of the
  // same id.
  virtual void SetCheckEnable(int id, bool checked, bool enabled) {}
  virtual void SetToolbarVisible(bool visible) {}
  virtual bool ToolbarVisible() const { return false; }
  // The pointer in screen pixels; false when it cannot be read.
  virtual bool GetMousePos(int* x, int* y) const { return false; }
  virtual void SetMousePos(int x, int y) {}
  // The window's outer rectangle and the OpenGL view's, in screen pixels.
  virtual void GetWindowRect(int* left, int* top, int* width, int* height) const {
    *left = *top = 0;
    OuterSize(width, height);
  }
  virtual void GetViewRect(int* left, int* top, int* width, int* height) const {
    *left = *top = 0;
    *width = ViewWidth();
    *height = ViewHeight();
  }
  virtual void SetCapture(bool capture) {}
  virtual void SetPointerHidden(bool hidden) {}
};

using VistrelSurfaceFactory = std::function<std::unique_ptr<IVistrelSurface>(CVistrelWnd&)>;
// Installed by the widgets' code when an application window exists; tests
// install their own.
void SetVistrelSurfaceFactory(VistrelSurfaceFactory factory);

class CvSkybox;

// The tool bar's buttons by command name, in order; an empty name is a
// separator.
std::span<const char* const> VistrelToolBar();

class CVistrelWnd {
 public:
  CVistrelWnd();
  ~CVistrelWnd();
  CVistrelWnd(const CVistrelWnd&) = delete;
  CVistrelWnd& operator=(const CVistrelWnd&) = delete;

  // ---- show and hide ----
  // Makes the widgets once (through the installed factory) and keeps the
  // program's icon; later calls return true.
  bool CreateWnd();
  bool ShowWnd(uint32_t flags);
  bool HideWnd();
  bool IsShown() const { return m_shown; }
  // The window system destroyed the native window (a window manager, a
  // compositor that went down): the same hide as a close, and the next show
  // makes new widgets, since these cannot be shown again.
  void OnSurfaceLost();
  void SetMaps(QevHVar hf, QevHVar wm, QevHVar tx) {
    m_hf = hf;
    m_wm = wm;
    m_tx = tx;
  }
  QevHVar HeightfieldMap() const { return m_hf; }
  QevHVar WaterMap() const { return m_wm; }
  QevHVar TextureMap() const { return m_tx; }
  void* Handle() { return m_surface && m_shown ? m_surface->Handle() : nullptr; }

  // ---- render loop ----
  // One level of pause up (true) or down (false); any thread.
  bool SetPause(bool pause);
  bool IsPaused() const { return m_gate.IsPaused(); }
  int PauseLevel() const { return m_gate.Level(); }
  void OnTimer();
  // One frame; evenIfPaused for a frame a script orders under its pause.
  bool DrawScene(bool evenIfPaused = false);
  void OnMenuEnter();
  void OnMenuLeave();
  void OnPauseCommand();
  // The window's OpenGL view changed its size (context current).
  void OnResize();
  // Reads the OpenGL error queue; reports each error with the label.
  bool CheckGlErrors(const char* label);

  // ---- capture ----
  bool ScreenCap(const char* fileName);
  bool ScreenCap2(QevHVar hMap);
  bool CaptureToClipboard();
  // Video: starts recording into the file at the rate (frames a second).
  bool VideoCapStart(const char* fileName, int rate);
  // Closes the stream; false (still recording) when the writer cannot.
  bool VideoCapStop();
  bool IsRecording() const { return m_recording; }
  int VideoFrames() const { return m_videoFrames; }
  // The menu command: asks for a file and a rate, or stops.
  void OnRecordVideo();

  // ---- the scripts' handles ----
  CvCamera& Camera() { return m_camera; }
  CvLandscape* Landscape() { return m_landscape.get(); }
  CvHUD& Hud() { return *m_hud; }
  CvSkybox& Skybox() { return *m_skybox; }
  // Another sky box object (a test's), while hidden.
  void ReplaceSkybox(std::unique_ptr<CvSkybox> skybox) { m_skybox = std::move(skybox); }
  int MouseMode() const { return m_mouseMode; }
  // Leaves the current mode and enters the new one (only stored while
  // hidden).
  void SetMouseMode(int mode);
  int BrushRadius() const { return m_brushRadius; }
  void SetBrushRadius(int radius) { m_brushRadius = radius; }
  bool RefreshHeightfield();
  bool RefreshTexture();
  // The frame-script queue (a host list of strings), created on first use.
  bool AddFrameScript(QevHVar hScript);
  void DeleteFrameScriptQueue();

  // The small mesh that marks the picked point, a child of the terrain;
  // null while hidden or when none was made.
  CvMesh* CursorMesh() { return m_cursorMesh; }
  // Multitexturing as judged at the show: the driver names both extensions
  // and offers more than one texture unit.
  bool Multitexture() const { return m_multitexture; }
  int TextureUnits() const { return m_textureUnits; }
  void* Icon() const { return m_icon; }

  // ---- input state the tools read ----
  // The picked terrain point (x, y in heightfield pixels, z in world units);
  // (-1, -1, -1) when nothing is picked.
  float CursorX() const { return m_cursor[0]; }
  float CursorY() const { return m_cursor[1]; }
  float CursorZ() const { return m_cursor[2]; }
  void SetCursor(float x, float y, float z) {
    m_cursor[0] = x;
    m_cursor[1] = y;
    m_cursor[2] = z;
  }
  // The mouse position (screen pixels) and the drag start, replaced by the
  // mouse position at the end of every tick while a drag lasts.
  int MouseX() const { return m_mouse[0]; }
  int MouseY() const { return m_mouse[1]; }
  int DragStartX() const { return m_dragStart[0]; }
  int DragStartY() const { return m_dragStart[1]; }
  void SetMousePosition(int x, int y, int dragX, int dragY) {
    m_mouse[0] = x, m_mouse[1] = y;
    m_dragStart[0] = dragX, m_dragStart[1] = dragY;
  }

  // ---- commands (VistrelCommands.cpp) ----
  // The window's commands, one record each: the menu is built from them and
  // the keys run them by name; a row added before the first show gets its
  // menu item.
  CPluginCommandRouter& Commands() { return m_commands; }
  // A menu, tool bar or window command by its id or its dotted name; then
  // the checks follow.
  void OnCommand(int id);
  void OnCommand(std::string_view name);
  // The check marks and enabled states of every command with a state (with
  // UI.ShowMenu on).
  void RefreshChecks();
  bool SetTexture(const char* name);
  void SetRenderMode(int mode);
  int MovementMode() const { return m_movementMode; }
  bool Turbo() const { return m_turbo; }

  // ---- input (VistrelInput.cpp) ----
  // Key codes: letters and other printable keys as their character, Tab 9,
  // Esc 27; characters as typed.
  void OnKeyDown(int key);
  void OnKeyUp(int key);
  void OnChar(int ch);
  void OnLButtonDown();
  void OnLButtonUp();
  void OnRButtonDown();
  void OnRButtonUp();
  // A forward turn above 0.
  void OnMouseWheel(int delta);
  // The picked point under the pointer (context made current here).
  void Pick();
  // Casts the ray over the terrain; the cursor gets the hit or (-1, -1, -1).
  void PickRay(const Vec3d& origin, const Vec3d& direction);
  bool IsMouseCaptured() const { return m_captured; }
  // One keyboard movement step with terrain following.
  void MoveStep();

  // ---- the main view's selection, drawn as a box ----
  bool SelectionBoxShown() const { return m_selBox; }
  // left, top, right, bottom in heightfield pixels (top is the larger y).
  const int* SelectionBox() const { return m_selRect; }

  // ---- heightfield tools (VistrelHfTool.cpp) ----
  CHfTool_dlg& HfTool() { return m_hfTool; }

  // ---- camera paths and teleport (VistrelPaths.cpp) ----
  bool PathCapStart(const char* name);
  bool PathCapStop();
  bool PathPlayStart(const char* name);
  bool PathPlayStop();
  bool PathCapStartUI();
  bool PathPlayStartUI();
  bool IsPathRecording() const { return m_path.recording; }
  bool IsPathPlaying() const { return m_path.playing; }
  // One step of the render loop: records or plays the current path.
  void PathTick();
  // The Teleport command: the dialog around the camera.
  void OnTeleport();

  // ---- settings ----
  SVistrelSettings& Settings() { return m_settings; }
  CVistrelSettingsList& SettingsList() { return m_settingsList; }
  bool BuildSettings();

  // ---- state the tests and the widgets read ----
  const std::string& Title() const { return m_title; }
  uint64_t FrameCount() const { return m_frameCount; }
  float FrameRate() const { return m_frameRate; }
  void SetFrameRate(float rate) { m_frameRate = rate; }
  int HudRebuilds() const { return m_hudRebuilds; }
  std::string HudText();
  IVistrelSurface* Surface() { return m_surface.get(); }
  bool DrawingEnabled() const { return m_drawEnabled; }
  // For the OpenGL version check: the string read in place of the driver's.
  void SetGlVersionOverride(std::string version) { m_glVersionOverride = std::move(version); }

 private:
  bool InitScene(uint32_t flags);
  void PathPlayEntry();
  void SetupViewport();
  void SetupFog();
  void SetTitle(const char* title);
  void UpdatePauseState();
  void RunScriptLine(const char* line);
  void RegisterCommands();
  // The line between SetPause(true) and SetPause(false).
  void RunPausedScriptLine(const char* line);
  // A script line with a result of the type; false when the line fails.
  bool RunLine(const std::string& line, int32_t type, void* result);
  void SetupViewportCurrent();
  void SetupFogCurrent();
  void StoreSetting(const char* name, int32_t type, const void* value);
  void ToggleSetting(bool& field, const char* name);
  void ChangeFarDistance(bool longer);
  void ChangeTriangles(bool more);
  void SelectTexture();
  void EditColour(std::array<uint8_t, 3>& field, const char* name, const char* caption);
  void EditFogDistance(float& field, const char* name, const char* caption);
  void OnBackup();
  void OnRestore();
  void OnUndo();
  void OnListOfControls();
  void OnCaptureToFile();
  void OnDetailMap();
  void OnEditMode(int mode);
  // The window's own action of a key binding (those that run no command).
  void KeyAction(int key);
  // Input and mouse modes.
  void CaptureMouse(bool centre);
  void ReleaseMouse();
  void CentreMouse();
  void MouseLookStep();
  void ToolStep();
  void BrushStep(bool texture);
  void InitEditRecord(int mode);
  void SaveTextureState();
  void RestoreTextureState();
  bool EnterBrushAM();
  bool EnterBrushTX();
  void WatchImageCalc();
  void DrawToolCursor();
  void ResetFrameCounter();
  void Log(const char* text);
  void Box(const char* text);
  // A step that shows its box text with debug messages on and always logs
  // its log text (once, when both are the same and the box logged it).
  void BoxLog(const char* box, const char* log);
  void CheckMultitexture();
  void InitCursorMesh(float horizontalScale);
  void UpdateCursorMesh();
  bool ReadFrame(std::vector<uint8_t>& rgb, int* width, int* height);
  bool ScreenCap2Paused(QevHVar hMap);
  // The 3D window takes the focus back after a dialog of its commands.
  void RefocusWindow();
  void VideoStep();
  void DrawSelectionBox();

  CPluginCommandRouter m_commands;
  std::unique_ptr<IVistrelSurface> m_surface;
  // Widgets whose native window the window system destroyed: kept until the
  // next show or the end, out of the window system's handling that told.
  std::unique_ptr<IVistrelSurface> m_lostSurface;
  QevHVar m_hf = nullptr, m_wm = nullptr, m_tx = nullptr;
  SVistrelSettings m_settings;
  CVistrelSettingsList m_settingsList;
  CvPauseGate m_gate;
  CvCamera m_camera;
  std::unique_ptr<CvLandscape> m_landscape;
  std::unique_ptr<CvSkybox> m_skybox;
  std::unique_ptr<CvHUD> m_hud;
  bool m_shown = false;
  bool m_drawEnabled = false;
  bool m_firstFrame = false;
  uint64_t m_frameCount = 0;
  int m_framesSinceRate = 0;
  uint64_t m_rateTime = 0;
  float m_frameRate = 0;
  int m_frameTime = 0;
  int m_hudRebuilds = 0;
  int m_mouseMode = 0;
  int m_brushRadius = 10;
  std::string m_title;
  std::string m_glVersionOverride;
  QevHVar m_scriptQueue = nullptr;
  bool m_recording = false;
  int m_videoFrames = 0;
  // The recording's frame map and size; the writer's frame function, found
  // at the first recorded frame and kept.
  QevHVar m_videoFrame = nullptr;
  int32_t m_videoWidth = 0, m_videoHeight = 0;
  QevHVar m_addFrame = nullptr;
  std::vector<uint8_t> m_frameRgb;
  float m_cursor[3] = {-1, -1, -1};
  int m_mouse[2] = {0, 0};
  int m_dragStart[2] = {0, 0};
  bool m_selBox = false;
  int m_selRect[4] = {0, 0, 0, 0};
  CHfTool_dlg m_hfTool;
  SVistrelPathState m_path;
  CvMesh* m_cursorMesh = nullptr;  // owned by the terrain
  bool m_multitexture = false;
  int m_textureUnits = 1;
  void* m_icon = nullptr;
  // Input state.
  int m_movementMode = 0;  // 0 hovering, 1 walking
  bool m_turbo = false;
  bool m_keyHeld[6] = {};  // forward, backward, left, right, up, down
  bool m_leftHeld = false, m_rightHeld = false;
  bool m_captured = false;
  bool m_dragging = false;
  int m_captureRect[4] = {0, 0, 0, 0};
  float m_strokeStart[3] = {-1, -1, -1};
  // The texture state before an editing mode changed it.
  bool m_texSaved = false;
  std::string m_savedTexture;
  int m_savedRenderMode = 0;
  bool m_savedDetail = false, m_savedRuntimeLight = false;
  // Mode 3 waits for the attributes image under its own pause.
  bool m_awaitImage = false;
  int m_awaitLevel = 0;
};

}  // namespace vorn::vistrel
