#pragma once
// The calculation commands of the Operations menu: design map, heightfield,
// water and the derived maps. Each command asks, checks, prepares and hands
// the work to the project (a job code, a threaded operation or a wizard's
// program); none computes a map itself. Their rows go on the router for the
// frame with RegisterCalcCommands.
//
// Enabling rules read cheap flags only. A rule that cannot fetch the
// project, or a map it names as existing, leaves its item as it was; the
// rules marked "otherwise disabled" disable it instead.
//
// Dialogs reach the windows through IDialogHost (core/hostui/HostUi.h);
// headless every one of them is cancelled and the command ends there.
//
// Threads: GUI thread, like the router.
#include <string>
#include <vector>

namespace vorn {

class CCmdUI;
class CCommandRouter;
class CMapGroup;
class CVarList;

// Command ids of the family.
enum ECalcCmdId : int {
  ID_CALC_AUTOCOMPLETE = 33020,
  ID_CALC_DM = 32776,
  ID_CALC_DM_FROM_HF = 32959,
  ID_CALC_DM_RESIZE = 261,
  ID_CALC_DM_MODPARAMS = 32973,
  ID_CALC_HF = 32775,
  ID_CALC_HF_POMERANE16 = 316,
  ID_CALC_HF_POMERANE32 = 317,
  ID_CALC_HF_POMERANE64 = 318,
  ID_CALC_HF_POMERANE128 = 319,
  ID_CALC_HF_RESIZE = 331,
  ID_CALC_HF_HORIZSCALE = 32883,
  ID_CALC_HF_VERTSCALE = 32885,
  ID_CALC_HF_CLIP = 32970,
  ID_CALC_HF_CURVFILTER = 314,
  ID_CALC_HF_GRADFILTER = 255,
  ID_CALC_HF_INFLATE = 263,
  ID_CALC_FLOOD_WIZARD = 33007,
  ID_CALC_FLOOD_SEA = 32792,
  ID_CALC_FLOOD_LAKES = 32793,
  ID_CALC_FLOOD_WTABLE = 32878,
  ID_CALC_CLEAR_WT = 32930,
  ID_CALC_CLEAR_WS = 32931,
  ID_CALC_AM = 32789,
  ID_CALC_TN = 32777,
  ID_CALC_LM = 32799,
  ID_CALC_TX = 32821,
  ID_CALC_ALPHA = 32966,
  ID_CALC_ALPHA_EXPRESS = 259,
  ID_CALC_MASKGEN = 33168,
};

// Adds the family's rows (owner: frame).
void RegisterCalcCommands(CCommandRouter& router);

// What the rules read beside the project's maps and the function registry.
struct SCalcCmdContext {
  bool initialised = false;    // the second start-up stage has run
  bool shuttingDown = false;   // the shutdown has begun
  CMapGroup* group = nullptr;  // null: no project
};
// The application's state now.
SCalcCmdContext CurrentCalcCmdContext();
// The enabling rule of a command id of the family; ids of others set nothing.
void UpdateCalcCommand(int id, const SCalcCmdContext& ctx, CCmdUI& ui);

// ---- Horizontal scale prompt ----
// The entry cleaned character by character: ',' and ' ' dropped, a leading
// '+' dropped, '-' only as the first character taken, '.' and digits taken,
// NUL ends it; anything else makes the entry invalid (false).
bool CleanScaleText(const std::string& text, std::string& cleaned);
// The cleaned text as a decimal number, up to the first character that
// cannot continue it; 0 when none can be read, or when it does not fit a
// float (a very long digit run), so that it gets the warning of 0.
float ParseScaleText(const std::string& cleaned);
// The prompt's first text: the scale with the decimals its size calls for
// (integer part of log10: 2 or more none, 1 two, 0 three, below 0 "%f");
// a scale of 0 or less, or not finite, takes the "%f" form.
std::string FormatScaleText(float scale);

// ---- Smoothing ----
// One of the two smoothing commands' settings.
struct SFilterKind {
  const char* presetPath;
  const char* unitOptions;  // first option: degrees
  int defaultIterations;
};
const SFilterKind& GetFilterKind(bool curvature);
// Adds the items the preset list lacks: "Slope threshold" 0, "Threshold
// units" (the kind's options, first selected), "Max iterations".
void AddMissingFilterItems(CVarList& list, const SFilterKind& kind);
// Checks the dialog's values and gives the threshold the filter takes (a
// tangent for degrees); false with the message to show.
bool CheckFilterValues(float threshold, bool degrees, int iterations, float& filterThreshold, std::string& message);
// Degrees to the gradient they make, with the program's pi.
float DegreesToGradient(float degrees);

// ---- Design-map resize ----
struct SDesignResize {
  int ratio = 0;        // heightfield pixels per design-map pixel
  bool mosaic = false;  // tiled heightfield
  int tileSize = 0;
  float horizScale = 0.0f;  // of the heightfield, metres
  int hfWidth = 0, hfHeight = 0;
  int dmWidth = 0, dmHeight = 0;  // out
};
// Validates the wizard's answers and works out the design map's size; false
// with the error text to report.
bool CheckDesignResize(SDesignResize& r, std::string& error);

// ---- Mask maps ----
// The map name of the n-th mask taken (from 1): "Mask%d_%s" with the mask's
// name without folder and extension.
std::string MaskMapName(int n, const std::string& maskName);

}  // namespace vorn
