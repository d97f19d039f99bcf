/*
 * Builds three kinds of strip cell and checks their shared layout, their colours when selected or
 * expanded, the fading reset overlay and the turning icon. Theme colours are read from the
 * settings at the time of the check, so these tests hold for whatever scheme is active. Selection
 * and expansion are set by separate calls, and the order of those calls matters where both write
 * to the same view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "ControlPanelFixture.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/KPEditToolCell.h"
#include "uikit/KPInputSelectorCell.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::HeadlessDriver;
using plat::ui::View;

namespace {

constexpr Rect kCell{0, 0, 60, 60};

Color primary() {
  return oZSettings::getSettings().getSchemeColorPrimary();
}
Color expandedLook() {
  return oZSettings::getSettings().getSchemeColorButtonHighlight().withAlpha(0.08);
}

}  // namespace

TEST_F(ControlPanelTest, StripCellFramesForASixtyPointCell) {
  auto bottom = View::make<KPBottomStripCell>(kCell);
  auto input = View::make<KPInputSelectorCell>(kCell);
  auto tool = View::make<KPEditToolCell>(kCell);
  // The pointers are to the common base, as these checks need nothing from the derived cells. The
  // edit tool cell is absent from the overlay loop below.
  for (const KPStripCell* cell :
       {static_cast<KPStripCell*>(bottom.get()), static_cast<KPStripCell*>(input.get()),
        static_cast<KPStripCell*>(tool.get())}) {
    // The icon fills 3 to 44 and the label 44 to 57, which leaves 3 points free at the top and at
    // the bottom of the 60.
    EXPECT_EQ(cell->imageView()->frame(), (Rect{0, 3, 60, 41}));
    EXPECT_EQ(cell->label()->frame(), (Rect{0, 44, 60, 13}));
    EXPECT_EQ(cell->originalBaseRect(), kCell);
    EXPECT_EQ(cell->imageView()->tag(), 1);
  }
  for (const auto& overlay : {bottom->resetView(), input->resetView()}) {
    ASSERT_NE(overlay, nullptr);
    // The overlay is inset by 3 at the sides and 2 above and below, giving 54 by 56. Its 30-point
    // child is centred: (54 - 30) / 2 = 12 and (56 - 30) / 2 = 13.
    EXPECT_EQ(overlay->frame(), (Rect{3, 2, 54, 56}));
    EXPECT_EQ(overlay->alpha(), 0);
    ASSERT_EQ(overlay->subviews().size(), 1u);
    EXPECT_EQ(overlay->subviews()[0]->frame(), (Rect{12, 13, 30, 30}));
  }
}

TEST_F(ControlPanelTest, StripCellLooks) {
  auto bottom = View::make<KPBottomStripCell>(kCell);
  bottom->setSelected(true);
  EXPECT_EQ(bottom->label()->textColor(), primary());
  EXPECT_EQ(bottom->imageView()->tintColor(), primary());
  // In this cell selection colours the label and the icon while expansion colours the base, so
  // either can change without disturbing the other.
  bottom->setExpandedCell(true);
  EXPECT_EQ(bottom->baseView()->backgroundColor(), expandedLook());
  bottom->setSelected(false);
  EXPECT_EQ(bottom->baseView()->backgroundColor(), expandedLook()) << "selection leaves the base alone";
  EXPECT_EQ(bottom->label()->textColor(), Color::white());
  bottom->setSelected(true);
  bottom->setExpandedCell(false);
  EXPECT_EQ(bottom->label()->textColor(), primary());
  EXPECT_EQ(bottom->baseView()->backgroundColor(), Color::clear());

  auto input = View::make<KPInputSelectorCell>(kCell);
  input->setExpandedCell(true);
  input->setSelected(true);
  EXPECT_EQ(input->baseView()->backgroundColor(), oZSettings::getSettings().getGradientColor2())
      << "the input cell's selection overwrites the expanded look";
  EXPECT_EQ(input->imageView()->tintColor(), Color::white());
  EXPECT_EQ(input->label()->textColor(), Color::white());
  input->setSelected(false);
  // Both states write to the base here and the last call wins. Deselecting clears it even though
  // the cell was never collapsed.
  EXPECT_EQ(input->baseView()->backgroundColor(), Color::clear());
}

TEST_F(ControlPanelTest, DeselectingFadesTheResetOverlayOut) {
  HeadlessDriver driver;
  auto bottom = place(driver, View::make<KPBottomStripCell>(Rect{100, 100, 60, 60}));
  bottom->setSelected(true);
  bottom->showResetView(true);
  driver.advance(0.3);
  EXPECT_EQ(bottom->resetView()->presentationAlpha(), 1);
  // Deselecting is enough to hide the overlay; showResetView(false) is not called.
  bottom->setSelected(false);
  driver.advance(0.1);
  EXPECT_GT(bottom->resetView()->presentationAlpha(), 0) << "fades over 0.2 s";
  driver.advance(0.2);
  EXPECT_EQ(bottom->resetView()->presentationAlpha(), 0);
}

TEST_F(ControlPanelTest, OrientationTurnsTheIconAlone) {
  auto cell = View::make<KPEditToolCell>(kCell);
  struct Case {
    int64_t orientation;
    double angle;
  };
  // Only 3 and 1 have angles of their own; 4, 0 and 2 all give a quarter turn the other way.
  for (const Case& c : {Case{3, std::numbers::pi / 2}, Case{1, 0}, Case{4, -std::numbers::pi / 2},
                        Case{0, -std::numbers::pi / 2}, Case{2, -std::numbers::pi / 2}}) {
    // One cell is reused, so each angle must replace the last one instead of adding to it: 3
    // followed by 1 has to end at 0.
    cell->setOrientation(c.orientation);
    const auto t = cell->imageView()->transform();
    // In a rotation matrix a is the cosine and b the sine, so atan2(b, a) gives back the angle.
    // The tolerance absorbs rounding, as the cosine of pi / 2 does not come out as exactly 0.
    EXPECT_NEAR(std::atan2(t.b, t.a), c.angle, 1e-12) << c.orientation;
    EXPECT_EQ(cell->label()->transform(), plat::AffineTransform::identity());
  }
}
