// Values of type 61 ("mapid") as text: the map-type names the maps layer
// supplies to the variable factory.
#include <gtest/gtest.h>

#include <string>

#include "core/Var.h"
#include "core/VarFactory.h"
#include "maps/MapWrap.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

struct SMapIdCase {
  const char* text;
  const char* plain;
};

// Map types by number or name.
const SMapIdCase kMapIdCases[] = {
    {"20", "HF"},
    {"ws", "HF"},
    {"AuxWM", "AuxWM"},
    {"Heightfield", ""},
};

TEST(MapIdText, ParsingAndFormatting) {
  ASSERT_TRUE(RegisterMapVarTypes());
  for (const SMapIdCase& c : kMapIdCases) {
    SCOPED_TRACE(std::string("mapid <- '") + c.text + "'");
    CReportCapture rep;
    CVar v;
    ASSERT_TRUE(v.Create(VarID_mapid, "v"));
    EXPECT_TRUE(VARFAC_StrToData(&v, c.text));
    EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
    std::string plain;
    EXPECT_TRUE(VARFAC_FormatDataStr(&v, plain, false));
    EXPECT_EQ(plain, c.plain);
  }
}

// Reading the plain text back gives the same value.
TEST(MapIdText, PlainTextReadsBack) {
  ASSERT_TRUE(RegisterMapVarTypes());
  CReportCapture rep;
  CVar a, b;
  ASSERT_TRUE(a.Create(VarID_mapid, "x"));
  ASSERT_TRUE(b.Create(VarID_mapid, "x"));
  ASSERT_TRUE(VARFAC_StrToData(&a, "WM"));
  std::string text;
  ASSERT_TRUE(VARFAC_FormatDataStr(&a, text, false));
  ASSERT_TRUE(VARFAC_StrToData(&b, text.c_str()));
  EXPECT_TRUE(a.IsSameAs(&b)) << text;
  EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
}

}  // namespace
}  // namespace vorn
