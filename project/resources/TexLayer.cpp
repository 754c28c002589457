/*
 * Describes a texture layer's settings in a field table and loads its two images on demand.
 * LoadTextures and LoadBumpMaps share LoadImage, which tests the enabled and loaded flags without
 * the lock, tests them again under it, and publishes an image only when it is complete. A failed
 * load clears the enabled flag, so later calls return true at the first test without trying again.
 * FreeImages takes the same lock and makes a new load possible.
 */
#include "project/resources/TexLayer.h"

#include "core/FileUtils.h"
#include "core/Report.h"
#include "maps/MapWrap.h"
#include "project/resources/Material.h"

namespace vorn {

// Defined here because the header only declares CMapWrap, and the unique_ptr members need the
// complete type to delete their images.
CTexLayer::CTexLayer() = default;
CTexLayer::~CTexLayer() = default;

namespace {
using TL = CTexLayer;
bool MinResSet(const TL& l) { return l.m_MinRes > 0; }
bool MaxResSet(const TL& l) { return l.m_MaxRes > 0; }
const char* const kBlendWords[] = {"ADD", "MOD", nullptr};  // by TEXBLEND_ value
}  // namespace

// Made on first use, so that no other unit's start-up sees it unmade.
FieldTable<CTexLayer> TexLayerFields() {
  // The labels are the layer editor's (a row without one shows none).
  static const SField<TL> kTexLayerFields[] = {
      {.key = "LayerRes", .member = &TL::m_LayerRes, .def = int32_t(1), .label = "Set res:"},
      {.key = "MinRes", .member = &TL::m_MinRes, .def = int32_t(0), .when = MinResSet, .label = "Min. res:"},
      {.key = "MaxRes", .member = &TL::m_MaxRes, .def = int32_t(0), .when = MaxResSet, .label = "Max. res:"},
      {.key = "UseTexRes", .member = &TL::m_UseTexRes, .def = false, .flags = kFieldIfNotDefault,
       .label = "Relative to TX/HF"},
      {.key = "Texture.FileName", .member = &TL::m_TexFileName, .def = "", .label = "File name:"},
      {.key = "Texture.Weight", .member = &TL::m_TexWeight, .def = 1.0f, .label = "Weighting:"},
      {.key = "Texture.BlendMode", .member = &TL::m_BlendMode, .def = int32_t(TEXBLEND_ADD), .words = kBlendWords,
       .label = "Blending:"},
      {.key = "BumpMap.FileName", .member = &TL::m_BumpFileName, .def = "", .label = "File name:"},
      {.key = "BumpMap.Weight", .member = &TL::m_BumpWeight, .def = 1.0f, .label = "Weighting:"},
      {.key = "ColMod.Enabled", .member = &TL::m_ColModEnabled, .def = false, .label = "Enable colour balancing"},
      {"ColMod.r", &TL::m_ColModR, 1.0f},
      {"ColMod.g", &TL::m_ColModG, 1.0f},
      {"ColMod.b", &TL::m_ColModB, 1.0f},
      // The material file has no intensity for a layer.
      {"ColMod.I", &TL::m_ColModI, 1.0f, kFieldNotInFile},
      // Set on reading from whether the image names are given.
      {"TexEnabled", &TL::m_TexEnabled, false, kFieldNotInFile},
      {"BumpEnabled", &TL::m_BumpEnabled, false, kFieldNotInFile},
  };
  return kTexLayerFields;
}

bool CTexLayer::CopyTo(CTexLayer* t) const {
  if (!t) {
    ReportError("CTexLayer::CopyTo error:\r\n - invalid layer handle");
    return false;
  }
  if (t == this) return true;
  // What is copied follows from the table, so a new setting needs a row there. Images, loaded
  // flags and m_Parent have none: the target keeps its own, and images it has already loaded stay
  // until FreeImages.
  CopyFields(TexLayerFields(), *this, *t);
  return true;
}

bool CTexLayer::LoadTextures() { return LoadImage(false); }
bool CTexLayer::LoadBumpMaps() { return LoadImage(true); }

// One procedure for both images; the texts differ per image.
bool CTexLayer::LoadImage(bool bump) {
  std::atomic<bool>& enabled = bump ? m_BumpEnabled : m_TexEnabled;
  std::atomic<bool>& loaded = bump ? m_BumpLoaded : m_TexLoaded;
  if (!enabled.load() || loaded.load(std::memory_order_acquire)) return true;

  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  // Another thread may have finished while this one waited for the lock. Without this second test,
  // a load that had just failed would be tried and reported again.
  if (!enabled.load() || loaded.load(std::memory_order_acquire)) return true;
  std::unique_ptr<CMapWrap>& image = bump ? m_Bump : m_Texture;
  if (image && image->IsInit()) {
    loaded.store(true, std::memory_order_release);
    return true;
  }
  const std::string& name = bump ? m_BumpFileName : m_TexFileName;
  // An empty name switches the image off without a report; only this first call returns false.
  if (name.empty()) {
    enabled.store(false);
    return false;
  }
  // The enabled flag stays set here, so a call made after the parent is assigned tries again.
  if (!m_Parent) {
    ReportError(bump ? "CTexLayer::LoadBumpMaps error:\r\n - invalid handle to parent material"
                     : "CTexLayer::LoadTextures error:\r\n - invalid handle to parent material");
    return false;
  }
  const std::string path = CMaterial::ImagePath(name);
  if (bump && !FileExists(path)) {
    enabled.store(false);
    ReportError("CTexLayer::LoadBumpMaps warning:\r\n - bump-map file does not exist");
    return false;
  }
  // Loaded into a map of its own and published whole, so that no reader
  // ever sees a half-loaded image.
  auto fresh = std::make_unique<CMapWrap>();
  MapFileLoader loader = GetMaterialImageLoader();
  const int mapType = bump ? 30 : 3;
  if (!loader || !loader(path, fresh.get(), mapType, 1.0f, true, false)) {
    enabled.store(false);
    ReportError(bump ? "CTexLayer::LoadBumpMaps warning:\r\n - bump-map file not found"
                     : "CTexLayer::LoadTextures warning:\r\n - texture file not found");
    return false;
  }
  image = std::move(fresh);
  // The flag must follow the move: a reader that sees it set then also sees the finished image,
  // where the reverse order could show it a null pointer.
  loaded.store(true, std::memory_order_release);
  return true;
}

void CTexLayer::FreeImages() {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  // The lock holds off loaders but not readers, since Texture() and Bump() take none, so no thread
  // may still be using a pointer from them. The enabled flags are left alone: an image that failed
  // before is not tried again.
  m_TexLoaded.store(false, std::memory_order_release);
  m_BumpLoaded.store(false, std::memory_order_release);
  m_Texture.reset();
  m_Bump.reset();
}

}  // namespace vorn
