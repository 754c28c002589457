#pragma once
// Small global utilities: the random source, easing curves, colour, vector
// and rectangle records, path tests, folder deletion, byte sizes, memory
// state, version texts and wide-character conversion.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

// ---- random source --------------------------------------------------------
// One state per thread: x = x * 214013 + 2531011, output (x >> 16) & 32767.
// A thread that never seeded starts from state 1. Never the C library's rand().
constexpr int RAND_MAX15 = 32767;
void SeedRand(uint32_t seed);
int Rand();          // 0 .. 32767
float RandUnit();    // Rand() / 32767, in [0, 1]
float RandSigned();  // 2 * RandUnit() - 1, in [-1, 1]
// n draws of RandSigned() into out, in order, for loops that draw per point.
void RandSignedFill(float* out, int n);
// The calling thread's state, and a state n draws on: a pass that splits
// its draws over threads seeds each part where one thread would be.
uint32_t RandState();
uint32_t RandStateAfter(uint32_t state, uint64_t n);

// ---- curves -----------------------------------------------------------------
float CosInterp(float x);            // 0 at 0, 1 at 1 (uses 3.14159, not full pi)
float ExpSigmoid(float x, float b);  // 0.5 at 0; 0.25 / 0.75 at -b / +b
inline float MinF(float a, float b) { return a < b ? a : b; }
inline float MaxF(float a, float b) { return a > b ? a : b; }

// ---- records of the variable types rect32 (12), colour (13), vector3f (14) --
// core/TypeIds.h names them ColourRGB, Vector3f and Rect32 as well.
#pragma pack(push, 1)
struct SColour {
  uint8_t r, g, b;
};
struct SVector3f {
  float x, y, z;
};
struct SRect32 {
  int32_t left, top, right, bottom;
};
#pragma pack(pop)
static_assert(sizeof(SColour) == 3);
static_assert(sizeof(SVector3f) == 12);
static_assert(sizeof(SRect32) == 16);

// Components read as signed bytes: these records also carry normals.
int ColourDot(const SColour& a, const SColour& b);
float ColourCosine(const SColour& a, const SColour& b);
SColour InitColour(uint8_t r, uint8_t g, uint8_t b);
SColour ColourFromRGB(uint32_t rgb);  // 0x00BBGGRR, red in the low byte
uint32_t ColourToRGB(const SColour& c);
SVector3f InitVector3f(float x, float y, float z);
// Arguments in the order left, right, top, bottom.
SRect32 InitRect32(int32_t left, int32_t right, int32_t top, int32_t bottom);

// ---- paths and folders ------------------------------------------------------
// True for a path starting with '/'; there are no drive letters here.
bool IsAbsolutePath(const std::string& path);
// Deletes the folder and everything in it, never following a symbolic link.
// Refuses (false, nothing logged) an empty path, '/' and the home folder.
bool DeleteDir(const std::string& path);

// ---- sizes, memory, versions ------------------------------------------------
// "1023 bytes", "1kB", "1.500kB", "3MB", "1024.000MB", "5120.000GB", "-1 bytes".
std::string FormatByteSize(int64_t bytes);
inline bool FormatByteSize(int64_t bytes, std::string& out) {
  out = FormatByteSize(bytes);
  return true;
}
// "WORK_SET = %s, AVAIL_VIRT = %s, COMMIT = %s, TOTAL_PHYS = %s" (-1 bytes
// for a reading the system does not give).
bool GetMemStateStr(std::string& out);

// The program's version numbers (revision: a lower-case letter counts as one).
struct SVersion {
  int major, minor, revision, build;
};
SVersion GetProgramVersion();
// "2.9b build 10" / "2.9.2.10" for 2, 9, 'b', 10.
std::string FormatVersionStr(const SVersion& v);
std::string FormatVersionStr4(const SVersion& v);
std::string GetVersionStr();
std::string GetVersionStr4();
inline bool GetVersionStr(std::string& out) {
  out = GetVersionStr();
  return true;
}
inline bool GetVersionStr4(std::string& out) {
  out = GetVersionStr4();
  return true;
}

// ---- wide characters --------------------------------------------------------
// UTF-8 to wchar_t; empty when the text is not valid UTF-8.
std::wstring ToWideString(const std::string& text);
// count > 0: converts into buffer (at most count characters, terminator
// included); true when at least one character was written. count <= 0:
// stores the characters needed, terminator included, and returns true.
bool ToWideChars(const char* text, wchar_t* buffer, int* count);

}  // namespace vorn
