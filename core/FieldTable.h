#pragma once
// Field tables of record types (the resources, the core's selector values):
// one row per stored field (its key in the file, the member, the default,
// when it is written), walked by the type's reader, writer and copier, and
// by its editor later, so that no one of them spells the fields out again.
// The rows are in writing order: the file bytes follow from the table.
//
// A wizard pane's rows name a value by two keys besides: its key in a
// preset and its key in the project settings (either may be absent, and
// they need not share a stem: "lmax" / "HF.Fractal.lmax", but "WrapFlag" /
// "WrapFlag"); a row also carries the label and limits its window shows.
//
// A row's member is one of the value types a file holds; the C++ type of
// the member gives the value type in the file (bool, int, float, string,
// colour). Atomic members are loaded and stored whole; a uint8_t
// member is a flag, stored as bool. A row with words is an enumeration
// stored as one of those words.
//
// Nested lists (land types, texture layers, ranges) are not rows: their
// owners write them around the rows, each list with its own table.
//
// A type that keeps a value in a Vector3f says so with `static constexpr
// bool kWideFields = true`: its rows may then hold one. Every other type
// keeps the narrower member kinds, so that a visitor written for them
// still sees all of them. A row names a member of T or of a base of T.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/TypeIds.h"
#include "core/VarList.h"
#include "core/VarText.h"

namespace vorn {

template <class T>
concept WideFields = requires { requires T::kWideFields; };

namespace field_detail {
template <class T>
using NarrowMember = std::variant<bool T::*, uint8_t T::*, int32_t T::*, float T::*, std::string T::*,
                                  ColourRGB T::*, std::atomic<bool> T::*, std::atomic<float> T::*>;
template <class T>
using WideMember = std::variant<bool T::*, uint8_t T::*, int32_t T::*, float T::*, std::string T::*,
                                ColourRGB T::*, std::atomic<bool> T::*, std::atomic<float> T::*, Vector3f T::*>;
}  // namespace field_detail

template <class T>
using FieldMember = std::conditional_t<WideFields<T>, field_detail::WideMember<T>, field_detail::NarrowMember<T>>;

// A field's default (what a fresh object holds); none where the object
// draws it at construction (random keys) or derives it.
using FieldDefault = std::variant<std::monostate, bool, int32_t, float, const char*, ColourRGB, Vector3f>;

enum : unsigned {
  // Copied (and edited) but not kept in the file.
  kFieldNotInFile = 1u << 0,
  // Written only when it differs from the default.
  kFieldIfNotDefault = 1u << 1,
  // Chained rows are read in order; the first one missing ends the chain's
  // reading (the later ones keep their values).
  kFieldChain = 1u << 2,
  // Written after the nested lists instead of before them.
  kFieldAfterLists = 1u << 3,
};

template <class T>
struct SField {
  // The key in the type's file (null: not in a file).
  const char* key = nullptr;
  FieldMember<T> member;
  FieldDefault def = {};
  unsigned flags = 0;
  // Written only when this holds (beside kFieldIfNotDefault); null: always.
  bool (*when)(const T&) = nullptr;
  // Read when key is missing: the key of older files.
  const char* oldKey = nullptr;
  // Enumeration words by value (null ends); the writer takes word 0 for a
  // value without one, the reader keeps the value for an unknown word.
  const char* const* words = nullptr;
  // What a window shows beside the value.
  const char* label = nullptr;
  // The accepted range; none unless lo < hi.
  float lo = 0.f;
  float hi = 0.f;
  // The key in a preset, in the project settings (null: not kept there).
  const char* presetKey = nullptr;
  const char* settingsKey = nullptr;
  // Put by its settings key only when this holds (null: always): a value
  // that counts only beside another, as a mosaic's tile size.
  bool (*settingsWhen)(const T&) = nullptr;
  // Its place among the rows put by their settings keys where that order
  // is not the table's (the rows are put by rising rank, equal ranks in
  // table order).
  int settingsRank = 0;

  bool HasLimits() const { return lo < hi; }
};

// Which of a row's keys a list is read or written by.
enum class EFieldKey { File, Preset, Settings };

template <class T>
const char* FieldKey(const SField<T>& f, EFieldKey by) {
  switch (by) {
    case EFieldKey::Preset:
      return f.presetKey;
    case EFieldKey::Settings:
      return f.settingsKey;
    case EFieldKey::File:
      break;
  }
  return f.flags & kFieldNotInFile ? nullptr : f.key;
}

template <class T>
using FieldTable = std::span<const SField<T>>;

// Which rows a read found, by row index.
struct SFieldsRead {
  std::vector<bool> rows;
  template <class T>
  bool Has(FieldTable<T> table, const char* key) const {
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i].key && std::string_view(table[i].key) == key) return rows[i];
    return false;
  }
  // The same by one kind of the rows' keys.
  template <class T>
  bool HasBy(FieldTable<T> table, EFieldKey by, const char* key) const {
    for (size_t i = 0; i < table.size(); ++i)
      if (const char* k = FieldKey(table[i], by); k && std::string_view(k) == key) return rows[i];
    return false;
  }
};

namespace field_detail {

template <class M>
struct Stored {
  using type = M;
};
template <>
struct Stored<uint8_t> {
  using type = bool;
};
template <class M>
struct Stored<std::atomic<M>> {
  using type = M;
};

template <class M>
typename Stored<M>::type Get(const M& m) {
  if constexpr (std::is_same_v<M, uint8_t>)
    return m != 0;
  else if constexpr (std::is_same_v<M, std::atomic<bool>> || std::is_same_v<M, std::atomic<float>>)
    return m.load();
  else
    return m;
}
template <class M, class V>
void Put(M& m, const V& v) {
  if constexpr (std::is_same_v<M, uint8_t>)
    m = v ? 1 : 0;
  else if constexpr (std::is_same_v<M, std::atomic<bool>> || std::is_same_v<M, std::atomic<float>>)
    m.store(v);
  else
    m = v;
}

inline bool SameDefault(bool v, const FieldDefault& d) { return std::holds_alternative<bool>(d) && std::get<bool>(d) == v; }
inline bool SameDefault(int32_t v, const FieldDefault& d) {
  return std::holds_alternative<int32_t>(d) && std::get<int32_t>(d) == v;
}
inline bool SameDefault(float v, const FieldDefault& d) {
  return std::holds_alternative<float>(d) && std::get<float>(d) == v;
}
inline bool SameDefault(const std::string& v, const FieldDefault& d) {
  return std::holds_alternative<const char*>(d) && v == std::get<const char*>(d);
}
inline bool SameDefault(const ColourRGB& v, const FieldDefault& d) {
  if (!std::holds_alternative<ColourRGB>(d)) return false;
  const ColourRGB& c = std::get<ColourRGB>(d);
  return c.r == v.r && c.g == v.g && c.b == v.b;
}
inline bool SameDefault(const Vector3f& v, const FieldDefault& d) {
  if (!std::holds_alternative<Vector3f>(d)) return false;
  const Vector3f& c = std::get<Vector3f>(d);
  return c.x == v.x && c.y == v.y && c.z == v.z;
}

template <class T>
bool Writes(const SField<T>& f, const T& obj) {
  if (f.flags & kFieldNotInFile) return false;
  if (f.when && !f.when(obj)) return false;
  if (!(f.flags & kFieldIfNotDefault)) return true;
  return std::visit([&](auto mp) { return !SameDefault(Get(obj.*mp), f.def); }, f.member);
}

}  // namespace field_detail

// Appends the rows' items to list in table order: the rows before the
// nested lists (afterLists false) or those after them.
template <class T>
bool WriteFields(FieldTable<T> table, const T& obj, CVarList& list, bool afterLists = false) {
  using namespace field_detail;
  for (const auto& f : table) {
    if (!f.key || bool(f.flags & kFieldAfterLists) != afterLists || !Writes(f, obj)) continue;
    const bool ok = std::visit(
        [&](auto mp) {
          const auto v = Get(obj.*mp);
          if constexpr (std::is_same_v<std::remove_const_t<decltype(v)>, int32_t>) {
            if (f.words) {
              int n = 0;
              while (f.words[n]) ++n;
              return list.AddValueT<std::string>(f.key, f.words[v >= 0 && v < n ? v : 0]);
            }
          }
          return list.AddValueT(f.key, v);
        },
        f.member);
    if (!ok) return false;
  }
  return true;
}

// Sets the rows' items in list (made when missing), every row in file.
template <class T>
bool SetFields(FieldTable<T> table, const T& obj, CVarList& list) {
  using namespace field_detail;
  for (const auto& f : table) {
    if (!f.key || (f.flags & kFieldNotInFile)) continue;
    if (!std::visit([&](auto mp) { return list.SetValueA(f.key, Get(obj.*mp)); }, f.member)) return false;
  }
  return true;
}

// Reads the rows' items from list; a missing item keeps the member's value.
// except: a key not to read (null: none).
template <class T>
SFieldsRead ReadFields(FieldTable<T> table, const CVarList& list, T& obj, const char* except = nullptr) {
  using namespace field_detail;
  SFieldsRead read;
  read.rows.assign(table.size(), false);
  bool chainBroken = false;
  for (size_t i = 0; i < table.size(); ++i) {
    const auto& f = table[i];
    if (!f.key || (f.flags & kFieldNotInFile)) continue;
    if (except && std::string_view(except) == f.key) continue;
    if ((f.flags & kFieldChain) && chainBroken) continue;
    const bool got = std::visit(
        [&](auto mp) {
          auto& m = obj.*mp;
          typename Stored<std::remove_reference_t<decltype(m)>>::type v = Get(m);
          if constexpr (std::is_same_v<decltype(v), int32_t>) {
            if (f.words) {
              std::string word;
              if (!list.GetValueA(f.key, word)) return false;
              for (int n = 0; f.words[n]; ++n)
                if (vartext::EqualNoCase(word.c_str(), f.words[n])) Put(m, n);
              return true;
            }
          }
          const bool found = list.GetValueA(f.key, v) || (f.oldKey && list.GetValueA(f.oldKey, v));
          if (found) Put(m, v);
          return found;
        },
        f.member);
    read.rows[i] = got;
    if ((f.flags & kFieldChain) && !got) chainBroken = true;
  }
  return read;
}

// Sets list's items by the rows' keys of one kind (made when missing), in
// table order; rows without that key are left out. By the settings keys
// the rows go by their ranks, and a row whose settingsWhen fails is left out.
template <class T>
bool PutFieldsBy(FieldTable<T> table, const T& obj, CVarList& list, EFieldKey by) {
  using namespace field_detail;
  std::vector<size_t> order;
  for (size_t i = 0; i < table.size(); ++i)
    if (FieldKey(table[i], by)) order.push_back(i);
  if (by == EFieldKey::Settings)
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return table[a].settingsRank < table[b].settingsRank; });
  for (size_t i : order) {
    const auto& f = table[i];
    if (by == EFieldKey::Settings && f.settingsWhen && !f.settingsWhen(obj)) continue;
    const char* key = FieldKey(f, by);
    if (!std::visit([&](auto mp) { return list.SetValueA(key, Get(obj.*mp)); }, f.member)) return false;
  }
  return true;
}

// PutFieldsBy over the rows of some members, in the order given; a member
// no row holds is passed over.
template <class T>
bool PutFieldsOf(FieldTable<T> table, std::span<const FieldMember<T>> members, const T& obj, CVarList& list,
                 EFieldKey by) {
  for (const FieldMember<T>& m : members)
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i].member == m && !PutFieldsBy(table.subspan(i, 1), obj, list, by)) return false;
  return true;
}

// Reads the rows by their keys of one kind. An item that is missing or of
// another type keeps the member's value, silently: a hand-edited preset or
// an older project must not stop the window.
template <class T>
SFieldsRead GetFieldsBy(FieldTable<T> table, const CVarList& list, T& obj, EFieldKey by) {
  using namespace field_detail;
  SFieldsRead read;
  read.rows.assign(table.size(), false);
  for (size_t i = 0; i < table.size(); ++i) {
    const char* key = FieldKey(table[i], by);
    const CVar* item = key ? list.Find(key) : nullptr;
    if (!item) continue;
    read.rows[i] = std::visit(
        [&](auto mp) {
          auto& m = obj.*mp;
          typename Stored<std::remove_reference_t<decltype(m)>>::type v = Get(m);
          if (!item->IsType(VarTypeOf<decltype(v)>::value) || !item->GetValue(&v)) return false;
          Put(m, v);
          return true;
        },
        table[i].member);
  }
  return read;
}

// Gives every row with a default its default.
template <class T>
void SetFieldDefaults(FieldTable<T> table, T& obj) {
  using namespace field_detail;
  for (const auto& f : table)
    std::visit(
        [&](auto mp) {
          auto& m = obj.*mp;
          using V = typename Stored<std::remove_reference_t<decltype(m)>>::type;
          if constexpr (std::is_same_v<V, std::string>) {
            if (std::holds_alternative<const char*>(f.def)) Put(m, std::string(std::get<const char*>(f.def)));
          } else if constexpr (std::is_same_v<V, float>) {
            // A float row's default may be written as an integer.
            if (std::holds_alternative<float>(f.def)) Put(m, std::get<float>(f.def));
            if (std::holds_alternative<int32_t>(f.def)) Put(m, float(std::get<int32_t>(f.def)));
          } else {
            if (std::holds_alternative<V>(f.def)) Put(m, std::get<V>(f.def));
          }
        },
        f.member);
}

// Copies every row, those not in the file included.
template <class T>
void CopyFields(FieldTable<T> table, const T& src, T& dst) {
  using namespace field_detail;
  for (const auto& f : table) std::visit([&](auto mp) { Put(dst.*mp, Get(src.*mp)); }, f.member);
}

// The row of a key in the type's file (null: none).
template <class T>
const SField<T>* FindField(FieldTable<T> table, std::string_view key) {
  for (const auto& f : table)
    if (f.key && key == f.key) return &f;
  return nullptr;
}

// Copies one row.
template <class T>
void CopyField(const SField<T>& f, const T& src, T& dst) {
  std::visit([&](auto mp) { field_detail::Put(dst.*mp, field_detail::Get(src.*mp)); }, f.member);
}

// Whether the member holds the row's default (false for a row without one).
template <class T>
bool FieldAtDefault(const SField<T>& f, const T& obj) {
  return std::visit([&](auto mp) { return field_detail::SameDefault(field_detail::Get(obj.*mp), f.def); }, f.member);
}

// A list of typed parameters a record keeps whole beside its rows (the
// water table's tree, edited in place): its member and its keys in a
// preset (an empty key: the preset holds the list's items themselves) and
// in the project settings (a path), either absent (null).
template <class T>
struct SListField {
  CVarList T::*member = nullptr;
  const char* presetKey = nullptr;
  const char* settingsKey = nullptr;
};

template <class T>
using ListFieldTable = std::span<const SListField<T>>;

namespace field_detail {

template <class T>
const char* ListKey(const SListField<T>& f, EFieldKey by) {
  return by == EFieldKey::Preset ? f.presetKey : by == EFieldKey::Settings ? f.settingsKey : nullptr;
}

// The list at key in list (itself for an empty key), made when missing.
inline CVarList* ListAt(CVarList& list, const char* key) {
  if (!*key) return &list;
  CVar* var = nullptr;
  return list.GetOrCreateEx(VarID_varlist, key, &var) && var ? var->As<CVarList>() : nullptr;
}

}  // namespace field_detail

// Puts each list with a key of that kind into list: the list at the key
// (made when missing) holds a copy of its items instead of its own.
template <class T>
bool PutListFieldsBy(ListFieldTable<T> table, const T& obj, CVarList& list, EFieldKey by) {
  for (const auto& f : table) {
    const char* key = field_detail::ListKey(f, by);
    if (!key) continue;
    CVarList* to = field_detail::ListAt(list, key);
    if (!to || !to->CopyList(&(obj.*f.member))) return false;
  }
  return true;
}

// Reads each list with a key of that kind from the list at the key. A
// preset is the record's own and is taken whole. The project settings may
// be older than the record: each item they hold replaces the item of its
// name, type and all, and the items they lack keep their values.
template <class T>
void GetListFieldsBy(ListFieldTable<T> table, const CVarList& list, T& obj, EFieldKey by) {
  for (const auto& f : table) {
    const char* key = field_detail::ListKey(f, by);
    const CVarList* from = !key ? nullptr : *key ? list.FindData<CVarList>(key) : &list;
    if (!from) continue;
    CVarList& to = obj.*f.member;
    if (by != EFieldKey::Settings) {
      to.CopyList(from);
      continue;
    }
    for (int i = 0; i < from->GetCount(); ++i) {
      const CVar* item = from->At(i);
      if (!item) continue;
      CVar* mine = to.Find(item->GetName());
      if (!mine && (!to.GetOrCreateEx(item->GetType(), item->GetName(), &mine) || !mine)) continue;
      item->CopyTo(mine);
      mine->Rename(item->GetName());
    }
  }
}

}  // namespace vorn
