#pragma once
// The resource editors' controls bound to the rows of the resource's field
// table by the rows' keys: one list per window says which control shows
// which row, and the window shows a working copy through it and reads the
// controls back into the copy. A line edit shows a string or a number, a
// check box a flag, a drop-down list an enumeration's index.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <span>
#include <string_view>
#include <type_traits>

#include "core/FieldTable.h"
#include "dialogs/ui/QtText.h"
#include "dialogs/ui/ResourceDlgUtil.h"
#include "platform/MsgBox.h"

namespace vorn {

struct SFieldControl {
  const char* key;  // the row's key in the resource's file
  QWidget* control;
};

// The control bound to a key (null: none).
inline QWidget* FieldControl(std::span<const SFieldControl> controls, std::string_view key) {
  for (const SFieldControl& c : controls)
    if (key == c.key) return c.control;
  return nullptr;
}

// The label a row gives its control ("" without one).
template <class T>
QString FieldLabel(FieldTable<T> table, std::string_view key) {
  const SField<T>* row = FindField(table, key);
  return row && row->label ? QString::fromUtf8(row->label) : QString();
}

// Shows the rows' values of obj in their controls.
template <class T>
void ShowFieldControls(FieldTable<T> table, const T& obj, std::span<const SFieldControl> controls) {
  for (const SFieldControl& c : controls) {
    const SField<T>* row = FindField(table, c.key);
    if (!row) continue;
    std::visit(
        [&](auto mp) {
          const auto v = field_detail::Get(obj.*mp);
          using V = std::remove_const_t<decltype(v)>;
          if constexpr (std::is_same_v<V, bool>) {
            if (auto* box = qobject_cast<QCheckBox*>(c.control)) box->setChecked(v);
          } else if constexpr (std::is_same_v<V, int32_t>) {
            if (auto* list = qobject_cast<QComboBox*>(c.control)) list->setCurrentIndex(v);
            if (auto* edit = qobject_cast<QLineEdit*>(c.control)) edit->setText(QString::number(v));
          } else if constexpr (std::is_same_v<V, float>) {
            if (auto* edit = qobject_cast<QLineEdit*>(c.control)) edit->setText(FloatText(v));
          } else if constexpr (std::is_same_v<V, std::string>) {
            if (auto* edit = qobject_cast<QLineEdit*>(c.control)) edit->setText(Q(v));
          }
        },
        row->member);
  }
}

// Reads the controls into obj's rows in the list's order. An unreadable
// number stops the reading with "Please enter a number." (an integer row:
// "Please enter an integer.") and false; the rows before it are read.
template <class T>
bool ReadFieldControls(FieldTable<T> table, std::span<const SFieldControl> controls, T& obj) {
  for (const SFieldControl& c : controls) {
    const SField<T>* row = FindField(table, c.key);
    if (!row) continue;
    const bool ok = std::visit(
        [&](auto mp) {
          auto& m = obj.*mp;
          using V = typename field_detail::Stored<std::remove_reference_t<decltype(m)>>::type;
          if constexpr (std::is_same_v<V, bool>) {
            if (auto* box = qobject_cast<QCheckBox*>(c.control)) field_detail::Put(m, box->isChecked());
          } else if constexpr (std::is_same_v<V, int32_t>) {
            if (auto* list = qobject_cast<QComboBox*>(c.control)) field_detail::Put(m, int32_t(list->currentIndex()));
            if (auto* edit = qobject_cast<QLineEdit*>(c.control)) {
              int v = field_detail::Get(m);
              if (!ReadInt(edit, v)) {
                ShowNotification("Please enter an integer.", MB_ICONWARNING);
                return false;
              }
              field_detail::Put(m, int32_t(v));
            }
          } else if constexpr (std::is_same_v<V, float>) {
            if (auto* edit = qobject_cast<QLineEdit*>(c.control)) {
              float v = field_detail::Get(m);
              if (!ReadFloat(edit, v)) {
                ShowNotification("Please enter a number.", MB_ICONWARNING);
                return false;
              }
              field_detail::Put(m, v);
            }
          } else if constexpr (std::is_same_v<V, std::string>) {
            if (auto* edit = qobject_cast<QLineEdit*>(c.control)) field_detail::Put(m, S(edit->text()));
          }
          return true;
        },
        row->member);
    if (!ok) return false;
  }
  return true;
}

}  // namespace vorn
