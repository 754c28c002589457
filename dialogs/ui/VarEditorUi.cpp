/*
 * Supplies the variable editor with its windows, all modal and placed over m_parent. Text and
 * colour requests are copied into a dialog and written back only when the user confirms, so a
 * cancelled request leaves the caller's value alone; the tree editor takes the list itself.
 */
#include "dialogs/ui/VarEditorUi.h"

#include <QColor>
#include <QColorDialog>
#include <QString>

#include "dialogs/ui/SmallDialogs.h"
#include "dialogs/ui/VarListTree_dlg.h"

namespace vorn {

bool CGuiVarEditorUi::PromptText(STextPrompt& prompt) {
  CTextEdit_dlg dlg(m_parent.data());
  dlg.m_caption = prompt.caption;
  dlg.m_text = prompt.text;
  dlg.m_resizable = prompt.resizable;
  dlg.m_multiLine = prompt.multiLine;
  // The requested size counts only when both parts are positive; otherwise the dialog's own is
  // kept.
  if (prompt.cx > 0 && prompt.cy > 0) {
    dlg.m_width = prompt.cx;
    dlg.m_height = prompt.cy;
  }
  if (dlg.exec() != 1) return false;
  prompt.text = dlg.m_text;
  return true;
}

bool CGuiVarEditorUi::ChooseColour(uint32_t& rgb, const std::string& title) {
  // 0x00BBGGRR: red in the low byte.
  QColorDialog dlg(QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)), m_parent.data());
  if (!title.empty()) dlg.setWindowTitle(QString::fromStdString(title));
  if (dlg.exec() != QDialog::Accepted) return false;
  const QColor c = dlg.selectedColor();
  if (!c.isValid()) return false;
  // Packs the bytes in the same order, with the top byte zero: red 255, green 128, blue 0 gives
  // 0x000080FF.
  rgb = uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
  return true;
}

bool CGuiVarEditorUi::EditTree(CVarList* list, const std::string& title, const SVarListTreeOptions& options) {
  return RunVarListTree(m_parent.data(), list, title, options);
}

bool EditVarWithGui(QWidget* parent, CVar* var, const char* prompt, const CVarList* options) {
  CGuiVarEditorUi ui(parent);
  return VarUI_EditVar(ui, var, prompt, options);
}

}  // namespace vorn
