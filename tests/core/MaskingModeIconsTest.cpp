// The masking-mode buttons: "maskingModeAdd" shows the mode in which a
// tool adds (paints its effect, marks, or adds to the mask), a plus;
// "maskingModeRemove" the mode in which it takes away, a minus. The Kova
// pair beside "Erase" and "Restore" draws the same signs as the classic
// pair beside the same labels.

#include <gtest/gtest.h>

#include "core/oZUtility.h"

namespace {

TEST(MaskingModeIconsTest, AddShowsAPlusAndRemoveAMinus) {
  struct Case {
    const char* name;
    bool plus;
  };
  for (const Case& c : {Case{"maskingModeAdd", true}, Case{"maskingModeRemove", false},
                        Case{"maskingModeAddKova", true}, Case{"maskingModeRemoveKova", false}}) {
    const auto icon = oZUtility::imageNamed(c.name);
    ASSERT_TRUE(icon) << c.name;
    const int w = icon->pixelWidth(), h = icon->pixelHeight();
    // The drawings' grid is 24 units: the bar runs across the middle from
    // about 8 to 16, a plus's upright as far down the middle.
    EXPECT_GT(icon->pixelAt(w * 10 / 24, h / 2).a, 128) << c.name << ": the bar";
    EXPECT_EQ(icon->pixelAt(w / 2, h * 10 / 24).a > 128, c.plus) << c.name << ": the upright";
  }
}

}  // namespace
