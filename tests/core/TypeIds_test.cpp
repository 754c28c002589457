/*
 * Pins the numeric ids of the variable types and checks that the running factory agrees with the
 * list they come from. The static_asserts stop the build when an id moves, before any test runs.
 * The two tests then expand the list macros into tables and send each row through the VARFAC
 * lookups, from name to id, id to name and id to size. Reports are captured, so that a lookup that
 * gives the right answer but also complains still fails.
 */
#include "core/TypeIds.h"

#include <gtest/gtest.h>

#include "core/VarFactory.h"
#include "plugins/api/QevApi.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// The ids as files, scripts and built plug-ins hold them: the list in the
// plug-in header may grow, never renumber.
static_assert(VarID_void == 1);
static_assert(VarID_variant == 2);
static_assert(VarID_bool == 3);
static_assert(VarID_char == 4);
static_assert(VarID_byte == 5);
// The signed and unsigned partners of the small integers have ids above 100, so neighbours in this
// list are not neighbours in number.
static_assert(VarID_sbyte == 104);
static_assert(VarID_short == 6);
static_assert(VarID_ushort == 105);
static_assert(VarID_int == 7);
static_assert(VarID_uint == 106);
static_assert(VarID_int64 == 8);
static_assert(VarID_float == 9);
static_assert(VarID_double == 10);
static_assert(VarID_string == 11);
static_assert(VarID_rect32 == 12);
static_assert(VarID_colour == 13);
static_assert(VarID_vector3c == 101);
static_assert(VarID_vector3i == 102);
static_assert(VarID_vector3f == 14);
static_assert(VarID_vector3d == 103);
static_assert(VarID_buffer == 15);
static_assert(VarID_voidptr == 20);
static_assert(VarID_typeptr == 21);
static_assert(VarID_VarTypePtr == 22);
static_assert(VarID_VarTypeID == 23);
static_assert(VarID_FARPROC == 24);
static_assert(VarID_hvar == 25);
// The numbers 27 to 30 belong to no type here; VarFactory_test.cpp uses 27 as an id that must be
// refused.
static_assert(VarID_varref == 26);
static_assert(VarID_varlist == 31);
static_assert(VarID_QuillProgram == 40);
static_assert(VarID_QuillBlock == 41);
static_assert(VarID_QuillFunc == 42);
static_assert(VarID_QuillToken == 44);
static_assert(VarID_MapGroup == 50);
static_assert(VarID_map == 60);
static_assert(VarID_mapid == 61);
static_assert(VarID_FileConfig == 100);
static_assert(VarID_WizardPane_Open == 201);
static_assert(VarID_WizardPane_Import == 202);
static_assert(VarID_WizardPane_ImportImageHF == 203);
static_assert(VarID_WizardPane_ImportDM == 204);
static_assert(VarID_WizardPane_Algorithms == 205);
static_assert(VarID_WizardPane_Design == 206);
static_assert(VarID_WizardPane_Design2 == 207);
static_assert(VarID_WizardPane_Fractal == 208);
static_assert(VarID_WizardPane_Perlin == 209);
static_assert(VarID_WizardPane_WaterFlood == 210);
static_assert(VarID_WizardPane_WaterTable == 211);
static_assert(VarID_WizardPane_LightMap == 212);
// This id and the next have four digits and lie outside the 201 to 221 run of the other panes, so
// a loop over that run misses them.
static_assert(VarID_WizardPane_LightMap2 == 2121);
static_assert(VarID_WizardPane_LM_Water == 2122);
static_assert(VarID_WizardPane_Texture == 213);
static_assert(VarID_WizardPane_TX_Alpha == 214);
static_assert(VarID_WizardPane_TX_Alpha2 == 215);
static_assert(VarID_WizardPane_Export == 216);
static_assert(VarID_WizardPane_Mosaic == 217);
static_assert(VarID_WizardPane_Automation == 218);
static_assert(VarID_WizardPane_AM == 219);
static_assert(VarID_WizardPane_Normals == 220);
static_assert(VarID_WizardPane_HF == 221);
static_assert(VarID_filesel == 300);
static_assert(VarID_dirsel == 301);
static_assert(VarID_combosel == 302);
static_assert(VarID_font == 305);
static_assert(VarID_WaterBody == 310);
static_assert(VarID_SchemeDM == 320);
static_assert(VarID_SchemeHF == 321);
static_assert(VarID_ContourLine == 322);
static_assert(VarID_BatchDef == 330);
static_assert(VarID_Climate == 340);
static_assert(VarID_LandType == 341);
static_assert(VarID_Material == 342);
static_assert(VarID_VegType == 343);
static_assert(VarID_MaskGen == 344);
static_assert(VarID_ComUI_Ctrl == 400);
static_assert(VarID_ComUI_Dialog == 401);
static_assert(VarID_ComUI_Edit == 402);
static_assert(VarID_ComUI_Combo == 403);
static_assert(VarID_ComUI_Button == 404);
static_assert(VarID_ComUI_Static == 405);
static_assert(VarID_ComUI_Check == 406);
static_assert(VarID_ExtDLL == 500);
static_assert(VarID_QevFunc == 510);
static_assert(VarID_ExtMenuOption == 520);
static_assert(VarID_progbox == 600);

// The plug-in names of the ids built plug-ins already use.
static_assert(QEV_TYPE_BOOL == 3 && QEV_TYPE_INT == 7 && QEV_TYPE_INT64 == 8 && QEV_TYPE_FLOAT == 9);
static_assert(QEV_TYPE_DOUBLE == 10 && QEV_TYPE_STRING == 11 && QEV_TYPE_COLOUR == 13 && QEV_TYPE_BUFFER == 15);
// QEV_TYPE_FORMAT shares the number 100 with VarID_FileConfig: the plug-in names need not match
// the program's own.
static_assert(QEV_TYPE_HVAR == 25 && QEV_TYPE_VARLIST == 31 && QEV_TYPE_MAP == 60 && QEV_TYPE_FORMAT == 100);
static_assert(QEV_TYPE_FILESEL == 300 && QEV_TYPE_DIRSEL == 301 && QEV_TYPE_COMBOSEL == 302);
static_assert(QEV_TYPE_EXTDLL == 500 && QEV_TYPE_FUNC == 510 && QEV_TYPE_PROGBOX == 600);

// Each row of the list is the program's type: found by its name, named by
// its id, sized as the list says.
TEST(TypeIds, EveryListedTypeIsTheProgramsType) {
  // The X macro turns each entry of VORN_VAR_TYPES into one row and drops its first two arguments,
  // so a type added to the list is tested without a change here.
  const struct {
    VarTypeID id;
    const char* name;
    int size;
  } rows[] = {
#define X(sfx, NAME, id, name, size) {id, name, size},
      VORN_VAR_TYPES(X)
#undef X
  };
  CReportCapture rep;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(VARFAC_VarTypeInt(r.name), r.id);
    EXPECT_EQ(VARFAC_TypeName(r.id), r.name);
    // A size of 0 or less in the list is not checked. Asking the factory for the size of a string,
    // for one, gives -1 and reports an error, which would trip the check after the loop.
    if (r.size > 0) {
      EXPECT_EQ(VARFAC_GetDataSize(r.id), r.size);
    }
  }
  EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
}

TEST(TypeIds, EveryAliasNamesItsType) {
  const struct {
    VarTypeID id;
    const char* alias;
  } aliases[] = {
#define X(NAME, alias) {QEV_TYPE_##NAME, alias},
      QEV_VAR_TYPE_ALIASES(X)
#undef X
  };
  // The count is fixed by hand, so that adding or dropping an alias in the plug-in header has to
  // be confirmed here.
  EXPECT_EQ(std::size(aliases), 11u);
  // With false the lookup stays silent on an unknown name and gives 0, which then differs from the
  // expected id.
  for (const auto& a : aliases) EXPECT_EQ(VARFAC_VarTypeInt(a.alias, false), a.id) << a.alias;
}

}  // namespace
}  // namespace vorn
