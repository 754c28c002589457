/*
 * Turns a window into text and pixels and holds both against files recorded earlier, or rewrites
 * those files while WritingGrabs() is true. ExpectTreeAsBefore goes through WidgetTreeText to the
 * recursive Dump, which takes a widget's details from Content and the widgets below it from
 * Children. Dump also fills a list of the visited widgets, and the tab order is later written with
 * the positions in that list. The font fingerprint decides whether the tree check counts geometry,
 * while ExpectGrabAsBefore does not consult it, so a pixel test has to skip beforehand. The
 * widgets and the fingerprint need a running QApplication.
 */
#include "gui/WidgetGrabs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::string Folder() { return std::string(VORN_TEST_DATA) + "/gui/grabs"; }

// A file that cannot be opened gives an empty string. ExpectTreeAsBefore takes that as a missing
// golden, and GrabFontsAsRecorded as a mismatch.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parent folders are made first because ofstream does not create them. Binary mode keeps '\n' one
// byte on every platform, as ReadFile does, so that texts compare byte for byte.
bool WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out);
}

// Escaping line breaks keeps a widget on one line of the dump, which the line numbers rely on. The
// loop runs over UTF-8 bytes; those of a multi-byte character are all above the ASCII range and
// pass through unchanged.
std::string Quoted(const QString& text) {
  std::string out = "\"";
  for (char c : text.toStdString()) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string Items(const QStringList& items) {
  std::string out = "[";
  for (int i = 0; i < items.size(); ++i) out += (i ? ", " : "") + Quoted(items[i]);
  return out + "]";
}

// Appends the item and then its subtree to one flat list, the depth surviving only as leading
// spaces: a child at depth 1 with columns a and b becomes "  a | b".
void TreeItems(const QTreeWidgetItem* item, int depth, QStringList& out) {
  QStringList cols;
  for (int c = 0; c < item->columnCount(); ++c) cols << item->text(c);
  out << QString(depth * 2, ' ') + cols.join(" | ");
  for (int i = 0; i < item->childCount(); ++i) TreeItems(item->child(i), depth + 1, out);
}

// What a widget shows besides its class and name.
std::string Content(QWidget* w) {
  // qobject_cast also accepts subclasses, so a control derived from one of these classes is
  // described like its base. A widget that fits no branch adds nothing but its tool tip.
  std::ostringstream s;
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    s << " items=" << Items(items) << " current=" << combo->currentIndex();
    if (combo->isEditable()) s << " editable text=" << Quoted(combo->currentText());
  } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
    s << " range=" << spin->minimum() << ".." << spin->maximum() << " value=" << spin->value()
      << " text=" << Quoted(spin->text());
  } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
    s << " range=" << dspin->minimum() << ".." << dspin->maximum() << " text=" << Quoted(dspin->text());
  } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
    s << " range=" << slider->minimum() << ".." << slider->maximum() << " value=" << slider->value()
      << (slider->orientation() == Qt::Horizontal ? " horizontal" : " vertical");
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    s << " text=" << Quoted(edit->text());
    if (edit->isReadOnly()) s << " read-only";
    // 32767 is QLineEdit's default, so only a limit that was set shows up in the dump.
    if (edit->maxLength() != 32767) s << " max=" << edit->maxLength();
    // The echo mode is written as the enum's number. The text above is the real content even where
    // this mode masks it on screen.
    if (edit->echoMode() != QLineEdit::Normal) s << " echo=" << int(edit->echoMode());
    if (edit->validator()) s << " validator";
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    s << " text=" << Quoted(button->text());
    if (button->isCheckable()) s << (button->isChecked() ? " checked" : " unchecked");
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    s << " text=" << Quoted(label->text());
    if (label->pixmap().isNull() == false) s << " pixmap";
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    s << " title=" << Quoted(group->title());
    if (group->isCheckable()) s << (group->isChecked() ? " checked" : " unchecked");
  } else if (auto* list = qobject_cast<QListWidget*>(w)) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    s << " items=" << Items(items) << " current=" << list->currentRow();
  } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
    QStringList items;
    if (QTreeWidgetItem* header = tree->headerItem()) {
      QStringList cols;
      for (int c = 0; c < header->columnCount(); ++c) cols << header->text(c);
      s << " header=" << Items(cols);
    }
    for (int i = 0; i < tree->topLevelItemCount(); ++i) TreeItems(tree->topLevelItem(i), 0, items);
    s << " items=" << Items(items);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
    s << " text=" << Quoted(plain->toPlainText());
    if (plain->isReadOnly()) s << " read-only";
  } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
    s << " text=" << Quoted(rich->toPlainText());
    if (rich->isReadOnly()) s << " read-only";
  } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
    QStringList items;
    for (int i = 0; i < tabs->count(); ++i) items << tabs->tabText(i);
    s << " tabs=" << Items(items) << " current=" << tabs->currentIndex();
  } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
    s << " range=" << bar->minimum() << ".." << bar->maximum() << " value=" << bar->value();
  }
  if (!w->toolTip().isEmpty()) s << " tip=" << Quoted(w->toolTip());
  return s.str();
}

// The widgets the dump descends into below w.
std::vector<QWidget*> Children(QWidget* w) {
  std::vector<QWidget*> out;
  // Must come before the QAbstractScrollArea test below, which a QScrollArea would also pass; its
  // content would then be missing from the dump. The viewport and scroll bars stay out.
  if (auto* area = qobject_cast<QScrollArea*>(w)) {
    if (area->widget()) out.push_back(area->widget());
    return out;
  }
  // These controls end the descent, since Content already describes what they hold.
  // QAbstractScrollArea covers lists, trees and text boxes.
  if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractScrollArea*>(w) ||
      qobject_cast<QTabBar*>(w))
    return out;
  for (QObject* o : w->children()) {
    // children() also holds layouts, actions and other plain objects, for which the cast gives
    // null. Dialogs and popups parented to w are windows of their own and are left out.
    auto* child = qobject_cast<QWidget*>(o);
    if (child && !child->isWindow()) out.push_back(child);
  }
  return out;
}

// The widget is appended before its line is written, so order.size() is its number: the root is 1,
// and order[i] stands on line i + 1. WidgetTreeText relies on this for the tab order. A title line
// is not counted.
void Dump(QWidget* w, int depth, bool geometry, std::vector<QWidget*>& order, std::ostringstream& s) {
  order.push_back(w);
  s << order.size() << ' ' << std::string(depth * 2, ' ') << w->metaObject()->className();
  if (!w->objectName().isEmpty()) s << " #" << w->objectName().toStdString();
  if (geometry) {
    const QRect g = w->geometry();
    s << " geom=" << g.x() << ',' << g.y() << ',' << g.width() << 'x' << g.height();
  }
  if (!w->isEnabled()) s << " disabled";
  // isHidden() reports the widget's own state, not its ancestors': a child on a hidden page is not
  // marked unless it was hidden itself. isEnabled() above does follow a disabled parent.
  if (w->isHidden()) s << " hidden";
  s << Content(w) << '\n';
  for (QWidget* child : Children(w)) Dump(child, depth + 1, geometry, order, s);
}

// Fixed texts in the application's font, plain and bold, and the style.
std::string ComputeFingerprint() {
  std::ostringstream s;
  s << "style " << QApplication::style()->name().toStdString() << '\n';
  for (bool bold : {false, true}) {
    QLabel label(QStringLiteral("Vorn 0123456789 Heightfield: the quick brown fox jumps (WIJ) [x] ..."));
    QFont font = label.font();
    font.setBold(bold);
    label.setFont(font);
    label.adjustSize();
    // One fixed format of four bytes a pixel, so that width() * 4 below covers a row and the hash
    // does not depend on the pixmap's own format.
    const QImage image = label.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < image.height(); ++y)
      hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4));
    // QFontInfo tells which font was actually matched, where QFont would only repeat the request.
    const QFontInfo info(font);
    s << (bold ? "bold " : "plain ") << info.family().toStdString() << ' ' << info.pixelSize() << "px " << image.width()
      << 'x' << image.height() << ' ' << hash.result().toHex().toStdString() << '\n';
  }
  return s.str();
}

// Computed at the first call and kept for the process, so a style or font changed later in the run
// goes unnoticed.
const std::string& Fingerprint() {
  static const std::string print = ComputeFingerprint();
  return print;
}

std::string FingerprintPath() { return Folder() + "/font-fingerprint.txt"; }

}  // namespace

bool WritingGrabs() {
  // An empty value counts as unset, and only exactly "0" switches writing off; "00" would switch
  // it on.
  const char* v = std::getenv("VORN_WRITE_GRABS");
  return v && *v && std::string(v) != "0";
}

bool GrabFontsAsRecorded() {
  if (WritingGrabs()) {
    // The static makes the first call write the file and later calls return that result, so a
    // failed write stays false for the whole run.
    static const bool written = WriteFile(FingerprintPath(), Fingerprint());
    return written;
  }
  return ReadFile(FingerprintPath()) == Fingerprint();
}

std::string GrabFontsNote() {
  return "the fonts render otherwise than when the grabs were taken (" + FingerprintPath() + "; here:\n" +
         Fingerprint() + "): pixels and geometry not compared";
}

std::string WidgetTreeText(QWidget& root, bool geometry) {
  std::vector<QWidget*> order;
  std::ostringstream s;
  if (!root.windowTitle().isEmpty()) s << "title " << Quoted(root.windowTitle()) << '\n';
  Dump(&root, 0, geometry, order, s);
  // The tab order: the focus chain's widgets that take the focus by Tab,
  // each as its line (inner widgets as their control's).
  std::map<QWidget*, size_t> line;
  // Numbers from 1, as Dump printed them, which leaves 0 free in last for "nothing written yet".
  for (size_t i = 0; i < order.size(); ++i) line[order[i]] = i + 1;
  s << "tab order:";
  size_t last = 0;
  // The focus chain is a ring that normally comes back to root; the counter bounds the walk if it
  // does not.
  int guard = 0;
  for (QWidget* w = root.nextInFocusChain(); w && w != &root && guard < 100000; w = w->nextInFocusChain(), ++guard) {
    // The ring spans the whole window, so a root inside a larger window has to drop the widgets
    // outside it. Hidden and disabled widgets are not filtered here.
    if (!root.isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus)) continue;
    QWidget* shown = w;
    while (shown && !line.count(shown)) shown = shown->parentWidget();
    // A control and its inner widget following each other give one entry: 5, 5, 6 is written as 5
    // 6. Only neighbours merge, so a later return to 5 is written again.
    if (!shown || line[shown] == last) continue;
    last = line[shown];
    s << ' ' << last;
  }
  s << '\n';
  return s.str();
}

void ClearGrabFocus() {
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
}

void ExpectTreeAsBefore(QWidget& w, const std::string& name) {
  const std::string path = Folder() + "/" + name + ".tree.txt";
  const std::string tree = WidgetTreeText(w, true);
  if (WritingGrabs()) {
    ASSERT_TRUE(WriteFile(path, tree)) << path;
    return;
  }
  const std::string golden = ReadFile(path);
  // A failing ASSERT_ leaves only this function; the calling test goes on.
  ASSERT_FALSE(golden.empty()) << "no golden " << path << " (VORN_WRITE_GRABS=1 writes it)";
  if (GrabFontsAsRecorded()) {
    EXPECT_EQ(tree, golden) << name;
    return;
  }
  // Strips the positions from the golden, while the current tree is dumped anew without them. The
  // leading space goes too, so "QLabel geom=10,-4,80x20 text=" becomes "QLabel text=", just as
  // Dump writes it.
  static const std::regex geom(" geom=[-0-9]+,[-0-9]+,[0-9]+x[0-9]+");
  EXPECT_EQ(WidgetTreeText(w, false), std::regex_replace(golden, geom, "")) << name << " (without geometry)";
}

void ExpectGrabAsBefore(QWidget& w, const std::string& name) {
  const std::string path = Folder() + "/" + name + ".png";
  // Has to precede the grab, or a caret or focus frame could be in the picture.
  ClearGrabFocus();
  const QImage image = w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(image.isNull()) << name;
  if (WritingGrabs()) {
    fs::create_directories(Folder());
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
    return;
  }
  QImage golden(QString::fromStdString(path));
  ASSERT_FALSE(golden.isNull()) << "no golden " << path << " (VORN_WRITE_GRABS=1 writes it)";
  golden = golden.convertToFormat(QImage::Format_ARGB32);
  int differ = 0;
  // Stays -1,-1 when the sizes differ, because no pixels are compared then. Otherwise it is the
  // first difference in row order, as differ++ == 0 holds only once.
  QPoint first(-1, -1);
  if (golden.size() == image.size()) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != golden.pixel(x, y) && differ++ == 0) first = QPoint(x, y);
  }
  // The size is tested again because a size mismatch also leaves differ at 0.
  if (golden.size() == image.size() && differ == 0) return;
  const std::string failed = "grab-failures/" + name + ".png";
  fs::create_directories("grab-failures");
  image.save(QString::fromStdString(failed), "PNG");
  ADD_FAILURE() << name << ": the grab differs from " << path << " (" << image.width() << 'x' << image.height()
                << " against " << golden.width() << 'x' << golden.height() << ", " << differ
                << " pixels differ, the first at " << first.x() << ',' << first.y() << "); the grab is in "
                << fs::absolute(failed).string();
}

}  // namespace vorn
