#pragma once
// The scene tree of the 3D view: CvObject (transform, render state, owned
// children and materials), CvProxy (draws another object's own geometry at
// its own place) and CvCamera (the eye, its angles and the cone test used
// for level of detail). Failures are reported through the host
// (g_ExtAPI.ReportError) and return false or -1; nothing throws.
//
// Ownership: an object owns its children and materials and deletes them
// with itself; the parent pointer and a proxy's target are not owned.
// Threads: the window's (UI) thread only.
#include <GL/gl.h>

#include <memory>
#include <vector>

#include "plugins/Vistrel/scene/SceneMath.h"

namespace vorn::vistrel {

class CvMaterial;

class CvObject {
 public:
  CvObject();
  virtual ~CvObject();
  CvObject(const CvObject&) = delete;
  CvObject& operator=(const CvObject&) = delete;

  // Own geometry in the local frame; the base draws nothing.
  virtual bool DoRenderMethod() { return true; }

  bool SetParent(CvObject* parent);
  CvObject* GetParent() const { return m_parent; }
  // Takes ownership of child (even when refused: a refused child is the
  // caller's again only when it is this object itself).
  bool AddChild(CvObject* child);
  int GetChildCount() const { return static_cast<int>(m_children.size()); }
  bool GetChild(int index, CvObject** out) const;
  bool DeleteChild(int index);
  bool DeleteAllChildren();
  int FindChild(const CvObject* child) const;

  int AddMaterial(const char* name, CvMaterial** out);
  int GetMaterialCount() const { return static_cast<int>(m_materials.size()); }
  bool GetMaterial(int index, CvMaterial** out) const;
  bool DeleteAllMaterials();
  int FindMaterial(const char* name, int first) const;
  bool FindMaterialA(const char* name, CvMaterial** out) const;

  bool RenderObject();

  Vec3d position;
  Mat3d rotation;
  Vec3f scale{1, 1, 1};
  Vec3d originOffset;
  bool visible = true;
  bool showAxes = false;
  float colour[4] = {1, 1, 1, 1};
  int lightingMode = 0;  // 0 leave, 1 on, -1 off
  int blendMode = 0;     // 0 leave, 1 on, -1 off
  GLenum blendSource = GL_SRC_ALPHA;
  GLenum blendDestination = GL_ONE_MINUS_SRC_ALPHA;

 private:
  CvObject* m_parent = nullptr;
  std::vector<std::unique_ptr<CvObject>> m_children;
  std::vector<std::unique_ptr<CvMaterial>> m_materials;
};

class CvProxy : public CvObject {
 public:
  void SetTarget(CvObject* target) { m_target = target; }
  CvObject* GetTarget() const { return m_target; }
  bool DoRenderMethod() override;

 private:
  CvObject* m_target = nullptr;
};

class CvCamera : public CvObject {
 public:
  bool Apply();
  bool UpdateOrientation();
  bool LookAt(double x, double y, double z);
  float GetViewCone() const;
  // cone 0: GetViewCone; nearRadius 0: none.
  bool IsVisible(const Vec3d& point, float cone = 0, float nearRadius = 0) const;

  double elevation = 0;
  double azimuth = 0;
  double zoom = 1.0;
  float fieldOfView = 45;
  bool visibilityTest = true;
};

}  // namespace vorn::vistrel
