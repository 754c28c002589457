#pragma once
// The GUI's dialogs role of the window services (IDialogHost): Qt's file
// and folder dialogs, the variable and list tree editors, the combo picker,
// the text line and the image drape's options, each modal over the main
// window and run on the GUI thread (a call from another thread waits for
// the answer).
#include <QString>
#include <string>

#include "app/ui/GuiRooms.h"
#include "core/hostui/HostUi.h"

namespace vorn {

// "desc|pattern|desc|pattern|" (patterns split by ';') in Qt's form:
// "desc (pattern pattern);;desc (pattern)". A description without a
// pattern is left out; "*.*" becomes "*", which also matches names without
// a dot.
QString ToQtFileFilter(const std::string& filter);

class CGuiDialogHost : public IDialogHost {
 public:
  explicit CGuiDialogHost(SGuiRooms& rooms) : m_rooms(rooms) {}

  // The open or save dialog of Qt, the save dialog with its overwrite
  // question, the folder browser.
  bool ChooseFile(bool open, const std::string& title, const std::string& initial, const std::string& filter,
                  const std::string& defExt, std::string& chosen) override;
  bool ChooseSaveAsPath(const std::string& title, const std::string& filter, std::string& chosen) override;
  bool ChooseFolder(const std::string& start, std::string& chosen) override;
  // The combo picker (CSelectVarDlg sized by "ComboSel.Wnd.cx"/"cy").
  bool ChooseComboRow(const std::string& title, const std::vector<std::string>& rows, int chosen, int& picked) override;
  // The variable editor (dialogs/ui/VarEditorUi.h) and the list tree
  // editor (dialogs/ui/VarListTree_dlg.h).
  bool VarUI_EditVar(CVar* var, const char* title, CVarList* options) override;
  bool EditVarListTree(CVarList* list, const std::string& title, const SVarListTreeOptions& options) override;
  // The one-line prompt (CTextEdit_dlg).
  bool PromptText(const std::string& caption, const std::string& prompt, int width, std::string& text) override;
  // The image drape's options (view/ui/DesignMapDialogs.h).
  bool ViewImageOverlayDialog(IViewHost::SImageDrape& drape) override;

 private:
  SGuiRooms& m_rooms;
};

}  // namespace vorn
