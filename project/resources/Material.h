#pragma once
// CMaterial (type 342): how a land type looks in the texture map: a stack of
// texture layers, an optional strata image coloured by altitude, bump images
// and a specular strength. Stored as "mat.xml" files beside the climates.
//
// GetTexCol, GetBumpCol and GetStrataCol may run on several threads at once;
// each layer loads its images under its own lock, the material its strata
// image under m_StrataLock. Sampling takes no lock.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/TypeIds.h"
#include "core/hostui/RoleSlot.h"
#include "project/resources/TexLayer.h"

namespace vorn {

class CMapWrap;
class CVarList;

// Loads an image file into a map (LoadMapFromFile of the project files):
// path, map, map type, horizontal scale, wrap flag, progress flag.
using MapFileLoader = bool (*)(const std::string& path, CMapWrap* map, int mapType, float horizScale, bool wrap,
                               bool progress);
// The loader the materials use for texture, bump and strata images; the
// project's own LoadMapFromFile (project/MapFileHelpers.h) unless another is
// set (tests serve images from memory). Null puts the project's back.
void SetMaterialImageLoader(MapFileLoader loader);
MapFileLoader GetMaterialImageLoader();

class CMaterial;

// The GUI's material editor, installed with SetMaterialEditor; until then
// (tests, scripts) EditUI is cancelled: false, the material as it was. Any
// thread may call; a call pins the installed editor (core/hostui/RoleSlot.h).
class IMaterialEditor {
 public:
  virtual ~IMaterialEditor() = default;
  // Modal on the material; true when it ended with OK.
  virtual bool EditMaterial(CMaterial* material) { return false; }
};
inline void SetMaterialEditor(IMaterialEditor* editor) { CRoleSlot<IMaterialEditor>::Install(editor); }

class CMaterial {
 public:
  CMaterial();
  ~CMaterial();
  CMaterial(const CMaterial&) = delete;
  CMaterial& operator=(const CMaterial&) = delete;

  bool LoadMaterialFile(const std::string& path);
  // Writes to m_FileName (relative names lie in the climates folder).
  bool SaveMaterialFile();
  // Every setting and copies of the layers; no images.
  bool CopyTo(CMaterial* target) const;

  bool LoadTextures();
  void UnloadTextures();
  void FreeLayers();

  int GetLayerCount() const { return static_cast<int>(m_Layers.size()); }
  bool GetLayer(int index, CTexLayer** ppLayer) const;
  // Appends a new layer whose parent is this material.
  CTexLayer* AddLayer();

  bool GetTexCol(int x, int y, int res, ColourRGB* out);
  bool GetBumpCol(int x, int y, int res, Vector3c* out);
  bool GetStrataCol(float altitude, ColourRGB* out);
  // Opens the material editor on this material.
  bool EditUI();
  // The climates folder, where relative image names lie.
  static bool GetTexturePath(std::string& out);
  // An image name as a full path (relative names: the climates folder).
  static std::string ImagePath(const std::string& name);

  // The items of the material file ("FileVer" ... "TextureLayers"), also
  // the XML member form of type 342.
  bool WriteItems(CVarList& items) const;
  // Reads the items into this material (layers are appended); false with
  // the reader's message on a bad version.
  bool ReadItems(const CVarList& items);

  CMapWrap* Strata() const { return m_Strata.get(); }

  std::string m_Name;
  std::string m_FileName;
  std::vector<std::unique_ptr<CTexLayer>> m_Layers;
  bool m_BumpEnabled = false;
  float m_BumpStrength = 1.0f;
  std::atomic<bool> m_StrataEnabled{false};
  std::string m_StrataFileName;
  std::atomic<float> m_StrataVertScale{1.0f};
  float m_StrataStrength = 1.0f;
  float m_SpecStrength = 0.2f;
  float m_ColModR = 1.0f, m_ColModG = 1.0f, m_ColModB = 1.0f, m_ColModI = 1.0f;
  bool m_ColModEnabled = false;

 private:
  std::unique_ptr<CMapWrap> m_Strata;
  std::atomic<bool> m_StrataLoaded{false};
  // Guards the one-time loading of the strata image. A leaf lock.
  std::recursive_mutex m_StrataLock;
};

// The material's fields in the order of a material file ("TextureLayers"
// follows them).
FieldTable<CMaterial> MaterialFields();

template <>
struct VarTypeOf<CMaterial> {
  static constexpr VarTypeID value = VarID_Material;
};

}  // namespace vorn
