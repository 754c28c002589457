#pragma once
// "smf" and "wmf": Strata's own container for maps whose pixels are packed
// records (design, attributes, normals, DWORD and test water maps; "wmf" for
// water maps, whose tiles carry the mosaic's scale and range).
//
// Layout, all fields little-endian:
//   offset size field
//        0    4 magic "SMF" 0x1A
//        4    2 version, 1
//        6    2 header size in bytes, 64 (a reader skips a larger header)
//        8    4 map type (host code: 10 DM, 30 TN, 40 AM, 41 DWORD, 50 WM, 52 AuxWM ...)
//       12    4 width in pixels
//       16    4 height in pixels
//       20    4 pixel size in bytes (the record size of the map type)
//       24    4 horizontal scale, float32, metres per pixel
//       28    1 wrap flag, 0 or 1
//       29    1 range flag: 1 when bytes 32-39 hold an altitude range
//       30    2 reserved, 0
//       32    4 minimum altitude, float32
//       36    4 maximum altitude, float32
//       40    8 payload size: the bytes after the header
//       48    4 CRC-32 of the pixels (the uncompressed records)
//       52    8 reserved, 0
//       60    4 CRC-32 of header bytes 0-59
//       64      payload: one zlib stream (RFC 1950) of width * height records,
//               rows in the map's order (row 0 first), each record as in
//               plugins/api/QevApi.h
// A file is refused unless both CRCs match, the payload ends the file and
// inflates to exactly width * height * pixel size bytes.
#include "StrataCodecs.h"

namespace strata {

extern const SCodec kCodecSmf;
extern const SCodec kCodecWmf;

inline constexpr char kSmfMagic[4] = {'S', 'M', 'F', 0x1A};
inline constexpr uint16_t kSmfVersion = 1;
inline constexpr uint16_t kSmfHeaderSize = 64;

}  // namespace strata
