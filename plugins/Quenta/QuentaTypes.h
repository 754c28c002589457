#pragma once
// The type ids Quenta works with and the names scripts write for them. The
// ids and names are fixed (they are stored in files and written in
// scripts); the table here lets the compiler tell a type name from a
// command without asking the host, whose lookup reports every unknown word.
#include <cstdint>
#include <string_view>

namespace vorn::quenta {

enum : int32_t {
  kVoid = 1,
  kVariant = 2,
  kBool = 3,
  kChar = 4,
  kByte = 5,
  kShort = 6,
  kInt = 7,
  kInt64 = 8,
  kFloat = 9,
  kDouble = 10,
  kString = 11,
  kColour = 13,
  kVector3f = 14,
  kBuffer = 15,
  kVoidPtr = 20,
  kVarID = 23,
  kHVar = 25,
  kVarRef = 26,
  kVarList = 31,
  kMapID = 61,
  kVector3c = 101,
  kVector3i = 102,
  kVector3d = 103,
  kSByte = 104,
  kUShort = 105,
  kUInt = 106,
  kFunc = 510
};

// The id of a type name or alias, compared exactly; 0 for any other word.
int32_t TypeIdOfName(std::string_view name);
// The canonical name of an id; "unknown" for an id without one.
const char* TypeName(int32_t id);

}  // namespace vorn::quenta
