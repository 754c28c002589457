#pragma once
// Mosaic test helpers: tile pixels for the in-process format provider (tile
// saves write the tile's pixels, tile loads put them back), and a fixture
// with a headless host, the provider and one tile format per map type.
#include <memory>
#include <string>

#include "support/core/HeadlessHost.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn {

class CMapWrap;

// Tile saves write the tile buffer, tile loads fill it back.
void InstallMosaicTileAccess(CTestFormatProvider& provider);

class CMosaicFixture {
 public:
  CMosaicFixture();
  ~CMosaicFixture();
  CHeadlessHost& Host() { return *m_app; }
  CTestFormatProvider& Provider() { return *m_provider; }
  // The generic "tfm" tile format of a map type (registered on first use).
  CVar* Format(int mapType, const char* ext = "tfm");
  // A folder of its own below the test's private HOME.
  std::string Dir(const std::string& name) const;

 private:
  std::unique_ptr<CHeadlessHost> m_app;
  std::unique_ptr<CTestFormatProvider> m_provider;
};

}  // namespace vorn
