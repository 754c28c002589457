// The viewer's mesh: loading with its checks, the normals, the view basis.
#include <cmath>

#include "CorvaleFixture.h"

namespace vorn::test {
namespace {

using namespace vorn::corvale;

// Corners run counter-clockwise seen from +z, so faces 0 1 2 and 0 2 3 split the square along the
// diagonal from corner 0 to corner 2 and both face +z.
const std::vector<float> kSquare = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

// Works on a renderer of its own, so the camera that other tests leave in the shared one does not
// matter. At elevation -45 the view direction is (0, cos 45, -sin 45), and the up vector is
// perpendicular to it.
TEST(CorvaleView, TheDefaultCameraLooksDownAtFortyFiveDegrees) {
  const CCorvaleRenderer r;
  SVec3 dir, up;
  CCorvaleRenderer::ViewBasis(r.m_azimuth, r.m_elevation, dir, up);
  EXPECT_NEAR(dir.x, 0, 1e-6);
  EXPECT_NEAR(dir.y, 0.7071, 1e-4);
  EXPECT_NEAR(dir.z, -0.7071, 1e-4);
  EXPECT_NEAR(up.x, 0, 1e-6);
  EXPECT_NEAR(up.y, 0.7071, 1e-4);
  EXPECT_NEAR(up.z, 0.7071, 1e-4);
  EXPECT_EQ(r.m_camZ, 100.0);
  // Positive azimuth turns toward +X.
  CCorvaleRenderer::ViewBasis(90, 0, dir, up);
  EXPECT_NEAR(dir.x, 1, 1e-6);
  EXPECT_NEAR(dir.y, 0, 1e-6);
  EXPECT_NEAR(up.z, 1, 1e-6);
}

// A refused layout is a completed call with a false result and one report. That differs from
// arguments of the wrong kind, where the call itself fails.
TEST_F(CorvaleTest, LoadRefusesBuffersOfTheWrongLayout) {
  const std::vector<uint16_t> shortFaces = {0, 1, 2};
  const std::vector<int64_t> longFaces = {0, 1, 2};
  const std::vector<double> wideVertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const char* prefix = "CCorvaleDlg::LoadMesh error:\r\n - ";
  // Each row breaks one rule and keeps the rest valid, so the expected text can come from one
  // check only. With three vertices the indices 0 to 2 are valid; 3 is the first one past the end,
  // and 0xFFFFFFFF is -1 stored as unsigned.
  const struct {
    const char* what;
    FakeVar* v;
    FakeVar* f;
    FakeVar* n;
    const char* error;
  } cases[] = {
      {"16-bit faces", Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0}), Buffer(105, 2, shortFaces.data(), 6), nullptr,
       "invalid face buffer item size"},
      {"64-bit faces", Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0}), Buffer(8, 8, longFaces.data(), 24), nullptr,
       "invalid face buffer item size"},
      {"vector3d vertices", Buffer(103, 24, wideVertices.data(), 72), Faces({0, 1, 2}), nullptr,
       "invalid vertex buffer item time"},
      {"faces as normals", Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0}), Faces({0, 1, 2}), Faces({0, 1, 2}),
       "invalid normal buffer item time"},
      {"index equal to the vertex count", Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0}), Faces({0, 1, 3}), nullptr,
       "face buffer refers to a vertex outside the vertex buffer"},
      {"negative index", Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0}), Faces({0, 0xFFFFFFFFu, 1}), nullptr,
       "face buffer refers to a vertex outside the vertex buffer"},
      {"fewer normals than vertices", Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0}), Faces({0, 1, 2}), Vertices({0, 0, 1}),
       "normal buffer item count differs from vertex count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The comparison below expects exactly one report, so those of the previous row must go first.
    host.reports.clear();
    EXPECT_TRUE(Call(&ExtLoadMesh, {H(c.v), H(c.f), H(c.n)}));
    EXPECT_FALSE(Result());
    EXPECT_EQ(host.reports, std::vector<std::string>{std::string(prefix) + c.error});
    // Nothing a frame could read outside a buffer stays loaded.
    const SMeshArrays m = R().Mesh();
    // Whether a refused load leaves vertices and faces behind is left open; if faces remain, each
    // index must lie within the vertices that remain with them.
    if (m.faces) {
      ASSERT_NE(m.vertices, nullptr);
      for (int32_t i = 0; i < m.nFaces * 3; ++i) EXPECT_LT(m.faces[i], uint32_t(m.nVertices));
    }
    EXPECT_EQ(m.normals, nullptr);
  }
}

// These calls fail before any load is tried: a string in place of a buffer, a null face handle,
// and a missing third argument. Only the normal handle may be null, and even then it must be
// passed.
TEST_F(CorvaleTest, LoadArgumentsMustBeBuffers) {
  FakeVar* v = Vertices(kSquare);
  FakeVar* f = Faces({0, 1, 2, 0, 2, 3});
  EXPECT_FALSE(Call(&ExtLoadMesh, {H(Str("vertices")), H(f), H(nullptr)}));
  // The result variable still holds its 0xAA fill, so the refusal came before anything was written
  // to it.
  EXPECT_FALSE(ResultSet());
  EXPECT_FALSE(Call(&ExtLoadMesh, {H(v), H(nullptr), H(nullptr)}));
  EXPECT_FALSE(Call(&ExtLoadMesh, {H(v), H(f), H(Str("normals"))}));
  EXPECT_FALSE(Call(&ExtLoadMesh, {H(v), H(f)}));
  EXPECT_TRUE(host.reports.empty());
  EXPECT_FALSE(R().Mesh().loaded);
  // A null normal handle: the mesh without normals.
  EXPECT_TRUE(Load(v, f));
  EXPECT_EQ(OwnVertices(), kSquare);
  EXPECT_FALSE(R().HasNormals());
  EXPECT_EQ(R().Mesh().nFaces, 2);
}

TEST_F(CorvaleTest, TheViewerKeepsItsOwnCopies) {
  FakeVar* v = Vertices(kSquare);
  FakeVar* n = Vertices({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
  ASSERT_TRUE(Load(v, Faces({0, 1, 2, 0, 2, 3}), n));
  // Four 0xFF bytes read as a NaN, which compares unequal even to itself. A viewer still reading
  // the caller's buffer would therefore fail the next check.
  v->block.assign(v->block.size(), 0xFF);
  EXPECT_EQ(OwnVertices(), kSquare);
  EXPECT_EQ(OwnNormals().size(), 12u);
}

TEST_F(CorvaleTest, ALoadWhileShownIsASilentFalse) {
  ASSERT_TRUE(Load(Vertices(kSquare), Faces({0, 1, 2, 0, 2, 3})));
  // The flag alone stands for an open window here, and the load is refused because of it.
  R().m_shown = true;
  EXPECT_TRUE(Call(&ExtLoadMesh, {H(Vertices({0, 0, 0, 5, 0, 0, 0, 5, 0})), H(Faces({0, 1, 2})), H(nullptr)}));
  EXPECT_FALSE(Result());
  EXPECT_TRUE(host.reports.empty());
  EXPECT_EQ(OwnVertices(), kSquare);
  // Only EXPECT checks stand above, so this line is reached even when one fails and the shared
  // renderer is not left marked as shown.
  R().m_shown = false;
}

// Normals point up whatever the winding; with mixed windings, the two faces would otherwise cancel
// at their shared corners. Vertices without a usable face get (0, 0, 1). For the slope, the edges
// (1, 0, 1) and (0, 1, 0) have the cross product (-1, 0, 1), which is (-0.7071, 0, 0.7071) at unit
// length.
TEST_F(CorvaleTest, NormalsOfFlatSquaresDegenerateFacesAndLoneVertices) {
  const struct {
    const char* what;
    std::vector<float> xyz;
    std::vector<uint32_t> faces;
    std::vector<float> normals;
  } cases[] = {
      {"counter-clockwise", kSquare, {0, 1, 2, 0, 2, 3}, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
      {"clockwise", kSquare, {0, 2, 1, 0, 3, 2}, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
      {"mixed windings", kSquare, {0, 1, 2, 0, 3, 2}, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
      // A face whose corners coincide, one on a line, and a vertex of none.
      {"degenerate faces and an unused vertex",
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 2, 0, 0, 7, 7, 7},
       {0, 1, 2, 3, 3, 3, 0, 1, 4},
       {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
      // A slope: x rises with z, the normal leans toward -x.
      {"slope", {0, 0, 0, 1, 0, 1, 0, 1, 0}, {0, 1, 2},
       {-0.70710677f, 0, 0.70710677f, -0.70710677f, 0, 0.70710677f, -0.70710677f, 0, 0.70710677f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Load(Vertices(c.xyz), Faces(c.faces)));
    EXPECT_TRUE(Call(&ExtCalcNormals));
    EXPECT_TRUE(Result());
    const std::vector<float> n = OwnNormals();
    ASSERT_EQ(n.size(), c.normals.size());
    for (size_t i = 0; i < n.size(); ++i) {
      // A degenerate face has a zero cross product, and dividing that by its length would give
      // NaN.
      EXPECT_FALSE(std::isnan(n[i])) << i;
      EXPECT_NEAR(n[i], c.normals[i], 1e-6) << i;
    }
  }
  EXPECT_TRUE(host.reports.empty());
}

TEST_F(CorvaleTest, NormalsNeedAMeshAndReplaceLoadedOnes) {
  EXPECT_TRUE(Call(&ExtCalcNormals));
  EXPECT_FALSE(Result());
  // The loaded normals point along +x, so they cannot be mistaken for the computed ones along +z.
  ASSERT_TRUE(Load(Vertices(kSquare), Faces({0, 1, 2, 0, 2, 3}), Vertices({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0})));
  EXPECT_TRUE(Call(&ExtCalcNormals));
  EXPECT_TRUE(Result());
  EXPECT_EQ(OwnNormals(), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
}

}  // namespace
}  // namespace vorn::test
