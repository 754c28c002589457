#pragma once
// The formats Strata reads and writes through GDAL: GeoTIFF, BT, TER, PNG,
// BMP, JPEG and TGA. Every call pushes its own GDAL error handler (GDAL
// keeps the handler stack per thread), so parallel tile loads each get
// their own messages. GDAL is registered once, with GDAL_PAM_ENABLED "NO"
// so that no ".aux.xml" appears beside a user's file; the driver manager is
// never destroyed, so that the plug-in can be unloaded and loaded again.
// Saves write a temporary file beside the target and rename it; the
// Terragen driver, which does not report failed writes, writes into GDAL's
// memory files and Strata writes the file itself.
// Rows: GDAL's row 0 is the northern one and the map's the southern one,
// so every file is written and read with the rows in reverse (BT and TER
// then lie south first on disk, as their layouts want). A header claiming
// more pixels than its file can hold is refused before anything is
// allocated; a JPEG the decoder warns about (cut short) fails.
#include "StrataCodecs.h"

namespace strata {

extern const SCodec kCodecTif;
extern const SCodec kCodecBt;
extern const SCodec kCodecTer;
extern const SCodec kCodecPng;
extern const SCodec kCodecBmp;
extern const SCodec kCodecJpg;
extern const SCodec kCodecTga;

// Registers GDAL's drivers and sets Strata's configuration; runs once.
void InitGdal();

}  // namespace strata
