// The script-callable form of the attributes-map codes. Their checks and
// messages differ from the wrapper frame's (none clears the result first),
// so every row is of its own form.
#include <cstring>

#include "calc/derived/AttributeCodes.h"
#include "calc/derived/AttributeMap.h"
#include "core/BufferWrap.h"
#include "core/Report.h"
#include "core/Utils.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapWrap.h"
#include "maps/WrapperTable.h"
#include "project/resources/Climate.h"
#include "project/resources/ResourceLibrary.h"

namespace vorn {

namespace {

// The result is constantly false, so a check can report and return in one statement.
bool Fail(const char* wrapper, const char* why) {
  ReportErrorF("%s error:\r\n - %s", wrapper, why);
  return false;
}

// The target of an hvar item; false when the item is missing or not an hvar.
bool HvarTarget(const CVar* item, CVar** target) {
  if (!item || !item->IsType(VarID_hvar) || !item->GetDataPtr()) return false;
  // The item's data is itself a pointer to another variable, so the pointer is copied out, not
  // what it points at. A null target still returns true, which lets callers tell an empty handle
  // from a missing argument.
  std::memcpy(target, item->GetDataPtr(), sizeof(CVar*));
  return true;
}

// The result and list checks of the four lookups; the list on success.
CVarList* LookupArgs(const char* wrapper, CVar* hRval, CVar* hArgs, VarTypeID rvalType) {
  // The comma reports through Fail, drops its false and yields the null pointer that the callers
  // test for.
  if (!hRval) return Fail(wrapper, "invalid rval handle"), nullptr;
  if (!hRval->IsType(rvalType)) return Fail(wrapper, "incorrect rval type"), nullptr;
  if (!hArgs) return Fail(wrapper, "invalid arg list handle"), nullptr;
  CVarList* list = hArgs->As<CVarList>();
  if (!list) Fail(wrapper, "cannot retrieve arg list data");
  return list;
}

// Reads the first argument. An item that is not a ushort is refused, not converted. The list must
// not be null, so callers test it first.
bool InputCode(const char* wrapper, CVarList* list, uint16_t* code) {
  const CVar* item = list->At(0);
  if (!item || !item->IsType(VarID_ushort) || !item->GetValue(code)) return Fail(wrapper, "cannot retrieve input code");
  return true;
}

bool qevfunc_calc_AM_GetPixel2(CVar* hRval, CVar* hArgs) {
  const char* fn = "qevfunc_calc_AM_GetPixel2";
  if (!hRval) return Fail(fn, "invalid rval handle");
  CVarList* list = hArgs ? hArgs->As<CVarList>() : nullptr;
  if (!list) return Fail(fn, "cannot get arguments");
  // The ints and the handles are interleaved in the argument list, so each group is gathered
  // through a table of positions: ints[3], the climate ID, comes from position 4. Messages count
  // from 1, so a bad climate ID is reported as arg 5.
  int32_t ints[4] = {};  // i, j, AM_in_HF, ClimateID
  const int intPos[4] = {0, 1, 2, 4};
  for (int n = 0; n < 4; ++n) {
    const CVar* item = list->At(intPos[n]);
    if (!item || !item->IsType(VarID_int) || !item->GetValue(&ints[n]))
      return ReportErrorF("%s error:\r\n - cannot get arg %d", fn, intPos[n] + 1), false;
  }
  // The same scheme for the handles: targets[0] is the climate from position 3, and targets[1] to
  // targets[3] are the maps from positions 5 to 7.
  CVar* targets[4] = {};  // pClimate, pHF, pWM, pWS
  const int hvPos[4] = {3, 5, 6, 7};
  for (int n = 0; n < 4; ++n)
    if (!HvarTarget(list->At(hvPos[n]), &targets[n]))
      return ReportErrorF("%s error:\r\n - cannot get arg %d", fn, hvPos[n] + 1), false;
  CClimate* climate = nullptr;
  // A null target passes here and leaves the climate null; only a target that holds some other
  // kind of data is an error at this point.
  if (targets[0] && !(climate = targets[0]->As<CClimate>()))
    return ReportErrorF("%s error:\r\n - cannot get arg %d data", fn, 4), false;
  // The index is shifted by one because targets[0] is the climate. The result is heightfield,
  // water map, then the map from pWS.
  CMapWrap* maps[3] = {};
  for (int n = 0; n < 3; ++n)
    if (targets[n + 1] && !(maps[n] = targets[n + 1]->As<CMapWrap>()))
      return ReportErrorF("%s error:\r\n - cannot get data from arg %d", fn, hvPos[n + 1] + 1), false;
  const int i = ints[0], j = ints[1], amInHF = ints[2], climateID = ints[3];
  // The heightfield and the climate are required although their handles may be empty. The other
  // two maps may stay null and are passed on as such.
  if (!maps[0]) return Fail(fn, "invalid heightmap handle");
  if (!climate) return Fail(fn, "invalid climate handle");
  CResourceLibrary* resources = GetResourceLibrary();
  // The library must be tested before its count is read. Valid IDs run from 0 to the count less
  // one.
  if (climateID < 0 || !resources || climateID >= resources->GetClimateCount()) return Fail(fn, "invalid climate ID");
  if (amInHF <= 0) return Fail(fn, "invalid AM_in_HF value");
  uint16_t code = 0;
  if (!calc_AM_GenPixel2(i, j, amInHF, climate, climateID, &code, maps[0], maps[1], maps[2]))
    return Fail(fn, "call to calc_AM_GenPixel2 failed");
  if (!hRval->SetValue2(VarID_ushort, &code)) return Fail(fn, "cannot set rval value");
  return true;
}

bool qevfunc_calc_AM_GetClimate(CVar* hRval, CVar* hArgs) {
  const char* fn = "qevfunc_calc_AM_GetClimate";
  CVarList* list = LookupArgs(fn, hRval, hArgs, VarID_Climate);
  uint16_t code = 0;
  // A null list has already been reported by LookupArgs, and testing it first keeps InputCode from
  // dereferencing it.
  if (!list || !InputCode(fn, list, &code)) return false;
  CClimate* climate = nullptr;
  if (!calc_AM_GetClimate(code, &climate) || !climate) {
    // The message splits the code into its low byte, the climate, and its high byte, the land
    // type: code 773 (0x0305) prints cli=5, lt=3.
    ReportErrorF("%s error:\r\n - cannot retrieve climate (cli=%d, lt=%d, code=%d)", fn, code & 0xFF, code >> 8,
                 int(code));
    return false;
  }
  // The project's object: pointed at, not owned.
  return hRval->SetDataPtr(climate, true, false);
}

bool qevfunc_calc_AM_GetLandType(CVar* hRval, CVar* hArgs) {
  const char* fn = "qevfunc_calc_AM_GetLandType";
  CVarList* list = LookupArgs(fn, hRval, hArgs, VarID_LandType);
  uint16_t code = 0;
  if (!list || !InputCode(fn, list, &code)) return false;
  CLandType* lt = nullptr;
  // Success with a null object counts as a failure too, so the result never points at nothing. As
  // with the climate, the result is given the pointer with the same flags.
  if (!calc_AM_GetLandType(code, &lt) || !lt) return Fail(fn, "cannot retrieve land type");
  return hRval->SetDataPtr(lt, true, false);
}

bool qevfunc_calc_AM_GetPixelColour(CVar* hRval, CVar* hArgs) {
  const char* fn = "qevfunc_calc_AM_GetPixelColour";
  CVarList* list = LookupArgs(fn, hRval, hArgs, VarID_colour);
  uint16_t code = 0;
  if (!list || !InputCode(fn, list, &code)) return false;
  // The colour is packed with its first component in the lowest byte: 0x00332211 unpacks to 0x11,
  // 0x22, 0x33, and the top byte is dropped.
  uint32_t colour = 0;
  if (!calc_AM_GetPixelColour(code, &colour)) return Fail(fn, "call to calc_AM_GetPixelColour failed");
  ColourRGB* out = hRval->As<ColourRGB>();
  if (!out) return Fail(fn, "cannot retrieve rval data");
  *out = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
  return true;
}

bool qevfunc_calc_AM_GetIDfromColour(CVar* hRval, CVar* hArgs) {
  const char* fn = "qevfunc_calc_AM_GetIDfromColour";
  CVarList* list = LookupArgs(fn, hRval, hArgs, VarID_ushort);
  if (!list) return false;
  const CVar* item = list->At(0);
  // No type test comes first here: the item is accepted when As can give its data as a colour.
  const ColourRGB* in = item ? item->As<ColourRGB>() : nullptr;
  if (!in) return Fail(fn, "cannot retrieve input colour");
  const uint16_t code = calc_AM_GetIDfromColour(in->r, in->g, in->b);
  if (!hRval->SetValue(&code)) return Fail(fn, "cannot retrieve rval data");
  return true;
}

bool qevfunc_calc_AM_GenMap(CVar* hRval, CVar*) {
  const char* fn = "qevfunc_calc_AM_GenMap";
  if (!hRval) return Fail(fn, "invalid rval handle");
  // False is stored before the calculation starts, so a failed run leaves false as the script's
  // answer. The wrapper itself still returns true then; it fails only when the result cannot be
  // set.
  const bool no = false;
  if (!hRval->IsType(VarID_bool) || !hRval->SetValue(&no)) return Fail(fn, "cannot set rval");
  const bool yes = calc_AM_GenMap();
  if (yes) hRval->SetValue(&yes);
  return true;
}

bool qevfunc_calc_AM_FilerPixel(CVar* hRval, CVar* hArgs) {
  const char* fn = "qevfunc_calc_AM_FilerPixel";
  CVarList* list = LookupArgs(fn, hRval, hArgs, VarID_ushort);
  if (!list) return false;
  uint16_t code = 0;
  // Arguments are checked in list order, so the first bad one names the error. The buffer and the
  // filter list are used in place, which lets the filter keep its cached codes in the caller's
  // buffer.
  const CVar* c = list->At(0);
  if (!c || !c->IsType(VarID_ushort) || !c->GetValue(&code)) return Fail(fn, "cannot retrieve InputCode");
  CBufferWrap* buf = list->At(1) ? list->At(1)->As<CBufferWrap>() : nullptr;
  if (!buf) return Fail(fn, "cannot retrieve Buf");
  CVarList* filters = list->At(2) ? list->At(2)->As<CVarList>() : nullptr;
  if (!filters) return Fail(fn, "cannot retrieve Filter");
  uint16_t out = 0;
  if (!calc_AM_FilterPixel(code, &out, filters, buf)) return Fail(fn, "error applying filter");
  return hRval->SetValue(&out) || Fail(fn, "cannot set rval");
}

bool qevfunc_calc_AM_GetFilterListH(CVar* hRval, CVar*) {
  const char* fn = "qevfunc_calc_AM_GetFilterListH";
  if (!hRval) return Fail(fn, "invalid rval handle");
  if (!hRval->IsType(VarID_hvar)) return Fail(fn, "incorrect rval type");
  CSettingsTree* tree = GetSettingsTree();
  CVar* filters = nullptr;
  if (!tree) return Fail(fn, "filter list not found");
  // The lock needs a tree, so it follows the null test. It is held to the end of the function and
  // covers both the lookup and the storing of the handle, but not the script's later use of the
  // list.
  CSettingsTree::CLock lock(*tree);
  if (!tree->AppVarList.GetOrCreateEx(VarID_varlist, "Presets.Calcs.AM.CollapseFilters", &filters) || !filters)
    return Fail(fn, "filter list not found");
  // What is stored is the address of the settings variable, so the script works on the settings'
  // own list and not on a copy.
  return hRval->SetValue(&filters) || Fail(fn, "cannot set rval");
}

// Rows that end in a function do their own argument and result checks, while the last row supplies
// only a lambda and no function of its own. The prototype of GetPixel2 marks pClimate and pHF as
// optional, yet its function refuses an empty handle for either. Scripts use the second name of a
// row, which need not match the function's name.
const SWrapperDef kAMRows[] = {
    {"qevfunc_calc_AM_GetPixel2",
     "calc.AM.GenPixel2",
     {ArgIn(VarID_int, "i"), ArgIn(VarID_int, "j"), ArgIn(VarID_int, "AM_in_HF"), ArgMapOpt("pClimate"),
      ArgIn(VarID_int, "ClimateID"), ArgMapOpt("pHF"), ArgMapOpt("pWM"), ArgMapOpt("pWS")},
     nullptr,
     nullptr,
     VarID_ushort,
     &qevfunc_calc_AM_GetPixel2},
    {"qevfunc_calc_AM_GetClimate",
     "calc.AM.GetClimateByCode",
     {ArgIn(VarID_ushort, "InputCode")},
     nullptr,
     nullptr,
     VarID_Climate,
     &qevfunc_calc_AM_GetClimate},
    {"qevfunc_calc_AM_GetLandType",
     "calc.AM.GetLandTypeByCode",
     {ArgIn(VarID_ushort, "InputCode")},
     nullptr,
     nullptr,
     VarID_LandType,
     &qevfunc_calc_AM_GetLandType},
    {"qevfunc_calc_AM_GetPixelColour",
     "calc.AM.GetPixelColour",
     {ArgIn(VarID_ushort, "InputCode")},
     nullptr,
     nullptr,
     VarID_colour,
     &qevfunc_calc_AM_GetPixelColour},
    {"qevfunc_calc_AM_GetIDfromColour",
     "calc.AM.GetIDfromColour",
     {ArgIn(VarID_colour, "InputColour")},
     nullptr,
     nullptr,
     VarID_ushort,
     &qevfunc_calc_AM_GetIDfromColour},
    {"qevfunc_calc_AM_GenMap", "calc.AM.GenMap", {}, nullptr, nullptr, VarID_bool, &qevfunc_calc_AM_GenMap},
    {"qevfunc_calc_AM_FilerPixel",
     "calc.AM.FilterPixel",
     {ArgIn(VarID_ushort, "InputCode"), ArgIn(VarID_buffer, "Buf"), ArgList("Filter")},
     nullptr,
     nullptr,
     VarID_ushort,
     &qevfunc_calc_AM_FilerPixel},
    {"qevfunc_calc_AM_GetFilterListH",
     "calc.AM.GetFilterListH",
     {},
     nullptr,
     nullptr,
     VarID_hvar,
     &qevfunc_calc_AM_GetFilterListH},
    // The 3D view's attributes brush paints over this picture.
    {"qevfunc_calc_AM_ConvToImage_GenMap",
     "calc.AM.ConvToImage.GenMap",
     {},
     [](const UWrapVal*, CVar*) { return calc_AM_ConvToImage_GenMap(); }},
};

}  // namespace

// The table is a template argument, so it has to remain an object with static storage.
bool RegisterAMCalcFunctions() { return RegisterWrapperTable<kAMRows>(); }

}  // namespace vorn
