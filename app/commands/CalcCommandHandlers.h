#pragma once
// The calculation commands' handlers (app/commands/CalcCommands.h), one per
// command or per group of commands that share a procedure; each takes the
// command id and answers whether it completed. Kept apart from the rows so
// that the rules and the handlers can be read on their own.
namespace vorn {

bool OnCalcDM(int id);
bool OnCalcDMfromHF(int id);
bool OnCalcDM_Resize(int id);
bool OnCalcDmModparams(int id);
bool OnCalcHF(int id);
bool OnCalcHfPomerane(int id);  // 316 to 319
bool OnCalcHfResize(int id);
bool OnCalcHF_SetHorizScale(int id);
bool OnCalcHF_SetVertScale(int id);
bool OnCalcClipHF(int id);
bool OnCalcFilerHF(int id);  // 255 gradient, 314 curvature
bool OnCalcHfInflate(int id);
// The commands that run a wizard (the light and texture maps ask first).
bool OnCalcAutocomplete(int id);
bool OnCalcFloodWizard(int id);
bool OnCalcFloodWaterTable(int id);
bool OnCalcLM(int id);
bool OnCalcTX(int id);
bool OnCalcFlood(int id);  // 32792 sea, 32793 lakes
bool OnCalcClearWT(int id);
bool OnCalcClearWS(int id);
bool OnCalcAM(int id);
bool OnCalcTN(int id);
bool OnCalcAlpha(int id);
bool OnCalcAlphaExpress(int id);
bool OnCalcMaskgen(int id);

}  // namespace vorn
