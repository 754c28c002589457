/*
 * Passes the scene's drawing calls to OpenGL and GLU through one replaceable object. Callers reach
 * it with SceneGl(), which gives whatever SetSceneGl installed last, or the built-in one. The
 * texture methods share a cached multitexture flag, which is filled on first need or set from
 * outside and must be read or set afresh for a new context. The built-in object acts on the
 * current context, so one must be current first.
 */
#include "plugins/Vistrel/scene/SceneGl.h"

#include <GL/glext.h>
#include <GL/glu.h>

#include "plugins/api/ExtAPI.h"
#include "plugins/api/PluginGl.h"

namespace vorn::vistrel {

namespace {

CvGl g_realGl;
// Never null: SetSceneGl turns null into the built-in object, so SceneGl dereferences without a
// check.
CvGl* g_gl = &g_realGl;

// Multitexture entry points of GL 1.3; Mesa's libGL exports them directly.
// The version is read once, in a current context and never between glBegin
// and glEnd, where glGetString is refused (GL_INVALID_OPERATION): Begin reads
// it first. -1: not read yet.
int g_multitexture = -1;

bool MultitextureAvailable() {
  if (g_multitexture < 0) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // A null string, as without a current context, leaves the flag at -1, so a later call asks
    // again.
    if (!version) return false;
    // Compares characters, major digit first: "1.2" gives 0, "1.4" gives 1, and "2.1" gives 1 on
    // its first character alone.
    g_multitexture = version[0] > '1' || (version[0] == '1' && version[2] >= '3') ? 1 : 0;
  }
  return g_multitexture == 1;
}

}  // namespace

CvGl& SceneGl() { return *g_gl; }

void ForgetSceneGlVersion() { g_multitexture = -1; }
void SetSceneMultitexture(bool available) { g_multitexture = available ? 1 : 0; }

// The object is borrowed, so it must outlive its installation. Passing the returned pointer back
// restores the earlier state.
CvGl* SetSceneGl(CvGl* gl) {
  CvGl* previous = g_gl;
  g_gl = gl ? gl : &g_realGl;
  return previous;
}

void CvGl::PushAttrib(GLbitfield bits) { glPushAttrib(bits); }
void CvGl::PopAttrib() { glPopAttrib(); }
void CvGl::PushMatrix() { glPushMatrix(); }
void CvGl::PopMatrix() { glPopMatrix(); }
void CvGl::LoadIdentity() { glLoadIdentity(); }
void CvGl::Translate(double x, double y, double z) { glTranslated(x, y, z); }
void CvGl::MultMatrix(const double m[16]) { glMultMatrixd(m); }
void CvGl::Scale(double x, double y, double z) { glScaled(x, y, z); }
void CvGl::LookAt(double ex, double ey, double ez, double cx, double cy, double cz, double ux, double uy, double uz) {
  gluLookAt(ex, ey, ez, cx, cy, cz, ux, uy, uz);
}
void CvGl::SetEnabled(GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); }
void CvGl::BlendFunc(GLenum src, GLenum dst) { glBlendFunc(src, dst); }
void CvGl::DepthMask(bool on) { glDepthMask(on ? GL_TRUE : GL_FALSE); }
void CvGl::ShadeSmooth() { glShadeModel(GL_SMOOTH); }
void CvGl::FrontMaterial(GLenum pname, const float* values) { glMaterialfv(GL_FRONT, pname, values); }

void CvGl::Begin(GLenum mode) {
  MultitextureAvailable();
  glBegin(mode);
}
void CvGl::End() { glEnd(); }
void CvGl::Colour(float r, float g, float b, float a) { glColor4f(r, g, b, a); }
void CvGl::Normal(float x, float y, float z) { glNormal3f(x, y, z); }
void CvGl::TexCoord(int unit, float s, float t) {
  // Without multitexture, coordinates for units above 0 are dropped.
  if (MultitextureAvailable())
    glMultiTexCoord2f(GL_TEXTURE0 + unit, s, t);
  else if (unit == 0)
    glTexCoord2f(s, t);
}
void CvGl::Vertex(float x, float y, float z) { glVertex3f(x, y, z); }

bool CvGl::HasMultitexture() { return MultitextureAvailable(); }
// Does nothing without multitexture, so a later BindTexture then lands on the only unit; ask
// HasMultitexture before using unit 1.
void CvGl::ActiveTexture(int unit) {
  if (MultitextureAvailable()) glActiveTexture(GL_TEXTURE0 + unit);
}
void CvGl::TexCombine(GLenum mode) {
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<GLint>(mode));
}
// The new texture stays bound to the active unit, replacing what was bound there.
GLuint CvGl::GenTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  // A name counts as a texture once bound.
  if (name) glBindTexture(GL_TEXTURE_2D, name);
  return name;
}
bool CvGl::IsTexture(GLuint name) { return name && glIsTexture(name); }
void CvGl::DeleteTexture(GLuint name) {
  if (name) glDeleteTextures(1, &name);
}
void CvGl::BindTexture(GLuint name) { glBindTexture(GL_TEXTURE_2D, name); }
void CvGl::TexParameter(GLenum pname, GLint value) { glTexParameteri(GL_TEXTURE_2D, pname, value); }
void CvGl::TexImage(int components, int width, int height, GLenum format, GLenum type, const void* pixels,
                    bool buildMipmaps) {
  // Rows are tightly packed. Under GL's default alignment of 4, a row of three RGB byte pixels (9
  // bytes) would be read as 12.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (buildMipmaps)
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, format, type, pixels);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, components, width, height, 0, format, type, pixels);
}
void CvGl::TexSubImage(int x, int y, int width, int height, GLenum format, GLenum type, const void* pixels) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format, type, pixels);
}

GLuint CvGl::GenList() { return glGenLists(1); }
// Draws while it records, so the first frame needs no CallList; EndList must follow.
void CvGl::NewListCompileExecute(GLuint list) { glNewList(list, GL_COMPILE_AND_EXECUTE); }
void CvGl::EndList() { glEndList(); }
void CvGl::CallList(GLuint list) { glCallList(list); }
void CvGl::DeleteList(GLuint list) {
  if (list) glDeleteLists(list, 1);
}

bool CvGl::CheckErrors(const char* label) { return ReportGlErrors(label); }

void CvGl::SetFogEnabled(bool on) {
  m_fog = on;
  SetEnabled(GL_FOG, on);
}

}  // namespace vorn::vistrel
