#pragma once
// The renderer's settings: one table (name, type, default, field, filter)
// drives building the host list "Vistrel.Settings" from the fields and back,
// and the file "Vistrel.ini.xml" in the host's settings folder.
#include <array>
#include <cstdint>
#include <string>

#include "plugins/api/CqVar.h"

namespace vorn::vistrel {

// The key bindings, in the order the typed characters are tested.
enum EVistrelKey {
  kKeyForward,
  kKeyBackward,
  kKeyLeft,
  kKeyRight,
  kKeyUp,
  kKeyDown,
  kKeyPauseToggle,
  kKeyScreenCapture,
  kKeyHfEditor,
  kKeyMoveModeToggle,
  kKeyTexLodBiasDecr,
  kKeyTexLodBiasIncr,
  kKeyTexLodBiasAuto,
  kKeyTurboToggle,
  kKeyTeleport,
  kKeyRoamTriIncr,
  kKeyRoamTriDecr,
  kKeyFogDistDecr,
  kKeyFogDistIncr,
  kKeySkyboxRotLft,
  kKeySkyboxRotRgt,
  kKeyRenderModeToggle,
  kKeyCount
};

// The setting that names the key's character ("UI.Keys.Forward" ...); null
// for a number outside the bindings.
const char* VistrelKeySetting(int key);

// The working values; the defaults are the settings' defaults.
struct SVistrelSettings {
  bool startMaximised = true;
  bool showMenu = true;
  bool showToolbar = true;
  bool showHud = true;
  float mouseSpeed = 1.0f;
  bool mousePanInvertY = false;
  int loopPeriod = 10;
  std::array<char, kKeyCount> keys{'w', 's', 'a', 'd', 'e', 'r', 'p', 'c', 'h', ' ', '[',
                                   ']', '\\', '\t', 't', '0', '9', '-', '=', ',', '.', 'm'};
  std::string cursorMeshFile;
  bool cursorMeshShown = true;
  std::array<float, 3> cursorMeshScale{1, 1, 1};
  bool showDebugMessages = false;

  int farDistance = 1024;
  int patchSize = 64;
  bool optimiseForView = true;
  float minFrameVariance = 0.01f;
  bool texLodEnabled = true;
  int texLodDistance = 2048;
  bool texLodAutoBias = true;
  bool texStitchBorders = false;
  int totalVram = 104857600;
  int maxUsedVram = 83886080;
  int minUsedVram = 39845888;
  bool useRuntimeLight = false;
  std::array<float, 3> defaultColour{0.6f, 1.0f, 0.3f};
  bool elevLutEnabled = true;
  float elevRange = 1000.0f;
  bool autoElevRange = false;
  std::string elevLutFile;
  bool detailShown = true;
  float detailScale = 64.0f;
  std::string detailFile;

  std::array<uint8_t, 3> skyColour{153, 179, 230};
  std::array<uint8_t, 3> fogColour{158, 179, 217};
  float fogFactor = 0.8f;
  float fogFactorMin = 0.2f;
  bool fogEnabled = true;
  bool waterShown = true;
  std::string waterTexture;
  float waterTextureScale = 10.0f;
  float waterTextureAlpha = 0.5f;
  bool lightingEnabled = true;
  float viewportAngle = 45.0f;
  bool frustumCulling = true;
  bool skyboxShown = false;
  // front_ypos, back_yneg, right_xpos, left_xneg, top_zpos, bottom_zneg
  std::array<std::string, 6> skyboxFaces;

  // Teleport presets in the project (true) or in these settings.
  bool teleportUseProjectList = false;
};

inline constexpr const char* kSkyboxFaceNames[6] = {"front_ypos", "back_yneg", "right_xpos",
                                                    "left_xneg",  "top_zpos",  "bottom_zneg"};

class CVistrelSettingsList {
 public:
  // The list variable, created on first use.
  bool GetList(CqList& list);
  // Reads the file on the first build, then moves every setting between the
  // list and the fields; resources is the plug-in's resources folder ("" for
  // none).
  bool Build(SVistrelSettings& fields, const std::string& resources);
  bool Save();
  bool Load();
  // One value into the list (after a command changed its field).
  bool Store(const char* name, int32_t typeID, const void* value);
  // The host's variable name of the list.
  static constexpr const char* kListName = "Vistrel.Settings";

  QevHVar Handle() const { return m_list; }
  // Forgets the list (the host deleted it, or a test's host went away).
  void Reset() {
    m_list = nullptr;
    m_loaded = false;
  }

 private:
  QevHVar m_list = nullptr;
  bool m_loaded = false;
};

// The plug-in's resources folder: application.GetPath "Vorn.Resources" and
// "/Vistrel"; empty when the host has none.
std::string VistrelResourcesDir();

// The graphics-memory preset of a picker text ("128MB" .. "1GB"; anything
// else 128 MB): total, the largest and the smallest use.
void VramPreset(const char* choice, int32_t* total, int32_t* maxUsed, int32_t* minUsed);

}  // namespace vorn::vistrel
