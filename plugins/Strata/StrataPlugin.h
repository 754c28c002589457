#pragma once
// Strata.qev, the project's raster format plug-in: the shell around the
// codec layer (codecs/StrataCodecs.h). StrataPlugin.cpp binds the host
// (ExtInitPlugin, ExtShutdown), routes GDAL's messages and registers the
// format table; StrataTransfer.cpp holds the six map and tile entries.
//
// Threads: ExtInitPlugin and ExtShutdown run on the host's UI thread; the
// transfers may run on several threads at once (parallel tile loads and
// saves). They share only g_ExtAPI, read-only once bound, and the codecs,
// which are safe to call in parallel.
#include <string>

#include "StrataCodecs.h"
#include "plugins/api/ExtAPI.h"

namespace strata {

// Registers every row of FormatTable() with the host, in table order. A
// descriptor that exists already (formats.ini.xml of an earlier start) is
// found by its extension, gets its flags and info text again and only the
// options it lacks, so the user's option values survive.
bool RegisterFormats();

// The codec options of a descriptor ("Precision"); defaults where it has
// none.
SCodecOptions OptionsOf(QevHVar hFormat);

inline constexpr const char* kPrecisionOption = "Precision";

}  // namespace strata
