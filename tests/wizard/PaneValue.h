#pragma once
// A field-table pane's row by its preset key (or another key kind), read
// and written through the table: the tests reach a pane's private values
// the way its window does.
#include <gtest/gtest.h>

#include <string_view>
#include <type_traits>
#include <variant>

#include "core/FieldTable.h"

namespace vorn {

// The row's value as V; a default V (and a test failure) when the pane has
// no such row or its member cannot be read as V.
template <class V, class T>
V PaneValue(const T& pane, const char* key, EFieldKey by = EFieldKey::Preset) {
  for (const SField<T>& f : T::Fields()) {
    const char* k = FieldKey(f, by);
    if (!k || std::string_view(k) != key) continue;
    V out{};
    bool read = false;
    std::visit(
        [&](auto mp) {
          using M = decltype(field_detail::Get(pane.*mp));
          if constexpr (std::is_convertible_v<M, V>) {
            out = V(field_detail::Get(pane.*mp));
            read = true;
          }
        },
        f.member);
    EXPECT_TRUE(read) << T::kClassName << " row " << key << " is no such type";
    return out;
  }
  ADD_FAILURE() << T::kClassName << " has no row " << key;
  return V{};
}

// Sets the row's member to v; a test failure when the pane has no such row
// or its member cannot take v.
template <class T, class V>
void SetPaneValue(T& pane, const char* key, const V& v, EFieldKey by = EFieldKey::Preset) {
  for (const SField<T>& f : T::Fields()) {
    const char* k = FieldKey(f, by);
    if (!k || std::string_view(k) != key) continue;
    bool written = false;
    std::visit(
        [&](auto mp) {
          using M = std::remove_cvref_t<decltype(field_detail::Get(pane.*mp))>;
          if constexpr (std::is_convertible_v<V, M>) {
            field_detail::Put(pane.*mp, M(v));
            written = true;
          }
        },
        f.member);
    EXPECT_TRUE(written) << T::kClassName << " row " << key << " is no such type";
    return;
  }
  ADD_FAILURE() << T::kClassName << " has no row " << key;
}

}  // namespace vorn
