/*
 * Checks how the picker's plain image cell places its picture and changes only the border's colour
 * on selection.
 */
#include <gtest/gtest.h>

#include "core/oZSettings.h"
#include "io/picker/KPPlainImageCell.h"
#include "platform/ui/ImageView.h"
#include "support/EditorStateTest.h"

class PlainImageCellTest : public EditorStateTest {};

TEST_F(PlainImageCellTest, CentredSquareWhoseBorderShowsTheSelection) {
  auto cell = plat::ui::View::make<KPPlainImageCell>(plat::Rect{0, 0, 80, 60});
  // The 50-point square is centred in 80 by 60: (80 - 50) / 2 = 15 and (60 - 50) / 2 = 5.
  EXPECT_EQ(cell->imageView()->frame(), (plat::Rect{15, 5, 50, 50}));
  EXPECT_EQ(cell->imageView()->borderWidth(), 2);
  EXPECT_EQ(cell->imageView()->borderColor(), plat::graphics::Color::clear());
  cell->setSelected(true);
  EXPECT_TRUE(cell->isSelected());
  EXPECT_EQ(cell->imageView()->borderColor(), oZSettings::getSettings().getSchemeColorPrimary());
  cell->setSelected(false);
  EXPECT_EQ(cell->imageView()->borderColor(), plat::graphics::Color::clear());
}
