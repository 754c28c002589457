/*
 * Turns a climate into a tree of named lists for the XML file and back again. Saving builds the
 * whole tree in memory, gathers the materials in use while it walks the land types, and only then
 * writes the file. Loading checks the extension, root, version and colour before it reads the
 * fields, then looks for listed materials, and appends the land types last. A "2.1" file carries
 * its materials inside the land types, so each one is turned into a material of its own, which the
 * land type then refers to by name.
 */
#include "project/resources/ClimateFile.h"

#include <vector>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/ResourceUtil.h"

namespace vorn {

// ---- writing -------------------------------------------------------------------

bool WriteLandTypeItems(const CLandType& lt, CVarList& l) { return WriteFields(LandTypeFields(), lt, l); }

// Item order matters here: version, plain fields, material list, land types, and last the fields
// that follow the lists. The material list is created before the land types so that it stands
// first, but it is filled during the land-type loop.
bool WriteClimateItems(const CClimate& c, CVarList& items) {
  bool ok = items.AddValueT<std::string>("FileVer", "2.2") && WriteFields(ClimateFields(), c, items);
  CVarList* deps = nullptr;
  CVarList* types = nullptr;
  ok = ok && items.CreateData(VarID_varlist, "MaterialDependencies", &deps);
  ok = ok && items.CreateData(VarID_varlist, "LandTypeList", &types);
  if (!ok || !deps || !types) return false;
  // Skips the reserved entry 0, which the constructor of the climate being loaded makes anew.
  // Writing it would make the reader add that name a second time.
  for (int i = 1; i < c.GetLandTypeCount(); ++i) {
    CLandType* lt = nullptr;
    if (!c.GetLandType(i, &lt)) continue;
    std::string name = lt->m_Name;
    // Names in the file must differ, as the reader stops at a land type it cannot add. A second
    // "Grass" is written as "Grass_2", or as "Grass_3" if that is taken too, up to "Grass_254".
    // Only the file gets the new name; the land type in memory keeps its own. An empty name is
    // passed on unchanged.
    if (!name.empty() && types->FindItemA(name) >= 0) {
      name.clear();
      for (int n = 2; n <= 254 && name.empty(); ++n) {
        std::string candidate = StrFormat("%s_%d", lt->m_Name.c_str(), n);
        if (types->FindItemA(candidate) < 0) name = candidate;
      }
      if (name.empty()) {
        ReportError("SaveCLI_XML error:\r\n - invalid name (fix failed)");
        return false;
      }
    }
    CVarList* l = nullptr;
    if (!types->CreateData(VarID_varlist, name.c_str(), &l) || !l) return false;
    if (!WriteLandTypeItems(*lt, *l)) return false;
    // A land type without a material is complete at this point and adds no dependency.
    if (lt->m_MaterialName.empty()) continue;
    bool listed = false;
    // Each material is listed once, however many land types share it; names that differ only in
    // case count as the same.
    for (CVar* d : *deps) {
      std::string depName;
      const CVarList* dl = d->As<CVarList>();
      if (dl && dl->GetValueA("MaterialName", depName) && EqualNoCase(depName, lt->m_MaterialName)) listed = true;
    }
    // A material that is not loaded has no known file, so it gets no dependency entry. Its name
    // still stands in the land type's own items.
    CMaterial* material = listed ? nullptr : ResFindMaterial(lt->m_MaterialName);
    if (!material) continue;
    CVarList* dl = nullptr;
    if (!deps->CreateData(VarID_varlist, nullptr, &dl) || !dl) return false;
    dl->AddValueT("MaterialName", material->m_Name);
    dl->AddValueT("MaterialFile", material->m_FileName);
  }
  // Second pass over the same table, this time for the fields flagged kFieldAfterLists, such as
  // the author's notes.
  return WriteFields(ClimateFields(), c, items, true);
}

bool SaveCLI_XML(const std::string& path, CClimate* climate) {
  if (!climate || path.empty()) {
    ReportError("SaveCLI_XML error:\r\n - call to Vornxml_WriteFile failed");
    return false;
  }
  CVar root;
  // The climate's name is stored only as the root's name; LoadCLI_XML takes it back from there.
  if (!root.Create(VarID_varlist, climate->m_Name.c_str())) return false;
  // Runs before the file is opened for writing, so a failure here leaves a file already at path as
  // it was.
  if (!WriteClimateItems(*climate, *root.As<CVarList>())) return false;
  if (!Vornxml_WriteFile(path, &root)) {
    ReportError("SaveCLI_XML error:\r\n - call to Vornxml_WriteFile failed");
    return false;
  }
  // Set only after the write has succeeded, so a failed save keeps the former file name.
  climate->m_FileName = path;
  return true;
}

// ---- reading -------------------------------------------------------------------

void ReadLandTypeItems(const CVarList& l, CLandType& lt, bool withMaterialName) {
  const FieldTable<CLandType> fields = LandTypeFields();
  // The last argument names a field to leave out. For a "2.1" file that is the material name,
  // which ConvertOldMaterial fills in later.
  const SFieldsRead read = ReadFields(fields, l, lt, withMaterialName ? nullptr : "MaterialName");
  // Files without the flags: a bound that is set at all is in force.
  if (!read.Has(fields, "Params.MinAltFlag"))
    lt.m_MinAltFlag = (read.Has(fields, "Params.MinAlt1") && double(lt.m_MinAlt1) > -9e9) ||
                      (read.Has(fields, "Params.MinAlt2") && double(lt.m_MinAlt2) > -9e9);
  // A flag present in the file wins, even when it is false. Without one, a file that gives only
  // Params.MaxAlt1 as 500 switches the upper limit on, and a file with neither bound leaves it
  // off. This has to run after ReadFields, since it tests the values just read.
  if (!read.Has(fields, "Params.MaxAltFlag"))
    lt.m_MaxAltFlag = (read.Has(fields, "Params.MaxAlt1") && double(lt.m_MaxAlt1) < 9e9) ||
                      (read.Has(fields, "Params.MaxAlt2") && double(lt.m_MaxAlt2) < 9e9);
}

namespace {

// An image name of a "2.1" file: absolute names stay; relative ones lie
// beside the climate file and are kept relative to the climates folder.
std::string ConvertImageName(const std::string& name, const std::string& climateDir,
                             const std::string& climatesFolder) {
  const std::string n = ResToSlashes(name);
  if (n.empty() || IsAbsolutePath(n)) return n;
  // With the climate file in the subfolder "alps" of the climates folder, "tex/rock.png" becomes
  // "alps/tex/rock.png".
  return StripDefaultPath(StripEllipses(ResJoin(climateDir, n)), climatesFolder);
}

// Builds and saves the material of a "2.1" land type; gives its name.
void ConvertOldMaterial(const CVarList& l, CLandType& lt, const CClimate& climate, const std::string& path,
                        const std::string& climatesFolder) {
  // The climate's name in front keeps equal land-type names of different climates apart: "Rock" in
  // "Alps" gives "Alps_Rock".
  const std::string matName = climate.m_Name + "_" + lt.m_Name;
  // A loaded material of this name is taken as it is, so loading the same climate again builds no
  // second one.
  if (ResFindMaterial(matName)) {
    lt.m_MaterialName = matName;
    return;
  }
  CMaterial* m = ResCreateMaterial();
  if (!m) return;
  m->m_Name = matName;
  // The name comes from the file: it may only name a file in the folder.
  const std::string climateDir = GetDir(ResToSlashes(path));
  m->m_FileName = ResJoin(StripDefaultPath(climateDir, climatesFolder), ResSafeFileName(matName) + ".mat.xml");
  if (const CVarList* layers = l.FindData<CVarList>("TextureLayers")) {
    for (CVar* item : *layers) {
      const CVarList* li = item->As<CVarList>();
      if (!li) continue;
      CTexLayer* layer = m->AddLayer();
      li->GetValueA("LayerRes", layer->m_LayerRes);
      li->GetValueA("MinRes", layer->m_MinRes);
      li->GetValueA("MaxRes", layer->m_MaxRes);
      li->GetValueA("UseTexRes", layer->m_UseTexRes);
      std::string tex, bump, mode;
      if (li->GetValueA("TexFileName", tex)) {
        layer->m_TexFileName = ConvertImageName(tex, climateDir, climatesFolder);
        // The layer is switched on by having an image name: an empty name switches it off, and a
        // missing item leaves the layer's initial state. Bump and strata images below follow the
        // same rule.
        layer->m_TexEnabled.store(!tex.empty());
      }
      li->GetValueA("TexWeight", layer->m_TexWeight);
      if (li->GetValueA("BumpFileName", bump)) {
        layer->m_BumpFileName = ConvertImageName(bump, climateDir, climatesFolder);
        layer->m_BumpEnabled.store(!bump.empty());
      }
      li->GetValueA("BumpWeight", layer->m_BumpWeight);
      // A mode other than these two leaves the blend mode that the new layer started with.
      if (li->GetValueA("TexBlendMode", mode)) {
        if (EqualNoCase(mode, "ADD"))
          layer->m_BlendMode = TEXBLEND_ADD;
        else if (EqualNoCase(mode, "MOD"))
          layer->m_BlendMode = TEXBLEND_MOD;
      }
      li->GetValueA("ColMod.Enabled", layer->m_ColModEnabled);
      li->GetValueA("ColMod.r", layer->m_ColModR);
      li->GetValueA("ColMod.g", layer->m_ColModG);
      li->GetValueA("ColMod.b", layer->m_ColModB);
      li->GetValueA("ColMod.I", layer->m_ColModI);
    }
  }
  std::string strata;
  if (l.GetValueA("Strata.StrataName", strata)) {
    m->m_StrataFileName = ConvertImageName(strata, climateDir, climatesFolder);
    m->m_StrataEnabled.store(!strata.empty());
  }
  // The scale is set through store(), so the value is read into a plain float first.
  float f = 0.0f;
  if (l.GetValueA("Strata.VertScale", f)) m->m_StrataVertScale.store(f);
  l.GetValueA("Strata.Strength", m->m_StrataStrength);
  if (l.GetValueA("BumpMapStrength", m->m_BumpStrength)) m->m_BumpEnabled = m->m_BumpStrength > 0.0f;
  // Saved at once so that the material has a file of its own, which a later "2.2" save of the
  // climate can name as a dependency.
  m->SaveMaterialFile();
  lt.m_MaterialName = matName;
}

// Finds and loads the materials a climate lists that are not loaded yet.
void LoadDependencies(const CVarList& deps, const CClimate& climate, const std::string& path,
                      const std::string& climatesFolder) {
  // Names are collected so that the user gets one message for the whole climate rather than one
  // for each material.
  std::string missing;
  const std::string climateDir = GetDir(ResToSlashes(path));
  for (CVar* d : deps) {
    const CVarList* dl = d->As<CVarList>();
    std::string name, file;
    if (!dl || !dl->GetValueA("MaterialName", name) || !dl->GetValueA("MaterialFile", file)) continue;
    if (ResFindMaterial(name)) continue;
    WriteLogStrF("LoadCLI_XML warning:\r\n - material '%s' not found, but is required by climate '%s'", name.c_str(),
                 climate.m_Name.c_str());
    file = ResToSlashes(file);
    std::string found;
    // An absolute path may come from another machine. If "D:/mats/rock.mat.xml" does not exist,
    // "rock.mat.xml" is tried beside the climate file.
    if (IsAbsolutePath(file)) {
      found = FileExists(file) ? file : ResJoin(climateDir, StripDir(file));
    } else {
      // A relative path is tried in the climates folder first and beside the climate file second.
      const std::string inFolder = ResJoin(climatesFolder, file);
      found = FileExists(inFolder) ? inFolder : ResJoin(climateDir, file);
    }
    bool loaded = false;
    if (FileExists(found)) {
      if (CMaterial* m = ResCreateMaterial()) {
        if (m->LoadMaterialFile(found)) {
          loaded = true;
          WriteLogStrF("LoadCLI_XML report:\r\n - missing material '%s' was found at '%s'", name.c_str(),
                       found.c_str());
        } else {
          // Removes the material created for this attempt, so that a failed load leaves no empty
          // one behind.
          ResDeleteMaterial(m);
        }
      }
    }
    if (!loaded) missing += "\r\n" + name;
  }
  if (!missing.empty())
    ReportErrorF(
        "The following material(s) are required by the climate '%s', but were not found on "
        "disk:\r\n%s\r\n\r\nPlease load these materials manually before using this climate.",
        climate.m_Name.c_str(), missing.c_str());
}

}  // namespace

// Fills the climate step by step, so after a false result it may already hold the file's name,
// fields and some of its land types. Messages and converted material names use m_Name, which is
// why it is set early.
bool LoadCLI_XML(const std::string& path, CClimate* climate, bool loadMaterials) {
  if (path.empty() || !climate) {
    ReportError("LoadCLI_XML error:\r\n - invalid file name");
    return false;
  }
  const std::string climatesFolder = ResGetClimatesFolder();
  if (!EqualNoCase(GetExt(path), "cli.xml")) {
    ReportError("LoadCLI_XML error:\r\n - invalid file extension");
    return false;
  }
  CVarList file;
  if (!Vornxml_ReadFile(path, &file)) {
    ReportError("LoadCLI_XML error:\r\n - error loading file");
    return false;
  }
  CVar* rootVar = file.At(0);
  const CVarList* root = rootVar ? rootVar->As<CVarList>() : nullptr;
  if (!root) {
    ReportError("LoadCLI_XML error:\r\n - error retrieving file data");
    return false;
  }
  climate->m_Name = rootVar->GetName();
  std::string version;
  if (!root->GetValueA("FileVer", version)) {
    ReportError("LoadCLI_XML error:\r\n - error retrieving climate file version");
    return false;
  }
  const bool v21 = version == "2.1";
  if (!v21 && version != "2.2") {
    WriteLogStrF("LoadCLI_XML error:\r\n - this version of Vorn does not support v%s climate files", version.c_str());
    return false;
  }
  // Read on its own because the colour is required; ReadFields below does not report a missing
  // item here.
  if (!root->GetValueA("DisplayCol", climate->m_DisplayCol)) {
    ReportError("LoadCLI_XML error:\r\n - error retrieving climate colour");
    return false;
  }
  ReadFields(ClimateFields(), *root, *climate);
  const CVarList* types = root->FindData<CVarList>("LandTypeList");
  if (!types) {
    ReportError("LoadCLI_XML error:\r\n - error retrieving land type list");
    return false;
  }
  if (loadMaterials)
    if (const CVarList* deps = root->FindData<CVarList>("MaterialDependencies"))
      LoadDependencies(*deps, *climate, path, climatesFolder);
  if (types->IsEmpty()) {
    ReportError("LoadCLI_XML error:\r\n - no land types defined!");
    return false;
  }
  int read = 0;
  for (CVar* item : *types) {
    if (!item->IsType(VarID_varlist)) {
      ReportError("LoadCLI_XML error:\r\n - unexpected element in type list");
      return false;
    }
    const CVarList* l = item->As<CVarList>();
    // Null also when the name is already in use, so a file with two land types of one name is
    // refused at the second.
    CLandType* lt = l ? climate->AddLandType(item->GetName()) : nullptr;
    if (!lt) {
      ReportError("LoadCLI_XML error:\r\n - cannot get land type data");
      return false;
    }
    ReadLandTypeItems(*l, *lt, !v21);
    // Must follow ReadLandTypeItems, since the material is named after the climate and the land
    // type. Without loadMaterials, a "2.1" land type is left with no material name.
    if (v21 && loadMaterials) ConvertOldMaterial(*l, *lt, *climate, path, climatesFolder);
    ++read;
  }
  if (read > 0) climate->m_FileName = path;
  return read > 0;
}

}  // namespace vorn
