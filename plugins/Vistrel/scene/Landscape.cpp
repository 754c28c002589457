/*
 * Sets up the ground and water of the 3D scene from host maps and draws them frame by frame.
 * InitLandscape loads the terrain, then the water, then the texture, and marks the maps busy and
 * enables drawing only once all that has been done; FreeData takes it back. DoRenderMethod
 * rebuilds both meshes when the frame counter is zero, draws the terrain and then the water over
 * it, and afterwards steers the variance threshold by the triangles counted. The water surface
 * takes its vertical factor from the landscape and adds its triangles to the landscape's counter.
 */
#include "plugins/Vistrel/scene/Landscape.h"

#include <GL/glext.h>

#include <cmath>

#include "plugins/Vistrel/scene/SceneGl.h"
#include "plugins/api/ExtAPI.h"
#include "plugins/api/PluginText.h"

namespace vorn::vistrel {

namespace {
void Report(const char* text) { g_ExtAPI.ReportError(text); }
void Log(const char* text) { g_ExtAPI.WriteToLog(text); }
}  // namespace

// ======================= CvLandscape =======================

CvLandscape::CvLandscape() : m_terrain(std::make_unique<CvHeightfield>()), m_water(std::make_unique<CvWaterMap>()) {}

CvLandscape::~CvLandscape() { FreeData(); }

// Takes the handle by reference, so clearing the host's flag and forgetting the map go together.
void CvLandscape::ReleaseBusy(QevHVar& map) {
  if (map) g_ExtAPI.map_SetBusyFlag(map, false);
  map = nullptr;
}

// The two state flags change first, so DoRenderMethod draws nothing until a later InitLandscape
// has completed.
bool CvLandscape::FreeData() {
  m_busy = true;
  const bool marked = m_initialised;
  m_initialised = false;
  m_terrain->FreeData();
  m_water->FreeData();
  // Only an initialised landscape marked its maps busy.
  if (marked) {
    ReleaseBusy(m_heightfieldMap);
    ReleaseBusy(m_waterMap);
    ReleaseBusy(m_textureMap);
  }
  // An InitLandscape that failed half way can leave handles that were never marked busy; these are
  // forgotten without a call to the host.
  m_heightfieldMap = m_waterMap = m_textureMap = nullptr;
  DeleteAllChildren();
  return true;
}

// Loads the texture only; m_textureMap, the busy flag and renderMode are left to the callers, who
// set them according to the result.
bool CvLandscape::LoadTerrainTexture(QevHVar texture) {
  CvTextureMap& tm = m_terrain->TextureMap();
  // Clamping keeps the texture's opposite borders from blending into each other at the edge of the
  // terrain.
  if (!tm.LoadFromQMAP(texture, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, true, -1))
    return false;
  tm.SetLodBias(1);
  return true;
}

// A false return leaves m_initialised false, so nothing is drawn. A texture that cannot be loaded
// is not such a failure: the landscape then falls back from textured to polygon mode and goes on.
bool CvLandscape::InitLandscape(QevHVar heightfield, QevHVar water, QevHVar texture, CvCamera* camera, int flags) {
  if (m_initialised) FreeData();
  m_camera = camera;
  if (!heightfield) {
    Report("CvLandscape::InitLandscape error:\r\n - no heightfield found");
    return false;
  }
  const int width = g_ExtAPI.map_GetWidth(heightfield), height = g_ExtAPI.map_GetHeight(heightfield);
  // The width is a divisor in the mosaic calculation below, so zero has to be refused here.
  if (width == 0) {
    Report("CvLandscape::InitLandscape error:\r\n - heightfield is not initialised");
    return false;
  }
  if (texture && g_ExtAPI.map_GetMosaicFlag(texture)) {
    // A texture smaller than the terrain still maps one tile per patch.
    const int ratio = std::max(g_ExtAPI.map_GetWidth(texture) / width, 1);
    const int tileSize = g_ExtAPI.map_GetMosaicTileSize(texture);
    // One patch must not span more than one texture tile. A 4096 pixel texture on a 1024 pixel
    // terrain has ratio 4, so a 128 pixel tile covers 128 / 4 = 32 terrain pixels and a patch size
    // of 64 drops to 32. A size already small enough is kept.
    if (tileSize / ratio < patchSize) {
      patchSize = tileSize / ratio;
      Report(Format("CvLandscape::InitLandscape warning:\r\n - setting patch size to %d to accommodate %dx texture "
                    "with %d tile size.\r\n - for better performance, please consider increasing the texture tile "
                    "size.",
                    patchSize, ratio, tileSize)
                 .c_str());
    }
  }
  horizontalScale = g_ExtAPI.map_GetHorizScale(heightfield);
  // The negated test replaces NaN as well as zero and negative scales; the division below needs a
  // positive value.
  if (!(horizontalScale > 0)) horizontalScale = 1;
  m_heightfieldMap = heightfield;
  // Vertices use pixel numbers for x and y, so heights are divided by the pixel spacing to keep
  // proportions. With a spacing of 2, a level of 10 is drawn at 5.
  verticalFactor = 1.0f / horizontalScale;
  frameVariance = 2 * horizontalScale;
  Log("CvLandscape::InitLandscape - calling CvHeightfield::InitData");
  if (!m_terrain->InitData(heightfield, this)) {
    Report("CvLandscape::InitLandscape error:\r\n - cannot initialise heightfield");
    return false;
  }
  // Without a usable water map this block is skipped and the landscape continues with terrain
  // alone.
  if (waterEnabled && water && g_ExtAPI.map_GetWidth(water) != 0) {
    // A water map of another size would be drawn over the wrong pixels.
    if (g_ExtAPI.map_GetWidth(water) != width || g_ExtAPI.map_GetHeight(water) != height) {
      Report("CvLandscape::InitLandscape warning:\r\n - water map rendering disabled; map is incorrect size.");
      return false;
    }
    m_waterMap = water;
    Log("CvLandscape::InitLandscape - calling CvWaterMap::InitData");
    if (!m_water->InitData(water, this)) {
      Report("CvLandscape::InitLandscape error:\r\n - cannot initialise water map");
      return false;
    }
  }
  if (GetMapWidth() == 0 || GetMapHeight() == 0) {
    Report("CvLandscape::InitLandscape error:\r\n - invalid map size");
    return false;
  }
  if (texture) {
    Log("CvLandscape::InitLandscape - calling CvTextureMap::LoadFromQMAP");
    if (LoadTerrainTexture(texture)) {
      m_textureMap = texture;
      renderMode = kTextured;
    } else {
      Report("CvLandscape::InitLandscape error:\r\n - Cannot create heightfield texture");
      // Only the textured mode needs the texture, so a wireframe choice survives the failure.
      if (renderMode == kTextured) renderMode = kPolygon;
    }
  } else if (renderMode == kTextured) {
    renderMode = kPolygon;
  }
  // With several flags set the last test wins: 4 | 8 = 12 ends in polygon mode.
  if (flags & kFlagWireframe) renderMode = kWireframe;
  if (flags & kFlagPolygon) renderMode = kPolygon;
  if (flags & kFlagTextured) renderMode = kTextured;
  // Marking waits until no step can fail any more, so a failed attempt leaves no flags to undo.
  for (QevHVar map : {m_heightfieldMap, m_waterMap, m_textureMap})
    if (map) g_ExtAPI.map_SetBusyFlag(map, true);
  Log("CvLandscape::InitLandscape - completed OK");
  m_initialised = true;
  m_busy = false;
  return true;
}

// True means that a new texture is in place. Removing the texture with a null handle returns false
// too, after the old one has been freed and textured mode left.
bool CvLandscape::SetTerrainTexture(QevHVar texture) {
  if (m_textureMap) g_ExtAPI.map_SetBusyFlag(m_textureMap, false);
  m_textureMap = nullptr;
  if (texture) {
    if (LoadTerrainTexture(texture)) {
      m_textureMap = texture;
      // Before initialisation the map is only remembered; InitLandscape marks the handles held
      // when it completes.
      if (m_initialised) g_ExtAPI.map_SetBusyFlag(texture, true);
      renderMode = kTextured;
      return true;
    }
    Report("CvLandscape::SetTerrainTexture error:\r\n - Cannot create heightfield texture");
  } else {
    m_terrain->TextureMap().Free();
  }
  if (renderMode == kTextured) renderMode = kPolygon;
  return false;
}

// With nothing initialised there is nothing to refresh, which counts as success.
bool CvLandscape::RefreshTexture() { return m_initialised ? m_terrain->TextureMap().RefreshAll() : true; }

bool CvLandscape::RefreshHeightfield() { return m_initialised ? m_terrain->RoamMarkDirty() : true; }

// Moves the split threshold by a fifth of the relative error in the triangle count. 40000
// triangles against a desired 32768 give c = 0.22, so the variance grows by about 4.4 percent and
// the next mesh gets coarser. Errors up to 5 percent are ignored to keep the mesh steady, and a
// desired count of 0 turns steering off.
bool CvLandscape::UpdateFrameVariance() {
  if (triangleCount != desiredTriangles && desiredTriangles != 0) {
    const float c = static_cast<float>(triangleCount) / static_cast<float>(desiredTriangles) - 1.0f;
    if (std::fabs(c) > 0.05f) {
      previousFrameVariance = frameVariance;
      frameVariance = frameVariance + frameVariance * (c * 0.2f);
    }
  }
  // The step above is a multiplication and could never leave zero, so the variance is held at a
  // positive minimum.
  if (minFrameVariance <= 0) minFrameVariance = 0.01f;
  if (minFrameVariance > frameVariance) frameVariance = minFrameVariance;
  return true;
}

bool CvLandscape::DoRenderMethod() {
  // Being hidden or not ready is no error.
  if (!m_initialised || m_busy || !visible) return true;
  if (!m_camera) return false;
  if (GetMapWidth() == 0 || GetMapHeight() == 0) {
    Report("CvLandscape::DoRenderMethod error:\r\n - invalid map size");
    return false;
  }
  // Between rebuilds the meshes are reused. ResetFrameCounter brings the next frame here early.
  if (m_frameCounter == 0) {
    for (CvHeightfield* surface : {m_terrain.get(), static_cast<CvHeightfield*>(m_water.get())})
      if (surface->IsInitialised()) {
        surface->RoamReset();
        surface->RoamTessellate();
      }
  }
  // Cleared before drawing because DrawTriangle adds to it.
  triangleCount = 0;
  CvGl& gl = SceneGl();
  if (!m_terrain->RenderObject()) {
    Report("CvLandscape::DoRenderMethod error:\r\n - heightfield rendering failed");
    return false;
  }
  gl.CheckErrors("CvLandscape::DoRenderMethod (OpenGL - follows heightfield)");
  if (!m_water->RenderObject()) {
    Report("CvLandscape::DoRenderMethod error:\r\n - water map rendering failed");
    return false;
  }
  gl.CheckErrors("CvLandscape::DoRenderMethod (OpenGL - follows water map)");
  // Only a frame that has just rebuilt the mesh gives a count that belongs to the current
  // threshold. The new value takes effect at the next rebuild.
  if (m_frameCounter == 0) UpdateFrameVariance();
  if (++m_frameCounter >= retessellateInterval) m_frameCounter = 0;
  return true;
}

// ======================= CvWaterMap =======================

CvWaterMap::CvWaterMap() {
  lightingMode = -1;
  // The water is weighted by its alpha and the picture behind it by the rest, half and half at
  // 0.5, so the terrain must already be drawn.
  blendMode = 1;
  blendSource = GL_SRC_ALPHA;
  blendDestination = GL_ONE_MINUS_SRC_ALPHA;
  visible = true;
}

// m_initialised is set only after RoamInit has succeeded, and DoRenderMethod skips the surface
// until then.
bool CvWaterMap::InitData(QevHVar map, CvLandscape* landscape) {
  if (m_initialised) FreeData();
  m_map = map;
  m_landscape = landscape;
  if (!map) {
    Report("CvWaterMap::InitData error:\r\n - invalid handle to heightfield");
    return false;
  }
  const int type = g_ExtAPI.map_GetMapType(map);
  if (type != QEV_MAPTYPE_WM) {
    Report(
        Format("CvWaterMap::InitData error:\r\n - heightfield is initialised incorrectly (code = %d)", type).c_str());
    m_map = nullptr;
    return false;
  }
  m_width = g_ExtAPI.map_GetWidth(map);
  m_height = g_ExtAPI.map_GetHeight(map);
  if (m_width <= 0 || m_height <= 0) {
    Report("CvWaterMap::InitData error:\r\n - invalid map size");
    m_width = m_height = 0;
    m_map = nullptr;
    return false;
  }
  m_pixelSize = sizeof(QevWMPixel);
  InitTileLocks();
  if (!RoamInit()) {
    Report("CvWaterMap::InitData error:\r\n - RoamInit failed");
    FreeTileLocks(false);
    m_map = nullptr;
    return false;
  }
  // The texture is optional; failing to load it gives a warning and the water is still set up.
  if (!textureFileName.empty() && !m_textureMap->LoadFromFile(textureFileName.c_str(), GL_LINEAR_MIPMAP_LINEAR,
                                                              GL_LINEAR, GL_REPEAT, GL_REPEAT, true, textureScale))
    Report("CvWaterMap::InitData warning:\r\n - CvTextureMap::LoadFromFile failed");
  InitTileLocks();
  m_initialised = true;
  return SceneGl().CheckErrors("CvWaterMap::InitData (OpenGL)");
}

// On false, the caller's value is left untouched.
bool CvWaterMap::GetHeight(int x, int y, float* h) {
  QevWMPixel p;
  if (!h || !ReadPixel(x, y, &p)) return false;
  *h = p.Level * (m_landscape ? m_landscape->verticalFactor : 1.0f);
  return true;
}

// Interpolated heights are not available for water; callers must use GetHeight.
bool CvWaterMap::GetHeightInterp(double, double, float*) { return false; }

bool CvWaterMap::DoRenderMethod() {
  if (!m_initialised || !visible) return true;
  if (!m_map) {
    Report("CvWaterMap::DoRenderMethod error:\r\n - invalid map handle");
    return false;
  }
  if (m_width == 0 || m_height == 0) {
    Report("CvWaterMap::DoRenderMethod error:\r\n - invalid map size");
    return false;
  }
  CvGl& gl = SceneGl();
  // Fog is restored only if it was on, and before the error exit as well, so the caller's state
  // survives a failed patch.
  const bool fog = gl.FogEnabled();
  if (fog) gl.SetFogEnabled(false);
  gl.CheckErrors("CvWaterMap::DoRenderMethod (OpenGL - follows glEnable)");
  bool ok = true;
  for (int row = 0; ok && row < GetPatchesDown(); ++row)
    for (int column = 0; ok && column < GetPatchesAcross(); ++column)
      if (!PatchRender(column, row)) {
        Report("CvWaterMap::DoRenderMethod error:\r\n - cannot render patch");
        ok = false;
      }
  if (fog) gl.SetFogEnabled(true);
  if (!ok) {
    FreeTileLocks(true);
    return false;
  }
  gl.CheckErrors("CvWaterMap::DoRenderMethod (OpenGL - follows PatchRender)");
  gl.CheckErrors("CvWaterMap::DoRenderMethod (OpenGL - follows glDisable)");
  FreeTileLocks(true);
  return true;
}

// Returns 1 for a triangle drawn and 0 for one left out.
int CvWaterMap::DrawTriangle(int lx, int ly, int rx, int ry, int ax, int ay) {
  // As on the terrain: a triangle wholly past the map's edge is not there.
  if ((lx >= m_width && rx >= m_width && ax >= m_width) || (ly >= m_height && ry >= m_height && ay >= m_height))
    return 0;
  // Zeroed so that a corner ReadPixel does not fill counts as type 0 in the tests below.
  QevWMPixel l{}, r{}, a{};
  ReadPixel(lx, ly, &l);
  ReadPixel(rx, ry, &r);
  ReadPixel(ax, ay, &a);
  // A corner of type 0 takes over a neighbour's whole pixel. If only a has a type, l copies a,
  // then r copies l, and all three lie at a's level. If none has one, they stay 0 and the triangle
  // is dropped below.
  if (l.Type == 0) l = r.Type != 0 ? r : a;
  if (r.Type == 0) r = l.Type != 0 ? l : a;
  if (a.Type == 0) a = r.Type != 0 ? r : l;
  // Type 90 is not wet, yet being non-zero it can still lend its level to a corner of type 0.
  auto wet = [](const QevWMPixel& p) { return p.Type != 0 && p.Type != 90; };
  if (!wet(l) && !wet(r) && !wet(a)) return 0;
  const float vf = m_landscape->verticalFactor;
  const float hL = l.Level * vf, hR = r.Level * vf, hA = a.Level * vf;
  const int mode = EffectiveMode();
  CvGl& gl = SceneGl();
  auto vertex = [&](int x, int y, float h) {
    // Texture coordinates count from the patch's origin, with the patch's own offset added.
    if (mode == CvLandscape::kTextured)
      gl.TexCoord(0, (x - m_patchX) * m_texScaleS + m_texOffsetS, (y - m_patchY) * m_texScaleT + m_texOffsetT);
    gl.Vertex(static_cast<float>(x), static_cast<float>(y), h);
  };
  // The filled modes send three vertices and the wireframe three pairs, so the primitive open at
  // this point must be GL_TRIANGLES or GL_LINES to match.
  if (mode == CvLandscape::kPolygon) {
    gl.Colour(0.1f, 0.3f, 0.5f, 0.5f);
    vertex(lx, ly, hL), vertex(ax, ay, hA), vertex(rx, ry, hR);
  } else if (mode == CvLandscape::kWireframe) {
    gl.Colour(0, 0.2f, 0.8f, 0.5f);
    vertex(lx, ly, hL), vertex(rx, ry, hR);
    vertex(lx, ly, hL), vertex(ax, ay, hA);
    vertex(rx, ry, hR), vertex(ax, ay, hA);
  } else if (mode == CvLandscape::kTextured) {
    gl.Colour(1, 1, 1, textureAlpha);
    vertex(lx, ly, hL), vertex(ax, ay, hA), vertex(rx, ry, hR);
  }
  ++m_landscape->triangleCount;
  return 1;
}

}  // namespace vorn::vistrel
