#pragma once
// Everything the scene asks of OpenGL goes through one object, CvGl: the
// real one (this class) issues the calls into the current context (Mesa,
// compatibility profile, immediate mode); a test installs a derived one that
// records triangles and hands out texture names without a context. The
// render window installs nothing: the default is the real one.
//
// Threads: the scene lives on the window's (UI) thread; so does the
// installed object.
#include <GL/gl.h>

#include <cstdint>

namespace vorn::vistrel {

class CvGl {
 public:
  virtual ~CvGl() = default;

  // ---- state ----
  virtual void PushAttrib(GLbitfield bits);
  virtual void PopAttrib();
  virtual void PushMatrix();
  virtual void PopMatrix();
  virtual void LoadIdentity();
  virtual void Translate(double x, double y, double z);
  virtual void MultMatrix(const double m[16]);
  virtual void Scale(double x, double y, double z);
  virtual void LookAt(double ex, double ey, double ez, double cx, double cy, double cz, double ux, double uy,
                      double uz);
  virtual void SetEnabled(GLenum cap, bool on);
  virtual void BlendFunc(GLenum src, GLenum dst);
  virtual void DepthMask(bool on);
  virtual void ShadeSmooth();
  virtual void FrontMaterial(GLenum pname, const float* values);

  // ---- primitives ----
  virtual void Begin(GLenum mode);
  virtual void End();
  virtual void Colour(float r, float g, float b, float a);
  virtual void Normal(float x, float y, float z);
  // Unit 0 without multitexture is the plain coordinate.
  virtual void TexCoord(int unit, float s, float t);
  virtual void Vertex(float x, float y, float z);

  // ---- textures ----
  virtual bool HasMultitexture();
  virtual void ActiveTexture(int unit);
  // GL_MODULATE or GL_REPLACE for the unit's RGB combine.
  virtual void TexCombine(GLenum mode);
  // 0 when none could be made.
  virtual GLuint GenTexture();
  virtual bool IsTexture(GLuint name);
  virtual void DeleteTexture(GLuint name);
  virtual void BindTexture(GLuint name);
  virtual void TexParameter(GLenum pname, GLint value);
  // Level 0 only, or every level built from it.
  virtual void TexImage(int components, int width, int height, GLenum format, GLenum type, const void* pixels,
                        bool buildMipmaps);
  virtual void TexSubImage(int x, int y, int width, int height, GLenum format, GLenum type, const void* pixels);

  // ---- display lists ----
  virtual GLuint GenList();
  virtual void NewListCompileExecute(GLuint list);
  virtual void EndList();
  virtual void CallList(GLuint list);
  virtual void DeleteList(GLuint list);

  // ---- the window's services ----
  // Reads the error queue until empty, reporting each error with the label;
  // true when there was none.
  virtual bool CheckErrors(const char* label);
  // The window's fog; water is drawn without it.
  virtual bool FogEnabled() { return m_fog; }
  virtual void SetFogEnabled(bool on);

 private:
  bool m_fog = false;
};

// The installed object (the real one unless a test installed another).
CvGl& SceneGl();
// Installs gl (null: the real one again); returns the previous.
CvGl* SetSceneGl(CvGl* gl);
// Forgets the OpenGL version read from the first context, so that the next
// call reads it again (a new context).
void ForgetSceneGlVersion();
// The render window's judgement of multitexturing at its show (the driver's
// extensions and texture units); it stands until the next judgement or
// ForgetSceneGlVersion. Without one the OpenGL version decides.
void SetSceneMultitexture(bool available);

}  // namespace vorn::vistrel
