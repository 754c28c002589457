#pragma once
// CvHUD: lines of text over the scene in screen space; CvSkybox: a textured
// cube around the camera, drawn before the terrain. The HUD's glyphs come
// from a font the window's widgets rasterise into bitmap lists (CvHudFont).
// Threads: the window's (UI) thread, with its context current.
#include <array>
#include <string>
#include <vector>

#include "plugins/Vistrel/scene/Vistrel.h"

namespace vorn::vistrel {

class CvHudFont {
 public:
  virtual ~CvHudFont() = default;
  // Builds the 96 glyph lists (codes 32..127) of a font of the height;
  // the line height in pixels.
  virtual bool Init(int charHeight, int charWidth, float lineSpacing, const std::string& face, int* lineHeight) = 0;
  virtual void Free() = 0;
  // Draws the lines at (10, (i + 1) × line height) pixels from the top
  // left of a view of the size, in white or in black at alpha 0.4.
  virtual void DrawLines(const std::vector<std::string>& lines, int lineHeight, int viewWidth, int viewHeight,
                         bool white) = 0;
};

class CvHUD : public CvObject {
 public:
  bool InitHUD(CvHudFont* font);
  void FreeHUD();
  // Lines split at carriage returns and line feeds; empty ones dropped.
  void SetText(const std::string& text);
  const std::vector<std::string>& Lines() const { return m_lines; }
  // Draws the lines (white in wireframe), then the children.
  bool Render(int viewWidth, int viewHeight, bool wireframe);

  int charHeight = 14;
  int charWidth = 0;
  float lineSpacing = 1.2f;
  int lineHeight = 0;
  std::string fontFace = "Courier New";

 private:
  CvHudFont* m_font = nullptr;
  bool m_fontReady = false;
  std::vector<std::string> m_lines;
};

class CvSkybox : public CvObject {
 public:
  ~CvSkybox() override;
  // The six images in the order +Y, -Y, +X, -X, +Z, -Z; true when at least
  // one face loaded.
  bool LoadTextures(const std::array<std::string, 6>& files);
  void FreeTextures();
  bool DoRenderMethod() override;
  int LoadedCount() const { return m_loaded; }

  float rotation = 0;
  CvLandscape* landscape = nullptr;
  float farDistance = 1024;

 private:
  std::array<GLuint, 6> m_textures{};
  int m_loaded = 0;
};

}  // namespace vorn::vistrel
