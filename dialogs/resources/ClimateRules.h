#pragma once
// What the climate manager and the climate editor decide without a window:
// the list texts and button states, the unique names, the file-name
// completion, and the commit that replaces the application's climate list
// and re-binds the open project's climates to it.
//
// Threads: the UI thread. The commit takes the project's lock (through the
// project's own calls) before the settings tree's lock, as everywhere.
#include <string>
#include <vector>

namespace vorn {

class CClimate;
class CLandType;
class CVarList;

inline constexpr const char kNewClimateRow[] = "<< new climate >>";
inline constexpr const char kNewLandTypeRow[] = "<< new land type >>";
inline constexpr const char kBusyCalculating[] = "Sorry, Vorn is busy calculating something.";
// The rows of the calculation combo; row r (1 to 4) starts job r + 3.
inline constexpr const char* kClimateCalcRows[] = {"Calculate...", "Attributes map", "Normal map", "Light map",
                                                   "Texture map"};

// Equality ignoring case, for UTF-8 text: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic letters fold to lower case.
bool EqualNoCaseUtf8(const std::string& a, const std::string& b);

// A later name equal to an earlier one (ignoring case) becomes the earlier
// name with "-k", the first k from 2 to 254 that no name bears; when all are
// taken it stays. The first occurrence never changes.
void MakeNamesUnique(std::vector<std::string>& names);
// The same over the climates of a list (items of type 340).
void MakeClimateNamesUnique(CVarList& climates);

// The manager's list rows: "<< new climate >>", then each climate's name.
std::vector<std::string> ClimateManagerRows(const CVarList& climates);

struct SListButtons {
  std::string addText;  // "Create" or "Copy"
  bool edit = false, remove = false, up = false, down = false;
  bool go = false;             // manager: Go!
  std::string enableText;      // climate editor: "Enable" or "Disable"
};
// Row r selected (-1: none) of n climates, combo row calcRow.
SListButtons ClimateManagerButtons(int r, int n, int calcRow);
// The climate editor's land-type list: row r of n entries (entry 0 included).
SListButtons LandTypeListButtons(int r, int n, const CClimate& climate);
// "<< new land type >>", then "%d: name" (a disabled one "%d: /* name */").
std::vector<std::string> LandTypeRows(const CClimate& climate);

// The job of a calculation combo row, 0 for none.
int ClimateCalcJob(int row);

// The resources folder ("Vorn.Resources"); false with the warnings
// "<where> warning:\r\n - cannot retrieve resources path from AppVarList" or
// "... - invalid resources path container in AppVarList" reported.
bool GetResourcesFolder(const char* where, std::string& folder);

// OK's completion: ".cli.xml" appended unless the extension (after the
// first dot of the name) is "cli.xml" ignoring case; a relative name goes
// into "<resources>/Climates/" (kept relative, with the warning, without a
// resources folder).
std::string CompleteClimateFileName(const std::string& fileName);

// The empty-field notices of the editor's OK and Save; false after one.
bool CheckClimateFields(const std::string& name, const std::string& fileName);
bool CheckClimateFields(const CClimate& working);
// The climate editor's OK on its working copy: the checks, the file name
// completed, then the copy into the target (when there is one).
bool ClimateEditorOK(CClimate& working, CClimate* target);

// Whether a land type other than skip (entry 0 included when withEntry0)
// bears the name, ignoring case. An empty name is always free.
bool LandTypeNameTaken(const CClimate& climate, const std::string& name, int skip, bool withEntry0);

// The commit: saves every climate to its file, replaces the application's
// list by copies, re-binds the project's climates. While the project is busy
// nothing is freed: the busy notice, false. False with the messages of the
// failing step; a failing save leaves the project and the list as they were.
bool ApplyClimateList(CVarList& working);

// Go!: with a project that is not busy, commits and starts the job of the
// combo row. False when nothing was started.
bool ClimateManagerGo(CVarList& working, int calcRow);

}  // namespace vorn
