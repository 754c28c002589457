#include "core/VarFactory.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/BatchDef.h"
#include "core/BufferWrap.h"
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

struct TypeRow {
  VarTypeID id;
  const char* name;
  const char* aliases[3];
  int size;
};

const TypeRow kTypeRows[] = {
#define X(sfx, id, name, aliases, size) {id, name, aliases, size},
    VORN_VAR_TYPES(X)
#undef X
};

// A type added or given hooks at run time. Entries are never freed, so the
// hooks pointer handed out stays valid.
struct RegEntry {
  VarTypeID id = 0;
  std::string name;
  std::vector<std::string> aliases;
  int size = -1;
  bool registered = false;
  VarTypeHooks hooks;
};

// Lock order: this lock is a leaf; no callback runs while it is held.
struct Registry {
  std::shared_mutex lock;
  std::map<VarTypeID, std::unique_ptr<RegEntry>> byId;
  std::unordered_map<std::string, VarTypeID> byName;  // names of new ids
};

Registry& Reg() {
  static Registry r;
  return r;
}

struct BuiltIn {
  std::unordered_map<std::string_view, VarTypeID> byName;
  std::vector<const TypeRow*> byId;  // indexed by id: the ids are small
  BuiltIn() {
    for (const auto& row : kTypeRows) {
      if (size_t(row.id) >= byId.size()) byId.resize(size_t(row.id) + 1, nullptr);
      byId[size_t(row.id)] = &row;
      byName[row.name] = row.id;
      for (const char* a : row.aliases)
        if (a) byName[a] = row.id;
    }
  }
};

const BuiltIn& Table() {
  static const BuiltIn t;
  return t;
}

const TypeRow* FindRow(VarTypeID id) {
  const auto& t = Table().byId;
  return id >= 0 && size_t(id) < t.size() ? t[size_t(id)] : nullptr;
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

bool IsValueType(VarTypeID id) {
  const TypeRow* row = FindRow(id);
  return row && row->size > 0;
}

// Object types whose data the core itself makes.
bool IsCoreObject(VarTypeID id) {
  switch (id) {
    case VarID_variant:
    case VarID_string:
    case VarID_buffer:
    case VarID_typeptr:
    case VarID_VarTypePtr:
    case VarID_varlist:
    case VarID_filesel:
    case VarID_dirsel:
    case VarID_combosel:
    case VarID_BatchDef: return true;
    default: return false;
  }
}

// Value types whose bytes the factory compares.
bool ComparesBytes(VarTypeID id) {
  switch (id) {
    case VarID_FARPROC: return false;
    default: return IsValueType(id);
  }
}

bool ReportUnsupported(const CVar* var) {
  ReportErrorF("VARFAC_StrToData error:\r\n - unsupported data type (%s/%d)", VARFAC_TypeName(var->GetType()).c_str(),
               var->GetType());
  return false;
}

std::string ThreeInts(int a, int b, int c, bool decorated) {
  return StrFormat(decorated ? "{ %d, %d, %d }" : "%d, %d, %d", a, b, c);
}

std::string ThreeTexts(const std::string& a, const std::string& b, const std::string& c, bool decorated) {
  std::string s = a + ", " + b + ", " + c;
  return decorated ? "{ " + s + " }" : s;
}

std::string Quoted(const std::string& s, bool decorated) { return decorated ? "\"" + s + "\"" : s; }

// sscanf("%f, %f, %f") / ("%d, %d, %d"): each value, then a literal ',' and
// optional blanks. Returns how many values were read.
template <class T, class ScanFn>
int ScanThree(const char* p, T* out, ScanFn scan) {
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
bool ScanFloatFn(const char*& p, float& v) {
  double d;
  if (!vt::ScanDouble(p, d)) return false;
  v = static_cast<float>(d);
  return true;
}
bool ScanIntFn(const char*& p, int32_t& v) { return vt::ScanInt(p, v); }

std::mutex g_mapTypeNamesLock;  // guards g_mapTypeNames (a leaf)
SMapTypeNames g_mapTypeNames;

SMapTypeNames MapTypeNames() {
  std::lock_guard lock(g_mapTypeNamesLock);
  return g_mapTypeNames;
}

}  // namespace

// ---- Names and sizes -------------------------------------------------------

VarTypeID VARFAC_VarTypeInt(const char* name, bool reportErrors) {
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
  if (reportErrors) ReportErrorF("VARFAC_VarTypeInt error:\r\n - Unrecognised var type '%s'", name);
  return 0;
}

bool VARFAC_GetTypeStr(VarTypeID type, std::string& out, bool reportErrors) {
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

bool VARFAC_IsKnownType(VarTypeID type) { return !VARFAC_TypeName(type).empty(); }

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
  if (type <= 0 || !hooks.create || !hooks.destroy) {
    ReportErrorF("VARFAC_RegisterType error:\r\n - invalid registration of VarID %d", type);
    return false;
  }
  const TypeRow* row = FindRow(type);
  if (row) {
    if (row->size >= 0 || IsCoreObject(type) || type == VarID_void) {
      ReportErrorF("VARFAC_RegisterType error:\r\n - type '%s' is built in", row->name);
      return false;
    }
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
  auto& slot = r.byId[type];
  if (!slot) {
    slot = std::make_unique<RegEntry>();
    slot->id = type;
    if (row) {
      slot->name = row->name;
    } else {
      std::vector<std::string> names{name};
      for (const char* const* a = aliases; a && *a; ++a) names.emplace_back(*a);
      for (const auto& n : names) {
        if (Table().byName.count(n) || r.byName.count(n)) {
          r.byId.erase(type);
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
  slot->size = row ? -1 : valueSize;
  slot->hooks = hooks;
  slot->registered = true;
  return true;
}

bool VARFAC_UnregisterType(VarTypeID type) {
  auto& r = Reg();
  std::unique_lock lk(r.lock);
  auto it = r.byId.find(type);
  if (it == r.byId.end() || !it->second->registered) return false;
  it->second->registered = false;
  for (auto n = r.byName.begin(); n != r.byName.end();) n = (n->second == type) ? r.byName.erase(n) : std::next(n);
  if (!FindRow(type)) r.byId.erase(it);
  return true;
}

bool VARFAC_IsRegistered(VarTypeID type) {
  VarTypeHooks h;
  return GetRegistered(type, h);
}

const VarTypeHooks* VARFAC_GetHooks(VarTypeID type) {
  auto& r = Reg();
  std::shared_lock lk(r.lock);
  auto it = r.byId.find(type);
  if (it == r.byId.end() || !it->second->registered) return nullptr;
  return &it->second->hooks;
}

bool VARFAC_IsXmlValueType(VarTypeID type) {
  switch (type) {
    case VarID_void:
    case VarID_bool:
    case VarID_char:
    case VarID_byte:
    case VarID_short:
    case VarID_int:
    case VarID_int64:
    case VarID_float:
    case VarID_double:
    case VarID_string:
    case VarID_colour:
    case VarID_vector3f:
    case VarID_VarTypeID:
    case VarID_mapid:
    case VarID_vector3c:
    case VarID_vector3i:
    case VarID_vector3d:
    case VarID_sbyte:
    case VarID_ushort:
    case VarID_uint: return true;
    default: return false;
  }
}

bool VARFAC_HasXmlForm(VarTypeID type) {
  switch (type) {
    case VarID_varlist:
    case VarID_buffer:
    case VarID_filesel:
    case VarID_dirsel:
    case VarID_combosel: return true;
    default: {
      if (VARFAC_IsXmlValueType(type)) return true;
      VarTypeHooks h;
      return GetRegistered(type, h) && h.toXmlMembers && h.fromXmlMembers;
    }
  }
}

// ---- Create and delete -----------------------------------------------------

bool VARFAC_CreateData(VarTypeID type, void** ppData) {
  if (!ppData) {
    ReportError("VARFAC_CreateData error:\r\n - NULL ppData handle");
    return false;
  }
  *ppData = nullptr;
  if (type == VarID_void) return true;
  const TypeRow* row = FindRow(type);
  if (row && row->size > 0) {
    void* p = SmallAlloc(size_t(row->size));
    std::memset(p, 0, size_t(row->size));
    *ppData = p;
    return true;
  }
  switch (type) {
    case VarID_variant: *ppData = new CVar(); return true;
    case VarID_string: *ppData = new (SmallAlloc(sizeof(std::string))) std::string(); return true;
    case VarID_buffer: *ppData = new CBufferWrap(); return true;
    case VarID_typeptr: *ppData = new TypePtr{nullptr, 0}; return true;
    case VarID_VarTypePtr: *ppData = new VarTypePtr{nullptr, 0}; return true;
    case VarID_varlist: *ppData = new CVarList(); return true;
    case VarID_filesel: *ppData = new CFileSelector(); return true;
    case VarID_dirsel: *ppData = new CDirSelector(); return true;
    case VarID_combosel: *ppData = new CComboSelector(); return true;
    case VarID_BatchDef: *ppData = new CBatchDef(); return true;
    default: break;
  }
  VarTypeHooks h;
  if (GetRegistered(type, h)) {
    *ppData = h.create();
    if (*ppData) return true;
    ReportErrorF("VARFAC_CreateData error:\r\n - cannot create data of type '%s'", VARFAC_TypeName(type).c_str());
    return false;
  }
  if (row)
    ReportErrorF("VARFAC_CreateData error:\r\n - type '%s' (VarID %d) is not available", row->name, type);
  else
    ReportErrorF("VARFAC_CreateData error:\r\n - invalid VarID: %d", type);
  return false;
}

bool VARFAC_DeleteData(VarTypeID type, void* data) {
  if (type == VarID_void) return true;
  if (!data) {
    ReportError("VARFAC_DeleteData error:\r\n - NULL data handle");
    return false;
  }
  if (const TypeRow* row = FindRow(type); row && row->size > 0) {
    SmallFree(data, size_t(row->size));
    return true;
  }
  switch (type) {
    case VarID_variant: delete static_cast<CVar*>(data); return true;
    case VarID_string: {
      static_cast<std::string*>(data)->~basic_string();
      SmallFree(data, sizeof(std::string));
      return true;
    }
    case VarID_buffer: delete static_cast<CBufferWrap*>(data); return true;
    case VarID_typeptr: delete static_cast<TypePtr*>(data); return true;
    case VarID_VarTypePtr: delete static_cast<VarTypePtr*>(data); return true;
    case VarID_varlist: delete static_cast<CVarList*>(data); return true;
    case VarID_filesel: delete static_cast<CFileSelector*>(data); return true;
    case VarID_dirsel: delete static_cast<CDirSelector*>(data); return true;
    case VarID_combosel: delete static_cast<CComboSelector*>(data); return true;
    case VarID_BatchDef: delete static_cast<CBatchDef*>(data); return true;
    default: break;
  }
  VarTypeHooks h;
  if (GetRegistered(type, h)) {
    h.destroy(data);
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
  if (ComparesBytes(type)) return std::memcmp(a, b, size_t(FindRow(type)->size)) == 0;
  switch (type) {
    case VarID_variant: return static_cast<const CVar*>(a)->IsSameAs(static_cast<const CVar*>(b));
    case VarID_string: return *static_cast<const std::string*>(a) == *static_cast<const std::string*>(b);
    case VarID_varlist: return static_cast<const CVarList*>(a)->IsSameAs(static_cast<const CVarList*>(b));
    case VarID_filesel: {
      const auto* x = static_cast<const CFileSelector*>(a);
      const auto* y = static_cast<const CFileSelector*>(b);
      return vt::EqualNoCase(x->FileName, y->FileName) && vt::EqualNoCase(x->FilterStr, y->FilterStr) &&
             vt::EqualNoCase(x->DefaultDir, y->DefaultDir) && vt::EqualNoCase(x->DefaultExt, y->DefaultExt) &&
             x->IsOpenDlg == y->IsOpenDlg;
    }
    case VarID_dirsel:
      return vt::EqualNoCase(static_cast<const CDirSelector*>(a)->Path, static_cast<const CDirSelector*>(b)->Path);
    case VarID_combosel: {
      const auto* x = static_cast<const CComboSelector*>(a);
      const auto* y = static_cast<const CComboSelector*>(b);
      return vt::EqualNoCase(x->Options, y->Options) && vt::EqualNoCase(x->Selection, y->Selection);
    }
    default: break;
  }
  VarTypeHooks h;
  if (GetRegistered(type, h) && h.compare) return h.compare(a, b);
  ReportErrorF("VARFAC_CompareData error:\r\n - cannot compare data of type code %d", type);
  return false;
}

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
  if (const TypeRow* row = FindRow(type); row && row->size > 0) {
    std::memcpy(dst, src, size_t(row->size));
    return true;
  }
  switch (type) {
    case VarID_variant: {
      const auto* s = static_cast<const CVar*>(src);
      auto* d = static_cast<CVar*>(dst);
      if (!s->IsCreated()) {
        d->Reset();
        return true;
      }
      return s->CopyTo(d);
    }
    case VarID_string: *static_cast<std::string*>(dst) = *static_cast<const std::string*>(src); return true;
    case VarID_buffer: return static_cast<const CBufferWrap*>(src)->CopyTo(static_cast<CBufferWrap*>(dst));
    case VarID_typeptr: *static_cast<TypePtr*>(dst) = *static_cast<const TypePtr*>(src); return true;
    case VarID_VarTypePtr: *static_cast<VarTypePtr*>(dst) = *static_cast<const VarTypePtr*>(src); return true;
    case VarID_varlist: return static_cast<CVarList*>(dst)->CopyList(static_cast<const CVarList*>(src));
    case VarID_filesel: return static_cast<const CFileSelector*>(src)->CopyTo(static_cast<CFileSelector*>(dst));
    case VarID_dirsel: static_cast<CDirSelector*>(dst)->Path = static_cast<const CDirSelector*>(src)->Path; return true;
    case VarID_combosel: return static_cast<const CComboSelector*>(src)->CopyTo(static_cast<CComboSelector*>(dst));
    default: break;
  }
  VarTypeHooks h;
  if (GetRegistered(type, h) && h.copy) return h.copy(src, dst);
  ReportErrorF("VARFAC_CopyValues error\r\n - type '%s' cannot be copied", name.c_str());
  return false;
}

// ---- Text forms ------------------------------------------------------------

bool VARFAC_FormatDataStr(const CVar* var, std::string& out, bool decorated) {
  out.clear();
  if (!var) return false;
  const VarTypeID type = var->GetType();
  if (type == VarID_void) return true;
  if (type == 0) return false;
  const void* d = var->GetDataPtr();
  if (!d) {
    ReportError("VARFAC_FormatDataStr error:\r\n - cannot get data");
    return false;
  }
  auto as = [d](auto tag) {
    using T = decltype(tag);
    T v;
    std::memcpy(&v, d, sizeof v);
    return v;
  };
  switch (type) {
    case VarID_variant: return true;
    case VarID_bool: out = as(uint8_t()) ? "true" : "false"; return true;
    case VarID_char: {
      const char c = as(char());
      // The C text of a NUL character is empty.
      if (decorated)
        out = StrFormat("'%s' (#%d)", std::string(c ? 1 : 0, c).c_str(), int(static_cast<signed char>(c)));
      else if (c)
        out.assign(1, c);
      return true;
    }
    case VarID_byte: out = std::to_string(unsigned(as(uint8_t()))); return true;
    case VarID_sbyte: out = std::to_string(int(as(int8_t()))); return true;
    case VarID_short: out = std::to_string(int(as(int16_t()))); return true;
    case VarID_ushort: out = std::to_string(unsigned(as(uint16_t()))); return true;
    case VarID_int: out = std::to_string(as(int32_t())); return true;
    case VarID_uint: out = std::to_string(as(uint32_t())); return true;
    case VarID_int64: out = std::to_string(static_cast<long long>(as(int64_t()))); return true;
    case VarID_float: out = vt::FormatG(as(float())); return true;
    case VarID_double: out = vt::FormatG(as(double())); return true;
    case VarID_string: out = Quoted(*static_cast<const std::string*>(d), decorated); return true;
    case VarID_colour: {
      auto c = as(ColourRGB());
      out = ThreeInts(c.r, c.g, c.b, decorated);
      return true;
    }
    case VarID_vector3c: {
      auto v = as(Vector3c());
      out = ThreeInts(v.x, v.y, v.z, decorated);
      return true;
    }
    case VarID_vector3i: {
      auto v = as(Vector3i());
      out = ThreeInts(v.x, v.y, v.z, decorated);
      return true;
    }
    case VarID_vector3f: {
      auto v = as(Vector3f());
      out = ThreeTexts(vt::FormatF(v.x), vt::FormatF(v.y), vt::FormatF(v.z), decorated);
      return true;
    }
    case VarID_vector3d: {
      auto v = as(Vector3d());
      out = ThreeTexts(vt::FormatG(v.x), vt::FormatG(v.y), vt::FormatG(v.z), decorated);
      return true;
    }
    case VarID_buffer: {
      const auto* b = static_cast<const CBufferWrap*>(d);
      if (b->GetByteSize() > 0 && !BinToHex(b->GetPtr(), size_t(b->GetByteSize()), out)) {
        ReportError("VARFAC_FormatDataStr error:\r\n - call to BinToHex failed for VarID_buffer variable");
        return false;
      }
      return true;
    }
    case VarID_VarTypeID: {
      const int32_t id = as(int32_t());
      if (id == 0) return true;
      if (!VARFAC_GetTypeStr(id, out, true)) {
        ReportError("VARFAC_FormatDataStr error:\r\n - call to VARFAC_GetTypeStr failed for VarID_VarTypeID variable");
        return false;
      }
      return true;
    }
    case VarID_hvar:
      if (!BinToHex(d, sizeof(void*), out)) {
        ReportError("VARFAC_FormatDataStr error:\r\n - call to BinToHex failed for VarID_hvar variable");
        return false;
      }
      return true;
    case VarID_mapid: {
      std::string name;
      const SMapTypeNames names = MapTypeNames();
      if (!names.nameOf)
        out = std::to_string(as(int32_t()));
      else if (names.nameOf(as(int32_t()), name))
        out = name;
      return true;
    }
    case VarID_filesel: out = Quoted(static_cast<const CFileSelector*>(d)->FileName, decorated); return true;
    case VarID_dirsel: out = Quoted(static_cast<const CDirSelector*>(d)->Path, decorated); return true;
    case VarID_combosel: out = Quoted(static_cast<const CComboSelector*>(d)->Selection, decorated); return true;
    default: break;
  }
  VarTypeHooks h;
  if (GetRegistered(type, h) && h.format) return h.format(d, out, decorated);
  return false;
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
  if (!*text) {
    ReportError("VARFAC_StrToData error:\r\n - zero-length data string");
    return false;
  }
  void* d = nullptr;
  if (!var->GetData(&d)) {
    ReportError("VARFAC_StrToData error:\r\n - call to CVar::GetData failed");
    return false;
  }
  uint32_t hex = 0;
  const bool isHex = vt::ReadHex32(text, hex);
  // The 32-bit reading, made only for the types that take it.
  const auto i32 = [&] { return isHex ? int32_t(hex) : vt::AtoI32(text); };
  auto put = [d](auto v) { std::memcpy(d, &v, sizeof v); };
  switch (var->GetType()) {
    case VarID_bool: {
      static const char* const kTrue[] = {"true", "1", "t", "y", "yes", "+"};
      static const char* const kFalse[] = {"false", "0", "f", "n", "no", "-"};
      for (const char* w : kTrue)
        if (vt::EqualNoCase(text, w)) return put(uint8_t(1)), true;
      for (const char* w : kFalse)
        if (vt::EqualNoCase(text, w)) return put(uint8_t(0)), true;
      ReportErrorF("VARFAC_StrToData error:\r\n - unrecognised bool value '%s'", text);
      return false;
    }
    case VarID_char: {
      const size_t len = std::strlen(text);
      if (isHex)
        put(char(hex & 0xFF));
      else if (len >= 2 && text[0] == '#')
        put(char(vt::AtoI32(text + 1) & 0xFF));
      else if (len == 1)
        put(text[0]);
      else {
        put(char(0));
        ReportError("VARFAC_StrToData error:\r\n - incorrect data formatting for char");
        return false;
      }
      return true;
    }
    case VarID_byte: put(uint8_t(uint32_t(i32()) & 0xFF)); return true;
    case VarID_sbyte: put(int8_t(uint32_t(i32()) & 0xFF)); return true;
    case VarID_short: put(int16_t(uint32_t(i32()) & 0xFFFF)); return true;
    case VarID_ushort: put(uint16_t(uint32_t(i32()) & 0xFFFF)); return true;
    case VarID_int: put(i32()); return true;
    case VarID_uint: {
      // Its own range, so that every value it writes reads back; a negative
      // text wraps as the 32-bit conversion always did.
      int64_t v = isHex ? int64_t(hex) : vt::AtoI64(text);
      if (v > int64_t(UINT32_MAX)) v = UINT32_MAX;
      if (v < INT32_MIN) v = INT32_MIN;
      put(uint32_t(v));
      return true;
    }
    case VarID_int64: put(isHex ? int64_t(hex) : vt::AtoI64(text)); return true;
    case VarID_float: put(float(vt::AtoF(text))); return true;
    case VarID_double: put(vt::AtoF(text)); return true;
    case VarID_string: {
      auto& s = *static_cast<std::string*>(d);
      std::string_view in(text);
      std::string res;
      res.reserve(in.size());
      for (size_t pos = 0;;) {
        size_t br = in.find("<br/>", pos);
        res.append(in.substr(pos, br == std::string_view::npos ? in.npos : br - pos));
        if (br == std::string_view::npos) break;
        res += "\r\n";
        pos = br + 5;
      }
      s.swap(res);
      return true;
    }
    case VarID_colour: {
      // sscanf "%d%*c %d%*c %d": a number, any one character, optional blanks.
      const char* p = text;
      int32_t v[3];
      int n = 0;
      for (; n < 3; ++n) {
        if (n > 0) {
          if (!*p) break;
          ++p;
          vt::SkipBlanks(p);
        }
        if (!vt::ScanInt(p, v[n])) break;
      }
      if (n < 3) {
        ReportErrorF("VARFAC_StrToData error:\r\n - error reading colour value (3 entries required for RGB in '%s')",
                     text);
        return false;
      }
      put(ColourRGB{uint8_t(v[0] & 0xFF), uint8_t(v[1] & 0xFF), uint8_t(v[2] & 0xFF)});
      return true;
    }
    case VarID_vector3f: {
      float v[3];
      std::memcpy(v, d, sizeof v);
      const int n = ScanThree(text, v, ScanFloatFn);
      std::memcpy(d, v, sizeof v);  // components read before a failure stay
      if (n == 3) return true;
      ReportError("VARFAC_StrToData error:\r\n - error reading vector3f value (3 entries required)");
      return false;
    }
    case VarID_vector3d: {
      double v[3];
      std::memcpy(v, d, sizeof v);
      const int n = ScanThree(text, v, ScanDoubleFn);
      std::memcpy(d, v, sizeof v);
      if (n == 3) return true;
      ReportError("VARFAC_StrToData error:\r\n - error reading vector3d value (3 entries required)");
      return false;
    }
    case VarID_vector3i: {
      int32_t v[3];
      std::memcpy(v, d, sizeof v);
      const int n = ScanThree(text, v, ScanIntFn);
      std::memcpy(d, v, sizeof v);
      if (n == 3) return true;
      ReportError("VARFAC_StrToData error:\r\n - error reading vector3i value (3 entries required)");
      return false;
    }
    case VarID_vector3c: {
      int32_t v[3];
      if (ScanThree(text, v, ScanIntFn) != 3) {
        ReportError("VARFAC_StrToData error:\r\n - error reading vector3c value (3 entries required)");
        return false;
      }
      put(Vector3c{int8_t(v[0] & 0xFF), int8_t(v[1] & 0xFF), int8_t(v[2] & 0xFF)});
      return true;
    }
    case VarID_VarTypeID: {
      const VarTypeID id = VARFAC_VarTypeInt(text, true);
      put(int32_t(id));
      if (id == 0) {
        ReportError("VARFAC_StrToData error:\r\n - invalid data type in VarTypeID");
        return false;
      }
      return true;
    }
    case VarID_mapid: {
      int32_t code = vt::AtoI32(text);
      const SMapTypeNames names = MapTypeNames();
      if (code == 0 && names.idOf) code = names.idOf(text);
      put(code);
      return true;
    }
    default: break;
  }
  VarTypeHooks h;
  if (GetRegistered(var->GetType(), h) && h.parse) return h.parse(d, text);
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

void VARFAC_SetMapTypeNames(const SMapTypeNames& names) {
  std::lock_guard lock(g_mapTypeNamesLock);
  g_mapTypeNames = names;
}

}  // namespace vorn
