#pragma once
// CFileSwitch: several files of one folder replaced as one, for the saves
// of a project (its project file, settings file, flat map files, mosaic
// master files and water-body list).
//
// While a switch is open on a thread (CFileSwitchScope), the writers that
// join it (the XML writer, the project's map saves, the mosaic master
// writer) write each file beneath the switch's folder to a new name beside
// its final name (SwitchWriteName). Switch() then:
//   1. flushes every new file and its folder (fsync),
//   2. writes and flushes the journal, a small file listing the renames
//      still to do: once it is in place the new files are the project,
//   3. renames the new files over the old ones, flushes the folders,
//   4. removes the journal.
// A process cut short before step 2 leaves the old files (and temporaries
// that the next open or save removes); after it, the next open or save
// finds the journal and finishes its renames first (FinishFileSwitch). So
// the folder holds either every old file or every new one.
//
// Journal ("<project>.journal"): the line "Vorn save journal", then per
// file the new name and the final name, each on a line of its own and
// relative to the journal's folder, then the line "end". It is written
// through a temporary file and a rename, so it is whole or absent.
//
// Temporary names: "<stem>~<pid>-<n>.<ext>" (stem up to the first dot of
// the file name); the other writers' temporaries are "<file>.tmp~<pid>",
// "<file>.<pid>.<n>.tmp" and "<file>.tmp<pid>" (and "<file>.tmp~" of
// older versions). RemoveStaleTemporaries removes those whose process no
// longer runs: two sessions may have one project open, and the other
// session's files in the making stay.
//
// Threads: a switch belongs to the thread that opened its scope; writers on
// other threads (tiles written as they leave a tile cache) never join it.
#include <string>
#include <vector>

namespace vorn {

class CFileSwitch {
 public:
  // folder: only files beneath it join; journal: the journal's path (in
  // folder).
  CFileSwitch(std::string folder, std::string journal);
  // Removes the new files of a switch that was not made.
  ~CFileSwitch();
  CFileSwitch(const CFileSwitch&) = delete;
  CFileSwitch& operator=(const CFileSwitch&) = delete;

  // The name to write instead of final: a new name beside it, the same for
  // every write of final; final itself when it lies outside the folder.
  std::string WriteName(const std::string& final);
  // The name that holds final's newest text: its new name once written.
  std::string ReadName(const std::string& final) const;
  // A write of final that failed: its new file goes, the old one stays.
  void Drop(const std::string& final);
  // Makes the switch (steps 1 to 4 above). New names that were never
  // written are left out. False (reported) when the new files could not be
  // flushed or the journal not written (the old files stay, the new ones
  // are removed), or when a rename failed after the journal was written
  // (the next open or save finishes it).
  bool Switch();

  const std::string& Folder() const { return m_folder; }
  // text with each new name (with or without its folder) as its final name.
  std::string Shown(std::string text) const;

 private:
  struct SEntry {
    std::string final, staged;
  };
  void RemoveStaged();

  std::string m_folder, m_journal;
  std::vector<SEntry> m_entries;
  bool m_done = false;
};

// The switch open on this thread, or null.
CFileSwitch* ActiveFileSwitch();
// Opens a switch for this thread for its lifetime (the one before it comes
// back at its end).
class CFileSwitchScope {
 public:
  explicit CFileSwitchScope(CFileSwitch& fileSwitch);
  ~CFileSwitchScope();
  CFileSwitchScope(const CFileSwitchScope&) = delete;
  CFileSwitchScope& operator=(const CFileSwitchScope&) = delete;

 private:
  CFileSwitch* m_previous;
};

// What a writer writes and reads for final: the active switch's names, or
// final itself without one.
std::string SwitchWriteName(const std::string& final);
std::string SwitchReadName(const std::string& final);
// A write of final that failed, for the active switch (none: nothing).
void SwitchDropName(const std::string& final);
// text with the new names of the active switch's files replaced by their
// final names: what a plug-in shows or reports of the file it was given
// names the file the user knows.
std::string SwitchShownText(std::string text);

// The journal of the project file projectFile ("<stem>.journal").
std::string FileSwitchJournalFor(const std::string& projectFile);
// Finishes the switch a journal lists: renames what is still to rename,
// flushes, removes the journal. True when there was no journal; false
// (reported) when it cannot be read or a rename failed (it stays).
bool FinishFileSwitch(const std::string& journal);
// Removes the temporary files of folder (not below it) whose final name
// begins with prefix followed by '.' or '_' and whose process has
// ended; returns how many went.
int RemoveStaleTemporaries(const std::string& folder, const std::string& prefix);

// fsync of a file and of a folder; false when it cannot be opened or
// flushed.
bool SyncFile(const std::string& path);
bool SyncFolder(const std::string& folder);

}  // namespace vorn
