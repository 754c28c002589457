// The families list and buffer of the host API.
#include <algorithm>
#include <cstdint>

#include "core/BufferWrap.h"
#include "extensions/hostapi/HostApiArgs.h"
#include "extensions/hostapi/HostApiVars.h"

namespace vorn {

// ---- list --------------------------------------------------------------------

QevHVar ExtFunc_list_GetList(QevHVar hID, const char* Name) {
  // The name is resolved by var.GetVar's own lookup, so lists and plain variables follow the same
  // naming rules; the type test then turns a variable that exists but is not a list into null.
  CVar* var = HVar(ExtFunc_var_GetVar(hID, Name));
  return var && var->IsType(VarID_varlist) ? var : nullptr;
}

int32_t ExtFunc_list_nItems(QevHVar hID, QevHVar hList) {
  const CVarList* list = HData<CVarList>(hList);
  // A result of 0 means either an empty list or a handle that gave no list; a caller who must tell
  // them apart has to check the handle first.
  return list ? list->GetCount() : 0;
}

QevHVar ExtFunc_list_CreateItem(QevHVar hID, QevHVar hList, int32_t TypeID, const char* Name) {
  CVarList* list = HData<CVarList>(hList);
  CVar* item = nullptr;
  if (!list) return nullptr;
  // Only a null Name takes the Create branch and makes an item without a name; an empty string
  // still counts as a name and goes to CreateEx. A failure of either gives null, so item is read
  // only after a success.
  if (Name ? !list->CreateEx(TypeID, Name, &item) : !list->Create(TypeID, nullptr, &item)) return nullptr;
  return item;
}

QevHVar ExtFunc_list_GetItemI(QevHVar hID, QevHVar hList, int32_t Index) {
  const CVarList* list = HData<CVarList>(hList);
  return list ? list->At(Index) : nullptr;
}

QevHVar ExtFunc_list_GetItemA(QevHVar hID, QevHVar hList, const char* Name) {
  const CVarList* list = HData<CVarList>(hList);
  return list ? list->Find(Name) : nullptr;
}

bool ExtFunc_list_DelItemI(QevHVar hID, QevHVar hList, int32_t Index) {
  CVarList* list = HData<CVarList>(hList);
  return list && list->DeleteItemI(Index);
}

bool ExtFunc_list_DelItemA(QevHVar hID, QevHVar hList, const char* Name) {
  CVarList* list = HData<CVarList>(hList);
  return list && list->DeleteItemA(Name);
}

bool ExtFunc_list_DelAll(QevHVar hID, QevHVar hList) {
  CVarList* list = HData<CVarList>(hList);
  // False means only that the handle gave no list: emptying a list that is empty already still
  // gives true.
  if (!list) return false;
  list->DeleteAll();
  return true;
}

bool ExtFunc_list_SortI(QevHVar hID, QevHVar hList, int32_t From, int32_t To) {
  CVarList* list = HData<CVarList>(hList);
  return list && list->Sort(From, To);
}

bool ExtFunc_list_SortA(QevHVar hID, QevHVar hList, const char* Name, int32_t To) {
  CVarList* list = HData<CVarList>(hList);
  return list && list->SortTo(Name, To);
}

bool ExtFunc_list_Append(QevHVar hID, QevHVar hDest, QevHVar hSrc) {
  CVarList* dest = HData<CVarList>(hDest);
  const CVarList* src = HData<CVarList>(hSrc);
  // Both handles must give a list before anything is added; hDest is the one that changes, while
  // the source is passed as const.
  return dest && src && dest->AppendList(src);
}

// ---- buffer ------------------------------------------------------------------

bool ExtFunc_buffer_Init(QevHVar hID, QevHVar hBuf, int32_t nItems, int32_t ItemSize) {
  CBufferWrap* buf = HData<CBufferWrap>(hBuf);
  return buf && buf->Init(nItems, ItemSize);
}

bool ExtFunc_buffer_InitByType(QevHVar hID, QevHVar hBuf, int32_t nItems, int32_t TypeID) {
  CBufferWrap* buf = HData<CBufferWrap>(hBuf);
  return buf && buf->InitByType(nItems, TypeID);
}

bool ExtFunc_buffer_Free(QevHVar hID, QevHVar hBuf) {
  CBufferWrap* buf = HData<CBufferWrap>(hBuf);
  if (!buf) return false;
  buf->Free();
  return true;
}

int32_t ExtFunc_buffer_nItems(QevHVar hID, QevHVar hBuf) {
  const CBufferWrap* buf = HData<CBufferWrap>(hBuf);
  return buf ? buf->GetItemCount() : 0;
}

int32_t ExtFunc_buffer_MemSize(QevHVar hID, QevHVar hBuf) {
  // The byte size is taken in 64 bits and cut before the cast: 2147483648 bytes are given as
  // 2147483647, where the cast alone would make the size negative.
  const CBufferWrap* buf = HData<CBufferWrap>(hBuf);
  // The largest block (2 GiB) is one byte more than the result can carry.
  return buf ? int32_t(std::min<int64_t>(buf->GetByteSize(), INT32_MAX)) : 0;
}

int32_t ExtFunc_buffer_ItemSize(QevHVar hID, QevHVar hBuf) {
  const CBufferWrap* buf = HData<CBufferWrap>(hBuf);
  return buf ? buf->GetItemSize() : 0;
}

int32_t ExtFunc_buffer_ItemType(QevHVar hID, QevHVar hBuf) {
  const CBufferWrap* buf = HData<CBufferWrap>(hBuf);
  return buf ? buf->GetItemType() : 0;
}

void* ExtFunc_buffer_GetPtr(QevHVar hID, QevHVar hBuf) {
  const CBufferWrap* buf = HData<CBufferWrap>(hBuf);
  // The pointer comes without a length, so the caller has to take the bounds from buffer.nItems
  // and buffer.ItemSize.
  return buf ? buf->GetPtr() : nullptr;
}

bool ExtFunc_buffer_GetValue(QevHVar hID, QevHVar hBuf, int32_t Index, void* Dest) {
  const CBufferWrap* buf = HData<CBufferWrap>(hBuf);
  // No size goes along with Dest: the caller must provide room for one item, as many bytes as
  // buffer.ItemSize gives.
  return buf && buf->GetValue(Index, Dest);
}

bool ExtFunc_buffer_SetValue(QevHVar hID, QevHVar hBuf, int32_t Index, const void* Src) {
  CBufferWrap* buf = HData<CBufferWrap>(hBuf);
  return buf && buf->SetValue(Index, Src);
}

}  // namespace vorn
