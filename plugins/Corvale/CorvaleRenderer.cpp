/*
 * Keeps copies of a triangle mesh in host buffers, checks them on loading and draws them with
 * fixed-function OpenGL. LoadMesh fills the buffers, CalcNormals can add smooth normals, and Mesh
 * turns the buffers into plain arrays for each use. The camera and clip planes are only stored
 * values: glDrawScene reads the camera on each frame, while the planes reach the projection
 * through SetPerspective. The GL methods need a current context, and drawing also waits for
 * m_ready.
 */
#include "plugins/Corvale/CorvaleRenderer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "plugins/api/PluginGl.h"

namespace vorn::corvale {

namespace {

constexpr int32_t kItemBytes = 12;  // a vector3f, or a face of three indices
constexpr double kPi = 3.14159265;
// Faces per draw call: 3 x this stays far inside a GLsizei.
constexpr int32_t kFacesPerCall = 1 << 24;

void Report(const char* detail) { g_ExtAPI.ReportError((std::string("CCorvaleDlg::LoadMesh error:\r\n - ") + detail).c_str()); }

// The items of an own copy as an array, with their count; null unless the
// items have the expected size and the host has a block for them.
template <class T>
const T* Items(const CqBuffer* buffer, int32_t& count) {
  // The count stays 0 whenever null is returned, so callers can rely on the count alone.
  count = 0;
  if (!buffer || g_ExtAPI.buffer_ItemSize(buffer->GetHandle()) != kItemBytes) return nullptr;
  const int32_t n = buffer->nItems();
  const void* p = buffer->GetPtr();
  if (n <= 0 || !p) return nullptr;
  count = n;
  return static_cast<const T*>(p);
}

const char* GLText(GLenum name) {
  const GLubyte* s = glGetString(name);
  // glGetString gives null without a current context; the empty string keeps the string building
  // in CheckDriver valid.
  return s ? reinterpret_cast<const char*>(s) : "";
}

}  // namespace

// The copy lets the caller change or free its buffer without touching what is drawn. Null means
// the buffer could not be made or the copy failed.
std::unique_ptr<CqBuffer> CCorvaleRenderer::CopyBuffer(QevHVar hSrc) {
  auto own = std::make_unique<CqBuffer>();
  if (!own->GetHandle() || !own->CopyValue(hSrc)) return nullptr;
  return own;
}

bool CCorvaleRenderer::LoadMesh(QevHVar hVertBuffer, QevHVar hFaceBuffer, QevHVar hNormBuffer) {
  // Meshes go into a closed viewer only.
  if (m_shown) return false;
  // The old mesh goes before the new one is checked, so a refused load does not bring it back.
  FreeMesh();
  if (g_ExtAPI.buffer_ItemType(hVertBuffer) != QEV_TYPE_VECTOR3F) {
    Report("invalid vertex buffer item time");
    return false;
  }
  m_vertices = CopyBuffer(hVertBuffer);
  if (!m_vertices) return false;
  if (g_ExtAPI.buffer_ItemSize(hFaceBuffer) != kItemBytes) {
    Report("invalid face buffer item size");
    return false;
  }
  m_faces = CopyBuffer(hFaceBuffer);
  if (!m_faces) return false;
  // Drawing reads the vertices by these indices: one outside the vertex
  // buffer would read outside it.
  int32_t nVertices = 0, nFaces = 0;
  Items<float>(m_vertices.get(), nVertices);  // the count only: 0 without a usable block
  const uint32_t* faces = Items<uint32_t>(m_faces.get(), nFaces);
  if (faces) {
    const uint32_t* end = faces + size_t(nFaces) * 3;
    // Four vertices allow indices 0 to 3, so a 4 is refused. An index stored as a negative number
    // reads as a huge unsigned one and is refused too, and with no usable vertices no index
    // passes.
    if (std::any_of(faces, end, [nVertices](uint32_t i) { return i >= uint32_t(nVertices); })) {
      Report("face buffer refers to a vertex outside the vertex buffer");
      FreeMesh();
      return false;
    }
  }
  if (hNormBuffer) {
    if (g_ExtAPI.buffer_ItemType(hNormBuffer) != QEV_TYPE_VECTOR3F) {
      Report("invalid normal buffer item time");
      return false;
    }
    m_normals = CopyBuffer(hNormBuffer);
    if (!m_normals) return false;
    // One normal per vertex, or none: drawing reads them by vertex index.
    int32_t nNormals = 0;
    Items<float>(m_normals.get(), nNormals);
    if (nNormals != nVertices) {
      Report("normal buffer item count differs from vertex count");
      // Only the normals are dropped; the checked vertices and faces stay and can be drawn unlit.
      m_normals.reset();
      return false;
    }
  }
  return true;
}

void CCorvaleRenderer::FreeMesh() {
  m_vertices.reset();
  m_faces.reset();
  m_normals.reset();
}

// The returned pointers lead into the buffers' own blocks and hold only until a buffer is freed or
// resized, so they are fetched anew for each use. A mesh counts as loaded once both buffers exist,
// even if they hold no items.
SMeshArrays CCorvaleRenderer::Mesh() const {
  SMeshArrays m;
  if (!m_vertices || !m_faces) return m;
  m.vertices = Items<float>(m_vertices.get(), m.nVertices);
  m.faces = Items<uint32_t>(m_faces.get(), m.nFaces);
  int32_t nNormals = 0;
  m.normals = Items<float>(m_normals.get(), nNormals);
  // Drawing indexes normals like vertices, so an array of another length is ignored and the mesh
  // is drawn unlit.
  if (nNormals != m.nVertices) m.normals = nullptr;
  // Without vertices no face can be drawn (LoadMesh saw to the indices).
  if (!m.vertices) {
    m.faces = nullptr;
    m.nFaces = 0;
  }
  m.loaded = true;
  return m;
}

// Adds the unit normal of each face to its three vertices and then scales every sum to length 1.
// Faces weigh the same whatever their area. A failure while preparing the buffer drops the
// normals, which leaves the mesh unlit.
bool CCorvaleRenderer::CalcNormals() {
  if (!m_vertices || !m_faces) return false;
  if (m_normals)
    g_ExtAPI.buffer_Free(m_normals->GetHandle());
  else
    m_normals = std::make_unique<CqBuffer>();
  const int32_t nVertices = m_vertices->nItems();
  if (!g_ExtAPI.buffer_InitByType(m_normals->GetHandle(), nVertices, QEV_TYPE_VECTOR3F)) {
    m_normals.reset();
    return false;
  }
  const SMeshArrays m = Mesh();
  float* normals = static_cast<float*>(m_normals->GetPtr());
  // Mesh reports 0 vertices when their block is unusable; going on would write normals without
  // positions to compute them from.
  if (!normals || m_normals->nItems() != m.nVertices || m.nVertices == 0) {
    m_normals.reset();
    return false;
  }
  std::fill(normals, normals + size_t(m.nVertices) * 3, 0.0f);
  // The other two corners of each corner k.
  static constexpr int kOther[3][2] = {{1, 2}, {0, 2}, {0, 1}};
  for (int32_t f = 0; f < m.nFaces; ++f) {
    const uint32_t* face = m.faces + size_t(f) * 3;
    SVec3 p[3];
    for (int c = 0; c < 3; ++c) {
      const float* v = m.vertices + size_t(face[c]) * 3;
      p[c] = {v[0], v[1], v[2]};
    }
    for (int k = 0; k < 3; ++k) {
      const SVec3& pk = p[k];
      const SVec3& pa = p[kOther[k][0]];
      const SVec3& pb = p[kOther[k][1]];
      const SVec3 u{pk.x - pa.x, pk.y - pa.y, pk.z - pa.z};
      const SVec3 w{pk.x - pb.x, pk.y - pb.y, pk.z - pb.z};
      // The cross product of the two edges that meet at this corner. For (0,0,0), (1,0,0), (0,1,0)
      // and k = 0, u is (-1,0,0) and w is (0,-1,0), which gives (0,0,1).
      SVec3 n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
      const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      // A degenerate face has no direction to give.
      if (!(len > 0) || !std::isfinite(len)) continue;
      // The sign turns a downward normal up, whichever way the face is wound: (0,0,-2) has length
      // 2, so s is -0.5 and the result (0,0,1).
      const double s = n.z < 0 ? -1.0 / len : 1.0 / len;
      float* out = normals + size_t(face[k]) * 3;
      out[0] += float(n.x * s);
      out[1] += float(n.y * s);
      out[2] += float(n.z * s);
    }
  }
  for (int32_t v = 0; v < m.nVertices; ++v) {
    float* n = normals + size_t(v) * 3;
    const double x = n[0], y = n[1], z = n[2];
    const double len = std::sqrt(x * x + y * y + z * z);
    // Written as a negated test so that a NaN length lands here as well.
    if (!(len > 0) || !std::isfinite(len)) {
      // No face reaches it (or its faces cancel out): it faces up.
      n[0] = 0;
      n[1] = 0;
      n[2] = 1;
      continue;
    }
    n[0] = float(x / len);
    n[1] = float(y / len);
    n[2] = float(z / len);
  }
  return true;
}

bool CCorvaleRenderer::SetCameraPos(double x, double y, double z, float azimDeg, float elevDeg) {
  m_camX = x;
  m_camY = y;
  m_camZ = z;
  m_azimuth = azimDeg;
  m_elevation = elevDeg;
  return true;
}

// Azimuth 0 looks along +y and 90 along +x; a positive elevation looks up. The up vector turns
// with the view, so it stays perpendicular even straight down: elevation -90 gives dir (0,0,-1)
// and up (0,1,0).
void CCorvaleRenderer::ViewBasis(float azimDeg, float elevDeg, SVec3& dir, SVec3& up) {
  const float a = float(azimDeg * kPi / 180);
  const float e = float(elevDeg * kPi / 180);
  const float sa = std::sin(a), ca = std::cos(a);
  const float se = std::sin(e), ce = std::cos(e);
  // The second and third rows of Rx(-e) x Rz(a).
  dir = {ce * sa, ce * ca, se};
  up = {-se * sa, -se * ca, ce};
}

void CCorvaleRenderer::Resize(int clientWidth, int clientHeight) {
  // A minimised or empty window may report 0; at least 1 keeps the aspect ratio from dividing by
  // zero.
  m_clientWidth = std::max(clientWidth, 1);
  m_clientHeight = std::max(clientHeight, 1);
  SetPerspective();
}

void CCorvaleRenderer::SetPerspective() {
  glViewport(0, 0, m_clientWidth, m_clientHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, double(m_clientWidth) / double(m_clientHeight), m_nearClip, m_farClip);
  // Leaves the modelview matrix selected, so that later transforms do not land in the projection.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void CCorvaleRenderer::PrepareGL() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // This later colour is the one in force when glDrawScene clears its first frame.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

std::string CCorvaleRenderer::GLVersionText() const {
  return m_glVersionOverride.empty() ? GLText(GL_VERSION) : m_glVersionOverride;
}

bool CCorvaleRenderer::IsVersionSupported(const char* text) {
  int major = 0, minor = 0;
  // Reads only the leading numbers: "1.1" is refused, "1.2" and "4.6.0 name" pass. Text that does
  // not start with a number, including the empty string of a missing context, is refused.
  if (!text || std::sscanf(text, "%d.%d", &major, &minor) != 2) return false;
  return major > 1 || (major == 1 && minor > 1);
}

bool CCorvaleRenderer::CheckDriver() {
  const std::string version = GLVersionText();
  const std::string line = std::string("User OpenGL version: ") + version + "\r\nUser OpenGL vendor: " +
                           GLText(GL_VENDOR) + "\r\nUser OpenGL hardware: " + GLText(GL_RENDERER) +
                           "\r\nUser OpenGL extensions: " + GLText(GL_EXTENSIONS) + "\r\n";
  // Logged before the test, so the log names the driver even when it is refused.
  g_ExtAPI.WriteToLog(line.c_str());
  if (IsVersionSupported(version.c_str())) return true;
  g_ExtAPI.ReportError(
      "CCorvaleDlg::InitRenderer error:\r\n - OpenGL 1.2 is not supported on your system. Please update drivers.");
  return false;
}

bool CCorvaleRenderer::glDrawScene() {
  if (!m_ready) return false;
  const SMeshArrays m = Mesh();
  if (!m.loaded) return false;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The first frame after the start clears black; the following ones sky.
  glClearColor(0.8f, 0.9f, 1.0f, 0.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  SVec3 dir, up;
  ViewBasis(m_azimuth, m_elevation, dir, up);
  // With the eye at the origin, dir itself serves as the point to look at and the call only
  // rotates. The translation after it moves the world by the negated camera position.
  gluLookAt(0, 0, 0, dir.x, dir.y, dir.z, up.x, up.y, up.z);
  glTranslated(-m_camX, -m_camY, -m_camZ);
  if (m.normals) {
    static const GLfloat kSpecular[] = {1.0f, 1.0f, 1.0f, 0.0f};
    static const GLfloat kLightDiffuse[] = {1.0f, 0.9f, 0.8f, 0.0f};
    static const GLfloat kLightSpecular[] = {0.5f, 0.5f, 0.5f, 1.0f};
    // The last component 0 makes this a directional light, so only the direction counts: a far
    // plane of 100 gives (0, 100, 50), the same light as one of 200.
    const GLfloat lightPos[] = {0.0f, m_farClip, m_farClip * 0.5f, 0.0f};
    glShadeModel(GL_SMOOTH);
    glMaterialfv(GL_FRONT, GL_SPECULAR, kSpecular);
    glMaterialf(GL_FRONT, GL_SHININESS, 50.0f);
    // GL transforms the position by the current modelview matrix. Set after the camera and before
    // the spin, the light stays fixed in the world while the mesh turns beneath it.
    glLightfv(GL_LIGHT0, GL_POSITION, lightPos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kLightSpecular);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
  } else {
    // With lighting off, the green set by glColor3f below is what shows.
    glDisable(GL_LIGHTING);
  }
  // Two degrees per drawn frame about the vertical axis, a full turn in 180 frames.
  glRotated(2.0 * double(m_frameCounter), 0.0, 0.0, 1.0);
  // The faces in buffer order, one array call per block of faces.
  glColor3f(0.0f, 1.0f, 0.0f);
  if (m.nFaces > 0) {
    glEnableClientState(GL_VERTEX_ARRAY);
    // The arrays are read from client memory during glDrawElements, so the mesh buffers must stay
    // unchanged until the loop below is done.
    glVertexPointer(3, GL_FLOAT, 0, m.vertices);
    if (m.normals) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, 0, m.normals);
    }
    for (int32_t first = 0; first < m.nFaces; first += kFacesPerCall) {
      // 20000000 faces take two calls, one of 16777216 and one of the remaining 3222784.
      const int32_t n = std::min(kFacesPerCall, m.nFaces - first);
      glDrawElements(GL_TRIANGLES, n * 3, GL_UNSIGNED_INT, m.faces + size_t(first) * 3);
    }
    // Disabling an array that was not enabled does nothing, so no test for normals is needed.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
  // A frame with a GL error does not advance the counter, so the next one is drawn at the same
  // angle.
  if (!glCheckErrors("CCorvaleDlg::glDrawScene")) return false;
  ++m_frameCounter;
  return true;
}

bool CCorvaleRenderer::glCheckErrors(const char* where) { return ReportGlErrors(where); }

}  // namespace vorn::corvale
