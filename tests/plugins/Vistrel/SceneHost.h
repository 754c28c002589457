#pragma once
// The scene's tests: the client library's fake host with maps that hold
// pixels (flat or as mosaic tiles, with lock counts), buffers with item
// types, and a recording CvGl that keeps the triangles the surfaces emit
// and hands out texture names without a context.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugins/Vistrel/scene/SceneGl.h"
#include "plugins/api/ExtAPI.h"
#include "tests/plugins/api/FakeHost.h"

namespace vorn::test {

struct SceneTile;

struct SceneMap {
  int type = 0, pixelSize = 0;
  std::vector<uint8_t> pixels;  // row by row
  bool mosaic = false;
  int tileSize = 0, tilesX = 0, tilesY = 0;
  std::vector<std::unique_ptr<SceneTile>> tiles;
  bool busy = false;
  bool stored = true;
  std::vector<uint8_t> zeroTile;
  bool hasMinMax = false;
  float minAlt = 0, maxAlt = 0;
  int mipStep = 0, mipMax = 0;
  std::map<int, FakeVar*> mipLevels;
};

struct SceneTile {
  SceneMap* map = nullptr;
  int x = 0, y = 0;
  int locks = 0;
  std::vector<uint8_t> data;  // tileSize x tileSize
};

// The host: every map and tile entry the scene calls, counted.
class CSceneHost {
 public:
  explicit CSceneHost(CFakeHost& host);
  ~CSceneHost();

  static QevProc Lookup(QevHVar hID, const char* name);

  // A temporary map of the type with every pixel zero.
  FakeVar* AddMap(int type, int width, int height, float scale = 1.0f, bool storePixels = true);
  // The same, split into tiles of size T (the last ones may reach past).
  // storePixels false: every pixel reads zero and nothing is allocated (for
  // large textures whose content does not matter).
  FakeVar* AddMosaic(int type, int width, int height, int tileSize, float scale = 1.0f, bool storePixels = true);
  SceneMap& Map(FakeVar* map) { return *m_maps.at(map); }
  void SetPixel(FakeVar* map, int x, int y, const void* pixel);
  void SetHeight(FakeVar* map, int x, int y, float h) { SetPixel(map, x, y, &h); }
  // Host map and tile calls made so far.
  int mapCalls = 0;
  int lockCalls = 0, unlockCalls = 0;
  int LockedTiles() const;
  std::vector<std::pair<int, int>> LockedTileCoords() const;
  // A buffer of items of the type, filled from bytes.
  FakeVar* AddBuffer(int32_t itemType, int32_t itemSize, const void* items, int32_t count);

  static CSceneHost& Current();
  std::map<FakeVar*, std::unique_ptr<SceneMap>> m_maps;
  std::map<FakeVar*, int32_t> m_itemTypes;
  CFakeHost& m_host;

 private:
  std::map<std::string, QevProc> m_entries;
  void Install();
};

// One vertex as it left a surface.
struct SRecordedVertex {
  float x, y, z;
  float r, g, b, a;
  float s, t;
  float nx, ny, nz;
  bool hasNormal, hasTex;
};

class CRecordingGl : public vistrel::CvGl {
 public:
  void PushAttrib(GLbitfield) override { ++attribDepth; }
  void PopAttrib() override { --attribDepth; }
  void PushMatrix() override { ++matrixDepth; }
  void PopMatrix() override { --matrixDepth; }
  void LoadIdentity() override {}
  void Translate(double, double, double) override {}
  void MultMatrix(const double*) override {}
  void Scale(double, double, double) override {}
  void LookAt(double, double, double, double, double, double, double, double, double) override {}
  void SetEnabled(GLenum, bool) override {}
  void BlendFunc(GLenum, GLenum) override {}
  void DepthMask(bool) override {}
  void ShadeSmooth() override {}
  void FrontMaterial(GLenum, const float*) override {}
  void Begin(GLenum mode) override {
    m_mode = mode;
    ++begins;
  }
  void End() override {}
  void Colour(float r, float g, float b, float a) override { m_c = {r, g, b, a}; }
  void Normal(float x, float y, float z) override {
    m_n = {x, y, z};
    m_hasNormal = true;
  }
  void TexCoord(int unit, float s, float t) override {
    if (unit == 0) m_st = {s, t}, m_hasTex = true;
  }
  void Vertex(float x, float y, float z) override {
    vertices.push_back(
        {x, y, z, m_c[0], m_c[1], m_c[2], m_c[3], m_st[0], m_st[1], m_n[0], m_n[1], m_n[2], m_hasNormal, m_hasTex});
    modes.push_back(m_mode);
    m_hasNormal = m_hasTex = false;
  }
  bool HasMultitexture() override { return false; }
  void ActiveTexture(int) override {}
  void TexCombine(GLenum) override {}
  GLuint GenTexture() override {
    textures.insert({++m_next, 0});
    return m_next;
  }
  bool IsTexture(GLuint name) override { return textures.count(name) != 0; }
  void DeleteTexture(GLuint name) override { textures.erase(name); }
  void BindTexture(GLuint name) override { bound = name; }
  void TexParameter(GLenum, GLint) override {}
  void TexImage(int, int w, int h, GLenum, GLenum, const void*, bool) override {
    ++uploads;
    if (textures.count(bound)) textures[bound] = w * h;
  }
  void TexSubImage(int x, int y, int w, int h, GLenum format, GLenum type, const void* pixels) override {
    ++subUploads;
    const size_t size = size_t(format == GL_RGBA ? 4 : format == GL_LUMINANCE ? 1 : 3) * (type == GL_FLOAT ? 4 : 1);
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    subImages.push_back({bound, x, y, w, h, std::vector<uint8_t>(bytes, bytes + size_t(w) * h * size)});
  }
  GLuint GenList() override { return ++m_next; }
  void NewListCompileExecute(GLuint) override {}
  void EndList() override {}
  void CallList(GLuint) override { ++listCalls; }
  void DeleteList(GLuint) override {}
  bool CheckErrors(const char*) override { return true; }
  void SetFogEnabled(bool on) override { fog = on, ++fogChanges; }
  bool FogEnabled() override { return fog; }

  // Triangles of the recorded vertices (GL_TRIANGLES only).
  size_t TriangleCount() const;
  void Clear() { vertices.clear(), modes.clear(); }

  std::vector<SRecordedVertex> vertices;
  std::vector<GLenum> modes;
  std::map<GLuint, int> textures;  // name -> texels of level 0
  // Each replaced rectangle of level 0: the bound texture, x, y, w, h and
  // the pixels handed over.
  struct SSubImage {
    GLuint texture;
    int x, y, w, h;
    std::vector<uint8_t> pixels;
  };
  std::vector<SSubImage> subImages;
  GLuint bound = 0;
  int uploads = 0, subUploads = 0, begins = 0, listCalls = 0;
  int attribDepth = 0, matrixDepth = 0;
  bool fog = false;
  int fogChanges = 0;

 private:
  GLenum m_mode = 0;
  std::array<float, 4> m_c{1, 1, 1, 1};
  std::array<float, 2> m_st{0, 0};
  std::array<float, 3> m_n{0, 0, 0};
  bool m_hasNormal = false, m_hasTex = false;
  GLuint m_next = 0;
};

// A fake host with scene maps bound to g_ExtAPI, and the recording CvGl
// installed, for one test.
class SceneTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Reports that contain the text.
  int Reported(const std::string& text) const;

  CFakeHost host;
  std::unique_ptr<CSceneHost> scene;
  CRecordingGl gl;
  vistrel::CvGl* m_previousGl = nullptr;
};

}  // namespace vorn::test
