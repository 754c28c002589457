#pragma once
// The climate file ("cli.xml"): one climate with its land types and the
// materials they need. The writer writes version "2.2"; the reader accepts
// "2.1" (materials inside the land types, converted to material files) and
// "2.2".
#include <string>

namespace vorn {

class CClimate;
class CLandType;
class CVarList;

bool SaveCLI_XML(const std::string& path, CClimate* climate);
// climate: a new, empty climate (entry 0 only); the file's land types are
// appended. loadMaterials: find the materials the climate needs (and convert
// a "2.1" file's materials).
bool LoadCLI_XML(const std::string& path, CClimate* climate, bool loadMaterials);

// The climate items in writing order below a list named by the climate (the
// XML member form of type 340 adds "Name" in front). False with
// "SaveCLI_XML error:\r\n - invalid name (fix failed)" when no free name.
bool WriteClimateItems(const CClimate& climate, CVarList& items);
// The land-type items in writing order (also the member form of type 341).
bool WriteLandTypeItems(const CLandType& landType, CVarList& items);
// Reads the land-type items of a "2.2" file into lt (material name too when
// withMaterialName); a missing optional item keeps the default.
void ReadLandTypeItems(const CVarList& items, CLandType& lt, bool withMaterialName);

}  // namespace vorn
