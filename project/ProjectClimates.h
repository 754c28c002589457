#pragma once
// The project file's view of climates: the project list holds items of type
// 340 named after their climate that point, without owning, at the
// application's climates. Only names are needed here.
#include <string>

namespace vorn {

class CVarList;

// Name of the application climate at an index; empty when there is none.
std::string AppClimateName(int index);
// Adds the first application climate whose name equals name ignoring case
// (a climate already listed is kept once); false when there is none.
bool AddProjectClimateByName(CVarList& projectClimates, const std::string& name);
// The climate's file name when the resource layer can tell it, else "".
std::string ProjectClimateFileName(const CVarList& projectClimates, int index);

}  // namespace vorn
