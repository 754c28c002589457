#include "core/Xml.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/BufferWrap.h"
#include "core/FileSwitch.h"
#include "core/FileUtils.h"
#include "core/NameHash.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/VarText.h"

namespace vorn {

namespace {

// Deeper nesting than this is refused: a crafted file must not exhaust the
// stack of the recursive reader. The writer refuses it too, so that every
// file written can be read back.
constexpr int kMaxDepth = 512;

enum class Form { Value, List, Members, None };

Form FormOf(VarTypeID type) {
  if (VARFAC_IsXmlValueType(type)) return Form::Value;
  if (type == VarID_varlist) return Form::List;
  return VARFAC_HasXmlForm(type) ? Form::Members : Form::None;
}

// Older files hold these characters raw; we write them as entities so that
// a value can never end its own element early.
void AppendEscaped(std::string& out, std::string_view s) {
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char* ent = nullptr;
    switch (s[i]) {
      case '&': ent = "&amp;"; break;
      case '<': ent = "&lt;"; break;
      case '>': ent = "&gt;"; break;
      case '"': ent = "&quot;"; break;
      default: continue;
    }
    out.append(s, start, i - start);
    out += ent;
    start = i + 1;
  }
  out.append(s, start, s.size() - start);
}

void Indent(std::string& out, int depth) { out.append(size_t(depth), '\t'); }

void CloseTag(std::string& out, const std::string& typeName) {
  out += "</";
  out += typeName;
  out += ">\r\n";
}

// How member values are written: strings as held, floats with "%f".
struct MemberStyle {
  bool rawStrings = false;
  bool floatsFixed = false;
};

bool WriteVarImpl(std::string* out, const CVar* var, int depth, int level, MemberStyle style);

bool WriteStdType(std::string& out, const CVar* var, MemberStyle style) {
  std::string text;
  if (style.floatsFixed && var->IsType(VarID_float))
    text = vartext::FormatF(*var->As<float>());
  else if (!VARFAC_FormatDataStr(var, text, false))
    return false;
  if (var->IsType(VarID_string) && !style.rawStrings) {
    // A string element is always one line: CR dropped, LF as <br/>.
    std::string escaped;
    AppendEscaped(escaped, text);
    for (char c : escaped) {
      if (c == '\r') continue;
      if (c == '\n')
        out += "<br/>";
      else
        out += c;
    }
  } else {
    AppendEscaped(out, text);
  }
  return true;
}

bool WriteList(std::string& out, const CVar* var, int depth, int level) {
  const CVarList* list = var->As<CVarList>();
  if (!list) {
    ReportError("Vornxml_WriteData_VarList error:\r\n - cannot get list data handle");
    return false;
  }
  if (list->GetCount() > 0) out += "\r\n";
  for (int i = 0; i < list->GetCount(); ++i) {
    CVar* item = nullptr;
    if (!list->GetItemI(i, &item)) {
      ReportError("Vornxml_WriteData_VarList error:\r\n - cannot get var list member");
      return false;
    }
    if (!WriteVarImpl(&out, item, depth + 1, level + 1, MemberStyle())) {
      ReportError("Vornxml_WriteData_VarList error:\r\n - call to Vornxml_WriteVar failed");
      return false;
    }
  }
  Indent(out, depth);
  return true;
}

// The members of a member element, in writing order.
bool MembersOf(const CVar* var, CVarList& m, MemberStyle& style) {
  const void* d = var->GetDataPtr();
  if (!d) {
    ReportError("Vornxml_WriteData_Class error:\r\n - cannot get var data");
    return false;
  }
  style = MemberStyle();
  switch (var->GetType()) {
    case VarID_buffer: {
      const auto* b = static_cast<const CBufferWrap*>(d);
      m.AddValueT<int32_t>("nItems", b->GetItemCount());
      m.AddValueT<int32_t>("ItemSize", b->GetItemSize());
      std::string hex;
      if (b->GetByteSize() > 0 && BinToHex(b->GetPtr(), size_t(b->GetByteSize()), hex)) m.AddValueT("HexData", hex);
      return true;
    }
    default: {
      const VarTypeHooks* h = VARFAC_GetHooks(var->GetType());
      if (!h || !h->toXmlMembers) {
        ReportError("Vornxml_WriteData_Class error:\r\n - unsupported data type");
        return false;
      }
      style.rawStrings = h->xmlRawStrings;
      style.floatsFixed = h->xmlFloatsFixed;
      if (!h->toXmlMembers(d, m)) {
        ReportErrorF("Vornxml_WriteData_Class error:\r\n - cannot write members of type '%s'",
                     VARFAC_TypeName(var->GetType()).c_str());
        return false;
      }
      return true;
    }
  }
}

bool WriteMembers(std::string& out, const CVar* var, int depth, int level) {
  CVarList members;
  MemberStyle style;
  if (!MembersOf(var, members, style)) return false;
  out += "\r\n";
  for (CVar* m : members)
    if (!WriteVarImpl(&out, m, depth + 1, level + 1, style)) return false;
  Indent(out, depth);
  return true;
}

// level counts the elements around this one, as the reader does: a tree the
// reader would refuse is not written.
bool WriteVarImpl(std::string* out, const CVar* var, int depth, int level, MemberStyle style) {
  if (!var) {
    ReportError("Vornxml_WriteVar error:\r\n - invalid handle to vvar");
    return false;
  }
  if (!var->IsCreated()) {
    ReportError("Vornxml_WriteVar error:\r\n - var not initialised");
    return false;
  }
  if (!out) {
    ReportError("Vornxml_WriteVar error:\r\n -  invalid file handle");
    return false;
  }
  if (depth < 0) {
    ReportError("Vornxml_WriteVar error:\r\n - invalid tab count");
    return false;
  }
  if (level > kMaxDepth) {
    ReportErrorF("Vornxml_WriteVar error:\r\n - elements nested deeper than %d levels", kMaxDepth);
    return false;
  }
  std::string typeName;
  if (!VARFAC_GetTypeStr(var->GetType(), typeName, true)) {
    ReportError("Vornxml_WriteVar error:\r\n - call to VARFAC_GetTypeStr failed");
    return false;
  }
  Indent(*out, depth);
  *out += '<';
  *out += typeName;
  if (!var->GetName().empty()) {
    *out += " name=\"";
    AppendEscaped(*out, var->GetName());
    *out += '"';
  }
  *out += '>';
  switch (FormOf(var->GetType())) {
    case Form::Value:
      if (!WriteStdType(*out, var, style)) {
        ReportError("Vornxml_WriteVar error:\r\n - call to Vornxml_WriteData_StdType failed");
        return false;
      }
      break;
    case Form::List:
      if (!WriteList(*out, var, depth, level)) {
        ReportError("Vornxml_WriteVar error:\r\n - call to Vornxml_WriteData_VarList failed");
        return false;
      }
      break;
    case Form::Members:
      if (!WriteMembers(*out, var, depth, level)) {
        ReportError("Vornxml_WriteVar error:\r\n - call to Vornxml_WriteData_Class failed");
        return false;
      }
      break;
    case Form::None:
      ReportErrorF("Vornxml_WriteVar error:\r\n - unsupported data type (%s/%d)", typeName.c_str(), var->GetType());
      return false;
  }
  CloseTag(*out, typeName);
  return true;
}

// ---- Reading -----------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// string_view::find for the reader's searches: the next match is mostly a
// few characters on, so sixteen bytes are compared at a time inline rather
// than through a library call.
size_t FindChar(std::string_view s, char c, size_t from) {
  const size_t n = s.size();
  const char* p = s.data();
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(c);
  for (; from + 16 <= n; from += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
    if (const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, needle))) return from + size_t(__builtin_ctz(hits));
  }
#endif
  for (; from < n; ++from)
    if (p[from] == c) return from;
  return std::string_view::npos;
}

size_t FindText(std::string_view s, std::string_view what, size_t from) {
  if (what.empty()) return from <= s.size() ? from : std::string_view::npos;
  for (;; ++from) {
    from = FindChar(s, what[0], from);
    if (from == std::string_view::npos || s.size() - from < what.size()) return std::string_view::npos;
    size_t k = 1;
    while (k < what.size() && s[from + k] == what[k]) ++k;
    if (k == what.size()) return from;
  }
}

// The first place at or after from holding c1 or c2 (a NUL given for
// either stands for no character); s.size() when none.
size_t FindEither(std::string_view s, char c1, char c2, size_t from) {
  const size_t n = s.size();
  const char* p = s.data();
  if (c1 == '\0') c1 = c2;
  if (c2 == '\0') c2 = c1;
  if (c1 == '\0') return n;
#if defined(__SSE2__)
  const __m128i n1 = _mm_set1_epi8(c1), n2 = _mm_set1_epi8(c2);
  for (; from + 16 <= n; from += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
    const __m128i eq = _mm_or_si128(_mm_cmpeq_epi8(chunk, n1), _mm_cmpeq_epi8(chunk, n2));
    if (const int hits = _mm_movemask_epi8(eq)) return from + size_t(__builtin_ctz(hits));
  }
#endif
  for (; from < n; ++from)
    if (p[from] == c1 || p[from] == c2) return from;
  return n;
}

// The first place at or after from holding any of the four characters
// (repeat one for fewer); npos when none.
size_t FindAny4(std::string_view s, char c1, char c2, char c3, char c4, size_t from) {
  const size_t n = s.size();
  const char* p = s.data();
#if defined(__SSE2__)
  const __m128i n1 = _mm_set1_epi8(c1), n2 = _mm_set1_epi8(c2), n3 = _mm_set1_epi8(c3), n4 = _mm_set1_epi8(c4);
  for (; from + 16 <= n; from += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
    const __m128i eq = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, n1), _mm_cmpeq_epi8(chunk, n2)),
                                    _mm_or_si128(_mm_cmpeq_epi8(chunk, n3), _mm_cmpeq_epi8(chunk, n4)));
    if (const int hits = _mm_movemask_epi8(eq)) return from + size_t(__builtin_ctz(hits));
  }
#endif
  for (; from < n; ++from)
    if (p[from] == c1 || p[from] == c2 || p[from] == c3 || p[from] == c4) return from;
  return std::string_view::npos;
}

// How a piece of the text is taken: in a text read where it stands, CR LF
// pairs become LF here (a piece never ends between a CR and its LF: it ends
// before '<' or '"'); the five predefined entities are decoded in values
// and names, and anything else (a raw '&') stays as it is.
struct STextForm {
  bool crlf;    // the text still holds CR LF pairs
  bool decode;  // entities
};
void AppendText(std::string& out, std::string_view s, STextForm form) {
  static const struct {
    std::string_view ent;
    char ch;
  } kEnt[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  const char amp = form.decode ? '&' : '\0', cr = form.crlf ? '\r' : '\0';
  for (size_t i = 0; i < s.size();) {
    const size_t j = FindEither(s, amp, cr, i);
    out.append(s, i, j - i);
    if (j == s.size()) break;
    i = j;
    if (s[i] == '\r') {
      if (i + 1 == s.size() || s[i + 1] != '\n') out += '\r';
      ++i;
      continue;
    }
    bool hit = false;
    for (const auto& e : kEnt)
      if (s.compare(i, e.ent.size(), e.ent) == 0) {
        out += e.ch;
        i += e.ent.size();
        hit = true;
        break;
      }
    if (!hit) out += s[i++];
  }
}

// `key = "value"` inside a declaration or tag; the messages name what is
// missing. Returns false after reporting.
struct AttrMsgs {
  const char* noEq;
  const char* noOpen;
  const char* noClose;
};
bool ReadAttr(std::string_view s, size_t keyEnd, const AttrMsgs& msgs, std::string_view& value) {
  size_t eq = FindChar(s, '=', keyEnd);
  if (eq == std::string_view::npos) {
    ReportError(msgs.noEq);
    return false;
  }
  size_t q1 = FindChar(s, '"', eq + 1);
  if (q1 == std::string_view::npos) {
    ReportError(msgs.noOpen);
    return false;
  }
  size_t q2 = FindChar(s, '"', q1 + 1);
  if (q2 == std::string_view::npos) {
    ReportError(msgs.noClose);
    return false;
  }
  value = s.substr(q1 + 1, q2 - q1 - 1);
  return true;
}

bool ReadDecl(std::string_view text, bool crlf, size_t& pos, std::string& version, std::string& encoding) {
  size_t start = text.find("<?xml");
  if (start == std::string_view::npos) {
    ReportError("Vornxml_ReadDecl warning:\r\n - XML declaration not found");
    return false;
  }
  size_t end = text.find("?>", start + 5);
  if (end == std::string_view::npos) {
    ReportError("Vornxml_ReadDecl error:\r\n - '<?xml' declaration not closed");
    return false;
  }
  std::string_view decl = Trim(text.substr(start + 5, end - start - 5));
  size_t v = decl.find("version");
  if (v == std::string_view::npos) {
    ReportError("Vornxml_ReadDecl error:\r\n - version not found in XML declaration");
    return false;
  }
  std::string_view value;
  if (!ReadAttr(decl, v + 7,
                {"Vornxml_ReadDecl error:\r\n - invalid XML version declaration (= not found)",
                 "Vornxml_ReadDecl error:\r\n - invalid XML version declaration (starting \" not found)",
                 "Vornxml_ReadDecl error:\r\n - invalid XML version declaration (closing \" not found)"},
                value))
    return false;
  version.clear();
  AppendText(version, value, {crlf, false});
  encoding.clear();
  size_t e = decl.find("encoding");
  if (e != std::string_view::npos) {
    if (!ReadAttr(decl, e + 8,
                  {"Vornxml_ReadDecl error:\r\n - invalid XML encoding declaration (= not found)",
                   "Vornxml_ReadDecl error:\r\n - invalid XML encoding declaration (starting \" not found)",
                   "Vornxml_ReadDecl error:\r\n - invalid XML encoding declaration (closing \" not found)"},
                  value))
      return false;
    AppendText(encoding, value, {crlf, false});
  }
  pos = end + 2;
  return true;
}

// Copies a member's value when present; a missing member keeps the default.
template <class T>
void Member(const CVarList& m, const char* name, T& out) {
  m.GetValueA(name, out);
}

bool FillFromMembers(CVar* var, CVarList& m) {
  void* d = var->GetDataPtr();
  if (!d) {
    ReportError("Vornxml_ReadData_Class error:\r\n - cannot get var data handle");
    return false;
  }
  switch (var->GetType()) {
    case VarID_varlist:
      static_cast<CVarList*>(d)->DeleteAll();
      static_cast<CVarList*>(d)->MoveItemsFrom(&m);
      return true;
    case VarID_buffer: {
      auto* b = static_cast<CBufferWrap*>(d);
      int32_t n = 0, size = 0;
      Member(m, "nItems", n);
      Member(m, "ItemSize", size);
      if (n < 1 || size < 1) return true;
      b->Free();
      // The data is checked before the buffer is made: a few bytes of file
      // must not allocate up to the buffer limit. Init refuses a size past
      // the limit without allocating and gives its own message.
      const int64_t byteSize = int64_t(n) * int64_t(size);
      if (byteSize > CBufferWrap::kMaxBytes && !b->Init(n, size)) {
        ReportError("Vornxml_ReadData_Class error:\r\n - failed to initialise buffer");
        return false;
      }
      std::string hex;
      if (!m.GetValueA("HexData", hex)) {
        ReportError("Vornxml_ReadData_Class error:\r\n - buffer data not found");
        return false;
      }
      std::vector<uint8_t> bytes;
      if (!HexToBin(hex, bytes)) {
        ReportError("Vornxml_ReadData_Class error:\r\n - HexToBin failed");
        return false;
      }
      if (int64_t(bytes.size()) != byteSize) {
        ReportError("Vornxml_ReadData_Class error:\r\n - size mis-match in buffer load");
        return false;
      }
      if (!b->Init(n, size)) {
        ReportError("Vornxml_ReadData_Class error:\r\n - failed to initialise buffer");
        return false;
      }
      std::memcpy(b->GetPtr(), bytes.data(), bytes.size());
      return true;
    }
    default: {
      const VarTypeHooks* h = VARFAC_GetHooks(var->GetType());
      if (!h || !h->fromXmlMembers) return false;
      return h->fromXmlMembers(m, d);
    }
  }
}

// The names of the items read into one list so far: the duplicate check of
// CVarList::Create (first item of exactly that name, a dotted name walked as
// a path) without a scan of the list per item. Open addressing over the
// items, with their hashes; a slot counts only when stamped with the
// current list's generation, so that starting the next list clears nothing.
class CSiblingIndex {
 public:
  void Reset() {
    m_used = 0;
    if (++m_generation == 0) {  // wrapped: old stamps could look current
      for (SSlot& slot : m_slots) slot.generation = 0;
      m_generation = 1;
    }
  }
  // The first item named name (hash: HashName(name)), null when none.
  CVar* Find(std::string_view name, uint64_t hash) const {
    if (m_slots.empty()) return nullptr;
    for (size_t s = hash & m_mask;; s = (s + 1) & m_mask) {
      const SSlot& slot = m_slots[s];
      if (slot.generation != m_generation) return nullptr;
      if (slot.hash == hash && SameName(slot.var->GetName(), name)) return slot.var;
    }
  }
  // Records a new item (hash: HashName of its name); an empty name is not
  // indexed, a name already there keeps its first item.
  void Add(CVar* var, uint64_t hash) {
    if (var->GetName().empty()) return;
    if ((m_used + 1) * 2 > m_slots.size()) Grow();
    if (Place(var, hash)) ++m_used;
  }

 private:
  struct SSlot {
    uint64_t hash;
    CVar* var;
    uint32_t generation;  // 0: never used
  };
  bool Place(CVar* var, uint64_t hash) {
    for (size_t s = hash & m_mask;; s = (s + 1) & m_mask) {
      SSlot& slot = m_slots[s];
      if (slot.generation != m_generation) {
        slot = {hash, var, m_generation};
        return true;
      }
      if (slot.hash == hash && SameName(slot.var->GetName(), var->GetName())) return false;
    }
  }
  void Grow() {
    std::vector<SSlot> old(m_slots.size() ? m_slots.size() * 2 : 32, SSlot{0, nullptr, 0});
    old.swap(m_slots);
    m_mask = m_slots.size() - 1;
    for (const SSlot& slot : old)
      if (slot.generation == m_generation) {
        size_t s = slot.hash & m_mask;
        while (m_slots[s].generation == m_generation) s = (s + 1) & m_mask;
        m_slots[s] = slot;
      }
  }
  std::vector<SSlot> m_slots;
  size_t m_mask = 0;
  size_t m_used = 0;
  uint32_t m_generation = 1;
};

// One read of one text: a forward scan with the type names met so far, the
// sibling indices of the open lists (one per level, reused) and a scratch
// buffer for decoded text.
class CXmlReader {
 public:
  // crlf: the text still holds CR LF pairs (read where it stands).
  CXmlReader(std::string_view text, bool crlf) : m_text(text), m_form{crlf, true} {}
  bool ReadVar(size_t& pos, CVarList* list, CSiblingIndex* index, int depth);

 private:
  struct SType {
    std::string written;  // the name as it stands in the tag
    std::string close;    // "</written>"
    VarTypeID type;
    Form form;
  };
  const SType* TypeOf(std::string_view written);
  bool ReadWrittenTag(size_t lt, size_t& pos, std::string_view& typeName, std::string_view& name);
  bool Create(CVarList* list, CSiblingIndex* index, VarTypeID type, std::string_view name, CVar** ppVar);
  bool ReadStdType(size_t& pos, CVar* var, std::string_view close);
  bool ReadClass(size_t& pos, CVar* var, std::string_view close, int depth);
  bool ReadItems(size_t& pos, CVarList* target, std::string_view close, int depth);
  size_t Find(char c, size_t from) const { return FindChar(m_text, c, from); }
  // The character a piece is taken apart at besides '&': CR where the text
  // still holds CR LF pairs ('&' again otherwise).
  char Special() const { return m_form.crlf ? '\r' : '&'; }

  std::string_view m_text;
  STextForm m_form;
  std::deque<SType> m_types;            // stable: close tags are used while it grows
  std::deque<CSiblingIndex> m_indices;  // by depth
  std::string m_scratch;
};

const CXmlReader::SType* CXmlReader::TypeOf(std::string_view written) {
  for (const SType& t : m_types)
    if (SameName(t.written, written)) return &t;
  std::string name(written);
  const VarTypeID type = VARFAC_VarTypeInt(name.c_str(), true);
  if (type == 0) return nullptr;
  m_types.push_back({name, "</" + name + ">", type, FormOf(type)});
  return &m_types.back();
}

// CVarList::Create with its messages; the check for a name in use goes
// through the index where the reader fills the list. The name is taken to
// its first NUL byte, as a C string would be.
bool CXmlReader::Create(CVarList* list, CSiblingIndex* index, VarTypeID type, std::string_view text, CVar** ppVar) {
  // The name and its first dot: one short pass, no library call.
  size_t len = 0, dot = std::string_view::npos;
  for (; len < text.size() && text[len] != '\0'; ++len)
    if (text[len] == '.' && dot == std::string_view::npos) dot = len;
  const std::string_view n = text.substr(0, len);
  if (!index) return list->Create(type, std::string(n).c_str(), ppVar);
  bool inUse = false;
  uint64_t hash = 0;
  if (!n.empty()) {
    if (dot == std::string_view::npos) {
      hash = HashName(n);
      inUse = index->Find(n, hash) != nullptr;
    } else {
      if (dot == 0) {
        inUse = list->ItemExistsA(std::string(n));
      } else {
        const CVar* first = index->Find(n.substr(0, dot), HashName(n.substr(0, dot)));
        const CVarList* sub = first ? first->As<CVarList>() : nullptr;
        inUse = sub && sub->GetItemA(std::string(n.substr(dot + 1)), nullptr);
      }
      hash = HashName(n);
    }
  }
  if (inUse) {
    ReportErrorF("CVarList::Create error\r\n - Name '%s' is already in use", std::string(n).c_str());
    return false;
  }
  // The name is known to be free; the item makes its own complaint about a
  // dot.
  CVar* var = nullptr;
  if (!list->CreateUnchecked(type, n, &var)) return false;
  index->Add(var, hash);
  *ppVar = var;
  return true;
}

bool CXmlReader::ReadStdType(size_t& pos, CVar* var, std::string_view close) {
  // Mostly the value runs to its close tag without an entity, a CR or a
  // line break: taken as it stands.
  const size_t stop = FindAny4(m_text, '<', '&', Special(), '<', pos);
  if (stop != std::string_view::npos && m_text[stop] == '<' && SameName(m_text.substr(stop, close.size()), close)) {
    const std::string_view raw = m_text.substr(pos, stop - pos);
    pos = stop + close.size();
    if (var->IsType(VarID_void) || raw.empty()) return true;
    if (std::string* value = var->As<std::string>()) {
      value->clear();
      value->append(raw.data(), raw.size());
      return true;
    }
    m_scratch.clear();
    m_scratch.append(raw.data(), raw.size());
    if (!VARFAC_StrToData(var, m_scratch.c_str())) {
      ReportError("Vornxml_ReadData_StdType error:\r\n - Error interpreting data");
      return false;
    }
    return true;
  }
  size_t end = FindText(m_text, close, pos);
  if (end == std::string_view::npos) {
    ReportError("Vornxml_ReadData_StdType error:\r\n - Close tag not found");
    return false;
  }
  std::string_view raw = m_text.substr(pos, end - pos);
  pos = end + close.size();
  if (var->IsType(VarID_void) || raw.empty()) return true;
  if (std::string* value = var->As<std::string>()) {
    // "<br/>" is a line break; entities are decoded piece by piece so that
    // an escaped "&lt;br/&gt;" stays text. Decoded straight into the value.
    value->clear();
    for (size_t p = 0;;) {
      size_t br = FindText(raw, "<br/>", p);
      AppendText(*value, raw.substr(p, br == std::string_view::npos ? std::string_view::npos : br - p), m_form);
      if (br == std::string_view::npos) break;
      *value += "\r\n";
      p = br + 5;
    }
    return true;
  }
  m_scratch.clear();
  AppendText(m_scratch, raw, m_form);
  if (!VARFAC_StrToData(var, m_scratch.c_str())) {
    ReportError("Vornxml_ReadData_StdType error:\r\n - Error interpreting data");
    return false;
  }
  return true;
}

bool CXmlReader::ReadClass(size_t& pos, CVar* var, std::string_view close, int depth) {
  // A list (new, so empty) is filled in place and emptied again on failure;
  // members of other types are gathered first.
  CVarList members;
  CVarList* target = var->As<CVarList>();
  if (!target) target = &members;
  if (!ReadItems(pos, target, close, depth)) {
    if (target != &members) target->DeleteAll();
    return false;
  }
  return target != &members || FillFromMembers(var, members);
}

bool CXmlReader::ReadItems(size_t& pos, CVarList* target, std::string_view close, int depth) {
  if (m_indices.size() <= size_t(depth)) m_indices.resize(size_t(depth) + 1);
  m_indices[size_t(depth)].Reset();
  for (;;) {
    size_t lt = Find('<', pos);
    if (lt == std::string_view::npos) {
      ReportError("Vornxml_ReadData_Class error:\r\n - VarList item not closed at end of file");
      return false;
    }
    if (lt + 1 < m_text.size() && m_text[lt + 1] == '/' && SameName(m_text.substr(lt, close.size()), close)) {
      pos = lt + close.size();
      break;
    }
    pos = lt;
    if (!ReadVar(pos, target, &m_indices[size_t(depth)], depth + 1)) {
      ReportError("Vornxml_ReadData_Class error:\r\n - Call to Vornxml_ReadVar for member failed");
      return false;
    }
  }
  return true;
}

// A start tag at lt as the writer makes it, `<type>` or `<type name="...">`
// (no '>' or '"' in the name), read in one forward pass: the type name, the
// name (in the text, or decoded in the scratch buffer), pos after the tag. False, nothing read: any
// other form, for the general reading.
bool CXmlReader::ReadWrittenTag(size_t lt, size_t& pos, std::string_view& typeName, std::string_view& name) {
  const size_t n = m_text.size();
  size_t i = lt + 1;
  while (i < n && m_text[i] != '>' && !IsBlank(m_text[i])) ++i;
  if (i == lt + 1 || i >= n) return false;
  if (m_text[i] == '>') {
    typeName = m_text.substr(lt + 1, i - lt - 1);
    pos = i + 1;
    return true;
  }
  constexpr std::string_view kName = " name=\"";
  if (!SameName(m_text.substr(i, kName.size()), kName)) return false;
  const size_t from = i + kName.size();
  // A name without entities or CR is taken as it stands.
  size_t q = FindAny4(m_text, '"', '>', '&', Special(), from);
  const bool plain = q != std::string_view::npos && m_text[q] != '&' && m_text[q] != '\r';
  if (!plain && q != std::string_view::npos) q = FindEither(m_text, '"', '>', q);
  if (q == std::string_view::npos || q + 1 >= n || m_text[q] != '"' || m_text[q + 1] != '>') return false;
  typeName = m_text.substr(lt + 1, i - lt - 1);
  if (plain) {
    name = m_text.substr(from, q - from);
  } else {
    AppendText(m_scratch, m_text.substr(from, q - from), m_form);
    name = m_scratch;
  }
  pos = q + 2;
  return true;
}

bool CXmlReader::ReadVar(size_t& pos, CVarList* list, CSiblingIndex* index, int depth) {
  if (depth > kMaxDepth) {
    ReportErrorF("Vornxml_ReadVar error:\r\n - elements nested deeper than %d levels", kMaxDepth);
    return false;
  }
  size_t lt = Find('<', pos);
  if (lt == std::string_view::npos) {
    ReportError("Vornxml_ReadVar error:\r\n - start tag not found");
    return false;
  }
  m_scratch.clear();
  std::string_view typeName, name;
  if (!ReadWrittenTag(lt, pos, typeName, name)) {
    size_t gt = Find('>', lt + 1);
    if (gt == std::string_view::npos) {
      ReportError("Vornxml_ReadVar error:\r\n - start tag not closed");
      return false;
    }
    pos = gt + 1;
    std::string_view tag = Trim(m_text.substr(lt + 1, gt - lt - 1));
    size_t blank = 0;
    while (blank < tag.size() && !IsBlank(tag[blank])) ++blank;
    typeName = tag.substr(0, blank);
    if (blank < tag.size()) {
      size_t n = FindText(tag, "name", blank + 1);
      if (n != std::string_view::npos) {
        std::string_view value;
        if (!ReadAttr(tag, n + 4,
                      {"Vornxml_ReadDecl error:\r\n - invalid XML tag, assignment operator missing for name attribute",
                       "Vornxml_ReadDecl error:\r\n - invalid XML tag, starting \" for name attribute not found",
                       "Vornxml_ReadDecl error:\r\n - invalid XML tag, closing \" for name attribute not found"},
                      value))
          return false;
        AppendText(m_scratch, value, m_form);
        name = m_scratch;
      }
    }
  }
  if (typeName.empty()) {
    ReportError("Vornxml_ReadVar error:\r\n - zero-length type string");
    return false;
  }
  const SType* t = TypeOf(typeName);
  if (!t) {
    ReportError("Vornxml_ReadVar error:\r\n - invalid or unrecognised data type");
    return false;
  }
  CVar* var = nullptr;
  if (!Create(list, index, t->type, name, &var)) {
    ReportError("Vornxml_ReadVar error:\r\n - call to CVarList::Create failed");
    return false;
  }
  bool ok;
  switch (t->form) {
    case Form::Value:
      ok = ReadStdType(pos, var, t->close);
      if (!ok) ReportError("Vornxml_ReadData error:\r\n - call to Vornxml_ReadData_StdType failed");
      break;
    case Form::List:
    case Form::Members:
      ok = ReadClass(pos, var, t->close, depth);
      if (!ok) ReportError("Vornxml_ReadData error:\r\n - call to Vornxml_ReadData_Class failed");
      break;
    default:
      ReportErrorF("Vornxml_ReadData error:\r\n - unsupported data type (%s/%d)", t->written.c_str(), t->type);
      ok = false;
      break;
  }
  if (!ok) {
    ReportError("Vornxml_ReadVar error:\r\n - call to Vornxml_ReadData failed");
    return false;
  }
  return true;
}

// ---- Comments ----------------------------------------------------------------
// A comment runs from "<!--" to the first "-->" at or after its start (so
// "<!-->" is one). The text is scanned left to right, and the scan repeated
// on its result while a "<!--" is left, because a cut can join two halves
// into a new comment. Such a comment always spans a place where the pass
// before cut, so a pass after the first looks only at those places: every
// character is looked at a bounded number of times.

constexpr std::string_view kOpen = "<!--", kClose = "-->";

// The first "<!--" at or after from, npos when none: found by its '!',
// which is rare in the program's files, where '<' starts every element.
size_t FindCommentOpen(std::string_view s, size_t from) {
  for (size_t q = from + 1;; ++q) {
    q = FindChar(s, '!', q);
    if (q == std::string_view::npos) return q;
    if (s[q - 1] == '<' && s.compare(q + 1, 2, "--") == 0) return q - 1;
  }
}

bool CommentNotClosed() {
  ReportError("Vornxml_ReadFile error:\r\n - comment not closed (parsing error)");
  return false;
}

// The text of the first pass as a doubly linked list of its characters, for
// the cuts of the later passes. Node size() ends the text, size() + 1 starts
// it. Node is uint32_t for every text below 4 GB.
template <class Node>
class CCutList {
 public:
  explicit CCutList(const std::string& s) : m_s(s), m_end(Node(s.size())), m_head(m_end + 1) {
    m_next.resize(size_t(m_end) + 2);
    m_prev.resize(size_t(m_end) + 2);
    for (Node i = 0; i < m_end; ++i) {
      m_next[i] = i + 1;
      m_prev[i + 1] = i;
    }
    m_next[m_head] = 0;
    m_prev[0] = m_head;
    m_next[m_end] = m_end;
  }
  bool At(Node node, std::string_view what) const {
    for (char c : what) {
      if (node >= m_end || m_s[node] != c) return false;
      node = m_next[node];
    }
    return true;
  }
  // The passes after the first: joins are the nodes after the cuts of the
  // pass before, in text order.
  bool Run(std::vector<Node> joins) {
    std::vector<Node> made;
    while (!joins.empty()) {
      made.clear();
      Node from = 0;     // a comment of this pass starts at or after this node
      Node checked = 0;  // starts below this node were tried
      for (Node join : joins) {
        if (join < from) continue;  // cut out by this pass
        Node c = join;
        for (int k = 0; k < 3 && m_prev[c] != m_head; ++k) c = m_prev[c];
        for (; c != join; c = m_next[c]) {
          if (c < from || c < checked) continue;
          checked = c + 1;
          if (!At(c, kOpen)) continue;
          Node q = c;
          while (q != m_end && !At(q, kClose)) q = m_next[q];
          if (q == m_end) return CommentNotClosed();
          const Node after = m_next[m_next[m_next[q]]];
          m_next[m_prev[c]] = after;
          m_prev[after] = m_prev[c];
          // A cut right after the one before joins the same place anew.
          if (!made.empty() && made.back() == c)
            made.back() = after;
          else
            made.push_back(after);
          from = after;
          break;
        }
      }
      joins.swap(made);
    }
    return true;
  }
  void Collect(std::string& out) const {
    out.clear();
    out.reserve(m_s.size());
    for (Node i = m_next[m_head]; i != m_end; i = m_next[i]) out += m_s[i];
  }

 private:
  const std::string& m_s;
  const Node m_end, m_head;
  std::vector<Node> m_next, m_prev;
};

template <class Node>
bool CutLater(const std::string& first, const std::vector<size_t>& joins, std::string& out) {
  CCutList<Node> list(first);
  if (!list.Run(std::vector<Node>(joins.begin(), joins.end()))) return false;
  list.Collect(out);
  return true;
}

// Cuts the comments out of s (CR LF pairs already made LF).
bool CutComments(std::string& s) {
  size_t open = s.find(kOpen);
  if (open == std::string::npos) return true;
  std::string out;
  out.reserve(s.size());
  std::vector<size_t> joins;
  size_t p = 0;
  for (; open != std::string::npos; open = s.find(kOpen, p)) {
    const size_t close = s.find(kClose, open);
    if (close == std::string::npos) return CommentNotClosed();
    out.append(s, p, open - p);
    if (joins.empty() || joins.back() != out.size()) joins.push_back(out.size());
    p = close + 3;
  }
  out.append(s, p, std::string::npos);
  // Most texts are done after one pass: no join forms a new opening.
  bool again = false;
  for (size_t j : joins)
    for (size_t c = j >= 3 ? j - 3 : 0; c < j && !again; ++c) again = out.compare(c, 4, kOpen) == 0;
  if (!again) {
    s.swap(out);
    return true;
  }
  return out.size() < UINT32_MAX - 1 ? CutLater<uint32_t>(out, joins, s) : CutLater<size_t>(out, joins, s);
}

// The text as read. A text without comments is read where it stands (the
// pieces taken from it drop the CR of CR LF pairs); otherwise CR LF pairs
// become LF and the comments are cut out first.
bool Prepare(const std::string& in, std::string& own, std::string_view& text, bool& crlf) {
  crlf = FindCommentOpen(in, 0) == std::string_view::npos;
  if (crlf) {
    text = in;
    return true;
  }
  own.clear();
  own.reserve(in.size());
  for (size_t p = 0;;) {
    size_t crlf = in.find("\r\n", p);
    if (crlf == std::string::npos) {
      own.append(in, p, std::string::npos);
      break;
    }
    own.append(in, p, crlf - p);
    p = crlf + 1;  // the LF is kept
  }
  if (!CutComments(own)) return false;
  text = own;
  return true;
}

bool ParseFileText(const std::string& fileText, CVarList* list) {
  std::string own;
  std::string_view text;
  bool crlf = false;
  if (!Prepare(fileText, own, text, crlf)) return false;
  size_t pos = 0;
  std::string version, encoding;
  if (!ReadDecl(text, crlf, pos, version, encoding)) {
    ReportError("Vornxml_ReadFile error:\r\n - call to Vornxml_ReadDecl failed");
    return false;
  }
  if (!vartext::EqualNoCase(version, "1.0")) {
    ReportErrorF("Vornxml_ReadFile error:\r\n - unsupported XML version (\"%s\")", version.c_str());
    return false;
  }
  if (!encoding.empty() && !vartext::EqualNoCase(encoding, "utf-8")) {
    ReportErrorF("Vornxml_ReadFile error:\r\n - unsupported XML encoding (\"%s\")", encoding.c_str());
    return false;
  }
  CXmlReader reader(text, crlf);
  if (!reader.ReadVar(pos, list, nullptr, 0)) {
    ReportError("Vornxml_ReadFile error:\r\n - call to Vornxml_ReadVar failed");
    return false;
  }
  return true;
}

std::atomic<unsigned> g_tempSerial{0};

// Writes all bytes to a new file beside target and renames it over target;
// messages name path (target is path's new name while a save switches its
// files together, core/FileSwitch.h).
bool WriteReplacing(const std::string& target, const std::string& path, const std::string& bytes) {
  const std::string temp = StrFormat("%s.%d.%u.tmp", target.c_str(), int(getpid()), g_tempSerial.fetch_add(1));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    ReportErrorF("Vornxml_WriteFile error:\r\n - cannot open file '%s' for writing", path.c_str());
    return false;
  }
  const char* p = bytes.data();
  size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= size_t(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ReportErrorF("Vornxml_WriteFile error:\r\n - cannot write file '%s': %s", path.c_str(), std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    ReportErrorF("Vornxml_WriteFile error:\r\n - cannot open file '%s' for writing", path.c_str());
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(GetDir(target));
  return true;
}

}  // namespace

bool Vornxml_WriteVar(std::string* out, const CVar* var, int depth) {
  return WriteVarImpl(out, var, depth, 0, MemberStyle());
}

bool Vornxml_ReadVar(const std::string& text, size_t& pos, CVarList* list) {
  if (!list) {
    ReportError("Vornxml_ReadVar error:\r\n - invalid data list handle");
    return false;
  }
  CXmlReader reader(text, false);
  return reader.ReadVar(pos, list, nullptr, 0);
}

bool Vornxml_WriteString(const CVar* var, std::string& out) {
  out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
  return Vornxml_WriteVar(&out, var, 0);
}

bool Vornxml_ReadString(const std::string& fileText, CVarList* list) {
  if (!list) {
    ReportError("Vornxml_ReadFile error:\r\n - invalid data list handle");
    return false;
  }
  return ParseFileText(fileText, list);
}

bool Vornxml_WriteFile(const char* path, const CVar* var) {
  if (!path) {
    ReportError("Vornxml_WriteFile error:\r\n - invalid string handle");
    return false;
  }
  if (!*path) {
    ReportError("Vornxml_WriteFile error:\r\n - filename string is zero-length");
    return false;
  }
  if (!var) {
    ReportError("Vornxml_WriteFile error:\r\n - invalid data var handle");
    return false;
  }
  if (!var->IsCreated()) {
    ReportError("Vornxml_WriteFile error:\r\n - data var not initialised");
    return false;
  }
  std::string text;
  // The whole tree is formed first: a tree that cannot be written leaves
  // the old file untouched.
  if (!Vornxml_WriteString(var, text)) {
    ReportError("Vornxml_WriteFile error:\r\n - call to Vornxml_WriteVar failed");
    return false;
  }
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  const std::string target = SwitchWriteName(path);
  // What cannot be replaced fails now, as the rename would without a switch.
  if (target != path && std::filesystem::is_directory(path, ec)) {
    ReportErrorF("Vornxml_WriteFile error:\r\n - cannot open file '%s' for writing", path);
    SwitchDropName(path);
    return false;
  }
  if (WriteReplacing(target, path, text)) return true;
  SwitchDropName(path);
  return false;
}

bool Vornxml_ReadFile(const char* path, CVarList* list) {
  if (!path) {
    ReportError("Vornxml_ReadFile error:\r\n - invalid string handle");
    return false;
  }
  if (!*path) {
    ReportError("Vornxml_ReadFile error:\r\n - filename string is zero-length");
    return false;
  }
  if (!list) {
    ReportError("Vornxml_ReadFile error:\r\n - invalid data list handle");
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  if (!in || std::filesystem::is_directory(path, ec)) {
    ReportErrorF("Vornxml_ReadFile error:\r\n - cannot open file '%s' for reading", path);
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty()) {
    WriteLogStrF("Vornxml_ReadFile error:\r\n - file '%s' is empty", path);
    return false;
  }
  return ParseFileText(text, list);
}

}  // namespace vorn
