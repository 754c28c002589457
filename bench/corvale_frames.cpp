// Frames of the mesh viewer (Corvale's renderer in its own window, under an
// X server: run with xvfb-run) for the meshes of a 257² and a 513²
// heightfield (131072 and 524288 triangles), with and without normals,
// against a plain reference renderer that draws the same arrays with one
// vertex-array call and nothing else, in alternating rounds of this run.
// Aim: the 131072-triangle mesh keeps the viewer's 20 ms timer (50 frames
// per second) and costs at most twice the reference. Each frame ends with
// glFinish, so the drawing is in the time.
#include <benchmark/benchmark.h>
#include <QApplication>

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "core/Var.h"
#include "extensions/ExtDLL.h"
#include "extensions/hostapi/HostApi.h"
#include "plugins/Corvale/Corvale.h"
#include "plugins/Corvale/ui/CorvaleDlg.h"
#include "plugins/api/ExtAPI.h"

// After Qt's OpenGL headers, which include it with their own extensions.
#include <GL/gl.h>
#include <GL/glu.h>

namespace {

using namespace vorn;
using namespace vorn::corvale;

constexpr int kRounds = 5;
constexpr int kFramesPerRound = 10;

struct SWorld : vorn::bench::SBenchWorld {
  CVar id;
  int argc = 1;
  char arg0[16] = "bench_corvale";
  char* argv[2] = {arg0, nullptr};
  std::unique_ptr<QApplication> qapp;

  SWorld() : SBenchWorld("corvale_bench", SFormatDriver{}, false) {
    RegisterExtDllVarType();
    // Corvale's code bound in-process, as the loader binds the plug-in.
    id.Create(VarID_ExtDLL, "Corvale");
    static_cast<CExtDLL*>(id.GetDataPtr())->SetPluginName("Corvale");
    g_ExtAPI.InitAPI([](QevHVar hID, const char* name) { return hID ? HostApiFind(name) : nullptr; }, &id);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    if (getenv("DISPLAY")) qapp = std::make_unique<QApplication>(argc, argv);
  }
};

SWorld& World() {
  static SWorld world;
  return world;
}

// A heightfield of side n as the decimator leaves it at full detail: one
// vertex per pixel, two triangles per cell, in pixel units centred.
struct SGrid {
  std::vector<float> xyz;
  std::vector<uint32_t> faces;
  explicit SGrid(int n) {
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        xyz.push_back(float(x) - n / 2.0f);
        xyz.push_back(float(y) - n / 2.0f);
        xyz.push_back(float(n) * 0.1f * std::sin(x * 0.05f) * std::cos(y * 0.04f));
      }
    for (int y = 0; y + 1 < n; ++y)
      for (int x = 0; x + 1 < n; ++x) {
        const uint32_t i = uint32_t(y * n + x);
        faces.insert(faces.end(), {i, i + 1, i + uint32_t(n) + 1, i, i + uint32_t(n) + 1, i + uint32_t(n)});
      }
  }
};

// Loads the grid into the viewer (closed), shows it as the heightfield
// command places its camera; the window, or null.
CCorvaleDlg* ShowGrid(const SGrid& grid, int n, bool normals) {
  CCorvaleApp& app = TheApp();
  if (app.ExistingDlg() && app.IsShown()) app.ExistingDlg()->Close();
  CqBuffer v, f;
  if (!g_ExtAPI.buffer_InitByType(v.GetHandle(), int32_t(grid.xyz.size() / 3), QEV_TYPE_VECTOR3F) ||
      !f.Init(int32_t(grid.faces.size() / 3), 12))
    return nullptr;
  std::memcpy(v.GetPtr(), grid.xyz.data(), grid.xyz.size() * 4);
  std::memcpy(f.GetPtr(), grid.faces.data(), grid.faces.size() * 4);
  CCorvaleRenderer& r = app.Renderer();
  if (!r.LoadMesh(v.GetHandle(), f.GetHandle(), nullptr)) return nullptr;
  if (normals && !r.CalcNormals()) return nullptr;
  const double l = n / 1.3;
  r.SetCameraPos(0, -l, l, 0, -50);
  r.m_nearClip = 1;
  r.m_farClip = 2.0f * float(n);
  ICorvaleWindow* dlg = app.GetDlg();
  if (!dlg || !dlg->OpenModeless()) return nullptr;
  return dynamic_cast<CCorvaleDlg*>(dlg);
}

// The viewer's frame.
void ViewerFrame(CCorvaleDlg& dlg) {
  dlg.GLWidget()->makeCurrent();
  TheApp().Renderer().glDrawScene();
  glFinish();
  dlg.GLWidget()->doneCurrent();
}

// The reference: clear, the same view, one vertex-array call.
void ReferenceFrame(CCorvaleDlg& dlg) {
  dlg.GLWidget()->makeCurrent();
  const CCorvaleRenderer& r = TheApp().Renderer();
  const SMeshArrays m = r.Mesh();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  SVec3 dir, up;
  CCorvaleRenderer::ViewBasis(r.m_azimuth, r.m_elevation, dir, up);
  gluLookAt(0, 0, 0, dir.x, dir.y, dir.z, up.x, up.y, up.z);
  glTranslated(-r.m_camX, -r.m_camY, -r.m_camZ);
  if (!m.normals) glDisable(GL_LIGHTING);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, m.vertices);
  if (m.normals) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, m.normals);
  }
  glColor3f(0, 1, 0);
  glDrawElements(GL_TRIANGLES, m.nFaces * 3, GL_UNSIGNED_INT, m.faces);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glFinish();
  dlg.GLWidget()->doneCurrent();
}

const int kSides[] = {257, 513};

void BM_Frame(benchmark::State& state) {
  if (!World().qapp) {
    state.SkipWithError("no X display: run under xvfb-run");
    return;
  }
  const int n = int(state.range(0));
  const bool normals = state.range(1) != 0, reference = state.range(2) != 0;
  const SGrid grid(n);
  CCorvaleDlg* dlg = ShowGrid(grid, n, normals);
  if (!dlg) {
    state.SkipWithError("the viewer did not open");
    return;
  }
  for (auto _ : state) reference ? ReferenceFrame(*dlg) : ViewerFrame(*dlg);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = double(grid.faces.size() / 3);
}

void AddRows() {
  for (int n : kSides)
    for (int normals : {0, 1})
      for (int reference : {0, 1})
        benchmark::RegisterBenchmark(reference ? "Reference/frame" : "Corvale/frame", BM_Frame)
            ->Args({n, normals, reference})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}

void PrintComparison() {
  if (!World().qapp) {
    std::printf("no X display: run under xvfb-run\n");
    return;
  }
  using vorn::bench::Median;
  using vorn::bench::Seconds;
  std::printf("Frames per second (median of %d alternating rounds of %d frames), window %s\n", kRounds,
              kFramesPerRound, "at its default size");
  for (int n : kSides) {
    const SGrid grid(n);
    for (bool normals : {false, true}) {
      CCorvaleDlg* dlg = ShowGrid(grid, n, normals);
      if (!dlg) {
        std::printf("%d²: the viewer did not open\n", n);
        continue;
      }
      std::vector<double> viewer, reference;
      for (int round = 0; round < kRounds; ++round) {
        viewer.push_back(Seconds([&] {
          for (int i = 0; i < kFramesPerRound; ++i) ViewerFrame(*dlg);
        }));
        reference.push_back(Seconds([&] {
          for (int i = 0; i < kFramesPerRound; ++i) ReferenceFrame(*dlg);
        }));
      }
      const double fpsV = kFramesPerRound / Median(viewer), fpsR = kFramesPerRound / Median(reference);
      const bool aimed = n == 257;
      std::printf("%3d² (%6zu triangles), %-15s Corvale %7.1f fps   reference %7.1f fps   %.2fx the reference%s\n",
                  n, grid.faces.size() / 3, normals ? "with normals" : "without normals", fpsV, fpsR, fpsR / fpsV,
                  aimed ? (fpsV >= 50 && fpsR / fpsV <= 2 ? "   aim met (>= 50 fps, <= 2x)"
                                                          : "   aim NOT met (>= 50 fps, <= 2x)")
                        : "");
    }
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  AddRows();
  // The viewer goes before the host it was bound to.
  return vorn::bench::RunWithComparison(argc, argv, PrintComparison, [] { TheApp().Shutdown(); });
}
