/*
 * Draws two things around the terrain scene: screen text through a borrowed font, and a six-sided
 * textured box centred on the camera. The text side must get its font from InitHUD before Render
 * can succeed; SetText then replaces the stored lines, which Render draws ahead of the child
 * objects. The sky side turns image files into texture names in LoadTextures, and DoRenderMethod
 * reads those names each time it draws. Texture and list calls go through SceneGl, so loading,
 * drawing and freeing need the OpenGL context current, including when a skybox is destroyed.
 */
#include "plugins/Vistrel/VistrelHud.h"

#include <cmath>

#include "plugins/api/CqVar.h"
#include "plugins/api/ExtAPI.h"

namespace vorn::vistrel {

// ---- CvHUD ----

bool CvHUD::InitHUD(CvHudFont* font) {
  // Releases the glyphs of an earlier call before the font pointer is replaced. It also clears the
  // lines, so text must be set after this call.
  FreeHUD();
  m_font = font;
  if (!m_font || !m_font->Init(charHeight, charWidth, lineSpacing, fontFace, &lineHeight)) return false;
  m_fontReady = true;
  return SceneGl().CheckErrors("CvHUD::InitHUD (OpenGL)");
}

void CvHUD::FreeHUD() {
  if (m_font && m_fontReady) m_font->Free();
  m_fontReady = false;
  m_lines.clear();
}

void CvHUD::SetText(const std::string& text) {
  m_lines.clear();
  size_t start = 0;
  while (start <= text.size()) {
    // For "a\r\nb" the ends found are 1, 2 and 4: "a" is stored, the gap between the two breaks is
    // empty and skipped, then "b" is stored and start becomes 5, past the size.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) m_lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

bool CvHUD::Render(int viewWidth, int viewHeight, bool wireframe) {
  if (!visible) return true;
  // A visible HUD without a ready font fails here, before its children are drawn; a hidden one
  // counts as success.
  if (!m_fontReady) return false;
  if (!m_lines.empty()) m_font->DrawLines(m_lines, lineHeight, viewWidth, viewHeight, wireframe);
  if (!RenderObject()) {
    g_ExtAPI.ReportError("CvHUD::RenderObject error:\r\n - call to CvObject::RenderObject failed");
    return false;
  }
  if (!SceneGl().CheckErrors("CvHUD::RenderObject (OpenGL)")) {
    g_ExtAPI.ReportError("CvHUD::RenderObject error:\r\n - OpenGL errors encountered");
    return false;
  }
  return true;
}

// ---- CvSkybox ----

CvSkybox::~CvSkybox() { FreeTextures(); }

void CvSkybox::FreeTextures() {
  CvGl& gl = SceneGl();
  for (GLuint& name : m_textures) {
    if (name && gl.IsTexture(name)) gl.DeleteTexture(name);
    name = 0;
  }
  m_loaded = 0;
}

bool CvSkybox::LoadTextures(const std::array<std::string, 6>& files) {
  FreeTextures();
  CvGl& gl = SceneGl();
  for (int face = 0; face < 6; ++face) {
    // An empty name, an unreadable file or a failed texture object leaves this face at 0 and goes
    // on, so one bad image does not cost the others.
    if (files[face].empty()) continue;
    CqMap map;
    if (!map.Create() || !map.LoadFile(files[face].c_str(), QEV_MAPTYPE_RGB, nullptr, 0, 0) || map.GetWidth() <= 0) {
      g_ExtAPI.ReportError("CvSkybox::LoadTextures error:\r\n - cannot load texture");
      continue;
    }
    const GLuint name = gl.GenTexture();
    if (!name) {
      g_ExtAPI.ReportError("CvSkybox::LoadTextures error:\r\n - texture object not creted");
      continue;
    }
    const int w = map.GetWidth(), h = map.GetHeight();
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    const uint8_t* data = static_cast<const uint8_t*>(map.GetMapData());
    // Without a direct pointer to the pixels, they are fetched one by one into the same tightly
    // packed layout, three bytes a pixel.
    if (data)
      std::copy(data, data + rgb.size(), rgb.begin());
    else
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) map.GetPixel(x, y, &rgb[(static_cast<size_t>(y) * w + x) * 3]);
    gl.BindTexture(name);
    gl.TexImage(3, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data(), true);
    gl.TexParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.TexParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameter(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameter(GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_textures[face] = name;
    ++m_loaded;
  }
  return m_loaded > 0;
}

bool CvSkybox::DoRenderMethod() {
  // Having nothing to draw is reported as success, not as an error.
  if (!visible || m_loaded == 0 || !landscape || !landscape->GetCamera()) return true;
  CvGl& gl = SceneGl();
  const Vec3d p = landscape->GetCamera()->position;
  const float f = farDistance;
  gl.PushMatrix();
  gl.PushAttrib(GL_ENABLE_BIT | GL_FOG_BIT);
  gl.SetEnabled(GL_FOG, false);
  gl.SetEnabled(GL_LIGHTING, false);
  gl.SetEnabled(GL_TEXTURE_2D, true);
  // Moving the box with the camera keeps its sides at a constant distance, so the sky shows no
  // parallax.
  gl.Translate(p.x, p.y, p.z);
  // Rotation about +Z in degrees, as a matrix.
  const double a = rotation * 3.14159265358979323846 / 180.0;
  // Laid out column by column, as OpenGL reads it: at 90 degrees the first column is (0, 1, 0), so
  // +X turns to +Y.
  const double m[16] = {std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  gl.MultMatrix(m);
  // Each face: its axis, then the two axes it spans.
  struct SFace {
    float n[3], u[3], v[3];
  };
  static const SFace kFaces[6] = {
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
      {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  for (int face = 0; face < 6; ++face) {
    if (!m_textures[face] || !gl.IsTexture(m_textures[face])) continue;
    const SFace& s = kFaces[face];
    gl.BindTexture(m_textures[face]);
    gl.Begin(GL_QUADS);
    gl.Colour(1, 1, 1, 1);
    static const float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    static const float kTex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int c = 0; c < 4; ++c) {
      gl.TexCoord(0, kTex[c][0], kTex[c][1]);
      const float cu = kCorners[c][0], cv = kCorners[c][1];
      // A corner is the axis plus or minus both spanning axes, scaled by f. On the first face with
      // f = 1024, corner (-1, -1) gives (-1024, 1024, -1024).
      gl.Vertex(f * (s.n[0] + cu * s.u[0] + cv * s.v[0]), f * (s.n[1] + cu * s.u[1] + cv * s.v[1]),
                f * (s.n[2] + cu * s.u[2] + cv * s.v[2]));
    }
    gl.End();
  }
  gl.PopAttrib();
  gl.PopMatrix();
  return true;
}

}  // namespace vorn::vistrel
