#pragma once
// HF2 heightfields, plain ("hf2") and gzip-compressed ("hfz", "hf2.gz"),
// after the published HF2 layout, all little-endian:
//   header (28 bytes): "HF2" 0, uint16 version 0, uint32 width, uint32
//   height, uint16 tile size, float32 vertical precision, float32
//   horizontal scale, uint32 length of the extended header;
//   the extended header (skipped on read, none written);
//   the tiles, tile rows from the bottom (south) of the map up: the first
//   line is map row 0, the last the northern one. Each tile row left
//   to right; edge tiles are narrower or lower. A tile: float32 vertical
//   scale, float32 vertical offset, then its lines from the bottom up, each
//   uint8 byte depth (1, 2 or 4), int32 first value, then width - 1 signed
//   differences of that depth. Altitude = value * scale + offset.
// The writer quantises to a power-of-two step at most the option
// "Precision" on a lattice shared by all tiles, so that altitudes read back
// (in float) stay within Precision / 2 however often a tile is saved again.
#include "StrataCodecs.h"

namespace strata {

extern const SCodec kCodecHf2;
extern const SCodec kCodecHfz;

inline constexpr int kHf2TileSize = 256;

}  // namespace strata
