#pragma once
// Applying a patch file that came from outside (the command line, a dropped
// file, "Load patch file..."). A patch may move the plug-in, temporary,
// settings or resources folders, add or enable plug-ins, name the program
// started as script editor or change the update addresses: such lines are
// shown to the user and applied only on a second Yes. Without a GUI the
// questions take their defaults, so those lines are skipped.
#include <string>
#include <vector>

namespace vorn {

// The branches a patch may change only with the user's consent.
inline constexpr const char* kProtectedPatchBranches[] = {"Paths", "Extensions", "Local.PreferredApps",
                                                          "Local.UpdateManager"};

// Whether a settings path lies in a protected branch: the branch itself or
// below it, whole names compared, case ignored ("paths.vorn.tempdir" is,
// "PathsX.y" is not).
bool IsProtectedPatchPath(const std::string& path);

struct SPatchLine {
  int number = 0;    // from 1, as the patch log counts
  std::string text;  // the line as written, without its CR
  std::string path;  // the settings path it addresses
};

// The "set" and "del" lines of the file that address a protected branch,
// read without applying anything; empty when none or the file is unreadable.
std::vector<SPatchLine> FindProtectedPatchLines(const std::string& fileName);

// The whole consent: "Are you really sure you want to apply the patch file
// '%s'?" (Yes/No, default Yes); on Yes the protected lines, if any, are
// listed in a second question (Yes/No, warning icon, default No); on No
// they are skipped and logged. The rest is applied (Vornio_LoadPatchFile)
// and "Patch succeeded!" or "Patch failed!" shown. True when the patch was
// applied in full of what was agreed.
bool ApplyPatchFileWithConsent(const std::string& fileName);
// The second question and the application alone, for a file the user chose
// in the menu (which shows its own notice): true when what was agreed applied.
bool ApplyPatchLinesWithConsent(const std::string& fileName);

}  // namespace vorn
