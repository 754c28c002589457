#pragma once
// Four-lane vectors of the compiler's vector extension: element-wise
// arithmetic, comparisons and conversions (__builtin_convertvector) in one
// register, without intrinsics. Loads and stores go through std::memcpy.
#include <cstdint>

namespace vorn {

using v4f = float __attribute__((vector_size(16)));
using v4d = double __attribute__((vector_size(32)));
using v4i = int32_t __attribute__((vector_size(16)));
using v4u = uint32_t __attribute__((vector_size(16)));

}  // namespace vorn
