// The thumbnail cell: its caption's look when selected, and the turn of its
// picture with the device orientation.

#include "effects/stylise/KPEffectCell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/oZSettings.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "support/EditorStateTest.h"

// Checks the cell through its public views only, so the base fixture needs no additions.
class KPEffectCellTest : public EditorStateTest {};

TEST_F(KPEffectCellTest, CaptionAlongTheBottomTakesTheSchemeColourWhenSelected) {
  auto cell = plat::ui::View::make<KPEffectCell>(plat::Rect{0, 0, 80, 80});
  // The caption is 13 high and ends at the cell's bottom edge, 80 - 13 = 67, lying over a picture
  // that fills the whole cell.
  EXPECT_EQ(cell->label()->frame(), plat::Rect(0, 67, 80, 13));
  EXPECT_EQ(cell->imageView()->frame(), plat::Rect(0, 0, 80, 80));
  EXPECT_EQ(cell->label()->backgroundColor(), (plat::graphics::Color{0, 0, 0, 0.7}));
  cell->setSelected(true);
  EXPECT_EQ(cell->label()->backgroundColor(), oZSettings::getSettings().getSchemeColorPrimary());
  cell->setSelected(false);
  EXPECT_EQ(cell->label()->backgroundColor(), (plat::graphics::Color{0, 0, 0, 0.7}));
}

TEST_F(KPEffectCellTest, OrientationTurnsThePicture) {
  auto cell = plat::ui::View::make<KPEffectCell>(plat::Rect{0, 0, 80, 80});
  struct Case {
    int64_t orientation;
    double angle;
  };
  // One cell takes the orientations in this order, so each must replace the last turn. Were turns
  // added up, 3 followed by 4 would give an angle of 0.
  const Case cases[] = {
      {1, 0}, {3, std::numbers::pi / 2}, {4, -std::numbers::pi / 2}, {2, -std::numbers::pi / 2}};
  for (const auto& c : cases) {
    cell->setOrientation(c.orientation);
    const auto t = cell->baseView()->transform();
    // In a rotation a is the cosine and b the sine, so atan2 gives back the signed angle.
    EXPECT_NEAR(std::atan2(t.b, t.a), c.angle, 1e-9) << c.orientation;
  }
}
