#pragma once
// CvTextureMap: a host raster map as OpenGL textures. A map up to 2048
// pixels square becomes one texture; a larger or mosaic map one texture per
// tile, uploaded when a patch first needs it (at most 5 uploads a frame)
// and evicted under a video-memory budget; the host's mip-level maps become
// child texture maps chosen by distance.
//
// Tiles map with their own size T: a patch at texture pixel u of a tile
// starts at (u mod T) / T. Tiles that carry a one-pixel border from their
// neighbours (stitched) are T + 2 wide and map inside the border.
//
// Video memory is estimated, never queried: 3 bytes per texel, times 1.34
// when mipmapped. Threads: the window's (UI) thread only.
#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/api/CqVar.h"

namespace vorn::vistrel {

class CvHeightfield;

// One tile's record, an item of the host tile table.
#pragma pack(push, 1)
struct STileRecord {
  uint32_t texture;  // GL name, 0 for none
  uint8_t loaded;
  uint8_t used;
  uint8_t spare[2];
  uint32_t vram;  // bytes
};
#pragma pack(pop)
static_assert(sizeof(STileRecord) == 12, "the tile record is 12 bytes");

class CvTextureMap {
 public:
  explicit CvTextureMap(CvHeightfield* owner = nullptr) : m_owner(owner) {}
  ~CvTextureMap();
  CvTextureMap(const CvTextureMap&) = delete;
  CvTextureMap& operator=(const CvTextureMap&) = delete;

  bool LoadFromQMAP(QevHVar map, GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT, bool buildMipmaps,
                    float scale);
  bool LoadTiled(QevHVar map, GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT, bool buildMipmaps,
                 float scale);
  bool LoadFromFile(const char* path, GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT, bool buildMipmaps,
                    float scale);
  bool InitMipmaps();
  CvTextureMap* GetMipLevel(int level);
  bool LoadTile(int index, STileRecord* out, bool force);
  bool LoadTile(int column, int row, STileRecord* out, bool force);
  void FreeTile(int index);
  bool GetPatchTexture(int x, int y, GLuint* name, float* offsetS, float* offsetT, float* scaleS, float* scaleT,
                       bool report);
  bool GetPatchTexture(int x, int y, GLuint* name, float* offsetS, float* offsetT, float* scaleS, float* scaleT,
                       double distance);
  bool RefreshArea(int x0, int y0, int x1, int y1);
  bool RefreshAll();
  bool BeginFrame();
  bool EndFrame();
  void Free();
  bool HasTexture() const { return m_width != 0; }
  bool GetTexture(GLuint* name) const;
  void GetTextureScale(float* s, float* t) const {
    *s = m_scaleS;
    *t = m_scaleT;
  }
  int GetUsedVram() const;
  int GetMipLevelCount() const { return static_cast<int>(m_mips.size()); }

  bool IsTiled() const { return m_tiled; }
  int TilesAcross() const { return m_tilesAcross; }
  int TilesDown() const { return m_tilesDown; }
  int TileSize() const { return m_tileSize; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int LodBias() const { return m_lodBias; }
  void SetLodBias(int bias) { m_lodBias = bias; }

  // Settings of the render window ("Terrain.Texture" group).
  bool stitchTileBorders = false;
  int lodDistance = 2048;
  bool lodEnabled = true;
  bool lodAutoBias = true;
  int totalVram = 104857600;
  int maxUsedVram = 83886080;
  int minUsedVram = 39845888;
  int maxUploadsPerFrame = 5;

 private:
  const CvTextureMap& Root() const { return m_parent ? m_parent->Root() : *this; }
  CvTextureMap& Root() { return m_parent ? m_parent->Root() : *this; }
  // Components, format and type of a map type; false for an unsupported one.
  bool PixelFormat(int mapType, bool tiled);
  STileRecord* Record(int index) const;
  int OwnerWidth() const;
  int OwnerHeight() const;

  CvHeightfield* m_owner = nullptr;
  float m_inverseLodDistance = -1;
  int m_lodBias = 1;
  CvTextureMap* m_parent = nullptr;
  int m_uploads = 0;
  std::vector<std::unique_ptr<CvTextureMap>> m_mips;
  int m_mipStep = 0, m_maxMipLevel = 0;
  int m_width = 0, m_height = 0, m_mapType = 0;
  float m_scaleS = 1, m_scaleT = 1;
  CqMap m_map{nullptr};
  // The image a file load read, kept while its texture lives.
  std::unique_ptr<CqMap> m_fileMap;
  CqBuffer* m_tileTable = nullptr;
  std::unique_ptr<CqBuffer> m_tileTableOwner;
  bool m_tiled = false, m_mosaic = false;
  int m_tilesAcross = 0, m_tilesDown = 0, m_tileSize = 0;
  int m_vramUsed = 0;
  int m_tilesInUse = 0;
  int m_vramLastFrame = 0;
  float m_texelRatio = 1;
  GLuint m_baseTexture = 0;
  GLint m_minFilter = GL_LINEAR, m_magFilter = GL_LINEAR;
  GLint m_wrapS = GL_CLAMP_TO_EDGE, m_wrapT = GL_CLAMP_TO_EDGE;
  bool m_buildMipmaps = false;
  float m_loadScale = 1;
  int m_components = 3;
  GLenum m_format = GL_RGB, m_type = GL_UNSIGNED_BYTE;
};

}  // namespace vorn::vistrel
