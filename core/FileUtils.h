#pragma once
// File, path, text, date and version utilities. Paths use '/'; paths read
// from older files may hold '\', which the path functions accept as a
// separator too. A file's extension is everything after the first '.' of
// its name ("cli.xml"), never a dot of a folder name.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vorn {

bool FileExists(const std::string& path);       // a readable file (not a folder)
bool IsDirectory(const std::string& path);      // an existing folder
std::string GetDir(const std::string& path);    // before the last separator; "" when none or at 0
std::string StripDir(const std::string& path);  // after the last separator
std::string GetExt(const std::string& path);    // after the first '.' of the name
std::string StripExt(const std::string& path);  // up to that '.'
// The path relative to folder when it lies inside it, else unchanged; the
// path equal to the folder gives "".
std::string StripDefaultPath(const std::string& path, const std::string& folder);
// Each "name/.." pair removed ("/a/b/../c" -> "/a/c"); a leading ".." stays.
std::string StripEllipses(const std::string& path);
// file relative to folder ("../x.raw"); both must be absolute, else the
// error is reported and false returned. A trailing separator of the folder
// does not matter.
bool GetRelativePath(const std::string& file, const std::string& folder, std::string& out);
// True when path lies strictly below folder (the folder itself is not below
// itself). The one containment test of the program, in two rules:
// - followLinks false: by the text alone, with '\' read as '/' and "name/.."
//   pairs resolved; a ".." left over refuses. For paths that need not exist
//   yet (a project's map files beside the project file).
// - followLinks true: after resolving symbolic links on disk (the parts that
//   exist), so that a link inside the folder cannot point out of it. For
//   anything that is deleted (the session's temporary folder).
bool IsPathBeneath(const std::string& path, const std::string& folder, bool followLinks);
// Creates the folder and its missing parents; false for an empty path or
// when the folder does not exist afterwards.
bool CreateDir(const std::string& path);
// Writes all of text to an open file descriptor, resuming after signals;
// false on a short write that cannot be finished.
bool WriteAllToFd(int fd, const std::string& text);

// Upper-case hexadecimal, two digits a byte, high nibble first.
bool BinToHex(const void* bytes, size_t count, std::string& out);
// Letters and digits only count; an empty or odd number of digits, or a
// letter that is no hex digit, fails.
bool HexToBin(const std::string& text, std::vector<uint8_t>& out);

bool GetDateStr(std::string& out);  // DD-MM-YYYY, local time
bool GetTimeStr(std::string& out);  // HH:MM:SS, local time
std::string GetDateStr();
std::string GetTimeStr();
// "day month year" split at blanks and '-'; the month a number or an English
// name ("Mar", "March", "Sept" ...); a two-digit year means 20xx.
bool ParseDateStr(const std::string& text, int& year, int& month, int& day);

// "a.b.c.d", missing parts 0; an empty first part fails.
bool ParseVersionStr(const std::string& text, int& v1, int& v2, int& v3, int& v4);
// 0 equal, 1 when text1 is later, 2 when text2 is, -1 when one cannot be read.
int CompareVersions(const std::string& text1, const std::string& text2);

// One blank-separated or double-quoted token; returns the characters read.
int Vornio_fread_str(FILE* file, std::string& out);
// Characters up to one of the delimiters (consumed, not kept); returns the
// characters read including it, 0 at the end of the file.
int Vornio_fread_until(FILE* file, std::string& out, const char* delimiters, int count);

}  // namespace vorn
