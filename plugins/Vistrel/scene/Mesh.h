#pragma once
// Meshes that scripts place in the 3D scene. CvMesh keeps copies of its
// vertex, normal and texture-coordinate buffers in host buffer variables,
// a list of face groups (CvMeshFaceGroup: indexed primitives of one OpenGL
// mode and one material) and child meshes, and draws through a display list
// compiled on the first draw. CvMaterial holds colours, lighting and
// blending switches and an optional texture; materials belong to the scene
// object that loaded them.
//
// Mesh files are read by outside reader plug-ins called by name
// ("Gorvath.LoadMesh" for OBJ, "Hespen.LoadMesh" for S3O); each answers a
// host variable list (keys "Offset", "MtlLib", "VertBuf", "NormBuf",
// "TexBuf", "FaceGroupList", "SubMeshList"), read by LoadMeshEx.
//
// Every index is checked against its buffer when a face group is made, and
// every buffer's items against the size their type demands, so drawing
// never reads outside a buffer. Threads: the window's (UI) thread only.
#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/Vistrel/scene/SceneObject.h"
#include "plugins/api/CqVar.h"

namespace vorn::vistrel {

class CvMaterial {
 public:
  CvMaterial() = default;
  ~CvMaterial();
  CvMaterial(const CvMaterial&) = delete;
  CvMaterial& operator=(const CvMaterial&) = delete;

  bool LoadTexture(const char* file, GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT, bool buildMipmaps);
  bool Apply();
  bool Release();

  float colour[4] = {1, 1, 1, 0.5f};
  float ambient[4] = {1, 1, 1, 1};
  float diffuse[4] = {1, 1, 1, 1};
  float specular[4] = {1, 1, 1, 1};
  float shininess = 50;
  int lightingMode = 0;
  int blendMode = 0;
  GLenum blendSource = GL_SRC_ALPHA;
  GLenum blendDestination = GL_ONE_MINUS_SRC_ALPHA;
  GLint wrapS = GL_REPEAT, wrapT = GL_REPEAT;
  GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
  GLuint texture = 0;
  std::string name;
};

class CvMesh;

class CvMeshFaceGroup {
 public:
  bool InitFaceGroup(CvMesh* mesh, int mode, QevHVar indices, QevHVar normalIndices, QevHVar texIndices,
                     CvMaterial* material);
  bool Render();
  int Mode() const { return m_mode; }
  CvMaterial* Material() const { return m_material; }

 private:
  CvMesh* m_mesh = nullptr;
  int m_count = 0;
  int m_mode = 0;
  CqBuffer m_indices, m_normalIndices, m_texIndices;
  bool m_hasNormalIndices = false, m_hasTexIndices = false;
  // Indices widened once: drawing reads no host buffer.
  std::vector<uint32_t> m_index, m_normalIndex, m_texIndex;
  CvMaterial* m_material = nullptr;
};

class CvMesh : public CvObject {
 public:
  CvMesh() = default;
  ~CvMesh() override;

  bool DoRenderMethod() override;
  bool LoadMesh(const char* path, uint32_t flags);
  // Whether the reader of the file's kind (by its extension) is registered.
  static bool HasReader(const char* path);
  bool LoadMeshOBJ(const char* path, uint32_t flags);
  bool LoadMeshS3O(const char* path, uint32_t flags);
  bool LoadMeshEx(QevHVar meshList);
  bool InitMesh(QevHVar vertices, QevHVar normals, QevHVar texCoords);
  bool LoadMtlLib(QevHVar list);
  bool AddFaceGroup(int mode, QevHVar indices, QevHVar normalIndices, QevHVar texIndices, CvMaterial* material);
  CvMeshFaceGroup* GetFaceGroup(int index);
  int GetFaceGroupCount() const { return static_cast<int>(m_groups.size()); }
  bool FreeMesh();

  int VertexCount() const { return m_vertexCount; }
  int NormalCount() const { return m_normalCount; }
  int TexCoordCount() const { return m_texCount; }
  const float* Vertices() const { return m_vertexData; }
  const float* Normals() const { return m_normalData; }
  const float* TexCoords() const { return m_texData; }
  bool useDisplayList = true;

 private:
  bool LoadByReader(const char* reader, const char* scope, const char* path, uint32_t flags);

  std::unique_ptr<CqVar> m_vertices, m_normals, m_texCoords;
  const float* m_vertexData = nullptr;
  const float* m_normalData = nullptr;
  const float* m_texData = nullptr;
  int m_vertexCount = 0, m_normalCount = 0, m_texCount = 0;
  std::vector<std::unique_ptr<CvMeshFaceGroup>> m_groups;
  GLuint m_displayList = 0;
};

}  // namespace vorn::vistrel
