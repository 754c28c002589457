#pragma once
// The GUI's material editor (IMaterialEditor, project/resources/Material.h):
// CMaterialEditor_dlg (dialogs/ui/ResourceEditors.h) modal over the main
// window, on the GUI thread (a call from another thread waits for it).
#include "app/ui/GuiRooms.h"
#include "project/resources/Material.h"

namespace vorn {

class CGuiMaterialEditor : public IMaterialEditor {
 public:
  explicit CGuiMaterialEditor(SGuiRooms& rooms) : m_rooms(rooms) {}
  bool EditMaterial(CMaterial* material) override;

 private:
  SGuiRooms& m_rooms;
};

}  // namespace vorn
