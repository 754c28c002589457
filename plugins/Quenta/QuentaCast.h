#pragma once
// The value cast: converts the value of one host variable into another of a
// scalar type. The interpreter uses it when an argument's type differs from
// the parameter's; set, cast and the operators use it too. A cast logs why
// it failed and never tells the user itself: the caller decides.
//
// Five members by target type: bool (3), char (4), int (5-8, 104-106),
// float (9, 10) and string (11); each accepts its own list of source types,
// and a variant source is replaced by its inner variable first.
#include <cstdint>
#include <string>

#include "plugins/api/ExtAPI.h"

namespace vorn::quenta {

// A source value read by one member: bool and char cast into `i` (0/1 and
// the low byte), int into `i`, float into `d`, string into `s`.
struct SCastValue {
  int64_t i = 0;
  double d = 0;
  std::string s;
};

enum class ECastKind { kBool, kChar, kInt, kFloat, kString, kNone };
// The member that serves a target type id; kNone for any other type.
ECastKind CastKindOf(int32_t target);

// Reads src as the member of the kind reads it; false (logged) for a source
// type the member refuses.
bool CastRead(ECastKind kind, QevHVar src, SCastValue& out);

// Converts src into dest, a variable of the target type or a variant.
bool QevVarCast(QevHVar dest, int32_t target, QevHVar src);

// The integer value cut to the width of an integer type id (two's
// complement), as a signed 64-bit number of that type's range.
int64_t WrapToType(int32_t type, int64_t value);
// Whether the type is one of the eight integer types of the operators
// (char included) or one of the two float types.
bool IsIntegerType(int32_t type);
bool IsFloatType(int32_t type);
bool IsUnsignedType(int32_t type);

}  // namespace vorn::quenta
