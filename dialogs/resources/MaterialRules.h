#pragma once
// What the material manager, the material editor and the texture-layer
// editor decide without a window: list texts and button states, new names
// and name clashes, stored file names (relative inside the climates folder),
// the image filter, the OK checks in their order, and the preview image.
#include <string>
#include <vector>

#include "core/VarList.h"
#include "dialogs/resources/ClimateRules.h"

namespace vorn {

class CMapWrap;
class CMaterial;
class CTexLayer;
class CVarList;

inline constexpr const char kNewMaterialRow[] = "<< new material >>";
inline constexpr const char kNewTexLayerRow[] = "<< new texture layer >>";

// "<< new material >>", then each material's name.
std::vector<std::string> MaterialManagerRows(const CVarList& materials);
// "Material %d" with the list's count.
std::string NewMaterialName(int countAfterAppend);
// Whether another material (not index) bears the material's name, ignoring
// case; the notice text of the clash.
bool MaterialNameClash(const CVarList& materials, int index);
std::string MaterialClashText(const std::string& name);

// "<< new texture layer >>", then "%d: TX=\"a.png\", BM=\"b.png\"" or
// "%d: [empty]".
std::vector<std::string> TexLayerRows(const CMaterial& material);

// The climates folder ("<resources>/Climates"), empty without one.
std::string ClimatesFolder();
// A chosen path as stored: relative when inside the climates folder
// (compared exactly: paths are case-sensitive here), else unchanged.
std::string StoredResourcePath(const std::string& chosen);
// A stored name as a full path.
std::string ResourceFullPath(const std::string& stored);

// "Image formats|*.a;*.b|All files (*.*)|*.*|" from the RGB formats that
// load maps, "*.bmp;*.jpg;*.png" without any.
std::string MaterialImageFilter();

// The editors work on a working copy of the resource, filled and read
// through its field table (MaterialFields, TexLayerFields): the window binds
// the rows to its controls, the rules below take the copy.

// The checks of the material editor's OK in order (one notice, false); the
// file name is made relative when it lies in the climates folder.
bool CheckMaterialFields(CMaterial& working);

// The checks of the layer editor's OK in order (one notice, false).
bool CheckTexLayerFields(const CTexLayer& working);
// The layer editor's OK: the checks, the images marked in use from their
// names, then the working copy into the layer.
bool TexLayerEditorOK(CTexLayer& working, CTexLayer* target);

// The preview: 1024 x 512 RGB, texture colours (scale 4) on the left half,
// bump vectors minus 128 (modulo 256) on the right.
bool BuildMaterialPreview(CMaterial& material, CMapWrap& map);
// The rows the preview takes from the controls: bump-mapping and colour
// balance (name, file, strata and specular values are not applied).
inline constexpr const char* kMaterialPreviewRows[] = {"BumpMap.Enabled", "BumpMap.Strength", "ColMod.Enabled",
                                                       "ColMod.r",        "ColMod.g",         "ColMod.b"};
// The preview of the working copy with the preview rows of shown (the
// controls as read): saved to "<session temp>/MaterialPreview/<n>.png" with
// an open project and opened; a failed save opens nothing. The path in out;
// false when nothing was shown.
bool ShowMaterialPreview(const CMaterial& working, const CMaterial& shown, std::string* savedPath = nullptr);

// Whether the material is one of the application's list.
bool IsApplicationMaterial(const CMaterial* material);
// The material editor's OK: an application material is not touched while
// a job may read it (the busy notice); then the checks and the working copy
// (with its layers) into the target.
bool MaterialEditorOK(CMaterial& working, CMaterial* target);

// The material manager's working list and its operations. The editor is
// the material's own (CMaterial::EditUI). Each operation answers the row
// to select afterwards.
class CMaterialManagerModel {
 public:
  CMaterialManagerModel();
  // Copies of the application's materials.
  bool LoadFromApp();
  CVarList& Working() { return m_working; }
  CMaterial* At(int index) const;
  std::vector<std::string> Rows() const { return MaterialManagerRows(m_working); }
  // Row r selected (-1 none): "Create"/"Copy", Edit, Remove, Up, Dn.
  SListButtons Buttons(int r) const;

  int CreateOrCopy(int r);
  int Edit(int r);
  int LoadFile(const std::string& path);
  int Remove(int r);
  int Move(int r, int delta);
  // Offers the unknown material files below folder; the row to select.
  int Scan(const std::string& folder, int r);
  // OK: the application's list becomes copies of the working list; refused
  // with the busy notice while a job runs.
  bool Commit();

 private:
  // Edits the last item until its name is unique; false when cancelled.
  bool EditUntilUnique(int index);
  CVarList m_working;
};

}  // namespace vorn
