// Every public header of the variable core compiles on its own.
#include <gtest/gtest.h>

#include "core/BatchDef.h"
#include "core/BufferWrap.h"
#include "core/ComboSelector.h"
#include "core/FileSelector.h"
#include "core/FindFiles.h"
#include "core/TypeIds.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/Xml.h"

namespace vorn {
TEST(TypeIds, FixedValues) {
  EXPECT_EQ(VarID_int, 7);
  EXPECT_EQ(VarID_VarTypeID, 23);
  EXPECT_EQ(VarID_WizardPane_LM_Water, 2122);
  EXPECT_EQ(VarID_progbox, 600);
}
}  // namespace vorn
