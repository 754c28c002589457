/*
 * Loads meshes through the host's reader functions, keeps checked copies of their buffers and
 * draws them with OpenGL. LoadMesh picks a reader by file extension and passes the list it returns
 * to LoadMeshEx, which takes materials first, then vertex data, then face groups, then child
 * meshes. The order matters, because face groups look up materials by name and have their indices
 * checked against the vertex data already loaded. When drawing, each group's material is applied,
 * its vertices are sent and the material's state is undone, either directly or while recording a
 * display list that later frames replay.
 */
#include "plugins/Vistrel/scene/Mesh.h"

#include <GL/glext.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "plugins/Vistrel/scene/SceneGl.h"
#include "plugins/api/ExtAPI.h"
#include "plugins/api/PluginText.h"

namespace vorn::vistrel {

namespace {

void Report(const std::string& text) { g_ExtAPI.ReportError(text.c_str()); }

// A host buffer's items, checked: the block holds every item.
struct SBufferView {
  int32_t type = 0, count = 0, itemSize = 0;
  // Points into the host buffer's own memory, so a view must not outlive its buffer. It may be
  // null when count is 0.
  const uint8_t* data = nullptr;
};

// Fills the view and tells whether its items can be read. Type and item size are left to the
// caller to judge.
bool ViewBuffer(QevHVar h, SBufferView* v) {
  if (!h) return false;
  v->type = g_ExtAPI.buffer_ItemType(h);
  v->count = g_ExtAPI.buffer_nItems(h);
  v->itemSize = g_ExtAPI.buffer_ItemSize(h);
  v->data = static_cast<const uint8_t*>(g_ExtAPI.buffer_GetPtr(h));
  if (v->count < 0 || v->itemSize < 0) return false;
  // An empty buffer is valid even without a data pointer.
  if (v->count == 0) return true;
  // The product is taken in 64 bits: 200 million items of 12 bytes are 2.4 billion bytes, more
  // than an int32_t holds.
  return v->data && int64_t(v->count) * v->itemSize <= g_ExtAPI.buffer_MemSize(h);
}

// Zero stands for a type that cannot be an index, so callers must refuse 0 as well as a size that
// differs.
int IndexSize(int32_t type) { return type == QEV_TYPE_USHORT ? 2 : type == QEV_TYPE_UINT ? 4 : 0; }

// An owned temporary copy of a host buffer.
std::unique_ptr<CqVar> CopyBuffer(QevHVar src, bool* created) {
  // On a null return, created tells the caller which step failed: false for creating the copy,
  // true for filling it.
  auto copy = std::make_unique<CqVar>();
  *created = copy->Create(QEV_TYPE_BUFFER);
  if (!*created || !copy->CopyValue(src)) return nullptr;
  return copy;
}

// What InitFaceGroup demands of the index count for a drawing mode; name is the error text when
// the count does not fit.
struct SModeRule {
  int mode;
  const char* name;
  int multiple, minimum;  // count % multiple == 0 and count >= minimum
};
// Ten indices for GL_QUADS fail because 10 % 4 = 2, while a multiple of 1 accepts every count from
// the minimum up. A mode without a row here, such as GL_POINTS, is refused.
constexpr SModeRule kModeRules[] = {
    {GL_LINES, "invalid face buffer size (GL_LINES)", 2, 2},
    {GL_LINE_LOOP, "invalid index buffer size (GL_LINE_LOOP)", 1, 2},
    {GL_LINE_STRIP, "invalid index buffer size (GL_LINE_STRIP)", 1, 2},
    {GL_TRIANGLES, "invalid index buffer size (GL_TRIANGLES)", 3, 3},
    {GL_TRIANGLE_STRIP, "invalid index buffer size (GL_TRIANGLE_STRIP)", 1, 3},
    {GL_TRIANGLE_FAN, "invalid index buffer size (GL_TRIANGLE_FAN)", 1, 3},
    {GL_QUADS, "invalid index buffer size (GL_QUADS)", 4, 4},
    {GL_QUAD_STRIP, "invalid index buffer size (GL_QUAD_STRIP)", 2, 4},
};

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char may hold, hence the detour
  // through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// ======================= CvMaterial =======================

CvMaterial::~CvMaterial() {
  if (texture) SceneGl().DeleteTexture(texture);
}

// The old texture goes first, so after a failure the material has none and Apply leaves texturing
// alone. Wrap and filter modes are only stored here; Apply sets them when drawing.
bool CvMaterial::LoadTexture(const char* file, GLint minF, GLint magF, GLint wS, GLint wT, bool buildMipmaps) {
  CvGl& gl = SceneGl();
  if (texture) gl.DeleteTexture(texture);
  texture = 0;
  const std::string path = file ? file : "";
  const size_t dot = path.find_last_of('.');
  const std::string ext = dot == std::string::npos ? "" : Lower(path.substr(dot + 1));
  // RGB is used unless the probe below finds a better answer.
  int32_t mapType = QEV_MAPTYPE_RGB;
  if (ext == "bmp" || ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "tga") {
    CqFunc probe;
    QevHVar result = nullptr;
    int32_t peeked = 0;
    // Every step has to succeed and the answer has to be positive, otherwise the default stays.
    // This lets an image load as its own type, with alpha for instance, and not be forced to RGB.
    if (probe.GetFunc("Ulmary.PeekMapType") && probe.GetArg(0) && g_ExtAPI.str_SetText(probe.GetArg(0), path.c_str()) &&
        probe.Execute(nullptr, &result) && result && g_ExtAPI.var_GetValueEx(result, QEV_TYPE_INT, &peeked) &&
        peeked > 0)
      mapType = peeked;
    g_ExtAPI.WriteToLog(Format("CvMaterial::LoadTexture - '%s' is map type %d", path.c_str(), mapType).c_str());
  }
  CqMap image;
  if (!image.LoadFile(path.c_str(), mapType, nullptr, 0, 0)) {
    Report("CvMaterial::LoadTexture error:\r\n - cannot load texture file");
    return false;
  }
  const int type = image.GetMapType(), w = image.GetWidth(), h = image.GetHeight();
  g_ExtAPI.WriteToLog("CvMaterial::LoadTexture report:");
  g_ExtAPI.WriteToLog(Format(" > Tex name: '%s'", path.c_str()).c_str());
  g_ExtAPI.WriteToLog(Format(" > Tex type: %d", type).c_str());
  g_ExtAPI.WriteToLog(Format(" > Tex size: %d x %d", w, h).c_str());
  // The pixels belong to the local image, so the upload must happen before this method returns.
  const void* pixels = image.GetMapData();
  if (!pixels) {
    Report("CvMaterial::LoadTexture error:\r\n - cannot get texture data");
    return false;
  }
  int components;
  GLenum format;
  switch (type) {
    case QEV_MAPTYPE_BYTE: components = 1, format = GL_LUMINANCE; break;
    case QEV_MAPTYPE_RGB: components = 3, format = GL_RGB; break;
    case QEV_MAPTYPE_RGBA:
    case QEV_MAPTYPE_DWORD: components = 4, format = GL_RGBA; break;
    // Zero components marks a type that cannot be uploaded; the check further down then deletes
    // the texture object just made.
    default: components = 0, format = 0; break;
  }
  texture = gl.GenTexture();
  if (!gl.IsTexture(texture)) {
    Report("CvMaterial::LoadTexture error:\r\n - texture object not created by OpenGL");
    texture = 0;
    return false;
  }
  if (!components) {
    Report("CvMaterial::LoadTexture error:\r\n - unsupported texture type");
    gl.DeleteTexture(texture);
    texture = 0;
    return false;
  }
  gl.BindTexture(texture);
  gl.TexImage(components, w, h, format, GL_UNSIGNED_BYTE, pixels, buildMipmaps);
  wrapS = wS, wrapT = wT, minFilter = minF, magFilter = magF;
  return true;
}

// Saves the OpenGL state that it changes below, so each call needs exactly one Release after the
// drawing.
bool CvMaterial::Apply() {
  CvGl& gl = SceneGl();
  gl.PushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
  gl.Colour(colour[0], colour[1], colour[2], colour[3]);
  // For both blending and lighting, 1 switches on, -1 switches off, and another value keeps
  // whatever state is current.
  if (blendMode == -1) {
    gl.SetEnabled(GL_BLEND, false);
    gl.DepthMask(true);
  } else if (blendMode == 1) {
    gl.SetEnabled(GL_BLEND, true);
    gl.BlendFunc(blendSource, blendDestination);
    // A translucent surface must not write depth, or things drawn later behind it would be hidden.
    gl.DepthMask(false);
  }
  if (lightingMode == -1) {
    gl.SetEnabled(GL_LIGHTING, false);
  } else if (lightingMode == 1) {
    gl.SetEnabled(GL_LIGHTING, true);
    gl.ShadeSmooth();
  }
  gl.FrontMaterial(GL_SHININESS, &shininess);
  gl.FrontMaterial(GL_AMBIENT, ambient);
  gl.FrontMaterial(GL_DIFFUSE, diffuse);
  gl.FrontMaterial(GL_SPECULAR, specular);
  if (texture) {
    if (gl.HasMultitexture()) {
      gl.ActiveTexture(0);
      gl.TexCombine(GL_REPLACE);
    }
    gl.SetEnabled(GL_TEXTURE_2D, true);
    // The parameters below act on the bound texture, so binding comes first.
    gl.BindTexture(texture);
    gl.TexParameter(GL_TEXTURE_WRAP_S, wrapS);
    gl.TexParameter(GL_TEXTURE_WRAP_T, wrapT);
    gl.TexParameter(GL_TEXTURE_MIN_FILTER, minFilter);
    gl.TexParameter(GL_TEXTURE_MAG_FILTER, magFilter);
  }
  return true;
}

// Pops the state pushed by Apply. A missing or extra call would unbalance the attribute stack for
// everything drawn afterwards.
bool CvMaterial::Release() {
  SceneGl().PopAttrib();
  return true;
}

// ======================= CvMeshFaceGroup =======================

bool CvMeshFaceGroup::InitFaceGroup(CvMesh* mesh, int mode, QevHVar indices, QevHVar normalIndices, QevHVar texIndices,
                                    CvMaterial* material) {
  // The mesh must already hold its vertex data, because the index limits come from its counts.
  // m_mesh is set only when every check has passed, and AddFaceGroup throws a failed group away.
  const std::string e = "CvMeshFaceGroup::InitFaceGroup error:\r\n - ";
  if (!mesh) return Report(e + "invalid pMesh argument"), false;
  if (!indices) return Report(e + "invalid hIndices arg"), false;
  SBufferView iv;
  // Only 16 and 32 bit unsigned indices are accepted, and the item size must agree with the type.
  if (!ViewBuffer(indices, &iv) || !IndexSize(iv.type) || iv.itemSize != IndexSize(iv.type))
    return Report(e + "unsupported index buffer type"), false;
  struct SCopy {
    QevHVar src;
    CqBuffer* dst;
    const char* what;
  } copies[] = {{indices, &m_indices, "index buffer"},
                {normalIndices, &m_normalIndices, "norm index buffer"},
                {texIndices, &m_texIndices, "tex index buffer"}};
  for (const SCopy& c : copies) {
    // Normal and texture indices are optional; a null source just skips its copy.
    if (!c.src) continue;
    if (!c.dst->GetHandle() && !c.dst->Create(QEV_TYPE_BUFFER)) return Report(e + "cannot create " + c.what), false;
    if (!c.dst->CopyValue(c.src)) return Report(e + "cannot copy " + c.what), false;
  }
  SBufferView nv, tv;
  if (normalIndices) {
    if (!ViewBuffer(m_normalIndices.GetHandle(), &nv) || nv.itemSize != IndexSize(nv.type) || !nv.itemSize)
      return Report(e + "unsupported index buffer type"), false;
    // Render uses one position i for all three index lists, so they must be equally long. The
    // texture indices follow the same rule.
    if (nv.count != iv.count) return Report(e + "size of norm index buffer does not match that of index buffer"), false;
  }
  if (texIndices) {
    if (!ViewBuffer(m_texIndices.GetHandle(), &tv) || tv.itemSize != IndexSize(tv.type) || !tv.itemSize)
      return Report(e + "unsupported index buffer type"), false;
    if (tv.count != iv.count) return Report(e + "size of tex index buffer does not match that of index buffer"), false;
  }
  const SModeRule* rule = nullptr;
  for (const SModeRule& r : kModeRules)
    if (r.mode == mode) rule = &r;
  if (!rule) return Report(e + "invalid mesh type"), false;
  if (iv.count < rule->minimum || iv.count % rule->multiple != 0) return Report(e + rule->name), false;

  // Widens a checked buffer; false when an index reaches past limit.
  auto widen = [](QevHVar h, std::vector<uint32_t>& out, int limit) {
    // Brings 16 and 32 bit indices to one 32 bit form, so that Render needs a single loop.
    SBufferView v;
    if (!ViewBuffer(h, &v)) return false;
    out.resize(v.count);
    for (int i = 0; i < v.count; ++i) {
      uint32_t index;
      if (v.itemSize == 2) {
        // Copying bytes avoids assuming that the data is aligned for its type.
        uint16_t s;
        std::memcpy(&s, v.data + size_t(i) * 2, 2);
        index = s;
      } else {
        std::memcpy(&index, v.data + size_t(i) * 4, 4);
      }
      // With 8 vertices, 0 to 7 pass and 8 fails. With a limit of 0 every index fails, so normal
      // indices are refused for a mesh that has no normals.
      if (index >= static_cast<uint32_t>(limit)) return false;
      out[i] = index;
    }
    return true;
  };
  if (!m_indices.GetPtr()) return Report(e + "cannot get pointer to index buffer"), false;
  // Render reads the vertex array without testing again, so this check is what keeps it within
  // bounds.
  if (!widen(m_indices.GetHandle(), m_index, mesh->VertexCount()))
    return Report(e + "a vertex index within a face exceeds the limit of the vertex buffer"), false;
  if (normalIndices) {
    if (!m_normalIndices.GetPtr()) return Report(e + "cannot get pointer to norm buffer"), false;
    if (!widen(m_normalIndices.GetHandle(), m_normalIndex, mesh->NormalCount()))
      return Report(e + "a normal index within a face exceeds the limit of the normal buffer"), false;
  }
  if (texIndices) {
    if (!m_texIndices.GetPtr()) return Report(e + "cannot get pointer to tex buffer"), false;
    if (!widen(m_texIndices.GetHandle(), m_texIndex, mesh->TexCoordCount()))
      return Report(e + "a texture index within a face exceeds the limit of the texture buffer"), false;
  }
  m_mesh = mesh;
  m_mode = mode;
  m_count = iv.count;
  m_hasNormalIndices = normalIndices != nullptr;
  m_hasTexIndices = texIndices != nullptr;
  // Borrowed, not owned: the material must live as long as the group can be drawn. Null means
  // drawing in the current state.
  m_material = material;
  return true;
}

// Sends one vertex per index between Begin and End. Positions and normals take three floats each,
// texture coordinates two, so index 5 starts at float 15 or 10.
bool CvMeshFaceGroup::Render() {
  if (!m_mesh) return Report("CvMeshFaceGroup::InitFaceGroup error:\r\n - invalid mesh handle"), false;
  if (m_index.empty()) return Report("CvMeshFaceGroup::InitFaceGroup error:\r\n - no faces to render"), false;
  CvGl& gl = SceneGl();
  const float* v = m_mesh->Vertices();
  const float* n = m_mesh->Normals();
  const float* t = m_mesh->TexCoords();
  gl.Begin(static_cast<GLenum>(m_mode));
  for (size_t i = 0; i < m_index.size(); ++i) {
    // OpenGL attaches the current normal and texture coordinate to a vertex when the vertex is
    // sent, so both are set before it.
    if (m_hasNormalIndices && n) {
      const float* p = n + 3 * size_t(m_normalIndex[i]);
      gl.Normal(p[0], p[1], p[2]);
    }
    if (m_hasTexIndices && t) {
      const float* p = t + 2 * size_t(m_texIndex[i]);
      gl.TexCoord(0, p[0], p[1]);
    }
    const float* p = v + 3 * size_t(m_index[i]);
    gl.Vertex(p[0], p[1], p[2]);
  }
  gl.End();
  return true;
}

// ======================= CvMesh =======================

CvMesh::~CvMesh() { FreeMesh(); }

// Groups go first because they point back to this mesh. The raw data pointers are cleared along
// with the copies they point into, and the counts drop to 0, so new indices are refused until
// InitMesh has run again.
bool CvMesh::FreeMesh() {
  m_groups.clear();
  m_vertices.reset();
  m_normals.reset();
  m_texCoords.reset();
  m_vertexData = m_normalData = m_texData = nullptr;
  m_vertexCount = m_normalCount = m_texCount = 0;
  // The list holds the old geometry; with the handle at zero the next draw can record a new one.
  if (m_displayList) SceneGl().DeleteList(m_displayList);
  m_displayList = 0;
  return true;
}

namespace {

// The file's extension, lower case; empty when it has none.
std::string MeshExtension(const char* path) {
  const std::string p = path ? path : "";
  const size_t dot = p.find_last_of('.');
  const size_t slash = p.find_last_of("/\\");
  // A dot in front of the last slash belongs to a folder: "models.v2/tank" has no extension, and
  // neither has "tank.", while "a/Tank.S3O" gives "s3o".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == p.size()) return {};
  return Lower(p.substr(dot + 1));
}

// Null for a format without a reader. LoadMesh tests the same extensions by itself, so a new
// format has to be added in both places.
const char* ReaderOf(const std::string& ext) {
  if (ext == "obj") return "Gorvath.LoadMesh";
  if (ext == "s3o") return "Hespen.LoadMesh";
  return nullptr;
}

}  // namespace

// The old geometry is dropped before the path is looked at, so it is gone even when the new file
// cannot be loaded.
bool CvMesh::LoadMesh(const char* path, uint32_t flags) {
  FreeMesh();
  const std::string ext = MeshExtension(path);
  if (ext.empty()) return Report("CvMesh::LoadMesh error:\r\n - cannot get file extension"), false;
  if (ext == "obj") return LoadMeshOBJ(path, flags);
  if (ext == "s3o") return LoadMeshS3O(path, flags);
  Report("CvMesh::LoadMesh error:\r\n - unsupported file type");
  return false;
}

// Asks only whether the host knows the reader function for this extension; the file is not opened.
bool CvMesh::HasReader(const char* path) {
  const char* reader = ReaderOf(MeshExtension(path));
  return reader && g_ExtAPI.qevfunc_GetFunc(reader);
}

bool CvMesh::LoadMeshOBJ(const char* path, uint32_t flags) {
  return LoadByReader(ReaderOf("obj"), "LoadMeshOBJ", path, flags);
}

bool CvMesh::LoadMeshS3O(const char* path, uint32_t flags) {
  return LoadByReader(ReaderOf("s3o"), "LoadMeshS3O", path, flags);
}

// A reader takes the path as argument 0 and the flags as argument 1, and must return a non-empty
// variable list in the layout LoadMeshEx expects. The scope name serves the error texts only.
bool CvMesh::LoadByReader(const char* reader, const char* scope, const char* path, uint32_t flags) {
  const std::string e = std::string("CvMesh::") + scope + " error:\r\n - ";
  CqFunc func;
  if (!func.GetFunc(reader)) return Report(e + "cannot get '" + reader + "' function"), false;
  if (!func.GetArg(0) || !g_ExtAPI.str_SetText(func.GetArg(0), path ? path : "") ||
      !func.SetArg(1, QEV_TYPE_UINT, &flags))
    return Report(e + "cannot set functio arg"), false;
  QevHVar result = nullptr;
  if (!func.Execute(nullptr, &result)) return Report(e + "function call failed"), false;
  if (!result || g_ExtAPI.var_GetTypeID(result) != QEV_TYPE_VARLIST) return Report(e + "cannot get rval"), false;
  if (g_ExtAPI.list_nItems(result) <= 0) return Report(e + "null contents in mesh list"), false;
  if (!LoadMeshEx(result)) return Report(e + "call to LoadMeshEx failed"), false;
  return true;
}

// Builds the mesh from a list of named items and calls itself for each sub-mesh, so nested lists
// become a tree of child meshes.
bool CvMesh::LoadMeshEx(QevHVar list) {
  const std::string e = "CvMesh::LoadMeshEx error:\r\n - ";
  // Each failure goes through here, so that no half-loaded geometry remains to be drawn.
  auto fail = [&](const std::string& why) {
    Report(e + why);
    FreeMesh();
    return false;
  };
  if (!list || g_ExtAPI.var_GetTypeID(list) != QEV_TYPE_VARLIST) return fail("Cannot get face group list");
  if (QevHVar offset = g_ExtAPI.list_GetItemA(list, "Offset")) {
    float o[3];
    // An offset of another type is ignored and the position stays as it was.
    if (g_ExtAPI.var_GetTypeID(offset) == QEV_TYPE_VECTOR3F && g_ExtAPI.var_GetDataPtr(offset)) {
      std::memcpy(o, g_ExtAPI.var_GetDataPtr(offset), sizeof o);
      position = Vec3d{o[0], o[1], o[2]};
    }
  }
  // Has to come before the face groups, which keep pointers to the materials found by name.
  if (QevHVar lib = g_ExtAPI.list_GetItemA(list, "MtlLib"))
    if (!LoadMtlLib(lib)) return fail("cannot load material library");
  QevHVar verts = g_ExtAPI.list_GetItemA(list, "VertBuf");
  if (!verts) {
    // Not an error: such a mesh can still carry sub-meshes, which are loaded below.
    g_ExtAPI.WriteToLog("CvMesh::LoadMeshEx warning:\r\n - mesh contains no vertex buffer");
  } else {
    // Normals and texture coordinates may be absent; InitMesh takes null for them.
    if (!InitMesh(verts, g_ExtAPI.list_GetItemA(list, "NormBuf"), g_ExtAPI.list_GetItemA(list, "TexBuf")))
      return fail("InitMesh failed");
    QevHVar groups = g_ExtAPI.list_GetItemA(list, "FaceGroupList");
    if (!groups || g_ExtAPI.var_GetTypeID(groups) != QEV_TYPE_VARLIST) return fail("Cannot get face group list");
    const int n = g_ExtAPI.list_nItems(groups);
    // A mesh with vertices must have at least one face group.
    if (n <= 0) return fail("No items in face group list");
    for (int i = 0; i < n; ++i) {
      QevHVar group = g_ExtAPI.list_GetItemI(groups, i);
      int32_t mode = 0;
      QevHVar modeVar = group ? g_ExtAPI.list_GetItemA(group, "MeshMode") : nullptr;
      if (!modeVar || !g_ExtAPI.var_GetValueEx(modeVar, QEV_TYPE_UINT, &mode)) return fail("cannot get mesh mode");
      QevHVar faces = g_ExtAPI.list_GetItemA(group, "FaceBuf");
      if (!faces || g_ExtAPI.var_GetTypeID(faces) != QEV_TYPE_BUFFER) return fail("cannot get face buffer");
      CvMaterial* material = nullptr;
      if (QevHVar name = g_ExtAPI.list_GetItemA(group, "MtlName")) {
        const char* text = g_ExtAPI.str_GetText(name);
        // An unknown material name costs the group its material but does not stop the load.
        if (text && !FindMaterialA(text, &material)) {
          g_ExtAPI.WriteToLog(
              Format("CvMesh::LoadMeshEx warning:\r\n - could not find material '%s' in mesh for face group", text)
                  .c_str());
          material = nullptr;
        }
      }
      if (!AddFaceGroup(mode, faces, g_ExtAPI.list_GetItemA(group, "NormFaceBuf"),
                        g_ExtAPI.list_GetItemA(group, "TexFaceBuf"), material))
        return fail("cannot add face group");
    }
  }
  if (QevHVar subs = g_ExtAPI.list_GetItemA(list, "SubMeshList")) {
    const int n = g_ExtAPI.list_nItems(subs);
    for (int i = 0; i < n; ++i) {
      auto* child = new CvMesh;
      // Ownership passes to the parent only when AddChild succeeds. Until then the child is
      // deleted by hand; after that it must be removed through DeleteChild, or it would be freed
      // twice.
      if (!AddChild(child)) {
        delete child;
        return fail("cannot add child mesh");
      }
      // A null item needs no test here, as the child's own LoadMeshEx refuses it.
      if (!child->LoadMeshEx(g_ExtAPI.list_GetItemI(subs, i))) {
        DeleteChild(FindChild(child));
        return fail("cannot load child mesh");
      }
    }
  }
  return true;
}

// Works on an empty mesh only. A second call without FreeMesh in between fails, and like every
// failure here it frees what the mesh held.
bool CvMesh::InitMesh(QevHVar vertices, QevHVar normals, QevHVar texCoords) {
  const std::string e = "CvMesh::InitMesh error:\r\n - ";
  auto fail = [&](const std::string& why) {
    Report(e + why);
    FreeMesh();
    return false;
  };
  if (m_vertices) return fail("invalid hVerts arg");
  if (!vertices) return fail("invalid hVerts arg");
  SBufferView vv, nv, tv;
  // Twelve bytes are the three 4-byte floats that Render steps over for each vertex.
  if (!ViewBuffer(vertices, &vv) || vv.type != QEV_TYPE_VECTOR3F || vv.itemSize != 12)
    return fail("unsupported vertex buffer type");
  if (normals && (!ViewBuffer(normals, &nv) || nv.type != QEV_TYPE_VECTOR3F || nv.itemSize != 12))
    return fail("unsupported normal buffer type");
  // Two floats an item, or the draw would read past the copy.
  if (texCoords && (!ViewBuffer(texCoords, &tv) || tv.itemSize != 8))
    return fail("unsupported texture coord buffer type");
  // The sources have all been checked by now, so copying starts only with acceptable buffers. Null
  // sources are skipped.
  struct SCopy {
    QevHVar src;
    std::unique_ptr<CqVar>* dst;
    const char* what;
  } copies[] = {{vertices, &m_vertices, "vertex buffer"},
                {normals, &m_normals, "normal buffer"},
                {texCoords, &m_texCoords, "texture coord buffer"}};
  for (const SCopy& c : copies) {
    if (!c.src) continue;
    bool created = false;
    *c.dst = CopyBuffer(c.src, &created);
    if (!*c.dst) return fail(std::string(created ? "cannot copy " : "cannot create ") + c.what);
  }
  SBufferView copy;
  // Looks at the copy, not the source: the pointer kept below must stay valid for as long as the
  // mesh owns its buffer, and the count must have survived the copying.
  if (!ViewBuffer(m_vertices->GetHandle(), &copy) || copy.count != vv.count || (vv.count && !copy.data))
    return fail("cannot get pointer to vertex buffer");
  m_vertexData = reinterpret_cast<const float*>(copy.data);
  m_vertexCount = copy.count;
  if (m_normals) {
    if (!ViewBuffer(m_normals->GetHandle(), &copy) || copy.count != nv.count || (nv.count && !copy.data))
      return fail("cannot get pointer to normal buffer");
    // Writing is allowed because this is the mesh's own copy; the caller's normals keep their
    // lengths.
    auto* n = reinterpret_cast<float*>(const_cast<uint8_t*>(copy.data));
    for (int i = 0; i < copy.count; ++i) {
      float* p = n + 3 * size_t(i);
      const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      // Scales the normal to length 1: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A zero
      // normal is left as it is, since dividing by its length would give NaN.
      if (len > 0) p[0] /= len, p[1] /= len, p[2] /= len;
    }
    m_normalData = n;
    m_normalCount = copy.count;
  }
  // Texture coordinates are kept exactly as supplied.
  if (m_texCoords) {
    if (!ViewBuffer(m_texCoords->GetHandle(), &copy) || copy.count != tv.count || (tv.count && !copy.data))
      return fail("cannot get pointer to vertex buffer");
    m_texData = reinterpret_cast<const float*>(copy.data);
    m_texCount = copy.count;
  }
  return true;
}

// Replaces the mesh's materials. Groups hold plain pointers to them, so this must not run while
// groups that use the old ones are still to be drawn.
bool CvMesh::LoadMtlLib(QevHVar list) {
  DeleteAllMaterials();
  CqList lib;
  if (!lib.Attach(list) || g_ExtAPI.var_GetTypeID(list) != QEV_TYPE_VARLIST) {
    Report("CvMesh::LoadMtlLib error:\r\n - cnnot attach material list");
    return false;
  }
  for (int i = 0; i < lib.nItems(); ++i) {
    QevHVar item = lib.GetItemI(i);
    CvMaterial* m = nullptr;
    if (AddMaterial(g_ExtAPI.var_GetName(item), &m) < 0) {
      Report("CvMesh::LoadMtlLib error:\r\n - cannot add material");
      return false;
    }
    // Copies three floats and leaves the fourth, alpha, alone. A missing key or another type
    // returns false and the material keeps its value.
    auto colour = [&](const char* key, float* out) {
      QevHVar v = g_ExtAPI.list_GetItemA(item, key);
      const void* p = v && g_ExtAPI.var_GetTypeID(v) == QEV_TYPE_VECTOR3F ? g_ExtAPI.var_GetDataPtr(v) : nullptr;
      if (p) std::memcpy(out, p, 3 * sizeof(float));
      return p != nullptr;
    };
    float rgb[3];
    if (colour("Ka", rgb)) std::memcpy(m->ambient, rgb, sizeof rgb);
    if (colour("Kd", rgb)) {
      std::memcpy(m->colour, rgb, sizeof rgb);
      std::memcpy(m->diffuse, rgb, sizeof rgb);
      // The diffuse colour also serves as specular until a "Ks" entry replaces it, so "Ks" must be
      // read after "Kd".
      std::memcpy(m->specular, rgb, sizeof rgb);
    }
    if (colour("Ks", rgb)) std::memcpy(m->specular, rgb, sizeof rgb);
    float f;
    if (QevHVar v = g_ExtAPI.list_GetItemA(item, "Ns"); v && g_ExtAPI.var_GetValueEx(v, QEV_TYPE_FLOAT, &f))
      m->shininess = f;
    if (QevHVar v = g_ExtAPI.list_GetItemA(item, "d"); v && g_ExtAPI.var_GetValueEx(v, QEV_TYPE_FLOAT, &f)) {
      // One opacity value goes into the alpha of all four colours, which the three-float copies
      // above do not touch.
      m->colour[3] = m->ambient[3] = m->diffuse[3] = m->specular[3] = f;
      m->blendMode = f != 0 ? 1 : -1;
    }
    int32_t illum;
    // 0 makes Apply switch lighting off and another value switches it on; without the key the
    // material's setting stays.
    if (QevHVar v = g_ExtAPI.list_GetItemA(item, "illum"); v && g_ExtAPI.var_GetValueEx(v, QEV_TYPE_INT, &illum))
      m->lightingMode = illum != 0 ? 1 : -1;
    if (QevHVar v = g_ExtAPI.list_GetItemA(item, "map_Kd")) {
      const char* file = g_ExtAPI.str_GetText(v);
      // An empty name means no texture. A named file that cannot be loaded fails the whole
      // library, and with it the mesh.
      if (file && *file && !m->LoadTexture(file, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, true)) {
        Report("CvMesh::LoadMtlLib error:\r\n - cannot load texture file");
        return false;
      }
    }
  }
  return true;
}

// The group joins the mesh only after its checks have passed, so drawing never meets an unchecked
// one. InitMesh must have run, as without vertices every index is out of range.
bool CvMesh::AddFaceGroup(int mode, QevHVar indices, QevHVar normalIndices, QevHVar texIndices, CvMaterial* material) {
  auto group = std::make_unique<CvMeshFaceGroup>();
  if (!group->InitFaceGroup(this, mode, indices, normalIndices, texIndices, material)) {
    Report("CvMesh::AddFaceGroup error:\r\n - cannot initialise face group");
    return false;
  }
  m_groups.push_back(std::move(group));
  return true;
}

// The mesh keeps ownership. The pointer survives the adding of further groups, but not FreeMesh.
CvMeshFaceGroup* CvMesh::GetFaceGroup(int index) {
  if (index < 0 || index >= GetFaceGroupCount()) {
    Report("CvMesh::GetFaceGroup error:\r\n - invalid face group ID");
    return nullptr;
  }
  return m_groups[index].get();
}

bool CvMesh::DoRenderMethod() {
  CvGl& gl = SceneGl();
  // Without normals, lighting would be worked out from whatever normal was last set, so it is
  // switched off for this mesh.
  const bool pushed = m_normalData == nullptr;
  if (pushed) {
    gl.PushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
    gl.SetEnabled(GL_LIGHTING, false);
  }
  bool ok = true;
  if (m_displayList) {
    // The recorded list already contains the material changes, so the groups are not visited. A
    // material altered later shows only after the list has been deleted and recorded again.
    gl.CallList(m_displayList);
  } else {
    bool recording = false;
    if (useDisplayList) {
      m_displayList = gl.GenList();
      if (!m_displayList) {
        Report("CvMesh::DoRenderMethod error:\r\n - call to glGenLists returned 0");
        // Gives up on lists for later frames too; this frame goes on to draw directly.
        useDisplayList = false;
      } else {
        // Compiles and draws at once, so the frame that records the list also shows the mesh.
        gl.NewListCompileExecute(m_displayList);
        recording = true;
      }
    }
    for (auto& group : m_groups) {
      CvMaterial* material = group->Material();
      if (material) material->Apply();
      ok = group->Render();
      // Released before the result is tested, so a failed group still leaves the attribute stack
      // balanced.
      if (material) material->Release();
      if (!ok) break;
    }
    // Reached after a failed group as well, because an open list would swallow the OpenGL calls
    // that follow.
    if (recording) gl.EndList();
  }
  if (pushed) gl.PopAttrib();
  return ok;
}

}  // namespace vorn::vistrel
