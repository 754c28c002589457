/*
 * Carries out the operations on dynamically typed values by type id: create, destroy, copy,
 * compare, turn into and read from text, and a few casts. A fixed table built on first use joins
 * the type list of names and sizes with the hook functions of the core's own types, while a locked
 * registry holds types added at run time. An operation checks its arguments, finds the hooks in
 * the table first and then in the registry, and calls the matching hook with no lock held. Most
 * failures are passed to the report functions and returned as false. Data must go back through the
 * delete call with the type id it was created with, since allocation differs by type.
 */
#include "core/VarFactory.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/BatchDef.h"
#include "core/BufferWrap.h"
#include "core/FieldTable.h"
#include "core/ComboSelector.h"
#include "core/FileSelector.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/SmallPool.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/VarText.h"

namespace vorn {

namespace vt = vartext;

namespace {

// How the XML form holds a type: not at all, as a one-line value element,
// or through the member forms the XML layer spells for the core's objects.
enum class XmlForm : uint8_t { None, Value, Members };

// One row per type id: the name and size of the fixed table and the hooks
// of the types the core owns (create null: an object type that a subsystem
// registers, or void).
struct TypeRow {
  VarTypeID id = 0;
  const char* name = nullptr;
  // A value of 0 or more is the byte count of a fixed-size value; -1 marks a type whose data is an
  // object, which is what ObjectRow asserts.
  int size = -1;
  VarTypeHooks hooks;
  XmlForm xml = XmlForm::None;
};

// The macro expands to one test per type, so this can run inside static_assert. The result -2
// means the id is not in the type list; as it equals neither a sizeof nor -1, a row with such an
// id fails to compile in both ValueRow and ObjectRow.
constexpr int FixedSize(VarTypeID id) {
#define X(sfx, NAME, i, name, size) \
  if (id == i) return size;
  VORN_VAR_TYPES(X)
#undef X
  return -2;
}

// ---- Hooks shared by many rows ----

template <class T>
T Load(const void* d) {
  // Going through memcpy means the data pointer needs no particular alignment or declared type,
  // but T must be trivially copyable.
  T v;
  std::memcpy(&v, d, sizeof v);
  return v;
}
// The number of bytes written comes from the deduced T, so callers cast to the exact width of the
// type. ParseBool stores uint8_t(1), for example; a plain 1 would write a whole int over a
// one-byte value.
template <class T>
void Store(void* d, T v) {
  std::memcpy(d, &v, sizeof v);
}
// A new value starts as all zero bytes, so a new int reads 0 and a new bool reads false. The
// memory comes from the small pool and has to be released by FreeValue with the same T, because
// SmallFree is given the size again.
template <class T>
void* NewValue() {
  void* p = SmallAlloc(sizeof(T));
  std::memset(p, 0, sizeof(T));
  return p;
}
template <class T>
void FreeValue(void* p) {
  SmallFree(p, sizeof(T));
}
template <class T>
bool CopyBytes(const void* s, void* d) {
  // memcpy does not allow overlapping ranges; VARFAC_CopyValues returns early when source and
  // destination are the same pointer, so this is not reached with a value copied onto itself.
  std::memcpy(d, s, sizeof(T));
  return true;
}
// Equality here is equality of bytes, not of numbers: 0.0 and -0.0 compare as different, and a NaN
// equals another NaN with the same bits.
template <class T>
bool SameBytes(const void* a, const void* b) {
  return std::memcmp(a, b, sizeof(T)) == 0;
}
// Uses plain new rather than the small pool, so it pairs with DeleteObject and not with FreeValue.
template <class T>
void* NewObject() {
  return new T();
}
template <class T>
void DeleteObject(void* p) {
  delete static_cast<T*>(p);
}
template <class T>
bool AssignObject(const void* s, void* d) {
  *static_cast<T*>(d) = *static_cast<const T*>(s);
  return true;
}
// For types that bring their own CopyTo, whose result becomes the result of the copy; AssignObject
// is the variant for types copied by plain assignment.
template <class T>
bool CopyToObject(const void* s, void* d) {
  return static_cast<const T*>(s)->CopyTo(static_cast<T*>(d));
}

using FormatFn = bool (*)(const void*, std::string&, bool);
using ParseFn = bool (*)(void*, const char*);
using CopyFn = bool (*)(const void*, void*);
using CompareFn = bool (*)(const void*, const void*);

// What the core adds to one entry of the fixed table. The BuiltIn constructor copies the hooks and
// the XML form into the TypeRow with the same id.
struct CoreRow {
  VarTypeID id;
  VarTypeHooks hooks;
  XmlForm xml;
};

// A fixed-size value: zeroed bytes, copied and compared as bytes.
template <VarTypeID Id, class T>
CoreRow ValueRow(FormatFn format, ParseFn parse, XmlForm xml, bool comparable = true) {
  // Create, copy and compare all work with sizeof(T), while VARFAC_GetDataSize answers from the
  // type list; this check keeps the two from drifting apart.
  static_assert(FixedSize(Id) == int(sizeof(T)), "the row's C++ type must have the type's value size");
  VarTypeHooks h;
  h.create = NewValue<T>;
  h.destroy = FreeValue<T>;
  h.copy = CopyBytes<T>;
  // A null compare hook makes VARFAC_CompareData report that the type cannot be compared.
  h.compare = comparable ? SameBytes<T> : nullptr;
  h.format = format;
  h.parse = parse;
  return {Id, h, xml};
}

// An object made with new T().
template <VarTypeID Id, class T>
CoreRow ObjectRow(CopyFn copy, CompareFn compare, FormatFn format, XmlForm xml) {
  // Stops a fixed-size type from being set up as an object, which would allocate it with new while
  // its listed size says it is a plain value.
  static_assert(FixedSize(Id) == -1, "an object row needs an object type id");
  VarTypeHooks h;
  h.create = NewObject<T>;
  h.destroy = DeleteObject<T>;
  h.copy = copy;
  h.compare = compare;
  h.format = format;
  return {Id, h, xml};
}

// ---- Text forms ----

std::string ThreeInts(int a, int b, int c, bool decorated) {
  // Parameters of type int let byte-sized components, as in a colour or a vector3c, print as
  // numbers: 255, 0, 16 gives "255, 0, 16", or "{ 255, 0, 16 }" when decorated.
  return StrFormat(decorated ? "{ %d, %d, %d }" : "%d, %d, %d", a, b, c);
}

// Takes finished texts because the callers format differently: vector3f uses FormatF and vector3d
// uses FormatG.
std::string ThreeTexts(const std::string& a, const std::string& b, const std::string& c, bool decorated) {
  std::string s = a + ", " + b + ", " + c;
  return decorated ? "{ " + s + " }" : s;
}

std::string Quoted(const std::string& s, bool decorated) { return decorated ? "\"" + s + "\"" : s; }

// sscanf("%f, %f, %f") / ("%d, %d, %d"): each value, then a literal ',' and
// optional blanks. Returns how many values were read.
template <class T, class ScanFn>
int ScanThree(const char* p, T* out, ScanFn scan) {
  // The comma must follow the number directly. "1, 2, 3" gives 3, but "1 ,2,3" gives 1, because
  // the character after the first number is a blank. Text after the third value is not looked at.
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (*p != ',') return i;
      ++p;
      vt::SkipBlanks(p);
    }
    if (!scan(p, out[i])) return i;
  }
  return 3;
}

bool ScanDoubleFn(const char*& p, double& v) { return vt::ScanDouble(p, v); }
// Reads at double precision and then narrows. The output is written only on success, so a failed
// component keeps the value it had.
bool ScanFloatFn(const char*& p, float& v) {
  double d;
  if (!vt::ScanDouble(p, d)) return false;
  v = static_cast<float>(d);
  return true;
}
bool ScanIntFn(const char*& p, int32_t& v) { return vt::ScanInt(p, v); }

std::mutex g_mapTypeNamesLock;  // guards g_mapTypeNames (a leaf)
SMapTypeNames g_mapTypeNames;

// Returns a copy so that the callbacks in it are called after the lock is released; a callback may
// then call VARFAC_SetMapTypeNames without blocking on this lock.
SMapTypeNames MapTypeNames() {
  std::lock_guard lock(g_mapTypeNamesLock);
  return g_mapTypeNames;
}

// The 32-bit reading of the integer types: "0x" hex or atoi rules.
int32_t ReadI32(const char* text) {
  // Hex text fills the whole 32-bit pattern, so "0xFFFFFFFF" is read as -1.
  uint32_t hex = 0;
  return vt::ReadHex32(text, hex) ? int32_t(hex) : vt::AtoI32(text);
}

// Widening first means one signed and one unsigned conversion serve all widths, and a byte holding
// 65 is written as "65" and not as the letter A.
template <class T>
bool FormatInteger(const void* d, std::string& out, bool) {
  using Wide = std::conditional_t<std::is_signed_v<T>, long long, unsigned long long>;
  out = std::to_string(Wide(Load<T>(d)));
  return true;
}
// The 32-bit reading cut to the type's width, as a C cast of it would.
template <class T>
bool ParseNarrow(void* d, const char* text) {
  using U = std::make_unsigned_t<T>;
  // Keeps the low bits without clamping: "300" read into a byte gives 300 - 256 = 44, and "200"
  // read into a signed byte gives 200 - 256 = -56.
  Store(d, T(U(uint32_t(ReadI32(text)))));
  return true;
}

// Succeeds without touching the output. VARFAC_FormatDataStr has cleared it beforehand, so a
// variant's text is empty rather than an error.
bool FormatNothing(const void*, std::string&, bool) { return true; }

bool FormatBool(const void* d, std::string& out, bool) {
  out = Load<uint8_t>(d) ? "true" : "false";
  return true;
}
// The whole text has to match one of the words, in any letter case. Another number such as "2" is
// refused, and then the old value stays as it was.
bool ParseBool(void* d, const char* text) {
  static const char* const kTrue[] = {"true", "1", "t", "y", "yes", "+"};
  static const char* const kFalse[] = {"false", "0", "f", "n", "no", "-"};
  for (const char* w : kTrue)
    if (vt::EqualNoCase(text, w)) return Store(d, uint8_t(1)), true;
  for (const char* w : kFalse)
    if (vt::EqualNoCase(text, w)) return Store(d, uint8_t(0)), true;
  ReportErrorF("VARFAC_StrToData error:\r\n - unrecognised bool value '%s'", text);
  return false;
}

// Decorated text shows the character and its signed code: 'A' gives "'A' (#65)" and byte 0xE9
// gives code -23. Undecorated NUL leaves the output as the caller cleared it, which is empty.
bool FormatChar(const void* d, std::string& out, bool decorated) {
  const char c = Load<char>(d);
  // The C text of a NUL character is empty.
  if (decorated)
    out = StrFormat("'%s' (#%d)", std::string(c ? 1 : 0, c).c_str(), int(static_cast<signed char>(c)));
  else if (c)
    out.assign(1, c);
  return true;
}
// The tests run from the most specific form to the least: hex, then '#' with a decimal code, then
// a single character. "0x41" and "#65" both give 'A', while a lone "#" is too short for the code
// form and stands for itself. Codes keep their low eight bits.
bool ParseChar(void* d, const char* text) {
  uint32_t hex = 0;
  const size_t len = std::strlen(text);
  if (vt::ReadHex32(text, hex))
    Store(d, char(hex & 0xFF));
  else if (len >= 2 && text[0] == '#')
    Store(d, char(vt::AtoI32(text + 1) & 0xFF));
  else if (len == 1)
    Store(d, text[0]);
  else {
    // A failed read overwrites the old value with NUL, unlike ParseBool, which leaves it alone.
    Store(d, char(0));
    ReportError("VARFAC_StrToData error:\r\n - incorrect data formatting for char");
    return false;
  }
  return true;
}

bool ParseInt(void* d, const char* text) {
  Store(d, ReadI32(text));
  return true;
}
bool ParseUInt(void* d, const char* text) {
  // Its own range, so that every value it writes reads back; a negative
  // text wraps as the 32-bit conversion always did.
  uint32_t hex = 0;
  // Read in 64 bits so that 4294967295 fits before the range check. Larger numbers end at that
  // maximum, "-1" wraps to 4294967295, and anything below INT32_MIN is first raised to it and so
  // becomes 2147483648.
  int64_t v = vt::ReadHex32(text, hex) ? int64_t(hex) : vt::AtoI64(text);
  if (v > int64_t(UINT32_MAX)) v = UINT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  Store(d, uint32_t(v));
  return true;
}
bool ParseInt64(void* d, const char* text) {
  uint32_t hex = 0;
  // Hex text is limited to 32 bits and is widened without sign, so "0xFFFFFFFF" is 4294967295
  // here, not -1 as it is for an int.
  Store(d, vt::ReadHex32(text, hex) ? int64_t(hex) : vt::AtoI64(text));
  return true;
}

bool FormatFloat(const void* d, std::string& out, bool) {
  out = vt::FormatG(Load<float>(d));
  return true;
}
bool FormatDouble(const void* d, std::string& out, bool) {
  out = vt::FormatG(Load<double>(d));
  return true;
}
bool ParseFloat(void* d, const char* text) {
  Store(d, float(vt::AtoF(text)));
  return true;
}
bool ParseDouble(void* d, const char* text) {
  // Store takes its width from the argument, so the value passed here has to be a double.
  Store(d, vt::AtoF(text));
  return true;
}

// The string is constructed inside pool memory, so plain delete must not be used on it.
// DeleteString runs the destructor first and then gives the block back with the same size.
void* NewString() { return new (SmallAlloc(sizeof(std::string))) std::string(); }
void DeleteString(void* p) {
  static_cast<std::string*>(p)->~basic_string();
  SmallFree(p, sizeof(std::string));
}
bool SameString(const void* a, const void* b) {
  return *static_cast<const std::string*>(a) == *static_cast<const std::string*>(b);
}
bool FormatString(const void* d, std::string& out, bool decorated) {
  out = Quoted(*static_cast<const std::string*>(d), decorated);
  return true;
}
// "<br/>" is a line break.
bool ParseString(void* d, const char* text) {
  std::string_view in(text);
  std::string res;
  res.reserve(in.size());
  // Each round copies the text up to the next tag and then adds CR LF in its place: "a<br/>b"
  // becomes "a\r\nb". The round that finds no tag copies the rest and ends the loop. Only this
  // exact lower-case spelling counts as a tag.
  for (size_t pos = 0;;) {
    size_t br = in.find("<br/>", pos);
    res.append(in.substr(pos, br == std::string_view::npos ? in.npos : br - pos));
    if (br == std::string_view::npos) break;
    res += "\r\n";
    pos = br + 5;
  }
  // The result is built apart from the target and swapped in at the end, so the input is
  // completely read before the old string is given up.
  static_cast<std::string*>(d)->swap(res);
  return true;
}

bool FormatColour(const void* d, std::string& out, bool decorated) {
  auto c = Load<ColourRGB>(d);
  out = ThreeInts(c.r, c.g, c.b, decorated);
  return true;
}
bool ParseColour(void* d, const char* text) {
  // sscanf "%d%*c %d%*c %d": a number, any one character, optional blanks.
  const char* p = text;
  // Numbers are gathered here first, so text with fewer than three leaves the stored colour
  // unchanged.
  int32_t v[3];
  int n = 0;
  for (; n < 3; ++n) {
    if (n > 0) {
      // Checking for the end before stepping keeps the pointer from moving past the terminator
      // when the text stops after a number.
      if (!*p) break;
      // Since one separator of any kind is skipped, "255, 128, 0", "255/128/0" and "255 128 0" all
      // read the same.
      ++p;
      vt::SkipBlanks(p);
    }
    if (!vt::ScanInt(p, v[n])) break;
  }
  if (n < 3) {
    ReportErrorF("VARFAC_StrToData error:\r\n - error reading colour value (3 entries required for RGB in '%s')", text);
    return false;
  }
  // Components are cut to their low eight bits and not clamped: 256 becomes 0 and 300 becomes 44.
  Store(d, ColourRGB{uint8_t(v[0] & 0xFF), uint8_t(v[1] & 0xFF), uint8_t(v[2] & 0xFF)});
  return true;
}

template <class V>
bool FormatIntVector(const void* d, std::string& out, bool decorated) {
  auto v = Load<V>(d);
  out = ThreeInts(v.x, v.y, v.z, decorated);
  return true;
}
// Unlike ParseThree, this writes all three components or none. Values are cut to eight bits and
// read as signed, so 200 becomes -56.
bool ParseVector3c(void* d, const char* text) {
  int32_t v[3];
  if (ScanThree(text, v, ScanIntFn) != 3) {
    ReportError("VARFAC_StrToData error:\r\n - error reading vector3c value (3 entries required)");
    return false;
  }
  Store(d, Vector3c{int8_t(v[0] & 0xFF), int8_t(v[1] & 0xFF), int8_t(v[2] & 0xFF)});
  return true;
}
bool FormatVector3f(const void* d, std::string& out, bool decorated) {
  auto v = Load<Vector3f>(d);
  out = ThreeTexts(vt::FormatF(v.x), vt::FormatF(v.y), vt::FormatF(v.z), decorated);
  return true;
}
bool FormatVector3d(const void* d, std::string& out, bool decorated) {
  auto v = Load<Vector3d>(d);
  out = ThreeTexts(vt::FormatG(v.x), vt::FormatG(v.y), vt::FormatG(v.z), decorated);
  return true;
}
// Components read before a failure stay.
template <class T, class ScanFn>
bool ParseThree(void* d, const char* text, ScanFn scan, const char* failure) {
  T v[3];
  // Starting from the current value is what lets unread components survive. Reading "1, 2" into a
  // vector3f of (7, 8, 9) leaves (1, 2, 9) and returns false.
  std::memcpy(v, d, sizeof v);
  const int n = ScanThree(text, v, scan);
  std::memcpy(d, v, sizeof v);
  if (n == 3) return true;
  ReportError(failure);
  return false;
}
bool ParseVector3i(void* d, const char* text) {
  return ParseThree<int32_t>(d, text, ScanIntFn,
                             "VARFAC_StrToData error:\r\n - error reading vector3i value (3 entries required)");
}
bool ParseVector3f(void* d, const char* text) {
  return ParseThree<float>(d, text, ScanFloatFn,
                           "VARFAC_StrToData error:\r\n - error reading vector3f value (3 entries required)");
}
bool ParseVector3d(void* d, const char* text) {
  return ParseThree<double>(d, text, ScanDoubleFn,
                            "VARFAC_StrToData error:\r\n - error reading vector3d value (3 entries required)");
}

// An empty buffer skips the conversion and succeeds with the empty text the caller prepared.
bool FormatBuffer(const void* d, std::string& out, bool) {
  const auto* b = static_cast<const CBufferWrap*>(d);
  if (b->GetByteSize() > 0 && !BinToHex(b->GetPtr(), size_t(b->GetByteSize()), out)) {
    ReportError("VARFAC_FormatDataStr error:\r\n - call to BinToHex failed for VarID_buffer variable");
    return false;
  }
  return true;
}

bool FormatTypeId(const void* d, std::string& out, bool) {
  const int32_t id = Load<int32_t>(d);
  // Id 0 is written as empty text and counts as success, whereas ParseTypeId treats 0 as a
  // failure.
  if (id == 0) return true;
  if (!VARFAC_GetTypeStr(id, out, true)) {
    ReportError("VARFAC_FormatDataStr error:\r\n - call to VARFAC_GetTypeStr failed for VarID_VarTypeID variable");
    return false;
  }
  return true;
}
bool ParseTypeId(void* d, const char* text) {
  const VarTypeID id = VARFAC_VarTypeInt(text, true);
  // Stored before the check, so an unknown name leaves 0 in the variable as well as returning
  // false.
  Store(d, int32_t(id));
  if (id == 0) {
    ReportError("VARFAC_StrToData error:\r\n - invalid data type in VarTypeID");
    return false;
  }
  return true;
}

// Writes the bytes of the handle itself, not what it points to; the text length therefore follows
// the pointer size of the platform.
bool FormatHandle(const void* d, std::string& out, bool) {
  if (!BinToHex(d, sizeof(void*), out)) {
    ReportError("VARFAC_FormatDataStr error:\r\n - call to BinToHex failed for VarID_hvar variable");
    return false;
  }
  return true;
}

bool FormatMapId(const void* d, std::string& out, bool) {
  std::string name;
  const SMapTypeNames names = MapTypeNames();
  // With no callback set, the number itself is the text. With one set that does not know the id,
  // the text stays empty and the call still succeeds.
  if (!names.nameOf)
    out = std::to_string(Load<int32_t>(d));
  else if (names.nameOf(Load<int32_t>(d), name))
    out = name;
  return true;
}
bool ParseMapId(void* d, const char* text) {
  int32_t code = vt::AtoI32(text);
  const SMapTypeNames names = MapTypeNames();
  // A nonzero number is taken as the id directly. Text that reads as 0, which includes names that
  // do not start with a number, goes to the name callback; without a callback, 0 is stored. No
  // text makes this fail.
  if (code == 0 && names.idOf) code = names.idOf(text);
  Store(d, code);
  return true;
}

bool CopyVariant(const void* src, void* dst) {
  const auto* s = static_cast<const CVar*>(src);
  auto* d = static_cast<CVar*>(dst);
  // Copying an uncreated variant is valid and empties the destination, so that the two end in the
  // same state.
  if (!s->IsCreated()) {
    d->Reset();
    return true;
  }
  return s->CopyTo(d);
}
bool SameVariant(const void* a, const void* b) {
  return static_cast<const CVar*>(a)->IsSameAs(static_cast<const CVar*>(b));
}

bool CopyVarList(const void* s, void* d) { return static_cast<CVarList*>(d)->CopyList(static_cast<const CVarList*>(s)); }
bool SameVarList(const void* a, const void* b) {
  return static_cast<const CVarList*>(a)->IsSameAs(static_cast<const CVarList*>(b));
}

// The four strings compare without regard to letter case. These are the same five fields that
// FileSelFields lists, so a new member has to be considered in both places.
bool SameFileSel(const void* a, const void* b) {
  const auto* x = static_cast<const CFileSelector*>(a);
  const auto* y = static_cast<const CFileSelector*>(b);
  return vt::EqualNoCase(x->FileName, y->FileName) && vt::EqualNoCase(x->FilterStr, y->FilterStr) &&
         vt::EqualNoCase(x->DefaultDir, y->DefaultDir) && vt::EqualNoCase(x->DefaultExt, y->DefaultExt) &&
         x->IsOpenDlg == y->IsOpenDlg;
}
bool FormatFileSel(const void* d, std::string& out, bool decorated) {
  out = Quoted(static_cast<const CFileSelector*>(d)->FileName, decorated);
  return true;
}

// Copies the path member alone; anything else the destination object holds stays as it was.
bool CopyDirSel(const void* s, void* d) {
  static_cast<CDirSelector*>(d)->Path = static_cast<const CDirSelector*>(s)->Path;
  return true;
}
bool SameDirSel(const void* a, const void* b) {
  return vt::EqualNoCase(static_cast<const CDirSelector*>(a)->Path, static_cast<const CDirSelector*>(b)->Path);
}
bool FormatDirSel(const void* d, std::string& out, bool decorated) {
  out = Quoted(static_cast<const CDirSelector*>(d)->Path, decorated);
  return true;
}

bool SameComboSel(const void* a, const void* b) {
  const auto* x = static_cast<const CComboSelector*>(a);
  const auto* y = static_cast<const CComboSelector*>(b);
  return vt::EqualNoCase(x->Options, y->Options) && vt::EqualNoCase(x->Selection, y->Selection);
}
// The text form is the selection alone; the option list appears only in the XML members.
bool FormatComboSel(const void* d, std::string& out, bool decorated) {
  out = Quoted(static_cast<const CComboSelector*>(d)->Selection, decorated);
  return true;
}

// The selectors' XML member forms: their strings are written as held.
template <class T, FieldTable<T> (*Fields)()>
CoreRow WithMembers(CoreRow row) {
  // The field list is a template argument, so the lambdas capture nothing and each selector type
  // gets its own pair of functions.
  row.hooks.toXmlMembers = [](const void* d, CVarList& m) { return WriteFields(Fields(), *static_cast<const T*>(d), m); };
  row.hooks.fromXmlMembers = [](const CVarList& m, void* d) {
    ReadFields(Fields(), m, *static_cast<T*>(d));
    return true;
  };
  row.hooks.xmlRawStrings = true;
  return row;
}

FieldTable<CFileSelector> FileSelFields() {
  using FS = CFileSelector;
  static const SField<FS> kRows[] = {
      {"FileName", &FS::FileName, ""},     {"FilterStr", &FS::FilterStr, "All files (*.*)|*.*|"},
      {"DefaultExt", &FS::DefaultExt, ""}, {"DefaultDir", &FS::DefaultDir, ""},
      {"IsOpenDlg", &FS::IsOpenDlg, true},
  };
  return kRows;
}
FieldTable<CDirSelector> DirSelFields() {
  static const SField<CDirSelector> kRows[] = {{"Path", &CDirSelector::Path, ""}};
  return kRows;
}
FieldTable<CComboSelector> ComboSelFields() {
  static const SField<CComboSelector> kRows[] = {{"Options", &CComboSelector::Options, ""},
                                                 {"Selection", &CComboSelector::Selection, ""}};
  return kRows;
}

// Written out by hand because a string lives in pool memory like a value but needs its constructor
// and destructor like an object, so neither ValueRow nor ObjectRow fits.
CoreRow StringRow() {
  VarTypeHooks h;
  h.create = NewString;
  h.destroy = DeleteString;
  h.copy = AssignObject<std::string>;
  h.compare = SameString;
  h.format = FormatString;
  h.parse = ParseString;
  return {VarID_string, h, XmlForm::Value};
}

template <VarTypeID Id, class T>
CoreRow PairRow() {
  CoreRow row = ObjectRow<Id, T>(AssignObject<T>, nullptr, nullptr, XmlForm::None);
  // Replaces the creator from ObjectRow so that both members have explicit starting values. It has
  // to stay a plain new, because the destroy hook is still DeleteObject.
  row.hooks.create = []() -> void* { return new T{nullptr, 0}; };
  return row;
}

// The types the core owns, one row each. A type without a hook refuses that
// operation with the factory's message (no text form, cannot compare ...).
// Made on first use: other units register their types during their own
// static initialisation.
using XF = XmlForm;
// The order of the rows has no effect, as BuiltIn files them by id. A null in a hook position is a
// deliberate refusal; void has no hooks, so CoreRowOf does not find it and the public functions
// that accept void test for it before looking up hooks.
std::span<const CoreRow> CoreRows() {
  static const CoreRow kCoreRows[] = {
      {VarID_void, {}, XF::Value},
      ObjectRow<VarID_variant, CVar>(CopyVariant, SameVariant, FormatNothing, XF::None),
      ValueRow<VarID_bool, uint8_t>(FormatBool, ParseBool, XF::Value),
      ValueRow<VarID_char, char>(FormatChar, ParseChar, XF::Value),
      ValueRow<VarID_byte, uint8_t>(FormatInteger<uint8_t>, ParseNarrow<uint8_t>, XF::Value),
      ValueRow<VarID_sbyte, int8_t>(FormatInteger<int8_t>, ParseNarrow<int8_t>, XF::Value),
      ValueRow<VarID_short, int16_t>(FormatInteger<int16_t>, ParseNarrow<int16_t>, XF::Value),
      ValueRow<VarID_ushort, uint16_t>(FormatInteger<uint16_t>, ParseNarrow<uint16_t>, XF::Value),
      ValueRow<VarID_int, int32_t>(FormatInteger<int32_t>, ParseInt, XF::Value),
      ValueRow<VarID_uint, uint32_t>(FormatInteger<uint32_t>, ParseUInt, XF::Value),
      ValueRow<VarID_int64, int64_t>(FormatInteger<int64_t>, ParseInt64, XF::Value),
      ValueRow<VarID_float, float>(FormatFloat, ParseFloat, XF::Value),
      ValueRow<VarID_double, double>(FormatDouble, ParseDouble, XF::Value),
      StringRow(),
      ValueRow<VarID_rect32, Rect32>(nullptr, nullptr, XF::None),
      ValueRow<VarID_colour, ColourRGB>(FormatColour, ParseColour, XF::Value),
      ValueRow<VarID_vector3c, Vector3c>(FormatIntVector<Vector3c>, ParseVector3c, XF::Value),
      ValueRow<VarID_vector3i, Vector3i>(FormatIntVector<Vector3i>, ParseVector3i, XF::Value),
      ValueRow<VarID_vector3f, Vector3f>(FormatVector3f, ParseVector3f, XF::Value),
      ValueRow<VarID_vector3d, Vector3d>(FormatVector3d, ParseVector3d, XF::Value),
      ObjectRow<VarID_buffer, CBufferWrap>(CopyToObject<CBufferWrap>, nullptr, FormatBuffer, XF::Members),
      ValueRow<VarID_voidptr, void*>(nullptr, nullptr, XF::None),
      PairRow<VarID_typeptr, TypePtr>(),
      PairRow<VarID_VarTypePtr, VarTypePtr>(),
      ValueRow<VarID_VarTypeID, int32_t>(FormatTypeId, ParseTypeId, XF::Value),
      // A function address has bytes but no meaningful equality.
      ValueRow<VarID_FARPROC, VarFarProc>(nullptr, nullptr, XF::None, false),
      ValueRow<VarID_hvar, void*>(FormatHandle, nullptr, XF::None),
      ValueRow<VarID_varref, void*>(nullptr, nullptr, XF::None),
      ObjectRow<VarID_varlist, CVarList>(CopyVarList, SameVarList, nullptr, XF::Members),
      ValueRow<VarID_mapid, int32_t>(FormatMapId, ParseMapId, XF::Value),
      WithMembers<CFileSelector, FileSelFields>(ObjectRow<VarID_filesel, CFileSelector>(
          CopyToObject<CFileSelector>, SameFileSel, FormatFileSel, XF::Members)),
      WithMembers<CDirSelector, DirSelFields>(
          ObjectRow<VarID_dirsel, CDirSelector>(CopyDirSel, SameDirSel, FormatDirSel, XF::Members)),
      WithMembers<CComboSelector, ComboSelFields>(ObjectRow<VarID_combosel, CComboSelector>(
          CopyToObject<CComboSelector>, SameComboSel, FormatComboSel, XF::Members)),
      ObjectRow<VarID_BatchDef, CBatchDef>(nullptr, nullptr, nullptr, XF::None),
  };
  return kCoreRows;
}

// A type added or given hooks at run time. The entry of an id of the fixed
// table stays when the type is unregistered (its hooks pointer stays valid);
// that of a new id goes.
struct RegEntry {
  VarTypeID id = 0;
  std::string name;
  std::vector<std::string> aliases;
  int size = -1;
  // False after unregistering an id of the fixed table: the entry remains but lookups pass over it
  // until the type is registered again.
  bool registered = false;
  VarTypeHooks hooks;
};

// Lock order: this lock is a leaf; no callback runs while it is held. It
// also guards the editor slots of the built-in rows (the only part of them
// written after start).
struct Registry {
  std::shared_mutex lock;
  // VARFAC_GetHooks hands out pointers into these entries, so an entry has to keep its address
  // while others are added or removed.
  std::map<VarTypeID, std::unique_ptr<RegEntry>> byId;
  // Holds main names and aliases alike, for new ids only; names of the fixed table are found in
  // BuiltIn.
  std::unordered_map<std::string, VarTypeID> byName;  // names of new ids
};

Registry& Reg() {
  static Registry r;
  return r;
}

struct BuiltIn {
  std::vector<TypeRow> rows;
  // The keys are views and not copies, so the names and aliases they refer to must live as long as
  // the table.
  std::unordered_map<std::string_view, VarTypeID> byName;
  std::vector<TypeRow*> byId;  // indexed by id: the ids are small
  BuiltIn() {
    static const struct {
      VarTypeID id;
      const char* name;
      int size;
    } kFixed[] = {
#define X(sfx, NAME, id, name, size) {id, name, size},
        VORN_VAR_TYPES(X)
#undef X
    };
    static const struct {
      VarTypeID id;
      const char* alias;
    } kAliases[] = {
#define X(NAME, alias) {QEV_TYPE_##NAME, alias},
        QEV_VAR_TYPE_ALIASES(X)
#undef X
    };
    rows.reserve(std::size(kFixed));
    for (const auto& f : kFixed) {
      TypeRow row;
      row.id = f.id;
      row.name = f.name;
      row.size = f.size;
      rows.push_back(row);
    }
    // Runs after all rows are in place, because byId keeps pointers into the vector; adding a row
    // later could move the storage and leave them dangling.
    for (auto& row : rows) {
      // Gaps between ids are filled with null, which FindRow returns as "no such type".
      if (size_t(row.id) >= byId.size()) byId.resize(size_t(row.id) + 1, nullptr);
      byId[size_t(row.id)] = &row;
      byName[row.name] = row.id;
    }
    // Aliases lead to the id only; going from id to name gives the name in the row.
    for (const auto& a : kAliases) byName[a.alias] = a.id;
    // Each core id must already have a row here, as the pointer is used without a check. The
    // assertions in ValueRow and ObjectRow prove that for the rows they build.
    for (const auto& core : CoreRows()) {
      TypeRow& row = *byId[size_t(core.id)];
      row.hooks = core.hooks;
      row.xml = core.xml;
    }
  }
};

BuiltIn& Table() {
  static BuiltIn t;
  return t;
}

// Accepts any id: negative ones, ones past the end and gaps all give null. The sign test comes
// first because a negative id would turn into a huge index.
TypeRow* FindRow(VarTypeID id) {
  const auto& t = Table().byId;
  return id >= 0 && size_t(id) < t.size() ? t[size_t(id)] : nullptr;
}

// The row of a type whose data the core itself makes.
TypeRow* CoreRowOf(VarTypeID id) {
  TypeRow* row = FindRow(id);
  return row && row->hooks.create ? row : nullptr;
}

// Registered hooks of id, or null. Copied out under the lock.
bool GetRegistered(VarTypeID id, VarTypeHooks& hooks) {
  auto& r = Reg();
  std::shared_lock lk(r.lock);
  auto it = r.byId.find(id);
  if (it == r.byId.end() || !it->second->registered) return false;
  hooks = it->second->hooks;
  return true;
}

// The hooks of a type: a built-in row's own (its operation hooks are never
// written after start, so they are read without the lock), or a registered
// type's, copied into scratch. Null for neither.
const VarTypeHooks* Hooks(VarTypeID id, VarTypeHooks& scratch) {
  if (const TypeRow* row = CoreRowOf(id)) return &row->hooks;
  return GetRegistered(id, scratch) ? &scratch : nullptr;
}

bool ReportUnsupported(const CVar* var) {
  ReportErrorF("VARFAC_StrToData error:\r\n - unsupported data type (%s/%d)", VARFAC_TypeName(var->GetType()).c_str(),
               var->GetType());
  return false;
}

}  // namespace

// ---- Names and sizes -------------------------------------------------------

VarTypeID VARFAC_VarTypeInt(const char* name, bool reportErrors) {
  // Names match exactly, including letter case. Fixed names and aliases are tried first and need
  // no lock. The result 0 means failure, which works because registration refuses ids of 0 and
  // below.
  if (!name) {
    if (reportErrors) ReportError("VARFAC_VarTypeInt error:\r\n - null pointer to VarType string");
    return 0;
  }
  if (!*name) {
    if (reportErrors) ReportError("VARFAC_VarTypeInt error:\r\n - VarType string is empty");
    return 0;
  }
  const auto& t = Table().byName;
  auto it = t.find(std::string_view(name));
  if (it != t.end()) return it->second;
  {
    auto& r = Reg();
    std::shared_lock lk(r.lock);
    auto jt = r.byName.find(name);
    if (jt != r.byName.end()) return jt->second;
  }
  // Reached after the inner block has released the lock, so the report runs without it.
  if (reportErrors) ReportErrorF("VARFAC_VarTypeInt error:\r\n - Unrecognised var type '%s'", name);
  return 0;
}

bool VARFAC_GetTypeStr(VarTypeID type, std::string& out, bool reportErrors) {
  // Clearing first makes an empty string the sign of failure, which VARFAC_TypeName passes on and
  // VARFAC_IsKnownType tests for.
  out.clear();
  if (const TypeRow* row = FindRow(type)) {
    out = row->name;
    return true;
  }
  {
    auto& r = Reg();
    std::shared_lock lk(r.lock);
    auto it = r.byId.find(type);
    if (it != r.byId.end() && it->second->registered) {
      out = it->second->name;
      return true;
    }
  }
  if (reportErrors) ReportErrorF("VARFAC_GetTypeStr error:\r\n - invalid VarID: %d", type);
  return false;
}

std::string VARFAC_TypeName(VarTypeID type) {
  std::string s;
  VARFAC_GetTypeStr(type, s, false);
  return s;
}

// Any id with a name counts as known, including a fixed-table type that has no hooks yet and so
// cannot be created.
bool VARFAC_IsKnownType(VarTypeID type) { return !VARFAC_TypeName(type).empty(); }

// Object types have no size to give: for them, as for unknown ids, the call reports an error and
// returns -1.
int VARFAC_GetDataSize(VarTypeID type) {
  if (const TypeRow* row = FindRow(type)) {
    if (row->size >= 0) return row->size;
  } else {
    auto& r = Reg();
    std::shared_lock lk(r.lock);
    auto it = r.byId.find(type);
    if (it != r.byId.end() && it->second->registered && it->second->size >= 0) return it->second->size;
  }
  ReportErrorF("VARFAC_VarTypeInt error:\r\n - invalid or unsupported VarID: %d", type);
  return -1;
}

// ---- Registration ----------------------------------------------------------

bool VARFAC_RegisterType(VarTypeID type, const char* name, const VarTypeHooks& hooks, const char* const* aliases,
                         int valueSize) {
  // Create and destroy are required because the code that makes and deletes data calls them
  // without a null check; the other hooks may be null.
  if (type <= 0 || !hooks.create || !hooks.destroy) {
    ReportErrorF("VARFAC_RegisterType error:\r\n - invalid registration of VarID %d", type);
    return false;
  }
  const TypeRow* row = FindRow(type);
  if (row) {
    // A type with a fixed size or with hooks from the core cannot be replaced. What passes is an
    // object type that has a name in the table but no creator.
    if (row->size >= 0 || row->hooks.create) {
      ReportErrorF("VARFAC_RegisterType error:\r\n - type '%s' is built in", row->name);
      return false;
    }
    // For an id of the fixed table the name may be left out; if given, it must equal the table's
    // own.
    if (name && *name && std::strcmp(name, row->name) != 0) {
      ReportErrorF("VARFAC_RegisterType error:\r\n - VarID %d is named '%s', not '%s'", type, row->name, name);
      return false;
    }
  } else if (!name || !*name) {
    ReportErrorF("VARFAC_RegisterType error:\r\n - new VarID %d needs a name", type);
    return false;
  }
  auto& r = Reg();
  std::unique_lock lk(r.lock);
  // The index operator inserts an empty entry when the id is new, so the failure path below has to
  // erase it again.
  auto& slot = r.byId[type];
  if (!slot) {
    slot = std::make_unique<RegEntry>();
    slot->id = type;
    if (row) {
      slot->name = row->name;
    } else {
      std::vector<std::string> names{name};
      // The alias list ends with a null pointer, and a null list means no aliases.
      for (const char* const* a = aliases; a && *a; ++a) names.emplace_back(*a);
      // All names are checked before any is added to the map, so a clash on the last alias leaves
      // nothing behind.
      for (const auto& n : names) {
        if (Table().byName.count(n) || r.byName.count(n)) {
          r.byId.erase(type);
          // Released before reporting, since no callback may run under this lock. The name in the
          // message comes from the local list and so outlives the erased entry.
          lk.unlock();
          ReportErrorF("VARFAC_RegisterType error:\r\n - type name '%s' is already in use", n.c_str());
          return false;
        }
      }
      slot->name = name;
      slot->aliases.assign(names.begin() + 1, names.end());
      for (const auto& n : names) r.byName[n] = type;
    }
  }
  // The size argument counts only for new ids; VARFAC_GetDataSize answers for an id of the fixed
  // table from its row.
  slot->size = row ? -1 : valueSize;
  const VarEditorFn editor = slot->hooks.edit;
  slot->hooks = hooks;
  // An editor set through VARFAC_SetEditor survives a later registration whose hooks bring none.
  if (!slot->hooks.edit) slot->hooks.edit = editor;
  slot->registered = true;
  return true;
}

// Data of the type should be deleted before this call, because VARFAC_DeleteData finds no destroy
// hook afterwards. Returns false if the type was not registered.
bool VARFAC_UnregisterType(VarTypeID type) {
  auto& r = Reg();
  std::unique_lock lk(r.lock);
  auto it = r.byId.find(type);
  if (it == r.byId.end() || !it->second->registered) return false;
  it->second->registered = false;
  // Removes the main name and the aliases in one pass. An id of the fixed table has no entries
  // here, so its name still resolves.
  for (auto n = r.byName.begin(); n != r.byName.end();) n = (n->second == type) ? r.byName.erase(n) : std::next(n);
  if (!FindRow(type)) r.byId.erase(it);
  return true;
}

bool VARFAC_IsRegistered(VarTypeID type) {
  VarTypeHooks h;
  return GetRegistered(type, h);
}

// Returns a pointer that is used after the lock is released. For a new id it is valid until the
// type is unregistered; for a core type it lasts as long as the table.
const VarTypeHooks* VARFAC_GetHooks(VarTypeID type) {
  if (const TypeRow* row = CoreRowOf(type)) return &row->hooks;
  auto& r = Reg();
  std::shared_lock lk(r.lock);
  auto it = r.byId.find(type);
  if (it == r.byId.end() || !it->second->registered) return nullptr;
  return &it->second->hooks;
}

bool VARFAC_SetEditor(VarTypeID type, VarEditorFn editor) {
  auto& r = Reg();
  // Taken before the built-in rows are looked at, because their editor slots are shared too. The
  // table may be built for the first time under this lock, so its constructor must not take the
  // lock itself.
  std::unique_lock lk(r.lock);
  if (TypeRow* row = CoreRowOf(type)) {
    row->hooks.edit = editor;
    return true;
  }
  auto it = r.byId.find(type);
  if (it == r.byId.end() || !it->second->registered) return false;
  it->second->hooks.edit = editor;
  return true;
}

// Null means either that the type has no editor or that it is not known.
VarEditorFn VARFAC_GetEditor(VarTypeID type) {
  auto& r = Reg();
  std::shared_lock lk(r.lock);
  if (const TypeRow* row = CoreRowOf(type)) return row->hooks.edit;
  auto it = r.byId.find(type);
  return it != r.byId.end() && it->second->registered ? it->second->hooks.edit : nullptr;
}

bool VARFAC_IsXmlValueType(VarTypeID type) {
  const TypeRow* row = FindRow(type);
  return row && row->xml == XmlForm::Value;
}

// A fixed-table type without a form of its own can still gain one by registration, but then both
// member hooks are needed, one for writing and one for reading.
bool VARFAC_HasXmlForm(VarTypeID type) {
  if (const TypeRow* row = FindRow(type); row && row->xml != XmlForm::None) return true;
  VarTypeHooks h;
  return GetRegistered(type, h) && h.toXmlMembers && h.fromXmlMembers;
}

// ---- Create and delete -----------------------------------------------------

bool VARFAC_CreateData(VarTypeID type, void** ppData) {
  if (!ppData) {
    ReportError("VARFAC_CreateData error:\r\n - NULL ppData handle");
    return false;
  }
  *ppData = nullptr;
  if (type == VarID_void) return true;
  VarTypeHooks scratch;
  if (const VarTypeHooks* h = Hooks(type, scratch)) {
    *ppData = h->create();
    if (*ppData) return true;
    ReportErrorF("VARFAC_CreateData error:\r\n - cannot create data of type '%s'", VARFAC_TypeName(type).c_str());
    return false;
  }
  // Separates an id the fixed table names but nobody has supplied hooks for from an id that is
  // unknown altogether.
  if (const TypeRow* row = FindRow(type))
    ReportErrorF("VARFAC_CreateData error:\r\n - type '%s' (VarID %d) is not available", row->name, type);
  else
    ReportErrorF("VARFAC_CreateData error:\r\n - invalid VarID: %d", type);
  return false;
}

bool VARFAC_DeleteData(VarTypeID type, void* data) {
  // Tested before the null check because void data is null, so a created void can be deleted like
  // any other type.
  if (type == VarID_void) return true;
  if (!data) {
    ReportError("VARFAC_DeleteData error:\r\n - NULL data handle");
    return false;
  }
  VarTypeHooks scratch;
  if (const VarTypeHooks* h = Hooks(type, scratch)) {
    h->destroy(data);
    return true;
  }
  ReportErrorF("VARFAC_DeleteData error:\r\n - invalid VarID: %d", type);
  return false;
}

// ---- Compare and copy ------------------------------------------------------

bool VARFAC_CompareData(VarTypeID type, const void* a, const void* b) {
  if (!a || !b) {
    ReportError("VARFAC_CompareData error:\r\n - NULL data handle");
    return false;
  }
  VarTypeHooks scratch;
  const VarTypeHooks* h = Hooks(type, scratch);
  if (h && h->compare) return h->compare(a, b);
  ReportErrorF("VARFAC_CompareData error:\r\n - cannot compare data of type code %d", type);
  return false;
}

// The destination must already be created data of the same type, since the copy hooks assign to an
// existing value rather than construct one.
bool VARFAC_CopyValues(VarTypeID type, const void* src, void* dst) {
  if (!src) {
    ReportError("VARFAC_CopyValues error:\r\n - invalid source data handle");
    return false;
  }
  if (!dst) {
    ReportError("VARFAC_CopyValues error:\r\n - invalid destination data handle");
    return false;
  }
  std::string name;
  if (!VARFAC_GetTypeStr(type, name, false)) {
    ReportError("VARFAC_CopyValue error:\r\n - invalid var type");
    return false;
  }
  if (src == dst) return true;  // copying a value onto itself changes nothing
  VarTypeHooks scratch;
  const VarTypeHooks* h = Hooks(type, scratch);
  if (h && h->copy) return h->copy(src, dst);
  ReportErrorF("VARFAC_CopyValues error\r\n - type '%s' cannot be copied", name.c_str());
  return false;
}

// ---- Text forms ------------------------------------------------------------

bool VARFAC_FormatDataStr(const CVar* var, std::string& out, bool decorated) {
  out.clear();
  if (!var) return false;
  const VarTypeID type = var->GetType();
  if (type == VarID_void) return true;
  // Type 0 is a variable with no type set; it has no text, and this counts as a failure, whereas
  // void succeeds with empty text.
  if (type == 0) return false;
  const void* d = var->GetDataPtr();
  if (!d) {
    ReportError("VARFAC_FormatDataStr error:\r\n - cannot get data");
    return false;
  }
  VarTypeHooks scratch;
  const VarTypeHooks* h = Hooks(type, scratch);
  return h && h->format && h->format(d, out, decorated);
}

bool VARFAC_StrToData(CVar* var, const char* text) {
  if (!var) {
    ReportError("VARFAC_StrToData error:\r\n - null handle to variable");
    return false;
  }
  if (var->GetType() == VarID_void) return true;
  if (!text) {
    ReportError("VARFAC_StrToData error:\r\n - null handle to data string");
    return false;
  }
  // Refused before any parse hook is called, so the hooks can rely on at least one character, and
  // a string variable cannot be set to empty this way.
  if (!*text) {
    ReportError("VARFAC_StrToData error:\r\n - zero-length data string");
    return false;
  }
  void* d = nullptr;
  if (!var->GetData(&d)) {
    ReportError("VARFAC_StrToData error:\r\n - call to CVar::GetData failed");
    return false;
  }
  VarTypeHooks scratch;
  const VarTypeHooks* h = Hooks(var->GetType(), scratch);
  // The hook writes straight into the variable's data. After a failure the value may have changed:
  // a char becomes NUL, and a vector3f keeps the components already read.
  if (h && h->parse) return h->parse(d, text);
  return ReportUnsupported(var);
}

// ---- Casts -----------------------------------------------------------------

bool VARFAC_CastVar(const CVar* from, CVar* to) {
  if (!from) {
    ReportError("VARFAC_CastVar error:\r\n - null handle to 'from' var");
    return false;
  }
  if (!to) {
    ReportError("VARFAC_CastVar error:\r\n - null handle to 'to' var");
    return false;
  }
  if (!from->IsCreated()) {
    ReportError("VARFAC_CastVar error:\r\n - invalid 'from' var");
    return false;
  }
  if (!to->IsCreated()) {
    ReportError("VARFAC_CastVar error:\r\n - invalid 'to' var");
    return false;
  }
  void* fd = from->GetDataPtr();
  void* td = to->GetDataPtr();
  // Void is the one type allowed to have no data, so the branches below can use the pointers of
  // int, byte and string without testing them.
  if (!fd && !from->IsType(VarID_void)) {
    ReportError("VARFAC_CastVar error:\r\n - cannot get 'from' data");
    return false;
  }
  if (!td && !to->IsType(VarID_void)) {
    ReportError("VARFAC_CastVar error:\r\n - cannot get 'to' data");
    return false;
  }
  const VarTypeID f = from->GetType(), t = to->GetType();
  if (f == VarID_int && t == VarID_byte) {
    int32_t v;
    // Keeps the low eight bits: 300 becomes 44 and -1 becomes 255.
    std::memcpy(&v, fd, sizeof v);
    *static_cast<uint8_t*>(td) = uint8_t(uint32_t(v) & 0xFF);
    return true;
  }
  if (f == VarID_void && t == VarID_string) {
    static_cast<std::string*>(td)->clear();
    return true;
  }
  if (f == VarID_string && t == VarID_string) {
    if (fd != td) *static_cast<std::string*>(td) = *static_cast<const std::string*>(fd);
    return true;
  }
  std::string fn, tn;
  if (!VARFAC_GetTypeStr(f, fn, true) || !VARFAC_GetTypeStr(t, tn, true)) {
    ReportError("VARFAC_CastVar error:\r\n - call to VARFAC_GetTypeStr failed");
    return false;
  }
  ReportErrorF("VARFAC_CastVar error:\r\n - cannot cast from '%s' to '%s'", fn.c_str(), tn.c_str());
  return false;
}

// Replaces both callbacks together under the lock, so a reader sees the old pair or the new pair
// and no mixture. A format or parse already under way finishes with the copy it took.
void VARFAC_SetMapTypeNames(const SMapTypeNames& names) {
  std::lock_guard lock(g_mapTypeNamesLock);
  g_mapTypeNames = names;
}

}  // namespace vorn
