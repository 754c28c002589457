#include "plugins/Vistrel/VistrelHfTool.h"

#include "plugins/Vistrel/VistrelWnd.h"

namespace vorn::vistrel {

CHfTool_dlg::~CHfTool_dlg() = default;
bool CHfTool_dlg::Create() {
  m_created = true;
  return true;
}
void CHfTool_dlg::Show() {
  Create();
  m_shown = true;
}
void CHfTool_dlg::Hide() { m_shown = false; }
void CHfTool_dlg::EditToolSettings() {}
bool CHfTool_dlg::ApplyTool() { return false; }
bool CHfTool_dlg::ApplyStamp() { return false; }
bool CHfTool_dlg::BeginRamp() { return false; }
bool CHfTool_dlg::EndRamp() { return false; }
void CHfTool_dlg::DrawCursor() {}

}  // namespace vorn::vistrel
