#pragma once
// The terrain surface of the 3D view: CvHeightfield reads altitudes from the
// project's heightfield map through the client library, keeps the tiles of
// a mosaic locked while it reads them, and draws a continuous level-of-
// detail mesh built by ROAM on a grid of square patches (CvRoamPatch).
//
// Storage: triangle nodes live in one pool per surface, linked by 32-bit
// indices (index 0 is "none"), 2,097,152 nodes by default: 40 MB, where
// pointers would cost twice that. The pool is reserved at the first
// RoamInit and never grows; tessellation allocates nothing, and RoamReset
// releases every node at once. A diamond split takes its four nodes or
// none, so an exhausted pool leaves a coarser mesh with whole links.
//
// Heights: a flat map is read through its data pointer, a mosaic tile
// through its data pointer while this surface holds its lock; otherwise
// pixel by pixel through the host. Tile locks are held while a tile is read
// in consecutive frames and released one frame after the last read.
//
// Threads: the window's (UI) thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/Vistrel/scene/SceneObject.h"
#include "plugins/api/QevApi.h"

namespace vorn::vistrel {

class CvHeightfield;
class CvLandscape;
class CvTextureMap;

// One binary-triangle-tree node; 0 is "no node".
// Plain (trivially constructible), so that reserving the pool touches no
// memory.
struct RoamTriNode {
  uint32_t leftChild, rightChild;
  uint32_t base, left, right;
};

class CvRoamPatch : public CvObject {
 public:
  bool Init(int originX, int originY, int size, CvHeightfield* heightfield);
  bool Reset();
  bool ComputeVariance();
  bool UpdateVisibility(float cone, float nearRadius, float farDistance);
  bool Tesselate();
  bool DoRenderMethod() override;
  virtual bool RenderFullDetail();

  bool IsVisible() const { return m_visible; }
  bool IsDirty() const { return m_dirty; }
  void MarkDirty();
  int Size() const { return m_size; }
  double CameraDistance() const { return m_cameraDistance; }
  uint32_t BaseLeft() const { return m_baseLeft; }
  uint32_t BaseRight() const { return m_baseRight; }

 private:
  friend class CvHeightfield;
  float ComputeNodeVariance(int lx, int ly, float lz, int rx, int ry, float rz, int ax, int ay, float az, int node);
  void TessellateNode(uint32_t node, int lx, int ly, int rx, int ry, int ax, int ay, int index);
  void RenderNode(uint32_t node, int lx, int ly, int rx, int ry, int ax, int ay);

  float m_leftVariance[512] = {};
  float m_rightVariance[512] = {};
  float* m_current = m_leftVariance;
  bool m_dirty = true;
  bool m_visible = false;
  bool m_heightsCached = false;
  uint32_t m_baseLeft = 0, m_baseRight = 0;  // nodes reserved in the pool
  CvHeightfield* m_heightfield = nullptr;
  CvLandscape* m_landscape = nullptr;
  int m_x = 0, m_y = 0, m_size = 0;
  int m_cx = 0, m_cy = 0;
  float m_centreHeight = 0, m_h00 = 0, m_h10 = 0, m_h01 = 0, m_h11 = 0;
  double m_distanceScale = 0;
  double m_cameraDistance = 1.0;
};

class CvHeightfield : public CvObject {
 public:
  static constexpr uint32_t kDefaultPoolSize = 0x200000;

  CvHeightfield();
  ~CvHeightfield() override;

  bool DoRenderMethod() override;
  virtual bool InitData(QevHVar map, CvLandscape* landscape);
  virtual bool FreeData();
  virtual bool GetHeight(int x, int y, float* h);
  virtual bool GetHeightInterp(double x, double y, float* h);
  virtual bool PatchRender(int column, int row);
  virtual bool PatchRenderBegin(int originX, int originY, CvRoamPatch* patch);
  virtual bool PatchRenderEnd();
  virtual int DrawTriangle(int lx, int ly, int rx, int ry, int ax, int ay);

  // ---- ROAM ----
  bool RoamInit();
  bool RoamAllocatePatches();
  bool RoamFreePatches();
  bool RoamReset();
  bool RoamTessellate();
  bool RoamMarkDirty();
  int GetPatchCount() const { return static_cast<int>(m_patches.size()); }
  CvRoamPatch* GetPatch(int index) const;
  CvRoamPatch* GetPatch(int column, int row) const;
  int GetPatchesAcross() const { return m_patchesAcross; }
  int GetPatchesDown() const { return m_patchesDown; }
  // The next pool node, or 0 when the pool is spent.
  uint32_t AllocateNode();
  // Pool nodes in use since the last reset.
  uint32_t UsedNodes() const { return m_nextNode; }
  RoamTriNode& Node(uint32_t index) { return m_nodes[index]; }
  const RoamTriNode& Node(uint32_t index) const { return m_nodes[index]; }
  // Nodes per surface; takes effect at the next RoamInit.
  void SetPoolSize(uint32_t nodes) { m_poolSize = nodes; }

  // ---- map and tiles ----
  int GetMapWidth() const { return m_width; }
  int GetMapHeight() const { return m_height; }
  bool IsInitialised() const { return m_initialised; }
  QevHVar GetMap() const { return m_map; }
  CvLandscape* GetLandscape() const { return m_landscape; }
  bool SetTileLock(int x, int y);
  bool FreeTileLocks(bool keepUsed);
  bool InitTileLocks();
  CvTextureMap& TextureMap() { return *m_textureMap; }
  CvTextureMap& DetailMap() { return *m_detailMap; }
  float ElevColourScale() const { return m_elevColourScale; }
  float ElevRange() const { return m_elevRange; }
  // Heights through data pointers (the default) or pixel by pixel through
  // the host; the benchmark measures both.
  void SetDirectReads(bool on) { m_directReads = on; }

  // Settings of the render window (its "Terrain" group).
  float defaultColour[3] = {0.6f, 1.0f, 0.3f};
  std::string detailMapFileName;
  float detailTextureScale = 64;
  bool detailMapShown = true;
  bool useRuntimeLight = false;
  std::string elevColourFileName;
  float elevRange = 1000;
  bool autoElevRange = false;
  bool elevColourEnabled = true;

 protected:
  // Emits one vertex's per-mode attributes and position (terrain colouring).
  void EmitTerrainVertex(int mode, int x, int y, float h);
  // The clamped pixel's tile locked and read: the raw pixel bytes.
  bool ReadPixel(int x, int y, void* dest);
  bool ClearTextures();
  void ClampToMap(int& x, int& y) const {
    x = x < 0 ? 0 : (x >= m_width ? m_width - 1 : x);
    y = y < 0 ? 0 : (y >= m_height ? m_height - 1 : y);
  }
  // The effective mode of DrawTriangle: textured without texture is polygon.
  int EffectiveMode() const;

  QevHVar m_map = nullptr;
  CvLandscape* m_landscape = nullptr;
  std::unique_ptr<CvTextureMap> m_textureMap;
  std::unique_ptr<CvTextureMap> m_detailMap;
  float m_elevRange = 1000;
  float m_elevColourScale = 0;
  GLuint m_elevTexture = 0;
  bool m_initialised = false;
  int m_width = 0, m_height = 0;
  int m_pixelSize = 4;
  // Flat maps: the pixels, or null when the host gives no pointer.
  const uint8_t* m_flatData = nullptr;
  int m_tilesAcross = 0, m_tilesDown = 0, m_tileSize = 0;
  std::vector<uint8_t> m_tileUsed, m_tileLocked;
  std::vector<QevHTile> m_tileHandle;
  std::vector<const uint8_t*> m_tileData;
  GLuint m_patchTexture = 0;
  float m_texOffsetS = 0, m_texOffsetT = 0, m_texScaleS = 1, m_texScaleT = 1;
  int m_patchX = 0, m_patchY = 0;
  float m_detailScaleS = 1, m_detailScaleT = 1;
  bool m_detailBound = false;
  bool m_directReads = true;

 private:
  friend class CvRoamPatch;
  bool SplitAvailable(uint32_t need) const { return m_nextNode + need <= m_poolLimit; }
  void SplitNode(uint32_t node);

  uint32_t m_poolSize = kDefaultPoolSize;
  // [0] none, [1 .. 2 x patches] the patches' base nodes, then the pool.
  std::unique_ptr<RoamTriNode[]> m_nodes;
  uint32_t m_nodeCapacity = 0;
  uint32_t m_poolStart = 0;
  uint32_t m_poolLimit = 0;  // pool nodes behind m_poolStart in the array
  uint32_t m_nextNode = 0;   // pool nodes handed out
  std::vector<std::unique_ptr<CvRoamPatch>> m_patches;
  int m_patchesAcross = 0, m_patchesDown = 0;
};

}  // namespace vorn::vistrel
