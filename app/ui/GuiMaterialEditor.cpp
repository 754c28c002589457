/*
 * Runs the material editor through OnGui; without an application object nothing opens and the
 * answer stays false.
 */
#include "app/ui/GuiMaterialEditor.h"

#include "dialogs/ui/ResourceEditors.h"

namespace vorn {

bool CGuiMaterialEditor::EditMaterial(CMaterial* material) {
  bool ok = false;
  OnGui([&] { ok = RunMaterialEditor(m_rooms.main.data(), material); });
  return ok;
}

}  // namespace vorn
