#include <gtest/gtest.h>
#include <QMenuBar>

#include "app/ui/MainFrame.h"

namespace vorn {

TEST(MainFrame, OpensTitledAndCloses) {
  CMainFrame frame;
  frame.show();
  EXPECT_EQ(frame.windowTitle(), QString("Untitled - Vorn"));
  EXPECT_TRUE(frame.menuBar() != nullptr);
  EXPECT_TRUE(frame.close());
}

}  // namespace vorn
