#pragma once
// CResourceLibrary: the application's resources in the settings tree: the
// three resource lists "Climates", "Materials" and "Vegetation" (values of
// types 340, 342, 343), their index files (climates.ini.xml,
// materials.ini.xml, vegetation.ini.xml) with the scan of the resource
// folders that adds the files no index lists, the masks, and the display
// schemes with schemes.ini. The application object holds one and installs
// it (SetResourceLibrary); the resource classes and the project reach it
// through GetResourceLibrary(), null when none is installed.
//
// Storage: the lists live in the settings tree (core/settings/SettingsTree.h);
// the library keeps only whether it made them. The out-pointers of the
// accessors point into the tree: hold the tree's lock while using them.
// Threads: the index loaders and savers run on the UI thread at start-up
// and shutdown; the accessors may be called from any thread. Everything
// takes the tree's lock only while it touches the tree.
// Lock order: the project's lock before the tree's lock (DeleteClimate and
// DeleteMaterial release the project's references first).
#include <atomic>
#include <string>

#include "core/TypeIds.h"

namespace vorn {

class CClimate;
class CMaterial;
class CSettingsTree;
class CVarList;
class CVegType;

// Reads a mask definition file into a mask generator value (type 344), the
// mask generator's LoadFile. Until the derived maps set one, the mask scan
// finds the files and loads none.
using MaskFileLoader = bool (*)(void* maskGen, const std::string& path);

class CResourceLibrary {
 public:
  // Registers the resource types.
  explicit CResourceLibrary(CSettingsTree& tree);
  CResourceLibrary(const CResourceLibrary&) = delete;
  CResourceLibrary& operator=(const CResourceLibrary&) = delete;

  // Creates the three lists (the settings sequence does it first); before
  // that every accessor gives 0, -1 or false.
  bool CreateLists();

  // ---- The resource lists ----
  int GetClimateCount();
  int GetMaterialCount();
  int GetVegTypeCount();
  bool CreateClimate(CClimate** climate);
  bool CreateMaterial(CMaterial** material);
  // The project's references and land-type bindings are released first.
  bool DeleteClimate(int index);
  bool DeleteMaterial(int index);
  // Deletes the material object itself; false when it is not in the list.
  bool DeleteMaterial(const CMaterial* material);
  bool GetClimate(int index, CClimate** climate);
  bool GetMaterial(int index, CMaterial** material);
  bool GetVegType(int index, CVegType** vegType);
  bool GetClimateList(CVarList** list);
  bool GetMaterialList(CVarList** list);
  // Index of the first climate of that name: exact, or ignoring case (how
  // a project adds its climates by name); -1 for none.
  int FindClimate(const char* name, bool ignoreCase = false);
  int FindMaterial(const char* name);
  int FindVegType(const char* name);
  bool GetClimateByName(const char* name, CClimate** climate);
  bool GetMaterialByName(const char* name, CMaterial** material);
  bool GetVegTypeByName(const char* name, CVegType** vegType);

  // ---- Folders ----
  // "Paths.Vorn.Resources"; false when the setting is missing or empty.
  bool GetResourcesPath(std::string& out);
  // "<resources>/Climates" (climates and materials) and
  // "<resources>/Vegetation"; empty when the resources folder is unknown.
  std::string GetClimatesFolder();
  std::string GetVegetationFolder();

  // ---- Index files, masks, schemes (the settings sequence) ----
  bool LoadClimateIni();
  bool LoadMaterialIni();
  bool LoadVegetationIni();
  bool SaveClimateIni();
  bool SaveMaterialIni();
  bool LoadMasks();
  bool InitDefaultSchemes();
  bool LoadSchemesIni();
  bool SaveSchemesIni();

  // The mask files' reader (null removes it).
  void SetMaskFileLoader(MaskFileLoader loader) { m_maskLoader.store(loader); }
  MaskFileLoader GetMaskFileLoader() const { return m_maskLoader.load(); }

  CSettingsTree& Tree() { return m_tree; }

 private:
  CVarList* ResourceListLocked(const char* root);
  int FindResourceLocked(const char* root, VarTypeID type, const char* name, bool ignoreCase);
  int ResourceCount(const char* root);
  bool CreateResource(const char* root, VarTypeID type, void** value);
  bool DeleteResource(const char* root, int index);
  bool GetResource(const char* root, VarTypeID type, int index, void** value);
  bool GetResourceList(const char* root, CVarList** list);
  bool GetResourceByName(const char* root, VarTypeID type, const char* name, void** value);

  CSettingsTree& m_tree;
  std::atomic<bool> m_resourceListsCreated{false};
  std::atomic<MaskFileLoader> m_maskLoader{nullptr};
};

// The installed library (null removes it); null when none is installed.
void SetResourceLibrary(CResourceLibrary* library);
CResourceLibrary* GetResourceLibrary();

// The resource classes' short forms over the installed library; without one
// every call fails quietly (empty path, no material).
bool ResGetResourcesPath(std::string& out);
std::string ResGetClimatesFolder();
std::string ResGetVegetationFolder();
// The first application material whose name equals name exactly.
CMaterial* ResFindMaterial(const std::string& name);
// A new material appended to the application's list; null on failure.
CMaterial* ResCreateMaterial();
// Deletes an application material (the object itself); false when absent.
bool ResDeleteMaterial(const CMaterial* material);

}  // namespace vorn
