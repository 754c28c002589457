/*
 * Draws random numbers from one state per thread and offers helpers for curves, small records,
 * folder deletion, size and version texts and UTF-8 decoding, which keep no state between calls.
 * Rand steps the state once, RandUnit and RandSigned go through Rand, and RandSignedFill moves the
 * state on by n steps while giving the values that n single calls would give. RandStateAfter works
 * out a later state without touching the thread's own. Memory readings pass through the code as
 * byte counts with -1 for a missing one, and both wide-character conversions rest on the same
 * strict decoder.
 */
#include "core/Utils.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VecTypes.h"
#include "platform/Folders.h"

#ifndef VORN_VERSION_MAJOR
// The guard looks at the major number alone, so a build that defines it must define the other
// three as well.
#define VORN_VERSION_MAJOR 2
#define VORN_VERSION_MINOR 9
// 98 is the character code of 'b': FormatVersionStr shows it as that letter, FormatVersionStr4 as
// 2 (98 - 97 + 1).
#define VORN_VERSION_REVISION 98
#define VORN_VERSION_BUILD 10
#endif

namespace vorn {

// ---- random source --------------------------------------------------------

namespace {
thread_local uint32_t t_randState = 1;
constexpr uint32_t kRandMul = 214013u, kRandAdd = 2531011u;
}  // namespace

void SeedRand(uint32_t seed) { t_randState = seed; }

uint32_t RandState() { return t_randState; }

uint32_t RandStateAfter(uint32_t state, uint64_t n) {
  // The step x -> a x + c applied n times, by squaring (mod 2^32).
  uint32_t mul = kRandMul, add = kRandAdd;
  // At bit j of n, mul and add describe a jump of 2^j steps. For n = 5 the state takes the jump of
  // 1, skips that of 2 and takes that of 4, so the cost grows with the bits of n, not with n.
  for (; n > 0; n >>= 1) {
    if (n & 1) state = state * mul + add;
    // Two jumps in a row give mul * (mul * x + add) + add, so the new add needs the old mul and
    // must be worked out before mul is squared.
    add = add * mul + add;
    mul *= mul;
  }
  return state;
}

int Rand() {
  // Unsigned overflow supplies the mod 2^32. From state 1 the new state is 2745024, and its bits
  // 16 to 30 give 41.
  t_randState = t_randState * kRandMul + kRandAdd;
  return static_cast<int>((t_randState >> 16) & 0x7FFF);
}

float RandUnit() { return static_cast<float>(Rand()) / 32767.0f; }

float RandSigned() { return 2.0f * RandUnit() - 1.0f; }

namespace {

// r / 32767.0f as a product: the double result rounds to the same float for
// every r of 0 .. 32767 (checked), and costs no division.
inline float SignedOf(uint32_t state) {
  const float unit = float(double((state >> 16) & 0x7FFF) * (1.0 / 32767.0));
  return 2.0f * unit - 1.0f;
}

// The generator k steps on from a state s is A[k] * s + C[k]: eight draws
// from one state at once instead of a chain of eight dependent steps.
struct SRandJump {
  // The Lo pair leads to the states 1 to 4 steps on, the Hi pair to those 5 to 8 steps on; mul8
  // and add8 move the base state past the whole block.
  v4u mulLo, addLo, mulHi, addHi;
  uint32_t mul8, add8;
};
constexpr SRandJump MakeRandJump() {
  uint32_t a[8] = {}, c[8] = {};
  uint32_t ak = 1, ck = 0;
  for (int k = 0; k < 8; ++k) {
    ak *= kRandMul;
    // Applies one more generator step to ak * s + ck, so the factor multiplies the old constant
    // too. After round k the pair stands for k + 1 steps.
    ck = ck * kRandMul + kRandAdd;
    a[k] = ak;
    c[k] = ck;
  }
  return {v4u{a[0], a[1], a[2], a[3]},
          v4u{c[0], c[1], c[2], c[3]},
          v4u{a[4], a[5], a[6], a[7]},
          v4u{c[4], c[5], c[6], c[7]},
          a[7],
          c[7]};
}
constexpr SRandJump kRandJump = MakeRandJump();

inline v4f SignedOf(v4u state) {
  const v4i r = v4i((state >> 16) & 0x7FFF);
  // Goes through double and back to float just as the scalar SignedOf does, so that a value does
  // not depend on whether it was drawn in a block or in the tail.
  const v4f unit = __builtin_convertvector(__builtin_convertvector(r, v4d) * (1.0 / 32767.0), v4f);
  return 2.0f * unit - 1.0f;
}

}  // namespace

void RandSignedFill(float* out, int n) {
  uint32_t state = t_randState;
  int i = 0;
  // For n = 10 one block fills out[0] to out[7] and the loop below draws the last two. With n of 0
  // or less nothing is written and the state stays as it was.
  for (; i + 8 <= n; i += 8) {
    const v4f lo = SignedOf(kRandJump.mulLo * state + kRandJump.addLo);
    const v4f hi = SignedOf(kRandJump.mulHi * state + kRandJump.addHi);
    // memcpy puts no alignment demand on out, which a store through a vector pointer would.
    std::memcpy(out + i, &lo, sizeof lo);
    std::memcpy(out + i + 4, &hi, sizeof hi);
    state = kRandJump.mul8 * state + kRandJump.add8;
  }
  for (; i < n; ++i) {
    state = state * kRandMul + kRandAdd;
    out[i] = SignedOf(state);
  }
  // The state is worked on in a local and stored once, so a later Rand() goes on right after the
  // last value written.
  t_randState = state;
}

// ---- curves -----------------------------------------------------------------

float CosInterp(float x) { return static_cast<float>((std::cos(3.14159 * x - 3.14159) + 1.0) * 0.5); }

float ExpSigmoid(float x, float b) {
  // With k = ln 2 / b, exp(-k * b) is 1/2: x = b gives (2 - 0.5) * 0.5 = 0.75 and x = -b gives
  // 0.25. Both branches meet at 0.5 for x = 0.
  const float k = static_cast<float>(std::log(2.0) / b);
  if (x > 0) return (2.0f - std::exp(-k * x)) * 0.5f;
  return std::exp(k * x) * 0.5f;
}

// ---- records ----------------------------------------------------------------

int ColourDot(const SColour& a, const SColour& b) {
  // The casts make a stored 255 count as -1, so (255, 0, 0) and (1, 0, 0) give -1. The largest
  // sum, 3 * 128 * 128, is far inside int.
  return static_cast<int8_t>(a.r) * static_cast<int8_t>(b.r) + static_cast<int8_t>(a.g) * static_cast<int8_t>(b.g) +
         static_cast<int8_t>(a.b) * static_cast<int8_t>(b.b);
}

float ColourCosine(const SColour& a, const SColour& b) {
  const float lenA = std::sqrt(static_cast<float>(ColourDot(a, a)));
  const float lenB = std::sqrt(static_cast<float>(ColourDot(b, b)));
  // A zero vector has no direction; 0 rather than a NaN that would spread
  // through a whole map.
  if (lenA == 0.0f || lenB == 0.0f) return 0.0f;
  return static_cast<float>(ColourDot(a, b)) / (lenA * lenB);
}

SColour InitColour(uint8_t r, uint8_t g, uint8_t b) { return SColour{r, g, b}; }

SColour ColourFromRGB(uint32_t rgb) {
  // 0x00102030 becomes r 0x30, g 0x20, b 0x10. The top byte is dropped, and ColourToRGB gives it
  // back as zero.
  return SColour{static_cast<uint8_t>(rgb & 0xFF), static_cast<uint8_t>((rgb >> 8) & 0xFF),
                 static_cast<uint8_t>((rgb >> 16) & 0xFF)};
}

uint32_t ColourToRGB(const SColour& c) {
  return static_cast<uint32_t>(c.r) | (static_cast<uint32_t>(c.g) << 8) | (static_cast<uint32_t>(c.b) << 16);
}

SVector3f InitVector3f(float x, float y, float z) { return SVector3f{x, y, z}; }

SRect32 InitRect32(int32_t left, int32_t right, int32_t top, int32_t bottom) {
  // The record holds top before right, so the two middle arguments change places here.
  return SRect32{left, top, right, bottom};
}

// ---- paths and folders ------------------------------------------------------

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

namespace {
std::filesystem::path NormalAbsolute(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) p = path;
  // Works on the text alone: "." and ".." are folded without asking the file system, and links are
  // not resolved.
  p = p.lexically_normal();
  // A trailing slash survives lexically_normal and would iterate as an empty last component;
  // trimmed, "/a/b/" compares equal to "/a/b" in IsSameOrBelow.
  std::string text = p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// True when 'inner' is 'outer' or lies beneath it.
bool IsSameOrBelow(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  // Compares whole components, not characters, so "/home/ab" does not count as lying beneath
  // "/home/a".
  auto o = outer.begin();
  for (auto i = inner.begin(); o != outer.end(); ++i, ++o)
    if (i == inner.end() || *i != *o) return false;
  return true;
}
}  // namespace

bool DeleteDir(const std::string& path) {
  if (path.empty()) return false;
  const std::filesystem::path target = NormalAbsolute(path);
  if (target == "/" || target.empty()) return false;
  const std::string home = GetHomeFolder();
  // The home folder, or a folder holding it, is never deleted.
  if (!home.empty() && IsSameOrBelow(NormalAbsolute(home), target)) return false;
  // Written after the refusals but before the test for existence, so a missing folder is logged
  // although the call then returns false.
  WriteLogStr(StrFormat("DeleteDir(\"%s\")", path.c_str()));
  std::error_code ec;
  // remove_all removes a link itself, never what it points to.
  auto status = std::filesystem::symlink_status(target, ec);
  // remove_all does not treat a missing target as an error, so it is turned into false here. A
  // plain file or a link passes and is removed like a folder.
  if (ec || !std::filesystem::exists(status)) return false;
  std::filesystem::remove_all(target, ec);
  return !ec;
}

// ---- sizes, memory, versions ------------------------------------------------

std::string FormatByteSize(int64_t bytes) {
  static const char* const kUnits[] = {"", "kB", "MB", "GB"};
  if (bytes < 1024) return StrFormat("%lld bytes", static_cast<long long>(bytes));
  int64_t n = bytes;
  int i = 0;
  // Exact multiples lose their factors of 1024 without rounding: 3145728 ends as 3 with unit MB
  // and prints "3MB". The limit on i keeps it inside kUnits.
  while (n % 1024 == 0 && i < 3) {
    n /= 1024;
    ++i;
  }
  if (n < 1024) return StrFormat("%lld%s", static_cast<long long>(n), kUnits[i]);
  float f = static_cast<float>(n);
  // Reached by sizes that are not whole in a unit, 1536 giving "1.500kB", or that exceed the last
  // unit. The test is strict: 2^30 + 1 rounds to 2^30 as a float and stops at "1024.000MB".
  while (f > 1024.0f && i < 3) {
    f /= 1024.0f;
    ++i;
  }
  return StrFormat("%.3f%s", static_cast<double>(f), kUnits[i]);
}

namespace {
// A "Key:   123 kB" line of a /proc file, in bytes; -1 when absent.
int64_t ReadProcKb(const char* file, const char* key) {
  std::ifstream in(file);
  std::string line;
  const size_t keyLen = std::strlen(key);
  while (std::getline(in, line)) {
    // The colon must follow the key directly, so that a key which merely begins a longer name does
    // not match: "Mem" would not take the line "MemTotal:".
    if (line.compare(0, keyLen, key) == 0 && line.size() > keyLen && line[keyLen] == ':') {
      long long kb = -1;
      if (std::sscanf(line.c_str() + keyLen + 1, "%lld", &kb) == 1 && kb >= 0) return kb * 1024;
      return -1;
    }
  }
  return -1;
}
}  // namespace

bool GetMemStateStr(std::string& out) {
  const int64_t workSet = ReadProcKb("/proc/self/status", "VmRSS");
  const int64_t memAvail = ReadProcKb("/proc/meminfo", "MemAvailable");
  const int64_t swapFree = ReadProcKb("/proc/meminfo", "SwapFree");
  // A missing swap reading counts as 0, but without MemAvailable the sum has no base and stays -1,
  // which prints as "-1 bytes".
  const int64_t availVirt = memAvail < 0 ? -1 : memAvail + (swapFree > 0 ? swapFree : 0);
  const int64_t commit = ReadProcKb("/proc/meminfo", "Committed_AS");
  const int64_t totalPhys = ReadProcKb("/proc/meminfo", "MemTotal");
  out = StrFormat("WORK_SET = %s, AVAIL_VIRT = %s, COMMIT = %s, TOTAL_PHYS = %s", FormatByteSize(workSet).c_str(),
                  FormatByteSize(availVirt).c_str(), FormatByteSize(commit).c_str(), FormatByteSize(totalPhys).c_str());
  return true;
}

SVersion GetProgramVersion() {
  return SVersion{VORN_VERSION_MAJOR, VORN_VERSION_MINOR, VORN_VERSION_REVISION, VORN_VERSION_BUILD};
}

std::string FormatVersionStr(const SVersion& v) {
  std::string text = StrFormat("%d.%d", v.major, v.minor);
  if (v.revision >= 'a' && v.revision <= 'z')
    text += static_cast<char>(v.revision);
  else if (v.revision != 0)
    text += StrFormat("%d", v.revision);
  if (v.build != 0) text += StrFormat(" build %d", v.build);
  return text;
}

std::string FormatVersionStr4(const SVersion& v) {
  const int revision = (v.revision >= 'a' && v.revision <= 'z') ? v.revision - 'a' + 1 : v.revision;
  return StrFormat("%d.%d.%d.%d", v.major, v.minor, revision, v.build);
}

std::string GetVersionStr() { return FormatVersionStr(GetProgramVersion()); }
std::string GetVersionStr4() { return FormatVersionStr4(GetProgramVersion()); }

// ---- wide characters --------------------------------------------------------

namespace {
// Decodes UTF-8; false on a malformed sequence, an overlong form or a surrogate.
bool DecodeUtf8(const char* text, size_t length, std::wstring& out) {
  out.clear();
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    uint32_t c = s[i];
    int extra;
    // The smallest code point that needs this many bytes. It exposes overlong forms: C0 80 decodes
    // to 0, which is below 0x80, and is rejected.
    uint32_t min;
    if (c < 0x80) {
      extra = 0;
      min = 0;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      min = 0x80;
      c &= 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      min = 0x800;
      c &= 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      min = 0x10000;
      c &= 0x07;
    } else {
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= length || (s[i + k] & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
      // 0x20AC.
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    // One element per code point, which relies on the 32-bit wchar_t of Linux; no surrogate pairs
    // are made.
    out.push_back(static_cast<wchar_t>(c));
    i += extra + 1;
  }
  return true;
}
}  // namespace

std::wstring ToWideString(const std::string& text) {
  std::wstring out;
  // A failed decode leaves the characters before the bad byte in out, so they are cleared.
  if (!DecodeUtf8(text.data(), text.size(), out)) out.clear();
  return out;
}

bool ToWideChars(const char* text, wchar_t* buffer, int* count) {
  if (!count) return false;
  std::wstring wide;
  if (!DecodeUtf8(text ? text : "", text ? std::strlen(text) : 0, wide)) return false;
  if (*count <= 0) {
    *count = static_cast<int>(wide.size()) + 1;
    return true;
  }
  if (!buffer) return false;
  // One place is kept for the terminator. For "abc" a query stores 4, while a conversion with
  // count 4 writes three characters and the terminator and stores 3. Longer text is cut to fit.
  const size_t room = static_cast<size_t>(*count) - 1;
  const size_t n = wide.size() < room ? wide.size() : room;
  std::memcpy(buffer, wide.data(), n * sizeof(wchar_t));
  buffer[n] = L'\0';
  *count = static_cast<int>(n);
  // Empty text is terminated properly in the buffer, yet returns false with a count of 0.
  return n > 0;
}

}  // namespace vorn
