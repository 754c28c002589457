/*
 * Keeps the renderer's settings in step between three places: the working fields, a list variable
 * held by the host, and an XML file. A static table ties each setting name to a field address, and
 * Build walks it, taking a value from the list where there is a fitting one and otherwise writing
 * the field or a default file path into the list. The file is read at most once by Build, before
 * the walk, so saved values win over the field defaults. Save writes the list and not the fields,
 * so a field changed elsewhere has to be passed to Store first.
 */
#include "plugins/Vistrel/VistrelSettings.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "plugins/api/ByNameFuncs.h"
#include "plugins/api/ExtAPI.h"

namespace vorn::vistrel {

namespace {

// Shared by the image settings that accept jpg; the elevation table has its own filter, which
// leaves jpg out.
constexpr const char* kImageFilter = "Image files|*.jpg;*.bmp;*.png;*.tga|";

// One setting: where its field is, and for file names the default (a name
// inside the resources folder), the filter and the extension.
struct SSetting {
  // A dotted path in the host list: the part before the last dot names the sublist that owns the
  // item, which Build relies on when it replaces one.
  const char* name;
  // Must agree with the real type of the field. The address is passed on as void*, so the compiler
  // cannot catch an entry whose type and storage differ.
  int32_t type;
  // Returns an address inside the given object, which lets one table serve different settings
  // objects and reach single array elements such as one key or one skybox face.
  void* (*field)(SVistrelSettings&);
  // Needed for each QEV_TYPE_FILESEL entry, because Build appends it to the resources path without
  // a null test; other types leave it null.
  const char* defaultFile = nullptr;
  const char* filter = nullptr;
  const char* ext = nullptr;
  bool alwaysDefault = false;  // the path even when the file is missing
};

// The lambda captures nothing, so it converts to the plain function pointer that SSetting stores.
#define F(member) [](SVistrelSettings& s) -> void* { return &s.member; }

// In the order the list is built.
const std::vector<SSetting>& Table() {
  // Built once, on the first call, and shared afterwards. A new setting needs a field in
  // SVistrelSettings and a row here; Build and the key lookup then pick it up without further
  // changes.
  static const std::vector<SSetting> table = {
      {"UI.StartMaximised", QEV_TYPE_BOOL, F(startMaximised)},
      {"UI.ShowMenu", QEV_TYPE_BOOL, F(showMenu)},
      {"UI.ShowToolbar", QEV_TYPE_BOOL, F(showToolbar)},
      {"UI.ShowHUD", QEV_TYPE_BOOL, F(showHud)},
      {"UI.MouseSpeed", QEV_TYPE_FLOAT, F(mouseSpeed)},
      {"UI.MousePanInvertY", QEV_TYPE_BOOL, F(mousePanInvertY)},
      {"Timers.Loop", QEV_TYPE_INT, F(loopPeriod)},
      {"UI.Keys.Forward", QEV_TYPE_CHAR, F(keys[kKeyForward])},
      {"UI.Keys.Backward", QEV_TYPE_CHAR, F(keys[kKeyBackward])},
      {"UI.Keys.Left", QEV_TYPE_CHAR, F(keys[kKeyLeft])},
      {"UI.Keys.Right", QEV_TYPE_CHAR, F(keys[kKeyRight])},
      {"UI.Keys.Up", QEV_TYPE_CHAR, F(keys[kKeyUp])},
      {"UI.Keys.Down", QEV_TYPE_CHAR, F(keys[kKeyDown])},
      {"UI.Keys.PauseToggle", QEV_TYPE_CHAR, F(keys[kKeyPauseToggle])},
      {"UI.Keys.ScreenCapture", QEV_TYPE_CHAR, F(keys[kKeyScreenCapture])},
      {"UI.Keys.HfEditor", QEV_TYPE_CHAR, F(keys[kKeyHfEditor])},
      {"UI.Keys.MoveModeToggle", QEV_TYPE_CHAR, F(keys[kKeyMoveModeToggle])},
      {"UI.Keys.TexLodBiasDecr", QEV_TYPE_CHAR, F(keys[kKeyTexLodBiasDecr])},
      {"UI.Keys.TexLodBiasIncr", QEV_TYPE_CHAR, F(keys[kKeyTexLodBiasIncr])},
      {"UI.Keys.TexLodBiasAuto", QEV_TYPE_CHAR, F(keys[kKeyTexLodBiasAuto])},
      {"UI.Keys.TurboToggle", QEV_TYPE_CHAR, F(keys[kKeyTurboToggle])},
      {"UI.Keys.Teleport", QEV_TYPE_CHAR, F(keys[kKeyTeleport])},
      {"UI.Keys.RoamTriIncr", QEV_TYPE_CHAR, F(keys[kKeyRoamTriIncr])},
      {"UI.Keys.RoamTriDecr", QEV_TYPE_CHAR, F(keys[kKeyRoamTriDecr])},
      {"UI.Keys.FogDistDecr", QEV_TYPE_CHAR, F(keys[kKeyFogDistDecr])},
      {"UI.Keys.FogDistIncr", QEV_TYPE_CHAR, F(keys[kKeyFogDistIncr])},
      {"UI.Keys.SkyboxRotLft", QEV_TYPE_CHAR, F(keys[kKeySkyboxRotLft])},
      {"UI.Keys.SkyboxRotRgt", QEV_TYPE_CHAR, F(keys[kKeySkyboxRotRgt])},
      {"UI.Keys.RenderModeToggle", QEV_TYPE_CHAR, F(keys[kKeyRenderModeToggle])},
      {"UI.CursorMesh.FileName", QEV_TYPE_FILESEL, F(cursorMeshFile), "ArmyMan2.obj",
       "Wavefront mesh object (*.obj)|*.obj|", "obj", true},
      {"UI.CursorMesh.IsShown", QEV_TYPE_BOOL, F(cursorMeshShown)},
      {"UI.CursorMesh.Scale", QEV_TYPE_VECTOR3F, F(cursorMeshScale)},
      {"UI.ShowDebugMessages", QEV_TYPE_BOOL, F(showDebugMessages)},
      {"Terrain.FarDistance", QEV_TYPE_INT, F(farDistance)},
      {"Terrain.ROAM.PatchSize", QEV_TYPE_INT, F(patchSize)},
      {"Terrain.ROAM.OptimiseForView", QEV_TYPE_BOOL, F(optimiseForView)},
      {"Terrain.ROAM.MinFrameVariance", QEV_TYPE_FLOAT, F(minFrameVariance)},
      {"Terrain.Texture.LodEnabled", QEV_TYPE_BOOL, F(texLodEnabled)},
      {"Terrain.Texture.LodDistance", QEV_TYPE_INT, F(texLodDistance)},
      {"Terrain.Texture.LodAutoBiasEnabled", QEV_TYPE_BOOL, F(texLodAutoBias)},
      {"Terrain.Texture.StitchTileBorders", QEV_TYPE_BOOL, F(texStitchBorders)},
      {"Terrain.Texture.TotalVram", QEV_TYPE_INT, F(totalVram)},
      {"Terrain.Texture.MaxUsedVram", QEV_TYPE_INT, F(maxUsedVram)},
      {"Terrain.Texture.MinUsedVram", QEV_TYPE_INT, F(minUsedVram)},
      {"Terrain.Texture.UseRuntimeLight", QEV_TYPE_BOOL, F(useRuntimeLight)},
      {"Terrain.DefaultColour", QEV_TYPE_COLOUR, F(defaultColour)},
      {"Terrain.ElevLUT.EnableFlag", QEV_TYPE_BOOL, F(elevLutEnabled)},
      {"Terrain.ElevLUT.ElevRange", QEV_TYPE_FLOAT, F(elevRange)},
      {"Terrain.ElevLUT.AutoElevRange", QEV_TYPE_BOOL, F(autoElevRange)},
      {"Terrain.ElevLUT.FileName", QEV_TYPE_FILESEL, F(elevLutFile), "elev.png", "Image files|*.bmp;*.png;*.tga|",
       "png"},
      {"Terrain.DetailMap.IsShown", QEV_TYPE_BOOL, F(detailShown)},
      {"Terrain.DetailMap.TextureScale", QEV_TYPE_FLOAT, F(detailScale)},
      {"Terrain.DetailMap.FileName", QEV_TYPE_FILESEL, F(detailFile), "detail.jpg", kImageFilter, "jpg"},
      {"Atmosphere.SkyColour", QEV_TYPE_COLOUR, F(skyColour)},
      {"Atmosphere.FogColour", QEV_TYPE_COLOUR, F(fogColour)},
      {"Atmosphere.FogDistanceFactor", QEV_TYPE_FLOAT, F(fogFactor)},
      {"Atmosphere.FogDistanceFactorMin", QEV_TYPE_FLOAT, F(fogFactorMin)},
      {"Atmosphere.FogEnabled", QEV_TYPE_BOOL, F(fogEnabled)},
      {"WaterMap.IsShown", QEV_TYPE_BOOL, F(waterShown)},
      {"WaterMap.Texture", QEV_TYPE_FILESEL, F(waterTexture), "water.jpg", kImageFilter, "jpg"},
      {"WaterMap.TextureScale", QEV_TYPE_FLOAT, F(waterTextureScale)},
      {"WaterMap.TextureAlpha", QEV_TYPE_FLOAT, F(waterTextureAlpha)},
      {"Lighting.EnableFlag", QEV_TYPE_BOOL, F(lightingEnabled)},
      {"Camera.ViewportAngle", QEV_TYPE_FLOAT, F(viewportAngle)},
      {"Camera.FrustumCulling", QEV_TYPE_BOOL, F(frustumCulling)},
      {"Skybox.IsShown", QEV_TYPE_BOOL, F(skyboxShown)},
      {"Skybox.Textures.front_ypos", QEV_TYPE_FILESEL, F(skyboxFaces[0]), "Skybox/Default/front_ypos.jpg", kImageFilter,
       "jpg"},
      {"Skybox.Textures.back_yneg", QEV_TYPE_FILESEL, F(skyboxFaces[1]), "Skybox/Default/back_yneg.jpg", kImageFilter,
       "jpg"},
      {"Skybox.Textures.right_xpos", QEV_TYPE_FILESEL, F(skyboxFaces[2]), "Skybox/Default/right_xpos.jpg", kImageFilter,
       "jpg"},
      {"Skybox.Textures.left_xneg", QEV_TYPE_FILESEL, F(skyboxFaces[3]), "Skybox/Default/left_xneg.jpg", kImageFilter,
       "jpg"},
      {"Skybox.Textures.top_zpos", QEV_TYPE_FILESEL, F(skyboxFaces[4]), "Skybox/Default/top_zpos.jpg", kImageFilter,
       "jpg"},
      {"Skybox.Textures.bottom_zneg", QEV_TYPE_FILESEL, F(skyboxFaces[5]), "Skybox/Default/bottom_zneg.jpg",
       kImageFilter, "jpg"},
      {"Teleport.UseProjectList", QEV_TYPE_BOOL, F(teleportUseProjectList)},
  };
  return table;
}

#undef F

// An empty path counts as missing without asking the host, which covers the case of no resources
// folder.
bool FileExists(const std::string& path) { return !path.empty() && g_ExtAPI.file_FileExists(path.c_str()); }

// The value the list holds for the field's type (the colour of the terrain
// is floats in the field, bytes in the list).
bool ReadItem(QevHVar item, const SSetting& s, SVistrelSettings& fields) {
  // False means the item is of another type or could not be read, and Build then replaces it with
  // a fresh one.
  void* field = s.field(fields);
  if (!g_ExtAPI.var_IsType(item, s.type)) return false;
  if (s.type == QEV_TYPE_FILESEL) {
    // A file name needs its own path because the field is a std::string, which must be assigned
    // and not filled as raw bytes. A null name becomes an empty string.
    const char* name = g_ExtAPI.filesel_GetFilename(item);
    *static_cast<std::string*>(field) = name ? name : "";
    return true;
  }
  // Tested by address and not by type, since the sky and fog colours have the same list type but
  // are stored as bytes and can be copied directly.
  if (field == &fields.defaultColour) {
    uint8_t rgb[3];
    // Read into a local first, so the field keeps its old colour when the call fails.
    if (!g_ExtAPI.var_GetValueEx(item, QEV_TYPE_COLOUR, rgb)) return false;
    for (int i = 0; i < 3; ++i) fields.defaultColour[i] = rgb[i] / 255.0f;
    return true;
  }
  return g_ExtAPI.var_GetValueEx(item, s.type, field);
}

// Handles the terrain colour and the types whose field can be passed as raw memory. File names
// must not come here, as their field is a std::string; Build sets those up itself.
bool WriteItem(QevHVar item, const SSetting& s, SVistrelSettings& fields) {
  const void* field = s.field(fields);
  if (field == &fields.defaultColour) {
    uint8_t rgb[3];
    // The sign is dropped, the value is capped at 255 and the fraction is cut off, so the cast
    // stays in byte range. The default 0.3 gives 76.5, is stored as 76 and reads back as about
    // 0.298: a colour can shift slightly on its first trip through the list.
    for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uint8_t>(std::fmin(std::fabs(fields.defaultColour[i] * 255.0f), 255.0f));
    return g_ExtAPI.var_SetValueEx(item, QEV_TYPE_COLOUR, rgb);
  }
  return g_ExtAPI.var_SetValueEx(item, s.type, field);
}

}  // namespace

const char* VistrelKeySetting(int key) {
  // Checked before the address comparison below, which indexes the key array with this number.
  if (key < 0 || key >= kKeyCount) return nullptr;
  // Only its addresses matter, never its values: the entry whose field lies at keys[key] is the
  // one wanted. Key 0 matches the row for "UI.Keys.Forward".
  static SVistrelSettings probe;
  for (const SSetting& s : Table())
    if (s.field(probe) == &probe.keys[key]) return s.name;
  return nullptr;
}

std::string VistrelResourcesDir() {
  CqStr path;
  // A failed query, a null text and an empty text all end as an empty string, so callers have one
  // case to test.
  if (!qapp_GetPath("Vorn.Resources", path) || !path.GetText() || !*path.GetText()) return {};
  return std::string(path.GetText()) + "/Vistrel";
}

bool CVistrelSettingsList::GetList(CqList& list) {
  // A list the host already holds under this name is taken over before a new one is created, so
  // its values survive. The handle is then reused until Reset, which has to be called once the
  // variable is gone.
  if (!m_list) m_list = g_ExtAPI.var_GetVar(kListName);
  if (!m_list) m_list = g_ExtAPI.var_Create(QEV_TYPE_VARLIST, kListName);
  return m_list && list.Attach(m_list);
}

bool CVistrelSettingsList::Build(SVistrelSettings& fields, const std::string& resources) {
  CqList list;
  if (!GetList(list)) return false;
  if (!m_loaded) {
    // Set before the call and whatever its result, so a missing or bad file is tried once and
    // later builds do not repeat the error reports. Load needs the handle that GetList has just
    // set.
    m_loaded = true;
    Load();
  }
  for (const SSetting& s : Table()) {
    QevHVar item = list.GetItemA(s.name);
    // A usable list value wins over the field. Everything below runs only for items that are
    // missing or could not be read.
    if (item && ReadItem(item, s, fields)) continue;
    // Missing or of another type: written again from the field.
    if (item) {
      const std::string name = s.name;
      const size_t dot = name.rfind('.');
      // The item has to be deleted from the sublist that directly holds it: for "UI.Keys.Up" that
      // is "UI.Keys", and for a name without a dot the top list.
      QevHVar owner = dot == std::string::npos ? list.GetHandle() : list.GetItemA(name.substr(0, dot).c_str());
      // Deletion goes by index, so the item is searched for by its handle among the owner's
      // entries; -1 means it was not found.
      const int32_t index = [&] {
        for (int32_t i = 0, n = g_ExtAPI.list_nItems(owner); i < n; ++i)
          if (g_ExtAPI.list_GetItemI(owner, i) == item) return i;
        return -1;
      }();
      // If the old item cannot be removed the setting is skipped, which avoids creating a second
      // item under the same name. The field keeps its value.
      if (index < 0 || !g_ExtAPI.list_DelItemI(owner, index)) continue;
    }
    item = list.CreateItem(s.type, s.name);
    if (!item) continue;
    if (s.type == QEV_TYPE_FILESEL) {
      // With a folder R, "detail.jpg" becomes R/detail.jpg; without a folder the path stays empty.
      const std::string path = resources.empty() ? std::string() : resources + "/" + s.defaultFile;
      // The list holds what the field gets, so a later build reads it back.
      const bool kept = FileExists(path) || s.alwaysDefault;
      // When the default is not kept the item is still created, with an empty name, and the field
      // is left untouched.
      g_ExtAPI.filesel_InitFS(item, true, kept ? path.c_str() : "", s.filter, "", s.ext);
      if (kept) *static_cast<std::string*>(s.field(fields)) = path;
      continue;
    }
    WriteItem(item, s, fields);
  }
  // Single settings that failed do not change the result; false is returned only when the list
  // itself cannot be had.
  return true;
}

namespace {
// The caller must have checked that GetText is not null, since a std::string is built straight
// from it.
std::string IniPath(CqStr& dir) { return std::string(dir.GetText()) + "/Vistrel.ini.xml"; }
}  // namespace

bool CVistrelSettingsList::Save() {
  CqList list;
  if (!GetList(list)) {
    g_ExtAPI.ReportError("CVistrelWnd::SaveSettings error:\r\n - cannot attach settings list");
    return false;
  }
  CqStr dir;
  if (!qapp_GetPath("Vorn.IniDir", dir) || !dir.GetText()) {
    g_ExtAPI.ReportError("CVistrelWnd::SaveSettings error:\r\n - cannot get ini dir");
    return false;
  }
  if (!qXML_Save(IniPath(dir).c_str(), list.GetHandle())) {
    g_ExtAPI.ReportError("CVistrelWnd::SaveSettings error:\r\n - call to qXML_Save failed");
    return false;
  }
  return true;
}

bool CVistrelSettingsList::Load() {
  // Unlike Save, this does not fetch the list itself, so GetList must have succeeded before.
  if (!m_list) {
    g_ExtAPI.ReportError("CVistrelWnd::LoadSettings error:\r\n - invalid settings list handle");
    return false;
  }
  CqStr dir;
  if (!qapp_GetPath("Vorn.IniDir", dir) || !dir.GetText()) {
    g_ExtAPI.ReportError("CVistrelWnd::LoadSettings error:\r\n - cannot get ini dir");
    return false;
  }
  const std::string path = IniPath(dir);
  // A missing file is the normal state before the first save, so it returns false without a
  // report.
  if (!g_ExtAPI.file_FileExists(path.c_str())) return false;
  // The file is parsed into a temporary list and copied over only at the end, so a failed parse
  // leaves the live settings as they were. The fields follow at the next Build.
  CqList file;
  if (!file.Create(QEV_TYPE_VARLIST) || !qXML_Load(path.c_str(), file.GetHandle())) {
    g_ExtAPI.ReportError("CVistrelWnd::LoadSettings error:\r\n - call to qXML_Load failed");
    return false;
  }
  QevHVar settings = file.GetItemA("Settings");
  if (!settings) {
    g_ExtAPI.ReportError("CVistrelWnd::LoadSettings error:\r\n - cannot get settings list from file");
    return false;
  }
  if (!g_ExtAPI.var_CopyValue(m_list, settings)) {
    g_ExtAPI.ReportError("CVistrelWnd::LoadSettings error:\r\n - cannot copy settings value");
    return false;
  }
  return true;
}

bool CVistrelSettingsList::Store(const char* name, int32_t typeID, const void* value) {
  CqList list;
  // Changes the list alone; the caller sets the matching field, and the file changes only with
  // Save.
  return GetList(list) && list.SetValueA(name, typeID, value);
}

void VramPreset(const char* choice, int32_t* total, int32_t* maxUsed, int32_t* minUsed) {
  static const struct {
    const char* text;
    int mb;
  } kSizes[] = {{"128MB", 128}, {"256MB", 256}, {"320MB", 320}, {"512MB", 512},
                {"640MB", 640}, {"768MB", 768}, {"1GB", 1024}};
  // Stays in force for a null or unknown text. For "128MB" the total is 134217728, the largest use
  // 93952408 and the smallest 45097154, which is taken from the largest and not from the total.
  // The top size, 1024 MB, is 1073741824 bytes and still fits in int32_t.
  int mb = 128;
  for (const auto& s : kSizes)
    if (choice && std::strcmp(choice, s.text) == 0) mb = s.mb;
  *total = mb * 1048576;
  // The factors are single-precision constants; the products are taken in
  // double so the whole figures come out as the presets list them.
  *maxUsed = static_cast<int32_t>(static_cast<double>(*total) * 0.7f);
  *minUsed = static_cast<int32_t>(static_cast<double>(*maxUsed) * 0.48f);
}

}  // namespace vorn::vistrel
