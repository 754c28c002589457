#pragma once
// A built-in brush window without a window: it records whether it is shown
// and the last radius the view gave it.
#include "view/BrushTools.h"

namespace vorn {

class CFakePaintTool : public IPaintTool {
 public:
  explicit CFakePaintTool(int mode) : core(mode) {}
  CPaintToolCore& Core() override { return core; }
  bool IsShownFlag() const override { return shown; }
  void ShowTool() override { shown = true; }
  void HideTool() override { shown = false; }
  void ShowRadius(int radius) override { lastRadius = radius; }
  CPaintToolCore core;
  bool shown = false;
  int lastRadius = 0;
};

}  // namespace vorn
