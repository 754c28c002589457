/*
 * Turns height formulas into maps inside a running project and reads them back as plain vectors.
 * SetUp brings up the project before asking for its group, and the tile formats before a test can
 * build a mosaic. Flat maps and heightfield mosaics are filled through the same Fill and read by
 * the same Pixels, so twins made from one formula can be compared element by element.
 * CReportSequence is independent of the fixture and takes over the global report sink for as long
 * as it lives.
 */
#pragma once
// Fixture of the heightfield calculation tests: a headless host with its
// project (the calculations' project and context), a tile format for
// mosaics, heightfields made from a formula, flat or tiled, and one report
// sink that keeps log lines and errors in the order they came.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Report.h"
#include "core/Utils.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"
#include "support/project/ProjectHost.h"

namespace vorn {

using HeightFn = std::function<float(int x, int y)>;

// Log lines ("L: ...") and errors ("E: ...") in one sequence.
class CReportSequence : public CReportSink {
 public:
  // The previous sink comes back in the destructor, so nested sinks must end in reverse order of
  // their creation.
  CReportSequence() : m_prev(GetReportSink()) { SetReportSink(this); }
  ~CReportSequence() override { SetReportSink(m_prev); }
  void WriteLogStr(const char* t) override { m_all.push_back(std::string("L: ") + t); }
  void ReportError(const char* t) override { m_all.push_back(std::string("E: ") + t); }
  void Notify(const char* t, unsigned) override { m_all.push_back(std::string("N: ") + t); }
  int Query(const char*, unsigned, int def) override { return def; }
  void WriteFileToLog(const char*) override {}
  const std::vector<std::string>& All() const { return m_all; }
  // Drops the "E: " prefix, whereas IndexOf compares whole entries and needs it.
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const std::string& s : m_all)
      if (s.rfind("E: ", 0) == 0) out.push_back(s.substr(3));
    return out;
  }
  // Index of the first entry equal to text, -1 when none.
  int IndexOf(const std::string& text) const {
    for (size_t i = 0; i < m_all.size(); ++i)
      if (m_all[i] == text) return int(i);
    return -1;
  }

 private:
  CReportSink* m_prev;
  std::vector<std::string> m_all;
};

class HFTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.InitProjectObject());
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(formats.Install());
    InstallMosaicTileAccess(formats);
    // A fixed seed gives each test the same random sequence, whichever tests ran before.
    SeedRand(1);
  }
  void TearDown() override { group->SetThrottle(0, 1); }

  static void Fill(CMapWrap& m, const HeightFn& f) {
    for (int y = 0; y < m.GetHeight(); ++y)
      for (int x = 0; x < m.GetWidth(); ++x) {
        // An empty function is allowed and gives a map of zeros.
        const float v = f ? f(x, y) : 0.0f;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(m.SetPixel(x, y, &v));
      }
  }
  static void Flat(CMapWrap& m, int w, int h, const HeightFn& f, bool wrap = false, float scale = 1.0f) {
    ASSERT_TRUE(m.InitMap(w, h, MAPTYPE_HF, scale, wrap));
    Fill(m, f);
  }
  // A mosaic of tile x tile pixels in the test's folder.
  void Mosaic(CMapWrap& m, int w, int h, int tile, const HeightFn& f, bool wrap = false, float scale = 1.0f,
              int type = MAPTYPE_HF) {
    // The counter gives each mosaic of a test its own folder and master file: m1/m1.mmf, then
    // m2/m2.mmf.
    const std::string name = "m" + std::to_string(++m_mosaics);
    const std::string master = host.Root() + "/" + name + "/" + name + ".mmf";
    ASSERT_TRUE(m.InitMosaic(w, h, tile, type, name.c_str(), master.c_str(), Format(type), scale, wrap, false));
    // Fill writes floats, so a mosaic of another type is left for the test to fill.
    if (type == MAPTYPE_HF) Fill(m, f);
  }
  CVar* Format(int type) {
    // Looks for a format first, so a second mosaic of the same type reuses the one already added.
    CVar* v = GetFormatByExt(nullptr, type, "tfm");
    return v ? v : formats.AddFormat(nullptr, type, "tfm");
  }
  static void Bytes(CMapWrap& m, int w, int h, float scale, const std::function<uint8_t(int, int)>& f,
                    bool wrap = false) {
    ASSERT_TRUE(m.InitMap(w, h, MAPTYPE_BYTE, scale, wrap));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Unlike in Fill, f must hold a function: calling an empty std::function throws.
        const uint8_t v = f(x, y);
        ASSERT_TRUE(m.SetPixel(x, y, &v));
      }
  }
  static float At(CMapWrap& m, int x, int y) {
    float v = -12345.0f;
    EXPECT_TRUE(m.GetPixel(x, y, &v)) << x << "," << y;
    return v;
  }
  static uint8_t ByteAt(CMapWrap& m, int x, int y) {
    uint8_t v = 0;
    EXPECT_TRUE(m.GetPixel(x, y, &v)) << x << "," << y;
    return v;
  }
  static std::vector<float> Pixels(CMapWrap& m) {
    std::vector<float> out;
    // Row by row, so pixel (x, y) is element y * width + x for flat maps and mosaics alike.
    for (int y = 0; y < m.GetHeight(); ++y)
      for (int x = 0; x < m.GetWidth(); ++x) out.push_back(At(m, x, y));
    return out;
  }
  static bool Modified(CMapWrap& m) { return m.GetMapFlag(MAPFLAG_IsModified); }

  CProjectHost host;
  CTestFormatProvider formats;
  CMapGroup* group = nullptr;

 private:
  int m_mosaics = 0;
};

}  // namespace vorn
