#pragma once
// Small pieces the resource editors share: a guard that keeps exceptions
// inside an event handler, window settings of the dialog class, list
// refills that keep the selection, tinted number edits and the help link.
#include <QColor>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/FieldTable.h"
#include "core/Report.h"
#include "dialogs/ui/QtText.h"
#include "platform/MsgBox.h"

namespace vorn {

class CShellLinkCtrl;

// Runs a handler; an exception is shown as "<where> exception" with the
// error icon and goes no further (none may leave a Qt event handler).
inline void Guarded(const char* where, const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    ShowNotification(std::string(where) + " exception", MB_ICONERROR);
  }
}

// A push button whose click runs fn under Guarded(where).
QPushButton* GuardedButton(QWidget* parent, const char* text, const char* where, std::function<void()> fn);

// A pixel setting of the dialog class for the main window's DPI.
int DlgSetting(const char* name, int def);
void StoreDlgSetting(const char* name, int value);
// Pixels of dialog units in a widget's font.
int DluY(const QWidget* w, int dlu);
int DluX(const QWidget* w, int dlu);

// The managers' button column at x from y: the column's buttons bx by by,
// p apart, then Up and Dn sharing a row, then the last button.
void PlaceButtonColumn(int x, int y, int bx, int by, int p, std::initializer_list<QWidget*> column, QWidget* up,
                       QWidget* dn, QWidget* last);

// Fills a list with rows, selecting row sel (clamped; no selection: 0).
void FillRows(QListWidget* list, const std::vector<std::string>& rows, int sel);
inline int SelectedRow(const QListWidget* list) { return list->currentRow(); }

// Edit colours (text, background) as 0xRRGGBB.
void TintEdit(QLineEdit* edit, uint32_t text, uint32_t back);
// The red, green and blue colour-balance tints.
void TintColourEdits(QLineEdit* r, QLineEdit* g, QLineEdit* b);

// Numbers in edits, locale-independent; false (value untouched) when the
// text does not convert (for a float also when it reads as nan or inf).
QString FloatText(float v);
bool ReadFloat(const QLineEdit* e, float& v);
bool ReadInt(const QLineEdit* e, int& v);

// The label a resource's row gives its control ("" without one).
template <class T>
QString FieldLabel(FieldTable<T> table, std::string_view key) {
  const SField<T>* row = FindField(table, key);
  return row && row->label ? QString::fromUtf8(row->label) : QString();
}

// The "On-line help" link near the bottom-left corner.
CShellLinkCtrl* AddHelpLink(QWidget* dialog, const std::string& page, int bottomDlu);
void SetAppIconOn(QWidget* w);

}  // namespace vorn
