// The "Settings (default)" folder shipped beside the program: what the
// settings loaders expect on a first run, built here and written with the
// program's own XML writer (data/Settings (default) is its committed output).
#include <string>

#include "app/VornApp.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"

namespace vorn {

namespace {

// The list at the path below list, created with its parents; null on failure.
CVarList* AddList(CVarList& list, const char* path) {
  CVarList* sub = nullptr;
  return list.GetOrCreateDataEx(VarID_varlist, path, &sub) ? sub : nullptr;
}

bool WriteRoot(const std::string& dir, const char* file, CVar& root) {
  return Vornxml_WriteFile(dir + "/" + file, &root);
}

}  // namespace

bool WriteDefaultSettingsFolder(const std::string& dir) {
  bool ok = true;
  {
    CVar root;
    ok &= root.Create(VarID_varlist, "DllInfo") && WriteRoot(dir, "extensions.ini.xml", root);
  }
  {
    CVar root;
    ok &= root.Create(VarID_varlist, "Formats");
    CVarList* list = root.As<CVarList>();
    for (const char* map : {"Design map", "Heightfield", "Water map", "Salinity map", "Attributes map",
                            "Terrain normals", "Light map", "Texture map"})
      ok &= list && AddList(*list, (std::string("Project maps.") + map).c_str()) != nullptr;
    ok &= WriteRoot(dir, "formats.ini.xml", root);
  }
  {
    CVar root;
    ok &= root.Create(VarID_varlist, "Windows");
    CVarList* list = root.As<CVarList>();
    CVarList* font = list ? AddList(*list, "Common.Fonts.StdFont") : nullptr;
    if (font) {
      const SStdFontDesc desc;
      const bool useSystem = true;
      const int32_t height = desc.height, width = desc.width, weight = desc.weight;
      ok &= font->SetValueA("UseSystemFont", useSystem) && font->SetValueA("FontFamily", desc.family) &&
            font->SetValueA("Height", height) && font->SetValueA("Width", width) &&
            font->SetValueA("Italic", desc.italic) && font->SetValueA("Weight", weight);
    } else {
      ok = false;
    }
    ok &= list && AddList(*list, "Wizards") && AddList(*list, "Dialogs");
    ok &= WriteRoot(dir, "windows.ini.xml", root);
  }
  {
    CVar root;
    ok &= root.Create(VarID_varlist, "Strings");
    ok &= root.As<CVarList>() && AddList(*root.As<CVarList>(), "en-au");
    ok &= WriteRoot(dir, "strings.ini.xml", root);
  }
  {
    CVar root;
    ok &= root.Create(VarID_varlist, "Overlays") && WriteRoot(dir, "overlays.ini.xml", root);
  }
  {
    CVar root;
    ok &= root.Create(VarID_varlist, "Presets");
    ok &= root.As<CVarList>() && AddList(*root.As<CVarList>(), "Wizards");
    ok &= WriteRoot(dir, "presets.ini.xml", root);
  }
  {
    CVar root;
    ok &= root.Create(VarID_varlist, "files") && WriteRoot(dir, "scripts.ini.xml", root);
  }
  return ok;
}

}  // namespace vorn
