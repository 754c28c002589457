#pragma once
// The resource editors as plain calls, for the menu commands, the variable
// editor's slots and the material's edit operation. Each runs its dialog
// modally over parent (GUI thread) and answers true on OK.
//
//   RunClimateManager   the application's climate list; OK has committed it
//                       (files, list, project) and saved the climate index
//   RunClimateEditor    one climate, copied back on OK (no file written)
//   RunLandTypeEditor   one land type, edited in place
//   RunMaterialManager  the application's material list, replaced on OK; the
//                       caller saves the files (SaveAllMaterialFiles)
//   RunMaterialEditor   one material, copied back on OK
#include <QWidget>
#include <functional>
#include <string>

namespace vorn {

class CClimate;
class CLandType;
class CMaterial;

bool RunClimateManager(QWidget* parent);
bool RunClimateEditor(QWidget* parent, CClimate* climate);
bool RunLandTypeEditor(QWidget* parent, CLandType* landType);
bool RunMaterialManager(QWidget* parent);
bool RunMaterialEditor(QWidget* parent, CMaterial* material);

// Fills the variable editor's slots of the climate (340) and land-type (341)
// types with these editors, over the main window; Remove empties them. The
// material editor is CGuiMaterialEditor's (app/ui/GuiMaterialEditor.h).
void InstallResourceEditors();
void RemoveResourceEditors();

// What the land-type editor's "Manager..." button runs; null: the material
// manager. Tests put their own in.
using MaterialManagerRunner = std::function<bool(QWidget*)>;
void SetMaterialManagerRunner(MaterialManagerRunner runner);
// The runner set above, else RunMaterialManager.
bool RunMaterialManagerFor(QWidget* parent);

// The screenshot script's samples: "ClimateManager", "LandTypeEdit" (on its
// Parameters tab), "MaterialEditor". False for another name.
bool ShowResourceEditorForScreenshot(const std::string& name, QWidget* parent);

}  // namespace vorn
