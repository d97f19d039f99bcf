/*
 * Checks a view that fits a picture inside an inset, lays a checkerboard behind it and draws a
 * shadow underneath. Geometry is read from the fit rectangle and the subview frames, redrawing
 * from the needsDisplay flag, and the shadow from single pixels of the view's own backing store.
 * The picture and the checkerboard are subviews, so that backing store holds the shadow without
 * them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "PaintedPixels.h"
#include "Screenshots.h"
#include "core/oZColorFunctions.h"
#include "core/oZImage.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZImageShadowView.h"
#include "uikit/oZPatternView.h"

using plat::Rect;
using plat::ui::View;

namespace {

// Half-transparent stripes, so the checkerboard shows through.
plat::graphics::Image picture(int width, int height) {
  oZImage pixels(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Stripes 20 pixels wide: alpha 90 for x from 0 to 19, 255 from 20 to 39, and so on.
      oZRGBAColor colour;
      oZSetRGBA(colour, 230, 90, 40, (x / 20) % 2 ? 255 : 90);
      pixels.setPixelAndAlphaXY(colour, x, y);
    }
  return *pixels.getAlphaBlendedUIImage();
}

}  // namespace

TEST(oZImageShadowViewTest, ThePictureIsFittedInsideTheShadowInsetAndTheCheckerboardFollowsIt) {
  auto view = View::make<oZImageShadowView>(Rect{0, 0, 200, 150});
  EXPECT_EQ(view->getFitRect(), Rect{});
  struct Case {
    int width, height;
    Rect fit;
  };
  // The inset of 5 leaves 190 by 140. A 400 by 100 picture is limited by width: the scale 190 /
  // 400 makes it 47.5 high, and its top is 5 + (140 - 47.5) / 2 = 51.25. A 100 by 400 picture is
  // limited by height: 35 wide, with its left edge at 5 + (190 - 35) / 2 = 82.5.
  for (const auto& c : std::vector<Case>{{400, 100, {5, 51.25, 190, 47.5}}, {100, 400, {82.5, 5, 35, 140}}}) {
    view->setImage(picture(c.width, c.height));
    EXPECT_EQ(view->imageView()->frame(), (Rect{5, 5, 190, 140}));
    EXPECT_EQ(view->getFitRect(), c.fit) << c.width;
    EXPECT_EQ(view->getImageRect(), c.fit) << c.width;
    // The checkerboard is one unit shorter than the picture at the top and at the bottom.
    EXPECT_EQ(view->checkBoardView()->frame(), c.fit.insetBy(0, 1)) << c.width;
    EXPECT_TRUE(view->checkBoardView()->pattern().has_value());
  }
  // Still two subviews after two pictures, with the checkerboard at index 0 and so behind the
  // picture.
  ASSERT_EQ(view->subviews().size(), 2u);
  EXPECT_EQ(view->subviews()[0], view->checkBoardView());
  view->setImage(std::nullopt);
  EXPECT_EQ(view->getFitRect(), Rect{});
  EXPECT_FALSE(view->checkBoardView()->pattern().has_value());
}

TEST(oZImageShadowViewTest, OnlyAPictureOfANewSizeRedraws) {
  auto view = View::make<oZImageShadowView>(Rect{0, 0, 120, 120});
  struct Step {
    std::optional<plat::graphics::Image> image;
    bool redraws;
  };
  // The size decides, not the image object: step 1 brings a new image of the old size and needs no
  // redraw. Removing the picture forgets its size, so the last step redraws although 40 by 60 was
  // the last size shown.
  const std::vector<Step> steps{{picture(60, 40), true},
                                {picture(60, 40), false},
                                {picture(40, 60), true},
                                {std::nullopt, true},
                                {picture(40, 60), true}};
  for (size_t i = 0; i < steps.size(); ++i) {
    // Rendering clears the flag left by the previous step; without it, needsDisplay could still be
    // true from there and hide a missing or needless redraw.
    view->backingStore(1);
    view->setImage(steps[i].image);
    EXPECT_EQ(view->needsDisplay(), steps[i].redraws) << i;
  }
}

TEST(oZImageShadowViewTest, TheShadowIsDrawnUnderThePictureUnlessHidden) {
  plat::ui::HeadlessDriver driver{{.size = {420, 200}}};
  auto screen = plat::ui::ViewController::make();
  screen->view()->setBackgroundColor(plat::graphics::Color{0.92, 0.92, 0.9, 1});
  auto drop = View::make<oZImageShadowView>(Rect{10, 10, 190, 180});
  auto glow = View::make<oZImageShadowView>(Rect{220, 10, 190, 180});
  // The flat shadow spreads evenly around the picture, while the other view keeps its default,
  // offset one.
  glow->setFlatShadow(true);
  glow->setShadowColor(plat::graphics::Color{0.1, 0.4, 1, 0.8});
  glow->setBlurRadius(10);
  for (const auto& view : {drop, glow}) {
    view->setImage(picture(160, 110));
    screen->view()->addSubview(view);
  }
  driver.window().setRootViewController(screen);
  driver.advance(0.1);
  driver.screenshotToPng(uikittest::screenshotPath("shadow_view"));

  const Rect fit = drop->getFitRect();
  // At scale 1 a pixel index equals a coordinate in the view, so the fit rectangle can be used to
  // pick pixels.
  const auto shadow = drop->backingStore(1);
  // Past the picture's lower right corner only the offset shadow lies.
  EXPECT_GT(shadow.pixelAt(int(fit.maxX()) + 2, int(fit.maxY()) + 2).a, 0);
  EXPECT_EQ(shadow.pixelAt(int(fit.x()) - 4, int(fit.y()) - 4).a, 0);
  // The glow surrounds it on every side.
  const Rect glowFit = glow->getFitRect();
  EXPECT_GT(glow->backingStore(1).pixelAt(int(glowFit.x()) - 3, int(glowFit.y()) - 3).a, 0);

  // The picture stays in place, yet the backing store becomes empty, because the shadow was all
  // that the view itself had drawn.
  drop->hideShadow();
  EXPECT_EQ(uikittest::paintedPixels(drop->backingStore(1)), 0);
  drop->showShadow();
  EXPECT_GT(uikittest::paintedPixels(drop->backingStore(1)), 0);
}
