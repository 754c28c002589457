/*
 * Checks that ToQtFileFilter turns pairs of description and pattern, separated by '|', into Qt's
 * list separated by ";;". A pattern repeated in the description is not doubled, semicolons become
 * spaces, and "*.*" becomes "*".
 */
#include "app/ui/GuiHostUi.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(GuiHostUi, FileFiltersInQtsForm) {
  const struct {
    const char* filter;
    const char* qt;
  } cases[] = {
      {"All files (*.*)|*.*|", "All files (*)"},
      {"Supported formats|*.bmp;*.png;*.mmf|BMP (*.bmp)|*.bmp|", "Supported formats (*.bmp *.png *.mmf);;BMP (*.bmp)"},
      {"Scripts|*.qta|Text|*.txt;*.log|", "Scripts (*.qta);;Text (*.txt *.log)"},
      {"Scripts (*.qta)|*.qta", "Scripts (*.qta)"},  // no closing '|'
      {"Bitmaps (*.bmp; *.png)|*.bmp; *.png|", "Bitmaps (*.bmp *.png)"},
      {"Odd|", ""},  // a description without a pattern
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToQtFileFilter(c.filter).toStdString(), c.qt) << c.filter;
}

}  // namespace
}  // namespace vorn
