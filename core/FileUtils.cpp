/*
 * Works on paths as plain text, asks the file system about files and folders, and turns bytes,
 * dates and version numbers into text or back. Functions that resolve ".." or build a relative
 * path split the text into components, drop what cancels out and join the rest with '/'. No state
 * is kept between calls; results come back by value or through reference arguments. The readers at
 * the end advance the FILE they are given, so successive calls walk through it.
 */
#include "core/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"

namespace vorn {

namespace {
bool IsSep(char c) { return c == '/' || c == '\\'; }

size_t LastSep(const std::string& path) { return path.find_last_of("/\\"); }

// Components of a path split on '/' and '\', empty ones dropped.
std::vector<std::string> SplitComponents(const std::string& path) {
  // "/a//b/" gives {"a", "b"}. The leading separator is lost here, so a caller that needs it must
  // note it separately, as StripEllipses does.
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (IsSep(c)) {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

std::string JoinComponents(const std::vector<std::string>& parts, size_t from, bool absolute) {
  std::string out = absolute ? "/" : "";
  for (size_t i = from; i < parts.size(); ++i) {
    if (i > from) out += '/';
    out += parts[i];
  }
  return out;
}

// Leading decimal digits as a number; 0 when there are none.
int LeadingInt(const std::string& text) {
  long value = 0;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 1000000000L) break;
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // stat succeeds without read permission on the file itself, so only opening it shows that it can
  // be read.
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool IsDirectory(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string GetDir(const std::string& path) {
  size_t pos = LastSep(path);
  // "/x" and "x" both give "", so a caller cannot tell a file in the root from one without a
  // folder.
  if (pos == std::string::npos || pos == 0) return std::string();
  return path.substr(0, pos);
}

std::string StripDir(const std::string& path) {
  size_t pos = LastSep(path);
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string GetExt(const std::string& path) {
  // The search for the dot starts after the last separator or ':', so "/a.b/cli" has no extension,
  // while "/a.b/x.tar.gz" has "tar.gz".
  size_t start = path.find_last_of("/\\:");
  start = start == std::string::npos ? 0 : start + 1;
  size_t dot = path.find('.', start);
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string StripExt(const std::string& path) {
  size_t start = path.find_last_of("/\\:");
  start = start == std::string::npos ? 0 : start + 1;
  size_t dot = path.find('.', start);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string StripDefaultPath(const std::string& path, const std::string& folder) {
  std::string base = folder;
  while (base.size() > 1 && IsSep(base.back())) base.pop_back();
  if (base.empty() || path.size() < base.size() || path.compare(0, base.size(), base) != 0) return path;
  if (path.size() == base.size()) return std::string();
  // Only at a folder boundary: "/data2/x" does not lie in "/data".
  if (base == "/") return path.substr(1);
  // The index is in range: a shorter path and one of equal length have already returned.
  if (!IsSep(path[base.size()])) return path;
  return path.substr(base.size() + 1);
}

std::string StripEllipses(const std::string& path) {
  // Without ".." the text comes back untouched, with doubled separators and '\' kept; otherwise
  // the result is rebuilt with single '/'.
  if (path.find("..") == std::string::npos) return path;
  const bool absolute = !path.empty() && IsSep(path[0]);
  std::vector<std::string> out;
  for (const std::string& part : SplitComponents(path)) {
    // Only a real name can be cancelled. "a/../../b" drops "a", keeps the second ".." because
    // nothing is left to cancel, and gives "../b".
    if (part == ".." && !out.empty() && out.back() != "..")
      out.pop_back();
    else if (part == ".." && absolute && out.empty())
      continue;  // nothing above the root
    else
      out.push_back(part);
  }
  std::string result = JoinComponents(out, 0, absolute);
  // Splitting dropped the trailing separator, so it is put back. With no components left this is
  // skipped, or "/a/../" would become "//".
  if (!path.empty() && IsSep(path.back()) && !out.empty()) result += '/';
  return result;
}

bool WriteAllToFd(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 counts as failure too; retrying it could loop forever without progress.
    if (n <= 0) return false;
    // write may take only part of the text: if 4 of 10 bytes go out, the next call starts at byte
    // 4 with 6 left.
    done += static_cast<size_t>(n);
  }
  return true;
}

bool IsPathBeneath(const std::string& path, const std::string& folder, bool followLinks) {
  if (path.empty() || folder.empty()) return false;
  if (!followLinks) {
    auto slashes = [](std::string s) {
      std::replace(s.begin(), s.end(), '\\', '/');
      return s;
    };
    std::string f = StripEllipses(slashes(path));
    std::string d = StripEllipses(slashes(folder));
    if (d.back() != '/') d += '/';
    // The size test refuses the folder itself, since d ends in '/' and a path below it must be
    // longer.
    return f.size() > d.size() && f.compare(0, d.size(), d) == 0 && f.find("/../") == std::string::npos;
  }
  std::error_code ec;
  // weakly_canonical resolves links in the part that exists and normalises the rest as text.
  // Errors arrive in ec instead of being thrown, and they refuse the path.
  auto p = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  auto r = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return false;
  auto pi = p.begin();
  for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi) {
    if (ri->empty()) continue;  // trailing separator of the folder
    if (pi == p.end() || *pi != *ri) return false;
  }
  // Something must remain after the folder's components. The folder itself leaves nothing, or just
  // the empty element of a trailing separator.
  return pi != p.end() && !pi->empty();
}

bool GetRelativePath(const std::string& file, const std::string& folder, std::string& out) {
  if (!IsAbsolutePath(file)) {
    ReportError("GetRelativePath error:\r\n - lpFileName must be an absolute path");
    return false;
  }
  if (!IsAbsolutePath(folder)) {
    ReportError("GetRelativePath error:\r\n - lpDir must be an absolute path");
    return false;
  }
  // Components are compared exactly, case included, and ".." is not resolved here. For
  // "/a/b/x.raw" and folder "/a/c", one component is shared, "c" becomes "../", and the result is
  // "../b/x.raw".
  const std::vector<std::string> f = SplitComponents(file);
  const std::vector<std::string> d = SplitComponents(folder);
  size_t common = 0;
  while (common < f.size() && common < d.size() && f[common] == d[common]) ++common;
  out.clear();
  for (size_t i = common; i < d.size(); ++i) out += "../";
  out += JoinComponents(f, common, false);
  // When the file is itself a parent of the folder, no name follows the last "../": "/a" seen from
  // "/a/b" gives "..", not "../".
  if (out.size() > 1 && out.back() == '/' && common == f.size()) out.pop_back();
  return true;
}

bool CreateDir(const std::string& path) {
  if (path.empty()) return false;
  std::string native = path;
  for (char& c : native)
    if (c == '\\') c = '/';
  std::error_code ec;
  std::filesystem::create_directories(native, ec);
  // create_directories also returns false when the folder was already there, so the outcome is
  // judged by looking at the disk.
  return IsDirectory(native);
}

bool BinToHex(const void* bytes, size_t count, std::string& out) {
  static const char kDigits[] = "0123456789ABCDEF";
  out.clear();
  // Null is accepted with a count of 0 and gives an empty string; with a larger count it fails and
  // leaves out empty.
  if (!bytes && count) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  out.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 0x0F];
  }
  return true;
}

bool HexToBin(const std::string& text, std::vector<uint8_t>& out) {
  std::string digits;
  // Separators vanish, so "0A-1f" reads as 0A 1F. The 'x' of "0x1F" is kept as a letter and makes
  // the conversion fail below.
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c))) digits += c;
  out.clear();
  if (digits.empty() || digits.size() % 2) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<uint8_t> bytes;
  bytes.reserve(digits.size() / 2);
  for (size_t i = 0; i < digits.size(); i += 2) {
    int hi = nibble(digits[i]);
    int lo = nibble(digits[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  // Bytes are gathered in a local vector and handed over only when complete, so a failure leaves
  // out empty, never half filled.
  out.swap(bytes);
  return true;
}

namespace {
bool LocalNow(std::tm& tm) {
  std::time_t now = std::time(nullptr);
  // localtime_r fills the caller's struct; localtime would return a static buffer that other
  // threads may overwrite.
  return localtime_r(&now, &tm) != nullptr;
}
}  // namespace

bool GetDateStr(std::string& out) {
  std::tm tm{};
  if (!LocalNow(tm)) return false;
  // tm_mon counts from 0 and tm_year from 1900, so 2 and 124 are printed as 03 and 2024.
  out = StrFormat("%02d-%02d-%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  return true;
}

bool GetTimeStr(std::string& out) {
  std::tm tm{};
  if (!LocalNow(tm)) return false;
  out = StrFormat("%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return true;
}

std::string GetDateStr() {
  std::string out;
  // The result is not checked: on failure out is still empty, and that is what the caller gets.
  GetDateStr(out);
  return out;
}

std::string GetTimeStr() {
  std::string out;
  GetTimeStr(out);
  return out;
}

bool ParseDateStr(const std::string& text, int& year, int& month, int& day) {
  static const struct {
    const char* shortName;
    const char* longName;
  } kMonths[] = {{"Jan", "January"},    {"Feb", "February"}, {"Mar", "March"},    {"Apr", "April"},
                 {"May", "May"},        {"Jun", "June"},     {"Jul", "July"},     {"Aug", "August"},
                 {"Sept", "September"}, {"Oct", "October"},  {"Nov", "November"}, {"Dec", "December"}};
  // Starts with one empty field so that back() is valid from the first character. Two separators
  // in a row make an empty field, so "1  Mar 2024" has four and fails.
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == ' ' || c == '-')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  if (fields.size() != 3) return false;
  // Day and year are stored before the month is known to be readable, so the outputs count only
  // when true is returned.
  day = LeadingInt(fields[0]);
  year = LeadingInt(fields[2]);
  // Only a two-digit year is short for 20xx; 1999 stays 1999.
  if (year >= 0 && year < 100) year += 2000;
  month = LeadingInt(fields[1]);
  // LeadingInt gives 0 for a name, which leads to the table: "Mar" is at index 2 and becomes 3. A
  // month written as "0" takes the same way and fails.
  if (month == 0) {
    for (int i = 0; i < 12 && month == 0; ++i)
      if (EqualNoCase(fields[1], kMonths[i].shortName) || EqualNoCase(fields[1], kMonths[i].longName)) month = i + 1;
    if (month == 0) return false;
  }
  return true;
}

bool ParseVersionStr(const std::string& text, int& v1, int& v2, int& v3, int& v4) {
  int* parts[4] = {&v1, &v2, &v3, &v4};
  int values[4] = {0, 0, 0, 0};
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t dot = text.find('.', start);
    std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // An empty later part ends the reading with the rest 0, so "2." is 2.0.0.0. After a final dot
    // start equals the text's length, which substr still accepts.
    if (part.empty()) {
      if (i == 0) return false;
      break;
    }
    values[i] = LeadingInt(part);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // Written only here, so a failed parse leaves the caller's numbers as they were.
  for (int i = 0; i < 4; ++i) *parts[i] = values[i];
  return true;
}

int CompareVersions(const std::string& text1, const std::string& text2) {
  int a[4], b[4];
  if (!ParseVersionStr(text1, a[0], a[1], a[2], a[3])) {
    ReportError("CompareVersions error:\r\n - can't resolve string1");
    return -1;
  }
  if (!ParseVersionStr(text2, b[0], b[1], b[2], b[3])) {
    ReportError("CompareVersions error:\r\n - can't resolve string2");
    return -1;
  }
  for (int i = 0; i < 4; ++i)
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : 2;
  return 0;
}

int Vornio_fread_str(FILE* file, std::string& out) {
  out.clear();
  if (!file) return 0;
  int consumed = 0;
  bool quoted = false;
  bool started = false;
  for (;;) {
    // Kept as int, because as a char the byte 0xFF could not be told from EOF.
    int c = std::fgetc(file);
    if (c == EOF) {
      if (quoted) ReportError("Vornio_fread_str warning:\r\n - string open at EOF");
      break;
    }
    ++consumed;
    if (c == ' ' || c == '\t') {
      if (quoted) {
        out += static_cast<char>(c);
        continue;
      }
      // Blanks before the token are skipped and the one after it is consumed. The count includes
      // both, so it can exceed the token's length.
      if (started) break;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (quoted) {
        ReportError("Vornio_fread_str warning:\r\n - newline in string");
        continue;
      }
      if (started) break;
      continue;
    }
    if (c == '"') {
      // The closing quote ends the token at once. Reading "a b" with its quotes returns 5 and
      // leaves the following blank for the next call. An empty pair gives "" but returns 2, unlike
      // the 0 at the end of the file.
      if (quoted) break;
      quoted = true;
      started = true;
      continue;
    }
    started = true;
    out += static_cast<char>(c);
  }
  return consumed;
}

int Vornio_fread_until(FILE* file, std::string& out, const char* delimiters, int count) {
  out.clear();
  if (!file) return 0;
  int consumed = 0;
  for (;;) {
    int c = std::fgetc(file);
    if (c == EOF) break;
    ++consumed;
    bool isDelimiter = false;
    for (int i = 0; delimiters && i < count; ++i)
      if (static_cast<char>(c) == delimiters[i]) isDelimiter = true;
    if (isDelimiter) break;
    out += static_cast<char>(c);
  }
  // One more than the length of out when a delimiter was met, equal to it when the file ended
  // first: "ab;c" split at ';' returns 3, then 1.
  return consumed;
}

}  // namespace vorn
