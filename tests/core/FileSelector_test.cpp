// File and folder selector values and their browse logic.
#include <gtest/gtest.h>

#include "core/FileSelector.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/hostui/HostUi.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// The tests set g_answer and g_accept before a Browse call; g_initial records the start path the
// dialog was given.
std::string g_initial, g_answer;
bool g_accept = false;
bool FileDlg(bool, const std::string&, const std::string& initial, const std::string&, const std::string&,
             std::string& chosen) {
  g_initial = initial;
  // The answer is handed out even when the dialog is refused, so the caller has to go by the
  // return value.
  chosen = g_answer;
  return g_accept;
}
bool DirDlg(const std::string& start, std::string& chosen) {
  g_initial = start;
  chosen = g_answer;
  return g_accept;
}

// Installs itself for the lifetime of one test. The destructor uninstalls it even when a failing
// ASSERT leaves the test early.
struct Dialogs : CHeadlessUi {
  Dialogs() { SetHostUi(this); }
  ~Dialogs() override { SetHostUi(nullptr); }
  bool ChooseFile(bool open, const std::string& title, const std::string& initial, const std::string& filter,
                  const std::string& defExt, std::string& chosen) override {
    return FileDlg(open, title, initial, filter, defExt, chosen);
  }
  bool ChooseFolder(const std::string& start, std::string& chosen) override { return DirDlg(start, chosen); }
};

TEST(FileSelector, Defaults) {
  CFileSelector f, g;
  // The target is moved off its defaults first, so the checks show that CopyTo overwrites both
  // fields.
  g.IsOpenDlg = false;
  g.FilterStr = "x";
  ASSERT_TRUE(f.CopyTo(&g));
  EXPECT_TRUE(g.IsOpenDlg);
  EXPECT_EQ(g.FilterStr, "All files (*.*)|*.*|");
  EXPECT_FALSE(f.CopyTo(nullptr));
}

TEST(FileSelector, InitialPath) {
  CFileSelector f;
  f.DefaultDir = "/data";
  f.DefaultExt = "raw";
  // Without a file name the path is a pattern from folder and extension. A relative name is joined
  // to the folder, an absolute one ignores it, and with no folder the name is used as it is.
  EXPECT_EQ(f.GetInitialPath(), "/data/*.raw");
  f.DefaultExt.clear();
  EXPECT_EQ(f.GetInitialPath(), "/data/*");
  f.FileName = "sub/x.raw";
  EXPECT_EQ(f.GetInitialPath(), "/data/sub/x.raw");
  EXPECT_EQ(f.GetFullPath(), "/data/sub/x.raw");
  f.FileName = "/elsewhere/y.raw";
  EXPECT_EQ(f.GetInitialPath(), "/elsewhere/y.raw");
  f.DefaultDir.clear();
  f.FileName = "rel.raw";
  EXPECT_EQ(f.GetInitialPath(), "rel.raw");
}

TEST(FileSelector, Browse) {
  Dialogs dialogs;
  CReportCapture rep;
  CFileSelector f;
  f.DefaultDir = "/data/";
  g_accept = true;
  g_answer = "/data/sub/x.raw";
  EXPECT_TRUE(f.Browse("Pick"));
  // A chosen file is stored relative to DefaultDir, even when it lies outside: from /data to
  // /other/y.raw takes one step up, giving "../other/y.raw". With no default folder the full path
  // is stored.
  EXPECT_EQ(f.FileName, "sub/x.raw");
  g_answer = "/other/y.raw";
  EXPECT_TRUE(f.Browse());
  EXPECT_EQ(f.FileName, "../other/y.raw");
  f.DefaultDir.clear();
  EXPECT_TRUE(f.Browse());
  EXPECT_EQ(f.FileName, "/other/y.raw");
  // Cancelled with a name set: "Clear filename?" decides.
  g_accept = false;
  rep.SetAnswer(IDNO);
  EXPECT_FALSE(f.Browse());
  EXPECT_EQ(f.FileName, "/other/y.raw");
  rep.SetAnswer(IDYES);
  // Clearing the name counts as a change, so Browse returns true although the dialog was
  // cancelled.
  EXPECT_TRUE(f.Browse());
  EXPECT_EQ(f.FileName, "");
  EXPECT_EQ(rep.Queries(), Msgs({"Clear filename?", "Clear filename?"}));
  // The name is already empty, so a cancel now returns false although the prepared answer is still
  // Yes.
  EXPECT_FALSE(f.Browse());
}

TEST(DirSelector, Browse) {
  Dialogs dialogs;
  CDirSelector d;
  g_accept = false;
  EXPECT_FALSE(d.Browse());
  // The dialog was opened with a start folder although none had been set in the selector.
  EXPECT_FALSE(g_initial.empty());  // the current folder
  g_accept = true;
  g_answer = "/chosen";
  EXPECT_TRUE(d.Browse());
  std::string p;
  EXPECT_TRUE(d.GetPath(&p));
  EXPECT_EQ(p, "/chosen");
  EXPECT_FALSE(d.GetPath(nullptr));
}

}  // namespace
}  // namespace vorn
