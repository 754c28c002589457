/*
 * Registers the function families in a fixed order and combines their outcomes into one.
 */
#include "extensions/local/LocalFunctions.h"

#include <initializer_list>

namespace vorn {

bool RegisterLocalFunctions() {
  bool all = true;
  // family() stands to the left of && so that it still runs after an earlier family failed; with
  // the operands swapped, one failure would skip the remaining families.
  for (bool (*family)() :
       {RegisterLocalFunctions_Qevfunc, RegisterLocalFunctions_Application, RegisterLocalFunctions_Settings,
        RegisterLocalFunctions_Project, RegisterLocalFunctions_View, RegisterLocalFunctions_Calcman,
        RegisterLocalFunctions_File, RegisterLocalFunctions_System, RegisterLocalFunctions_ClassesFormat,
        RegisterLocalFunctions_ClassesClimate, RegisterLocalFunctions_ClassesLandType, RegisterLocalFunctions_Climate,
        RegisterLocalFunctions_Overlay, RegisterLocalFunctions_FileDialogs})
    all = family() && all;
  return all;
}

}  // namespace vorn
