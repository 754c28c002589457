#pragma once
// GDAL's DEM processing as a benchmark peer: a float DEM copied into a MEM
// dataset, each product made into another MEM dataset and thrown away.
#include <gdal.h>
#include <gdal_utils.h>

#include <vector>

namespace vorn::bench {

class CGdalDem {
 public:
  // side x side altitudes, row by row, pixel spacing `scale`.
  CGdalDem(const float* altitudes, int side, double scale) {
    static const bool registered = (GDALAllRegister(), true);
    (void)registered;
    GDALDriverH mem = GDALGetDriverByName("MEM");
    m_dem = mem ? GDALCreate(mem, "", side, side, 1, GDT_Float32, nullptr) : nullptr;
    if (!m_dem) return;
    double gt[6] = {0, scale, 0, 0, 0, -scale};
    GDALSetGeoTransform(m_dem, gt);
    if (GDALRasterIO(GDALGetRasterBand(m_dem, 1), GF_Write, 0, 0, side, side, const_cast<float*>(altitudes), side, side,
                     GDT_Float32, 0, 0) != CE_None) {
      GDALClose(m_dem);
      m_dem = nullptr;
    }
  }
  ~CGdalDem() {
    if (m_dem) GDALClose(m_dem);
  }
  CGdalDem(const CGdalDem&) = delete;
  CGdalDem& operator=(const CGdalDem&) = delete;

  bool Ready() const { return m_dem != nullptr; }
  // One DEM product ("slope", "hillshade" ...) with gdaldem's options.
  bool Run(const char* processing, std::vector<const char*> args) {
    if (!m_dem) return false;
    args.insert(args.begin(), {"-of", "MEM"});
    args.push_back(nullptr);
    GDALDEMProcessingOptions* o = GDALDEMProcessingOptionsNew(const_cast<char**>(args.data()), nullptr);
    int usageError = 0;
    GDALDatasetH out = o ? GDALDEMProcessing("", m_dem, processing, nullptr, o, &usageError) : nullptr;
    GDALDEMProcessingOptionsFree(o);
    if (!out) return false;
    GDALClose(out);
    return !usageError;
  }

 private:
  GDALDatasetH m_dem = nullptr;
};

}  // namespace vorn::bench
