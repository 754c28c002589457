/*
 * Installs objects for a small role and asks through CRoleCall who answers. CRoleSlot keeps one
 * pointer per role type, shared by the whole program, so the test has to end with
 * Install(nullptr).
 */
#include "core/hostui/RoleSlot.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// A role of its own: nothing else in the program installs it.
class IProbeRole {
 public:
  virtual ~IProbeRole() = default;
  virtual int Answer() { return 0; }
};

class CProbeGui : public IProbeRole {
 public:
  explicit CProbeGui(int answer) : m_answer(answer) {}
  int Answer() override { return m_answer; }

 private:
  int m_answer;
};

TEST(RoleSlot, TheRolesOwnAnswerStandsInUntilAnObjectIsInstalled) {
  EXPECT_EQ(CRoleCall<IProbeRole>()->Answer(), 0);
  CProbeGui first(1), second(2);
  CRoleSlot<IProbeRole>::Install(&first);
  EXPECT_EQ(CRoleCall<IProbeRole>()->Answer(), 1);
  // The call yields the installed object itself, not a copy.
  EXPECT_EQ(&*CRoleCall<IProbeRole>(), &first);
  CRoleSlot<IProbeRole>::Install(&second);
  EXPECT_EQ(CRoleCall<IProbeRole>()->Answer(), 2) << "the last installed answers";
  // Both objects are locals, so the slot must let go of them before they are destroyed.
  CRoleSlot<IProbeRole>::Install(nullptr);
  EXPECT_EQ(CRoleCall<IProbeRole>()->Answer(), 0);
}

}  // namespace
}  // namespace vorn
