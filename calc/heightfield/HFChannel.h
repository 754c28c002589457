#pragma once
// Channel erosion: drops start at random points of the cells a byte level
// mask selects, follow the steepest descent of the heightfield for
// MaxLength steps, take material away where they leave a pixel and drop
// half of it where they arrive. A level's changes go to a delta map, are
// smoothed (calc_HF_CurvFilter over the cells the drops passed) and then
// added to the heightfield cell by cell, tiles in the project's alternating
// order. The level mask's horizontal scale is the cell size; each level
// decrements its non-zero values (a complete run leaves it all zero).
// Randomness: RandUnit (one generator state per thread).
namespace vorn {

class CMapWrap;

// The drops of one area (in heightfield pixels) into the delta map; marks
// the cells the drops pass with 2 in the result map. 0 done, -1 failed.
int calc_HF_CalcChannelOverlay(CMapWrap* hf, CMapWrap* delta, CMapWrap* result, CMapWrap* mask, int x1, int x2, int y1,
                               int y2, int minLength, int maxLength, float deltaHF, float memDecay, bool blurDir);
bool calc_HF_ErodeChannelEx(CMapWrap* hf, CMapWrap* mask, int minLength, int maxLength, float deltaHF, float memDecay,
                            bool blurDir, bool showProgress);
// Every cell of 32 takes part in maxCycles (its low 8 bits) levels.
bool calc_HF_ErodeChannel(CMapWrap* hf, int maxCycles, int minLength, int maxLength, float deltaHF, float memDecay,
                          bool blurDir, bool showProgress);
// Levels from the design map's Erosion byte: the low 8 bits of
// levelMultiplier * (erosion + levelOffset) where that is above 0.
bool calc_HF_ChannelPass(CMapWrap* hf, CMapWrap* dm, int levelMultiplier, int levelOffset, int minLength, int maxLength,
                         float deltaHF, float memDecay, bool blurDir);
// The brush ("calc.HF.ErodeChannelAreaRad"): the erosion inside a disc, at
// half resolution, with single-pixel cells.
bool ErodeChannelAreaRad(CMapWrap* map, int xPos, int yPos, int radius, int maxCycles, int minLength, int maxLength,
                         float deltaHF, float memDecay, bool blurDir);

}  // namespace vorn
