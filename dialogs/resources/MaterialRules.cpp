/*
 * Checks, previews and commits materials and their texture layers. CMaterialManagerModel edits a
 * working list filled by LoadFromApp, and the application's materials change only when Commit
 * replaces them. Row r of the manager is item r - 1 of that list, and the row methods return the
 * row to select next. Files may be stored relative to the climates folder, so StoredResourcePath
 * and ResourceFullPath convert at the edges. While a calculation runs, both Commit and an edit of
 * an application material are refused.
 */
#include "dialogs/resources/MaterialRules.h"

#include <atomic>
#include <filesystem>
#include <memory>

#include "app/VornApp.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "dialogs/resources/ClimateRules.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "core/FindFiles.h"
#include "project/ClimateList.h"
#include "project/MapGroup.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceLibrary.h"

namespace vorn {

namespace {
// Null when the item cannot be fetched as a material; callers have to test for it.
CMaterial* MaterialAt(const CVarList& list, int index) {
  CMaterial* m = nullptr;
  return list.GetDataI(index, VarID_Material, &m) ? m : nullptr;
}
void Notice(const std::string& text) { ShowNotification(text, MB_ICONINFORMATION); }
}  // namespace

std::vector<std::string> MaterialManagerRows(const CVarList& materials) {
  std::vector<std::string> rows{kNewMaterialRow};
  for (int i = 0; i < materials.GetCount(); ++i)
    if (CMaterial* m = MaterialAt(materials, i)) rows.push_back(m->m_Name);
  return rows;
}

// The count already includes the new material, so the first one in an empty list is "Material 1".
// The name may still clash, which EditUntilUnique finds.
std::string NewMaterialName(int countAfterAppend) { return StrFormat("Material %d", countAfterAppend); }

// The item is told apart from the others by index, so its own name does not count. An index
// without a material gives no clash.
bool MaterialNameClash(const CVarList& materials, int index) {
  const CMaterial* self = MaterialAt(materials, index);
  if (!self) return false;
  for (int i = 0; i < materials.GetCount(); ++i) {
    const CMaterial* m = MaterialAt(materials, i);
    if (i != index && m && EqualNoCaseUtf8(m->m_Name, self->m_Name)) return true;
  }
  return false;
}

std::string MaterialClashText(const std::string& name) {
  return StrFormat("The name '%s' is already taken by another material.\r\nPlease enter a new name.", name.c_str());
}

// Layers are numbered from 1, which makes the number equal to the row. A layer with both files
// reads 1: TX="rock.png", BM="bump.png" without folders, and one with neither reads "2: [empty]".
std::vector<std::string> TexLayerRows(const CMaterial& material) {
  std::vector<std::string> rows{kNewTexLayerRow};
  for (int i = 0; i < material.GetLayerCount(); ++i) {
    const CTexLayer& l = *material.m_Layers[size_t(i)];
    std::string text = StrFormat("%d: ", i + 1);
    if (!l.m_TexFileName.empty()) text += "TX=\"" + StripDir(l.m_TexFileName) + "\"";
    if (!l.m_BumpFileName.empty()) {
      if (!l.m_TexFileName.empty()) text += ", ";
      text += "BM=\"" + StripDir(l.m_BumpFileName) + "\"";
    }
    if (l.m_TexFileName.empty() && l.m_BumpFileName.empty()) text += "[empty]";
    rows.push_back(text);
  }
  return rows;
}

// An empty result means that no folder is known; both path functions below then leave the path as
// it is.
std::string ClimatesFolder() {
  CVornApp* app = GetVornApp();
  CResourceLibrary* res = app ? app->Resources() : nullptr;
  return res ? res->GetClimatesFolder() : std::string();
}

std::string StoredResourcePath(const std::string& chosen) {
  const std::string folder = ClimatesFolder();
  if (folder.empty() || !IsAbsolutePath(chosen)) return chosen;
  const std::string rel = StripDefaultPath(chosen, folder);
  // An empty answer keeps the chosen path, so a file the user picked is not lost.
  return rel.empty() ? chosen : rel;
}

// An empty name stays empty; prefixing it would yield the folder itself. With the folder
// "/res/Climates", "tex/rock.png" becomes "/res/Climates/tex/rock.png".
std::string ResourceFullPath(const std::string& stored) {
  if (stored.empty() || IsAbsolutePath(stored)) return stored;
  const std::string folder = ClimatesFolder();
  return folder.empty() ? stored : folder + "/" + stored;
}

// The filter is made of label and pattern pairs separated by "|". Loadable formats bmp and png
// give "Image formats|*.bmp;*.png|All files (*.*)|*.*|".
std::string MaterialImageFilter() {
  std::string patterns;
  CVarList* list = nullptr;
  if (GetFormatList(nullptr, MAPTYPE_RGB, &list) && list) {
    for (int i = 0; i < list->GetCount(); ++i) {
      CFileConfig* fc = nullptr;
      if (!list->GetDataI(i, VarID_FileConfig, &fc) || !fc || fc->FileExt.empty() || !fc->HasFlag(FFF_MAPLOAD))
        continue;
      if (!patterns.empty()) patterns += ";";
      patterns += "*." + fc->FileExt;
    }
  }
  // Without a usable format the pattern part would be empty, so common image types stand in.
  if (patterns.empty()) patterns = "*.bmp;*.jpg;*.png";
  return "Image formats|" + patterns + "|All files (*.*)|*.*|";
}

// Stops at the first failing field with its notice. Bump and strata settings are checked only
// while they are enabled, so unused values do not block OK.
bool CheckMaterialFields(CMaterial& m) {
  if (m.m_Name.empty()) {
    Notice("Please enter a name for the material.");
    return false;
  }
  if (m.m_FileName.empty()) {
    Notice("Please enter a filename for the material.");
    return false;
  }
  // Written as !(x > 0) so that a NaN is refused along with zero and negative values.
  if (m.m_BumpEnabled && !(m.m_BumpStrength > 0)) {
    Notice("Invalid bump map strength. Must be greater than zero.");
    return false;
  }
  // The material is changed here, before the strata checks, so the shortened file name remains
  // even when one of those fails.
  m.m_FileName = StoredResourcePath(m.m_FileName);
  if (m.m_StrataEnabled.load()) {
    if (m.m_StrataFileName.empty()) {
      Notice("Please enter a filename for the strata layer.");
      return false;
    }
    if (!FileExists(ResourceFullPath(m.m_StrataFileName))) {
      Notice("Strata file not found.");
      return false;
    }
    if (!(m.m_StrataStrength > 0)) {
      Notice("Invalid strata strength. Must be greater than zero.");
      return false;
    }
    if (!(m.m_StrataVertScale.load() > 0)) {
      Notice("Invalid strata scaling. Must be greater than zero.");
      return false;
    }
  }
  return true;
}

// Empty file names are allowed, and a weight of exactly 0 passes. The messages show the full path,
// so the user sees where a relative name was looked up.
bool CheckTexLayerFields(const CTexLayer& l) {
  if (!l.m_TexFileName.empty() && !FileExists(ResourceFullPath(l.m_TexFileName))) {
    Notice(StrFormat("Texture file not found at '%s'.", ResourceFullPath(l.m_TexFileName).c_str()));
    return false;
  }
  if (!l.m_BumpFileName.empty() && !FileExists(ResourceFullPath(l.m_BumpFileName))) {
    Notice(StrFormat("Bump-map file not found at '%s'.", ResourceFullPath(l.m_BumpFileName).c_str()));
    return false;
  }
  if (l.m_TexWeight < 0 || l.m_BumpWeight < 0) {
    Notice("Texture weighting must be greater than or equal to zero.");
    return false;
  }
  return true;
}

bool TexLayerEditorOK(CTexLayer& working, CTexLayer* target) {
  if (!target || !CheckTexLayerFields(working)) return false;
  // The enabled flags follow from the file names: a layer without a texture file gets its texture
  // switched off, and likewise for the bump map. They are set before the copy so that the target
  // receives them.
  working.m_TexEnabled.store(!working.m_TexFileName.empty());
  working.m_BumpEnabled.store(!working.m_BumpFileName.empty());
  return working.CopyTo(target);
}

// Draws one 1024 x 512 picture, with the material's colour in the left half and its bump values in
// the right. The right half samples with its own x from 512 on, so it continues the left half's
// coordinates instead of repeating them.
bool BuildMaterialPreview(CMaterial& material, CMapWrap& map) {
  if (!map.InitMap(1024, 512, MAPTYPE_RGB, 1.0f, false)) return false;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      ColourRGB c{0, 0, 0};
      material.GetTexCol(x, y, 4, &c);
      map.SetPixel(x, y, &c);
    }
  for (int y = 0; y < 512; ++y)
    for (int x = 512; x < 1024; ++x) {
      Vector3c v{0, 0, 0};
      material.GetBumpCol(x, y, 4, &v);
      // Shifts each component by 128, wrapping within a byte: 0 becomes 128, 127 becomes 255 and
      // 255 becomes 127. A flat 0 therefore shows as mid-grey.
      const ColourRGB c{uint8_t(uint8_t(v.x) - 128), uint8_t(uint8_t(v.y) - 128), uint8_t(uint8_t(v.z) - 128)};
      map.SetPixel(x, y, &c);
    }
  return true;
}

// Works on a temporary material: the working copy supplies the base, then the rows named in
// kMaterialPreviewRows are overwritten from shown. The user can thus preview settings that are not
// yet in the working copy, which stays unchanged.
bool ShowMaterialPreview(const CMaterial& working, const CMaterial& shown, std::string* savedPath) {
  CMaterial temp;
  if (!working.CopyTo(&temp)) return false;
  const FieldTable<CMaterial> fields = MaterialFields();
  for (const char* key : kMaterialPreviewRows)
    if (const SField<CMaterial>* row = FindField(fields, key)) CopyField(*row, shown, temp);
  // Loaded only after the fields are in place, so the textures belong to the settings being
  // previewed.
  temp.LoadTextures();
  CMapWrap map;
  if (!BuildMaterialPreview(temp, map)) return false;
  CMapGroup* group = GetMapGroup();
  CVornApp* app = GetVornApp();
  if (!group || !app) return false;
  // Each preview in this run gets a new number and file, so a picture still open in a viewer is
  // not overwritten.
  static std::atomic<int> next{0};
  const std::string folder = app->GetTempDir(true) + "/MaterialPreview";
  const std::string path = StrFormat("%s/%d.png", folder.c_str(), ++next);
  // With an error code the call does not throw; a folder that could not be made shows up as a
  // missing file below.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Opening a file that was never written shows the user nothing useful.
  if (!group->SaveMapFile2(&map, path.c_str()) || !FileExists(path)) return false;
  // The path is handed out before the viewer is started, so the caller knows the file even if
  // opening it fails.
  if (savedPath) *savedPath = path;
  return OpenShellTarget(path);
}

// Compares addresses, not names: a working copy with the same name as an application material is
// not one.
bool IsApplicationMaterial(const CMaterial* material) {
  CVornApp* app = GetVornApp();
  CVarList* list = nullptr;
  if (!material || !app || !app->GetMaterialList(&list) || !list) return false;
  CSettingsTree::CLock lock(app->Settings());
  for (int i = 0; i < list->GetCount(); ++i)
    if (MaterialAt(*list, i) == material) return true;
  return false;
}

bool MaterialEditorOK(CMaterial& working, CMaterial* target) {
  if (!target) return false;
  CMapGroup* group = GetMapGroup();
  // The texture job reads the application's materials and their layers.
  if (group && group->IsBusy() && IsApplicationMaterial(target)) {
    ShowNotification(kBusyCalculating, MB_ICONWARNING);
    return false;
  }
  return CheckMaterialFields(working) && working.CopyTo(target);
}

CMaterialManagerModel::CMaterialManagerModel() = default;

// Takes the copy under the tree's lock. Later edits act on m_working and need no lock on the
// application's list.
bool CMaterialManagerModel::LoadFromApp() {
  CVornApp* app = GetVornApp();
  CVarList* list = nullptr;
  if (!app || !app->GetMaterialList(&list) || !list) return false;
  CSettingsTree::CLock lock(app->Settings());
  return m_working.CopyList(list);
}

CMaterial* CMaterialManagerModel::At(int index) const { return MaterialAt(m_working, index); }

// Row 0 creates, and rows 1 to n are materials. With a single material, row 1 can be edited and
// removed but not moved.
SListButtons CMaterialManagerModel::Buttons(int r) const {
  const int n = m_working.GetCount();
  SListButtons b;
  const bool item = r >= 1 && r <= n;
  b.addText = item ? "Copy" : "Create";
  b.edit = b.remove = item;
  b.up = r >= 2 && r <= n;
  b.down = r >= 1 && r < n;
  return b;
}

// Reopens the editor until the name is unique or the user cancels. After a cancel the item may
// still hold a clashing name accepted in an earlier round, so the caller must undo: CreateOrCopy
// and LoadFile delete the item, and Edit restores it.
bool CMaterialManagerModel::EditUntilUnique(int index) {
  CMaterial* m = At(index);
  while (m) {
    if (!m->EditUI()) return false;
    if (!MaterialNameClash(m_working, index)) return true;
    ShowNotification(MaterialClashText(m->m_Name), MB_ICONINFORMATION);
  }
  return false;
}

int CMaterialManagerModel::CreateOrCopy(int r) {
  // Row 0 has no source, which makes this a plain creation.
  const CMaterial* source = r >= 1 ? At(r - 1) : nullptr;
  CMaterial* m = nullptr;
  if (!m_working.CreateData(VarID_Material, nullptr, &m) || !m) return r;
  const int index = m_working.GetCount() - 1;
  if (source) {
    source->CopyTo(m);
    m->m_FileName.clear();
  }
  // The default name is set after the copy and replaces the source's: as the fourth item, a copy
  // is called "Material 4".
  m->m_Name = NewMaterialName(m_working.GetCount());
  if (!EditUntilUnique(index)) {
    m_working.DeleteItemI(index);
    return r;
  }
  return index + 1;
}

int CMaterialManagerModel::Edit(int r) {
  CMaterial* m = r >= 1 ? At(r - 1) : nullptr;
  if (!m) return r;
  // Snapshot for a cancel: the item in the list is edited directly, so its old contents have to be
  // put back.
  CMaterial saved;
  m->CopyTo(&saved);
  if (!EditUntilUnique(r - 1)) saved.CopyTo(m);
  return r;
}

// Returns the new row, or -1 with the appended item removed again. The editor opens only when the
// loaded name clashes.
int CMaterialManagerModel::LoadFile(const std::string& path) {
  CMaterial* m = nullptr;
  if (!m_working.CreateData(VarID_Material, nullptr, &m) || !m) return -1;
  const int index = m_working.GetCount() - 1;
  if (!m->LoadMaterialFile(path)) {
    m_working.DeleteItemI(index);
    return -1;
  }
  if (MaterialNameClash(m_working, index)) {
    ShowNotification(MaterialClashText(m->m_Name), MB_ICONINFORMATION);
    if (!EditUntilUnique(index)) {
      m_working.DeleteItemI(index);
      return -1;
    }
  }
  return index + 1;
}

int CMaterialManagerModel::Remove(int r) {
  CMaterial* m = r >= 1 ? At(r - 1) : nullptr;
  if (!m) return r;
  if (QueryUser(StrFormat("Are you sure you want to delete material '%s'?", m->m_Name.c_str()),
                MB_YESNO | MB_ICONQUESTION, IDYES) != IDYES)
    return r;
  m_working.DeleteItemI(r - 1);
  // Selects the item that moved up into the gap, or the new last one: of 3 items, removing row 2
  // keeps 2 and removing row 3 gives 2. Removing the only item gives 0, the create row.
  return r <= m_working.GetCount() ? r : m_working.GetCount();
}

// A move past either end, or from the create row, leaves the list alone and returns r. Otherwise
// the selection follows the item.
int CMaterialManagerModel::Move(int r, int delta) {
  const int from = r - 1, to = from + delta;
  if (r < 1 || to < 0 || to >= m_working.GetCount() || !m_working.Sort(from, to)) return r;
  return to + 1;
}

int CMaterialManagerModel::Scan(const std::string& folder, int r) {
  CVarList found;
  if (RecursiveFindByExt(folder.c_str(), "mat.xml", &found) <= 0) {
    ShowNotification("No new materials found", MB_ICONINFORMATION);
    return r;
  }
  for (int i = 0; i < found.GetCount(); ++i) {
    std::string path;
    if (!found.GetItemValueI(i, VarID_string, &path)) continue;
    bool known = false;
    // Compared both as a full path and as stored, since a material may hold either form. Files
    // added earlier in this scan are in m_working by now and count too.
    for (int k = 0; k < m_working.GetCount() && !known; ++k)
      if (CMaterial* m = At(k)) known = EqualNoCase(ResourceFullPath(m->m_FileName), path) ||
                                        EqualNoCase(m->m_FileName, path);
    if (known) continue;
    // Read into a probe first, so a file that is unreadable, bears a taken name or is declined
    // never enters the working list.
    CMaterial probe;
    if (!probe.LoadMaterialFile(path)) continue;
    bool taken = false;
    for (int k = 0; k < m_working.GetCount() && !taken; ++k)
      if (CMaterial* m = At(k)) taken = EqualNoCaseUtf8(m->m_Name, probe.m_Name);
    if (taken) continue;
    const int answer = QueryUser(StrFormat("Found new material '%s'. Load?", probe.m_Name.c_str()),
                                 MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL);
    // Cancel ends the scan but keeps what was loaded so far; No skips just this file.
    if (answer == IDCANCEL) break;
    if (answer != IDYES) continue;
    CMaterial* m = nullptr;
    if (!m_working.CreateData(VarID_Material, nullptr, &m) || !m) break;
    if (!m->LoadMaterialFile(path)) {
      m_working.DeleteItemI(m_working.GetCount() - 1);
      continue;
    }
    // The row returned is that of the last material loaded, or the old row if none was.
    r = m_working.GetCount();
  }
  return r;
}

// Works in two locked steps. The old pointers are collected under the tree's lock, released with
// no lock held here, and the list is then replaced under a new lock. No material file is saved by
// this method.
bool CMaterialManagerModel::Commit() {
  CMapGroup* group = GetMapGroup();
  // Replacing the list frees the materials a texture job samples.
  if (group && group->IsBusy()) {
    ShowNotification(kBusyCalculating, MB_ICONWARNING);
    return false;
  }
  CVornApp* app = GetVornApp();
  CVarList* list = nullptr;
  if (!app || !app->GetMaterialList(&list) || !list) return false;
  // The project's lock comes before the tree's: unbind first, then replace.
  std::vector<CMaterial*> old;
  {
    CSettingsTree::CLock lock(app->Settings());
    for (int i = 0; i < list->GetCount(); ++i)
      if (CMaterial* m = MaterialAt(*list, i)) old.push_back(m);
  }
  for (CMaterial* m : old) ReleaseAppMaterial(m);
  {
    CSettingsTree::CLock lock(app->Settings());
    if (!list->CopyList(&m_working)) return false;
  }
  WriteLogStr("OnBnClickedOk (CMaterialManager_dlg)");
  return true;
}

}  // namespace vorn
