#pragma once
// The inflation recipes, reached by name: the inflation plug-in registers
// "calc.HF.Pomerane16" ... "calc.HF.Pomerane128" (heightfield pixels per
// design-map pixel); each function here looks its recipe up in the
// function registry, calls it without arguments with a bool result, stores
// the run time under "CalcTimers.HF.Pomerane<n>" whenever the call itself
// succeeded, and gives the recipe's result. A recipe that is not
// registered gives false without a message. Jobs 210 to 213 run them.
namespace vorn {

class CMapGroup;

bool calc_HF_Pomerane16();
bool calc_HF_Pomerane32();
bool calc_HF_Pomerane64();
bool calc_HF_Pomerane128();

// A heightfield about to be made as a mosaic ("HF.MosaicFlag" set) needs a
// tile side "HF.MosaicSize" a mosaic can have: otherwise the user is told
// (AcceptTileSize) and the result is false, before the old heightfield
// goes. True when no mosaic is asked for or the side is not set (the
// generator reports that). The recipes check it too.
bool HF_MosaicTileSizeAccepted(const CMapGroup& group);

}  // namespace vorn
