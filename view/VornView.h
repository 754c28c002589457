#pragma once
// The map view without its window: which map it shows and how (zoom, the
// visible rectangle, map row 0 at the bottom of the screen), the display
// buffer and its render (job 3001 on the calculation thread), the palette
// and the redraw mailbox. The window (view/ui) hands it its size, paints
// its buffer and runs its timer.
//
// Threads: the geometry and the active map belong to the GUI thread; the
// render job reads what it needs under the view's lock (active map,
// palette, display mode) and writes the buffer under the buffer's lock
// (recursive, also taken by the paint pass). The buffer's flags are
// atomics. The mailbox takes requests from any thread. The image drape has
// its own lock, taken before the buffer's: the loader and the clearer (GUI
// thread) replace the drape map under it, the render job reads it under it.
// The tab strip, the mouse mode's hook, the mouse tools, the drag and the
// gestures belong to the GUI thread; the mode itself is an atomic (the host
// API sets it from any thread).
//
// The render job runs the rows of each block, and the blocks of the mip-maps
// it makes, on the shared worker pool (project/calcthread/WorkerPool.h),
// holding the locks and the sampled map's busy flag while the workers
// colour their rows: each row writes only its own buffer pixels and their
// screen picture, so both come out the same for any pool size, and nothing
// is converted on the job's thread between blocks. The job fetches what
// its pixels are coloured from (the sampled map, the palette, the schemes,
// the ranges) once, not per block. Regions drawn on the GUI thread
// (mailbox regions, brushes, pixel edits) stay on it.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "view/BrushTools.h"
#include "view/RedrawMailbox.h"
#include "view/ViewColours.h"
#include "view/ViewModes.h"
#include "view/ViewTabs.h"
#include "view/ViewTools.h"
#include "view/tools/MouseTools.h"

namespace vorn {

class CMapWrap;

// "Local.UI.View.Buffer.*": read at each preparation.
struct SBufferSettings {
  int maxSize = 1024;
  bool prepSurrounds = true;
  float prepSurroundsFactor = 2.5f;
};

class CSettingsTree;
// The three keys from the settings tree; a missing one is written back with
// its default. MaxSize below 512 is taken as 512, a factor below 1 as 1.
SBufferSettings ReadBufferSettings(CSettingsTree& tree);

// The extent and step of a buffer: map pixels x1..x2, y1..y2, one buffer
// pixel per step x step map pixels.
struct SBufferPlan {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  int step = 1;
  int Width() const { return (x2 - x1 + 1) / step; }
  int Height() const { return (y2 - y1 + 1) / step; }
};

// The buffer for a visible map rectangle (x1..x2, y1..y2, in order) of a
// mapW x mapH map whose screen rectangle is screenW x screenH pixels.
SBufferPlan PlanBuffer(int x1, int y1, int x2, int y2, int mapW, int mapH, int screenW, int screenH, bool baseZoom,
                       const SBufferSettings& settings);

// The display buffer: pixels 0x00BBGGRR, row 0 the lowest map rows.
class CViewBuffer {
 public:
  std::recursive_mutex& Lock() const { return m_lock; }
  // Under Lock():
  const std::vector<uint32_t>& Pixels() const { return m_pixels; }
  std::vector<uint32_t>& Pixels() { return m_pixels; }
  const SBufferPlan& Plan() const { return m_plan; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  void Reset(const SBufferPlan& plan);
  void Free();
  // The drape buffer: the blended picture, the display buffer's size while
  // a drape is shown, else empty.
  const std::vector<uint32_t>& DrapePixels() const { return m_drape; }
  std::vector<uint32_t>& DrapePixels() { return m_drape; }
  // The picture the window paints: the pixels (and the drape buffer's,
  // while it is sized like them) with the spare byte at 255, that is red,
  // green, blue, 255 in memory, the form the window wraps without a
  // conversion. The render's rows write it beside the pixels, through
  // ScreenForRows (sized like the pixels, converted whole when it was
  // not), and PublishDrape makes the drape's once per rendered region;
  // Publish makes both from pixels written otherwise. A region is buffer
  // pixels bx1..bx2, by1..by2 (clipped), all of them when a picture
  // changed size.
  const std::vector<uint32_t>& ScreenPixels() const { return m_screen; }
  const std::vector<uint32_t>& DrapeScreenPixels() const { return m_drapeScreen; }
  uint32_t* ScreenForRows();
  void Publish(int bx1, int by1, int bx2, int by2);
  void PublishDrape(int bx1, int by1, int bx2, int by2);
  static constexpr uint32_t kOpaque = 0xFF000000u;

  std::atomic<bool> redrawNeeded{true};
  std::atomic<bool> busy{false};
  std::atomic<bool> valid{false};
  std::atomic<bool> painted{false};
  std::atomic<bool> changed{false};
  // An aborted render: its blocks stay on screen, the next preparation
  // rebuilds.
  std::atomic<bool> incomplete{false};
  std::atomic<int> mipLevel{1};

 private:
  // from's pixels bx1..bx2, by1..by2 (clipped) into to with the spare byte
  // at 255; all of them when to was sized otherwise.
  void Opaque(const std::vector<uint32_t>& from, std::vector<uint32_t>& to, int bx1, int by1, int bx2, int by2);
  mutable std::recursive_mutex m_lock;
  std::vector<uint32_t> m_pixels;
  std::vector<uint32_t> m_drape;
  std::vector<uint32_t> m_screen, m_drapeScreen;
  SBufferPlan m_plan;
  int m_width = 0, m_height = 0;
};

class CVornView {
 public:
  static constexpr double kMaxZoomHF = 8.0;
  static constexpr double kMaxZoomDM = 30.0;

  CVornView();
  ~CVornView();

  // ---- Geometry (GUI thread) ----
  void SetClientSize(int width, int height);
  int ClientWidth() const { return m_clientW; }
  int ClientHeight() const { return m_clientH; }
  double GetZoom() const { return m_zoom; }
  bool IsBaseZoom() const { return m_baseZoom; }
  // Fits the map rectangle (pairs put in order, clamped to the map) into
  // the window, centred.
  void CalcZoom(int x1, int y1, int x2, int y2);
  // The whole map; nothing for a map of 1 x 1 or none.
  void SetBaseZoom();
  // Doubles the zoom; refused above 8 (30 on the design map).
  bool ZoomIn();
  // Shows twice the visible rectangle around its centre, clamped to the map.
  bool ZoomOut();
  // The previous view: the visible rectangle and base-zoom flag, saved
  // before a zoom step. Restoring it makes the saved view the whole map, so
  // a second step goes there.
  void SaveViewRect();
  void RestorePreviousView();
  // Scrolls: the map position at the window's centre.
  void SetCentre(double mx, double my) {
    m_centreX = mx, m_centreY = my;
    m_baseZoom = false;
  }
  // Screen position of a map position (map y up, screen y down), and back.
  // The map area lies below the tab strip while it is shown.
  double MapToScreenX(double mx) const { return m_clientW * 0.5 + (mx - m_centreX) * m_zoom; }
  double MapToScreenY(double my) const { return AreaMidY() - (my - m_centreY) * m_zoom; }
  double ScreenToMapX(double sx) const { return m_centreX + (sx - m_clientW * 0.5) / m_zoom; }
  double ScreenToMapY(double sy) const { return m_centreY - (sy - AreaMidY()) / m_zoom; }
  int AreaTop() const { return m_areaTop; }
  int AreaHeight() const { return std::max(1, m_clientH - m_areaTop); }
  // The map pixel under a client point; false off the map.
  bool GetMapX(int sx, int& x) const;
  bool GetMapY(int sy, int& y) const;
  // The part of the map area the map covers (right and bottom exclusive);
  // false without a map.
  bool GetMapScreenRect(int& left, int& top, int& right, int& bottom) const;
  // The map pixels visible in the window, clamped to the map; false when
  // none.
  bool GetVisibleRect(int& x1, int& y1, int& x2, int& y2) const;
  SMapRect VisibleRect() const {
    SMapRect r;
    if (!GetVisibleRect(r.x1, r.y1, r.x2, r.y2)) return {};
    return r;
  }

  // ---- Tab strip ----
  CTabStrip& Tabs() { return m_tabs; }
  // The timer's step: rebuilds the strip when the project's busy state,
  // the client width, the active map or the ready maps changed; the map
  // area follows the strip. True when the strip needs drawing.
  bool PrepareTabList();
  // The map area: the client rectangle, below the strip while it is shown.
  void UpdateMapArea();
  // The map area with or without the strip (the zoom kept fitting).
  void RecalcMapArea();
  // The strip's tab under a client point, CTabStrip::kHitRight or kHitLeft
  // for its scroll buttons, -1 for nothing (also while it is hidden).
  int TabHitTest(int x, int y) const;

  // ---- Mouse tools ----
  int GetMouseMode() const { return m_mouseMode.load(); }
  // Modes 0 to 12; any other code changes nothing and answers false.
  bool SetMouseMode(int mode);
  // The tool of the current mode, and of any mode (null outside 0..12);
  // one per mode, made with the view.
  CMouseTool& MouseTool() const { return *m_mouseTools[GetMouseMode()]; }
  CMouseTool* MouseTool(int mode) const { return IsMouseMode(mode) ? m_mouseTools[mode].get() : nullptr; }
  // The brush of a mode; null for the other modes.
  CBrushTool* BrushTool(int mode) const {
    CMouseTool* tool = MouseTool(mode);
    return tool ? tool->AsBrush() : nullptr;
  }
  // The left button's drag (client pixels), kept by the window.
  SMouseDrag& Drag() { return m_drag; }
  const SMouseDrag& Drag() const { return m_drag; }
  // The window's share of a mode change (cursor, status text, tool
  // windows): old and new mode.
  void SetMouseModeHook(std::function<void(int, int)> hook) { m_modeHook = std::move(hook); }
  // Zoom crosses shown in zoom mode.
  bool ZoomCrossesShown() const { return m_mouseMode.load() == kMouseZoom; }
  // Pans by the drag from (x1, y1) to (x2, y2) in client pixels; false when
  // nothing moved (base zoom, or the map's edge).
  bool PanDrag(int x1, int y1, int x2, int y2);
  // The zoom gesture between two client points (a click when the box has
  // fewer than 9 pixels); false when refused.
  bool ZoomGesture(int x1, int y1, int x2, int y2);
  // The selection gesture between two client points on the active map.
  bool SelectGesture(int x1, int y1, int x2, int y2);
  // Entering zoom mode: the previous view twice the visible one.
  void PrepareZoomPreviousView();
  // Sets the view to a map rectangle, saving the current one first.
  void SetViewArea(const SMapRect& r);
  // Opens the editing tool that suits a map (the commands run through the
  // runner the window installs); false for an unknown map or one without
  // a tool.
  bool OnToolsEditActive(const std::string& mapName);
  void SetCommandRunner(std::function<bool(int)> run) { m_runCommand = std::move(run); }
  bool RunCommand(int id) { return m_runCommand && m_runCommand(id); }
  // The shown map's "MapViewOptions.%s.IndexNames" (item i names value i).
  std::vector<std::string> IndexNames() const;
  SFloodSettings& Flood() { return m_flood; }
  // The design map's labels over the visible pixels (label mode: zoom 20
  // and above); false, reported, without a scheme or a pixel colour.
  struct SLabel {
    int x = 0, y = 0;  // screen position of the text's top-left
    std::string text;
    ViewColour text_colour = 0;
    bool opaque = false;
    ViewColour back = 0;
  };
  bool DesignMapLabels(std::vector<SLabel>& out);
  // The label font's pixel height at the zoom.
  int LabelFontHeight() const { return std::clamp(5 + int(m_zoom / 3.5), 5, 25); }
  // Brings a map rectangle into view.
  void ShowArea(const SMapRect& r) { CalcZoom(r.x1, r.y1, r.x2, r.y2); }

  // ---- Brushes (GUI thread) ----
  // The radius in map pixels shared by every brush (at least 1).
  int GetBrushRadius() const { return m_brushRadius.load(); }
  // Below 1 refused (reported); reflect passes it to the current mode's
  // tool window or plug-in.
  bool SetBrushRadiusEx(int radius, bool reflect);
  bool SetBrushRadius(int radius) { return SetBrushRadiusEx(radius, false); }
  // The wheel in a brush mode: a step of a tenth of the radius (at least
  // 1), towards the user (delta <= 0) larger, held to 1..200.
  static int WheelBrushRadius(int radius, int delta);
  // The built-in windows of modes 4 (design map, used without Orlisk), 7, 8
  // and 9; null: none.
  void SetPaintTool(int mode, IPaintTool* tool);
  IPaintTool* PaintTool(int mode) const;
  // The brush plug-ins, each one Quenta line (view/VornViewBrush.cpp).
  // Before the application's second start-up stage the guarded ones run
  // nothing and answer false.
  bool DesignBrush_IsShown();
  bool DesignBrush_ShowWnd();
  bool DesignBrush_HideWnd();
  bool DesignBrush_SetRadius();
  bool DesignBrush_Apply(int x, int y, int r);
  bool AttribBrush_IsShownAM();
  bool AttribBrush_IsShownTX();
  bool AttribBrush_ShowWndAM();
  bool AttribBrush_ShowWndTX();
  bool AttribBrush_HideWnd();
  bool AttribBrush_SetRadius();
  bool AttribBrush_ApplyAM(int x, int y, int r);
  bool AttribBrush_ApplyTX(int x, int y, int r);
  bool IndexBrush_IsShown();
  bool IndexBrush_ShowWnd();
  bool IndexBrush_HideWnd();
  bool IndexBrush_SetRadius();
  bool IndexBrush_Apply(int x, int y, int r);
  bool IndexBrush_Update();
  // The second start-up stage has run (default: the application's flag).
  void SetInitialisedTest(std::function<bool()> test) { m_initialised = std::move(test); }
  // The brush of a mode shown (plug-in query or window flag), and hidden.
  bool BrushShown(int mode);
  void HideBrush(int mode);
  // Strokes: a press at a client point in a brush mode (false: none
  // started), the moves with the button held, the release. A stroke's
  // undo record is finalised however the stroke ends.
  bool BrushPress(int sx, int sy);
  void BrushMove(int sx, int sy);
  void BrushRelease();
  bool IsStroking() const { return m_stroking.load(); }
  // One dab at map pixel (x, y) in the current mode, under the buffer lock.
  void MousePaintPixel(int x, int y);
  // The region the last plug-in dab redrew (x2 < x1: none).
  SMapRect LastBrushRedraw() const { return m_lastBrushRedraw; }
  // The brush outline at the cursor (client pixels), -1 when none.
  int BrushCentreX() const { return m_brushCX; }
  int BrushCentreY() const { return m_brushCY; }
  void SetBrushCentre(int sx, int sy) { m_brushCX = sx, m_brushCY = sy; }
  // The outline's radius in screen pixels and whether it is square.
  int BrushScreenRadius() const;
  bool BrushIsSquare();
  // Takes a scheme copy as the view's design-map scheme (the dialog's
  // preview, OK and Cancel); a shown design map is redrawn.
  void SetSchemeDMCopy(const CSchemeDM& scheme);
  bool GetSchemeDMCopy(CSchemeDM& scheme) const;

  // ---- Image drape (drape lock; the renderer reads under it) ----
  // An empty name clears the drape and fails; a failed load leaves none.
  bool LoadImageDrape(const std::string& name, int nameMode, const SDrapeOptions& options);
  bool ClearImageDrape(bool repaint);
  bool IsImageDrapeShown() const { return m_drapeShown.load(); }
  SDrapeOptions GetDrapeOptions() const;
  // Timer 0's blink step (elapsed ms); true when the picture flipped.
  bool BlinkTick(int elapsedMs);
  // The drape buffer is painted (shown and not in the blink's off phase).
  bool ShowDrapeBuffer() const { return m_drapeShown.load() && (!m_drapeBlink || m_blinkOn); }

  // ---- The active map ----
  std::string GetActiveMapName() const;
  // The shown map is the named one (case-sensitive); false when none is
  // shown.
  bool IsActiveMap(const std::string& name) const;
  int GetDisplayMode() const { return m_displayMode.load(); }
  int MapWidth() const { return m_mapW; }
  int MapHeight() const { return m_mapH; }
  // Asks (logged, through the mailbox; any thread) for a project map to be
  // shown at the next tick; false without the project or the map.
  bool ShowMap(const std::string& mapName, bool baseZoom, bool openEditor);
  // Makes a project map the shown one (GUI thread); false for a name that
  // is no initialised map.
  bool ActivateMap(const std::string& name, bool baseZoom);
  // The size and display mode of a map shown without the project's map
  // list (a preview); ActivateMap sets both from the map.
  void SetMapSize(int width, int height) { m_mapW = width, m_mapH = height; }
  void SetDisplayMode(int mode) { m_displayMode.store(mode); }
  bool MapDisplayIsOK() const;
  // The shown map may be redrawn: the project idle, the map initialised,
  // ready and not busy, the view not paused and no child window over it.
  bool MapRedrawAllowed() const;
  // A redraw was asked for and the shown map may be redrawn now: the next
  // tick starts it.
  bool RedrawDue() const { return m_buffer.redrawNeeded.load() && MapRedrawAllowed(); }
  // Asks (through the mailbox, with base zoom) for the first ready map of
  // the project; false when paused, the project is busy or none qualifies.
  bool ChooseAnotherMap();
  // A plug-in's window laid over the view (opaque); null removes it.
  void SetChildWnd(void* child, int flags) {
    m_childFlags.store(flags);
    m_childWnd.store(child);
  }
  void* GetChildWnd() const { return m_childWnd.load(); }
  int GetChildWndFlags() const { return m_childFlags.load(); }
  // Job 3001 is drawing into the buffer.
  bool IsRendering() const { return m_buffer.busy.load(); }
  // The palette regions draw with (copied under the view's lock).
  void SetPalette(const ViewPalette& palette);
  ViewPalette GetPalette() const;
  // The display schemes: the first of "Display.Schemes.DM" / "HF" when none
  // is set; SetSchemeDM picks one by name (case ignored) and redraws a shown
  // design map. False when the list or the scheme is missing.
  bool InitSchemeDM();
  bool InitSchemeHF();
  bool SetSchemeDM(const std::string& name);
  bool HasSchemeDM() const;
  std::string GetSchemeDMName() const;
  // Flips the first heightfield scheme's contour or gradient flag in the
  // settings tree and takes the scheme again; false without one.
  bool ToggleSchemeHFFlag(bool contours);
  // The heightfield scheme's flags as drawn; false without a scheme.
  bool GetSchemeHFFlags(bool& contours, bool& gradient);
  // Display flags of water and RGBA maps, read by each region.
  std::atomic<bool> hfInWm{false}, waterTable{false}, salinity{false}, alphaOpacity{false};
  // Overlay flags (drawn with the overlays); read from
  // "Local.UI.View.Flags.*" by LoadSettingsFromApp.
  std::atomic<bool> mapTitle{false}, scaleBar{false}, mosaicTiles{false}, pixelEdges{false};
  // Missing items leave their flag as it is; nothing is written back.
  void LoadSettingsFromApp();
  // The water flags set by a calculation; a shown water map whose flags
  // changed is redrawn.
  void SetWaterTableDisplay(bool showSalinity, bool inWaterMap);
  // Design maps at zoom 20 and above show labels instead of the special
  // features' colours.
  bool IsLabelMode() const { return m_labelMode.load(); }

  // ---- Selection (map pixels; all four -1 when nothing is selected) ----
  // It keeps the name of the map it was made on and is drawn only while
  // that map is shown. Any thread: the host API sets and reads it.
  struct SSelArea {
    int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    bool operator==(const SSelArea&) const = default;
  };
  // On the shown map (pairs put in order); four -1 clear. False without a
  // shown map.
  bool SetSelArea(int x1, int y1, int x2, int y2);
  // On a named map, pairs put in order; an empty name or four -1 clear.
  // False, reported, for an unknown or uninitialised map.
  bool SetSelArea2(const std::string& mapName, int x1, int y1, int x2, int y2);
  bool ClearSelArea();
  // False when the selection belongs to no map.
  bool GetSelAreaMapName(std::string& mapName) const;
  SSelArea GetSelArea(std::string& mapName) const;

  // ---- Redraws (GUI thread) ----
  // Re-renders the buffer when forced or pending and the map may be
  // redrawn; a forced redraw that may not run stays pending and the window
  // shows no map until it does. True: repaint the window.
  bool RedrawMap(bool force);
  // The view reset the project asks for once it was opened or made: the
  // whole map, and the selection belongs to no map any more. False (the
  // reset waits) while no map of at least 1 x 1 is shown.
  bool ApplyViewReset();
  // The draw pass before the buffer is painted: a pending view reset, then
  // a pending redraw. False when the pass paints no map.
  bool PrepareDrawPass();
  // The draw pass that would show a text instead of the map: when the shown
  // map may not be redrawn (closed, freed, not ready), a pending redraw
  // clears the buffer's valid and painted flags and the first ready map is
  // asked for instead (ChooseAnotherMap). True: the pass draws nothing now.
  bool ChooseMapInsteadOfText();

  // ---- Buffer ----
  SBufferSettings& BufferSettings() { return m_settings; }
  CViewBuffer& Buffer() { return m_buffer; }
  // Decides the buffer's extent and step; a rebuild starts the render job.
  void PrepareBuffer(bool force);
  // Job 3001, on the calculation thread.
  bool RedrawBufferThreadProc();
  // Renders map pixels x1..x2, y1..y2 into the buffer (any thread), on
  // the calling thread alone: the GUI thread's regions never wait for the
  // pool.
  bool RedrawBufferRegion(int x1, int y1, int x2, int y2);
  // One edited pixel of the shown map: re-rendered, a pending redraw run
  // and the window repainted; false when the map may not be redrawn now.
  bool RedrawBufferPixel(int x, int y);
  void DrawToScreenBuffer();
  void FreeScreenBuffer() { m_buffer.Free(); }
  // How the render job is started (default: the project's job 3001).
  void SetJobStarter(std::function<bool()> start) { m_startJob = std::move(start); }
  // A repaint asked by a thread that may not touch the window; the timer
  // takes it.
  void RequestRepaint() { m_repaint.store(true); }
  bool TakeRepaintRequest() { return m_repaint.exchange(false); }

  // ---- Mailbox ----
  CRedrawMailbox& Mailbox() { return m_mailbox; }
  // The timer's step. True when the window should be repainted. Without a
  // project, while paused or while the render job runs, the requests wait.
  // While the project calculates they wait too, and the busy message is
  // repainted at most every kBusyRepaintMs after the last draw pass.
  // Otherwise: the mailbox, then the first deferred redraw that applies (a
  // view reset the project asks for, a pending redraw, another map when the
  // shown one went).
  bool ProcessMailbox(int64_t nowMs);
  bool ProcessMailbox() { return ProcessMailbox(NowMs()); }
  static constexpr int64_t kBusyRepaintMs = 250;
  // The draw pass started (NowMs).
  void NoteDrawPass(int64_t nowMs) { m_lastDrawMs.store(nowMs); }
  static int64_t NowMs();

  // ---- Texts drawn instead of the map ----
  // Ending the loading drops the text set by DrawScrText.
  void SetLoading(bool loading);
  // A text shown instead of the map until the loading ends.
  void DrawScrText(const std::string& text);
  std::string GetScrText() const;
  bool IsLoading() const { return m_loading.load(); }
  void EnableDraw(bool enable) { m_paused.store(!enable); }
  bool IsPaused() const { return m_paused.load(); }

 private:
  void UpdateMapSize(CMapWrap* map);
  // What a region's pixels are coloured from, for a map and a buffer plan:
  // the map sampled (the map, or its ready mip-map of the step's level,
  // with the water map's heightfield and salinity at the same level) and
  // the colour context.
  struct SRegionSource {
    CMapWrap* map = nullptr;
    CMapWrap* sample = nullptr;
    int level = 1;
    SColourContext ctx;
  };
  void FetchRegionSource(CMapWrap* map, const SBufferPlan& plan, SRegionSource& src);
  // The sampled map and level of src for the plan, and the context's
  // parts that depend on them (the colour context itself filled first).
  void SampleForPlan(CMapWrap* map, const SBufferPlan& plan, SRegionSource& src);
  // RedrawBufferRegion. With the job's source (job 3001 only, on the
  // calculation thread; fetched once for all its blocks): the region's
  // rows on the shared worker pool, the locks and the map's busy flag held
  // by the calling thread meanwhile. Without: fetched here, the rows on
  // this thread.
  bool RenderRegion(int x1, int y1, int x2, int y2, const SRegionSource* jobSource);
  // The selection's pairs put in order, its map, a repaint asked.
  bool StoreSelArea(const std::string& mapName, int x1, int y1, int x2, int y2);

  // Copies of the schemes into ctx under the view's lock, fetching them
  // first when none is set.
  void FillSchemes(int mapType, SColourContext& ctx);
  // Everything a pixel colour of map needs, in display mode mode: the
  // palette, the water map's flags and its heightfield and salinity maps,
  // the altitude range, the schemes and the project's climate colours. The
  // render, the design map's labels and the drape all build it here, so that
  // none of them misses what another fills.
  void FillColourContext(CMapWrap* map, int mode, SColourContext& ctx);
  // The render job's mip maps for a buffer step: made at base zoom when
  // missing (with "HF" and "WS" under the water map); false on a failure.
  bool PrepareMipMaps(CMapWrap* map, const std::string& name, int step);
  std::atomic<bool> m_prepBaseZoom{true};  // base zoom at the last preparation

  mutable std::mutex m_lock;  // active map name, palette, schemes
  std::string m_activeMap;
  std::string m_scrText;
  ViewPalette m_palette;
  bool m_hasSchemeDM = false;
  CSchemeDM m_schemeDM;
  bool m_hasSchemeHF = false;
  SHFSchemeCopy m_schemeHF;
  std::atomic<bool> m_labelMode{false};
  std::atomic<int> m_displayMode{0};
  int m_mapW = 0, m_mapH = 0;
  int m_clientW = 1, m_clientH = 1;
  double m_zoom = 1.0;
  double m_centreX = 0.0, m_centreY = 0.0;
  bool m_baseZoom = true;
  int m_prevX1 = 0, m_prevY1 = 0, m_prevX2 = 0, m_prevY2 = 0;
  bool m_prevBaseZoom = true;
  std::atomic<void*> m_childWnd{nullptr};
  std::atomic<int> m_childFlags{0};
  SBufferSettings m_settings;
  CViewBuffer m_buffer;
  CRedrawMailbox m_mailbox;
  std::function<bool()> m_startJob;
  std::atomic<bool> m_repaint{false};
  std::atomic<int64_t> m_lastDrawMs{0};
  std::atomic<bool> m_loading{false};
  std::atomic<bool> m_paused{false};
  std::string m_selMap;  // under m_lock
  SSelArea m_sel;        // under m_lock
  double AreaMidY() const { return m_areaTop + (m_clientH - m_areaTop) * 0.5; }
  int m_areaTop = 0;
  CTabStrip m_tabs;
  bool m_tabsInit = false, m_lastBusy = false;
  int m_lastClientW = -1, m_lastClientH = -1;
  std::string m_lastActive;
  std::atomic<int> m_mouseMode{kMouseInfo};
  std::unique_ptr<CMouseTool> m_mouseTools[kMouseModeCount];
  SMouseDrag m_drag;
  std::function<void(int, int)> m_modeHook;
  std::function<bool(int)> m_runCommand;
  SFloodSettings m_flood;
  // Lock order: the drape lock before the buffer's lock.
  mutable std::recursive_mutex m_drapeLock;
  std::atomic<bool> m_drapeShown{false};
  SDrapeOptions m_drapeOpt;              // under m_drapeLock
  CMapWrap* m_drapeMap = nullptr;        // under m_drapeLock
  std::unique_ptr<CMapWrap> m_ownDrape;  // under m_drapeLock
  bool m_drapeBlink = false, m_blinkOn = false;
  int m_blinkCounter = 0;
  // Brushes.
  std::atomic<int> m_brushRadius{10};
  IPaintTool* m_tools[kMouseModeCount] = {};
  std::function<bool()> m_initialised;
  // A stroke may be ended by a mode change from any thread.
  std::atomic<bool> m_stroking{false}, m_recordOpen{false};
  int m_lastPaintX = -1, m_lastPaintY = -1;
  int m_brushCX = -1, m_brushCY = -1;
  SMapRect m_lastBrushRedraw;
  bool AppInitialised() const;
  // The map switch of the mailbox: a shown indexed brush re-reads the new
  // map's index names, or goes when it has none.
  void IndexBrushFollowMap();
  void EndStroke();
  bool RunBrushLine(int op, int x, int y, int r);
  // Fills the drape buffer for buffer pixels of map rows/columns; under
  // both locks.
  void BlendDrapeRegion(int x1, int y1, int x2, int y2);
};

// The project maps that are ready and not busy, in the map list's order
// (the digit keys pick from them).
std::vector<std::string> ReadyMapNames();

// The view's display mode for a map: by its name, then by its type
// (EDisplayMode); kDisplayNone for a type the view does not know.
int DisplayModeForMap(const std::string& name, int mapType);

// The status-bar panes of the view: mouse coordinates, mouse value, mouse
// mode; and the mode pane's text of a mouse mode (empty for the texture,
// RGBA and indexed brushes and unknown modes).
constexpr int kPaneMouseXY = 101, kPaneMouseValue = 102, kPaneMouseMode = 103;
const char* MouseModeStatusText(int mode);

// Mip steps: the first is 2 for RGB maps (2, 4, 8 ...), 4 for the others
// (4, 16, 64 ...); a buffer step samples the largest power of the first
// not above it (1: full resolution). The coarsest step doubles from the
// first until both sides are at most 1024.
int FirstMipStep(int mapType);
int MipLevelForStep(int step, int first);
int CoarsestMipStep(int width, int height, int first);
// The render job's block side over a buffer of w x h map pixels: a quarter
// of its longer side, at least 128; a mosaic whose tiles are smaller takes
// the tile side times the mip level, so that a block reads whole tiles of
// the sampled map.
int RenderBlockSide(int w, int h, int mosaicTileSize, int mipLevel);
// The render job's runner of mxMip_GenMipMaps (maps/MapHelpers.h): the
// blocks on the shared worker pool, each counted with the calculation
// context's progress as it ends; on the calculation thread only.
bool RunMipBlocks(int64_t count, const std::function<bool(int64_t)>& block);

// The status texts of the cursor at a client point: pane 101 (xy) and 102
// (value). While dragging from (x1, y1) the drag's extent instead.
void FormatStatusMouseMove(const CVornView& view, int x, int y, bool dragging, int x1, int y1, std::string& xy,
                           std::string& value);
// The value text of map pixel (x, y) of the shown map (pane 102).
std::string PixelValueText(const CVornView& view, int x, int y);
// The double click's editor on 8-bit and RGB maps, and 16-bit maps with
// index names (the pixel backed up first while automatic backup is on);
// false when the map has none or it was cancelled.
bool EditPixelValue(CVornView& view, int x, int y);
// The double click's message on map pixel (x, y), empty when none.
std::string PixelInfoText(const CVornView& view, int x, int y);

// A flood click on map pixel (x, y): the level and area limit handed to
// the project's manual flood; false (noticed) when refused.
bool FloodClick(const SFloodSettings& s, int x, int y);
// A delete click on map pixel (x, y) of the water map: asks, then deletes
// the body; false when nothing was deleted.
bool DeleteWaterBodyClick(int x, int y);

// The ready project maps for the tab strip, in the map list's order (busy
// ones too).
std::vector<STabSource> TabSources();

}  // namespace vorn
