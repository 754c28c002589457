// The shared small controls, drawn offscreen.
#include "dialogs/ui/SmallControls.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/WindowSettings.h"
#include "gui/ModalAnswer.h"
#include "support/core/BrowserStub.h"

namespace vorn {
namespace {

// Fixed system colours, so the frames can be compared pixel by pixel.
QPalette FixedPalette() {
  // The six roles get six different colours, so an edge drawn with the wrong role gives a wrong
  // pixel instead of matching by chance.
  QPalette pal;
  pal.setColor(QPalette::Button, QColor(200, 200, 200));      // F face
  pal.setColor(QPalette::ButtonText, QColor(0, 0, 0));
  pal.setColor(QPalette::Midlight, QColor(220, 220, 220));    // L 3D light
  pal.setColor(QPalette::Light, QColor(255, 255, 255));       // H highlight
  pal.setColor(QPalette::Mid, QColor(128, 128, 128));         // S shadow
  pal.setColor(QPalette::Shadow, QColor(64, 64, 64));         // D dark shadow
  return pal;
}

QImage Render(QWidget& w) {
  QImage img(w.size(), QImage::Format_RGB32);
  // Magenta is none of the palette's colours, so a pixel that the widget leaves unpainted can't
  // pass as part of a frame.
  img.fill(Qt::magenta);
  w.render(&img);
  return img;
}

// A 24 x 16 fixture in letters: F face, H highlight, L 3D light, S shadow,
// D dark shadow, K black.
std::vector<std::string> Fixture(int code) {
  // A run of one letter, from which the rows are put together. The lengths in a row must add up to
  // 24 and the repeat counts to 16.
  const auto n = [](int count, char c) { return std::string(size_t(count), c); };
  // Rows with their repeat counts.
  std::vector<std::pair<std::string, int>> spec;
  if (code == 2)  // raised: highlight and dark shadow, then 3D light and shadow
    spec = {{n(23, 'H') + "D", 1},
            {"H" + n(21, 'L') + "SD", 1},
            {"HL" + n(20, 'F') + "SD", 12},
            {"H" + n(22, 'S') + "D", 1},
            {n(24, 'D'), 1}};
  // The outline takes one pixel on each side, so the face shrinks from 20 to 18 columns and from
  // 12 to 10 rows: 3 + 18 + 3 = 24 across and 1 + 1 + 1 + 10 + 1 + 1 + 1 = 16 down.
  if (code == 6)  // a black outline around the raised edges
    spec = {{n(24, 'K'), 1},
            {"K" + n(21, 'H') + "DK", 1},
            {"KH" + n(19, 'L') + "SDK", 1},
            {"KHL" + n(18, 'F') + "SDK", 10},
            {"KH" + n(20, 'S') + "DK", 1},
            {"K" + n(22, 'D') + "K", 1},
            {n(24, 'K'), 1}};
  if (code == 1)  // pressed: dark shadow, then shadow outlines
    spec = {{n(24, 'D'), 1}, {"D" + n(22, 'S') + "D", 1}, {"DS" + n(20, 'F') + "SD", 12},
            {"D" + n(22, 'S') + "D", 1}, {n(24, 'D'), 1}};
  std::vector<std::string> rows;
  // Writes out the repeats, one string per pixel row. A code without a fixture gives no rows,
  // which the size check in the test catches.
  for (const auto& [row, count] : spec) rows.insert(rows.end(), size_t(count), row);
  return rows;
}

TEST(ClrButton, FramesMatchTheirFixtures) {
  const QPalette pal = FixedPalette();
  const std::map<char, QRgb> colour = {{'F', qRgb(200, 200, 200)}, {'L', qRgb(220, 220, 220)},
                                       {'H', qRgb(255, 255, 255)}, {'S', qRgb(128, 128, 128)},
                                       {'D', qRgb(64, 64, 64)},    {'K', qRgb(0, 0, 0)}};
  for (int code : {2, 6, 1}) {
    // A new parent and button for each code, so the default or pressed state of one round can't
    // carry over to the next. The button takes its colours from the parent's palette.
    QWidget parent;
    parent.setPalette(pal);
    CClrButton button(&parent);
    button.setFixedSize(24, 16);
    // Without focus no focus mark can be drawn into the face, which the fixtures show as plain.
    button.setFocusPolicy(Qt::NoFocus);
    if (code == 6) button.setDefault(true);
    if (code == 1) button.setDown(true);
    const QImage img = Render(button);
    std::vector<std::string> fixture = Fixture(code);
    ASSERT_EQ(fixture.size(), 16u);
    for (int y = 0; y < 16; ++y) {
      ASSERT_EQ(fixture[size_t(y)].size(), 24u) << "code " << code << " row " << y;
      // ASSERT ends the test at the first wrong pixel; otherwise one shifted edge could report up
      // to 24 * 16 = 384 failures.
      for (int x = 0; x < 24; ++x)
        ASSERT_EQ(img.pixel(x, y), colour.at(fixture[size_t(y)][size_t(x)]) | 0xFF000000u)
            << "code " << code << " at " << x << "," << y;
    }
  }
}

// One exact match is enough, with the alpha byte left out. Blended pixels at the edges of letters
// don't count, so a text is found through its fully coloured pixels.
bool HasColour(const QImage& img, QRgb rgb) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF)) return true;
  return false;
}

class ShellLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // The position test calculates with this size and with the 200 x 30 of the link below; change
    // them together.
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_TRUE(link->Create(&dialog, "On-line help", ""));
    ASSERT_TRUE(link->Show());
    link->SetSize(200, 30);  // wider and taller than its text
  }
  QWidget dialog;
  CShellLinkCtrl* link = new CShellLinkCtrl;  // owned by the dialog
};

TEST_F(ShellLink, WithoutATargetNoLinkLook) {
  // SetUp created the link with an empty target, so it must look like plain text, in neither the
  // link colour nor the hover colour.
  EXPECT_FALSE(link->HasLinkLook());
  const QImage img = Render(*link);
  EXPECT_FALSE(HasColour(img, CShellLinkCtrl::kLinkColour));
  EXPECT_FALSE(HasColour(img, CShellLinkCtrl::kHoverColour));
}

TEST_F(ShellLink, HoverColourFollowsTheMouseOverTheText) {
  // Setting a target after Create is enough to turn on the link look.
  link->SetTarget("https://example.org/help");
  EXPECT_TRUE(HasColour(Render(*link), CShellLinkCtrl::kLinkColour));
  const QRect text = link->TextRect();
  // The mouse goes to x = 2 next, which has to lie well within the text.
  ASSERT_GT(text.width(), 4);
  QTest::mouseMove(link, QPoint(2, text.height() / 2));
  EXPECT_TRUE(link->IsHover());
  const QImage hover = Render(*link);
  EXPECT_TRUE(HasColour(hover, CShellLinkCtrl::kHoverColour));
  EXPECT_FALSE(HasColour(hover, CShellLinkCtrl::kLinkColour));
  // The control is 200 pixels wide, so this point is still on it while the text is narrower than
  // 180. The hover must therefore follow the text's rectangle, not the control's.
  QTest::mouseMove(link, QPoint(text.width() + 20, text.height() / 2));  // beside the text
  EXPECT_FALSE(link->IsHover());
  EXPECT_TRUE(HasColour(Render(*link), CShellLinkCtrl::kLinkColour));
}

TEST_F(ShellLink, AClickOpensTheTarget) {
  CBrowserStub shell;
  SetHostUi(&shell);
  link->SetTarget("https://example.org/help");
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->TextRect().width() + 20, 2));  // off the text
  // shell is a local object and must not stay installed after the test.
  SetHostUi(nullptr);
  // Exactly one entry: the click on the text opened the target, the one beside it opened nothing.
  EXPECT_EQ(shell.opened, std::vector<std::string>({"https://example.org/help"}));
}

TEST_F(ShellLink, SetPosInDialogUnitsFromEitherEdge) {
  int px = 0, py = 0;
  // The size of a dialog unit depends on the font, so the expected pixels come from the same
  // conversion and not from fixed numbers.
  DLUToPixels(&dialog, 7, 6, px, py);
  // A flag measures the distance from the far edge, between that edge and the near side of the
  // link. If 7 units were 12 pixels, the link would start at x = 300 - 200 - 12 = 88 from the
  // right.
  const struct {
    int flags;
    int x, y;
  } cases[] = {
      {0, px, py},
      {CShellLinkCtrl::kFromBottom, px, 200 - 30 - py},
      {CShellLinkCtrl::kFromRight, 300 - 200 - px, py},
      {CShellLinkCtrl::kFromRight | CShellLinkCtrl::kFromBottom, 300 - 200 - px, 200 - 30 - py},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(link->SetPos(7, 6, c.flags));
    EXPECT_EQ(link->pos(), QPoint(c.x, c.y)) << c.flags;
  }
  // Never passed to Create, so it has no dialog to be placed or shown in, and both calls must
  // report failure. A second Create on a live link is refused too.
  CShellLinkCtrl lone;
  EXPECT_FALSE(lone.SetPos(7, 6, 0));
  EXPECT_FALSE(lone.Show());
  EXPECT_FALSE(link->Create(&dialog, "again", ""));
}

// A start folder that does not exist opens at its nearest existing parent,
// not at the last folder the browser showed.
TEST(BrowseForFolder, AMissingStartOpensAtItsNearestParent) {
  const QString base = QDir::tempPath() + "/browse-start";
  QDir(base + "/elsewhere").mkpath(".");
  QDir(base + "/kept").mkpath(".");
  char buffer[4096];
  // Rejecting this first browser still leaves "elsewhere" as the folder last shown, which the
  // second one must not fall back to.
  AnswerModal<QFileDialog>([](QFileDialog& d) { d.reject(); });
  BrowseForFolder(nullptr, (base + "/elsewhere").toUtf8().constData(), buffer, int(sizeof buffer));
  QString shown;
  AnswerModal<QFileDialog>([&shown](QFileDialog& d) {
    shown = d.directory().absolutePath();
    // QFileDialog makes accept protected, while it is public in QDialog. The cast reaches the same
    // virtual method.
    static_cast<QDialog&>(d).accept();
  });
  // Neither "missing" nor "deeper" exists, so the start moves up two levels to "kept". Accepting
  // without a selection then returns that folder itself.
  EXPECT_TRUE(BrowseForFolder(nullptr, (base + "/kept/missing/deeper").toUtf8().constData(), buffer,
                              int(sizeof buffer)));
  EXPECT_EQ(shown.toStdString(), (base + "/kept").toStdString());
  EXPECT_EQ(std::string(buffer), (base + "/kept").toStdString());
  QDir(base).removeRecursively();
}

TEST(BrowseForFolder, AShortBufferFailsAtOnce) {
  char buffer[100] = "untouched";
  // No modal answer is arranged here: if a browser opened, the test would hang. The call must fail
  // by the size of the buffer alone, although "/tmp" would fit, and leave its contents as they
  // were.
  EXPECT_FALSE(BrowseForFolder(nullptr, "/tmp", buffer, int(sizeof buffer)));
  EXPECT_STREQ(buffer, "untouched");
}

}  // namespace
}  // namespace vorn
