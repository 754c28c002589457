// The 3D view's terrain frames (Vistrel's scene) on Mesa's llvmpipe under
// Xvfb: a heightfield of side 4096, flat and as a mosaic of 512² tiles
// (with a texture of the same kind), at triangle budgets 32768 and 131072,
// textured and polygon, heights read through data pointers and through the
// host pixel by pixel. Beside each, the reference: the same triangle list
// drawn from one vertex array without tessellation. The mesh tessellation
// on its own as well. Aim: at 131072 triangles a whole frame (tessellation
// every tenth frame, texture upkeep, draw) costs at most twice the
// reference draw; the closing table compares them in alternating rounds of
// this run. VORN_BENCH_QUICK=1 runs side 1024 (CI). Run under
// `LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a`.
#include <GL/glu.h>
#include <GL/glx.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGlx.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorld.h"
#include "extensions/ExtDLL.h"
#include "extensions/hostapi/HostApi.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "plugins/Vistrel/scene/Landscape.h"
#include "plugins/Vistrel/scene/SceneGl.h"
#include "plugins/api/ExtAPI.h"

namespace {

using namespace vorn;
using namespace vorn::vistrel;
using vorn::bench::SGlx;

// Side of a mosaic tile, and also of the grey texture SReference binds. Both values Side() can
// return, 1024 and 4096, are whole multiples of it, which the tile count in SScene relies on.
constexpr int kTile = 512;
constexpr int kView = 512;
// Compare uses index 1 for its table, so the larger budget has to stay last.
constexpr int kBudgets[2] = {32768, 131072};

int Side() { return std::getenv("VORN_BENCH_QUICK") ? 1024 : 4096; }

// Reports success without reading or writing anything, so a mosaic's pixels exist only in memory.
bool NoTileFile(QevHVar, QevHTile, const char*, QevHVar) { return true; }
SFormatDriver NoTileFiles() {
  SFormatDriver none;
  none.LoadTileFile = &NoTileFile;
  none.SaveTileFile = &NoTileFile;
  return none;
}

// Host side of the benchmark. The variable type must be registered before id can be created with
// it, and the tile formats must exist before a scene passes them to InitMosaic.
struct SWorld : bench::SBenchWorld {
  CVar id;
  // Slot 0 is the heightfield's format and slot 1 the RGB texture's; slots 2 and 3 stay null.
  CVar* format[4] = {};
  SGlx glx;
  bool glOk = false;

  SWorld() : SBenchWorld("vistrel_bench", NoTileFiles(), false) {
    RegisterExtDllVarType();
    for (int type : {MAPTYPE_RGB}) {
      std::string name;
      GetMapTypeName(type, name);
      format[1] = AddTileFormat(name, "none");
    }
    format[0] = AddTileFormat("HF", "none");
    id.Create(VarID_ExtDLL, "Vistrel");
    static_cast<CExtDLL*>(id.GetDataPtr())->SetPluginName("Vistrel");
    // The plug-in API finds host functions by name through this callback, which refuses a null
    // handle. The address of id is handed over, so id must stay in place; it does, as a member of
    // the static world.
    g_ExtAPI.InitAPI([](QevHVar hID, const char* name) { return hID ? HostApiFind(name) : nullptr; }, &id);
    glOk = glx.Make(kView, kView, 24);
    if (!glOk) std::fprintf(stderr, "vistrel_scene: %s\n", glx.why.c_str());
  }
};

// Built on first use, so registering the benchmarks creates neither a context nor a map.
SWorld& World() {
  static SWorld world;
  return world;
}

// A pure function of the pixel, so the flat and the mosaic scene hold the same terrain. The terms
// bound it to 250 ± 268; at (0, 0) both sine products and the middle sine are 0, giving 250.
float Height(int x, int y) {
  return 250 + 200 * std::sin(x / 300.0f) * std::cos(y / 350.0f) + 60 * std::sin(x / 37.0f + y / 53.0f) +
         8 * std::sin(x * 0.9f) * std::cos(y * 1.3f);
}

// Counts triangles and draws nothing: the frame-variance loop settles
// without the renderer.
struct SCountingGl : CvGl {
  void Begin(GLenum) override {}
  void End() override {}
  void Colour(float, float, float, float) override {}
  void Normal(float, float, float) override {}
  void TexCoord(int, float, float) override {}
  void Vertex(float, float, float) override {}
};

// Keeps the vertices of one frame for the reference.
struct SRecordingGl : CvGl {
  // Parallel arrays with 3, 2 and 3 floats a vertex. They must grow together, because glDrawArrays
  // uses one index for all of them.
  std::vector<float> xyz, st, normals;
  // The current normal and texture coordinate, which stay in force until changed, as in OpenGL's
  // immediate mode. Vertex copies them into each vertex.
  float n[3] = {0, 0, 1}, s[2] = {0, 0};
  // Primitive boundaries are dropped and the list is replayed as GL_TRIANGLES, so it is right only
  // for a mesh sent as separate triangles; strips or fans would lose their grouping.
  void Begin(GLenum) override {}
  void End() override {}
  void Colour(float, float, float, float) override {}
  void Normal(float x, float y, float z) override { n[0] = x, n[1] = y, n[2] = z; }
  void TexCoord(int unit, float a, float b) override {
    // Draw binds a single texture, so coordinates for other units are left out.
    if (unit == 0) s[0] = a, s[1] = b;
  }
  // Appends and never clears: recording twice into one object would hold two frames and double the
  // reference's work.
  void Vertex(float x, float y, float z) override {
    xyz.insert(xyz.end(), {x, y, z});
    st.insert(st.end(), {s[0], s[1]});
    normals.insert(normals.end(), {n[0], n[1], n[2]});
  }
};

// The landscape is given the addresses of hf, tx and camera. They are declared before land, so
// they are destroyed after it.
struct SScene {
  CVar hf, tx;
  CvCamera camera;
  std::unique_ptr<CvLandscape> land;
  bool ok = false;
  int settledAt = 0;  // the budget the frame variance has settled at

  explicit SScene(bool mosaic) {
    // Calling World() inside the constructor completes the world before the static scene, so at
    // exit the scene is destroyed first.
    SWorld& w = World();
    const int side = Side();
    hf.Create(VarID_map, mosaic ? "HFm" : "HFf");
    tx.Create(VarID_map, mosaic ? "TXm" : "TXf");
    CMapWrap* h = hf.As<CMapWrap>();
    CMapWrap* t = tx.As<CMapWrap>();
    // Room for the whole mosaic plus two tiles: 8 * 8 + 2 = 66 at side 4096, 2 * 2 + 2 = 6 at side
    // 1024. The tile driver stores nothing, so tiles must not have to leave the cache.
    const int tiles = (side / kTile) * (side / kTile) + 2;
    const std::string dir = w.root + (mosaic ? "/m" : "/f");
    ok = mosaic ? h->InitMosaic(side, side, kTile, MAPTYPE_HF, "HFm", (dir + "/HF").c_str(), w.format[0], 1.0f, false,
                                false) &&
                      h->SetMosaicCacheSize(tiles) &&
                      t->InitMosaic(side, side, kTile, MAPTYPE_RGB, "TXm", (dir + "/TX").c_str(), w.format[1], 1.0f,
                                    false, false) &&
                      t->SetMosaicCacheSize(tiles)
                : h->InitMap(side, side, MAPTYPE_HF, 1.0f, false) && t->InitMap(side, side, MAPTYPE_RGB, 1.0f, false);
    for (int y = 0; ok && y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const float z = Height(x, y);
        // The last channel keeps the low eight bits of x ^ y: for x = 300, y = 5 that is 297,
        // stored as 41.
        const uint8_t c[3] = {uint8_t(z * 0.5f), uint8_t(120 + z * 0.2f), uint8_t(x ^ y)};
        h->SetPixel(x, y, &z);
        t->SetPixel(x, y, c);
      }
    if (!ok || !w.glOk) return;
    land = std::make_unique<CvLandscape>();
    land->farDistance = 2 * side;
    // At side 4096 the camera stands at (2048, -614.4, 1228.8), in front of the map's y = 0 edge,
    // and looks about 25 degrees downwards to the centre.
    camera.position = {side / 2.0, -0.15 * side, 0.3 * side};
    camera.LookAt(side / 2.0, side / 2.0, 0);
    ok = land->InitLandscape(&hf, nullptr, &tx, &camera, 0);
  }

  // Settles the frame variance at the budget, then records one frame.
  void Prepare(int budget, bool textured, bool direct) {
    // Set on every call, outside the settling block, so changing the read path at an unchanged
    // budget costs no new settling.
    land->Terrain().SetDirectReads(direct);
    if (settledAt != budget) {
      settledAt = budget;
      land->desiredTriangles = budget;
      SCountingGl counting;
      // The counting object is local, so the previous renderer must be back in place before this
      // block ends.
      CvGl* previous = SetSceneGl(&counting);
      land->SetRenderMode(CvLandscape::kPolygon);
      const int interval = land->retessellateInterval;
      // Tessellating on every frame gives the variance 60 steps; at every tenth frame the same
      // loop would give 6. The interval is restored afterwards so that measured frames carry only
      // their usual share.
      land->retessellateInterval = 1;
      for (int i = 0; i < 60; ++i) land->RenderObject();
      land->retessellateInterval = interval;
      SetSceneGl(previous);
    }
    // Settling leaves polygon mode behind, so the wanted mode is set last, on every call.
    land->SetRenderMode(textured ? CvLandscape::kTextured : CvLandscape::kPolygon);
  }

  // Sets its whole view each time because SReference::Draw shares the context. The two must keep
  // the same viewport, projection and camera, or their times no longer compare.
  void Frame() {
    glViewport(0, 0, kView, kView);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1, 1, 4.0 * Side());
    glMatrixMode(GL_MODELVIEW);
    camera.Apply();
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    land->RenderObject();
    // Waits until the frame is fully drawn; otherwise the timer would stop with work still queued.
    glFinish();
  }

  void Tessellate() {
    land->Terrain().RoamReset();
    land->Terrain().RoamTessellate();
  }
};

// The first call builds both scenes, whichever is asked for. Callers do this before their timed
// loop, and the statics keep settledAt from one benchmark to the next.
SScene& Scene(bool mosaic) {
  static SScene flat(false), tiled(true);
  return mosaic ? tiled : flat;
}

// The same triangles from one vertex array.
struct SReference {
  SRecordingGl mesh;
  GLuint texture = 0;

  // Needs a scene already prepared in the mode to be compared, since it captures whatever one
  // RenderObject call sends.
  void Record(SScene& scene) {
    CvGl* previous = SetSceneGl(&mesh);
    scene.land->RenderObject();
    SetSceneGl(previous);
    if (!texture) {
      // Uniform grey, as only the cost of texturing matters. A row is 512 * 3 = 1536 bytes, a
      // multiple of 4, so OpenGL's default unpack alignment fits.
      std::vector<uint8_t> pixels(size_t(kTile) * kTile * 3, 128);
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      gluBuild2DMipmaps(GL_TEXTURE_2D, 3, kTile, kTile, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    }
  }

  void Draw(SScene& scene, bool textured) {
    glViewport(0, 0, kView, kView);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1, 1, 4.0 * Side());
    glMatrixMode(GL_MODELVIEW);
    scene.camera.Apply();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Stride 0 means tightly packed, matching the recorder's layout. The pointer goes straight
    // into the vector, which must not change before glDrawArrays has read it.
    glVertexPointer(3, GL_FLOAT, 0, mesh.xyz.data());
    if (textured) {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, texture);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, 0, mesh.st.data());
      glColor4f(1, 1, 1, 1);
    } else {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
      glColor4f(0.6f, 1.0f, 0.3f, 1);
    }
    // The count is in vertices: 131072 triangles are 1179648 floats, hence 393216 vertices.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(mesh.xyz.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
    // Both optional arrays are switched off whichever was used; disabling one that is already off
    // does nothing.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glFinish();
  }
};

const char* Kind(bool mosaic) { return mosaic ? "mosaic" : "flat"; }
const char* ModeName(bool textured) { return textured ? "textured" : "polygon"; }

void RegisterAll() {
  for (bool mosaic : {false, true})
    for (int budget : kBudgets)
      for (bool textured : {true, false}) {
        for (bool direct : {true, false}) {
          const std::string name = std::string("frame/") + Kind(mosaic) + "/" + std::to_string(budget) + "/" +
                                   ModeName(textured) + (direct ? "/pointers" : "/host");
          benchmark::RegisterBenchmark(name.c_str(),
                                       [=](benchmark::State& state) {
                                         // The lambda captures by value because it runs after
                                         // these loops have ended. Scene and Prepare come before
                                         // the state loop, so building and settling are not timed.
                                         SScene& scene = Scene(mosaic);
                                         if (!scene.ok) return state.SkipWithError("no scene");
                                         scene.Prepare(budget, textured, direct);
                                         for (auto _ : state) scene.Frame();
                                         state.counters["fps"] = benchmark::Counter(double(state.iterations()),
                                                                                    benchmark::Counter::kIsRate);
                                         state.counters["triangles"] = scene.land->triangleCount;
                                       })
              ->Unit(benchmark::kMillisecond)
              ->UseRealTime();
        }
        const std::string name =
            std::string("reference/") + Kind(mosaic) + "/" + std::to_string(budget) + "/" + ModeName(textured);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [=](benchmark::State& state) {
                                       SScene& scene = Scene(mosaic);
                                       if (!scene.ok) return state.SkipWithError("no scene");
                                       // Direct reads are fixed here because Draw replays recorded
                                       // vertices and reads no heights.
                                       scene.Prepare(budget, textured, true);
                                       SReference ref;
                                       ref.Record(scene);
                                       for (auto _ : state) ref.Draw(scene, textured);
                                       state.counters["fps"] =
                                           benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
                                       // Nine floats make a triangle: three vertices of three
                                       // coordinates.
                                       state.counters["triangles"] = double(ref.mesh.xyz.size() / 9);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
  for (bool mosaic : {false, true})
    for (int budget : kBudgets)
      for (bool direct : {true, false}) {
        const std::string name =
            std::string("tessellate/") + Kind(mosaic) + "/" + std::to_string(budget) + (direct ? "/pointers" : "/host");
        benchmark::RegisterBenchmark(name.c_str(),
                                     [=](benchmark::State& state) {
                                       SScene& scene = Scene(mosaic);
                                       if (!scene.ok) return state.SkipWithError("no scene");
                                       scene.Prepare(budget, false, direct);
                                       // Times the mesh rebuild alone, with no drawing or
                                       // glFinish.
                                       for (auto _ : state) scene.Tessellate();
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
}

// Whole frames against the reference at the larger budget, alternating
// rounds of this run.
void Compare() {
  std::printf("\nWhole frame against the reference draw at %d triangles (aim: at most 2x)\n", kBudgets[1]);
  std::printf("%-8s %-9s %-9s %12s %12s %7s\n", "map", "mode", "heights", "frame ms", "reference ms", "ratio");
  // Ten frames a sample span one full tessellation interval, so each sample bears its share of
  // that cost.
  constexpr int kFrames = 10, kRounds = 3;
  for (bool mosaic : {false, true}) {
    SScene& scene = Scene(mosaic);
    if (!scene.ok) continue;
    for (bool textured : {true, false})
      for (bool direct : {true, false}) {
        scene.Prepare(kBudgets[1], textured, direct);
        // A fresh recorder for each combination, since Record appends to what it holds.
        SReference ref;
        ref.Record(scene);
        std::vector<double> frame, reference;
        for (int r = 0; r < kRounds; ++r) {
          frame.push_back(bench::Seconds([&] {
                            for (int i = 0; i < kFrames; ++i) scene.Frame();
                          }) /
                          kFrames);
          reference.push_back(bench::Seconds([&] {
                                for (int i = 0; i < kFrames; ++i) ref.Draw(scene, textured);
                              }) /
                              kFrames);
        }
        // Medians keep one disturbed round out of three from deciding the result. For example, 30
        // ms against 20 ms prints 1.50x, within the aim of 2x.
        const double f = bench::Median(frame) * 1e3, g = bench::Median(reference) * 1e3;
        std::printf("%-8s %-9s %-9s %12.2f %12.2f %6.2fx\n", Kind(mosaic), ModeName(textured),
                    direct ? "pointers" : "host", f, g, f / g);
      }
  }
  // glGetString needs a current context, and may still return null, hence the fallback.
  if (World().glOk) {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::printf("renderer: %s\n", renderer ? renderer : "?");
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  return vorn::bench::RunWithComparison(argc, argv, nullptr, &Compare);
}
