// Meshes through a fake reader: index buffers checked, sub-meshes, the
// reader chosen by extension.
#include <gtest/gtest.h>

#include <cstring>

#include "SceneHost.h"
#include "plugins/Vistrel/scene/Mesh.h"

namespace vorn::test {
namespace {

using namespace vistrel;

class Meshes : public SceneTest {
 protected:
  // A buffer item of a list.
  static FakeVar* Put(FakeVar* list, std::unique_ptr<FakeVar> item, const char* name) {
    // The name is set while the item is still owned here. The list then takes ownership, and the
    // returned pointer stays usable as long as the list keeps the item.
    item->name = name;
    return list->Append(std::move(item));
  }
  // Builds a buffer with its own copy of the data, so callers may pass local arrays.
  std::unique_ptr<FakeVar> Buffer(int32_t type, int32_t itemSize, const void* data, int32_t n) {
    auto v = std::make_unique<FakeVar>(QEV_TYPE_BUFFER);
    v->nItems = n, v->itemSize = itemSize;
    v->block.assign(size_t(n) * itemSize, 0);
    // Skipped for zero items, where there is nothing to copy and the block is empty.
    if (n) std::memcpy(v->block.data(), data, v->block.size());
    // The element type is kept by the scene under the item's address. Moving the unique_ptr into a
    // list later does not move the item, so the entry still applies.
    scene->m_itemTypes[v.get()] = type;
    return v;
  }
  // A mesh list of four vertices and one face group.
  void FillMesh(FakeVar* list, int mode, std::vector<uint32_t> indices, int32_t indexType = QEV_TYPE_UINT,
                int32_t indexSize = 4) {
    // The corners of a unit square, so the valid vertex indices are 0 to 3.
    const float verts[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    Put(list, Buffer(QEV_TYPE_VECTOR3F, 12, verts, 4), "VertBuf");
    FakeVar* groups = Put(list, std::make_unique<FakeVar>(QEV_TYPE_VARLIST), "FaceGroupList");
    FakeVar* group = Put(groups, std::make_unique<FakeVar>(QEV_TYPE_VARLIST), "0");
    FakeVar* m = Put(group, std::make_unique<FakeVar>(106), "MeshMode");
    std::memcpy(m->value, &mode, 4);
    std::vector<uint8_t> bytes(indices.size() * indexSize);
    // Takes the first indexSize bytes of each 32-bit index. For 2-byte indices that is the low
    // half on a little-endian machine.
    for (size_t i = 0; i < indices.size(); ++i) std::memcpy(&bytes[i * indexSize], &indices[i], indexSize);
    Put(group, Buffer(indexType, indexSize, bytes.data(), int32_t(indices.size())), "FaceBuf");
  }
  // The list belongs to the host's temporaries, so tests hold a plain pointer and free nothing.
  FakeVar* NewList() { return host.Temp().Append(std::make_unique<FakeVar>(QEV_TYPE_VARLIST)); }
};

TEST_F(Meshes, IndexBuffersAreCheckedBeforeAnythingIsDrawn) {
  const struct {
    // Triangles need a multiple of 3 indices and lines a multiple of 2, so 4 and 1 are refused.
    // Index 4 is one past the four vertices. The element size must also suit the type: USHORT with
    // 4 bytes fails although both values are valid elsewhere.
    int mode;
    std::vector<uint32_t> indices;
    int32_t type, size;
    const char* error;  // null: loads
  } cases[] = {
      {GL_TRIANGLES, {0, 1, 2, 3}, QEV_TYPE_UINT, 4, "invalid index buffer size (GL_TRIANGLES)"},
      {GL_TRIANGLES, {0, 1, 2, 0, 2, 3}, QEV_TYPE_UINT, 4, nullptr},
      {GL_TRIANGLES, {0, 1, 2, 0, 2, 3}, QEV_TYPE_USHORT, 2, nullptr},
      {GL_TRIANGLES,
       {0, 1, 4},
       QEV_TYPE_UINT,
       4,
       "a vertex index within a face exceeds the limit of the vertex buffer"},
      {GL_TRIANGLES, {0, 1, 2}, QEV_TYPE_USHORT, 4, "unsupported index buffer type"},
      {GL_TRIANGLES, {0, 1, 2}, QEV_TYPE_VECTOR3F, 4, "unsupported index buffer type"},
      {GL_QUADS, {0, 1, 2, 3}, QEV_TYPE_UINT, 4, nullptr},
      {GL_LINES, {0}, QEV_TYPE_UINT, 4, "invalid face buffer size (GL_LINES)"},
      {9, {0, 1, 2}, QEV_TYPE_UINT, 4, "invalid mesh type"},
  };
  for (const auto& c : cases) {
    host.reports.clear();
    gl.Clear();
    // Reset for each case, because the count of exactly one list call below is per mesh.
    gl.listCalls = 0;
    FakeVar* list = NewList();
    FillMesh(list, c.mode, c.indices, c.type, c.size);
    CvMesh mesh;
    EXPECT_EQ(mesh.LoadMeshEx(list), c.error == nullptr) << (c.error ? c.error : "loads");
    if (c.error) {
      EXPECT_EQ(Reported(c.error), 1) << c.error;
      // A refused mesh is left empty, with no vertices kept from the part that was read before the
      // error.
      EXPECT_EQ(mesh.GetFaceGroupCount(), 0);
      EXPECT_EQ(mesh.VertexCount(), 0);
    } else {
      ASSERT_TRUE(mesh.RenderObject());
      // Vertices are emitted once per index, so the two triangles sharing an edge give 6 and not
      // 4.
      EXPECT_EQ(gl.vertices.size(), c.indices.size());
      EXPECT_TRUE(mesh.RenderObject());
      EXPECT_EQ(gl.listCalls, 1) << "the second draw calls the list";
    }
  }
}

TEST_F(Meshes, NormalAndTextureIndicesStayInsideTheirBuffers) {
  // Two normals of length 2 and 5, deliberately not unit length, so that the normalising shows:
  // both z values, at positions 2 and 5, become 1.
  const float normals[6] = {0, 0, 2, 0, 0, 5};
  // With two normals the last valid index is 1, so the 2 in tooFar is the first one outside.
  const uint32_t ok[3] = {0, 1, 1}, tooFar[3] = {0, 1, 2};
  // Two-byte data declared as UINT below. The mismatch of type and size has to be refused before
  // the indices are read.
  const uint16_t narrow[3] = {0, 1, 1};
  const struct {
    const void* data;
    int32_t type, size;
    const char* error;
  } cases[] = {{ok, QEV_TYPE_UINT, 4, nullptr},
               {tooFar, QEV_TYPE_UINT, 4, "a normal index within a face exceeds the limit of the normal buffer"},
               {narrow, QEV_TYPE_UINT, 2, "unsupported index buffer type"}};
  for (const auto& c : cases) {
    host.reports.clear();
    FakeVar* list = NewList();
    FillMesh(list, GL_TRIANGLES, {0, 1, 2});
    Put(list, Buffer(QEV_TYPE_VECTOR3F, 12, normals, 2), "NormBuf");
    // The face group that FillMesh has just made. The normal indices go beside its FaceBuf, one
    // for each of the three vertex indices.
    FakeVar* group = list->Item("FaceGroupList")->items[0].get();
    Put(group, Buffer(c.type, c.size, c.data, 3), "NormFaceBuf");
    CvMesh mesh;
    EXPECT_EQ(mesh.LoadMeshEx(list), c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(Reported(c.error), 1) << c.error;
    } else {
      EXPECT_FLOAT_EQ(mesh.Normals()[2], 1.0f) << "normals are normalised";
      EXPECT_FLOAT_EQ(mesh.Normals()[5], 1.0f);
    }
  }
}

TEST_F(Meshes, AListOfSubMeshesOnlyLoadsItsChildren) {
  FakeVar* list = NewList();
  FakeVar* subs = Put(list, std::make_unique<FakeVar>(QEV_TYPE_VARLIST), "SubMeshList");
  FakeVar* child = Put(subs, std::make_unique<FakeVar>(QEV_TYPE_VARLIST), "0");
  FillMesh(child, GL_TRIANGLES, {0, 1, 2});
  CvMesh mesh;
  ASSERT_TRUE(mesh.LoadMeshEx(list));
  // The parent has no geometry of its own: the four vertices belong to the child alone.
  EXPECT_EQ(mesh.VertexCount(), 0);
  ASSERT_EQ(mesh.GetChildCount(), 1);
  CvObject* c = nullptr;
  ASSERT_TRUE(mesh.GetChild(0, &c));
  // The cast relies on LoadMeshEx creating its children as CvMesh objects.
  EXPECT_EQ(static_cast<CvMesh*>(c)->VertexCount(), 4);
  EXPECT_EQ(static_cast<CvMesh*>(c)->GetFaceGroupCount(), 1);
}

TEST_F(Meshes, FaceGroupsTakeTheirMaterialFromTheLibrary) {
  FakeVar* list = NewList();
  FakeVar* lib = Put(list, std::make_unique<FakeVar>(QEV_TYPE_VARLIST), "MtlLib");
  FakeVar* bark = Put(lib, std::make_unique<FakeVar>(QEV_TYPE_VARLIST), "Bark");
  FakeVar* kd = Put(bark, std::make_unique<FakeVar>(QEV_TYPE_VECTOR3F), "Kd");
  const float rgb[3] = {0.5f, 0.25f, 0.125f}, opacity = 0.75f;
  std::memcpy(kd->value, rgb, sizeof rgb);
  std::memcpy(Put(bark, std::make_unique<FakeVar>(QEV_TYPE_FLOAT), "d")->value, &opacity, 4);
  FillMesh(list, GL_TRIANGLES, {0, 1, 2});
  FakeVar* group = list->Item("FaceGroupList")->items[0].get();
  // The name ties the group to the library entry, so it has to equal the entry's own name, "Bark".
  Put(group, std::make_unique<FakeVar>(QEV_TYPE_STRING), "MtlName")->text = "Bark";
  CvMesh mesh;
  ASSERT_TRUE(mesh.LoadMeshEx(list));
  ASSERT_EQ(mesh.GetMaterialCount(), 1);
  CvMaterial* m = mesh.GetFaceGroup(0)->Material();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->name, "Bark");
  EXPECT_FLOAT_EQ(m->diffuse[1], 0.25f);
  // The entry's "d" value ends up as the alpha of the material colour, while Kd supplies the
  // diffuse colour.
  EXPECT_FLOAT_EQ(m->colour[3], 0.75f);
  EXPECT_EQ(m->blendMode, 1);
  ASSERT_TRUE(mesh.RenderObject());
  ASSERT_EQ(gl.vertices.size(), 3u);
  // The material reaches the vertices: red is the first Kd component, and alpha is the opacity.
  EXPECT_FLOAT_EQ(gl.vertices[0].r, 0.5f);
  EXPECT_FLOAT_EQ(gl.vertices[0].a, 0.75f);
  // Each attribute push made while drawing with a material has been matched by a pop.
  EXPECT_EQ(gl.attribDepth, 0);
  // There is a single group, so index 1 is the first invalid one. It gives null and one report.
  EXPECT_EQ(mesh.GetFaceGroup(1), nullptr);
  EXPECT_EQ(Reported("CvMesh::GetFaceGroup error:\r\n - invalid face group ID"), 1);
}

TEST_F(Meshes, TheReaderIsChosenByExtensionWhateverItsCase) {
  CvMesh mesh;
  // No reader is registered yet, so the extension is recognised but the lookup of its function
  // fails.
  EXPECT_FALSE(mesh.LoadMesh("/tmp/tree.obj", 0));
  EXPECT_EQ(Reported("CvMesh::LoadMeshOBJ error:\r\n - cannot get 'Gorvath.LoadMesh' function"), 1);

  std::string lastPath;
  uint32_t lastFlags = 0;
  int calls = 0;
  // The lambda captures the locals above by reference, so the meshes may be loaded through it only
  // while this test is running.
  host.AddFunction("Gorvath.LoadMesh", QEV_TYPE_VARLIST, {{QEV_TYPE_STRING, "FileName"}, {106, "Flags"}},
                   [&](FakeVar* rval, FakeVar* args) {
                     ++calls;
                     lastPath = args->items[0]->text;
                     std::memcpy(&lastFlags, args->items[1]->value, 4);
                     // The result list is emptied first so that a repeated call would not add a
                     // second mesh to the first.
                     rval->items.clear();
                     FillMesh(rval, GL_TRIANGLES, {0, 1, 2, 0, 2, 3});
                     return true;
                   });
  // The upper-case extension still picks this reader, and the path is passed on with its case
  // unchanged.
  ASSERT_TRUE(mesh.LoadMesh("/tmp/Tree.OBJ", 7));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(lastPath, "/tmp/Tree.OBJ");
  EXPECT_EQ(lastFlags, 7u);
  EXPECT_EQ(mesh.VertexCount(), 4);
  const struct {
    const char* path;
    const char* error;
  } refused[] = {{"/tmp/tree", "CvMesh::LoadMesh error:\r\n - cannot get file extension"},
                 {"/tmp/tree.3ds", "CvMesh::LoadMesh error:\r\n - unsupported file type"},
                 {"/tmp/tree.s3o", "CvMesh::LoadMeshS3O error:\r\n - cannot get 'Hespen.LoadMesh' function"}};
  for (const auto& r : refused) {
    EXPECT_FALSE(mesh.LoadMesh(r.path, 0));
    EXPECT_EQ(Reported(r.error), 1) << r.path;
    // The mesh held four vertices before the loop, so a failed load also discards what was loaded
    // earlier.
    EXPECT_EQ(mesh.VertexCount(), 0);
  }
}

}  // namespace
}  // namespace vorn::test
