/*
 * Forwards wrapper calls to the host's function table once the held handle has been tested, and
 * turns an empty wrapper into a harmless default. CqVar keeps the handle and the ownership flag;
 * the typed classes reach the handle through GetHandle and add the calls of their type. CqFunc
 * combines three variables: attaching a function fills its argument list and makes its result
 * variable, and Execute then runs the function on them. A function must therefore be attached
 * before its arguments are set. Wrappers share the one global table and take no locks.
 */
#include "plugins/api/CqVar.h"

#include <cstring>
#include <new>
#include <string>

namespace vorn {

namespace {
CExtAPI& Api() { return g_ExtAPI; }

// Only A to Z change, by adding 32 (65 becomes 97). Bytes above 127 stay as they are, whatever the
// locale.
unsigned char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// strcmp promises only the sign of its result, not its size, so the value is brought to -1, 0 or
// 1.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
}  // namespace

// ---- CqVar ----

CqVar::~CqVar() { ReleaseOwned(); }

// Both kinds of handle are forgotten, but only an owned variable is deleted; an attached one stays
// with the host.
void CqVar::ReleaseOwned() {
  if (m_owned && m_h) Api().var_Delete(&m_h);
  m_h = nullptr;
  m_owned = false;
}

bool CqVar::Create(int32_t typeID, const char* name) {
  // An attached handle is not deleted, merely overwritten below. If the host then makes nothing,
  // the wrapper ends up empty in either case.
  if (m_owned) ReleaseOwned();
  // An empty name counts as no name and gives a temporary variable.
  m_h = (name && *name) ? Api().var_Create(typeID, name) : Api().var_CreateTemp(typeID);
  m_owned = m_h != nullptr;
  return m_owned;
}

bool CqVar::Attach(QevHVar h) {
  // Attaching the variable already held changes nothing: deleting it first
  // would leave the wrapper holding a deleted variable.
  if (h && h == m_h) return true;
  // This comes before the null test, so attaching null empties a wrapper that owns its variable
  // but leaves an attached handle in place.
  if (m_owned) ReleaseOwned();
  if (!h) return false;
  m_h = h;
  m_owned = false;
  return true;
}

bool CqVar::Delete() {
  if (!m_h) return true;
  // The fields are cleared before the host is called, so the wrapper is empty even if the deletion
  // fails, and the destructor cannot try it again.
  QevHVar h = m_h;
  m_h = nullptr;
  m_owned = false;
  return Api().var_Delete(&h);
}

QevHVar CqVar::Detach() {
  QevHVar h = m_h;
  m_h = nullptr;
  m_owned = false;
  return h;
}

const char* CqVar::GetName() const { return m_h ? Api().var_GetName(m_h) : nullptr; }
int32_t CqVar::GetTypeID() const { return m_h ? Api().var_GetTypeID(m_h) : 0; }
bool CqVar::IsType(int32_t typeID) const { return m_h ? Api().var_IsType(m_h, typeID) : typeID == 0; }
bool CqVar::ReInit(int32_t typeID) { return m_h && Api().var_ReInit(m_h, typeID); }
bool CqVar::GetValueEx(int32_t typeID, void* dest) const { return m_h && Api().var_GetValueEx(m_h, typeID, dest); }
bool CqVar::SetValueEx(int32_t typeID, const void* src) { return m_h && Api().var_SetValueEx(m_h, typeID, src); }
bool CqVar::SetValueA(const char* text) { return m_h && Api().var_SetValueA(m_h, text); }
bool CqVar::CopyValue(QevHVar hSrc) { return m_h && Api().var_CopyValue(m_h, hSrc); }
bool CqVar::EditUI(const char* caption) { return m_h && Api().var_EditUI(m_h, caption); }
bool CqVar::EditUI2(const char* caption, QevHVar hOptions) { return m_h && Api().var_EditUI2(m_h, caption, hOptions); }
void* CqVar::GetDataPtr(int32_t typeID) const {
  return (m_h && Api().var_GetTypeID(m_h) == typeID) ? Api().var_GetDataPtr(m_h) : nullptr;
}

// ---- CqStr ----

const char* CqStr::GetText() const { return GetHandle() ? Api().str_GetText(GetHandle()) : nullptr; }
bool CqStr::SetText(const char* text) { return GetHandle() && Api().str_SetText(GetHandle(), text); }

// The length is counted anew on each call, so a loop over a long text should keep it in a local.
size_t CqStr::GetLength() const {
  const char* text = GetText();
  return text ? std::strlen(text) : 0;
}

int CqStr::Compare(const char* text) const {
  if (!GetHandle()) return -1;
  // A variable without text compares as "", so it equals both an empty and a null argument. Only a
  // missing variable gives -1 outright.
  const char* own = GetText();
  return Sign(std::strcmp(own ? own : "", text ? text : ""));
}

int CqStr::CompareNoCase(const char* text) const {
  if (!GetHandle()) return -1;
  const char* own = GetText();
  const auto* a = reinterpret_cast<const unsigned char*>(own ? own : "");
  const auto* b = reinterpret_cast<const unsigned char*>(text ? text : "");
  for (;; ++a, ++b) {
    // The terminator takes part in the comparison and is lower than any other byte, so a prefix
    // sorts first. "Map" against "mAP2" matches three letters, then compares 0 with '2' and gives
    // -1.
    const unsigned char ca = LowerAscii(*a), cb = LowerAscii(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    // Both bytes are equal here, so a zero means that both texts end together; neither is read
    // past its terminator.
    if (!ca) return 0;
  }
}

char CqStr::GetAt(ptrdiff_t pos) const {
  const char* text = GetText();
  // Negative positions must go before the cast below, which would turn them into huge unsigned
  // values.
  if (!text || pos < 0) return 0;
  const size_t length = std::strlen(text);
  return static_cast<size_t>(pos) < length ? text[pos] : 0;
}

const char* CqStr::Append(const char* text) {
  if (!GetHandle()) return nullptr;
  if (!text) return GetText();
  const char* own = GetText();
  try {
    // The joined text is built in separate memory before the host's string is touched, so text may
    // point into this very string: "ab" appended to itself gives "abab".
    std::string joined(own ? own : "");
    joined += text;
    if (!SetText(joined.c_str())) return nullptr;
  } catch (const std::bad_alloc&) {
    // Running out of memory is reported as null, like a refusal by the host, and the variable has
    // not been changed.
    return nullptr;
  }
  // The pointer is fetched again because setting the text may have made the earlier one stale.
  return GetText();
}

const char* CqStr::AppendChar(char c) {
  // A zero character makes an empty text, so nothing is added and the current text comes back.
  const char text[2] = {c, 0};
  return Append(text);
}

ptrdiff_t CqStr::Find(const char* text, ptrdiff_t start) const {
  const char* own = GetText();
  if (!own || !text || !*text || start < 0) return -1;
  const size_t length = std::strlen(own), wanted = std::strlen(text);
  // The cast is sound because negative starts were refused above. A start equal to the length is
  // already outside the string.
  if (static_cast<size_t>(start) >= length || wanted > length) return -1;
  // The bound keeps memcmp inside the text. Looking for "bc" in "abcabc" from 2 tries positions 2,
  // 3 and 4 and returns 4; position 5 would need a seventh byte.
  for (size_t pos = static_cast<size_t>(start); pos + wanted <= length; ++pos)
    if (std::memcmp(own + pos, text, wanted) == 0) return static_cast<ptrdiff_t>(pos);
  return -1;
}

// ---- CqBuffer ----

bool CqBuffer::Init(int32_t nItems, int32_t itemSize) {
  return GetHandle() && Api().buffer_Init(GetHandle(), nItems, itemSize);
}
int32_t CqBuffer::nItems() const { return GetHandle() ? Api().buffer_nItems(GetHandle()) : 0; }
void* CqBuffer::GetPtr() const { return GetHandle() ? Api().buffer_GetPtr(GetHandle()) : nullptr; }
bool CqBuffer::GetValue(int32_t index, void* dest) const {
  return GetHandle() && Api().buffer_GetValue(GetHandle(), index, dest);
}
int32_t CqBuffer::GetMemSize() const { return GetHandle() ? Api().buffer_MemSize(GetHandle()) : 0; }

void* CqBuffer::GetItemPtr(int32_t index) const {
  // The index is checked against the host's current count, since the address is computed here
  // without any further check by the host.
  if (!GetHandle() || index < 0 || index >= nItems()) return nullptr;
  auto* data = static_cast<unsigned char*>(GetPtr());
  if (!data) return nullptr;
  const int32_t itemSize = Api().buffer_ItemSize(GetHandle());
  if (itemSize <= 0) return nullptr;
  // Both factors are widened before multiplying, so large buffers do not overflow 32 bits. Item 3
  // of 12-byte items starts at byte 36.
  return data + static_cast<size_t>(index) * static_cast<size_t>(itemSize);
}

// ---- CqList ----

int32_t CqList::nItems() const { return GetHandle() ? Api().list_nItems(GetHandle()) : 0; }
QevHVar CqList::CreateItem(int32_t typeID, const char* name) {
  return GetHandle() ? Api().list_CreateItem(GetHandle(), typeID, name) : nullptr;
}
QevHVar CqList::GetItemI(int32_t index) const {
  return GetHandle() ? Api().list_GetItemI(GetHandle(), index) : nullptr;
}
QevHVar CqList::GetItemA(const char* name) const {
  return GetHandle() ? Api().list_GetItemA(GetHandle(), name) : nullptr;
}
bool CqList::DelAll() { return GetHandle() && Api().list_DelAll(GetHandle()); }
bool CqList::DelItemI(int32_t index) { return GetHandle() && Api().list_DelItemI(GetHandle(), index); }

const char* CqList::GetItemName(int32_t index) const {
  // The item handle is looked up for this call only and never deleted here.
  QevHVar item = GetItemI(index);
  return item ? Api().var_GetName(item) : nullptr;
}

bool CqList::GetValueI(int32_t index, int32_t typeID, void* dest) const {
  QevHVar item = GetItemI(index);
  return item && Api().var_GetValueEx(item, typeID, dest);
}

bool CqList::GetValueA(const char* name, int32_t typeID, void* dest) const {
  QevHVar item = GetItemA(name);
  return item && Api().var_GetValueEx(item, typeID, dest);
}

bool CqList::SetValueI(int32_t index, int32_t typeID, const void* src) {
  QevHVar item = GetItemI(index);
  return item && Api().var_SetValueEx(item, typeID, src);
}

// For an existing item the type id only describes src; the item is not recreated with that type.
// If a new item is made and setting its value fails, the item stays in the list.
bool CqList::SetValueA(const char* name, int32_t typeID, const void* src) {
  if (!GetHandle()) return false;
  QevHVar item = GetItemA(name);
  if (!item) item = CreateItem(typeID, name);
  return item && Api().var_SetValueEx(item, typeID, src);
}

QevHVar CqList::GetOrCreateItem(int32_t typeID, const char* name) {
  if (!GetHandle() || !name || !*name) return nullptr;
  // A name already used by another type gives null instead of falling through to CreateItem, which
  // would ask for a second item of the same name.
  if (QevHVar item = GetItemA(name)) return Api().var_IsType(item, typeID) ? item : nullptr;
  return CreateItem(typeID, name);
}

// ---- CqMap ----

bool CqMap::Init(int32_t width, int32_t height, int32_t mapType, float horizScale, bool wrapFlag) {
  return GetHandle() && Api().map_Init(GetHandle(), width, height, mapType, horizScale, wrapFlag);
}
bool CqMap::InitMosaic(int32_t width, int32_t height, int32_t mapType, float horizScale, bool wrapFlag,
                       const char* fileName, int32_t tileSize, QevHVar hFormat, const char* mapName) {
  return GetHandle() && Api().map_InitMosaic(GetHandle(), width, height, mapType, horizScale, wrapFlag, fileName,
                                             tileSize, hFormat, mapName);
}
bool CqMap::Free() { return GetHandle() && Api().map_Free(GetHandle()); }
int32_t CqMap::GetMapType() const { return GetHandle() ? Api().map_GetMapType(GetHandle()) : 0; }
int32_t CqMap::GetWidth() const { return GetHandle() ? Api().map_GetWidth(GetHandle()) : 0; }
int32_t CqMap::GetHeight() const { return GetHandle() ? Api().map_GetHeight(GetHandle()) : 0; }
// Each side is widened before the product: 50,000 × 50,000 is 2,500,000,000, more than a 32-bit
// int holds.
int64_t CqMap::GetPixelCount() const { return GetHandle() ? int64_t(GetWidth()) * int64_t(GetHeight()) : 0; }
float CqMap::GetHorizScale() const { return GetHandle() ? Api().map_GetHorizScale(GetHandle()) : 1.0f; }
// False also stands for an empty wrapper, so test the handle where the difference matters.
bool CqMap::GetWrapFlag() const { return GetHandle() && Api().map_GetWrapFlag(GetHandle()); }
bool CqMap::GetMosaicFlag() const { return GetHandle() && Api().map_GetMosaicFlag(GetHandle()); }
int32_t CqMap::GetMosaicTileSize() const { return GetHandle() ? Api().map_GetMosaicTileSize(GetHandle()) : 0; }
int32_t CqMap::GetMosaicTilesX() const { return GetHandle() ? Api().map_GetMosaicTilesX(GetHandle()) : 0; }
int32_t CqMap::GetMosaicTilesY() const { return GetHandle() ? Api().map_GetMosaicTilesY(GetHandle()) : 0; }
bool CqMap::GetFlag(int32_t flagID) const { return GetHandle() && Api().map_GetFlag(GetHandle(), flagID); }
bool CqMap::SetFlag(int32_t flagID, bool value) { return GetHandle() && Api().map_SetFlag(GetHandle(), flagID, value); }
bool CqMap::SetBusyFlag(bool busy) { return GetHandle() && Api().map_SetBusyFlag(GetHandle(), busy); }
bool CqMap::SaveFile(const char* fileName, QevHVar hFormat, int32_t arg4, int32_t arg5) {
  return GetHandle() && Api().map_SaveFile(GetHandle(), fileName, hFormat, arg4, arg5);
}
bool CqMap::LoadFile(const char* fileName, int32_t mapType, QevHVar hFormat, int32_t arg5, int32_t arg6) {
  return GetHandle() && Api().map_LoadFile(GetHandle(), fileName, mapType, hFormat, arg5, arg6);
}
bool CqMap::GetNameInProject(QevHVar hStr) const {
  return GetHandle() && Api().map_GetNameInProject(GetHandle(), hStr);
}
void* CqMap::GetMapData() const { return GetHandle() ? Api().map_GetDataPtr(GetHandle()) : nullptr; }
QevHVar CqMap::GetMipmapLevel(int32_t skipSize) const {
  return GetHandle() ? Api().map_GetMipmapLevel(GetHandle(), skipSize) : nullptr;
}
int32_t CqMap::GetMipmapResStep() const { return GetHandle() ? Api().map_GetMipmapResStep(GetHandle()) : 0; }
int32_t CqMap::GetMipmapMaxLevel() const { return GetHandle() ? Api().map_GetMipmapMaxLevel(GetHandle()) : 0; }

// ---- Selectors and the progress box ----

bool CqFileSel::InitFS(bool openDialog, const char* fileName, const char* filter, const char* defaultFolder,
                       const char* defaultExt) {
  return GetHandle() && Api().filesel_InitFS(GetHandle(), openDialog, fileName, filter, defaultFolder, defaultExt);
}
const char* CqFileSel::GetFilename() const { return GetHandle() ? Api().filesel_GetFilename(GetHandle()) : nullptr; }

bool CqComboSel::SetOptions(const char* options) {
  return GetHandle() && Api().combosel_SetOptions(GetHandle(), options);
}
bool CqComboSel::SetOptions(const char* options, const char* selection) {
  return GetHandle() && Api().combosel_SetOptions(GetHandle(), options, selection);
}
const char* CqComboSel::GetCurSel() const { return GetHandle() ? Api().combosel_GetCurSel(GetHandle()) : nullptr; }

bool CqProgBox::ShowWnd(int32_t flags) { return GetHandle() && Api().progbox_ShowWnd2(GetHandle(), flags); }
bool CqProgBox::SetTitle(const char* title) { return GetHandle() && Api().progbox_SetTitle(GetHandle(), title); }
bool CqProgBox::SetProgress(int64_t progress, int64_t progressMax) {
  return GetHandle() && Api().progbox_SetProgress(GetHandle(), progress, progressMax);
}

// ---- CqFunc ----

bool CqFunc::GetFunc(const char* fullName) { return Attach(Api().qevfunc_GetFunc(fullName)); }

// A failed registration gives a null handle, which Attach turns into false.
bool CqFunc::LoadFunc(const char* exportName, int32_t returnTypeID, QevHVar hPrototype) {
  return Attach(Api().qevfunc_LoadFunc(exportName, returnTypeID, hPrototype));
}

bool CqFunc::LoadFuncEx(const char* fullName, const char* exportName, int32_t returnTypeID, QevHVar hPrototype) {
  return Attach(Api().qevfunc_LoadFuncEx(fullName, exportName, returnTypeID, hPrototype));
}

bool CqFunc::Attach(QevHVar h) {
  // A null handle stops here. If a function was attached before, it stays with its arguments and
  // result, so after a failed lookup the wrapper may still hold the earlier function. Attaching
  // the function already held passes this test and sets up arguments and result again.
  if (!CqVar::Attach(h)) return false;
  if (!Api().var_IsType(h, QEV_TYPE_FUNC) || !Api().qevfunc_GetArgListPrototype(h, m_args.GetHandle())) {
    // Detach, not Delete: the handle belongs to someone else and may not even be a function.
    Detach();
    return false;
  }
  // The previous result variable is deleted here, so result handles from earlier calls must not be
  // used after a new attach.
  return m_result.Create(Api().qevfunc_GetReturnTypeID(h));
}

// The item belongs to the wrapper's own argument list; callers may set it but must not delete it.
QevHVar CqFunc::GetArg(int32_t index) const { return m_args.GetItemI(index); }

// Values stay in the list between calls, so a repeated Execute needs only the arguments that
// change.
bool CqFunc::SetArg(int32_t index, int32_t typeID, const void* src) {
  QevHVar arg = GetArg(index);
  return arg && Api().var_SetValueEx(arg, typeID, src);
}

// Fills a list of the caller's, which can then be passed to Execute; the wrapper's own arguments
// are untouched.
bool CqFunc::GetArgListPrototype(QevHVar hList) const {
  return GetHandle() && Api().qevfunc_GetArgListPrototype(GetHandle(), hList);
}

QevHVar CqFunc::Execute(QevHVar hArgs) {
  QevHVar result = nullptr;
  // The handle is that of m_result, supplied for the call. The wrapper keeps ownership, and the
  // next Execute writes to the same variable, so read or copy the value before then.
  return Execute(hArgs, &result) ? result : nullptr;
}

bool CqFunc::Execute(QevHVar hArgs, QevHVar* pResult) {
  if (!GetHandle()) return false;
  // Supplying a variable of its own keeps this call's answer apart from the result variable that
  // the function's other callers share. The local copy leaves m_result's handle unchanged.
  QevHVar slot = m_result.GetHandle();
  // On failure *pResult is not written, so the caller's handle keeps its earlier value.
  if (!Api().qevfunc_Execute2(GetHandle(), hArgs ? hArgs : m_args.GetHandle(), &slot)) return false;
  if (pResult) *pResult = slot;
  return true;
}

}  // namespace vorn
