// The document and the recent-file list in the window, offscreen.
#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>

#include <string>
#include <vector>

#include "app/commands/FrameResources.h"
#include "app/ui/GuiHostUi.h"
#include "app/ui/MainFrame.h"
#include "app/ui/RecentFileMenu.h"
#include "app/ui/VornDoc.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "gui/GuiTestApp.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"

namespace vorn {
namespace {

// Builds a main frame, or runs the whole GUI program, and checks what the user would see in the
// File menu and the title bar. The menu case fills the stored list first, then opens the menu and
// triggers an entry. The title cases rest on one rule: a document's title reaches the window only
// at the frame's next view tick, so OnViewTick must come before windowTitle is read. The last case
// collects message boxes in g_boxes through a hook and compares its results once the program has
// ended.
TEST(RecentFileMenu, FiveEntriesShowFourSlotsWhenTheMenuOpens) {
  CAppFixture fx;
  {
    // The lock covers only the writing; the block releases it before the frame and its menu are
    // built.
    CSettingsTree::CLock lock(fx.App().Settings());
    CVarList* mru = nullptr;
    ASSERT_TRUE(fx.App().AppVarList.GetOrCreateData(VarID_varlist, "MRU", &mru) && mru);
    // The menu keeps the order of insertion, so "e" comes first and "a", the fifth, gets no slot.
    for (const char* name : {"e", "d", "c", "b", "a"})
      ASSERT_TRUE(mru->SetValueA(name, std::string("/maps/") + name + ".proj"));
  }
  CMainFrame frame;
  std::vector<std::string> opened;
  AttachRecentFileMenu(frame, [&](const std::string& path) { opened.push_back(path); });
  QMenu* file = frame.GetTopMenu(kMenuFile);
  ASSERT_NE(file, nullptr);
  Q_EMIT file->aboutToShow();
  std::vector<std::string> shown;
  for (QAction* action : file->actions()) {
    const int id = action->data().toInt();
    if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST && action->isVisible()) {
      EXPECT_TRUE(action->isEnabled());
      shown.push_back(action->text().toStdString());
    }
  }
  EXPECT_EQ(shown, std::vector<std::string>({"&1 /maps/e.proj", "&2 /maps/d.proj", "&3 /maps/c.proj", "&4 /maps/b.proj"}));
  // Slot 3 counting from zero is the fourth entry, and the callback gets the bare path without the
  // "&4 " prefix.
  frame.GetAction(ID_FILE_MRU_FIRST + 3)->trigger();
  EXPECT_EQ(opened, std::vector<std::string>({"/maps/b.proj"}));
}

TEST(VornDoc, TitleReachesTheFrameOnItsNextTick) {
  CMainFrame frame;
  CVornDoc doc;
  doc.SetFrame(&frame);
  // A known old title lets the check before the tick tell "not yet changed" from "already
  // changed".
  frame.SetPendingTitle("x - Vorn");
  frame.ApplyPendingTitle();
  EXPECT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(frame.windowTitle().toStdString(), "x - Vorn");
  frame.OnViewTick();
  EXPECT_EQ(frame.windowTitle().toStdString(), "Untitled - Vorn");
  EXPECT_EQ(doc.GetTitle(), "Untitled");
  EXPECT_TRUE(doc.GetPathName().empty());
}

std::vector<std::string> g_boxes;
// Records each box and gives its default answer.
int DefaultAnswer(const char* text, const char*, uint32_t style) {
  g_boxes.emplace_back(text);
  return GetDefaultAnswer(style);
}

TEST(VornDoc, OpeningAProjectShowsItsFileNameInTheTitle) {
  g_boxes.clear();
  SetMessageBoxHook(&DefaultAnswer);
  SVornRunOptions options = GuiRunOptions("doc-open");
  std::string title, untitled;
  options.onShown = [&](CMainFrame& frame) {
    auto* windows = dynamic_cast<CGuiAppWindows*>(&*CAppWindowsCall());
    ASSERT_NE(windows, nullptr);
    CVornDoc* doc = windows->GetDocument();
    ASSERT_NE(doc, nullptr);
    CMapGroup* group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    const std::string path = options.folders.userDir + "/Alpine.proj";
    // Saving and then freeing a new group leaves a real file on disk for OnOpenDocument to load.
    ASSERT_TRUE(group->InitGroup());
    ASSERT_TRUE(group->SaveGroupAs(path.c_str()));
    ASSERT_TRUE(group->FreeGroup(true));
    frame.OnViewTick();
    untitled = frame.windowTitle().toStdString();
    EXPECT_TRUE(doc->OnOpenDocument(path));
    frame.OnViewTick();
    title = frame.windowTitle().toStdString();
    EXPECT_EQ(doc->GetPathName(), path);
  };
  options.quitAfterMs = 0;
  // onShown runs inside this call. A failed ASSERT there leaves only the lambda, but the titles
  // then stay empty and the comparisons below fail too.
  EXPECT_EQ(RunVornGuiForTest(options), 0);
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(g_boxes, std::vector<std::string>());
  EXPECT_EQ(untitled, "Untitled - Vorn");
  EXPECT_EQ(title, "Alpine.proj - Vorn");
}

}  // namespace
}  // namespace vorn
