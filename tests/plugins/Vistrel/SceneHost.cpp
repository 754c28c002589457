/*
 * Answers the plugin API's map, tile and buffer calls from pixel records kept beside the fake
 * host's variables. The constructor publishes the object through g_scene and Install fills a name
 * table with captureless lambdas; Lookup serves that table first and falls back to CFakeHost. A
 * handle names a FakeVar, and the same pointer is the key of its SceneMap in m_maps and of its
 * item type in m_itemTypes. The lambdas reach this state only through g_scene, so a scene must be
 * alive while they are called, and one at a time. SceneTest builds the scene before it binds the
 * API and swaps the GL in last.
 */
#include "SceneHost.h"

#include <algorithm>
#include <cstring>

namespace vorn::test {

namespace {

CSceneHost* g_scene = nullptr;

// Expands the API list into pairs of entry id, as text, and the name clients look up. It is built
// on the first call and then shared.
const std::map<std::string, std::string>& DottedById() {
  static const std::map<std::string, std::string> names = {
#define SCENE_NAME(id, name, ...) {#id, name},
      QEV_HOST_API(SCENE_NAME)
#undef SCENE_NAME
  };
  return names;
}

// Gives null for no scene, a null handle or a variable without a pixel record, so the entries need
// a single test for all three.
SceneMap* M(QevHVar h) {
  if (!g_scene || !h) return nullptr;
  auto it = g_scene->m_maps.find(V(h));
  return it == g_scene->m_maps.end() ? nullptr : it->second.get();
}

// Bytes per pixel. A type not listed counts as one byte, so buffer sizes and offsets never
// collapse to zero.
int PixelSizeOf(int type) {
  switch (type) {
    case QEV_MAPTYPE_BYTE: return 1;
    case QEV_MAPTYPE_WORD: return 2;
    case QEV_MAPTYPE_RGB:
    case QEV_MAPTYPE_TN: return 3;
    case QEV_MAPTYPE_RGBA:
    case QEV_MAPTYPE_HF:
    case QEV_MAPTYPE_DWORD: return 4;
    case QEV_MAPTYPE_WM:
    case QEV_MAPTYPE_AUXWM: return 8;
    case QEV_MAPTYPE_DM: return 10;
    default: return 1;
  }
}

// The size_t cast comes first so the whole product is computed in size_t. A 64 x 64 map of 4-byte
// pixels takes 16384 bytes.
void InitPixels(FakeVar* v, SceneMap& m, int type, int w, int h) {
  m.type = type;
  m.pixelSize = PixelSizeOf(type);
  m.pixels.assign(size_t(w) * h * m.pixelSize, 0);
  v->width = w;
  v->height = h;
}

// Reads the variable without a null check, so callers test M(h) first and rely on short-circuit
// evaluation.
bool Inside(QevHVar h, int x, int y) { return x >= 0 && y >= 0 && x < V(h)->width && y < V(h)->height; }

}  // namespace

CSceneHost& CSceneHost::Current() { return *g_scene; }

// Static, because InitAPI takes a plain function pointer. Names found in the scene's table win
// over the fake host's entries.
QevProc CSceneHost::Lookup(QevHVar hID, const char* name) {
  if (g_scene && name) {
    auto it = g_scene->m_entries.find(name);
    if (it != g_scene->m_entries.end()) return it->second;
  }
  return CFakeHost::Lookup(hID, name);
}

CSceneHost::CSceneHost(CFakeHost& host) : m_host(host) {
  g_scene = this;
  Install();
}

// From here on Lookup goes straight to the fake host and M finds no map.
CSceneHost::~CSceneHost() { g_scene = nullptr; }

// The variable belongs to the host's temporary list and the pixel record to m_maps. Without stored
// pixels the size is still set, but map_GetDataPtr gives null and map_GetPixel writes zeros.
FakeVar* CSceneHost::AddMap(int type, int width, int height, float scale, bool storePixels) {
  FakeVar* v = m_host.Temp().Append(std::make_unique<FakeVar>(QEV_TYPE_MAP));
  auto m = std::make_unique<SceneMap>();
  if (storePixels) {
    InitPixels(v, *m, type, width, height);
  } else {
    m->type = type, m->pixelSize = PixelSizeOf(type), m->stored = false;
    v->width = width, v->height = height;
  }
  v->scale = scale;
  m_maps[v] = std::move(m);
  return v;
}

FakeVar* CSceneHost::AddMosaic(int type, int width, int height, int tileSize, float scale, bool storePixels) {
  FakeVar* v = AddMap(type, width, height, scale, storePixels);
  SceneMap& m = Map(v);
  m.mosaic = true;
  m.tileSize = tileSize;
  // Rounds up so a partial tile still counts: width 100 with tiles of 64 gives 163 / 64 = 2, and
  // width 128 gives 191 / 64 = 2.
  m.tilesX = (width + tileSize - 1) / tileSize;
  m.tilesY = (height + tileSize - 1) / tileSize;
  // One block of zeros serves every tile of an unstored mosaic, so memory does not grow with the
  // map.
  if (!storePixels) m.zeroTile.assign(size_t(tileSize) * tileSize * m.pixelSize, 0);
  // Tiles are pushed row by row; SetPixel and map_GetMosaicTile depend on this order for their
  // index tx + ty * tilesX.
  for (int ty = 0; ty < m.tilesY; ++ty)
    for (int tx = 0; tx < m.tilesX; ++tx) {
      auto tile = std::make_unique<SceneTile>();
      tile->map = &m;
      tile->x = tx, tile->y = ty;
      if (storePixels) tile->data.assign(size_t(tileSize) * tileSize * m.pixelSize, 0);
      m.tiles.push_back(std::move(tile));
    }
  return v;
}

// Writes the flat copy and, for a mosaic, the tile copy too, so map_GetPixel and tile_GetDataPtr
// agree. For (100, 100) in a 128-wide map of 4-byte pixels with tiles of 64, the flat offset is
// 12900 * 4 = 51600, the tile is 1 + 1 * 2 = 3 and the offset inside it is (36 * 64 + 36) * 4 =
// 9360. Callers must pass coordinates inside a map that stores its pixels.
void CSceneHost::SetPixel(FakeVar* map, int x, int y, const void* pixel) {
  SceneMap& m = Map(map);
  std::memcpy(&m.pixels[(size_t(y) * map->width + x) * m.pixelSize], pixel, m.pixelSize);
  if (m.mosaic) {
    SceneTile& t = *m.tiles[x / m.tileSize + (y / m.tileSize) * m.tilesX];
    std::memcpy(&t.data[(size_t(y % m.tileSize) * m.tileSize + x % m.tileSize) * m.pixelSize], pixel, m.pixelSize);
  }
}

// Counts tiles, not locks: a tile locked three times adds one.
int CSceneHost::LockedTiles() const {
  int n = 0;
  for (const auto& [v, m] : m_maps)
    for (const auto& t : m->tiles) n += t->locks > 0;
  return n;
}

// Within a map the coordinates come row by row, so tests can compare the list directly. Several
// maps follow in pointer order.
std::vector<std::pair<int, int>> CSceneHost::LockedTileCoords() const {
  std::vector<std::pair<int, int>> out;
  for (const auto& [v, m] : m_maps)
    for (const auto& t : m->tiles)
      if (t->locks > 0) out.emplace_back(t->x, t->y);
  return out;
}

FakeVar* CSceneHost::AddBuffer(int32_t itemType, int32_t itemSize, const void* items, int32_t count) {
  FakeVar* v = m_host.Temp().Append(std::make_unique<FakeVar>(QEV_TYPE_BUFFER));
  v->nItems = count;
  v->itemSize = itemSize;
  v->block.assign(size_t(count) * itemSize, 0);
  // An empty buffer skips the copy, so items may be null when count is 0.
  if (count) std::memcpy(v->block.data(), items, v->block.size());
  m_itemTypes[v] = itemType;
  return v;
}

// Variadic because the commas in a lambda body would otherwise split it into several macro
// arguments. Assigning to the typed pointer first lets the compiler check the signature before the
// cast erases it, and at() throws for an id that the API list lacks.
#define SCENE(id, ...)                                                 \
  do {                                                                 \
    QevApiProc_##id proc = __VA_ARGS__;                                \
    m_entries[DottedById().at(#id)] = reinterpret_cast<QevProc>(proc); \
  } while (0)

void CSceneHost::Install() {
  SCENE(map_Init, [](QevHVar, QevHVar h, int32_t nx, int32_t ny, int32_t type, float scale, bool) {
    // Bad input is refused before the map lookup below can create an empty slot.
    if (!h || V(h)->type != QEV_TYPE_MAP || nx <= 0 || ny <= 0) return false;
    auto& slot = g_scene->m_maps[V(h)];
    // Replaces any earlier record together with its tiles, so tile handles taken from it are no
    // longer valid.
    slot = std::make_unique<SceneMap>();
    InitPixels(V(h), *slot, type, nx, ny);
    V(h)->scale = scale;
    return true;
  });
  SCENE(map_GetMapType, [](QevHVar, QevHVar h) -> int32_t {
    // Counted before the handle is checked, so failed calls count as well.
    ++g_scene->mapCalls;
    return M(h) ? M(h)->type : 0;
  });
  SCENE(map_GetPixelSize, [](QevHVar, QevHVar h) -> int32_t { return M(h) ? M(h)->pixelSize : 0; });
  SCENE(map_GetDataPtr, [](QevHVar, QevHVar h) -> void* {
    ++g_scene->mapCalls;
    SceneMap* m = M(h);
    // A mosaic gives null although it has a flat copy, which makes the caller go through its
    // tiles.
    return m && !m->mosaic && !m->pixels.empty() ? m->pixels.data() : nullptr;
  });
  SCENE(map_GetPixel, [](QevHVar, QevHVar h, int32_t x, int32_t y, void* dest) {
    ++g_scene->mapCalls;
    SceneMap* m = M(h);
    if (!m || !dest || !Inside(h, x, y)) return false;
    if (!m->stored) return std::memset(dest, 0, m->pixelSize), true;
    std::memcpy(dest, &m->pixels[(size_t(y) * V(h)->width + x) * m->pixelSize], m->pixelSize);
    return true;
  });
  SCENE(map_SetPixel, [](QevHVar, QevHVar h, int32_t x, int32_t y, const void* src) {
    if (!M(h) || !src || !Inside(h, x, y)) return false;
    g_scene->SetPixel(V(h), x, y, src);
    return true;
  });
  // Returns the pixel at the truncated position without blending: (2.9, 3.2) reads pixel (2, 3).
  SCENE(map_LinInterp, [](QevHVar, QevHVar h, double x, double y, void* dest) {
    SceneMap* m = M(h);
    if (!m || m->type != QEV_MAPTYPE_HF || !Inside(h, int(x), int(y))) return false;
    std::memcpy(dest, &m->pixels[(size_t(int(y)) * V(h)->width + int(x)) * 4], 4);
    return true;
  });
  SCENE(map_GetMinMaxAlt, [](QevHVar, QevHVar h, float* lo, float* hi) {
    SceneMap* m = M(h);
    // Fails until a test sets hasMinMax, and then leaves both outputs untouched.
    if (!m || !m->hasMinMax) return false;
    *lo = m->minAlt, *hi = m->maxAlt;
    return true;
  });
  SCENE(map_GetMosaicFlag, [](QevHVar, QevHVar h) {
    ++g_scene->mapCalls;
    return M(h) && M(h)->mosaic;
  });
  SCENE(map_GetMosaicTileSize, [](QevHVar, QevHVar h) -> int32_t { return M(h) ? M(h)->tileSize : 0; });
  SCENE(map_GetMosaicTilesX, [](QevHVar, QevHVar h) -> int32_t { return M(h) ? M(h)->tilesX : 0; });
  SCENE(map_GetMosaicTilesY, [](QevHVar, QevHVar h) -> int32_t { return M(h) ? M(h)->tilesY : 0; });
  SCENE(map_GetFlag,
        [](QevHVar, QevHVar h, int32_t flag) { return flag == QEV_MAPFLAG_ISMOSAIC && M(h) && M(h)->mosaic; });
  SCENE(map_GetMosaicTile, [](QevHVar, QevHVar h, int32_t tx, int32_t ty) -> QevHTile {
    ++g_scene->mapCalls;
    SceneMap* m = M(h);
    if (!m || !m->mosaic || tx < 0 || ty < 0 || tx >= m->tilesX || ty >= m->tilesY) return nullptr;
    return m->tiles[tx + ty * m->tilesX].get();
  });
  SCENE(tile_SetLock, [](QevHVar, QevHTile h, bool lock) {
    ++g_scene->mapCalls;
    auto* t = static_cast<SceneTile*>(h);
    if (!t) return false;
    // Locks nest. An unlock without a lock fails and is not counted, so equal lock and unlock
    // totals mean that every counted lock was released.
    if (lock) {
      ++t->locks, ++g_scene->lockCalls;
    } else {
      if (t->locks <= 0) return false;
      --t->locks, ++g_scene->unlockCalls;
    }
    return true;
  });
  SCENE(tile_GetDataPtr, [](QevHVar, QevHTile h) -> void* {
    auto* t = static_cast<SceneTile*>(h);
    // Data is handed out only while the tile is locked, so code that forgets the lock gets null.
    if (!t || t->locks <= 0) return nullptr;
    return t->map->stored ? t->data.data() : t->map->zeroTile.data();
  });
  SCENE(map_SetBusyFlag, [](QevHVar, QevHVar h, bool busy) {
    if (!M(h)) return false;
    M(h)->busy = busy;
    return true;
  });
  SCENE(map_GetMipmapResStep, [](QevHVar, QevHVar h) -> int32_t { return M(h) ? M(h)->mipStep : 0; });
  SCENE(map_GetMipmapMaxLevel, [](QevHVar, QevHVar h) -> int32_t { return M(h) ? M(h)->mipMax : 0; });
  SCENE(map_GetMipmapLevel, [](QevHVar, QevHVar h, int32_t level) -> QevHVar {
    SceneMap* m = M(h);
    if (!m) return nullptr;
    auto it = m->mipLevels.find(level);
    return it == m->mipLevels.end() ? nullptr : it->second;
  });

  SCENE(buffer_ItemType, [](QevHVar, QevHVar h) -> int32_t {
    auto it = g_scene->m_itemTypes.find(V(h));
    return it == g_scene->m_itemTypes.end() ? 0 : it->second;
  });
  SCENE(buffer_MemSize, [](QevHVar, QevHVar h) -> int32_t { return h ? int32_t(V(h)->block.size()) : 0; });
  SCENE(buffer_GetValue, [](QevHVar, QevHVar h, int32_t index, void* dest) {
    if (!h || index < 0 || index >= V(h)->nItems) return false;
    std::memcpy(dest, V(h)->block.data() + size_t(index) * V(h)->itemSize, V(h)->itemSize);
    return true;
  });
  // Buffers copy their items and item type; everything else as the fake.
  SCENE(var_CopyValue, [](QevHVar, QevHVar hDest, QevHVar hSrc) {
    FakeVar *d = V(hDest), *s = V(hSrc);
    if (!d || !s || d->type != s->type) return false;
    d->text = s->text;
    std::memcpy(d->value, s->value, sizeof d->value);
    if (s->type == QEV_TYPE_BUFFER) {
      d->block = s->block;
      d->nItems = s->nItems;
      d->itemSize = s->itemSize;
      auto it = g_scene->m_itemTypes.find(s);
      // A source without a recorded item type leaves the destination's entry as it was.
      if (it != g_scene->m_itemTypes.end()) g_scene->m_itemTypes[d] = it->second;
    }
    return true;
  });
  // uint (106) values, four bytes.
  SCENE(var_SetValueEx, [](QevHVar, QevHVar h, int32_t type, const void* src) {
    if (!h || !src) return false;
    if (type == 106 && V(h)->type == 106) {
      std::memcpy(V(h)->value, src, 4);
      return true;
    }
    // Size 0 marks a type this entry does not handle, and the call then fails without writing.
    const size_t size = type == QEV_TYPE_BOOL ? 1 : (type == QEV_TYPE_INT || type == QEV_TYPE_FLOAT) ? 4 : 0;
    if (V(h)->type != type || !size) return false;
    std::memcpy(V(h)->value, src, size);
    return true;
  });
  SCENE(var_GetValueEx, [](QevHVar, QevHVar h, int32_t type, void* dest) {
    if (!h || !dest || V(h)->type != type) return false;
    const size_t size = type == QEV_TYPE_BOOL                                             ? 1
                        : (type == QEV_TYPE_INT || type == QEV_TYPE_FLOAT || type == 106) ? 4
                                                                                          : 0;
    if (!size) return false;
    std::memcpy(dest, V(h)->value, size);
    return true;
  });
}

#undef SCENE

// modes holds one entry per vertex, so six GL_TRIANGLES vertices make two triangles and an
// incomplete one is dropped by the division.
size_t CRecordingGl::TriangleCount() const {
  return static_cast<size_t>(std::count(modes.begin(), modes.end(), GLenum(GL_TRIANGLES))) / 3;
}

void SceneTest::SetUp() {
  // The scene must exist before InitAPI runs, since Lookup reads its table through g_scene.
  scene = std::make_unique<CSceneHost>(host);
  ASSERT_TRUE(g_ExtAPI.InitAPI(&CSceneHost::Lookup, host.ID()));
  m_previousGl = vistrel::SetSceneGl(&gl);
}

// The recording GL is a member of the fixture and dies with it, so the previous one has to be put
// back.
void SceneTest::TearDown() { vistrel::SetSceneGl(m_previousGl); }

// Counts reports, not occurrences: a report that holds the text twice adds one.
int SceneTest::Reported(const std::string& text) const {
  return static_cast<int>(std::count_if(host.reports.begin(), host.reports.end(),
                                        [&](const std::string& r) { return r.find(text) != std::string::npos; }));
}

}  // namespace vorn::test
