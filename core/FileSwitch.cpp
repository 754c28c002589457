/*
 * Replaces a group of files as one: each is staged under a temporary name, and a journal records
 * the renames still to do. Writers reach the switch open on their thread through the Switch...Name
 * functions, and Switch ends in FinishFileSwitch, the same routine that completes an interrupted
 * save, so both take one path. Call FinishFileSwitch before RemoveStaleTemporaries: the cleanup
 * goes by process id alone and would delete staged files that a journal of an ended process still
 * lists.
 */
#include "core/FileSwitch.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"

namespace vorn {

namespace {

constexpr const char* kJournalHeader = "Vorn save journal";
constexpr const char* kJournalEnd = "end";

// Not owned: CFileSwitchScope sets and restores it, and each thread sees its own pointer.
thread_local CFileSwitch* t_active = nullptr;
// Shared by all threads, so that two switches in one process never draw the same number; the
// process id in the name separates processes.
std::atomic<unsigned> g_serial{0};

// The separator test keeps "/proj2/a.xml" out of "/proj", and the size test asks for at least one
// character after the slash.
bool Beneath(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// "<stem>~<pid>-<n>.<ext>" beside final, stem up to the first dot of the
// name, so that the extension (which may choose the format) stays.
std::string NewNameBeside(const std::string& final) {
  // The dot is sought after the last slash, so a dot in a folder name doesn't count. With process
  // 812 and serial 3, "/p/town.map.xml" becomes "/p/town~812-3.map.xml"; a name without a dot gets
  // the tag at its end.
  const size_t slash = final.rfind('/');
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = final.find('.', nameAt);
  const std::string tag = StrFormat("~%d-%u", int(::getpid()), g_serial.fetch_add(1));
  if (dot == std::string::npos) return final + tag;
  return final.substr(0, dot) + tag + final.substr(dot);
}

// An empty range passes. That lets a bare ".tmp~" through, for which ToPid gives 0; the forms that
// need digits check the length themselves.
bool AllDigits(const std::string& s, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

long ToPid(const std::string& s, size_t from, size_t to) {
  return from < to ? std::strtol(s.substr(from, to - from).c_str(), nullptr, 10) : 0;
}

// One temporary form around name: the name it stands for and the process
// that made it (0: none named).
bool ParseOneForm(const std::string& name, std::string& inner, long& pid) {
  // "<file>.tmp~<pid>", and "<file>.tmp~" of older versions.
  if (size_t at = name.rfind(".tmp~"); at != std::string::npos && at > 0 && AllDigits(name, at + 5, name.size())) {
    inner = name.substr(0, at);
    pid = ToPid(name, at + 5, name.size());
    return true;
  }
  // "<file>.<pid>.<n>.tmp"
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
    // For "a.xml.812.3.tmp", end is 11, n is 9 and p is 5, which gives "a.xml" and process 812.
    const size_t end = name.size() - 4;
    const size_t n = name.rfind('.', end - 1);
    const size_t p = n == std::string::npos || n == 0 ? std::string::npos : name.rfind('.', n - 1);
    if (p != std::string::npos && p > 0 && n > p + 1 && end > n + 1 && AllDigits(name, p + 1, n) &&
        AllDigits(name, n + 1, end)) {
      inner = name.substr(0, p);
      pid = ToPid(name, p + 1, n);
      return true;
    }
  }
  // "<file>.tmp<pid>"
  if (size_t at = name.rfind(".tmp"); at != std::string::npos && at > 0 && name.size() > at + 4 &&
                                       AllDigits(name, at + 4, name.size())) {
    inner = name.substr(0, at);
    pid = ToPid(name, at + 4, name.size());
    return true;
  }
  // "<stem>~<pid>-<n>.<ext>", the tag before the first dot
  const size_t dot = std::min(name.find('.'), name.size());
  // For "town~812-3.map.xml" the tilde is at 4, the dash at 8 and the dot at 10, which gives
  // "town.map.xml" and process 812. Without a dot, dot is the name's length and the part after the
  // tag is empty.
  const size_t tilde = name.rfind('~', dot == 0 ? 0 : dot - 1);
  if (tilde != std::string::npos && tilde > 0 && tilde < dot) {
    const size_t dash = name.find('-', tilde);
    if (dash != std::string::npos && dash < dot && dash > tilde + 1 && dot > dash + 1 &&
        AllDigits(name, tilde + 1, dash) && AllDigits(name, dash + 1, dot)) {
      inner = name.substr(0, tilde) + name.substr(dot);
      pid = ToPid(name, tilde + 1, dash);
      return true;
    }
  }
  return false;
}

// A file name in one of the temporary forms: the final name it stands for
// (the innermost one when a temporary of a temporary) and the process that
// made it (0: the old form without one).
bool ParseTemporary(const std::string& name, std::string& final, long& pid) {
  std::string current = name, inner;
  bool any = false;
  // Peels one layer per pass, outermost first: "a~812-3.xml.tmp~900" becomes "a~812-3.xml", then
  // "a.xml". The bound limits this to four layers.
  for (int depth = 0; depth < 4; ++depth) {
    long found = 0;
    if (!ParseOneForm(current, inner, found)) break;
    // The outermost tag counts, 900 in that example, because that process made the file now on
    // disk.
    if (!any) pid = found;
    current = inner;
    any = true;
  }
  if (any) final = current;
  return any;
}

// Signal 0 delivers nothing and only tests that the process exists; EPERM means it exists but may
// not be signalled. The pid > 0 test matters because kill treats 0 and negative ids as process
// groups.
bool ProcessRuns(long pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

// A journal path that names a file of its own folder or below, with no
// way out of it.
bool SafeRelative(const std::string& rel) {
  if (rel.empty() || rel[0] == '/' || rel.find('\\') != std::string::npos) return false;
  size_t at = 0;
  // The <= gives a trailing slash one more pass: "maps/" ends in an empty part and is refused.
  while (at <= rel.size()) {
    size_t end = rel.find('/', at);
    if (end == std::string::npos) end = rel.size();
    const std::string part = rel.substr(at, end - at);
    if (part.empty() || part == "." || part == "..") return false;
    at = end + 1;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAllToFd(fd, text);
  ok = ok && ::fsync(fd) == 0;
  // close stands first so that the descriptor is released even after a failed write, and its own
  // result counts because some file systems report write errors only there.
  ok = (::close(fd) == 0) && ok;
  return ok;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // fread returns 0 both at the end and on an error; ferror tells them apart.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

bool SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return (::close(fd) == 0) && ok;
}

bool SyncFolder(const std::string& folder) {
  // New and renamed entries live in the folder itself, so flushing the files alone doesn't secure
  // their names.
  const int fd = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return (::close(fd) == 0) && ok;
}

// ---- The switch ----

CFileSwitch::CFileSwitch(std::string folder, std::string journal)
    : m_folder(std::move(folder)), m_journal(std::move(journal)) {
  while (m_folder.size() > 1 && m_folder.back() == '/') m_folder.pop_back();
}

// Switch sets m_done as it starts and handles the staged files from then on, so this cleans up
// only when Switch was never called.
CFileSwitch::~CFileSwitch() {
  if (!m_done) RemoveStaged();
}

std::string CFileSwitch::WriteName(const std::string& final) {
  // The journal holds one name per line, so a name with a newline can't be listed; it is written
  // in place, outside the switch.
  if (!Beneath(final, m_folder) || final.find('\n') != std::string::npos) return final;
  for (const SEntry& e : m_entries)
    if (e.final == final) return e.staged;
  m_entries.push_back({final, NewNameBeside(final)});
  return m_entries.back().staged;
}

// Until the staged file exists, a reader gets the old file, even if WriteName has already handed
// out a new name.
std::string CFileSwitch::ReadName(const std::string& final) const {
  for (const SEntry& e : m_entries)
    if (e.final == final && FileExists(e.staged)) return e.staged;
  return final;
}

void CFileSwitch::Drop(const std::string& final) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->final != final) continue;
    ::unlink(it->staged.c_str());
    // Erasing invalidates the iterator, hence the return at once. A later WriteName of the same
    // file draws a fresh name.
    m_entries.erase(it);
    return;
  }
}

std::string CFileSwitch::Shown(std::string text) const {
  for (const SEntry& e : m_entries) {
    // Matching bare names covers text with and without the folder. The search resumes after the
    // inserted name, so replaced text isn't scanned again.
    const std::string from = StripDir(e.staged), to = StripDir(e.final);
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

void CFileSwitch::RemoveStaged() {
  for (const SEntry& e : m_entries) ::unlink(e.staged.c_str());
  m_entries.clear();
}

bool CFileSwitch::Switch() {
  std::vector<SEntry> written;
  for (const SEntry& e : m_entries)
    if (FileExists(e.staged)) written.push_back(e);
  m_done = true;
  if (written.empty()) return true;
  auto undo = [&](const std::string& message) {
    ReportError(message);
    RemoveStaged();
    ::unlink((m_journal + StrFormat(".tmp~%d", int(::getpid()))).c_str());
    return false;
  };
  std::set<std::string> folders;
  for (const SEntry& e : written) {
    // A folder in the way would stop the renames half done.
    struct stat st {};
    if (::lstat(e.final.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return undo(StrFormat("CFileSwitch::Switch error:\r\n - cannot replace '%s': a folder is in the way",
                            e.final.c_str()));
    if (!SyncFile(e.staged))
      return undo(StrFormat("CFileSwitch::Switch error:\r\n - cannot flush '%s': %s", e.staged.c_str(),
                            std::strerror(errno)));
    // Collected in a set so that a folder holding several files is flushed once.
    folders.insert(GetDir(e.final));
  }
  // Staged files lie beside their final ones, so this secures the new names before the journal
  // refers to them.
  for (const std::string& folder : folders)
    if (!SyncFolder(folder))
      return undo(StrFormat("CFileSwitch::Switch error:\r\n - cannot flush folder '%s'", folder.c_str()));
  // The journal: from the moment it is in place the new files are the
  // project.
  const std::string base = GetDir(m_journal);
  // Cutting base and its slash makes names relative: with the journal in "/p",
  // "/p/maps/a~812-3.xml" is listed as "maps/a~812-3.xml". This needs each file to lie beneath the
  // journal's folder.
  std::string text = std::string(kJournalHeader) + "\n";
  for (const SEntry& e : written)
    text += e.staged.substr(base.size() + 1) + "\n" + e.final.substr(base.size() + 1) + "\n";
  text += std::string(kJournalEnd) + "\n";
  // This name has a form that ParseOneForm knows, so a leftover can be recognised later.
  const std::string journalTemp = m_journal + StrFormat(".tmp~%d", int(::getpid()));
  if (!WriteWholeFile(journalTemp, text) || ::rename(journalTemp.c_str(), m_journal.c_str()) != 0 ||
      !SyncFolder(base))
    return undo(StrFormat("CFileSwitch::Switch error:\r\n - cannot write the journal '%s': %s", m_journal.c_str(),
                          std::strerror(errno)));
  // The journal now answers for the staged files. With the entries gone this object can't unlink
  // them, even if a rename below fails.
  m_entries.clear();
  return FinishFileSwitch(m_journal);
}

// ---- The thread's switch ----

CFileSwitch* ActiveFileSwitch() { return t_active; }

// Scopes nest like a stack and must end in reverse order on the thread that opened them. Only a
// pointer is kept, so the switch must outlive its scope.
CFileSwitchScope::CFileSwitchScope(CFileSwitch& fileSwitch) : m_previous(t_active) { t_active = &fileSwitch; }

CFileSwitchScope::~CFileSwitchScope() { t_active = m_previous; }

std::string SwitchWriteName(const std::string& final) { return t_active ? t_active->WriteName(final) : final; }

std::string SwitchReadName(const std::string& final) { return t_active ? t_active->ReadName(final) : final; }

void SwitchDropName(const std::string& final) {
  if (t_active) t_active->Drop(final);
}

std::string SwitchShownText(std::string text) { return t_active ? t_active->Shown(std::move(text)) : text; }

// ---- After a save cut short ----

std::string FileSwitchJournalFor(const std::string& projectFile) { return StripExt(projectFile) + ".journal"; }

// Can be run again after stopping at any point: finished renames are skipped and the journal goes
// last. Every pair is checked before the first rename, so one bad line leaves all the files as
// they were.
bool FinishFileSwitch(const std::string& journal) {
  struct stat st {};
  if (::stat(journal.c_str(), &st) != 0) return true;
  std::string text;
  std::vector<std::string> lines;
  if (ReadWholeFile(journal, text)) {
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
  }
  // Two files make six lines: header, two pairs and end. A missing end line or an odd name between
  // them rejects the whole journal.
  const bool whole = lines.size() >= 2 && lines.front() == kJournalHeader && lines.back() == kJournalEnd &&
                     (lines.size() - 2) % 2 == 0;
  const std::string base = GetDir(journal);
  std::vector<std::pair<std::string, std::string>> renames;
  bool valid = whole;
  // With six lines i takes 1 and 3; the end line at index 5 is never read as a name.
  for (size_t i = 1; valid && i + 1 < lines.size(); i += 2) {
    const std::string& staged = lines[i];
    const std::string& final = lines[i + 1];
    std::string inner;
    long pid = 0;
    // Each line pair renames a temporary over the file it stands for, in
    // one folder: a journal can rename nothing else.
    valid = SafeRelative(staged) && SafeRelative(final) && GetDir(staged) == GetDir(final) &&
            ParseTemporary(StripDir(staged), inner, pid) && inner == StripDir(final);
    if (valid) renames.emplace_back(base + "/" + staged, base + "/" + final);
  }
  if (!valid) {
    ReportErrorF("FinishFileSwitch error:\r\n - cannot read the journal '%s' of a save cut short", journal.c_str());
    return false;
  }
  WriteLogStrF("FinishFileSwitch report:\r\n - finishing the save that '%s' lists", journal.c_str());
  std::set<std::string> folders;
  for (const auto& [staged, final] : renames) {
    // Added before the skip below, so that renames made by an earlier, interrupted run are flushed
    // as well.
    folders.insert(GetDir(final));
    // Gone already: renamed before the save was cut short.
    if (::access(staged.c_str(), F_OK) != 0) continue;
    if (::rename(staged.c_str(), final.c_str()) != 0) {
      ReportErrorF("FinishFileSwitch error:\r\n - cannot rename '%s' to '%s': %s", staged.c_str(), final.c_str(),
                   std::strerror(errno));
      // The journal stays, so a later call can go on from here.
      return false;
    }
  }
  // Must come before the journal is removed; otherwise a power loss could keep the removal and
  // lose a rename.
  for (const std::string& folder : folders) SyncFolder(folder);
  // ENOENT counts as success, since the journal is gone either way.
  if (::unlink(journal.c_str()) != 0 && errno != ENOENT) {
    ReportErrorF("FinishFileSwitch error:\r\n - cannot remove the journal '%s': %s", journal.c_str(),
                 std::strerror(errno));
    return false;
  }
  SyncFolder(base);
  return true;
}

int RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
  if (prefix.empty()) return 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  // Paths are gathered first and unlinked after closedir, so the folder doesn't change while it is
  // being read.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    std::string final;
    long pid = 0;
    if (!ParseTemporary(name, final, pid)) continue;
    // Prefix "town" accepts "town.xml" and "town_a.xml" but not "township.xml". The size test
    // makes sure that there is a character after the prefix to look at.
    if (final.size() <= prefix.size() || final.compare(0, prefix.size(), prefix) != 0 ||
        (final[prefix.size()] != '.' && final[prefix.size()] != '_'))
      continue;
    // This process's own files are in the making (a tile written on
    // another thread); so are those of a process that still runs.
    if (pid == long(::getpid()) || ProcessRuns(pid)) continue;
    struct stat st {};
    const std::string path = folder + "/" + name;
    // lstat doesn't follow links, so links and folders with such names stay.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) stale.push_back(path);
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& path : stale) {
    if (::unlink(path.c_str()) != 0) continue;
    WriteLogStrF("RemoveStaleTemporaries report:\r\n - removed '%s', left by a save cut short", path.c_str());
    ++removed;
  }
  return removed;
}

}  // namespace vorn
