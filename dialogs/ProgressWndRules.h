#pragma once
// What the progress windows decide without a window: where the controls of
// the calculation progress window go in each mode, the picture of the
// progress grid map, and the simple progress window's size. The widgets
// (app/ui/CalcProgressDlg3.h, app/ui/ProgressDlgView.h) only place and
// paint what these return.
//
// Threads: the grid picture is read while its map's busy flag is held
// (IProgressGridSource), so a calculation that frees or refills the map
// waits for the drawing; everything else is plain arithmetic.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/SmallDialogRules.h"
#include "project/calcthread/ProgressModel.h"

namespace vorn {

class CMapWrap;

// ---- Calculation progress window (pixels) ----
struct SCalcProgressMetrics {
  int margin = 10, buttonW = 65, buttonH = 22, barH = 12;
};
struct SCalcProgressLayout {
  // Client size the window should take; 0: keep the current one.
  int clientW = 0, clientH = 0;
  bool resizable = false;  // mode 3 has a sizing border
  int minW = 0, minH = 0;
  SDlgRect list, bar, edit, cancel, gridBorder;
  bool listVisible = false, barVisible = false, editVisible = false, gridVisible = false;
};
// The layout of a mode for a client of cw x ch (mode 1 sets its own size;
// mode 3 keeps at least 200 x 150; mode 2 keeps the size the grid asked).
SCalcProgressLayout LayoutCalcProgress(int mode, bool showProgBar, bool estimateTime, int cw, int ch,
                                       const SCalcProgressMetrics& m = {});

// ---- The progress grid ----
// The project's side: the grid map under its busy flag.
class IProgressGridSource {
 public:
  virtual ~IProgressGridSource() = default;
  // False when there is no initialised grid map or it is busy.
  virtual bool TakeProgressGridMap(CMapWrap** ppMap) = 0;
  virtual void ReleaseProgressGridMap(CMapWrap* map) = 0;
};
// The application's project as that source (null project: none).
IProgressGridSource* GetAppProgressGridSource();

struct SProgressGridPicture {
  SGridLayout layout;
  // pictureW x pictureH pixels 0x00BBGGRR, the map's first row last (the
  // picture's bottom row).
  std::vector<uint32_t> pixels;
};
enum class EGridDraw {
  kDrawn,   // picture filled
  kBusy,    // map missing or held by someone else: try again next tick
  kFailed,  // reported; the window changes to the stage list
};
// Samples the grid map (step and size as ComputeGridLayout) and colours it:
// RGB maps as they are; BYTE maps by palette mode (0 grey, 1 colour keys,
// 3 four states), other modes magenta. Any other map type reports
// "CCalcProgress_dlg3::DrawGrid error:\r\n - Unsupported prog map type
// (code = %d)" and "... - GetPixel failed".
EGridDraw RenderProgressGrid(IProgressGridSource& source, int paletteMode, SProgressGridPicture* out);

// The area inside the grid's border: the zoomed picture centred in it.
// grow: how much the client must grow (or shrink) so that the area fits the
// wanted size; 0, 0 when it fits.
struct SGridPlacement {
  SDlgRect target;
  int growW = 0, growH = 0;
};
SGridPlacement PlaceProgressGrid(const SDlgRect& border, const SGridLayout& layout);

// ---- Simple progress window (dialog units converted by the caller) ----
struct SSimpleProgressLayout {
  int clientW = 0, clientH = 0;
  SDlgRect bar, cancel;
  bool cancelVisible = false;
};
// du: pixels per dialog unit, x and y. Options as CCalcProgress_dlg::Show.
SSimpleProgressLayout LayoutSimpleProgress(int options, double duX, double duY);

}  // namespace vorn
