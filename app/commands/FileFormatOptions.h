#pragma once
// The map file-format preferences without a window: the working copy of the
// settings tree's "Formats" list that CFileFormatOptions_dlg (app/ui) edits,
// the current item with the buttons and the description it gives, "Use
// format" and "Make default" on the copy, and what the preferences command
// does with the copy after OK (OnFilePreferences, ProjectCommands.h).
//
// The copy is private: the settings tree, the maps and the settings files
// are untouched until the command takes the copy back, so that Cancel
// discards every change.
//
// Threads: the GUI thread.
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class CVar;
class CVarList;
class IFileCmdProject;

inline constexpr const char* kNoFormatSelectedText = "No file format is selected.";
inline constexpr const char* kNotNativeFormatText =
    "This format is not native to Vorn, and is available\r\nonly for import and/or export. It cannot, therefore,\r\n"
    "be used in this way.";
inline constexpr const char* kEditOptionsTitle = "Edit options for '%s'";
// The path setting of the dialog's "On-line help" link, created with its
// default when missing.
inline constexpr const char* kFormatsHelpSetting = "Vorn.User-guide.Formats";
inline constexpr const char* kFormatsHelpDefault = "https://vorn.example.org/guide/file-formats.html";

// What the three buttons may do for an item of the tree: "Use format" and
// "Make default" for a native format, "Options..." for a format that has
// options; nothing for a list or no item.
struct SFormatButtons {
  bool use = false;
  bool makeDefault = false;
  bool options = false;
  bool operator==(const SFormatButtons&) const = default;
};
SFormatButtons FormatButtonsFor(const CVar* item);
// The format's summary, or "No file format is selected." for anything else.
std::string FormatDescriptionFor(const CVar* item);
// The target of the "On-line help" link.
std::string GetFormatsHelpTarget();

class CFileFormatOptions {
 public:
  CFileFormatOptions();
  ~CFileFormatOptions();
  CFileFormatOptions(const CFileFormatOptions&) = delete;
  CFileFormatOptions& operator=(const CFileFormatOptions&) = delete;

  // Copies "Formats" of the settings tree, under its lock, into the working
  // copy; false (reported) when it is missing or cannot be copied, the copy
  // then empty.
  bool MakeWorkingCopy();
  // The working copy's list, null when there is none.
  CVarList* GetFormatsList() const;

  // The item selected last (not owned: an item of the copy), or null.
  CVar* GetCurrent() const { return m_current; }
  void SetCurrent(CVar* item) { m_current = item; }
  SFormatButtons GetButtons() const { return FormatButtonsFor(m_current); }
  std::string GetDescription() const { return FormatDescriptionFor(m_current); }
  // The current format's options when "Options..." applies, else null.
  CVarList* GetCurrentOptions() const;

  // "Use format" and "Make default": the current format becomes the active
  // (default) one of its list, the others of that list lose the flag. A
  // format that is not native shows the warning and changes nothing. False
  // when nothing changed.
  bool SelectCurrent();
  bool DefaultCurrent();
  // Forgets the current item (reporting a format whose descriptor is gone).
  void CloseActivePane();
  // Forgets the current item and deletes the working copy.
  void FreeFormats();
  // Hands the working copy over (after OK); the object then holds none.
  std::unique_ptr<CVar> TakeFormats();

 private:
  // active: the Active flag, else Default.
  bool MarkCurrent(bool active);

  std::unique_ptr<CVar> m_formats;
  CVar* m_current = nullptr;
};

// After OK in the preferences: for each saved project map whose chosen
// format in the copy differs from the one it uses, a mosaic takes the new
// format at once, a flat map is loaded when not ready and loses "IsSaved".
// Then "Formats" is replaced by the copy and formats.ini.xml saved. Returns
// the long names of the flat maps to save again.
std::vector<std::string> ApplyFormatChanges(IFileCmdProject& project, const CVar& formats);

}  // namespace vorn
