// The scene tree, the camera and the vector helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "SceneHost.h"
#include "plugins/Vistrel/scene/Mesh.h"
#include "plugins/Vistrel/scene/SceneObject.h"

namespace vorn::test {
namespace {

using namespace vistrel;

class SceneObjects : public SceneTest {};

TEST_F(SceneObjects, CameraAndMathsFollowTheirRules) {
  CvCamera camera;
  camera.position = {10, 20, 30};
  // The target lies directly above, so the horizontal offset is zero and gives no heading; the
  // test pins the azimuth to minus a quarter turn.
  ASSERT_TRUE(camera.LookAt(10, 20, 100));  // straight up
  EXPECT_DOUBLE_EQ(camera.elevation, 1.570796325);
  EXPECT_DOUBLE_EQ(camera.azimuth, -1.570796325);

  // A quarter turn takes +X to +Y. The angle is half pi cut to nine decimals, which leaves an
  // error near 2e-9, hence the tolerance of 1e-8.
  const Vec3d x = Mat3dApply(Mat3dRotateZ(Mat3dIdentity(), 1.570796325), {1, 0, 0});
  EXPECT_NEAR(x.x, 0, 1e-8);
  EXPECT_NEAR(x.y, 1, 1e-8);
  EXPECT_NEAR(x.z, 0, 1e-8);

  CvCamera fresh;
  // 0.942477 radians is about 54 degrees.
  EXPECT_NEAR(fresh.GetViewCone(), 0.942477, 1e-5);
  fresh.UpdateOrientation();
  // Looking along +Y: a point behind is hidden unless within the near radius.
  EXPECT_FALSE(fresh.IsVisible({0, -5, 0}));
  // The point is 5 units away, inside the radius of 6.
  EXPECT_TRUE(fresh.IsVisible({0, -5, 0}, 0, 6));
  EXPECT_TRUE(fresh.IsVisible({0, 50, 10}));
  // With the test switched off even a point 500 units behind counts as visible.
  fresh.visibilityTest = false;
  EXPECT_TRUE(fresh.IsVisible({0, -500, 0}));

  // Forward of azimuth a, elevation e.
  CvCamera turned;
  // Row 1 of the rotation is the forward vector, here about (0.465, 0.850, 0.247).
  turned.azimuth = 0.5, turned.elevation = 0.25;
  turned.UpdateOrientation();
  EXPECT_NEAR(turned.rotation.m[1][0], std::cos(0.25) * std::sin(0.5), 1e-6);
  EXPECT_NEAR(turned.rotation.m[1][1], std::cos(0.25) * std::cos(0.5), 1e-6);
  EXPECT_NEAR(turned.rotation.m[1][2], std::sin(0.25), 1e-6);
  EXPECT_EQ(Mat3dColumn(Mat3dIdentity(), 3).x, 0);
}

TEST_F(SceneObjects, ParentsChildrenAndMaterials) {
  CvObject root;
  EXPECT_FALSE(root.SetParent(&root));
  EXPECT_EQ(host.reports.back(), "CvObject::SetParent error:\r\n - cannot set parent to self");
  EXPECT_EQ(root.GetParent(), nullptr);

  // Never deleted by the test, since AddChild hands it to the tree.
  auto* child = new CvObject;
  ASSERT_TRUE(root.AddChild(child));
  EXPECT_FALSE(root.AddChild(nullptr));
  CvObject* out = &root;
  // With one child only index 0 is valid. Both neighbours must fail and leave out alone, which is
  // why it starts at &root.
  for (int index : {-1, 1}) {
    EXPECT_FALSE(root.GetChild(index, &out));
    EXPECT_EQ(out, &root);
  }
  EXPECT_EQ(root.FindChild(child), 0);

  auto* grandchild = new CvObject;
  ASSERT_TRUE(child->AddChild(grandchild));
  CvMaterial* m = nullptr;
  ASSERT_EQ(root.AddMaterial("Rock", &m), 0);
  // A search that succeeds further up the chain must stay silent, even though the grandchild and
  // child do not hold the material.
  const size_t before = host.reports.size();
  CvMaterial* found = nullptr;
  EXPECT_TRUE(grandchild->FindMaterialA("Rock", &found));
  EXPECT_EQ(found, m);
  EXPECT_EQ(host.reports.size(), before);
  // Each object of the chain that finds nothing reports once.
  EXPECT_FALSE(grandchild->FindMaterialA("Snow", &found));
  // Grandchild, child and root make three reports.
  EXPECT_EQ(Reported("cannot find material 'Snow'"), 3);
  // Names are matched by case, so "rock" does not find "Rock".
  EXPECT_EQ(root.FindMaterial("rock", 0), -1);
}

// Counts its destruction through a pointer, so the counter must outlive every object; the test
// declares it before root.
struct SCounted : CvObject {
  explicit SCounted(int* deaths) : deaths(deaths) {}
  ~SCounted() override { ++*deaths; }
  int* deaths;
};

TEST_F(SceneObjects, DeletingAllChildrenDeletesEveryDescendantOnce) {
  int deaths = 0;
  CvObject root;
  CvObject* parent = &root;
  // Each level adds one link of the chain and one leaf, so 200 levels make 400 objects. A skipped
  // or repeated delete would change the count.
  for (int depth = 0; depth < 200; ++depth) {
    auto* next = new SCounted(&deaths);
    ASSERT_TRUE(parent->AddChild(next));
    ASSERT_TRUE(next->AddChild(new SCounted(&deaths)));
    parent = next;
  }
  EXPECT_TRUE(root.DeleteAllChildren());
  EXPECT_EQ(deaths, 400);
  EXPECT_EQ(root.GetChildCount(), 0);
}

TEST_F(SceneObjects, RenderingKeepsTheStacksBalancedAndProxiesDrawTheirTarget) {
  struct STriangle : CvObject {
    bool DoRenderMethod() override {
      SceneGl().Begin(GL_TRIANGLES);
      SceneGl().Vertex(0, 0, 0), SceneGl().Vertex(1, 0, 0), SceneGl().Vertex(0, 1, 0);
      SceneGl().End();
      return true;
    }
  };
  struct SFailing : CvObject {
    bool DoRenderMethod() override { return false; }
  };
  CvObject root;
  auto* target = new STriangle;
  root.AddChild(target);
  auto* proxy = new CvProxy;
  root.AddChild(proxy);
  // A proxy without a target must not make rendering fail.
  auto* empty = new CvProxy;
  root.AddChild(empty);
  proxy->SetTarget(target);
  EXPECT_TRUE(root.RenderObject());
  // The target draws one triangle itself and one more through the proxy.
  EXPECT_EQ(gl.TriangleCount(), 2u);
  EXPECT_EQ(gl.attribDepth, 0);
  EXPECT_EQ(gl.matrixDepth, 0);

  // The failure sits below the target, so it has to travel up to root while each push still gets
  // its pop. One report is expected although the proxy refers to the same target.
  target->AddChild(new SFailing);
  EXPECT_FALSE(root.RenderObject());
  EXPECT_EQ(Reported("call to DoRenderMethod failed"), 1);
  EXPECT_EQ(gl.attribDepth, 0);
  EXPECT_EQ(gl.matrixDepth, 0);
}

}  // namespace
}  // namespace vorn::test
