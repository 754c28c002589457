/*
 * Asks before a patch file is applied and singles out its lines that touch protected settings. The
 * file is scanned first without applying anything; the numbers of declined lines then go to
 * Vornio_LoadPatchFile as the ones to skip, so both readings must count lines alike.
 */
#include "app/PatchConsent.h"

#include <strings.h>

#include <fstream>
#include <sstream>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "maps/PatchFile.h"

namespace vorn {

bool IsProtectedPatchPath(const std::string& path) {
  for (const char* branch : kProtectedPatchBranches) {
    const size_t n = std::char_traits<char>::length(branch);
    if (path.size() < n || strncasecmp(path.c_str(), branch, n) != 0) continue;
    // A matching prefix is not enough. For "Paths", n is 5, so the path must end there or have a
    // '.' at index 5.
    if (path.size() == n || path[n] == '.') return true;
  }
  return false;
}

std::vector<SPatchLine> FindProtectedPatchLines(const std::string& fileName) {
  std::vector<SPatchLine> found;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return found;
  std::stringstream text;
  text << in.rdbuf();
  std::string line;
  int number = 0;
  while (std::getline(text, line)) {
    // Counted before anything is passed over, so blank and malformed lines keep their place in the
    // numbering.
    ++number;
    // The file is read in binary and getline removes only the LF, so the CR of a CRLF line is
    // still there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The reader drops a leading byte-order mark the same way.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    std::vector<std::string> fields;
    int bad = 0;
    if (!SplitPatchLine(line, fields, bad) || fields.size() < 2) continue;
    const std::string& op = fields[0];
    if (strcasecmp(op.c_str(), "set") != 0 && strcasecmp(op.c_str(), "del") != 0) continue;
    if (IsProtectedPatchPath(fields[1])) found.push_back({number, line, fields[1]});
  }
  return found;
}

bool ApplyPatchFileWithConsent(const std::string& fileName) {
  if (QueryUser(StrFormat("Are you really sure you want to apply the patch file '%s'?", fileName.c_str()),
                MB_YESNO | MB_ICONEXCLAMATION, IDYES) != IDYES)
    return false;
  const bool ok = ApplyPatchLinesWithConsent(fileName);
  ShowNotification(ok ? "Patch succeeded!" : "Patch failed!", ok ? MB_ICONINFORMATION : MB_ICONERROR);
  return ok;
}

bool ApplyPatchLinesWithConsent(const std::string& fileName) {
  std::vector<int> skip;
  const std::vector<SPatchLine> guarded = FindProtectedPatchLines(fileName);
  if (!guarded.empty()) {
    std::string list;
    for (const SPatchLine& line : guarded) list += (list.empty() ? "" : "\r\n") + line.text;
    const std::string question = StrFormat(
        "The patch file '%s' also changes where Vorn loads plug-ins, keeps its files, or which programs and web "
        "addresses it uses:\r\n\r\n%s\r\n\r\nApply these changes too?",
        fileName.c_str(), list.c_str());
    // The answer covers the protected lines as a group. On Yes the skip list stays empty and the
    // loader gets the whole file.
    if (QueryUser(question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, IDNO) != IDYES)
      for (const SPatchLine& line : guarded) skip.push_back(line.number);
  }
  return Vornio_LoadPatchFile(fileName.c_str(), skip);
}

}  // namespace vorn
