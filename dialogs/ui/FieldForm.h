#pragma once
// CFieldForm<T>: the rows of a field table (core/FieldTable.h) bound to a
// window's widgets, so that a window shows and reads its values without
// spelling each one out. The window keeps its own widgets, layout, texts and
// tab order; the form only moves values:
//
//   CFieldForm<CWizardPane_Fractal> form(CWizardPane_Fractal::Fields());
//   form.Bind(&CWizardPane_Fractal::m_minAlt, m_minAlt);   // a QLineEdit
//   form.Bind(&CWizardPane_Fractal::m_wrap, m_wrap);       // a QCheckBox
//   form.Bind({{&P::m_lmax, m_lmax}, {&P::m_persistence, m_persistence}});
//   form.BindKeys(EFieldKey::Preset, {{"lmax", m_lmax}});  // private rows
//   form.Push(pane);           // values into the widgets
//   form.Pull(pane);           // widgets into the values, checked
//
// The widget kinds by row type: a bool row on a check box (or any checkable
// button); an int row on a line edit, a slider, a spin box or a combo box
// (the item index: with the row's words, item n is word n); a float row on a
// line edit or a double spin box; a string row on a line edit or a combo
// box (the item's text). Numbers in line edits are shown as the windows
// show them ("%g" to six digits, integers whole, or the binding's printf
// form) and read locale-independently; a text that reads as no finite
// number ("nan", "inf") is no number.
//
// A binding may show a float row in other units than it stores (a fraction
// in per cent, a tangent in degrees): its conversion turns the stored
// value into the shown one and back; the row's limits stay in stored units
// (their message gives them shown). A binding may also read its edit's text
// by a reader of its own, and may ask that a refused edit show its old
// value again, focused with its text selected.
//
// Pull reads every binding in order (or, asked so, stops at the first
// refusal, leaving the later ones unread). A value is refused (the member
// keeps its old value) when its text is no number, or when the row has limits
// and the binding names their message and the value lies outside them;
// the first refusal's message is shown, and Pull says false. Without those
// messages a refusal is silent, as the windows always were; no validator
// is set on any widget: the typing is never stopped.
//
// Push sets the widgets without blocking their signals: a window that
// reacts to its own widgets guards the push as it does today.
//
// MakeFormLayout makes a default widget per unbound row (a check box, a
// combo box of the row's words, or a line edit, each with the row's label)
// in a form layout; it is for windows no layout describes.
//
// Threads: the UI thread only, like the widgets.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/FieldTable.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "dialogs/ui/QtText.h"
#include "dialogs/ui/ResourceDlgUtil.h"
#include "platform/MsgBox.h"

namespace vorn {

// What a binding shows of a stored number, and the stored number of what it
// shows.
struct SFormConvert {
  double (*shown)(double stored) = nullptr;
  double (*stored)(double shown) = nullptr;
};
// A binding's reading of its edit's text: the number, or false (no number).
using FormNumberReader = bool (*)(const std::string& text, double& v);

// How Pull goes on after a refusal.
enum class EFormPull { Every, UntilRefused };

// How one binding shows and checks its value.
struct SFormOptions {
  // The printf form of a float shown in a line edit (null: "%g" to six
  // digits, as the panes show them).
  const char* format = nullptr;
  // The notice for a line edit whose text is no number (null: the old
  // value is kept without a word).
  const char* unreadable = nullptr;
  // The notice for a value outside the row's limits, a printf form given
  // the row's label (a string) and the limits (two doubles), e.g.
  // "%s must lie between %g and %g."; null: the limits are not checked.
  const char* outOfRange = nullptr;
  // The icon of both notices.
  unsigned icon = MB_ICONWARNING;
  // An int row's combo box lists numbers: the value is the chosen item's
  // text, not its index.
  bool comboByText = false;
  // A float row shown in other units (null: as stored).
  const SFormConvert* convert = nullptr;
  // A float row's line edit read by this (null: the whole trimmed text as
  // a finite number, '+' allowed first).
  FormNumberReader read = nullptr;
  // A refused line edit shows the old value again and takes the focus with
  // its text selected.
  bool restoreRefused = false;
};

// The text of a float as the panes' edits show it.
inline QString FormNumberText(float v, const char* format = nullptr) {
  return format ? Q(StrFormat(format, double(v))) : QString::number(double(v), 'g', 6);
}

template <class T>
class CFieldForm {
 public:
  explicit CFieldForm(FieldTable<T> table) : m_table(table) {}

  // Binds the row holding member to w; false (nothing bound) when no row
  // holds it, w is null or w cannot show the row's type.
  template <class M>
  bool Bind(M T::*member, QWidget* w, SFormOptions options = {}) {
    const int row = RowOf(member);
    return row >= 0 && BindRow(size_t(row), w, options);
  }
  // One binding of a list: a row's member, its widget, how it shows.
  struct SBind {
    FieldMember<T> member;
    QWidget* widget = nullptr;
    SFormOptions options = {};
  };
  // Binds each in order; false when one could not be bound (the others
  // are).
  bool Bind(std::initializer_list<SBind> bindings) {
    bool all = true;
    for (const SBind& b : bindings) {
      int row = -1;
      for (size_t i = 0; i < m_table.size() && row < 0; ++i)
        if (m_table[i].member == b.member) row = int(i);
      all = row >= 0 && BindRow(size_t(row), b.widget, b.options) && all;
    }
    return all;
  }
  // Binds the row whose key of that kind is key.
  bool BindKey(EFieldKey by, const char* key, QWidget* w, SFormOptions options = {}) {
    for (size_t i = 0; i < m_table.size(); ++i) {
      const char* k = FieldKey(m_table[i], by);
      if (k && key && std::string_view(k) == key) return BindRow(i, w, options);
    }
    return false;
  }
  // Binds rows by their keys of one kind, in order (rows a window cannot
  // name by member); false when one could not be bound (the others are).
  bool BindKeys(EFieldKey by, std::initializer_list<std::pair<const char*, QWidget*>> bindings,
                SFormOptions options = {}) {
    bool all = true;
    for (const auto& [key, w] : bindings) all = BindKey(by, key, w, options) && all;
    return all;
  }
  // Binds the row holding member to root's child of that object name.
  template <class M>
  bool BindName(M T::*member, const QWidget* root, const char* objectName, SFormOptions options = {}) {
    QWidget* w = root ? root->findChild<QWidget*>(QString::fromUtf8(objectName)) : nullptr;
    return Bind(member, w, options);
  }

  // A default widget for every row not bound yet (in table order, rows of
  // a type no default widget shows left out), each bound with options,
  // laid out in a form layout on parent (made when parent has none).
  QFormLayout* MakeFormLayout(QWidget* parent, SFormOptions options = {}) {
    auto* form = qobject_cast<QFormLayout*>(parent->layout());
    if (!form) form = new QFormLayout(parent);
    for (size_t i = 0; i < m_table.size(); ++i) {
      if (Bound(i)) continue;
      const SField<T>& f = m_table[i];
      const QString label = QString::fromUtf8(f.label ? f.label : "");
      QWidget* w = nullptr;
      if (IsBoolRow(f)) {
        w = new QCheckBox(label, parent);
      } else if (f.words && IsRow<int32_t>(f)) {
        auto* combo = new QComboBox(parent);
        for (int n = 0; f.words[n]; ++n) combo->addItem(QString::fromUtf8(f.words[n]));
        w = combo;
      } else if (IsRow<int32_t>(f) || IsRow<float>(f) || IsRow<std::string>(f)) {
        w = new QLineEdit(parent);
      }
      if (!w) continue;
      if (qobject_cast<QCheckBox*>(w))
        form->addRow(w);
      else
        form->addRow(label, w);
      BindRow(i, w, options);
    }
    return form;
  }

  // The widget bound to the row holding member (null: none).
  template <class M>
  QWidget* WidgetOf(M T::*member) const {
    const int row = RowOf(member);
    for (const SBinding& b : m_bindings)
      if (int(b.row) == row) return b.widget;
    return nullptr;
  }
  size_t BindingCount() const { return m_bindings.size(); }

  // The values of obj into the bound widgets.
  void Push(const T& obj) const {
    for (const SBinding& b : m_bindings)
      std::visit([&](auto mp) { Show(b, field_detail::Get(obj.*mp)); }, m_table[b.row].member);
  }

  // The bound widgets' values into obj, each checked; false when one was
  // refused (it keeps its old value; the first refusal's notice shown).
  bool Pull(T& obj, EFormPull how = EFormPull::Every) const {
    std::string notice;
    unsigned icon = MB_OK;
    bool all = true;
    std::vector<const SBinding*> refused;
    for (const SBinding& b : m_bindings) {
      if (!all && how == EFormPull::UntilRefused) break;
      const SField<T>& f = m_table[b.row];
      const bool ok = std::visit(
          [&](auto mp) {
            auto& m = obj.*mp;
            typename field_detail::Stored<std::remove_reference_t<decltype(m)>>::type v = field_detail::Get(m);
            std::string why;
            if (!Read(b, v, why) || !InLimits(f, b.options, v, why)) {
              if (notice.empty() && !why.empty()) {
                notice = why;
                icon = b.options.icon;
              }
              refused.push_back(&b);
              return false;
            }
            field_detail::Put(m, v);
            return true;
          },
          f.member);
      all = all && ok;
    }
    if (!notice.empty()) ShowNotification(notice, icon);
    // After the notice, last first: the first refused edit ends focused.
    for (auto it = refused.rbegin(); it != refused.rend(); ++it)
      if ((*it)->options.restoreRefused)
        std::visit([&](auto mp) { Restore(**it, field_detail::Get(obj.*mp)); }, m_table[(*it)->row].member);
    return all;
  }

 private:
  struct SBinding {
    size_t row;
    QWidget* widget;
    SFormOptions options;
  };

  template <class V>
  static bool IsRow(const SField<T>& f) {
    return std::visit(
        [](auto mp) {
          using M = std::remove_reference_t<decltype(std::declval<T&>().*mp)>;
          return std::is_same_v<typename field_detail::Stored<M>::type, V>;
        },
        f.member);
  }
  static bool IsBoolRow(const SField<T>& f) { return IsRow<bool>(f); }

  template <class M>
  int RowOf(M T::*member) const {
    for (size_t i = 0; i < m_table.size(); ++i)
      if (const auto* mp = std::get_if<M T::*>(&m_table[i].member); mp && *mp == member) return int(i);
    return -1;
  }
  bool Bound(size_t row) const {
    for (const SBinding& b : m_bindings)
      if (b.row == row) return true;
    return false;
  }

  bool BindRow(size_t row, QWidget* w, const SFormOptions& options) {
    if (!w || !Shows(m_table[row], w)) return false;
    m_bindings.push_back({row, w, options});
    return true;
  }
  // Whether w is a kind that shows the row's type.
  static bool Shows(const SField<T>& f, QWidget* w) {
    if (IsRow<bool>(f)) {
      auto* button = qobject_cast<QAbstractButton*>(w);
      return button && button->isCheckable();
    }
    if (IsRow<int32_t>(f))
      return qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QSpinBox*>(w) ||
             qobject_cast<QComboBox*>(w);
    if (IsRow<float>(f)) return qobject_cast<QLineEdit*>(w) || qobject_cast<QDoubleSpinBox*>(w);
    if (IsRow<std::string>(f)) return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w);
    return false;
  }

  static void Show(const SBinding& b, bool v) { qobject_cast<QAbstractButton*>(b.widget)->setChecked(v); }
  static void Show(const SBinding& b, int32_t v) {
    if (auto* e = qobject_cast<QLineEdit*>(b.widget))
      e->setText(QString::number(v));
    else if (auto* s = qobject_cast<QAbstractSlider*>(b.widget))
      s->setValue(v);
    else if (auto* spin = qobject_cast<QSpinBox*>(b.widget))
      spin->setValue(v);
    else if (auto* c = qobject_cast<QComboBox*>(b.widget))
      c->setCurrentIndex(b.options.comboByText ? c->findText(QString::number(v)) : v);
  }
  static void Show(const SBinding& b, float v) {
    if (b.options.convert && b.options.convert->shown) v = float(b.options.convert->shown(double(v)));
    if (auto* e = qobject_cast<QLineEdit*>(b.widget))
      e->setText(FormNumberText(v, b.options.format));
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(b.widget))
      spin->setValue(v);
  }
  static void Show(const SBinding& b, const std::string& v) {
    if (auto* e = qobject_cast<QLineEdit*>(b.widget))
      e->setText(Q(v));
    else if (auto* c = qobject_cast<QComboBox*>(b.widget))
      c->setCurrentIndex(c->findText(Q(v)));
  }
  template <class V>
  static void Show(const SBinding&, const V&) {}  // a type no widget shows

  static bool Read(const SBinding& b, bool& v, std::string&) {
    v = qobject_cast<QAbstractButton*>(b.widget)->isChecked();
    return true;
  }
  static bool Read(const SBinding& b, int32_t& v, std::string& why) {
    if (auto* e = qobject_cast<QLineEdit*>(b.widget)) {
      int n = 0;
      if (!ReadInt(e, n)) return Unreadable(b, why);
      v = n;
    } else if (auto* s = qobject_cast<QAbstractSlider*>(b.widget)) {
      v = s->value();
    } else if (auto* spin = qobject_cast<QSpinBox*>(b.widget)) {
      v = spin->value();
    } else if (auto* c = qobject_cast<QComboBox*>(b.widget)) {
      bool ok = c->currentIndex() >= 0;  // nothing chosen: kept
      const int n = !ok ? 0 : b.options.comboByText ? c->currentText().toInt(&ok) : c->currentIndex();
      if (ok) v = n;
    }
    return true;
  }
  static bool Read(const SBinding& b, float& v, std::string& why) {
    float shown = 0.f;
    if (auto* e = qobject_cast<QLineEdit*>(b.widget)) {
      if (b.options.read) {
        double d = 0;
        if (!b.options.read(S(e->text()), d)) return Unreadable(b, why);
        shown = float(d);
      } else if (!ReadFloat(e, shown)) {
        return Unreadable(b, why);
      }
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(b.widget)) {
      shown = float(spin->value());
    } else {
      return true;
    }
    v = b.options.convert && b.options.convert->stored ? float(b.options.convert->stored(double(shown))) : shown;
    return true;
  }
  static bool Read(const SBinding& b, std::string& v, std::string&) {
    if (auto* e = qobject_cast<QLineEdit*>(b.widget))
      v = S(e->text());
    else if (auto* c = qobject_cast<QComboBox*>(b.widget))
      v = S(c->currentText());
    return true;
  }
  template <class V>
  static bool Read(const SBinding&, V&, std::string&) {
    return false;
  }
  // The old value back into a refused line edit, focused and selected.
  template <class V>
  static void Restore(const SBinding& b, const V& old) {
    auto* e = qobject_cast<QLineEdit*>(b.widget);
    if (!e) return;
    Show(b, old);
    e->setFocus();
    e->selectAll();
  }
  static bool Unreadable(const SBinding& b, std::string& why) {
    if (b.options.unreadable) why = b.options.unreadable;
    return false;
  }

  template <class V>
  static bool InLimits(const SField<T>& f, const SFormOptions& options, const V& v, std::string& why) {
    if constexpr (std::is_same_v<V, int32_t> || std::is_same_v<V, float>) {
      if (!options.outOfRange || !f.HasLimits() || (double(v) >= f.lo && double(v) <= f.hi)) return true;
      double lo = f.lo, hi = f.hi;
      if (std::is_same_v<V, float> && options.convert && options.convert->shown) {
        lo = options.convert->shown(lo);
        hi = options.convert->shown(hi);
      }
      why = StrFormat(options.outOfRange, f.label ? f.label : "", lo, hi);
      return false;
    } else {
      return true;
    }
  }
  FieldTable<T> m_table;
  std::vector<SBinding> m_bindings;
};

}  // namespace vorn
