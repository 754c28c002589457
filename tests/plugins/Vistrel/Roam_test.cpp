// The ROAM mesh: patch grid, crack-free splits, the node pool's limit and
// the frame-variance loop.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "SceneHost.h"
#include "plugins/Vistrel/scene/Landscape.h"

namespace vorn::test {
namespace {

using namespace vistrel;

class Roam : public SceneTest {
 protected:
  // The generator is seeded by the caller, so a failing terrain can be produced again from its
  // seed.
  FakeVar* RandomHeights(int w, int h, unsigned seed, float range) {
    FakeVar* map = scene->AddMap(QEV_MAPTYPE_HF, w, h);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(0, range);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) scene->SetHeight(map, x, y, d(rng));
    return map;
  }

  // Every leaf below the visible patches: each neighbour it names is a
  // leaf that names it back.
  static void ExpectWholeLinks(const CvHeightfield& hf) {
    // Walks each tree with an explicit stack from both base triangles of the visible patches.
    // Patches that are not visible are left out.
    std::vector<uint32_t> stack;
    for (int i = 0; i < hf.GetPatchCount(); ++i)
      if (hf.GetPatch(i)->IsVisible())
        stack.push_back(hf.GetPatch(i)->BaseLeft()), stack.push_back(hf.GetPatch(i)->BaseRight());
    int leaves = 0;
    while (!stack.empty()) {
      const uint32_t n = stack.back();
      stack.pop_back();
      const RoamTriNode& node = hf.Node(n);
      if (node.leftChild) {
        // Splits make two children at once, so a node has both or neither.
        ASSERT_NE(node.rightChild, 0u);
        stack.push_back(node.leftChild), stack.push_back(node.rightChild);
        continue;
      }
      ++leaves;
      for (uint32_t m : {node.base, node.left, node.right}) {
        // Index 0 means no neighbour, as at the edge of the map.
        if (!m) continue;
        const RoamTriNode& other = hf.Node(m);
        EXPECT_EQ(other.leftChild, 0u) << "a leaf's neighbour was split without it";
        EXPECT_TRUE(other.base == n || other.left == n || other.right == n) << "one-sided link";
      }
    }
    // Guards against passing without having looked at a single leaf.
    EXPECT_GT(leaves, 0);
  }

  // No drawn vertex lies at the middle of a drawn triangle's edge.
  void ExpectNoTJunctions() {
    std::set<std::pair<int, int>> points;
    // Vertices lie on whole map pixels, so their positions can be compared as integers without a
    // tolerance.
    for (const auto& v : gl.vertices) points.insert({int(v.x), int(v.y)});
    ASSERT_EQ(gl.vertices.size() % 3, 0u);
    int edges = 0;
    for (size_t i = 0; i < gl.vertices.size(); i += 3)
      for (int e = 0; e < 3; ++e) {
        const auto& a = gl.vertices[i + e];
        const auto& b = gl.vertices[i + (e + 1) % 3];
        const int sx = int(a.x) + int(b.x), sy = int(a.y) + int(b.y);
        // An odd sum means the midpoint is not on a whole pixel, so no vertex can lie there. For
        // (0, 0) to (4, 0) the sums are 4 and 0, and the point tested is (2, 0).
        if (sx % 2 || sy % 2) continue;
        ++edges;
        EXPECT_EQ(points.count({sx / 2, sy / 2}), 0u) << "T-junction at " << sx / 2 << ", " << sy / 2 << " on edge "
                                                      << a.x << "," << a.y << " - " << b.x << "," << b.y;
      }
    EXPECT_GT(edges, 0);
  }

  CvCamera camera;
};

TEST_F(Roam, PatchGridCoversTheMapAndPatchSizeIsChecked) {
  CvLandscape land;
  FakeVar* map = scene->AddMap(QEV_MAPTYPE_HF, 1000, 1000);
  ASSERT_TRUE(land.InitLandscape(map, nullptr, nullptr, &camera, 0));
  // 1000 / 64 is 15.6, rounded up to 16 so that the last, partly filled patch is included.
  EXPECT_EQ(land.GetPatchesAcross(), 16);
  EXPECT_EQ(land.GetPatchesDown(), 16);

  // Both limits are inclusive. A patch of 256 is accepted even on this map of 64 x 64.
  const struct {
    int size;
    bool ok;
  } cases[] = {{7, false}, {257, false}, {8, true}, {256, true}};
  FakeVar* small = scene->AddMap(QEV_MAPTYPE_HF, 64, 64);
  for (const auto& c : cases) {
    CvLandscape l;
    l.patchSize = c.size;
    host.reports.clear();
    EXPECT_EQ(l.InitLandscape(small, nullptr, nullptr, &camera, 0), c.ok) << c.size;
    EXPECT_EQ(Reported("CvHeightfield::RoamAllocatePatches error:\r\n - invalid patch size (8->256)"), c.ok ? 0 : 1);
  }
}

TEST_F(Roam, NeighbouringPatchesNeverCrackFromAnyPose) {
  const struct {
    Vec3d eye, target;
  } poses[] = {{{64, -40, 60}, {64, 64, 0}},
               {{10, 10, 20}, {120, 120, 0}},
               {{200, 64, 100}, {0, 64, 0}},
               {{64, 64, 300}, {64, 65, 0}}};
  unsigned seed = 1;
  for (const auto& pose : poses) {
    CvLandscape land;
    // 100 / 16 rounds up to 7 patches a side. Each patch starts as two triangles, which gives the
    // 2 * 7 * 7 = 98 that the count has to exceed.
    land.patchSize = 16;
    land.desiredTriangles = 4000;
    FakeVar* map = RandomHeights(100, 100, seed++, 40);
    camera.position = pose.eye;
    camera.LookAt(pose.target.x, pose.target.y, pose.target.z);
    ASSERT_TRUE(land.InitLandscape(map, nullptr, nullptr, &camera, 0));
    // A low variance asks for many splits, and neighbouring patches with different detail are
    // where cracks would appear.
    land.frameVariance = 3;
    gl.Clear();
    ASSERT_TRUE(land.RenderObject());
    EXPECT_GT(gl.TriangleCount(), size_t(2 * 7 * 7)) << "the mesh was split";
    ExpectNoTJunctions();
    ExpectWholeLinks(land.Terrain());
  }
}

TEST_F(Roam, AnExhaustedPoolLeavesWholeLinksAndTheNextResetStartsAfresh) {
  for (uint32_t pool : {2u, 3u, 37u, 101u, 1000u}) {
    CvLandscape land;
    land.patchSize = 32;
    // The size takes effect in RoamInit, so it has to be set before InitLandscape.
    land.Terrain().SetPoolSize(pool);
    // With the test off the camera hides no patch, so the whole grid competes for the pool.
    camera.visibilityTest = false;
    FakeVar* map = RandomHeights(96, 96, pool, 80);
    ASSERT_TRUE(land.InitLandscape(map, nullptr, nullptr, &camera, 0));
    // So small that nearly every triangle on this rough terrain wants to split, which drives the
    // pool to its limit.
    land.frameVariance = 0.001f;
    CvHeightfield& hf = land.Terrain();
    ASSERT_TRUE(hf.RoamReset());
    ASSERT_TRUE(hf.RoamTessellate());
    EXPECT_LE(hf.UsedNodes(), pool);
    // Up to three nodes may be left over: a triangle and its base neighbour split together and
    // need four.
    EXPECT_GE(hf.UsedNodes() + 3, pool) << "the pool was used up";
    ExpectWholeLinks(hf);
    gl.Clear();
    for (int row = 0; row < hf.GetPatchesDown(); ++row)
      for (int column = 0; column < hf.GetPatchesAcross(); ++column) ASSERT_TRUE(hf.PatchRender(column, row));
    ExpectNoTJunctions();
    ASSERT_TRUE(hf.RoamReset());
    // The reset hands back every node, so the second tessellation starts with the whole pool.
    EXPECT_EQ(hf.UsedNodes(), 0u);
    // A larger size asked for now waits for the next RoamInit.
    hf.SetPoolSize(pool * 4);
    ASSERT_TRUE(hf.RoamTessellate());
    // The limit is still the old one, although four times as much has been requested.
    EXPECT_LE(hf.UsedNodes(), pool);
  }
}

TEST_F(Roam, FrameVarianceFollowsTheTriangleCount) {
  const struct {
    int count;
    // At 1040 and 960, 4 % off the 1000 wanted, nothing changes. At 1100 the variance grows by 2 %
    // to 10.2, and at 900 it shrinks to 9.8. In the last row the minimum of 20 overrides the
    // computed value.
    float min, expected;
  } cases[] = {{1040, 0.01f, 10.0f}, {960, 0.01f, 10.0f}, {1100, 0.01f, 10.2f},
               {900, 0.01f, 9.8f},   {1000, 0.0f, 10.0f}, {500, 20.0f, 20.0f}};
  for (const auto& c : cases) {
    CvLandscape land;
    land.desiredTriangles = 1000;
    land.frameVariance = 10;
    land.triangleCount = c.count;
    land.minFrameVariance = c.min;
    land.UpdateFrameVariance();
    EXPECT_NEAR(land.frameVariance, c.expected, 1e-4) << c.count;
    if (c.min == 0) {
      // A minimum of 0 is itself raised to 0.01, which keeps the variance above zero.
      EXPECT_FLOAT_EQ(land.minFrameVariance, 0.01f);
    }
  }
}

TEST_F(Roam, APatchCloseBehindTheCameraIsVisible) {
  CvLandscape land;
  land.patchSize = 32;
  FakeVar* map = scene->AddMap(QEV_MAPTYPE_HF, 256, 256);
  camera.position = {80, 100, 5};
  camera.azimuth = camera.elevation = 0;  // looking along +Y
  // The angles were assigned directly, so the orientation has to be recomputed before the camera
  // is used.
  camera.UpdateOrientation();
  ASSERT_TRUE(land.InitLandscape(map, nullptr, nullptr, &camera, 0));
  // Visibility is worked out during the reset, so this must come before the patches are asked.
  // With 32-pixel patches, patch (2, 2) spans 64 to 96 on both axes.
  ASSERT_TRUE(land.Terrain().RoamReset());
  EXPECT_TRUE(land.Terrain().GetPatch(2, 2)->IsVisible());   // centre (80, 80): 20 behind
  EXPECT_FALSE(land.Terrain().GetPatch(2, 0)->IsVisible());  // centre (80, 16): 84 behind
  EXPECT_TRUE(land.Terrain().GetPatch(2, 6)->IsVisible());   // ahead
}

}  // namespace
}  // namespace vorn::test
