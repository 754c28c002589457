/*
 * Connects the format provider to the pixel buffers of mosaic tiles and builds a fixture around
 * it. Both callbacks find the buffer through the tile's mosaic and its x and y, and fail when
 * there is none.
 */
#include "support/maps/MosaicTestUtil.h"

#include <cstring>

#include "core/FileUtils.h"
#include "maps/MosaicMap.h"

namespace vorn {

void InstallMosaicTileAccess(CTestFormatProvider& provider) {
  provider.SetTileAccess(
      [](CVar*, MosaicTile* tile, int& width, int& height, int& pixelSize, std::vector<uint8_t>& pixels) {
        CSubMap* buffer = nullptr;
        if (!tile || !tile->mosaic || !tile->mosaic->GetTileHandleXY(tile->x, tile->y, &buffer)) return false;
        width = buffer->GetWidth();
        height = buffer->GetHeight();
        pixelSize = buffer->GetPixelSize();
        const auto* p = static_cast<const uint8_t*>(buffer->GetDataPtr());
        // Copies the buffer as one block: a tile of 4 by 4 pixels with 2 bytes each gives 32
        // bytes.
        pixels.assign(p, p + size_t(width) * size_t(height) * size_t(pixelSize));
        return true;
      },
      [](CVar*, MosaicTile* tile, int width, int height, int pixelSize, const std::vector<uint8_t>& pixels) {
        CSubMap* buffer = nullptr;
        if (!tile || !tile->mosaic || !tile->mosaic->GetTileHandleXY(tile->x, tile->y, &buffer)) return false;
        // The copy below trusts the size of pixels, so the shape of the file must equal that of
        // the buffer.
        if (buffer->GetWidth() != width || buffer->GetHeight() != height || buffer->GetPixelSize() != pixelSize)
          return false;
        std::memcpy(buffer->GetDataPtr(), pixels.data(), pixels.size());
        return true;
      });
}

CMosaicFixture::CMosaicFixture()
    : m_app(std::make_unique<CHeadlessHost>()), m_provider(std::make_unique<CTestFormatProvider>()) {
  // Needs the host made above, as Install fails without a settings tree.
  m_provider->Install();
  InstallMosaicTileAccess(*m_provider);
}

CMosaicFixture::~CMosaicFixture() {
  // The provider goes first, so its driver is unregistered while the host still lives.
  m_provider.reset();
  m_app.reset();
}

CVar* CMosaicFixture::Format(int mapType, const char* ext) {
  // Looked up first because AddFormat returns null for a format that already exists.
  CVar* v = GetFormatByExt(nullptr, mapType, ext);
  if (v) return v;
  return m_provider->AddFormat(nullptr, mapType, ext);
}

std::string CMosaicFixture::Dir(const std::string& name) const {
  const std::string dir = m_app->Root() + "/" + name;
  CreateDir(dir);
  return dir;
}

}  // namespace vorn
