/*
 * Helpers the resource dialogs share: guarded buttons, stored pixel settings, font-based sizes,
 * list and edit helpers, number parsing and a help link that follows its dialog. Settings are read
 * and stored under one dialog class and the main window's DPI, so both sides must use the same
 * name. The number readers write their target only on success, which lets a caller read straight
 * into a live value.
 */
#include "dialogs/ui/ResourceDlgUtil.h"

#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QPalette>
#include <QPushButton>
#include <charconv>
#include <cmath>

#include "app/VornApp.h"
#include "core/StrFormat.h"
#include "core/WindowSettings.h"
#include "core/hostui/HostUi.h"
#include "dialogs/ui/SmallControls.h"

namespace vorn {

namespace {
constexpr int kDialogClass = 2;
int MainDpi() { return GetWndDPI(CHostUiCall().Shell().GetMainHWND()); }
}  // namespace

QPushButton* GuardedButton(QWidget* parent, const char* text, const char* where, std::function<void()> fn) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  // Keeps Enter in one of a dialog's edits from pressing this button, since push buttons in a
  // QDialog are auto-default otherwise.
  b->setAutoDefault(false);
  // The handler keeps the bare pointer where, so pass a string literal or something that outlives
  // the button. With parent as context, the connection ends when parent is destroyed.
  QObject::connect(b, &QPushButton::clicked, parent, [where, fn = std::move(fn)] { Guarded(where, fn); });
  return b;
}

int DlgSetting(const char* name, int def) {
  // Starting from def means that def comes back when there is no application object.
  int value = def;
  if (CVornApp* app = GetVornApp()) app->GetWndSetting(kDialogClass, MainDpi(), name, VarID_int, &value, true, true);
  return value;
}

void StoreDlgSetting(const char* name, int value) {
  if (CVornApp* app = GetVornApp()) app->SetWndSetting(kDialogClass, MainDpi(), name, VarID_int, &value);
}

// Eight vertical units make one font height: 7 units at height 16 give 7 * 16 / 8 = 14 pixels.
// Multiplying first keeps the integer division from losing the fraction early.
int DluY(const QWidget* w, int dlu) { return dlu * QFontMetrics(w->font()).height() / 8; }
int DluX(const QWidget* w, int dlu) {
  const QFontMetricsF fm(w->font());
  // Four horizontal units make one average letter width, taken over 52 letters: at 6.5 pixels, 7
  // units give 11.375, cut to 11.
  const double avg = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
  return int(dlu * avg / 4);
}

void PlaceButtonColumn(int x, int y, int bx, int by, int p, std::initializer_list<QWidget*> column, QWidget* up,
                       QWidget* dn, QWidget* last) {
  for (QWidget* b : column) {
    b->setGeometry(x, y, bx, by);
    y += by + p;
  }
  // With bx 75 and p 8 each half is 33, so the pair spans 74 pixels, one short of the full width.
  const int half = (bx - p) / 2;
  up->setGeometry(x, y, half, by);
  dn->setGeometry(x + half + p, y, half, by);
  last->setGeometry(x, y + by + p, bx, by);
}

void FillRows(QListWidget* list, const std::vector<std::string>& rows, int sel) {
  list->clear();
  for (const std::string& r : rows) list->addItem(Q(r));
  if (sel < 0) sel = 0;
  // For an empty list this gives -1, which setCurrentRow takes as no current row.
  if (sel >= list->count()) sel = list->count() - 1;
  list->setCurrentRow(sel);
}

void TintEdit(QLineEdit* edit, uint32_t text, uint32_t back) {
  QPalette p = edit->palette();
  p.setColor(QPalette::Text, QColor::fromRgb(QRgb(text)));
  p.setColor(QPalette::Base, QColor::fromRgb(QRgb(back)));
  edit->setPalette(p);
}

void TintColourEdits(QLineEdit* r, QLineEdit* g, QLineEdit* b) {
  TintEdit(r, 0x000000, 0xFFC8C8);
  TintEdit(g, 0x000000, 0xC8FFC8);
  TintEdit(b, 0x000000, 0xC8C8FF);
}

QString FloatText(float v) { return Q(StrFormat("%g", double(v))); }

namespace {
// The whole trimmed text as a number ('+' allowed first), or false.
template <class T>
bool ReadNumber(const QLineEdit* e, T& v) {
  const std::string t = S(e->text().trimmed());
  T out{};
  const char* b = t.data();
  // std::from_chars rejects a leading plus sign, so it is stepped over here.
  if (!t.empty() && t[0] == '+') ++b;
  const auto r = std::from_chars(b, t.data() + t.size(), out);
  // The parse must reach the end of the text: "12abc" stops at the "a" and fails, as does "1.5"
  // read as an int. A value out of range fails through r.ec.
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  v = out;
  return true;
}
}  // namespace

// "nan" and "inf" read as floats but are no value a window can hold.
bool ReadFloat(const QLineEdit* e, float& v) {
  float out = 0.f;
  if (!ReadNumber(e, out) || !std::isfinite(out)) return false;
  v = out;
  return true;
}
bool ReadInt(const QLineEdit* e, int& v) { return ReadNumber(e, v); }

namespace {
// Keeps the link at its distance from the bottom edge as the dialog resizes.
class CHelpLinkPlacer : public QObject {
 public:
  // As a child of the link, the placer is destroyed with it, so m_link stays valid for the
  // filter's whole life.
  CHelpLinkPlacer(CShellLinkCtrl* link, int bottomDlu) : QObject(link), m_link(link), m_bottom(bottomDlu) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
      m_link->SetPos(7, m_bottom, CShellLinkCtrl::kFromBottom);
    return QObject::eventFilter(watched, event);
  }

 private:
  CShellLinkCtrl* m_link;
  int m_bottom;
};
}  // namespace

CShellLinkCtrl* AddHelpLink(QWidget* dialog, const std::string& page, int bottomDlu) {
  auto* link = new CShellLinkCtrl();
  link->Create(dialog, "On-line help", "https://vorn.example/help/" + page + ".html");
  link->SetPos(7, bottomDlu, CShellLinkCtrl::kFromBottom);
  link->Show();
  dialog->installEventFilter(new CHelpLinkPlacer(link, bottomDlu));
  return link;
}

void SetAppIconOn(QWidget* w) {
  // The shell hands out an untyped pointer that must really point to a QIcon; on null the window
  // keeps its icon.
  if (auto* icon = static_cast<QIcon*>(CHostUiCall().Shell().GetAppIcon())) w->setWindowIcon(*icon);
}

}  // namespace vorn
