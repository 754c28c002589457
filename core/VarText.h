#pragma once
// Locale-independent number reading and writing for the text forms of
// variables, with the reading rules of the C library functions the file
// formats were made with (atoi, atof, sscanf), but without their overflow
// and locale pitfalls.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/StrFormat.h"

namespace vorn::vartext {

// atoi rules: leading blanks, a sign, digits up to the first non-digit; no
// digits give 0. Saturates to the result's range. p moves past what was read.
int32_t AtoI32(const char* text);
int64_t AtoI64(const char* text);
// atof rules: the leading decimal floating-point number, 0 when none.
double AtoF(const char* text);
// "0x" (lower-case x) followed by at least one hex digit: its low 32 bits.
bool ReadHex32(const char* text, uint32_t& out);

// sscanf-like pieces: %d (blanks skipped, sign, digits), %f / %lf.
bool ScanInt(const char*& p, int32_t& out);
bool ScanDouble(const char*& p, double& out);
void SkipBlanks(const char*& p);

// printf "%g" and "%f" of a double, always with '.'.
std::string FormatG(double v);
std::string FormatF(double v);

// Case-insensitive equality (ASCII letters): the program's one compare.
inline bool EqualNoCase(std::string_view a, std::string_view b) { return vorn::EqualNoCase(a, b); }

}  // namespace vorn::vartext
