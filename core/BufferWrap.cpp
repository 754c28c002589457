#include "core/BufferWrap.h"

namespace vorn {

CBufferWrap::CBufferWrap() = default;
CBufferWrap::~CBufferWrap() { Free(); }
bool CBufferWrap::Init(int, int) { return false; }
bool CBufferWrap::InitByType(int, VarTypeID) { return false; }
void CBufferWrap::Free() {}
void* CBufferWrap::GetItemPtr(int) const { return nullptr; }
bool CBufferWrap::GetValue(int, void*) const { return false; }
bool CBufferWrap::SetValue(int, const void*) { return false; }
void CBufferWrap::ZeroFill() {}
bool CBufferWrap::CopyTo(CBufferWrap*) const { return false; }
bool CBufferWrap::SameBytes(const CBufferWrap&) const { return false; }

}  // namespace vorn
