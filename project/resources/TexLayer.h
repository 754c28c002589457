#pragma once
// CTexLayer: one texture layer of a material: an RGB image with its own
// scale and weight, blended by addition or modulation, with an optional bump
// (normal) image. Images load on first use from any thread, each at most
// once, under the layer's lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/FieldTable.h"

namespace vorn {

class CMapWrap;
class CMaterial;

enum : int32_t { TEXBLEND_ADD = 0, TEXBLEND_MOD = 1 };

class CTexLayer {
 public:
  CTexLayer();
  ~CTexLayer();
  CTexLayer(const CTexLayer&) = delete;
  CTexLayer& operator=(const CTexLayer&) = delete;

  // Every setting; neither the images nor the loaded flags.
  bool CopyTo(CTexLayer* target) const;
  // Load the texture (RGB) / bump image (type 30) once; true when there is
  // nothing to do. A failure disables the image for good (reported once).
  bool LoadTextures();
  bool LoadBumpMaps();
  // Frees both images and clears their loaded flags.
  void FreeImages();

  bool IsTextureLoaded() const { return m_TexLoaded.load(std::memory_order_acquire); }
  bool IsBumpLoaded() const { return m_BumpLoaded.load(std::memory_order_acquire); }
  // The images; valid to read once their loaded flag is set.
  CMapWrap* Texture() const { return m_Texture.get(); }
  CMapWrap* Bump() const { return m_Bump.get(); }

  CMaterial* m_Parent = nullptr;  // not owned
  // Enabled flags may be cleared by one sampling thread while another reads.
  std::atomic<bool> m_TexEnabled{false};
  std::string m_TexFileName;
  std::atomic<bool> m_BumpEnabled{false};
  std::string m_BumpFileName;
  int32_t m_LayerRes = 1;
  int32_t m_MinRes = 0;  // 0: none
  int32_t m_MaxRes = 0;  // below 1: no upper limit
  bool m_UseTexRes = false;
  float m_TexWeight = 1.0f;
  float m_BumpWeight = 1.0f;
  int32_t m_BlendMode = TEXBLEND_ADD;
  float m_ColModR = 1.0f, m_ColModG = 1.0f, m_ColModB = 1.0f, m_ColModI = 1.0f;
  bool m_ColModEnabled = false;

 private:
  bool LoadImage(bool bump);

  std::unique_ptr<CMapWrap> m_Texture;
  std::unique_ptr<CMapWrap> m_Bump;
  // Set (release) only once the image is complete; read (acquire) before
  // the image is touched.
  std::atomic<bool> m_TexLoaded{false};
  std::atomic<bool> m_BumpLoaded{false};
  // Guards the one-time loading of this layer's images. A leaf lock.
  std::recursive_mutex m_Lock;
};

// A layer's fields in the order of a material file's layer list.
FieldTable<CTexLayer> TexLayerFields();

}  // namespace vorn
