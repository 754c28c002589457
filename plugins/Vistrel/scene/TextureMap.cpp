/*
 * Turns a host raster map into OpenGL textures and answers, for a terrain patch, which texture to
 * bind and with what offset and scale. A load fills either one base texture or an empty table of
 * tile records, then builds a child texture map for each coarser level. Patch lookups pick a level
 * by distance and, on a tiled map, upload the tile they hit unless the frame's upload or memory
 * budget refuses it. BeginFrame and EndFrame bracket the drawing: the first clears the used marks
 * and the upload count, the lookups set them again, and the second evicts what stayed unmarked and
 * adjusts the level bias. Children share the upload count and memory limit of the topmost map.
 */
#include "plugins/Vistrel/scene/TextureMap.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "plugins/Vistrel/scene/Heightfield.h"
#include "plugins/Vistrel/scene/SceneGl.h"
#include "plugins/api/ExtAPI.h"
#include "plugins/api/PluginText.h"

namespace vorn::vistrel {

namespace {
void Report(const char* text) { g_ExtAPI.ReportError(text); }
void Report(const std::string& text) { g_ExtAPI.ReportError(text.c_str()); }
constexpr int kMaxSingleSize = 2048;
constexpr int kFlatTileSize = 512;
}  // namespace

CvTextureMap::~CvTextureMap() { Free(); }

// Falls back to the map's own width, then to 1, so callers can divide by the result. Both loaders
// set m_width before they call this; without an owner the texel ratio then comes out as 1.
int CvTextureMap::OwnerWidth() const {
  const int w = m_owner ? m_owner->GetMapWidth() : 0;
  return w > 0 ? w : std::max(m_width, 1);
}

int CvTextureMap::OwnerHeight() const {
  const int h = m_owner ? m_owner->GetMapHeight() : 0;
  return h > 0 ? h : std::max(m_height, 1);
}

// Sets the three GL upload fields together. They are used later by tile uploads and by
// RefreshArea, so they must keep matching the attached map. QEV_MAPTYPE_TN differs from RGB only
// in its signed bytes, and QEV_MAPTYPE_RGBA is refused for tiled maps.
bool CvTextureMap::PixelFormat(int mapType, bool tiled) {
  switch (mapType) {
    case QEV_MAPTYPE_BYTE: m_components = 1, m_format = GL_LUMINANCE, m_type = GL_UNSIGNED_BYTE; return true;
    case QEV_MAPTYPE_RGB: m_components = 3, m_format = GL_RGB, m_type = GL_UNSIGNED_BYTE; return true;
    case QEV_MAPTYPE_TN: m_components = 3, m_format = GL_RGB, m_type = GL_BYTE; return true;
    case QEV_MAPTYPE_DWORD: m_components = 4, m_format = GL_RGBA, m_type = GL_UNSIGNED_BYTE; return true;
    case QEV_MAPTYPE_RGBA:
      if (tiled) return false;
      m_components = 4, m_format = GL_RGBA, m_type = GL_UNSIGNED_BYTE;
      return true;
    default: return false;
  }
}

STileRecord* CvTextureMap::Record(int index) const {
  if (!m_tileTable || index < 0) return nullptr;
  return static_cast<STileRecord*>(m_tileTable->GetItemPtr(index));
}

// Starts from a clean state, so loading over an earlier map releases that map first, and a failed
// load leaves the object empty. A scale of zero or less means "stretch the map once over the
// owner".
bool CvTextureMap::LoadFromQMAP(QevHVar map, GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT,
                                bool buildMipmaps, float scale) {
  Free();
  if (!m_map.Attach(map)) {
    Report("CvTextureMap::LoadFromQMAP error:\r\n - cannot attach texture map");
    return false;
  }
  m_mapType = m_map.GetMapType();
  const int width = m_map.GetWidth(), height = m_map.GetHeight();
  {
    CqStr name;
    m_map.GetNameInProject(name.GetHandle());
    g_ExtAPI.WriteToLog("CvTextureMap::LoadFromQMAP report:");
    g_ExtAPI.WriteToLog(Format(" > Map name: '%s'", name.GetText() ? name.GetText() : "").c_str());
    g_ExtAPI.WriteToLog(Format(" > Map type: %d", m_mapType).c_str());
    g_ExtAPI.WriteToLog(Format(" > Map size: %d x %d", width, height).c_str());
    g_ExtAPI.WriteToLog(
        Format(" > Mip info: %d step, %d max", m_map.GetMipmapResStep(), m_map.GetMipmapMaxLevel()).c_str());
  }
  // A side of exactly 2048 still becomes one texture; 2049 goes to tiles. LoadTiled frees and
  // attaches again by itself, so nothing set up so far has to be handed over.
  if (m_map.GetMosaicFlag() || width > kMaxSingleSize || height > kMaxSingleSize)
    return LoadTiled(map, minFilter, magFilter, wrapS, wrapT, buildMipmaps, scale);

  const void* pixels = m_map.GetMapData();
  if (!pixels || width <= 0 || height <= 0) {
    Report("CvTextureMap::LoadFromQMAP error:\r\n - cannot get texture data");
    Free();
    return false;
  }
  m_width = width, m_height = height;
  // With a fitted scale, x * m_scaleS runs from 0 to 1 across the owner: on an owner 1024 wide, x
  // = 512 gives 0.5. A positive scale is divided by the map's own size instead and does not depend
  // on the owner.
  if (scale <= 0) {
    m_scaleS = 1.0f / OwnerWidth();
    m_scaleT = 1.0f / OwnerHeight();
  } else {
    m_scaleS = scale / m_width;
    m_scaleT = scale / m_height;
  }
  // Map pixels per owner unit: a map 2048 wide on an owner 1024 wide gives 2. The level choice in
  // GetPatchTexture grows with it, so a finer map moves to coarser levels sooner.
  m_texelRatio = static_cast<float>(m_width) / OwnerWidth();
  CvGl& gl = SceneGl();
  m_baseTexture = gl.GenTexture();
  if (!gl.IsTexture(m_baseTexture)) {
    Report("CvTextureMap::LoadFromQMAP error:\r\n - texture object not created by OpenGL");
    Free();
    return false;
  }
  if (!PixelFormat(m_mapType, false)) {
    Report("CvTextureMap::LoadFromQMAP error:\r\n - unsupported map type");
    Free();
    return false;
  }
  gl.BindTexture(m_baseTexture);
  gl.TexImage(m_components, m_width, m_height, m_format, m_type, pixels, buildMipmaps);
  // Computed in 64 bits from the real component count, unlike tiles, which are always charged as
  // three components.
  int64_t bytes = int64_t(m_width) * m_height * m_components;
  if (buildMipmaps) bytes = static_cast<int64_t>(bytes * 1.34);
  m_vramUsed += static_cast<int>(bytes);
  m_minFilter = minFilter, m_magFilter = magFilter, m_wrapS = wrapS, m_wrapT = wrapT;
  m_buildMipmaps = buildMipmaps;
  m_loadScale = scale;
  gl.TexParameter(GL_TEXTURE_MIN_FILTER, m_minFilter);
  gl.TexParameter(GL_TEXTURE_MAG_FILTER, m_magFilter);
  gl.TexParameter(GL_TEXTURE_WRAP_S, m_wrapS);
  gl.TexParameter(GL_TEXTURE_WRAP_T, m_wrapT);
  // Has to come last: InitMipmaps hands the filters, wraps, mipmap flag and scale stored above to
  // the children. A failure costs only the coarser levels; the map stays loaded, and lodEnabled
  // stays off for later loads too, since Free does not reset it.
  if (lodEnabled && m_map.GetMipmapMaxLevel() > 0 && !InitMipmaps()) {
    Report("CvTextureMap::LoadFromQMAP error:\r\n - cannot initialise mipmaps");
    lodEnabled = false;
  }
  return true;
}

// Prepares the tile table but uploads nothing; textures appear when LoadTile is first asked for
// them. A mosaic map keeps the host's tile grid, while a flat map is cut into squares of
// kFlatTileSize.
bool CvTextureMap::LoadTiled(QevHVar map, GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT, bool buildMipmaps,
                             float scale) {
  Free();
  if (!m_map.Attach(map)) {
    Report("CvTextureMap::LoadTiled error:\r\n - cannot attach texture map");
    return false;
  }
  m_width = m_map.GetWidth(), m_height = m_map.GetHeight(), m_mapType = m_map.GetMapType();
  if (m_map.GetMosaicFlag()) {
    m_mosaic = true;
    m_tilesAcross = m_map.GetMosaicTilesX();
    m_tilesDown = m_map.GetMosaicTilesY();
    m_tileSize = m_map.GetMosaicTileSize();
  } else {
    m_tileSize = kFlatTileSize;
    // Rounds up so that a partly filled last tile is counted: 2049 pixels give (2049 + 511) / 512
    // = 5 tiles, the fifth holding one real column and repeated edge pixels.
    m_tilesAcross = (m_width + kFlatTileSize - 1) / kFlatTileSize;
    m_tilesDown = (m_height + kFlatTileSize - 1) / kFlatTileSize;
  }
  if (m_tileSize <= 0 || m_tilesAcross <= 0 || m_tilesDown <= 0 || m_width <= 0 || m_height <= 0) {
    Report("CvTextureMap::LoadTiled error:\r\n - cannot attach texture map");
    Free();
    return false;
  }
  m_tiled = true;
  m_tilesInUse = 0;
  // The scale maps view units to texture pixels; patch offsets then place a
  // patch in its tile. Stitched tiles are two pixels wider.
  const float edge = static_cast<float>(stitchTileBorders ? m_tileSize + 2 : m_tileSize);
  if (scale <= 0) {
    if (stitchTileBorders) {
      m_scaleS = m_width / (m_tileSize * (OwnerWidth() + 2.0f));
      m_scaleT = m_height / (m_tileSize * (OwnerHeight() + 2.0f));
    } else {
      // Here one unit of texture coordinate is one tile, not the whole map. A map 4096 wide on an
      // owner 1024 wide with tiles of 512 gives 4 / 512, so 128 owner units span a tile.
      m_scaleS = static_cast<float>(m_width) / OwnerWidth() / edge;
      m_scaleT = static_cast<float>(m_height) / OwnerHeight() / edge;
    }
  } else {
    m_scaleS = scale / m_width;
    m_scaleT = scale / m_height;
  }
  m_texelRatio = static_cast<float>(m_width) / OwnerWidth();
  m_tileTableOwner = std::make_unique<CqBuffer>();
  m_tileTable = m_tileTableOwner.get();
  if (!m_tileTable->Init(m_tilesAcross * m_tilesDown, sizeof(STileRecord)) || !m_tileTable->GetPtr()) {
    Report("CvTextureMap::LoadTiled error:\r\n - cannot attach texture map");
    Free();
    return false;
  }
  // Zeroed records mean "no texture, not loaded, not used". LoadTile and FreeTile both trust these
  // fields, so the table must be cleared before either can see it.
  std::memset(m_tileTable->GetPtr(), 0, size_t(m_tilesAcross) * m_tilesDown * sizeof(STileRecord));
  m_minFilter = minFilter, m_magFilter = magFilter, m_wrapS = wrapS, m_wrapT = wrapT;
  m_loadScale = scale;
  m_buildMipmaps = buildMipmaps;
  if (!PixelFormat(m_mapType, true)) {
    Report("CvTextureMap::LoadTiled error:\r\n - unsupported map type");
    Free();
    return false;
  }
  if (lodEnabled && m_map.GetMipmapMaxLevel() > 0 && !InitMipmaps()) {
    Report("CvTextureMap::LoadFromMosaic error:\r\n - cannot initialise mipmaps");
    lodEnabled = false;
  }
  return true;
}

// Reads the file as RGB into a map of its own and then loads that map like any other.
bool CvTextureMap::LoadFromFile(const char* path, GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT,
                                bool buildMipmaps, float scale) {
  g_ExtAPI.WriteToLog(Format("CvTextureMap::LoadFromFile is loading '%s'", path ? path : "").c_str());
  auto image = std::make_unique<CqMap>();
  if (!path || !image->LoadFile(path, QEV_MAPTYPE_RGB, nullptr, 0, 0)) {
    Report("CvTextureMap::LoadFromFile error:\r\n - cannot load texture");
    Free();
    return false;
  }
  if (!LoadFromQMAP(image->GetHandle(), minFilter, magFilter, wrapS, wrapT, buildMipmaps, scale)) return false;
  // Stored only after the load has succeeded, because LoadFromQMAP begins with Free, which resets
  // m_fileMap. The map must be kept, since later tile uploads and refreshes read pixels from it.
  m_fileMap = std::move(image);
  return true;
}

// Builds one child for each power of the step up to the maximum: step 2 and maximum 8 give
// divisors 2, 4 and 8 at indexes 0, 1 and 2. It is all or nothing: one bad level drops every
// child, and m_mipStep stays 0, which the patch lookup reads as "no levels".
bool CvTextureMap::InitMipmaps() {
  m_mips.clear();
  if (!m_map.GetHandle()) {
    Report("CvTextureMap::InitMipmaps error:\r\n - cannot attach map");
    return false;
  }
  const int max = m_map.GetMipmapMaxLevel(), step = m_map.GetMipmapResStep();
  if (max <= 0 || step <= 0) {
    Report("CvTextureMap::InitMipmaps error:\r\n - invalid max level or step size");
    return false;
  }
  // A step of 1 would never raise the level and the loop would not end, so it counts as a failure.
  // The 64-bit counter keeps the last multiplication from overflowing.
  bool ok = step > 1;
  for (int64_t level = step; ok && level <= max; level *= step) {
    QevHVar levelMap = m_map.GetMipmapLevel(static_cast<int32_t>(level));
    if (!levelMap) {
      Report("CvTextureMap::InitMipmaps error:\r\n - cannot get mip level");
      ok = false;
      break;
    }
    auto child = std::make_unique<CvTextureMap>(m_owner);
    child->stitchTileBorders = stitchTileBorders;
    // Keeps a child from building levels of its own; the parent link below makes its tile uploads
    // count against the topmost map.
    child->lodEnabled = false;
    child->m_parent = this;
    // Dividing the scale by the level keeps the child aligned with its parent. With scale 1, a map
    // 1024 wide has 1 / 1024 per unit; its level 4, if 256 wide, gets 0.25 / 256, the same value.
    // A scale of zero or less keeps its sign, so the child is fitted to the owner as well.
    if (!child->LoadFromQMAP(levelMap, m_minFilter, m_magFilter, m_wrapS, m_wrapT, m_buildMipmaps,
                             m_loadScale / level)) {
      Report("CvTextureMap::InitMipmaps error:\r\n - cannot load mip level QMAP");
      ok = false;
      break;
    }
    m_mips.push_back(std::move(child));
  }
  if (!ok) {
    m_mips.clear();
    return false;
  }
  m_mipStep = step;
  m_maxMipLevel = max;
  return true;
}

// Takes a divisor, not an index, and rounds it up to the next power of the step. With step 2 and
// maximum 8, level 3 becomes 4 (index 1) and level 5 becomes 8 (index 2); level 9 runs past the
// list, is reported and returns null. Callers therefore clamp to m_maxMipLevel first.
CvTextureMap* CvTextureMap::GetMipLevel(int level) {
  if (m_mipStep == 0) {
    Report("CvTextureMap::GetMipLevel error:\r\n - invalid mip step");
    return nullptr;
  }
  int id = 0;
  if (m_maxMipLevel >= m_mipStep) {
    int64_t d = m_mipStep;
    while (d < level) {
      d *= m_mipStep;
      ++id;
      if (d > m_maxMipLevel) break;
    }
  }
  if (id >= 0 && id < GetMipLevelCount()) return m_mips[id].get();
  Report(
      Format("CvTextureMap::GetMipLevel error:\r\n - cannot get mip level '%d' (ID = %d, step = %d, max = %d, "
             "nLevels = %d)",
             level, id, m_mipStep, m_maxMipLevel, GetMipLevelCount()));
  return nullptr;
}

// Returns the tile's record, uploading its texture if needed. A loaded tile costs no budget and is
// only marked as used, which protects it from EndFrame. False without a report means that a budget
// refused the upload and the caller should fall back to a coarser level; force skips both budgets.
bool CvTextureMap::LoadTile(int index, STileRecord* out, bool force) {
  if (!m_tileTable || !m_tiled) return false;
  STileRecord* record = Record(index);
  if (!record) return false;
  if (record->loaded) {
    ++m_tilesInUse;
    record->used = 1;
    if (out) *out = *record;
    return true;
  }
  CvTextureMap& root = Root();
  if (root.m_uploads >= root.maxUploadsPerFrame && !force) return false;
  ++root.m_uploads;
  const int n = stitchTileBorders ? m_tileSize + 2 : m_tileSize;
  // The estimate charged to the budget and stored in the record, so that FreeTile takes back
  // exactly what was added. For a tile of 512 it is 3 * 512 * 512 * 1.34, cut to 1053818 bytes.
  const int need = static_cast<int>(3.0 * n * n * 1.34);
  if (int64_t(root.totalVram) < int64_t(need) + root.GetUsedVram() && !force) return false;
  CvGl& gl = SceneGl();
  // Written to the record at once, so each failure below can call FreeTile to delete the name. The
  // record is not yet marked loaded, so FreeTile leaves the memory and tile counts alone.
  record->texture = gl.GenTexture();
  if (!gl.IsTexture(record->texture)) {
    Report("CvTextureMap::LoadTile error:\r\n - texture object not creted");
    FreeTile(index);
    return false;
  }
  const int column = index % m_tilesAcross, row = index / m_tilesAcross;
  QevHTile tile = nullptr;
  if (m_mosaic) {
    tile = g_ExtAPI.map_GetMosaicTile(m_map.GetHandle(), column, row);
    if (!tile) {
      Report(Format("CvTextureMap::LoadTile error:\r\n - cannot get mosaic tile %d, %d", column, row));
      FreeTile(index);
      return false;
    }
    // The lock is held until TexImage has copied the pixels, because tile data may be passed to it
    // directly. Every exit after this point has to release it.
    if (!g_ExtAPI.tile_SetLock(tile, true)) {
      Report("CvTextureMap::LoadTile error:\r\n - cannot lock tile");
      FreeTile(index);
      return false;
    }
  }
  const int pixelSize = std::max(g_ExtAPI.map_GetPixelSize(m_map.GetHandle()), 1);
  std::vector<uint8_t> block;
  const void* pixels = nullptr;
  // Flat maps have no host tiles to point at, and stitched tiles need pixels from their
  // neighbours, so both are gathered pixel by pixel. With tiles of 512 and a border, column 1
  // reads x from 511 to 1024, which is 514 pixels.
  if (stitchTileBorders || !m_mosaic) {
    // Pixels outside the map repeat its edge.
    const int origin = stitchTileBorders ? -1 : 0;
    block.assign(size_t(n) * n * pixelSize, 0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const int x = std::clamp(column * m_tileSize + j + origin, 0, m_width - 1);
        const int y = std::clamp(row * m_tileSize + i + origin, 0, m_height - 1);
        m_map.GetPixel(x, y, &block[(size_t(i) * n + j) * pixelSize]);
      }
    pixels = block.data();
  } else {
    pixels = g_ExtAPI.tile_GetDataPtr(tile);
    if (!pixels) {
      Report("CvTextureMap::LoadTile error:\r\n - cannot get mosaic tile data");
      g_ExtAPI.tile_SetLock(tile, false);
      FreeTile(index);
      return false;
    }
  }
  gl.BindTexture(record->texture);
  gl.TexImage(m_components, n, n, m_format, m_type, pixels, true);
  if (tile) g_ExtAPI.tile_SetLock(tile, false);
  record->vram = static_cast<uint32_t>(need);
  m_vramUsed += need;
  gl.TexParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gl.TexParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexParameter(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameter(GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  ++m_tilesInUse;
  record->loaded = 1;
  record->used = 1;
  if (out) *out = *record;
  return true;
}

bool CvTextureMap::LoadTile(int column, int row, STileRecord* out, bool force) {
  if (column < 0 || row < 0 || column >= m_tilesAcross || row >= m_tilesDown) {
    Report(Format("CvTextureMap::LoadTile error:\r\n - invalid tile coordinates %d, %d", column, row));
    return false;
  }
  return LoadTile(column + row * m_tilesAcross, out, force);
}

// Returns a tile to its unloaded state, so the next LoadTile reads the map afresh. Eviction,
// refresh, failed uploads and Free all go through here. Calling it on a tile that was never loaded
// is harmless.
void CvTextureMap::FreeTile(int index) {
  if (!m_tiled) return;
  STileRecord* record = Record(index);
  if (!record) return;
  if (record->loaded) {
    m_vramUsed -= static_cast<int>(record->vram);
    --m_tilesInUse;
  }
  if (record->texture && SceneGl().IsTexture(record->texture)) SceneGl().DeleteTexture(record->texture);
  record->texture = 0;
  record->vram = 0;
  record->loaded = 0;
}

// Looks up this map alone, without choosing a level. The report flag also serves as the force flag
// of LoadTile: a caller that accepts a refusal passes false, while one with no fallback left
// passes true and gets the tile regardless of budget. The name and scales are written only on
// success, so the outputs count only when it returns true.
bool CvTextureMap::GetPatchTexture(int x, int y, GLuint* name, float* offsetS, float* offsetT, float* scaleS,
                                   float* scaleT, bool report) {
  if (m_tiled) {
    // Owner units become map pixels, then a tile and a place in it. With ratio 2 and tiles of 512,
    // x = 300 gives u = 600, column 1 and offset 88 / 512; a stitched tile gives 89 / 514.
    const int u = static_cast<int>(x * m_texelRatio), v = static_cast<int>(y * m_texelRatio);
    const int column = u / m_tileSize, row = v / m_tileSize;
    STileRecord record;
    // Inside a stitched tile the first texel is the border.
    if (stitchTileBorders) {
      const float edge = m_tileSize + 2.0f;
      *offsetS = (u % m_tileSize) / edge + 1 / edge;
      *offsetT = (v % m_tileSize) / edge + 1 / edge;
    } else {
      *offsetS = static_cast<float>(u % m_tileSize) / m_tileSize;
      *offsetT = static_cast<float>(v % m_tileSize) / m_tileSize;
    }
    if (column < m_tilesAcross && row < m_tilesDown && LoadTile(column, row, &record, report)) {
      *name = record.texture;
      *scaleS = m_scaleS;
      *scaleT = m_scaleT;
      return true;
    }
    if (report) Report("CvTextureMap::GetPatchTexture error:\r\n - cannot get mosaic texture tile");
    return false;
  }
  if (!m_baseTexture) {
    Report("CvTextureMap::GetPatchTexture error:\r\n - no base texture");
    return false;
  }
  if (!SceneGl().IsTexture(m_baseTexture)) {
    Report("CvTextureMap::GetPatchTexture error:\r\n - no base texture (2)");
    return false;
  }
  *name = m_baseTexture;
  *offsetS = x * m_scaleS;
  *offsetT = y * m_scaleT;
  *scaleS = m_scaleS;
  *scaleT = m_scaleT;
  return true;
}

// Chooses a level by distance, then degrades step by step: the wanted level within budget, and at
// last the coarsest level by force, so that a busy frame still gets a texture for the patch.
bool CvTextureMap::GetPatchTexture(int x, int y, GLuint* name, float* offsetS, float* offsetT, float* scaleS,
                                   float* scaleT, double distance) {
  if (m_mipStep == 0 || !lodEnabled) return GetPatchTexture(x, y, name, offsetS, offsetT, scaleS, scaleT, true);
  if (lodDistance < 1) lodDistance = 1;
  if (m_inverseLodDistance <= 0) m_inverseLodDistance = 1.0f / lodDistance;
  // The wanted divisor is 2 to the root of the scaled distance, plus the bias. At ratio 1,
  // distance 2048 and lodDistance 2048 this is 2; a bias of 1 makes it 3, and GetMipLevel with
  // step 2 returns level 4.
  const float q = std::pow(2.0f, std::sqrt(static_cast<float>(m_texelRatio * distance * m_inverseLodDistance)));
  // A far patch's level passes every divisor the host offers: it takes the
  // coarsest, not a whole number the level cannot be held in.
  const float wanted = q + static_cast<float>(m_lodBias);
  int level = wanted < static_cast<float>(m_maxMipLevel) ? static_cast<int>(wanted) : m_maxMipLevel;
  // Below the first step the full map itself is wanted. If its tile is refused, the level is
  // doubled (1 becomes 2) and the search goes on among the children.
  if (level < m_mipStep) {
    if (GetPatchTexture(x, y, name, offsetS, offsetT, scaleS, scaleT, false)) return true;
    level *= 2;
  }
  level = std::min(level, m_maxMipLevel);
  CvTextureMap* mip = GetMipLevel(level);
  if (!mip) {
    Report(Format("CvTextureMap::GetPatchTexture error:\r\n - cannot get mip level '%d' (step = %d, max = %d)", level,
                  m_mipStep, m_maxMipLevel));
    return false;
  }
  if (mip->GetPatchTexture(x, y, name, offsetS, offsetT, scaleS, scaleT, false)) return true;
  CvTextureMap* coarsest = GetMipLevel(m_maxMipLevel);
  if (!coarsest) {
    Report(Format("CvTextureMap::GetPatchTexture error:\r\n - cannot get base mip level (step = %d, max = %d)",
                  m_mipStep, m_maxMipLevel));
    return false;
  }
  if (coarsest->GetPatchTexture(x, y, name, offsetS, offsetT, scaleS, scaleT, true)) return true;
  Report(Format("CvTextureMap::GetPatchTexture error:\r\n - cannot get base mip patch (step = %d, max = %d)", m_mipStep,
                m_maxMipLevel));
  return false;
}

// Brings the textures up to date after map pixels have changed; both corners are inclusive and in
// map pixels. Tiles are only dropped and come back on demand, whereas a single texture is
// rewritten in place.
bool CvTextureMap::RefreshArea(int x0, int y0, int x1, int y1) {
  if (!HasTexture()) return true;
  if (m_tiled) {
    // A tile is touched when the range starts in it, ends in it or covers it. With tiles of 512,
    // the range 500 to 1600 touches tile 0 by its start, 1 and 2 by covering them, and 3 by its
    // end.
    auto meets = [this](int index, int a0, int a1) {
      const int lo = index * m_tileSize, hi = lo + m_tileSize;
      return (a0 >= lo && a0 < hi) || (a1 >= lo && a1 < hi) || (lo > a0 && lo < a1);
    };
    for (int row = 0; row < m_tilesDown; ++row)
      for (int column = 0; column < m_tilesAcross; ++column)
        if (meets(column, x0, x1) && meets(row, y0, y1)) FreeTile(column + row * m_tilesAcross);
  } else {
    // Only the part inside the map; a rectangle wholly outside changes
    // nothing here nor in the mip levels.
    if (x1 < x0 || y1 < y0 || x1 < 0 || y1 < 0 || x0 >= m_width || y0 >= m_height) return true;
    x0 = std::max(x0, 0), x1 = std::min(x1, m_width - 1);
    y0 = std::max(y0, 0), y1 = std::min(y1, m_height - 1);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    const int pixelSize = std::max(g_ExtAPI.map_GetPixelSize(m_map.GetHandle()), 1);
    std::vector<uint8_t> block(size_t(w) * h * pixelSize);
    for (int i = 0; i < h; ++i)
      for (int j = 0; j < w; ++j) m_map.GetPixel(x0 + j, y0 + i, &block[(size_t(i) * w + j) * pixelSize]);
    CvGl& gl = SceneGl();
    // Saves the caller's texture state, since a refresh may come between other drawing and has to
    // change the active unit, the enable flag and the binding.
    gl.PushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
    if (gl.HasMultitexture()) gl.ActiveTexture(0);
    gl.SetEnabled(GL_TEXTURE_2D, true);
    gl.BindTexture(m_baseTexture);
    gl.TexSubImage(x0, y0, w, h, m_format, m_type, block.data());
    gl.PopAttrib();
  }
  if (m_mipStep > 1) {
    for (int64_t d = m_mipStep; d <= m_maxMipLevel; d *= m_mipStep) {
      CvTextureMap* mip = GetMipLevel(static_cast<int>(d));
      if (!mip) {
        Report("CvTextureMap::RefreshArea error:\r\n - cannot get mipmap");
        return false;
      }
      // The corners shrink by the level's divisor: pixels 100 to 200 become 25 to 50 at level 4.
      if (!mip->RefreshArea(x0 / d, y0 / d, x1 / d, y1 / d)) {
        Report("CvTextureMap::RefreshArea error:\r\n - call to RefreshArea for mipmap failed");
        return false;
      }
    }
  }
  return true;
}

bool CvTextureMap::RefreshAll() { return RefreshArea(0, 0, m_width - 1, m_height - 1); }

// Must run before the frame's patch lookups, as EndFrame evicts by the marks cleared here. Only
// the topmost map resets the upload count, which its children share.
bool CvTextureMap::BeginFrame() {
  if (!m_parent) m_uploads = 0;
  if (m_tiled) {
    m_tilesInUse = 0;
    for (int i = 0; i < m_tilesAcross * m_tilesDown; ++i)
      if (STileRecord* r = Record(i)) r->used = 0;
  }
  CvGl& gl = SceneGl();
  gl.TexParameter(GL_TEXTURE_MIN_FILTER, m_minFilter);
  gl.TexParameter(GL_TEXTURE_MAG_FILTER, m_magFilter);
  gl.TexParameter(GL_TEXTURE_WRAP_S, m_wrapS);
  gl.TexParameter(GL_TEXTURE_WRAP_T, m_wrapT);
  for (auto& mip : m_mips) mip->BeginFrame();
  return true;
}

// Evicts only tiles that no lookup asked for since BeginFrame, and only above minUsedVram, so a
// small set stays resident while the view turns away and back.
bool CvTextureMap::EndFrame() {
  const int total = GetUsedVram();
  if (m_tiled && total > minUsedVram) {
    for (int i = 0; i < m_tilesAcross * m_tilesDown; ++i) {
      STileRecord* r = Record(i);
      if (r && r->loaded && !r->used) FreeTile(i);
    }
  }
  for (auto& mip : m_mips) mip->EndFrame();
  // The total was taken before eviction. Above maxUsedVram the bias rises by one a frame and
  // pushes patches to coarser levels; below minUsedVram it falls again, and between the two it
  // rests, which keeps the levels from flickering. It stays within 0 and 64.
  if (lodAutoBias) {
    if (total > maxUsedVram)
      m_lodBias = std::min(m_lodBias + 1, 64);
    else if (total < minUsedVram)
      m_lodBias = std::max(m_lodBias - 1, 0);
  }
  m_vramLastFrame = total;
  return true;
}

// The order matters: tiles are freed while the table and the tile counts still exist, and the map
// is detached before the file image behind it is destroyed. Settings such as the bias and the
// budgets survive.
void CvTextureMap::Free() {
  m_mips.clear();
  if (m_tiled)
    for (int i = 0; i < m_tilesAcross * m_tilesDown; ++i) FreeTile(i);
  m_tileTable = nullptr;
  m_tileTableOwner.reset();
  if (m_baseTexture) SceneGl().DeleteTexture(m_baseTexture);
  m_baseTexture = 0;
  m_map.Detach();
  m_fileMap.reset();
  m_tiled = m_mosaic = false;
  m_width = m_height = m_mapType = m_tileSize = m_tilesAcross = m_tilesDown = 0;
  m_vramUsed = m_vramLastFrame = m_tilesInUse = 0;
  m_mipStep = m_maxMipLevel = 0;
}

// Gives the single base texture; on a tiled map it returns false, as there is none.
bool CvTextureMap::GetTexture(GLuint* name) const {
  if (!name || !m_baseTexture || !SceneGl().IsTexture(m_baseTexture)) return false;
  *name = m_baseTexture;
  return true;
}

// Includes all child levels. The sum is made in 64 bits and capped at INT32_MAX.
int CvTextureMap::GetUsedVram() const {
  int64_t total = m_vramUsed;
  for (const auto& mip : m_mips) total += mip->GetUsedVram();
  return static_cast<int>(std::min<int64_t>(total, INT32_MAX));
}

}  // namespace vorn::vistrel
