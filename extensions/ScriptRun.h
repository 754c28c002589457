#pragma once
// Script running: the host's one way into the script languages, which it
// never interprets itself. A text goes to the registered function of the
// language's plug-in, called by name on the caller's thread:
//   "qta" (any case)  "Quenta.RunScriptEx" with a list "args" of the strings
//                     "ScriptStr", "FileName" and "WorkingDir"
//   "py"  (any case)  "Olvanne.RunScript" with "args" holding "ScriptStr"
// The result goes into the caller's result variable, or the function's own
// when none is given.
//
// Olvanne is not delivered with the program: without it a Python script
// asks whether to open the plug-in's download page (the setting
// "Paths.Olvanne.Download page", an http(s) link; kOlvanneDownloadPage when
// unset) and fails whatever the answer.
//
// The script editor is the outside plug-in Elmsvane ("Elmsvane.EditScriptUI").
// The script list ("Fennmark.mem.shared.scripts.files") holds one string per
// script, named by the script's name (its file name without folder and
// extension) and holding its path.
#include <string>

namespace vorn {

class CVar;
class CVarList;
class CSettingsTree;

inline constexpr const char* kOlvanneDownloadSetting = "Olvanne.Download page";  // below "Paths."
inline constexpr const char* kOlvanneDownloadPage = "https://plugins.example.org/olvanne/";

// Runs a script text in a language ("qta", "py"); rval, fileName and
// workingDir may be null. The plug-in function's outcome, or false.
bool RunScript(const char* language, const char* script, CVar* rval, const char* fileName, const char* workingDir);
// Runs a script file; its language is its extension (after the first dot of
// the file name, so "a.qta.txt" is "qta.txt"). Line ends are read as "\n".
bool RunScriptFile(const char* path, CVar* rval);

// Adds to list the "qta" and "py" files below folder (sub-folders too, in the
// order found), each as a string named by its script name and holding its
// full path, unless the list has an item of that name or a string naming
// the same file (relative paths taken below folder). The first file found
// for a name wins; what the list held stays as it was.
void ScanScriptFolderInto(const std::string& folder, CVarList& list);
// Makes ScanScriptFolderInto the settings tree's scan of the script list.
void InstallScriptFolderScanner(CSettingsTree& tree);

namespace Vornfns {
// Opens the script editor on a script text (isFile false; null: a new
// script) or a script file (isFile true). True when the editor reports the
// script edited and saved (its int result 0).
bool EditScript(const char* script, bool isFile);
// ScanScriptFolderInto for the folder "Scripts" of the resources path
// ("Paths.Vorn.Resources"); true also when nothing was found.
bool ScanScriptFolder(CVarList* list);
}  // namespace Vornfns

}  // namespace vorn
