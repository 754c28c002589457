#pragma once
// Tessaly against the real host: a headless application with a project
// (for the calculation progress), the extension manager with Quenta.qev
// and Tessaly.qev loaded through the real loader, and an in-process format
// provider that answers for the "png" formats of map types 1, 3 and 4 and
// the heightfield's default format (Strata's, when it is loaded, are used
// instead). Maps are host variables of type 60 passed by handle.
//
//   TEST_F(TessalyTest, X) {
//     CVar* rgb = NewMap(4, 4, MAPTYPE_RGB);
//     EXPECT_TRUE(Call("Tessaly.MakeTransparency", {H(rgb), Colour(0, 0, 0), U(0)}));
//     EXPECT_TRUE(Result());
//   }
//
// Direct calls (CallDirect) run the plug-in's code linked into the test,
// bound in-process with a lookup that may replace host entries (Replace).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/Var.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "plugins/api/QevApi.h"
#include "project/MapGroup.h"
#include "project/resources/ResourceLibrary.h"
#include "support/core/ReportCapture.h"
#include "support/extensions/InProcessPlugin.h"
#include "support/extensions/LoaderHost.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn::test {

// One argument: its type id and its value's bytes.
struct SArg {
  VarTypeID type;
  std::vector<uint8_t> bytes;
};
template <class T>
SArg MakeArg(VarTypeID type, const T& value) {
  SArg a{type, std::vector<uint8_t>(sizeof(T))};
  std::memcpy(a.bytes.data(), &value, sizeof(T));
  return a;
}
inline SArg H(CVar* map) { return MakeArg(VarID_hvar, map); }
inline SArg I(int32_t v) { return MakeArg(VarID_int, v); }
inline SArg U(uint32_t v) { return MakeArg(VarID_uint, v); }
inline SArg F(float v) { return MakeArg(VarID_float, v); }
inline SArg B(uint8_t v) { return MakeArg(VarID_byte, v); }
inline SArg MapID(int32_t v) { return MakeArg(VarID_mapid, v); }
inline SArg Colour(uint8_t r, uint8_t g, uint8_t b) { return MakeArg(VarID_colour, ColourRGB{r, g, b}); }

// A message box the program was asked to show.
struct SShownBox {
  std::string text, caption;
};

class TessalyTest : public ::testing::Test {
 public:
  static std::vector<SShownBox>& Boxes();

  void SetUp() override;
  void TearDown() override;

  // A flat map of the type, filled by fill(x, y, pixel) when given.
  using Fill = std::function<void(int x, int y, uint8_t* pixel)>;
  CVar* NewMap(int w, int h, int type, bool wrap = false, const Fill& fill = nullptr);
  // A mosaic of the type with tiles of that side, filled the same way.
  CVar* NewMosaic(int w, int h, int type, int tile, const Fill& fill = nullptr);
  // An unnamed map variable without pixels.
  CVar* NewEmpty();
  static CMapWrap& M(CVar* var) { return *var->As<CMapWrap>(); }
  // Every pixel's bytes, rows from y = 0.
  static std::vector<uint8_t> Pixels(CVar* var);
  static std::vector<uint8_t> Pixel(CVar* var, int x, int y);

  // Calls the registered function of the loaded plug-in into result.
  bool Call(const char* fullName, std::initializer_list<SArg> args);
  // Calls the plug-in's code linked into the test, bound in-process, with
  // the argument list of the registered function of that name.
  bool CallDirect(::QevFuncProc proc, const char* fullName, std::initializer_list<SArg> args);
  // Each call fails with exactly its message.
  template <class Rows>
  void ExpectRefused(const Rows& rows) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.fn);
      rep.Clear();
      EXPECT_FALSE(Call(row.fn, row.args));
      EXPECT_FALSE(Result());
      EXPECT_EQ(rep.Errors(), Msgs({row.error}));
    }
  }
  // The bool result.
  bool Result() const;

  // Host entries the in-process binding sees in place of the real ones;
  // takes effect at the next BindDirect.
  static void Replace(const char* name, QevProc proc);
  void BindDirect();

  std::string TempDir() const;
  std::string AllErrors() const { return rep.AllErrors(); }
  bool HasError(const std::string& text) const;
  bool HasLog(const std::string& text) const;

  CLoaderHost host;
  std::unique_ptr<CResourceLibrary> resources;
  CMapGroup* project = nullptr;
  CTestFormatProvider formats{"TessalyTestFormats"};
  CInProcessPlugin direct{"TessalyDirect"};
  CReportCapture rep;
  CVar result;

 private:
  bool Invoke(const char* fullName, std::initializer_list<SArg> args, const std::function<bool(CVar*)>& run);
  std::deque<CVar> m_maps;
  int m_mosaics = 0;
};

}  // namespace vorn::test
