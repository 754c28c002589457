#pragma once
// The built-in display schemes and the text file schemes.ini that stores the
// user's design-map schemes.
#include <string>

namespace vorn {

class CVarList;

// Makes the built-in schemes in the lists "Schemes.HF" and "Schemes.DM" of
// display (the settings tree's "Display" list), replacing earlier copies of
// them. False with a message when a list cannot be made.
bool MakeDefaultSchemes(CVarList& display);
// The file text of the design-map schemes that are not built in, with "\n"
// line ends (the file itself has CR LF).
std::string FormatSchemesIni(const CVarList& dmSchemes);
// Reads schemes.ini text (CR and LF alike) and appends its schemes to
// dmSchemes; a name already in the list is refused and the values after it
// go into a scratch scheme that is then dropped.
void ParseSchemesIni(const std::string& text, CVarList& dmSchemes);

}  // namespace vorn
