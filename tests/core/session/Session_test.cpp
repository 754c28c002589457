// The session as the layers below the application reach it: its folders and
// the end of its temporary folder.
#include "core/session/Session.h"

#include <gtest/gtest.h>

#include <string>

#include "core/FileUtils.h"
#include "support/core/HeadlessHost.h"

namespace vorn {
namespace {

// A plain TEST without the host fixture, so no session is installed and callers must be ready for
// null.
TEST(SessionService, NoneInstalledWithoutAHost) { EXPECT_EQ(GetSession(), nullptr); }

TEST_F(HostTest, TheSessionFolderLiesBelowTheRootAndGoesAtTheEnd) {
  CSession* session = GetSession();
  ASSERT_EQ(session, &Host().Session());
  const std::string root = session->GetTempDir(false);
  EXPECT_EQ(root, Host().Root() + "/temp");
  // With true the session's number is added below the root: number 5 gives root/5.
  const std::string folder = session->GetTempDir(true);
  EXPECT_EQ(folder, root + "/" + std::to_string(session->GetSID()));
  EXPECT_TRUE(IsDirectory(folder));
  session->SetTempRoot("");
  EXPECT_EQ(session->GetTempRoot(), root) << "an empty root is ignored";
  // Deletes the numbered folder only; the root stays, as other sessions may have folders in it.
  session->DeleteSessionFolder();
  EXPECT_FALSE(IsDirectory(folder));
  EXPECT_TRUE(IsDirectory(root));
}

TEST_F(HostTest, TheShuttingDownFlagIsTheSessions) {
  EXPECT_FALSE(Host().Session().IsShuttingDown());
  // Set through the host and read through GetSession, which shows that both reach one flag.
  Host().Session().SetShuttingDown(true);
  EXPECT_TRUE(GetSession()->IsShuttingDown());
  Host().Session().SetShuttingDown(false);
}

}  // namespace
}  // namespace vorn
