#pragma once
// A window as it looked before: its grab (QWidget::grab) compared pixel for
// pixel with a PNG, and a dump of its widget tree (class, object name,
// geometry, text, enabled state, tab order) with a text file, both under
// tests/data/gui/grabs. VORN_WRITE_GRABS=1 writes them instead:
//   VORN_WRITE_GRABS=1 build/test/bin/test_gui --gtest_filter='PaneGrabs*:EditorGrabs*'
//
// Geometry and pixels follow the fonts: the goldens hold beside them a
// fingerprint of the fonts they were taken with (font-fingerprint.txt).
// Where the fonts render otherwise, the pixels are not compared (the test
// says why and skips) and the tree is compared without its geometry.
//
//   TEST(MyGrabs, Tree) { ExpectTreeAsBefore(dlg, "my-dialog"); }
//   TEST(MyGrabs, Pixels) { SKIP_UNLESS_GRAB_FONTS(); ExpectGrabAsBefore(dlg, "my-dialog"); }
#include <QWidget>
#include <string>

namespace vorn {

// The widget tree under root, one line a widget (children in their order,
// indented), then the tab order as the dump's line numbers. geometry false:
// no positions or sizes. A compound control (combo box, spin box, list,
// tree, text box, tab bar) is one line with its items; its inner widgets
// are left out. Hidden widgets are listed and marked.
std::string WidgetTreeText(QWidget& root, bool geometry = true);

// Whether these fonts render as when the goldens were written (always true
// while they are being written).
bool GrabFontsAsRecorded();
// Why the pixels are not compared, for the skip.
std::string GrabFontsNote();
// True while VORN_WRITE_GRABS is set (and not "0").
bool WritingGrabs();

// The tree dump of w equals <name>.tree.txt (geometry only when the fonts
// match); written instead while writing.
void ExpectTreeAsBefore(QWidget& w, const std::string& name);
// The grab of w equals <name>.png pixel for pixel; on a difference the grab
// lands in grab-failures/<name>.png of the working folder.
void ExpectGrabAsBefore(QWidget& w, const std::string& name);

// Focus and caret out of the picture: no widget of the application keeps
// the focus, so that no blinking caret or focus frame reaches a grab.
void ClearGrabFocus();

}  // namespace vorn

// Skips the test (the pixel part) when the fonts differ from the goldens'.
#define SKIP_UNLESS_GRAB_FONTS()                                                 \
  do {                                                                           \
    if (!::vorn::GrabFontsAsRecorded()) GTEST_SKIP() << ::vorn::GrabFontsNote(); \
  } while (0)
