#pragma once
// The tile sides a user may give a mosaic (a setting, a prompt), and their
// refusal. A side of 0 or below cuts no tiles; 1 makes a file per pixel.
namespace vorn {

inline constexpr int kMinTileSize = 2;
inline constexpr int kMaxTileSize = 8192;
inline constexpr const char* kTileSizeRefused =
    "Error: tile size must be larger than zero and smaller than or equal to 8192.";

// True for a side from kMinTileSize to kMaxTileSize; otherwise the user is
// shown kTileSizeRefused (warning icon) and the result is false.
bool AcceptTileSize(int tileSize);

}  // namespace vorn
