#include <gtest/gtest.h>
#include <QApplication>
#include <QMenuBar>

#include "app/ui/MainFrame.h"

namespace vorn {

TEST(MainFrame, OpensTitledAndCloses) {
  int argc = 1;
  char arg0[] = "test_gui";
  char* argv[] = {arg0, nullptr};
  QApplication app(argc, argv);
  CMainFrame frame;
  frame.show();
  EXPECT_EQ(frame.windowTitle(), QString("Untitled - Vorn"));
  EXPECT_TRUE(frame.menuBar() != nullptr);
  EXPECT_TRUE(frame.close());
}

}  // namespace vorn
