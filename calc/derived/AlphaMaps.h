#pragma once
// Alpha maps: one greyscale BYTE map per material of the attributes map,
// each pixel the weight (0..255) of that material's texture for splatting.
//
// calc_Alpha_GenLayerList (job 701) surveys the attributes map into the
// project's working list: "Alpha.TypeList" (per type key: "Count",
// "TypeName", "MtlName", "MtlIndex"), "Alpha.MtlList" (per material, largest
// first: "Count", "TexFile", "NormFile", "Coverage", "AlphaID"),
// "Alpha.AlphaList" (per alpha image: a list of void items named by its
// materials) and the reduced copy "Alpha.MiniAM".
// calc_Alpha_GenMaps (job 702) writes "Alpha_<n>" from those lists, blending
// materials within each land type's blend radius, records "Alpha.Images" in
// the project settings and, with "Alpha.ExportFlag", exports the maps and
// the XML description named by "Alpha.FileName".
//
// Both run on the calculation thread and hold the attributes map busy
// during their walk; the map generation hands its blocks to the worker
// pool (each block writes its own rectangle of the alpha maps), painting
// the progress grid under a lock of its own.
#include <cstdint>
#include <string>

namespace vorn {

bool calc_Alpha_GenLayerList();
bool calc_Alpha_GenMaps();

// Reduction factor of the MiniAM: 1, or the smallest power of two that
// brings one side of a map wider than 256 down to 256 or less.
int Alpha_MiniFactor(int width, int height);
// Block side of the map generation: width / 32, halved while larger than
// the tile side of a mosaic run, at least 1.
int Alpha_BlockSide(int width, bool mosaic, int tileSize);
// "Alpha_" and the ordinal padded with '0' to padding digits.
std::string Alpha_MapName(int ordinal, int padding);
// Type key of an attributes code: climate index * 256 + land-type index.
inline uint16_t Alpha_TypeKey(uint16_t code) { return uint16_t((code & 0xFF) << 8 | code >> 8); }
// Text for an XML element: &, < and > as entities.
std::string Alpha_XmlText(const std::string& text);

// Jobs 701 and 702 with the calculation thread's job table.
bool RegisterAlphaCalcSteps();

}  // namespace vorn
