#include "project/resources/TexLayer.h"

#include "core/FileUtils.h"
#include "core/Report.h"
#include "maps/MapWrap.h"
#include "project/resources/Material.h"

namespace vorn {

CTexLayer::CTexLayer() = default;
CTexLayer::~CTexLayer() = default;

bool CTexLayer::CopyTo(CTexLayer* t) const {
  if (!t) {
    ReportError("CTexLayer::CopyTo error:\r\n - invalid layer handle");
    return false;
  }
  if (t == this) return true;
  t->m_TexEnabled.store(m_TexEnabled.load());
  t->m_TexFileName = m_TexFileName;
  t->m_BumpEnabled.store(m_BumpEnabled.load());
  t->m_BumpFileName = m_BumpFileName;
  t->m_LayerRes = m_LayerRes;
  t->m_MinRes = m_MinRes;
  t->m_MaxRes = m_MaxRes;
  t->m_UseTexRes = m_UseTexRes;
  t->m_TexWeight = m_TexWeight;
  t->m_BumpWeight = m_BumpWeight;
  t->m_BlendMode = m_BlendMode;
  t->m_ColModR = m_ColModR;
  t->m_ColModG = m_ColModG;
  t->m_ColModB = m_ColModB;
  t->m_ColModI = m_ColModI;
  t->m_ColModEnabled = m_ColModEnabled;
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
  if (!enabled.load() || loaded.load(std::memory_order_acquire)) return true;
  std::unique_ptr<CMapWrap>& image = bump ? m_Bump : m_Texture;
  if (image && image->IsInit()) {
    loaded.store(true, std::memory_order_release);
    return true;
  }
  const std::string& name = bump ? m_BumpFileName : m_TexFileName;
  if (name.empty()) {
    enabled.store(false);
    return false;
  }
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
  loaded.store(true, std::memory_order_release);
  return true;
}

void CTexLayer::FreeImages() {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  m_TexLoaded.store(false, std::memory_order_release);
  m_BumpLoaded.store(false, std::memory_order_release);
  m_Texture.reset();
  m_Bump.reset();
}

}  // namespace vorn
