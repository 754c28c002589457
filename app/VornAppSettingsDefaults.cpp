// The "Settings (default)" folder shipped beside the program: what the
// settings loaders expect on a first run, built here and written with the
// program's own XML writer (data/Settings (default) is its committed output).
#include <string>
#include <vector>

#include "app/VornApp.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"

namespace vorn {

namespace {

// One shipped file: its root list and the (empty) lists below it.
struct SDefaultFile {
  const char* file;
  const char* root;
  std::vector<const char*> lists;
};

// The standard font's six settings with their defaults.
bool AddStdFont(CVarList& windows) {
  CVarList* font = nullptr;
  if (!windows.GetOrCreateDataEx(VarID_varlist, "Common.Fonts.StdFont", &font)) return false;
  const SStdFontDesc desc;
  const bool useSystem = true;
  const int32_t height = desc.height, width = desc.width, weight = desc.weight;
  return font->SetValueA("UseSystemFont", useSystem) && font->SetValueA("FontFamily", desc.family) &&
         font->SetValueA("Height", height) && font->SetValueA("Width", width) &&
         font->SetValueA("Italic", desc.italic) && font->SetValueA("Weight", weight);
}

// The delivered plug-ins, enabled, in load order: the raster formats (no
// heightfield can be saved without them), the script language, design-map
// inflation, the image operations, the 3D view and the mesh viewer. The
// viewer is built with the windows only: where it is missing, the loader
// only logs it.
bool AddShippedPlugins(CVarList& dllInfo) {
  for (const char* name : {"Strata", "Quenta", "Pomerane", "Tessaly", "Vistrel", "Corvale"}) {
    CVarList* entry = nullptr;
    if (!dllInfo.GetOrCreateDataEx(VarID_varlist, name, &entry)) return false;
    const std::string file = std::string(name) + ".qev";
    if (!entry->SetValueA("FileName", file) || !entry->SetValueA("EnableFlag", true) ||
        !entry->SetValueA("GlobalFlag", false))
      return false;
    if (std::string(name) == "Corvale" && !entry->SetValueA("SilentError", true)) return false;
  }
  return true;
}

}  // namespace

bool WriteDefaultSettingsFolder(const std::string& dir) {
  const SDefaultFile files[] = {
      {"extensions.ini.xml", "DllInfo", {}},
      {"formats.ini.xml",
       "Formats",
       {"Project maps.Design map", "Project maps.Heightfield", "Project maps.Water map", "Project maps.Salinity map",
        "Project maps.Attributes map", "Project maps.Terrain normals", "Project maps.Light map",
        "Project maps.Texture map"}},
      {"windows.ini.xml", "Windows", {"Wizards", "Dialogs"}},
      {"overlays.ini.xml", "Overlays", {}},
      {"presets.ini.xml", "Presets", {"Wizards"}},
      {"scripts.ini.xml", "files", {}},
  };
  bool ok = true;
  for (const SDefaultFile& f : files) {
    CVar root;
    CVarList* list = nullptr;
    bool fileOk = root.Create(VarID_varlist, f.root) && (list = root.As<CVarList>()) != nullptr;
    if (fileOk && std::string(f.root) == "Windows") fileOk = AddStdFont(*list);
    if (fileOk && std::string(f.root) == "DllInfo") fileOk = AddShippedPlugins(*list);
    for (const char* sub : f.lists) {
      CVarList* l = nullptr;
      fileOk = fileOk && list->GetOrCreateDataEx(VarID_varlist, sub, &l);
    }
    ok &= fileOk && Vornxml_WriteFile(dir + "/" + f.file, &root);
  }
  return ok;
}

}  // namespace vorn
