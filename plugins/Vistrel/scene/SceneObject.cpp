/*
 * Keeps the scene as a tree of objects that own their children and materials, and draws it from
 * the top down. RenderObject sets up an object's transform and state, calls its DoRenderMethod,
 * then renders its children inside that same transform. Material lookups run the other way, from
 * an object up through its parents. The camera turns azimuth and elevation into a rotation, which
 * both its view matrix and its visibility test read.
 */
#include "plugins/Vistrel/scene/SceneObject.h"

#include <cmath>
#include <cstring>

#include "plugins/Vistrel/scene/Mesh.h"
#include "plugins/Vistrel/scene/SceneGl.h"
#include "plugins/api/ExtAPI.h"
#include "plugins/api/PluginText.h"

namespace vorn::vistrel {

CvObject::CvObject() = default;

CvObject::~CvObject() {
  // Children go first because they may still point at materials held here: FindMaterialA hands a
  // parent's materials to its descendants.
  DeleteAllChildren();
  m_materials.clear();
}

// Sets the back pointer only; AddChild is what also hands over ownership.
bool CvObject::SetParent(CvObject* parent) {
  if (parent == this) {
    g_ExtAPI.ReportError("CvObject::SetParent error:\r\n - cannot set parent to self");
    return false;
  }
  m_parent = parent;
  return true;
}

// On success this object owns the child and will delete it, so it must come from new and be in no
// other list. On false, ownership stays with the caller.
bool CvObject::AddChild(CvObject* child) {
  if (!child || !child->SetParent(this)) return false;
  m_children.emplace_back(child);
  return true;
}

bool CvObject::GetChild(int index, CvObject** out) const {
  if (index < 0 || index >= GetChildCount() || !m_children[index] || !out) return false;
  *out = m_children[index].get();
  return true;
}

// Later children move down one place, so indexes kept from before no longer match.
bool CvObject::DeleteChild(int index) {
  CvObject* child = nullptr;
  if (index < 0 || index >= GetChildCount() || !GetChild(index, &child)) return false;
  // Taken out first, so a child's destructor never sees itself listed.
  std::unique_ptr<CvObject> owned = std::move(m_children[index]);
  m_children.erase(m_children.begin() + index);
  return true;
}

bool CvObject::DeleteAllChildren() {
  while (!m_children.empty()) {
    std::unique_ptr<CvObject> owned = std::move(m_children.front());
    m_children.erase(m_children.begin());
  }
  return true;
}

int CvObject::FindChild(const CvObject* child) const {
  if (!child) return -1;
  for (int i = 0; i < GetChildCount(); ++i)
    if (m_children[i].get() == child) return i;
  return -1;
}

// The pointer given out survives later additions, since the list holds pointers and not the
// materials themselves. Equal names are accepted; FindMaterial then returns the first.
int CvObject::AddMaterial(const char* name, CvMaterial** out) {
  if (!out) return -1;
  auto material = std::make_unique<CvMaterial>();
  material->name = name ? name : "";
  *out = material.get();
  m_materials.push_back(std::move(material));
  return GetMaterialCount() - 1;
}

bool CvObject::GetMaterial(int index, CvMaterial** out) const {
  if (index < 0 || index >= GetMaterialCount() || !m_materials[index] || !out) return false;
  *out = m_materials[index].get();
  return true;
}

bool CvObject::DeleteAllMaterials() {
  while (!m_materials.empty()) {
    CvMaterial* material = nullptr;
    if (!GetMaterial(0, &material)) return false;
    m_materials.erase(m_materials.begin());
  }
  return true;
}

// To find further materials of the same name, pass the last result plus 1 as first. The comparison
// is exact, including case.
int CvObject::FindMaterial(const char* name, int first) const {
  if (!name) return -1;
  for (int i = first < 0 ? 0 : first; i < GetMaterialCount(); ++i) {
    CvMaterial* material = nullptr;
    if (!GetMaterial(i, &material)) {
      g_ExtAPI.ReportError("CvObject::FindMaterial error:\r\n - call to GetMaterial failed");
      return -1;
    }
    if (material->name == name) return i;
  }
  return -1;
}

// An object's own material hides one of the same name higher up. A failed search is reported once
// per level, topmost first: three reports for an object with two ancestors.
bool CvObject::FindMaterialA(const char* name, CvMaterial** out) const {
  const int index = FindMaterial(name, 0);
  if (index >= 0 && GetMaterial(index, out)) return true;
  if (m_parent && m_parent->FindMaterialA(name, out)) return true;
  g_ExtAPI.ReportError(
      Format("CvObject::FindMaterialA error:\r\n - cannot find material '%s'", name ? name : "").c_str());
  return false;
}

bool CvObject::RenderObject() {
  // Hiding an object hides its whole subtree, and counts as success.
  if (!visible) return true;
  CvGl& gl = SceneGl();
  gl.PushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
  gl.PushMatrix();
  // Every return after the pushes must undo both, or the GL stacks fill up over the frames.
  auto popBoth = [&gl] {
    gl.PopAttrib();
    gl.PopMatrix();
  };
  // A vertex v ends at position + rotation x (scale x (v + originOffset)). With position x = 10,
  // scale 2, offset -1 and no rotation, x = 3 lands at 10 + 2 x 2 = 14, so originOffset chooses
  // the point the object turns and scales about.
  gl.Translate(position.x, position.y, position.z);
  // Column-major 4 x 4 with the rotation as its upper-left block, so that
  // a local vector v maps to rotation x v.
  const double m[16] = {rotation.m[0][0],
                        rotation.m[1][0],
                        rotation.m[2][0],
                        0,
                        rotation.m[0][1],
                        rotation.m[1][1],
                        rotation.m[2][1],
                        0,
                        rotation.m[0][2],
                        rotation.m[1][2],
                        rotation.m[2][2],
                        0,
                        0,
                        0,
                        0,
                        1};
  gl.MultMatrix(m);
  gl.Scale(scale.x, scale.y, scale.z);
  gl.Translate(originOffset.x, originOffset.y, originOffset.z);
  gl.Colour(colour[0], colour[1], colour[2], colour[3]);
  // Any value but -1 and 1 leaves the state inherited from the parent; lightingMode works the same
  // way.
  if (blendMode == -1) {
    gl.SetEnabled(GL_BLEND, false);
    gl.DepthMask(true);
  } else if (blendMode == 1) {
    gl.SetEnabled(GL_BLEND, true);
    gl.BlendFunc(blendSource, blendDestination);
    // Blended surfaces still test depth but don't write it, so they can't hide what is drawn
    // behind them later.
    gl.DepthMask(false);
  }
  if (lightingMode == -1)
    gl.SetEnabled(GL_LIGHTING, false);
  else if (lightingMode == 1)
    gl.SetEnabled(GL_LIGHTING, true);

  if (!DoRenderMethod()) {
    g_ExtAPI.ReportError("CvObject::RenderObject error:\r\n - call to DoRenderMethod failed");
    popBoth();
    return false;
  }
  if (!gl.CheckErrors("CvObject::RenderObject (OpenGL - follows DoRenderMethod)")) {
    popBoth();
    return false;
  }
  // The first failing child stops the loop, and the failure travels up through every ancestor.
  for (int i = 0; i < GetChildCount(); ++i) {
    CvObject* child = nullptr;
    if (!GetChild(i, &child) || !child->RenderObject()) {
      g_ExtAPI.ReportError("CvObject::RenderObject error:\r\n - call to child RenderObject method failed");
      popBoth();
      return false;
    }
  }
  // Attributes are restored before the matrix so that the axes ignore this object's blending and
  // lighting but still follow its transform, one local unit long.
  gl.PopAttrib();
  if (showAxes) {
    gl.Begin(GL_LINES);
    gl.Colour(1, 0, 0, 1), gl.Vertex(0, 0, 0), gl.Vertex(1, 0, 0);
    gl.Colour(0, 1, 0, 1), gl.Vertex(0, 0, 0), gl.Vertex(0, 1, 0);
    gl.Colour(0, 0, 1, 1), gl.Vertex(0, 0, 0), gl.Vertex(0, 0, 1);
    gl.End();
  }
  gl.PopMatrix();
  return gl.CheckErrors("CvObject::RenderObject (OpenGL - end of function)");
}

// Calls the target's DoRenderMethod, not RenderObject, so the target's position, rotation, colour,
// visibility and children play no part. Only its scale is added to the proxy's own transform.
bool CvProxy::DoRenderMethod() {
  if (!m_target) return true;
  CvGl& gl = SceneGl();
  gl.PushMatrix();
  gl.Scale(m_target->scale.x, m_target->scale.y, m_target->scale.z);
  const bool ok = m_target->DoRenderMethod();
  gl.PopMatrix();
  return ok;
}

// Replaces the current matrix, so it must run before the objects are rendered. The eye stays at
// the origin, looking along row 1 of the rotation with row 2 as up; the translation then moves the
// world by minus the position.
bool CvCamera::Apply() {
  CvGl& gl = SceneGl();
  gl.LoadIdentity();
  gl.LookAt(0, 0, 0, rotation.m[1][0], rotation.m[1][1], rotation.m[1][2], rotation.m[2][0], rotation.m[2][1],
            rotation.m[2][2]);
  gl.Translate(-position.x, -position.y, -position.z);
  return true;
}

// Must follow any change to azimuth or elevation; until then Apply and IsVisible use the old
// rotation.
bool CvCamera::UpdateOrientation() {
  rotation = Mat3dFromAzimElev(static_cast<float>(azimuth), static_cast<float>(elevation));
  return true;
}

bool CvCamera::LookAt(double x, double y, double z) {
  const double dx = x - position.x, dy = y - position.y;
  if (dy != 0) {
    azimuth = std::atan(dx / dy);
    // atan covers only the half circle facing +Y, so points behind get half a turn more: dx = 1,
    // dy = -1 gives -0.785 + 3.142 = 2.356.
    if (dy < 0) azimuth += 3.14159265;
  } else {
    azimuth = dx > 0 ? 1.570796325 : -1.570796325;
  }
  const double h = std::sqrt(dx * dx + dy * dy), dz = z - position.z;
  if (h != 0)
    elevation = std::atan(dz / h);
  else
    elevation = dz > 0 ? 1.570796325 : -1.570796325;
  return UpdateOrientation();
}

float CvCamera::GetViewCone() const {
  return static_cast<float>((fieldOfView * 3.14159 / 180) / static_cast<float>(zoom) * 1.2);
}

// cone is the largest angle away from the viewing direction, not the full opening; 0 asks for
// GetViewCone.
bool CvCamera::IsVisible(const Vec3d& point, float cone, float nearRadius) const {
  if (!visibilityTest) return true;
  if (cone == 0) cone = GetViewCone();
  const Vec3d v = Vec3dSub(point, position);
  const double d = Vec3dLength(v);
  // Points this near count as visible in any direction, even behind the camera.
  if (nearRadius != 0 && d <= nearRadius) return true;
  const Vec3d forward{rotation.m[1][0], rotation.m[1][1], rotation.m[1][2]};
  const float angle = static_cast<float>(std::acos(Vec3dDot(v, forward) / d));
  return angle >= 0 && angle < cone;
}

}  // namespace vorn::vistrel
