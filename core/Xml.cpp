#include "core/Xml.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "core/BufferWrap.h"
#include "core/ComboSelector.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/VarText.h"
#include "core/FileSelector.h"

namespace vorn {

namespace {

// Deeper nesting than this is refused: a crafted file must not exhaust the
// stack of the recursive reader.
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

// The five predefined entities; anything else (a raw '&') stays as it is.
std::string Decode(std::string_view s) {
  if (s.find('&') == std::string_view::npos) return std::string(s);
  static const struct {
    std::string_view ent;
    char ch;
  } kEnt[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '&') {
      bool hit = false;
      for (const auto& e : kEnt)
        if (s.compare(i, e.ent.size(), e.ent) == 0) {
          out += e.ch;
          i += e.ent.size();
          hit = true;
          break;
        }
      if (hit) continue;
    }
    out += s[i++];
  }
  return out;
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

bool WriteVarImpl(std::string* out, const CVar* var, int depth, MemberStyle style);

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

bool WriteList(std::string& out, const CVar* var, int depth) {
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
    if (!WriteVarImpl(&out, item, depth + 1, MemberStyle())) {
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
      if (b->GetByteSize() > 0 && BinToHex(b->GetPtr(), size_t(b->GetByteSize()), hex))
        m.AddValueT("HexData", hex);
      return true;
    }
    case VarID_filesel: {
      const auto* f = static_cast<const CFileSelector*>(d);
      style.rawStrings = true;
      m.AddValueT("FileName", f->FileName);
      m.AddValueT("FilterStr", f->FilterStr);
      m.AddValueT("DefaultExt", f->DefaultExt);
      m.AddValueT("DefaultDir", f->DefaultDir);
      m.AddValueT("IsOpenDlg", f->IsOpenDlg);
      return true;
    }
    case VarID_dirsel:
      style.rawStrings = true;
      m.AddValueT("Path", static_cast<const CDirSelector*>(d)->Path);
      return true;
    case VarID_combosel: {
      const auto* c = static_cast<const CComboSelector*>(d);
      style.rawStrings = true;
      m.AddValueT("Options", c->Options);
      m.AddValueT("Selection", c->Selection);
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

bool WriteMembers(std::string& out, const CVar* var, int depth) {
  CVarList members;
  MemberStyle style;
  if (!MembersOf(var, members, style)) return false;
  out += "\r\n";
  for (CVar* m : members)
    if (!WriteVarImpl(&out, m, depth + 1, style)) return false;
  Indent(out, depth);
  return true;
}

bool WriteVarImpl(std::string* out, const CVar* var, int depth, MemberStyle style) {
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
      if (!WriteList(*out, var, depth)) {
        ReportError("Vornxml_WriteVar error:\r\n - call to Vornxml_WriteData_VarList failed");
        return false;
      }
      break;
    case Form::Members:
      if (!WriteMembers(*out, var, depth)) {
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

// `key = "value"` inside a declaration or tag; the messages name what is
// missing. Returns false after reporting.
struct AttrMsgs {
  const char* noEq;
  const char* noOpen;
  const char* noClose;
};
bool ReadAttr(std::string_view s, size_t keyEnd, const AttrMsgs& msgs, std::string_view& value) {
  size_t eq = s.find('=', keyEnd);
  if (eq == std::string_view::npos) {
    ReportError(msgs.noEq);
    return false;
  }
  size_t q1 = s.find('"', eq + 1);
  if (q1 == std::string_view::npos) {
    ReportError(msgs.noOpen);
    return false;
  }
  size_t q2 = s.find('"', q1 + 1);
  if (q2 == std::string_view::npos) {
    ReportError(msgs.noClose);
    return false;
  }
  value = s.substr(q1 + 1, q2 - q1 - 1);
  return true;
}

bool ReadDecl(const std::string& text, size_t& pos, std::string& version, std::string& encoding) {
  size_t start = text.find("<?xml");
  if (start == std::string::npos) {
    ReportError("Vornxml_ReadDecl warning:\r\n - XML declaration not found");
    return false;
  }
  size_t end = text.find("?>", start + 5);
  if (end == std::string::npos) {
    ReportError("Vornxml_ReadDecl error:\r\n - '<?xml' declaration not closed");
    return false;
  }
  std::string_view decl = Trim(std::string_view(text).substr(start + 5, end - start - 5));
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
  version = value;
  encoding.clear();
  size_t e = decl.find("encoding");
  if (e != std::string_view::npos) {
    if (!ReadAttr(decl, e + 8,
                  {"Vornxml_ReadDecl error:\r\n - invalid XML encoding declaration (= not found)",
                   "Vornxml_ReadDecl error:\r\n - invalid XML encoding declaration (starting \" not found)",
                   "Vornxml_ReadDecl error:\r\n - invalid XML encoding declaration (closing \" not found)"},
                  value))
      return false;
    encoding = value;
  }
  pos = end + 2;
  return true;
}

bool ReadVarImpl(const std::string& text, size_t& pos, CVarList* list, int depth);

bool ReadStdType(const std::string& text, size_t& pos, CVar* var, const std::string& close) {
  size_t end = text.find(close, pos);
  if (end == std::string::npos) {
    ReportError("Vornxml_ReadData_StdType error:\r\n - Close tag not found");
    return false;
  }
  std::string_view raw = std::string_view(text).substr(pos, end - pos);
  pos = end + close.size();
  if (var->IsType(VarID_void) || raw.empty()) return true;
  if (var->IsType(VarID_string)) {
    // "<br/>" is a line break; entities are decoded piece by piece so that
    // an escaped "&lt;br/&gt;" stays text.
    std::string value;
    for (size_t p = 0;;) {
      size_t br = raw.find("<br/>", p);
      value += Decode(raw.substr(p, br == std::string_view::npos ? std::string_view::npos : br - p));
      if (br == std::string_view::npos) break;
      value += "\r\n";
      p = br + 5;
    }
    return var->SetValue(&value);
  }
  if (!VARFAC_StrToData(var, Decode(raw).c_str())) {
    ReportError("Vornxml_ReadData_StdType error:\r\n - Error interpreting data");
    return false;
  }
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
      if (!b->Init(n, size)) {
        ReportError("Vornxml_ReadData_Class error:\r\n - failed to initialise buffer");
        return false;
      }
      std::string hex;
      if (!m.GetValueA("HexData", hex)) {
        ReportError("Vornxml_ReadData_Class error:\r\n - buffer data not found");
        b->Free();
        return false;
      }
      std::vector<uint8_t> bytes;
      if (!HexToBin(hex, bytes)) {
        ReportError("Vornxml_ReadData_Class error:\r\n - HexToBin failed");
        b->Free();
        return false;
      }
      if (int64_t(bytes.size()) != b->GetByteSize()) {
        ReportError("Vornxml_ReadData_Class error:\r\n - size mis-match in buffer load");
        b->Free();
        return false;
      }
      std::memcpy(b->GetPtr(), bytes.data(), bytes.size());
      return true;
    }
    case VarID_filesel: {
      auto* f = static_cast<CFileSelector*>(d);
      Member(m, "FileName", f->FileName);
      Member(m, "DefaultExt", f->DefaultExt);
      Member(m, "DefaultDir", f->DefaultDir);
      Member(m, "FilterStr", f->FilterStr);
      Member(m, "IsOpenDlg", f->IsOpenDlg);
      return true;
    }
    case VarID_dirsel:
      Member(m, "Path", static_cast<CDirSelector*>(d)->Path);
      return true;
    case VarID_combosel: {
      auto* c = static_cast<CComboSelector*>(d);
      Member(m, "Options", c->Options);
      Member(m, "Selection", c->Selection);
      return true;
    }
    default: {
      const VarTypeHooks* h = VARFAC_GetHooks(var->GetType());
      if (!h || !h->fromXmlMembers) return false;
      return h->fromXmlMembers(m, d);
    }
  }
}

bool ReadClass(const std::string& text, size_t& pos, CVar* var, const std::string& close, int depth) {
  CVarList members;
  for (;;) {
    size_t lt = pos < text.size() ? text.find('<', pos) : std::string::npos;
    if (lt == std::string::npos) {
      ReportError("Vornxml_ReadData_Class error:\r\n - VarList item not closed at end of file");
      return false;
    }
    if (text.compare(lt, close.size(), close) == 0) {
      pos = lt + close.size();
      break;
    }
    if (!ReadVarImpl(text, pos, &members, depth + 1)) {
      ReportError("Vornxml_ReadData_Class error:\r\n - Call to Vornxml_ReadVar for member failed");
      return false;
    }
  }
  return FillFromMembers(var, members);
}

bool ReadVarImpl(const std::string& text, size_t& pos, CVarList* list, int depth) {
  if (depth > kMaxDepth) {
    ReportErrorF("Vornxml_ReadVar error:\r\n - elements nested deeper than %d levels", kMaxDepth);
    return false;
  }
  size_t lt = pos < text.size() ? text.find('<', pos) : std::string::npos;
  if (lt == std::string::npos) {
    ReportError("Vornxml_ReadVar error:\r\n - start tag not found");
    return false;
  }
  size_t gt = text.find('>', lt + 1);
  if (gt == std::string::npos) {
    ReportError("Vornxml_ReadVar error:\r\n - start tag not closed");
    return false;
  }
  pos = gt + 1;
  std::string_view tag = Trim(std::string_view(text).substr(lt + 1, gt - lt - 1));
  std::string typeName, name;
  size_t blank = 0;
  while (blank < tag.size() && !IsBlank(tag[blank])) ++blank;
  typeName = tag.substr(0, blank);
  if (blank < tag.size()) {
    size_t n = tag.find("name", blank + 1);
    if (n != std::string_view::npos) {
      std::string_view value;
      if (!ReadAttr(tag, n + 4,
                    {"Vornxml_ReadDecl error:\r\n - invalid XML tag, assignment operator missing for name attribute",
                     "Vornxml_ReadDecl error:\r\n - invalid XML tag, starting \" for name attribute not found",
                     "Vornxml_ReadDecl error:\r\n - invalid XML tag, closing \" for name attribute not found"},
                    value))
        return false;
      name = Decode(value);
    }
  }
  if (typeName.empty()) {
    ReportError("Vornxml_ReadVar error:\r\n - zero-length type string");
    return false;
  }
  const VarTypeID type = VARFAC_VarTypeInt(typeName.c_str(), true);
  if (type == 0) {
    ReportError("Vornxml_ReadVar error:\r\n - invalid or unrecognised data type");
    return false;
  }
  CVar* var = nullptr;
  if (!list->Create(type, name.c_str(), &var)) {
    ReportError("Vornxml_ReadVar error:\r\n - call to CVarList::Create failed");
    return false;
  }
  const std::string close = "</" + typeName + ">";
  bool ok;
  switch (FormOf(type)) {
    case Form::Value:
      ok = ReadStdType(text, pos, var, close);
      if (!ok) ReportError("Vornxml_ReadData error:\r\n - call to Vornxml_ReadData_StdType failed");
      break;
    case Form::List:
    case Form::Members:
      ok = ReadClass(text, pos, var, close, depth);
      if (!ok) ReportError("Vornxml_ReadData error:\r\n - call to Vornxml_ReadData_Class failed");
      break;
    default:
      ReportErrorF("Vornxml_ReadData error:\r\n - unsupported data type (%s/%d)", typeName.c_str(), type);
      ok = false;
      break;
  }
  if (!ok) {
    ReportError("Vornxml_ReadVar error:\r\n - call to Vornxml_ReadData failed");
    return false;
  }
  return true;
}

// CRLF pairs become LF; comments are cut out wherever they stand.
bool Prepare(const std::string& in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (size_t p = 0;;) {
    size_t cr = in.find("\r\n", p);
    if (cr == std::string::npos) {
      out.append(in, p, std::string::npos);
      break;
    }
    out.append(in, p, cr - p);
    p = cr + 1;  // the LF is kept
  }
  // Repeated until none is left: a cut can join two halves into a new one.
  while (out.find("<!--") != std::string::npos) {
    std::string cut;
    cut.reserve(out.size());
    size_t p = 0;
    for (;;) {
      size_t open = out.find("<!--", p);
      if (open == std::string::npos) break;
      size_t close = out.find("-->", open);
      if (close == std::string::npos) {
        ReportError("Vornxml_ReadFile error:\r\n - comment not closed (parsing error)");
        return false;
      }
      cut.append(out, p, open - p);
      p = close + 3;
    }
    cut.append(out, p, std::string::npos);
    out.swap(cut);
  }
  return true;
}

bool ParseFileText(const std::string& fileText, CVarList* list) {
  std::string text;
  if (!Prepare(fileText, text)) return false;
  size_t pos = 0;
  std::string version, encoding;
  if (!ReadDecl(text, pos, version, encoding)) {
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
  if (!ReadVarImpl(text, pos, list, 0)) {
    ReportError("Vornxml_ReadFile error:\r\n - call to Vornxml_ReadVar failed");
    return false;
  }
  return true;
}

std::atomic<unsigned> g_tempSerial{0};

// Writes all bytes to a new file beside path and renames it over path.
bool WriteReplacing(const std::string& path, const std::string& bytes) {
  const std::string temp =
      StrFormat("%s.%d.%u.tmp", path.c_str(), int(getpid()), g_tempSerial.fetch_add(1));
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
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ReportErrorF("Vornxml_WriteFile error:\r\n - cannot open file '%s' for writing", path.c_str());
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool Vornxml_WriteVar(std::string* out, const CVar* var, int depth) {
  return WriteVarImpl(out, var, depth, MemberStyle());
}

bool Vornxml_ReadVar(const std::string& text, size_t& pos, CVarList* list) {
  if (!list) {
    ReportError("Vornxml_ReadVar error:\r\n - invalid data list handle");
    return false;
  }
  return ReadVarImpl(text, pos, list, 0);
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
  return WriteReplacing(path, text);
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
