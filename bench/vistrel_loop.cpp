// The 3D window's loop (Vistrel's CVistrelWnd: timer tick, pause protocol,
// frame, HUD, sky box, statistics) on Mesa's llvmpipe under Xvfb, over a
// project of side 4096 (heightfield and texture map) at the landscape's
// default triangle budget, with the HUD and the sky box on and off. Beside
// it, the bare scene frame as the scene's own benchmark draws it (clear,
// camera, landscape, finish) over the same landscape in the same context.
// Aim: the loop's own work adds at most 10 % to the scene frame; the closing
// table compares them in alternating rounds of this run.
//
// The window's widgets only deliver the timer's ticks and the paints; here a
// GLX pbuffer stands in for them, each tick's paint drawn at once. The HUD's
// glyphs are the window's own (Qt's rasteriser, offscreen platform). The
// sky faces and the other resource images come from a stand-in image format
// (256 x 256 gradients), so no image plug-in is needed. VORN_BENCH_QUICK=1
// runs side 1024. Run under `LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a`.
// Qt's headers before X11's, whose macros (Bool, Status, None) they refuse.
#include <QGuiApplication>

#include "plugins/Vistrel/ui/VistrelWindow.h"

#include <GL/glu.h>
#include <GL/glx.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGlx.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "core/VarList.h"
#include "extensions/ExtDLL.h"
#include "extensions/hostapi/HostApi.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "plugins/Vistrel/VistrelWnd.h"
#include "plugins/Vistrel/scene/Landscape.h"
#include "plugins/api/ExtAPI.h"

namespace {

using namespace vorn;
using namespace vorn::vistrel;
using vorn::bench::SGlx;

constexpr int kViewW = 640, kViewH = 480;

int Side() { return std::getenv("VORN_BENCH_QUICK") ? 1024 : 4096; }

bool NoTileFile(QevHVar, QevHTile, const char*, QevHVar) { return true; }

// Every image "loads" as a 256 x 256 gradient.
bool GradientImage(QevHVar hMap, const char*, int32_t, QevHVar, QevHVar) {
  CMapWrap* map = static_cast<CVar*>(hMap)->As<CMapWrap>();
  if (!map || !map->InitMap(256, 256, MAPTYPE_RGB, 1.0f, false)) return false;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint8_t c[3] = {uint8_t(100 + x / 4), uint8_t(140 + y / 4), 230};
      map->SetPixel(x, y, c);
    }
  return true;
}

SFormatDriver Images() {
  SFormatDriver d;
  d.LoadMapFile = &GradientImage;
  d.LoadTileFile = &NoTileFile;
  d.SaveTileFile = &NoTileFile;
  return d;
}

// The widgets' part: the context, the size, and a paint drawn at once.
class CPbufferSurface : public IVistrelSurface {
 public:
  CPbufferSurface(CVistrelWnd& wnd, SGlx& glx) : m_wnd(wnd), m_glx(glx), m_font(MakeVistrelHudFont()) {}
  bool Show(bool, int, int, bool, bool) override { return true; }
  void Hide() override {}
  bool MakeCurrent() override { return m_glx.Current(); }
  void DoneCurrent() override {}
  void SetTitle(const char*) override {}
  void SetPauseChecked(bool) override {}
  int ViewWidth() const override { return kViewW; }
  int ViewHeight() const override { return kViewH; }
  void OuterSize(int* w, int* h) const override { *w = kViewW, *h = kViewH; }
  void StartTimer(int) override {}
  void StopTimer() override {}
  void RequestPaint() override {
    if (m_wnd.DrawScene()) ++paints;
    glFinish();
  }
  void Post(std::function<void()>) override {}
  bool ReadPixels(int, int, uint8_t*) override { return false; }
  void SetClipboardImage(int, int, const uint8_t*) override {}
  void TakeFocus() override {}
  void* Handle() override { return this; }
  CvHudFont* HudFont() override { return m_font.get(); }
  std::string GlString(unsigned name) override {
    const char* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
  }
  long paints = 0;

 private:
  CVistrelWnd& m_wnd;
  SGlx& m_glx;
  std::unique_ptr<CvHudFont> m_font;
};

float Height(int x, int y) {
  return 250 + 200 * std::sin(x / 300.0f) * std::cos(y / 350.0f) + 60 * std::sin(x / 37.0f + y / 53.0f) +
         8 * std::sin(x * 0.9f) * std::cos(y * 1.3f);
}

struct SWorld : bench::SBenchWorld {
  CVar id, hf, tx;
  SGlx glx;
  std::unique_ptr<CVistrelWnd> wnd;
  CPbufferSurface* surface = nullptr;
  bool ok = false;
  std::string why;

  SWorld() : SBenchWorld("vistrel_loop", Images(), false) {
    RegisterExtDllVarType();
    std::string rgb;
    GetMapTypeName(MAPTYPE_RGB, rgb);
    AddTileFormat(rgb, "jpg");
    AddTileFormat(rgb, "png");
    id.Create(VarID_ExtDLL, "Vistrel");
    static_cast<CExtDLL*>(id.GetDataPtr())->SetPluginName("Vistrel");
    g_ExtAPI.InitAPI([](QevHVar hID, const char* name) { return hID ? HostApiFind(name) : nullptr; }, &id);
    if (!glx.Make(kViewW, kViewH, 16)) {
      why = glx.why;
      return;
    }
    const int side = Side();
    hf.Create(VarID_map, "HF");
    tx.Create(VarID_map, "TX");
    CMapWrap* h = hf.As<CMapWrap>();
    CMapWrap* t = tx.As<CMapWrap>();
    if (!h->InitMap(side, side, MAPTYPE_HF, 1.0f, false) || !t->InitMap(side, side, MAPTYPE_RGB, 1.0f, false)) {
      why = "cannot make the maps";
      return;
    }
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const float z = Height(x, y);
        const uint8_t c[3] = {uint8_t(z * 0.5f), uint8_t(120 + z * 0.2f), uint8_t(x ^ y)};
        h->SetPixel(x, y, &z);
        t->SetPixel(x, y, c);
      }
    // The resource images, present for the settings to name.
    const std::string image = root + "/image.jpg";
    std::ofstream(image) << "stand-in";
    wnd = std::make_unique<CVistrelWnd>();
    SetVistrelSurfaceFactory([this](CVistrelWnd& w) -> std::unique_ptr<IVistrelSurface> {
      auto s = std::make_unique<CPbufferSurface>(w, glx);
      surface = s.get();
      return s;
    });
    wnd->BuildSettings();
    SVistrelSettings& s = wnd->Settings();
    s.startMaximised = false;
    s.skyboxShown = true;
    s.elevLutFile = s.detailFile = s.waterTexture = image;
    for (std::string& face : s.skyboxFaces) face = image;
    // The list takes these values, so the show's build keeps them.
    static_cast<CVar*>(wnd->SettingsList().Handle())->As<CVarList>()->DeleteAll();
    wnd->SetMaps(&hf, nullptr, &tx);
    if (!wnd->ShowWnd(0) || !surface) {
      why = "the window did not show";
      return;
    }
    // The frame variance settles on the budget over the first frames.
    SetParts(true, true);
    for (int i = 0; i < 60; ++i) wnd->OnTimer();
    ok = surface->paints > 0 && !wnd->IsPaused();
    if (!ok) why = "the loop drew no frame";
  }
  ~SWorld() {
    if (wnd && wnd->IsShown()) wnd->HideWnd();
    wnd.reset();
    SetVistrelSurfaceFactory(nullptr);
  }

  void SetParts(bool hud, bool sky) {
    wnd->Hud().visible = hud;
    wnd->Skybox().visible = sky;
  }

  // One tick of the window's loop: the timer's work and the paint's frame.
  void Tick() { wnd->OnTimer(); }

  // The scene's own frame: clear, camera, landscape, finish; lit, the
  // window's light at the camera as its frames have it.
  void BareFrame(bool lit) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    wnd->Camera().Apply();
    if (lit) {
      glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
      glEnable(GL_LIGHTING);
      glEnable(GL_LIGHT0);
      glShadeModel(GL_SMOOTH);
      const Vec3d& p = wnd->Camera().position;
      const float pos[4] = {float(p.x), float(p.y), float(p.z + 10), 1}, white[4] = {1, 1, 1, 1};
      glLightfv(GL_LIGHT0, GL_POSITION, pos);
      glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    }
    wnd->Landscape()->RenderObject();
    if (lit) glPopAttrib();
    glFinish();
  }
};

SWorld& World() {
  static SWorld world;
  return world;
}

struct SCase {
  const char* name;
  bool loop, hud, sky, lit;
};
constexpr SCase kCases[] = {{"scene (bare frame)", false, false, false, false},
                            {"scene, lit as the window", false, false, false, true},
                            {"loop, HUD and sky box off", true, false, false, true},
                            {"loop, HUD on", true, true, false, true},
                            {"loop, sky box on", true, false, true, true},
                            {"loop, HUD and sky box on", true, true, true, true}};

void Run(SWorld& w, const SCase& c) {
  w.SetParts(c.hud, c.sky);
  if (c.loop)
    w.Tick();
  else
    w.BareFrame(c.lit);
}

void RegisterAll() {
  for (const SCase& c : kCases)
    benchmark::RegisterBenchmark((std::string("frame/") + c.name).c_str(),
                                 [c](benchmark::State& state) {
                                   SWorld& w = World();
                                   if (!w.ok) return state.SkipWithError(w.why.c_str());
                                   const long before = w.surface->paints;
                                   for (auto _ : state) Run(w, c);
                                   if (c.loop && w.surface->paints - before < long(state.iterations()))
                                     state.SkipWithError("the loop skipped frames (paused)");
                                   state.counters["fps"] =
                                       benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
                                   state.counters["triangles"] = w.wnd->Landscape()->triangleCount;
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// The cases against the bare scene frame, in alternating rounds: wall time,
// and the process's processor time (llvmpipe's threads included), which a
// busy machine disturbs less.
void Compare() {
  SWorld& w = World();
  if (!w.ok) {
    std::printf("vistrel_loop: %s\n", w.why.c_str());
    return;
  }
  constexpr int kFrames = 10, kRounds = 9;
  const size_t n = std::size(kCases);
  std::vector<std::vector<double>> wall(n), cpu(n);
  for (int r = 0; r < kRounds; ++r)
    for (size_t i = 0; i < n; ++i) {
      double seconds = 0;
      cpu[i].push_back(bench::CpuSeconds(
                           [&] {
                             seconds = bench::Seconds([&] {
                               for (int f = 0; f < kFrames; ++f) Run(w, kCases[i]);
                             });
                           },
                           CLOCK_PROCESS_CPUTIME_ID) /
                       kFrames);
      wall[i].push_back(seconds / kFrames);
    }
  std::printf("\nThe window's loop against the bare scene frame, side %d, %d triangles, %d x %d (aim: at most +10 %%)\n",
              Side(), w.wnd->Landscape()->triangleCount, kViewW, kViewH);
  std::printf("(vs scene: against the lit scene frame, whose light the window's frames have too)\n");
  std::printf("%-28s %9s %8s %9s %9s %9s\n", "frame", "wall ms", "fps", "vs scene", "cpu ms", "vs scene");
  const double sceneWall = bench::Median(wall[1]), sceneCpu = bench::Median(cpu[1]);
  for (size_t i = 0; i < n; ++i) {
    const double t = bench::Median(wall[i]), c = bench::Median(cpu[i]);
    std::printf("%-28s %9.2f %8.1f %+8.1f%% %9.2f %+8.1f%%\n", kCases[i].name, t * 1e3, 1.0 / t,
                (t / sceneWall - 1) * 100, c * 1e3, (c / sceneCpu - 1) * 100);
  }
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::printf("renderer: %s\n", renderer ? renderer : "?");
}

}  // namespace

int main(int argc, char** argv) {
  // The HUD's glyphs are rasterised by Qt, without a window.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  RegisterAll();
  return vorn::bench::RunWithComparison(argc, argv, nullptr, &Compare);
}
