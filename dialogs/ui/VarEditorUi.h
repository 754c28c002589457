#pragma once
// The windows of the variable editor (dialogs/vareditor/VarEditor.h): the
// text prompt (CTextEdit_dlg), Qt's colour dialog (0x00BBGGRR converted at
// this boundary) and the tree editor (CVarListTree_dlg). GUI thread only:
// the dialog host carries a worker's call here (CGuiDialogHost).
#include <QPointer>
#include <QWidget>

#include "dialogs/vareditor/VarEditor.h"

namespace vorn {

class CGuiVarEditorUi : public IVarEditorUi {
 public:
  explicit CGuiVarEditorUi(QWidget* parent) : m_parent(parent) {}
  bool PromptText(STextPrompt& prompt) override;
  bool ChooseColour(uint32_t& rgb, const std::string& title) override;
  bool EditTree(CVarList* list, const std::string& title, const SVarListTreeOptions& options) override;

 private:
  QPointer<QWidget> m_parent;
};

// VarUI_EditVar with the GUI's windows over parent (GUI thread).
bool EditVarWithGui(QWidget* parent, CVar* var, const char* prompt, const CVarList* options);

}  // namespace vorn
