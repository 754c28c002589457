// The range pane's rows: the order the pane reads its controls in (the flags
// first, then the edits as they stand on the pane) and the defaults of a
// fresh pane.
#include <gtest/gtest.h>

#include "dialogs/masks/MaskRangePane.h"

namespace vorn {
namespace {

using V = SMaskRangeValues;

TEST(MaskRangePaneFields, RowsInTheOrderThePaneReadsThem) {
  const FieldTable<V> rows = MaskRangePaneFields();
  const FieldMember<V> order[] = {&V::minFlag, &V::maxFlag, &V::min, &V::minRamp, &V::max, &V::maxRamp, &V::weighting};
  ASSERT_EQ(rows.size(), std::size(order));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(rows[i].member == order[i]);
    EXPECT_EQ(rows[i].key, nullptr);  // the pane's values are in no file
  }
}

TEST(MaskRangePaneFields, DefaultsAreAFreshPanes) {
  V v{true, true, 1, 2, 3, 4, 5};
  SetFieldDefaults(MaskRangePaneFields(), v);
  const V fresh;
  EXPECT_EQ(v.minFlag, fresh.minFlag);
  EXPECT_EQ(v.maxFlag, fresh.maxFlag);
  EXPECT_EQ(v.min, fresh.min);
  EXPECT_EQ(v.minRamp, fresh.minRamp);
  EXPECT_EQ(v.max, fresh.max);
  EXPECT_EQ(v.maxRamp, fresh.maxRamp);
  EXPECT_EQ(v.weighting, fresh.weighting);
}

}  // namespace
}  // namespace vorn
