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
     QEV_TYPE_BOOL,
     {{QEV_TYPE_HVAR, "hMap"},
      {QEV_TYPE_HVAR, "hOverlay"},
      {QEV_TYPE_INT, "xOffset"},
      {QEV_TYPE_INT, "yOffset"},
      {QEV_TYPE_UINT, "Flags"}}},
    {"Tessaly.StretchDrape",
     "ExtStretchDrape",
     QEV_TYPE_BOOL,
     {{QEV_TYPE_HVAR, "hMap"}, {QEV_TYPE_HVAR, "hOverlay"}, {QEV_TYPE_UINT, "Flags"}}},
    {"Tessaly.MakeTransparency",
     "ExtMakeTransparency",
     QEV_TYPE_BOOL,
     {{QEV_TYPE_HVAR, "hMap"}, {QEV_TYPE_COLOUR, "TransparentColour"}, {QEV_TYPE_UINT, "Flags"}}},
    {"classes.colour.SetRGB",
     "ExtSetColour",
     QEV_TYPE_COLOUR,
     {{QEV_TYPE_BYTE, "r"}, {QEV_TYPE_BYTE, "g"}, {QEV_TYPE_BYTE, "b"}}},
    {"classes.colour.GetR", "ExtGetColourR", QEV_TYPE_BYTE, {{QEV_TYPE_COLOUR, "col"}}},
    {"classes.colour.GetG", "ExtGetColourG", QEV_TYPE_BYTE, {{QEV_TYPE_COLOUR, "col"}}},
    {"classes.colour.GetB", "ExtGetColourB", QEV_TYPE_BYTE, {{QEV_TYPE_COLOUR, "col"}}},
    {"Tessaly.ScalarProd3",
     "ExtScalarProd3",
     QEV_TYPE_BOOL,
     {{QEV_TYPE_HVAR, "hColourMap"},
      {QEV_TYPE_HVAR, "hOutputMap"},
      {QEV_TYPE_FLOAT, "rCoeff"},
      {QEV_TYPE_FLOAT, "gCoeff"},
      {QEV_TYPE_FLOAT, "bCoeff"},
      {QEV_TYPE_UINT, "Flags"}}},
    {"Tessaly.MergeColours",
     "ExtMergeColours",
     QEV_TYPE_BOOL,
     {{QEV_TYPE_HVAR, "hColourMap"},
      {QEV_TYPE_HVAR, "hMapR"},
      {QEV_TYPE_HVAR, "hMapG"},
      {QEV_TYPE_HVAR, "hMapB"},
      {QEV_TYPE_HVAR, "hMapA"},
      {QEV_TYPE_UINT, "Flags"},
      {QEV_TYPE_MAPID, "OutputMapType"}}},
    {"Tessaly.SplitColours",
     "ExtSplitColours",
     QEV_TYPE_BOOL,
     {{QEV_TYPE_HVAR, "hColourMap"},
      {QEV_TYPE_HVAR, "hMapR"},
      {QEV_TYPE_HVAR, "hMapG"},
      {QEV_TYPE_HVAR, "hMapB"},
      {QEV_TYPE_HVAR, "hMapA"},
      {QEV_TYPE_UINT, "Flags"}}},
};

// One channel of the colour argument into the byte result.
bool GetChannel(QevHVar hRval, QevHVar hArgs, int channel) {
  // Reads the whole colour, then hands back one byte of it: for colour 10, 20, 30 and channel 1
  // the result is 20. channel indexes rgb unchecked, so it must be 0, 1 or 2.
  CqList args;
  uint8_t rgb[3] = {};
  return hRval && args.Attach(hArgs) && args.GetValueI(0, QEV_TYPE_COLOUR, rgb) &&
         g_ExtAPI.var_SetValueEx(hRval, QEV_TYPE_BYTE, &rgb[channel]);
}

}  // namespace

bool InitTessaly(QevLookupProc lookup, QevHVar hID) {
  // This comes first because everything after it calls the host through g_ExtAPI. When it fails,
  // the host's own error report cannot be relied on, so the message goes to a message box.
  if (!g_ExtAPI.InitAPI(lookup, hID)) {
    ShowPluginMessageBox("Tessaly::ExtInitPlugin error:\r\n - cannot load Vorn functions", kPluginName,
                         kQevBoxOk | kQevBoxIconError);
    return false;
  }
  // Nothing is added to this list: the help page is registered as a function without arguments.
  CqList proto;
  {
    // The inner block ends this object's life before the table is registered. The outcome of
    // LoadFunc is not looked at, so a help page that fails to register does not stop the plug-in.
    CqFunc wiki;
    wiki.LoadFunc("ExtWikiPage", QEV_TYPE_VOID, proto.GetHandle());
  }
  // A registration that fails is reported by the host and stops nothing.
  RegisterPluginFunctions(kFunctions);
  // Once the host's functions are bound, start-up counts as successful.
  return true;
}

}  // namespace vorn::tessaly

using namespace vorn;
using namespace vorn::tessaly;

extern "C" {

// An exception must not cross this C interface into the host, so a throw becomes a failed start.
// The other exports in this block catch for the same reason.
bool ExtInitPlugin(QevLookupProc lookup, QevHVar hID) {
  try {
    return InitTessaly(lookup, hID);
  } catch (...) {
    return false;
  }
}

// Both arguments are ignored. An exception still answers true, unlike in the other exports here.
bool ExtWikiPage(QevHVar, QevHVar) {
  try {
    return OpenPluginPage(kPluginName, kWikiPageUrl);
  } catch (...) {
    return true;
  }
}

// Gathers three byte arguments into one colour. The result is written last, so a missing or
// unreadable argument leaves hRval as it was.
bool ExtSetColour(QevHVar hRval, QevHVar hArgs) {
  try {
    CqList args;
    uint8_t rgb[3] = {};
    return hRval && args.Attach(hArgs) && args.GetValueI(0, QEV_TYPE_BYTE, &rgb[0]) &&
           args.GetValueI(1, QEV_TYPE_BYTE, &rgb[1]) && args.GetValueI(2, QEV_TYPE_BYTE, &rgb[2]) &&
           g_ExtAPI.var_SetValueEx(hRval, QEV_TYPE_COLOUR, rgb);
  } catch (...) {
    return false;
  }
}

// Stamps out one export for each channel, with the exception guard around GetChannel; the macro is
// removed again after its three uses.
#define TESSALY_GET_CHANNEL(exportName, channel)  \
  bool exportName(QevHVar hRval, QevHVar hArgs) { \
    try {                                         \
      return GetChannel(hRval, hArgs, channel);   \
    } catch (...) {                               \
      return false;                               \
    }                                             \
  }
// The function names must stay the same as the strings in kFunctions, and the numbers follow the
// r, g, b order that ExtSetColour writes.
TESSALY_GET_CHANNEL(ExtGetColourR, 0)
TESSALY_GET_CHANNEL(ExtGetColourG, 1)
TESSALY_GET_CHANNEL(ExtGetColourB, 2)
#undef TESSALY_GET_CHANNEL

}  // extern "C"
