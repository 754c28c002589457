/*
 * Draws a height map as terrain with few triangles where the ground is flat or far away and many
 * where it is rough. InitData binds the host's map and cuts it into square patches, two binary
 * triangle trees each. A frame then needs RoamReset (visibility, fresh trees, neighbour links),
 * RoamTessellate (splits) and DoRenderMethod (draws the leaves), in that order. The trees of all
 * patches share one node array, addressed by index, where index 0 means no node. Heights for these
 * passes come through ReadPixel, from flat memory, a locked tile or the host's own pixel call.
 */
#include "plugins/Vistrel/scene/Heightfield.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plugins/Vistrel/scene/Landscape.h"
#include "plugins/Vistrel/scene/SceneGl.h"
#include "plugins/Vistrel/scene/TextureMap.h"
#include "plugins/api/CqVar.h"
#include "plugins/api/ExtAPI.h"
#include "plugins/api/PluginText.h"

namespace vorn::vistrel {

namespace {
void Report(const char* text) { g_ExtAPI.ReportError(text); }
void Log(const char* text) { g_ExtAPI.WriteToLog(text); }
}  // namespace

// ======================= CvRoamPatch =======================

bool CvRoamPatch::Init(int originX, int originY, int size, CvHeightfield* heightfield) {
  if (!heightfield) {
    Report("CvRoamPatch::Init error:\r\n - invalid heightfield handle");
    return false;
  }
  if (!heightfield->GetLandscape()) {
    Report("CvRoamPatch::Init error:\r\n - invalid landscape handle");
    return false;
  }
  m_heightfield = heightfield;
  m_landscape = heightfield->GetLandscape();
  m_x = originX, m_y = originY, m_size = size;
  // Reset writes to the two base nodes, so m_baseLeft and m_baseRight must be set before Init is
  // called, as RoamAllocatePatches does.
  Reset();
  m_cx = m_x + m_size / 2;
  m_cy = m_y + m_size / 2;
  m_dirty = true;
  m_visible = false;
  m_heightsCached = false;
  return true;
}

// Puts the patch back to one square of two whole triangles, each the other's base neighbour across
// the diagonal. Child links are dropped without freeing anything, since RoamReset rewinds the pool
// as a whole. The outer neighbours stay 0 until RoamReset links them.
bool CvRoamPatch::Reset() {
  RoamTriNode& l = m_heightfield->Node(m_baseLeft);
  RoamTriNode& r = m_heightfield->Node(m_baseRight);
  l = RoamTriNode{0, 0, m_baseRight, 0, 0};
  r = RoamTriNode{0, 0, m_baseLeft, 0, 0};
  return true;
}

// Nothing is recomputed here. The variance follows at the next RoamReset that finds the patch
// visible, or at the latest when it is drawn; the heights follow when UpdateVisibility next needs
// them.
void CvRoamPatch::MarkDirty() {
  m_dirty = true;
  // The visibility heights follow the map too.
  m_heightsCached = false;
}

namespace {
// A height for the variance and visibility passes: clamped to the map, 0
// when the read fails.
float HeightAt(CvHeightfield& hf, int x, int y) {
  // Patches at the right and lower edge may reach past the map: with width 100 and patch size 64
  // the second patch ends at 128 and reads column 99 there. The inner max keeps the upper bound
  // from falling below 0 on an empty map, which std::clamp does not allow.
  x = std::clamp(x, 0, std::max(hf.GetMapWidth() - 1, 0));
  y = std::clamp(y, 0, std::max(hf.GetMapHeight() - 1, 0));
  float h = 0;
  hf.GetHeight(x, y, &h);
  return h;
}
}  // namespace

bool CvRoamPatch::ComputeVariance() {
  CvHeightfield& hf = *m_heightfield;
  const int x2 = std::min(m_x + m_size, hf.GetMapWidth() - 1);
  const int y2 = std::min(m_y + m_size, hf.GetMapHeight() - 1);
  const float hA = HeightAt(hf, m_x, y2), hB = HeightAt(hf, x2, m_y), hC = HeightAt(hf, m_x, m_y),
              hD = HeightAt(hf, x2, y2);
  // The recursion writes into whichever table m_current points to, so it is switched before each
  // tree. Both trees share the diagonal from (m_x, y2) to (x2, m_y); the left one has its apex at
  // the patch's origin, the right one at the opposite corner.
  m_current = m_leftVariance;
  ComputeNodeVariance(m_x, y2, hA, x2, m_y, hB, m_x, m_y, hC, 1);
  m_current = m_rightVariance;
  ComputeNodeVariance(x2, m_y, hB, m_x, y2, hA, x2, y2, hD, 1);
  m_dirty = false;
  return true;
}

// A node's variance is the gap between the real height at the middle of its long side and the
// straight line between the ends, or a descendant's gap if that is larger. Ends at 10 and 20 with
// 18 between them give |18 - 15| = 3. Taking the maximum upwards matters: otherwise a flat looking
// parent would stop the split and hide a bump below it.
float CvRoamPatch::ComputeNodeVariance(int lx, int ly, float lz, int rx, int ry, float rz, int ax, int ay, float az,
                                       int node) {
  const int mx = (lx + rx) >> 1, my = (ly + ry) >> 1;
  const float hm = HeightAt(*m_heightfield, mx, my);
  float v = std::fabs(hm - (lz + rz) * 0.5f);
  // The recursion goes on while the long side spans 8 pixels or more on an axis. In a patch of 64
  // it runs from 64 by 64 through 64 by 0, 32 by 32 and so on, and ends at 4 by 4.
  if (std::abs(lx - rx) >= 8 || std::abs(ly - ry) >= 8) {
    v = std::max(v, ComputeNodeVariance(ax, ay, az, lx, ly, lz, mx, my, hm, 2 * node));
    v = std::max(v, ComputeNodeVariance(rx, ry, rz, ax, ay, az, mx, my, hm, 2 * node + 1));
  }
  // Nodes are numbered as in a heap (root 1, children 2n and 2n + 1), so indices 1 to 511 hold the
  // first nine levels. Deeper nodes are not stored, but their values still reach the parents
  // through the return value.
  if (node < 512) m_current[node] = v;
  return v;
}

// The answer is left in m_visible; the return value is true on every path. A near radius or far
// distance of 0 switches that test off.
bool CvRoamPatch::UpdateVisibility(float cone, float nearRadius, float farDistance) {
  m_visible = false;
  const CvCamera* camera = m_landscape->GetCamera();
  if (!camera) {
    // Without a camera there is no level of detail to decide.
    m_visible = true;
    return true;
  }
  const Vec3d& p = camera->position;
  const double ax = std::fabs(m_cx - p.x), ay = std::fabs(m_cy - p.y);
  m_cameraDistance = Vec3dLength(Vec3dSub(Vec3d{double(m_cx), double(m_cy), m_centreHeight}, p));
  // Weights the variance by nearness when the landscape optimises for the view. With a far
  // distance of 1000, a patch 250 away gets 4, so a variance of 0.5 counts as 2.
  m_distanceScale = farDistance / m_cameraDistance;
  const double flat = ax * ax + ay * ay;
  // Close patches count as visible without a look at the view cone, because the camera can stand
  // over a patch whose five test points all lie outside the cone. Patch size 64 gives a radius of
  // 128 from RoamReset: a centre 100 away in x and 50 in y has 12500 against 16384 and passes.
  if (nearRadius != 0 && flat < double(nearRadius) * nearRadius) {
    m_visible = true;
    return true;
  }
  if (farDistance != 0 && flat > double(farDistance) * farDistance) return true;
  // Reached just for patches between the two distances, so others cost no height reads. The values
  // are kept until MarkDirty, which has to be called when the map's heights change.
  if (!m_heightsCached) {
    CvHeightfield& hf = *m_heightfield;
    m_centreHeight = HeightAt(hf, m_cx, m_cy);
    m_h00 = HeightAt(hf, m_x, m_y);
    m_h10 = HeightAt(hf, m_x + m_size - 1, m_y);
    m_h01 = HeightAt(hf, m_x, m_y + m_size - 1);
    m_h11 = HeightAt(hf, m_x + m_size - 1, m_y + m_size - 1);
    m_heightsCached = true;
  }
  const Vec3d points[5] = {{double(m_cx), double(m_cy), m_centreHeight},
                           {double(m_x), double(m_y), m_h00},
                           {double(m_x + m_size), double(m_y), m_h10},
                           {double(m_x), double(m_y + m_size), m_h01},
                           {double(m_x + m_size), double(m_y + m_size), m_h11}};
  for (const Vec3d& point : points)
    if (camera->IsVisible(point, cone, nearRadius)) {
      m_visible = true;
      break;
    }
  return true;
}

bool CvRoamPatch::Tesselate() {
  const int x = m_x, y = m_y, s = m_size;
  m_current = m_leftVariance;
  TessellateNode(m_baseLeft, x, y + s, x + s, y, x, y, 1);
  m_current = m_rightVariance;
  TessellateNode(m_baseRight, x + s, y, x, y + s, x + s, y + s, 1);
  return true;
}

// Corners are not stored in the nodes; they are passed down and halved on the way. A node's index
// must fit the table in m_current, which is why Tesselate starts both trees at 1.
void CvRoamPatch::TessellateNode(uint32_t node, int lx, int ly, int rx, int ry, int ax, int ay, int index) {
  const int W = m_heightfield->GetMapWidth(), H = m_heightfield->GetMapHeight();
  if ((lx >= W && rx >= W && ax >= W) || (ly >= H && ry >= H && ay >= H)) return;
  // A triangle that straddles the map's edge is split whatever its variance, so that its pieces
  // end up inside the map or wholly outside, where the test above drops them. With width 100, the
  // patch from 64 to 128 always starts this way.
  const bool partlyOutside = lx > W || rx > W || ax > W || ly > H || ry > H || ay > H;
  // Nodes past the table have no stored variance. They split whenever the descent reaches them,
  // which takes a parent that was itself due to split.
  if (index < 512) {
    float v = m_current[index];
    if (m_landscape->optimiseForView) v *= static_cast<float>(m_distanceScale);
    if (!(v > m_landscape->frameVariance) && !partlyOutside) return;
  }
  // The split can be refused when the pool is short, and then there are no children and the
  // descent ends with a coarser triangle. The node may also have been split already by a
  // neighbour, in which case the call changes nothing.
  m_heightfield->SplitNode(node);
  const RoamTriNode& n = m_heightfield->Node(node);
  if (n.leftChild && (std::abs(lx - rx) >= 2 || std::abs(ly - ry) >= 2)) {
    const int mx = (lx + rx) >> 1, my = (ly + ry) >> 1;
    const uint32_t left = n.leftChild, right = n.rightChild;
    TessellateNode(left, ax, ay, lx, ly, mx, my, 2 * index);
    TessellateNode(right, rx, ry, ax, ay, mx, my, 2 * index + 1);
  }
}

bool CvRoamPatch::DoRenderMethod() {
  if (m_dirty) ComputeVariance();
  CvHeightfield& hf = *m_heightfield;
  // PatchRenderBegin sets the textures and opens the OpenGL primitive, RenderNode then emits
  // nothing but vertices, and PatchRenderEnd closes it. State changes such as a texture bind are
  // not allowed in between.
  if (!hf.PatchRenderBegin(m_x, m_y, this)) {
    Report("CvRoamPatch::DoRenderMethod error:\r\n - call to PatchRenderBegin failed");
    return false;
  }
  const int x = m_x, y = m_y, s = m_size;
  RenderNode(m_baseLeft, x, y + s, x + s, y, x, y);
  RenderNode(m_baseRight, x + s, y, x, y + s, x + s, y + s);
  if (!hf.PatchRenderEnd()) {
    Report("CvRoamPatch::DoRenderMethod error:\r\n - call to PatchRenderEnd failed");
    return false;
  }
  return SceneGl().CheckErrors("CvRoamPatch::DoRenderMethod (OpenGL - follows PatchRenderEnd)");
}

// Draws the leaves alone. The corners are derived again from the patch's square, so the midpoint
// rule and the order of the children's corners must stay the same as in TessellateNode. That order
// also keeps the winding, on which back face culling depends.
void CvRoamPatch::RenderNode(uint32_t node, int lx, int ly, int rx, int ry, int ax, int ay) {
  const RoamTriNode& n = m_heightfield->Node(node);
  if (n.leftChild) {
    const int mx = (lx + rx) >> 1, my = (ly + ry) >> 1;
    const uint32_t left = n.leftChild, right = n.rightChild;
    RenderNode(left, ax, ay, lx, ly, mx, my);
    RenderNode(right, rx, ry, ax, ay, mx, my);
  } else {
    m_heightfield->DrawTriangle(lx, ly, rx, ry, ax, ay);
  }
}

bool CvRoamPatch::RenderFullDetail() {
  const int W = m_heightfield->GetMapWidth(), H = m_heightfield->GetMapHeight();
  // Two triangles for each cell, without the trees. A cell needs the pixel to its right and the
  // one below, hence the bounds of H - 1 and W - 1: with width 100 the last cell starts at 98 and
  // ends at column 99.
  for (int i = m_y; i < std::min(m_y + m_size, H - 1); ++i)
    for (int j = m_x; j < std::min(m_x + m_size, W - 1); ++j) {
      m_heightfield->DrawTriangle(j, i + 1, j + 1, i, j, i);
      m_heightfield->DrawTriangle(j + 1, i, j, i + 1, j + 1, i + 1);
    }
  return true;
}

// ======================= CvHeightfield: ROAM =======================

CvHeightfield::CvHeightfield()
    : m_textureMap(std::make_unique<CvTextureMap>(this)), m_detailMap(std::make_unique<CvTextureMap>(this)) {}

CvHeightfield::~CvHeightfield() {
  FreeData();
  // FreeData returns early unless InitData ran to its end, so patches left by a failed start are
  // released here.
  RoamFreePatches();
}

bool CvHeightfield::RoamInit() {
  if (!m_patches.empty()) RoamFreePatches();
  Log("CvHeightfield::RoamInit - calling RoamAllocPatches");
  if (!RoamAllocatePatches()) {
    Report("CvHeightfield::RoamInit error:\r\n - call to RoamAllocatePatches failed");
    return false;
  }
  Log("CvHeightfield::RoamInit - calling RoamReset");
  if (!RoamReset()) {
    Report("CvHeightfield::RoamInit error:\r\n - call to RoamReset failed");
    return false;
  }
  Log("CvHeightfield::RoamInit - calling RoamMarkDirty");
  if (!RoamMarkDirty()) {
    Report("CvHeightfield::RoamInit error:\r\n - call to RoamMarkDirty failed");
    return false;
  }
  Log("CvHeightfield::RoamInit - completed OK");
  return true;
}

bool CvHeightfield::RoamAllocatePatches() {
  if (!m_patches.empty()) {
    Report("CvHeightfield::RoamAllocatePatches error:\r\n - patches already allocated");
    return false;
  }
  if (m_width < 1 || m_height < 1) {
    Report("CvHeightfield::RoamAllocatePatches error:\r\n - invalid map size");
    return false;
  }
  if (!m_landscape) {
    Report("CvRoamPatch::Init error:\r\n - invalid landscape handle");
    Report("CvHeightfield::RoamInit error:\r\n - call to CvRoamPatch::Init failed");
    return false;
  }
  const int s = m_landscape->patchSize;
  if (s < 8 || s > 256) {
    Report("CvHeightfield::RoamAllocatePatches error:\r\n - invalid patch size (8->256)");
    return false;
  }
  // Rounded up so that the last patches cover the rest of the map: width 1000 with patch size 64
  // gives 1063 / 64 = 16 patches, the last from 960 to 1024.
  const int across = (m_width + s - 1) / s, down = (m_height + s - 1) / s;
  const uint64_t count = uint64_t(across) * down;
  // Array layout: slot 0 for "no node", then two base nodes for each patch, then the pool for
  // splits. With 256 patches the pool starts at 513. Links are 32-bit indices, which is the reason
  // for the limit below.
  const uint64_t need = 1 + 2 * count + m_poolSize;
  if (need > 0xFFFFFFFFu) {
    Report("CvHeightfield::RoamAllocatePatches error:\r\n - invalid map size");
    return false;
  }
  // An array that is already large enough is kept, so a rebuild allocates only when it has to
  // grow.
  if (!m_nodes || m_nodeCapacity < need) {
    m_nodes.reset(new RoamTriNode[need]);
    m_nodeCapacity = static_cast<uint32_t>(need);
  }
  m_nodes[0] = RoamTriNode{0, 0, 0, 0, 0};
  m_poolStart = static_cast<uint32_t>(1 + 2 * count);
  // A pool size set after the array was made applies at the next RoamInit.
  m_poolLimit = std::min(m_poolSize, m_nodeCapacity - m_poolStart);
  m_nextNode = 0;
  m_patchesAcross = across;
  m_patchesDown = down;
  for (uint64_t i = 0; i < count; ++i) {
    auto patch = std::make_unique<CvRoamPatch>();
    patch->m_baseLeft = static_cast<uint32_t>(1 + 2 * i);
    patch->m_baseRight = static_cast<uint32_t>(2 + 2 * i);
    CvRoamPatch* raw = patch.get();
    m_patches.push_back(std::move(patch));
    // Patches lie row by row, as GetPatch(column, row) expects. With 16 across and size 64, patch
    // 18 is column 2, row 1 and starts at (128, 64). It is stored before Init, so after a failure
    // the next RoamInit finds and frees the partial set.
    if (!raw->Init(static_cast<int>(i % across) * s, static_cast<int>(i / across) * s, s, this)) {
      Report("CvHeightfield::RoamInit error:\r\n - call to CvRoamPatch::Init failed");
      return false;
    }
  }
  return true;
}

bool CvHeightfield::RoamFreePatches() {
  m_patches.clear();
  m_patchesAcross = m_patchesDown = 0;
  return true;
}

CvRoamPatch* CvHeightfield::GetPatch(int index) const {
  return index >= 0 && index < GetPatchCount() ? m_patches[index].get() : nullptr;
}

CvRoamPatch* CvHeightfield::GetPatch(int column, int row) const {
  // Column and row are tested separately: column -1 of row 1 would otherwise turn into the last
  // patch of row 0. RoamReset counts on the null for patches at the map's edge.
  if (column < 0 || row < 0 || column >= m_patchesAcross || row >= m_patchesDown) return nullptr;
  return GetPatch(column + row * m_patchesAcross);
}

// Hands out pool nodes in sequence and returns 0 when the pool is used up. Nodes are never given
// back singly; RoamReset reclaims them all by setting m_nextNode to 0.
uint32_t CvHeightfield::AllocateNode() {
  if (m_nextNode >= m_poolLimit) return 0;
  const uint32_t index = m_poolStart + m_nextNode++;
  m_nodes[index] = RoamTriNode{0, 0, 0, 0, 0};
  return index;
}

bool CvHeightfield::RoamReset() {
  if (m_patches.empty()) {
    Report("CvHeightfield::RoamReset error:\r\n - Roam array is empty");
    return false;
  }
  // Rewinding the pool makes the last frame's child nodes free for reuse, so the Reset of each
  // patch below must follow before anything walks the trees.
  m_nextNode = 0;
  const CvCamera* camera = m_landscape ? m_landscape->GetCamera() : nullptr;
  const float cone = camera ? camera->GetViewCone() : 0;
  const float nearRadius = m_landscape ? 2.0f * m_landscape->patchSize : 0;
  const float farDistance = m_landscape ? static_cast<float>(m_landscape->farDistance) : 0;
  for (int row = 0; row < m_patchesDown; ++row)
    for (int column = 0; column < m_patchesAcross; ++column) {
      CvRoamPatch* patch = GetPatch(column, row);
      if (!patch) {
        Report("CvHeightfield::RoamReset error:\r\n - cannot get ROAM patch");
        return false;
      }
      if (!patch->Reset()) {
        Report("CvHeightfield::RoamReset error:\r\n - call to CvPatch::Reset failed");
        return false;
      }
      patch->UpdateVisibility(cone, nearRadius, farDistance);
      // A hidden patch keeps its two bare bases. If it is dirty it stays so, which puts off the
      // cost of its variance until it comes into view.
      if (!patch->IsVisible()) continue;
      RoamTriNode& bl = Node(patch->m_baseLeft);
      RoamTriNode& br = Node(patch->m_baseRight);
      CvRoamPatch* p;
      // The left tree borders on the patches at column - 1 and row - 1, the right tree on those at
      // column + 1 and row + 1, and each meets the opposite tree there. These links let a split
      // carry across patch borders. At the map's edge they are 0 and the triangle can split alone.
      bl.left = (p = GetPatch(column - 1, row)) ? p->m_baseRight : 0;
      br.left = (p = GetPatch(column + 1, row)) ? p->m_baseLeft : 0;
      bl.right = (p = GetPatch(column, row - 1)) ? p->m_baseRight : 0;
      br.right = (p = GetPatch(column, row + 1)) ? p->m_baseLeft : 0;
      if (patch->IsDirty() && !patch->ComputeVariance()) {
        Report("CvHeightfield::RoamReset error:\r\n - call to CvPatch::ComputeVariance failed");
        return false;
      }
    }
  return true;
}

// Has to finish for all patches before any is drawn, since a split at a border can also split a
// triangle in a patch visited earlier.
bool CvHeightfield::RoamTessellate() {
  for (int row = 0; row < m_patchesDown; ++row)
    for (int column = 0; column < m_patchesAcross; ++column) {
      CvRoamPatch* patch = GetPatch(column, row);
      if (!patch) {
        Report("CvHeightfield::RoamTesellate error:\r\n - cannot get ROAM patch");
        return false;
      }
      if (patch->IsVisible() && !patch->Tesselate()) {
        Report("CvHeightfield::RoamTessellate error:\r\n cal to CvRoamPatch::Tesselate failed");
        return false;
      }
    }
  return true;
}

bool CvHeightfield::RoamMarkDirty() {
  for (int i = 0; i < GetPatchCount(); ++i) {
    CvRoamPatch* patch = GetPatch(i);
    if (!patch) {
      Report("CvHeightfield::RoamMarkDirty error:\r\n - cannot get ROAM patch");
      return false;
    }
    patch->MarkDirty();
  }
  // The host may have given the map new pixels.
  if (m_map && !m_tileSize) m_flatData = static_cast<const uint8_t*>(g_ExtAPI.map_GetDataPtr(m_map));
  return true;
}

// Splits a triangle together with the one across its long side, because splitting one half alone
// would leave a vertex in the middle of the other's edge and a crack in the terrain. If the base
// neighbour is coarser (its own base is another node), it is split first; that can climb through
// several neighbours and relinks n.base to the child that fits.
void CvHeightfield::SplitNode(uint32_t node) {
  RoamTriNode& n = m_nodes[node];
  if (n.leftChild) return;
  if (n.base && m_nodes[n.base].base != node) {
    SplitNode(n.base);
    // The pool ran out before the two formed a diamond: stay whole.
    if (n.base && m_nodes[n.base].base != node) return;
  }
  // The diamond splits whole or not at all.
  const bool baseToo = n.base && !m_nodes[n.base].leftChild;
  if (!SplitAvailable(baseToo ? 4 : 2)) return;
  const uint32_t lc = AllocateNode(), rc = AllocateNode();
  n.leftChild = lc;
  n.rightChild = rc;
  RoamTriNode& L = m_nodes[lc];
  RoamTriNode& R = m_nodes[rc];
  // The children's long sides are the parent's two short sides, so they inherit its left and right
  // neighbours as their bases, and they are each other's neighbour along the new edge.
  L.base = n.left;
  L.left = rc;
  R.base = n.right;
  R.right = lc;
  if (n.left) {
    // The neighbour still points at the parent, which is no longer a leaf. Whichever of its links
    // that is must now lead to the child on the shared side, or later splits would compare against
    // the wrong node.
    RoamTriNode& ln = m_nodes[n.left];
    if (ln.base == node)
      ln.base = lc;
    else if (ln.left == node)
      ln.left = lc;
    else if (ln.right == node)
      ln.right = lc;
  }
  if (n.right) {
    RoamTriNode& rn = m_nodes[n.right];
    if (rn.base == node)
      rn.base = rc;
    else if (rn.right == node)
      rn.right = rc;
    else if (rn.left == node)
      rn.left = rc;
  }
  if (n.base) {
    RoamTriNode& b = m_nodes[n.base];
    if (b.leftChild) {
      m_nodes[b.leftChild].right = rc;
      m_nodes[b.rightChild].left = lc;
      L.right = b.rightChild;
      R.left = b.leftChild;
    } else {
      // The other half now splits in turn. It finds this node's children already in place, takes
      // the branch above and links both pairs, so the children must be set before this call;
      // without them the two would call each other endlessly.
      SplitNode(n.base);
    }
  } else {
    L.right = 0;
    R.left = 0;
  }
}

// ======================= CvHeightfield: data =======================

bool CvHeightfield::InitData(QevHVar map, CvLandscape* landscape) {
  if (m_initialised) FreeData();
  m_landscape = landscape;
  m_map = map;
  if (!map) {
    Report("CvHeightfield::InitData error:\r\n - invalid handle to heightfield");
    return false;
  }
  const int type = g_ExtAPI.map_GetMapType(map);
  if (type != QEV_MAPTYPE_HF) {
    Report(Format("CvHeightfield::InitData error:\r\n - heightfield is initialised incorrectly (code = %d)", type)
               .c_str());
    m_map = nullptr;
    return false;
  }
  m_width = g_ExtAPI.map_GetWidth(map);
  m_height = g_ExtAPI.map_GetHeight(map);
  if (m_width <= 0 || m_height <= 0) {
    Report("CvHeightfield::InitData error:\r\n - invalid map size");
    m_width = m_height = 0;
    m_map = nullptr;
    return false;
  }
  m_pixelSize = sizeof(float);
  // Tiles before the patches: the visibility and variance passes of
  // RoamInit read heights already.
  InitTileLocks();
  Log(Format("CvHeightfield::InitData - calling RoamInit for %dx%d heightfield", m_width, m_height).c_str());
  if (!RoamInit()) {
    Report("CvHeightfield::InitData error:\r\n - RoamInit failed");
    FreeTileLocks(false);
    m_map = nullptr;
    return false;
  }
  Log("CvHeightfield::InitData - RoamInit completed OK");

  // From here on, a failure in the detail map or the elevation colours gives a warning and
  // switches that feature off; the terrain itself stays usable.
  if (!detailMapFileName.empty()) {
    Log("CvHeightfield::InitData - loading detail map");
    if (!m_detailMap->LoadFromFile(detailMapFileName.c_str(), GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT,
                                   true, detailTextureScale)) {
      Report("CvHeightfield::InitData warning:\r\n - CvTextureMap::LoadFromFile failed for detail map");
      detailMapShown = false;
    }
  } else {
    detailMapShown = false;
  }

  // Without a lookup image there is nothing to colour by elevation: the
  // terrain takes its default colour instead of a blank white.
  if (elevColourFileName.empty()) elevColourEnabled = false;
  if (!elevColourFileName.empty()) {
    Log("CvHeightfield::InitData - initialisng linear texture");
    CqMap image;
    if (!image.LoadFile(elevColourFileName.c_str(), QEV_MAPTYPE_RGB, nullptr, 0, 0)) {
      Report("CvHeightfield::InitData warning:\r\n - LoadMapFile failed for linear map");
      elevColourEnabled = false;
    } else {
      // Only the image's left column is used. It becomes a texture one pixel wide, in which the
      // vertical coordinate stands for the height.
      const int n = image.GetHeight();
      CqMap column;
      bool ok = n > 0 && column.Init(1, n, QEV_MAPTYPE_RGB, 1.0f, false);
      for (int i = 0; ok && i < n; ++i) {
        QevRGBPixel p;
        ok = image.GetPixel(0, i, &p) && column.SetPixel(0, i, &p);
      }
      const void* data = ok ? column.GetMapData() : nullptr;
      if (!data) {
        Report("CvHeightfield::InitData warning:\r\n - CqMap::GetMapData failed for linear map");
        elevColourEnabled = false;
      } else {
        CvGl& gl = SceneGl();
        m_elevTexture = gl.GenTexture();
        gl.BindTexture(m_elevTexture);
        gl.TexImage(GL_RGB8, 1, n, GL_RGB, GL_UNSIGNED_BYTE, data, false);
        if (!gl.IsTexture(m_elevTexture)) {
          Report("CvHeightfield::InitData warning:\r\n - glIsTexture failed for linear map");
          elevColourEnabled = false;
        } else {
          gl.TexParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
          gl.TexParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
          gl.TexParameter(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
          // Heights beyond the covered range keep the colour at the end of the column instead of
          // wrapping round to the other end.
          gl.TexParameter(GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
      }
    }
  }

  m_elevRange = elevRange;
  float minAlt = 0, maxAlt = 0;
  // The larger distance from 0 counts, so heights from -40 to 250 give 250. A range that is not
  // above 0 is replaced below, since the scale divides by it.
  if (autoElevRange && g_ExtAPI.map_GetMinMaxAlt(map, &minAlt, &maxAlt))
    m_elevRange = std::max(std::fabs(minAlt), std::fabs(maxAlt));
  if (m_elevRange <= 0) m_elevRange = 100;
  m_initialised = true;
  const float vf = m_landscape ? m_landscape->verticalFactor : 1.0f;
  // Vertex heights already carry the vertical factor from GetHeight, so it is divided out here:
  // factor 2 and range 250 give 1 / 500.
  m_elevColourScale = 1.0f / (vf * m_elevRange);
  Log("CvHeightfield::InitData - calling InitTileLocks");
  // This second call releases the tiles that RoamInit's passes locked; drawing locks the ones it
  // reads.
  InitTileLocks();
  Log("CvHeightfield::InitData - completed OK");
  return SceneGl().CheckErrors("CvHeightfield::InitData (OpenGL - end of function)");
}

bool CvHeightfield::ClearTextures() {
  m_textureMap->Free();
  m_detailMap->Free();
  if (m_elevTexture) SceneGl().DeleteTexture(m_elevTexture);
  m_elevTexture = 0;
  return true;
}

bool CvHeightfield::FreeData() {
  if (!m_initialised) return true;
  RoamFreePatches();
  ClearTextures();
  m_initialised = false;
  FreeTileLocks(false);
  m_map = nullptr;
  m_flatData = nullptr;
  m_width = m_height = 0;
  return SceneGl().CheckErrors("CvHeightfield::FreeData (OpenGL - end of function)");
}

// Chooses how ReadPixel will get its data: tile tables for a tiled map, one pointer for a flat
// one. A tiled map with an unusable grid gets neither, and its reads go through the host's pixel
// call.
bool CvHeightfield::InitTileLocks() {
  FreeTileLocks(false);
  m_tileSize = m_tilesAcross = m_tilesDown = 0;
  m_flatData = nullptr;
  if (m_map && g_ExtAPI.map_GetMosaicFlag(m_map)) {
    m_tileSize = g_ExtAPI.map_GetMosaicTileSize(m_map);
    m_tilesAcross = g_ExtAPI.map_GetMosaicTilesX(m_map);
    m_tilesDown = g_ExtAPI.map_GetMosaicTilesY(m_map);
    if (m_tileSize > 0 && m_tilesAcross > 0 && m_tilesDown > 0) {
      const size_t n = size_t(m_tilesAcross) * m_tilesDown;
      m_tileUsed.assign(n, 0);
      m_tileLocked.assign(n, 0);
      m_tileHandle.assign(n, nullptr);
      m_tileData.assign(n, nullptr);
    } else {
      m_tileSize = 0;
    }
  } else if (m_map) {
    m_flatData = static_cast<const uint8_t*>(g_ExtAPI.map_GetDataPtr(m_map));
  }
  return true;
}

bool CvHeightfield::SetTileLock(int x, int y) {
  if (m_tileUsed.empty() || m_tileSize <= 0) return true;
  ClampToMap(x, y);
  const int tx = std::min(x / m_tileSize, m_tilesAcross - 1), ty = std::min(y / m_tileSize, m_tilesDown - 1);
  const size_t t = size_t(tx) + size_t(ty) * m_tilesAcross;
  // Marked before the early return on purpose: a tile still locked from the last frame must count
  // as used again, or FreeTileLocks(true) would release it. With tile size 128 and 8 tiles across,
  // pixel (300, 130) is in tile (2, 1), entry 10.
  m_tileUsed[t] = 1;
  if (m_tileLocked[t]) return true;
  QevHTile tile = g_ExtAPI.map_GetMosaicTile(m_map, tx, ty);
  if (!tile || !g_ExtAPI.tile_SetLock(tile, true)) {
    Report("CvHeightfield::SetTileLock error:\r\n - cannot set tile lock");
    return false;
  }
  m_tileLocked[t] = 1;
  m_tileHandle[t] = tile;
  m_tileData[t] = static_cast<const uint8_t*>(g_ExtAPI.tile_GetDataPtr(tile));
  return true;
}

// With keepUsed, releases the tiles that were not read since the last call and then clears the
// marks, so each frame starts a new count. Without it, all locks go and the tables are emptied.
bool CvHeightfield::FreeTileLocks(bool keepUsed) {
  bool ok = true;
  for (size_t t = 0; t < m_tileLocked.size(); ++t) {
    if (!m_tileLocked[t] || (keepUsed && m_tileUsed[t])) continue;
    // The entry is cleared before the unlock, so no read can find a data pointer to a tile that is
    // no longer locked, even if the unlock fails.
    m_tileData[t] = nullptr;
    m_tileLocked[t] = 0;
    QevHTile tile = m_tileHandle[t];
    m_tileHandle[t] = nullptr;
    if (!tile || !g_ExtAPI.tile_SetLock(tile, false)) {
      Report(keepUsed ? "CvHeightfield::FreeTileLocks error:\r\n - cannot release tile lock"
                      : "CvHeightfield::FreeTileLocks error:\r\n - cannot release tile lock (case 2)");
      ok = false;
    }
  }
  std::fill(m_tileUsed.begin(), m_tileUsed.end(), 0);
  if (!keepUsed) {
    m_tileUsed.clear();
    m_tileLocked.clear();
    m_tileHandle.clear();
    m_tileData.clear();
  }
  return ok;
}

// Copies one pixel of m_pixelSize bytes to dest, which must have room for it. Coordinates outside
// the map are clamped, so they give the nearest edge pixel instead of failing.
bool CvHeightfield::ReadPixel(int x, int y, void* dest) {
  if (!m_map || m_width <= 0) return false;
  ClampToMap(x, y);
  if (m_flatData && m_directReads) {
    std::memcpy(dest, m_flatData + (size_t(y) * m_width + x) * m_pixelSize, m_pixelSize);
    return true;
  }
  if (m_tileSize > 0) {
    // The tile is locked even with direct reads off, so the host's pixel call below then runs with
    // the lock held.
    if (!SetTileLock(x, y)) return false;
    const int tx = std::min(x / m_tileSize, m_tilesAcross - 1), ty = std::min(y / m_tileSize, m_tilesDown - 1);
    const size_t t = size_t(tx) + size_t(ty) * m_tilesAcross;
    if (const uint8_t* data = m_directReads ? m_tileData[t] : nullptr) {
      // Counts within the tile, whose rows are a full tile size long: pixel (300, 130) in tile (2,
      // 1) of size 128 is 2 * 128 + 44 = 300.
      const size_t i = size_t(y - ty * m_tileSize) * m_tileSize + (x - tx * m_tileSize);
      std::memcpy(dest, data + i * m_pixelSize, m_pixelSize);
      return true;
    }
  }
  return g_ExtAPI.map_GetPixel(m_map, x, y, dest);
}

bool CvHeightfield::GetHeight(int x, int y, float* h) {
  float value;
  // On failure *h is left as it was, so callers that ignore the result, such as HeightAt and
  // DrawTriangle, set it to 0 first.
  if (!h || !ReadPixel(x, y, &value)) return false;
  *h = value * (m_landscape ? m_landscape->verticalFactor : 1.0f);
  return true;
}

bool CvHeightfield::GetHeightInterp(double x, double y, float* h) {
  if (!h || !m_map || m_width <= 0) return false;
  if (!SetTileLock(static_cast<int>(x), static_cast<int>(y))) return false;
  float value;
  if (!g_ExtAPI.map_LinInterp(m_map, x, y, &value)) return false;
  *h = value * (m_landscape ? m_landscape->verticalFactor : 1.0f);
  return true;
}

// ======================= CvHeightfield: drawing =======================

bool CvHeightfield::DoRenderMethod() {
  if (!m_initialised) return true;
  if (!m_map) {
    Report("CvHeightfield::DoRenderMethod error:\r\n - invalid map handle");
    return false;
  }
  if (m_width == 0 || m_height == 0) {
    Report("CvHeightfield::DoRenderMethod error:\r\n - invalid map size");
    return false;
  }
  CvLandscape& land = *m_landscape;
  // The new mode is stored in the landscape, not just used here, because PatchRenderBegin,
  // PatchRenderEnd and EffectiveMode read it from there and have to agree.
  if (land.renderMode == CvLandscape::kTextured && !m_textureMap->HasTexture()) land.renderMode = CvLandscape::kPolygon;
  const int mode = land.renderMode;
  CvGl& gl = SceneGl();
  // The switches and bindings changed below are undone by the matching PopAttrib, which the
  // failure path must reach as well.
  gl.PushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_LIGHTING_BIT);
  bool ok = true;
  if (mode == CvLandscape::kTextured) {
    gl.SetEnabled(GL_CULL_FACE, true);
    m_textureMap->BeginFrame();
    ok = gl.CheckErrors("CvHeightfield::DoRenderMethod (OpenGL - textured)");
    if (!useRuntimeLight) gl.SetEnabled(GL_LIGHTING, false);
  } else if (mode == CvLandscape::kPolygon) {
    gl.SetEnabled(GL_CULL_FACE, true);
    if (elevColourEnabled) {
      gl.SetEnabled(GL_TEXTURE_2D, true);
      gl.BindTexture(m_elevTexture);
    }
    ok = gl.CheckErrors("CvHeightfield::DoRenderMethod (OpenGL - polygon)");
  } else if (mode == CvLandscape::kWireframe) {
    if (elevColourEnabled) {
      gl.SetEnabled(GL_TEXTURE_2D, true);
      gl.BindTexture(m_elevTexture);
      ok = gl.CheckErrors("CvHeightfield::DoRenderMethod (OpenGL - wireframe)");
    }
  } else {
    gl.SetEnabled(GL_LIGHTING, false);
  }
  for (int row = 0; ok && row < m_patchesDown; ++row)
    for (int column = 0; ok && column < m_patchesAcross; ++column) {
      if (!PatchRender(column, row)) {
        Report("CvHeightfield::RenderObject error:\r\n - cannot render patch");
        ok = false;
      } else {
        ok = gl.CheckErrors("CvHeightfield::DoRenderMethod (OpenGL - follows PatchRender)");
      }
    }
  if (!ok) {
    gl.PopAttrib();
    FreeTileLocks(true);
    return false;
  }
  if (mode == CvLandscape::kTextured) m_textureMap->EndFrame();
  gl.PopAttrib();
  gl.CheckErrors("CvHeightfield::DoRenderMethod (OpenGL)");
  // Tiles that this frame did not read are unlocked here, while those it did read stay locked for
  // the next one.
  FreeTileLocks(true);
  return gl.CheckErrors("CvHeightfield::DoRenderMethod (OpenGL - end of function)");
}

bool CvHeightfield::PatchRender(int column, int row) {
  CvRoamPatch* patch = GetPatch(column, row);
  if (!patch) {
    Report("CvHeightfield::PatchRender error:\r\n - cannot get ROAM patch");
    return false;
  }
  if (!patch->IsVisible()) return true;
  if (!patch->RenderObject()) {
    Report("CvHeightfield::PatchRender error:\r\n - call to CvRoamPatch::RenderObject failed");
    return false;
  }
  return SceneGl().CheckErrors("CvHeightfield::PatchRender (OpenGL - follows PatchRender)");
}

bool CvHeightfield::PatchRenderBegin(int originX, int originY, CvRoamPatch* patch) {
  m_patchX = originX;
  m_patchY = originY;
  CvGl& gl = SceneGl();
  gl.PushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
  const int mode = m_landscape->renderMode;
  if (mode == CvLandscape::kPolygon) {
    gl.Begin(GL_TRIANGLES);
  } else if (mode == CvLandscape::kWireframe) {
    gl.Begin(GL_LINES);
  } else if (mode == CvLandscape::kTextured) {
    m_detailBound = false;
    if (detailMapShown && gl.HasMultitexture()) {
      GLuint detail = 0;
      if (m_detailMap->GetTexture(&detail)) {
        // The detail map goes on unit 1 first and the terrain texture on unit 0 after it. All of
        // this must come before Begin, as OpenGL refuses such changes inside a primitive.
        gl.ActiveTexture(1);
        gl.SetEnabled(GL_TEXTURE_2D, true);
        gl.Colour(1, 1, 1, 1);
        gl.BindTexture(detail);
        gl.TexCombine(GL_MODULATE);
        m_detailMap->GetTextureScale(&m_detailScaleS, &m_detailScaleT);
        m_detailBound = true;
      } else {
        // Turned off for good, so the failed lookup is not repeated for each patch.
        detailMapShown = false;
      }
    }
    m_patchTexture = 0;
    GLuint name = 0;
    // A surface without a texture (water without its image) draws untextured
    // rather than reporting the missing texture for every patch.
    if (m_textureMap->HasTexture() &&
        m_textureMap->GetPatchTexture(originX, originY, &name, &m_texOffsetS, &m_texOffsetT, &m_texScaleS, &m_texScaleT,
                                      patch ? patch->CameraDistance() : 0.0)) {
      m_patchTexture = name;
      if (gl.HasMultitexture()) {
        gl.ActiveTexture(0);
        gl.TexCombine(GL_REPLACE);
      }
      gl.SetEnabled(GL_TEXTURE_2D, true);
      gl.Colour(1, 1, 1, 1);
      gl.BindTexture(name);
    }
    gl.Begin(GL_TRIANGLES);
  }
  return true;
}

bool CvHeightfield::PatchRenderEnd() {
  CvGl& gl = SceneGl();
  // Matches the three modes for which PatchRenderBegin opened a primitive; an End without a Begin
  // would be an OpenGL error. The error check has to wait until after it, since errors cannot be
  // read inside a primitive.
  if (m_landscape->renderMode <= CvLandscape::kWireframe) gl.End();
  if (!gl.CheckErrors("CvHeightfield::PatchRenderEnd (OpenGL - follows glEnd)")) {
    gl.PopAttrib();
    return false;
  }
  gl.PopAttrib();
  return gl.CheckErrors("CvHeightfield::PatchRenderEnd (OpenGL - follows glPopAttrib)");
}

int CvHeightfield::EffectiveMode() const {
  const int mode = m_landscape->renderMode;
  // A patch without a texture is drawn like a polygon one, with normals and the elevation or
  // default colour. Both modes use GL_TRIANGLES, so the primitive already opened still fits.
  return (mode == CvLandscape::kTextured && !m_patchTexture) ? CvLandscape::kPolygon : mode;
}

void CvHeightfield::EmitTerrainVertex(int mode, int x, int y, float h) {
  CvGl& gl = SceneGl();
  if (mode == CvLandscape::kTextured) {
    // Texture coordinates count from the patch's origin: for a patch at 64 with scale 1/256 and
    // offset 0.25, x = 96 gives 32 / 256 + 0.25 = 0.375.
    gl.TexCoord(0, (x - m_patchX) * m_texScaleS + m_texOffsetS, (y - m_patchY) * m_texScaleT + m_texOffsetT);
    if (m_detailBound) gl.TexCoord(1, x * m_detailScaleS, y * m_detailScaleS);
  } else if (elevColourEnabled) {
    // Height 0 falls on 0.5, the middle of the elevation colours, with lower ground below it and
    // higher ground above.
    gl.TexCoord(0, 0, h * m_elevColourScale + 0.5f);
  }
  gl.Vertex(static_cast<float>(x), static_cast<float>(y), h);
}

// Returns 1 for a triangle that was counted and 0 for one wholly outside the map. Only the height
// lookup is clamped; the vertex keeps its own position, so a corner at x = 100 on a map 100 wide
// is drawn there with the height of column 99.
int CvHeightfield::DrawTriangle(int lx, int ly, int rx, int ry, int ax, int ay) {
  const int W = m_width, H = m_height;
  if ((lx >= W && rx >= W && ax >= W) || (ly >= H && ry >= H && ay >= H)) return 0;
  float hL = 0, hR = 0, hA = 0;
  {
    int x = lx, y = ly;
    ClampToMap(x, y);
    GetHeight(x, y, &hL);
    x = rx, y = ry;
    ClampToMap(x, y);
    GetHeight(x, y, &hR);
    x = ax, y = ay;
    ClampToMap(x, y);
    GetHeight(x, y, &hA);
  }
  const int mode = EffectiveMode();
  if (mode < CvLandscape::kTextured || mode > CvLandscape::kWireframe) {
    ++m_landscape->triangleCount;
    return 1;
  }
  CvGl& gl = SceneGl();
  const bool normal = mode != CvLandscape::kTextured || useRuntimeLight;
  Vec3f n;
  if (normal) {
    const Vec3f l{float(lx), float(ly), hL}, r{float(rx), float(ry), hR}, a{float(ax), float(ay), hA};
    // One normal serves the whole triangle. For flat ground with left (0, 1), right (1, 0) and
    // apex (0, 0) the product is (0, 0, 1), which points up.
    n = Vec3fNormalise(Vec3fCross(Vec3f{r.x - a.x, r.y - a.y, r.z - a.z}, Vec3f{l.x - a.x, l.y - a.y, l.z - a.z}));
  }
  if (mode == CvLandscape::kTextured)
    gl.Colour(1, 1, 1, 1);
  else if (elevColourEnabled)
    gl.Colour(1, 1, 1, 1);
  else
    gl.Colour(defaultColour[0], defaultColour[1], defaultColour[2], 1);
  auto vertex = [&](int x, int y, float h) {
    if (normal) gl.Normal(n.x, n.y, n.z);
    EmitTerrainVertex(mode, x, y, h);
  };
  if (mode == CvLandscape::kWireframe) {
    // GL_LINES takes vertices in pairs, so the three sides need six.
    vertex(lx, ly, hL), vertex(ax, ay, hA);
    vertex(rx, ry, hR), vertex(ax, ay, hA);
    vertex(lx, ly, hL), vertex(rx, ry, hR);
  } else {
    // Left, apex, right runs counter-clockwise seen from above, which OpenGL by default takes as
    // the front, so culling removes the underside.
    vertex(lx, ly, hL), vertex(ax, ay, hA), vertex(rx, ry, hR);
  }
  ++m_landscape->triangleCount;
  return 1;
}

}  // namespace vorn::vistrel
