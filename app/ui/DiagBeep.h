#pragma once
// The information beep of the diagnostic and progress windows, counted so
// that tests can see how many sounded.
namespace vorn {

void DiagBeep();
int GetDiagBeepCount();

}  // namespace vorn
