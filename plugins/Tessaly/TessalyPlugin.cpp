// Tessaly's entry: the binding, the registration table, the help page and
// the colour functions of "classes.colour".
#include <vector>

#include "plugins/Tessaly/Tessaly.h"
#include "plugins/api/PluginMsgBox.h"
#include "plugins/api/PluginPage.h"
#include "plugins/api/PluginRegister.h"

namespace vorn::tessaly {

namespace {

// In registration order.
const SPluginFunc kFunctions[] = {
    {"Tessaly.Overlay",
     "ExtOverlay",
     kBool,
     {{kHVar, "hMap"}, {kHVar, "hOverlay"}, {kInt, "xOffset"}, {kInt, "yOffset"}, {kUInt, "Flags"}}},
    {"Tessaly.StretchDrape", "ExtStretchDrape", kBool, {{kHVar, "hMap"}, {kHVar, "hOverlay"}, {kUInt, "Flags"}}},
    {"Tessaly.MakeTransparency",
     "ExtMakeTransparency",
     kBool,
     {{kHVar, "hMap"}, {kColour, "TransparentColour"}, {kUInt, "Flags"}}},
    {"classes.colour.SetRGB", "ExtSetColour", kColour, {{kByte, "r"}, {kByte, "g"}, {kByte, "b"}}},
    {"classes.colour.GetR", "ExtGetColourR", kByte, {{kColour, "col"}}},
    {"classes.colour.GetG", "ExtGetColourG", kByte, {{kColour, "col"}}},
    {"classes.colour.GetB", "ExtGetColourB", kByte, {{kColour, "col"}}},
    {"Tessaly.ScalarProd3",
     "ExtScalarProd3",
     kBool,
     {{kHVar, "hColourMap"},
      {kHVar, "hOutputMap"},
      {kFloat, "rCoeff"},
      {kFloat, "gCoeff"},
      {kFloat, "bCoeff"},
      {kUInt, "Flags"}}},
    {"Tessaly.MergeColours",
     "ExtMergeColours",
     kBool,
     {{kHVar, "hColourMap"},
      {kHVar, "hMapR"},
      {kHVar, "hMapG"},
      {kHVar, "hMapB"},
      {kHVar, "hMapA"},
      {kUInt, "Flags"},
      {kMapID, "OutputMapType"}}},
    {"Tessaly.SplitColours",
     "ExtSplitColours",
     kBool,
     {{kHVar, "hColourMap"}, {kHVar, "hMapR"}, {kHVar, "hMapG"}, {kHVar, "hMapB"}, {kHVar, "hMapA"}, {kUInt, "Flags"}}},
};

// One channel of the colour argument into the byte result.
bool GetChannel(QevHVar hRval, QevHVar hArgs, int channel) {
  CqList args;
  uint8_t rgb[3] = {};
  return hRval && args.Attach(hArgs) && args.GetValueI(0, kColour, rgb) &&
         g_ExtAPI.var_SetValueEx(hRval, kByte, &rgb[channel]);
}

}  // namespace

bool InitTessaly(QevLookupProc lookup, QevHVar hID) {
  if (!g_ExtAPI.InitAPI(lookup, hID)) {
    ShowPluginMessageBox("Tessaly::ExtInitPlugin error:\r\n - cannot load Vorn functions", kPluginName,
                         kQevBoxOk | kQevBoxIconError);
    return false;
  }
  CqList proto;
  {
    CqFunc wiki;
    wiki.LoadFunc("ExtWikiPage", kVoid, proto.GetHandle());
  }
  // A registration that fails is reported by the host and stops nothing.
  RegisterPluginFunctions(kFunctions);
  return true;
}

}  // namespace vorn::tessaly

using namespace vorn;
using namespace vorn::tessaly;

extern "C" {

bool ExtInitPlugin(QevLookupProc lookup, QevHVar hID) {
  try {
    return InitTessaly(lookup, hID);
  } catch (...) {
    return false;
  }
}

bool ExtWikiPage(QevHVar, QevHVar) {
  try {
    return OpenPluginPage(kPluginName, kWikiPageUrl);
  } catch (...) {
    return true;
  }
}

bool ExtSetColour(QevHVar hRval, QevHVar hArgs) {
  try {
    CqList args;
    uint8_t rgb[3] = {};
    return hRval && args.Attach(hArgs) && args.GetValueI(0, kByte, &rgb[0]) && args.GetValueI(1, kByte, &rgb[1]) &&
           args.GetValueI(2, kByte, &rgb[2]) && g_ExtAPI.var_SetValueEx(hRval, kColour, rgb);
  } catch (...) {
    return false;
  }
}

#define TESSALY_GET_CHANNEL(exportName, channel)  \
  bool exportName(QevHVar hRval, QevHVar hArgs) { \
    try {                                         \
      return GetChannel(hRval, hArgs, channel);   \
    } catch (...) {                               \
      return false;                               \
    }                                             \
  }
TESSALY_GET_CHANNEL(ExtGetColourR, 0)
TESSALY_GET_CHANNEL(ExtGetColourG, 1)
TESSALY_GET_CHANNEL(ExtGetColourB, 2)
#undef TESSALY_GET_CHANNEL

}  // extern "C"
