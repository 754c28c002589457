#pragma once
// The texture map "TX": each pixel blends the colours of the land types
// around it in the attributes map (the materials' texture layers or the
// land types' display colours, modulated by strata), lit by the light map
// and brightened by the specular light map. calc_TX_GenMapArea is a tile
// job over "calc.TX.GenTile"; calc_TX_GenMapAA makes the whole map afresh.
#include <cstdint>
#include <string>

namespace vorn {

class CVar;

// "Calculating texture (2k x 1k)" when both sides are multiples of 1024,
// else "Calculating texture (1536 x 1024)".
std::string TextureTitle(int width, int height);
// One output channel: the blend m lit by l (0..255), plus the specular
// channel s times the mean specular strength mS when specular is on.
uint8_t TextureChannel(float m, uint8_t l, bool specular, uint8_t s, float mS);

bool calc_TX_GenMapArea(int x1, int y1, int x2, int y2);
bool calc_TX_GenMapAA();
bool qevfunc_calc_TX_GenTile(CVar* hRval, CVar* hArgs);

// Registers "calc.TX.GenTile", "calc.TX.GenMapArea", "calc.TX.GenMap".
bool RegisterTXCalcFunctions();

}  // namespace vorn
