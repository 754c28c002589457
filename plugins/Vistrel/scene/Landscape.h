#pragma once
// CvLandscape: the project's ground in the 3D view. It owns the terrain
// (CvHeightfield) and the water surface (CvWaterMap), holds the heightfield,
// water and texture maps of the project (marked busy in the host while
// held), the camera used for level of detail, the render mode and the
// ROAM controls: the mesh is rebuilt every tenth frame and the split
// threshold (frame variance) steered towards the desired triangle count.
//
// CvWaterMap: a heightfield whose heights are the water levels of the
// water map, drawn translucent and without fog; dry pixels borrow a wet
// neighbour's level so shores meet the ground.
//
// Threads: the window's (UI) thread only.
#include <memory>
#include <string>

#include "plugins/Vistrel/scene/Heightfield.h"
#include "plugins/Vistrel/scene/TextureMap.h"

namespace vorn::vistrel {

class CvWaterMap : public CvHeightfield {
 public:
  CvWaterMap();

  bool DoRenderMethod() override;
  bool InitData(QevHVar map, CvLandscape* landscape) override;
  bool GetHeight(int x, int y, float* h) override;
  bool GetHeightInterp(double x, double y, float* h) override;
  int DrawTriangle(int lx, int ly, int rx, int ry, int ax, int ay) override;

  // Settings of the render window ("WaterMap" group).
  std::string textureFileName;
  float textureScale = 10;
  float textureAlpha = 0.5f;
};

class CvLandscape : public CvObject {
 public:
  // Render modes.
  enum { kTextured = 0, kPolygon = 1, kWireframe = 2 };
  // Flags of InitLandscape, applied in this order.
  enum { kFlagWireframe = 4, kFlagPolygon = 8, kFlagTextured = 16 };

  CvLandscape();
  ~CvLandscape() override;

  bool InitLandscape(QevHVar heightfield, QevHVar water, QevHVar texture, CvCamera* camera, int flags);
  bool FreeData();
  bool SetTerrainTexture(QevHVar texture);
  bool RefreshTexture();
  bool RefreshHeightfield();
  bool IsInitialised() const { return m_initialised; }
  int GetMapWidth() const { return m_terrain->GetMapWidth(); }
  int GetMapHeight() const { return m_terrain->GetMapHeight(); }
  int GetPatchesAcross() const { return m_terrain->GetPatchesAcross(); }
  int GetPatchesDown() const { return m_terrain->GetPatchesDown(); }
  float GetVerticalFactor() const { return verticalFactor; }
  int GetRenderMode() const { return renderMode; }
  void SetRenderMode(int mode) { renderMode = mode; }
  bool GetHeight(int x, int y, float* h) { return m_terrain->GetHeight(x, y, h); }
  bool GetHeightInterp(double x, double y, float* h) { return m_terrain->GetHeightInterp(x, y, h); }
  bool UpdateFrameVariance();
  bool DoRenderMethod() override;

  CvCamera* GetCamera() const { return m_camera; }
  CvHeightfield& Terrain() { return *m_terrain; }
  CvWaterMap& Water() { return *m_water; }
  // The terrain is tessellated again at the next frame.
  void ResetFrameCounter() { m_frameCounter = 0; }
  // The map the terrain texture comes from (null for none).
  QevHVar GetTextureMapVar() const { return m_textureMap; }

  // ROAM controls and settings ("Terrain.ROAM", "Terrain.FarDistance").
  bool waterEnabled = true;
  float frameVariance = 1.0f;
  float previousFrameVariance = -1;
  int desiredTriangles = 32768;
  int triangleCount = 0;
  int patchSize = 64;
  bool optimiseForView = true;
  float minFrameVariance = 0.01f;
  float horizontalScale = 1.0f;
  float verticalFactor = 1.0f;
  int renderMode = kPolygon;
  int retessellateInterval = 10;
  int farDistance = 1024;

 private:
  bool LoadTerrainTexture(QevHVar texture);
  void ReleaseBusy(QevHVar& map);

  CvCamera* m_camera = nullptr;
  QevHVar m_heightfieldMap = nullptr, m_waterMap = nullptr, m_textureMap = nullptr;
  bool m_busy = true;
  int m_frameCounter = 0;
  std::unique_ptr<CvHeightfield> m_terrain;
  std::unique_ptr<CvWaterMap> m_water;
  bool m_initialised = false;
};

}  // namespace vorn::vistrel
