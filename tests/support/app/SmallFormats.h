#pragma once
// A small "Formats" branch in the installed settings tree, for the format
// preferences' tests:
//   Project maps
//     Heightfield   TER (native, active), PNG16 (native, one option), BMP (import/export only)
//     Water map     WMF (native, active), TIF (native)
//     Design map    DMF (native, active), DMX (native)
//   Generic maps
//     HF            TER (native, active)
#include <string>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "maps/MapWrap.h"

namespace vorn {

inline CFileConfig* AddSmallFormat(CVarList& root, const std::string& list, const char* key, const char* ext,
                                   int32_t flags, bool active) {
  CVar* var = nullptr;
  if (!root.GetOrCreateEx(VarID_FileConfig, "Formats." + list + "." + key, &var)) return nullptr;
  CFileConfig* fc = var->As<CFileConfig>();
  fc->FileExt = ext;
  fc->FullName = std::string("Test ") + ext;
  fc->Flags = flags;
  fc->Active = active;
  return fc;
}

// False when there is no settings tree or an item could not be made.
inline bool BuildSmallFormats() {
  RegisterMapVarTypes();
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return false;
  CSettingsTree::CLock lock(*tree);
  CVarList& root = tree->AppVarList;
  root.DeleteItemA("Formats");
  const int32_t native = FFF_ALL, foreign = FFF_ALL & ~FFF_NATIVE;
  bool ok = AddSmallFormat(root, "Project maps.Heightfield", "TER", "ter", native, true) &&
            AddSmallFormat(root, "Project maps.Water map", "WMF", "wmf", native, true) &&
            AddSmallFormat(root, "Project maps.Water map", "TIF", "tif", native, false) &&
            AddSmallFormat(root, "Project maps.Design map", "DMF", "dmf", native, true) &&
            AddSmallFormat(root, "Project maps.Design map", "DMX", "dmx", native, false) &&
            AddSmallFormat(root, "Generic maps.HF", "TER", "ter", native, true);
  CFileConfig* png = AddSmallFormat(root, "Project maps.Heightfield", "PNG16", "png", native, false);
  ok = ok && png;
  if (png) {
    CVarList* options = nullptr;
    float precision = 0.01f;
    ok = ok && png->GetOptionList(&options) && options->AddValue(VarID_float, "Precision", &precision);
  }
  ok = ok && AddSmallFormat(root, "Project maps.Heightfield", "BMP", "bmp", foreign, false);
  return ok;
}

// The settings tree's "Formats" as XML text; empty when missing.
inline std::string FormatsXml() {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return {};
  CSettingsTree::CLock lock(*tree);
  const CVar* formats = tree->AppVarList.Find("Formats");
  std::string text;
  if (!formats || !Vornxml_WriteString(formats, text)) return {};
  return text;
}

}  // namespace vorn
