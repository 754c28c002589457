#pragma once
// What the resource classes need of the application object: the resources
// folder and the application's material list. Implemented in
// app/VornAppResources.cpp; without an application object every call fails
// quietly (empty path, no material).
#include <string>

namespace vorn {

class CMaterial;

// "Paths.Vorn.Resources"; false when there is no application or setting.
bool ResGetResourcesPath(std::string& out);
// "<resources>/Climates": climates and materials live there. Empty when
// the resources folder is unknown.
std::string ResGetClimatesFolder();
// "<resources>/Vegetation".
std::string ResGetVegetationFolder();
// The first application material whose name equals name exactly.
CMaterial* ResFindMaterial(const std::string& name);
// A new material appended to the application's list; null on failure.
CMaterial* ResCreateMaterial();
// Deletes an application material (the object itself); false when absent.
bool ResDeleteMaterial(const CMaterial* material);

}  // namespace vorn

namespace vorn {

// Reads a mask definition file into a mask generator value (type 344), the
// mask generator's LoadFile. Until the derived maps set one, the mask scan
// finds the files and loads none.
using MaskFileLoader = bool (*)(void* maskGen, const std::string& path);
void SetMaskFileLoader(MaskFileLoader loader);
MaskFileLoader GetMaskFileLoader();

// Registers the resource types and fills the settings sequence's hooks
// (indexes, schemes, masks, resource names). Call once at start-up before
// CVornApp::LoadSettings.
bool InitResources();

}  // namespace vorn
