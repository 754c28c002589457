#pragma once
// CCorvaleRenderer: the mesh viewer's state and drawing, without a window.
// It holds its own copies of the mesh buffers (host buffer variables), the
// camera, the clip distances, the viewer's flags and its frame counter, and
// draws one frame into whatever OpenGL context is current (the window's,
// or a test's). The window (ui/CorvaleDlg) owns the context, the timer and
// the flags' changes on open and close.
//
// Buffers: vertices are vector3f items (three 32-bit floats), faces items of
// 12 bytes (three 32-bit vertex indices), normals vector3f, one per vertex.
// A loaded mesh never names a vertex outside its vertex buffer and its
// normals, when present, are exactly one per vertex: LoadMesh refuses
// anything else, so drawing reads only inside the buffers.
//
// Threads: UI thread only (the plug-in's functions, the timer, the paint).
#include <cstdint>
#include <memory>
#include <string>

#include "plugins/api/CqVar.h"

namespace vorn::corvale {

struct SVec3 {
  double x = 0, y = 0, z = 0;
};

// The mesh as plain arrays, read from the own copies with their counts;
// normals null when there are none.
struct SMeshArrays {
  const float* vertices = nullptr;  // 3 floats per vertex
  int32_t nVertices = 0;
  const uint32_t* faces = nullptr;  // 3 indices per face
  int32_t nFaces = 0;
  const float* normals = nullptr;  // 3 floats per vertex
  bool loaded = false;  // both own copies exist
};

class CCorvaleRenderer {
 public:
  CCorvaleRenderer() = default;
  ~CCorvaleRenderer() = default;
  CCorvaleRenderer(const CCorvaleRenderer&) = delete;
  CCorvaleRenderer& operator=(const CCorvaleRenderer&) = delete;

  // Copies the given buffers into the own ones (host "var.CopyValue").
  // False without a message while shown; reported failures otherwise.
  bool LoadMesh(QevHVar hVertBuffer, QevHVar hFaceBuffer, QevHVar hNormBuffer);
  // One unit normal per vertex: each face's unit normal, turned toward +Z,
  // summed at its corners and normalised. A degenerate face adds nothing;
  // a vertex no face reaches gets (0, 0, 1).
  bool CalcNormals();
  void FreeMesh();
  bool HasNormals() const { return m_normals != nullptr; }
  SMeshArrays Mesh() const;

  bool SetCameraPos(double x, double y, double z, float azimDeg, float elevDeg);
  // The look direction and the up vector of azimuth and elevation (degrees).
  static void ViewBasis(float azimDeg, float elevDeg, SVec3& dir, SVec3& up);

  // ---- OpenGL, in the current context ----
  // Client size (each at least 1), then SetPerspective.
  void Resize(int clientWidth, int clientHeight);
  // Viewport and a 45-degree perspective from the client size and clips.
  void SetPerspective();
  // The state a started renderer begins with: black clear colour, depth
  // test (less or equal).
  void PrepareGL();
  // Logs the driver's version, vendor, renderer and extensions, and checks
  // the version text: false when it is not at least 1.2.
  bool CheckDriver();
  // The version text checked: the driver's, or the one a test injected.
  std::string GLVersionText() const;
  // "%d.%d" at least 1.2.
  static bool IsVersionSupported(const char* text);
  // One frame; false (nothing drawn) unless ready with a complete mesh, or
  // when OpenGL reported errors (the counter then stays).
  bool glDrawScene();
  // Reports pending errors, at most 16 and the limit message.
  static bool glCheckErrors(const char* where);

  // ---- The viewer's fields ----
  bool m_created = false;  // the modeless window exists
  bool m_shown = false;    // open, modeless or modal
  bool m_modal = false;
  bool m_ready = false;  // the renderer started; frames are drawn only then
  int m_wndX = 0, m_wndY = 0;
  int m_wndWidth = 0, m_wndHeight = 0;
  int m_clientLeft = 0, m_clientTop = 0;
  int m_clientWidth = 0, m_clientHeight = 0;
  uint64_t m_frameCounter = 0;  // rotation = 2 x counter degrees
  float m_farClip = 1024.0f;
  float m_nearClip = 1.0f;
  double m_camX = 0, m_camY = 0, m_camZ = 100.0;
  float m_azimuth = 0;       // degrees, 0 looks along +Y, positive toward +X
  float m_elevation = -45.0f;  // degrees, negative looks down
  // A version text that replaces the driver's (tests of old drivers).
  std::string m_glVersionOverride;

 private:
  // The own copy of a buffer, or null with its message.
  std::unique_ptr<CqBuffer> CopyBuffer(QevHVar hSrc);

  std::unique_ptr<CqBuffer> m_vertices;
  std::unique_ptr<CqBuffer> m_faces;
  std::unique_ptr<CqBuffer> m_normals;
};

}  // namespace vorn::corvale
