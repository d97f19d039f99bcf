/*
 * Checks the gradient view and the gradient button through their layer order, frames and drawn
 * pixels. The tests set gradients from red to blue and use the share of red in a pixel to tell how
 * far along the gradient it lies. Some views are laid out and snapshot on their own; others sit on
 * the fixture's white screen and are updated by advancing the driver. Setting a gradient again
 * must replace the earlier one, and resizing must carry it along.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Screenshots.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPGradientButton.h"
#include "uikit/KPGradientView.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::HeadlessDriver;

namespace {

const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};

size_t gradientLayers(const plat::ui::View& view) {
  size_t count = 0;
  for (const auto& layer : view.sublayers())
    count += std::dynamic_pointer_cast<plat::ui::GradientLayer>(layer) ? 1 : 0;
  return count;
}

// Red share of a snapshot pixel: 1 red, 0 blue.
double redness(const plat::graphics::Image& image, int x, int y) {
  const auto pixel = image.pixelAt(x, y);
  // Green is ignored: red 128 with blue 127 gives about 0.5. A pixel with neither red nor blue
  // divides zero by zero, and the resulting NaN fails the comparisons made with it.
  return pixel.r / double(pixel.r + pixel.b);
}

class KPGradientViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen->view()->setBackgroundColor(Color::white());
    driver.window().setRootViewController(screen);
  }

  HeadlessDriver driver{{.size = {320, 240}}};
  std::shared_ptr<plat::ui::ViewController> screen = plat::ui::ViewController::make();
};

}  // namespace

TEST_F(KPGradientViewTest, EachSetReplacesTheOneLayerBehindTheSubviewsAndItFollowsTheBounds) {
  auto view = plat::ui::View::make<KPGradientView>(Rect{10, 10, 100, 40});
  auto child = plat::ui::View::make(Rect{0, 0, 10, 10});
  view->addSubview(child);
  screen->view()->addSubview(view);
  view->setHorizontalGradient({kRed, kBlue});
  view->setVerticalGradient({kRed, kBlue}, {0, 1});
  EXPECT_EQ(gradientLayers(*view), 1u);
  // The child was added before any gradient was set, so the gradient layer has to be inserted at
  // the back rather than appended.
  EXPECT_EQ(view->layerChildren().front().layer, view->gradient());
  EXPECT_EQ(view->layerChildren().back().view, child);

  view->setFrame({10, 10, 150, 90});
  driver.advance(0.1);
  // The layer's frame is in the view's own coordinates, so its origin is 0, 0 although the view
  // sits at 10, 10.
  EXPECT_EQ(view->gradient()->frame(), (Rect{0, 0, 150, 90}));
}

TEST_F(KPGradientViewTest, DirectionsRunLeftRightTopBottomAndCornerToCorner) {
  struct Case {
    std::string name;
    std::function<void(KPGradientView&)> set;
    int redX, redY, blueX, blueY;
  };
  // The sample points lie just inside the edges. Pixel 1 of 100 has its centre 1.5 percent along,
  // so its red share is about 0.985; at pixel 98 it is about 0.015.
  const std::vector<Case> cases{
      {"horizontal",
       [](auto& v) {
         v.setHorizontalGradient({kRed, kBlue});
       },
       1, 50, 98, 50},
      {"vertical",
       [](auto& v) {
         v.setVerticalGradient({kRed, kBlue});
       },
       50, 1, 50, 98},
      {"diagonal",
       [](auto& v) {
         v.setDiagonalGradient({kRed, kBlue});
       },
       1, 1, 98, 98},
  };
  for (const auto& c : cases) {
    auto view = plat::ui::View::make<KPGradientView>(Rect{0, 0, 100, 100});
    c.set(*view);
    // These views are not in the driver's window, so layout is requested directly before the
    // snapshot.
    view->layoutIfNeeded();
    const auto image = view->snapshot(1);
    EXPECT_GT(redness(image, c.redX, c.redY), 0.95) << c.name;
    EXPECT_LT(redness(image, c.blueX, c.blueY), 0.05) << c.name;
    EXPECT_NEAR(redness(image, 50, 50), 0.5, 0.05) << c.name;
  }

  auto even = plat::ui::View::make<KPGradientView>(Rect{0, 0, 60, 20});
  auto explicitEnds = plat::ui::View::make<KPGradientView>(Rect{0, 0, 60, 20});
  // Two colours without positions must spread evenly, which for two stops means 0 and 1. The
  // snapshots are compared byte for byte.
  even->setHorizontalGradient({kRed, kBlue});
  explicitEnds->setHorizontalGradient({kRed, kBlue}, {0, 1});
  even->layoutIfNeeded();
  explicitEnds->layoutIfNeeded();
  const auto evenShot = even->snapshot(1);
  const auto explicitShot = explicitEnds->snapshot(1);
  EXPECT_TRUE(std::ranges::equal(evenShot.pixels(), explicitShot.pixels()));
}

TEST_F(KPGradientViewTest, AButtonKeepsItsImageInFrontOfItsGradient) {
  auto view = plat::ui::View::make<KPGradientView>(Rect{20, 20, 280, 60});
  view->setHorizontalGradient({Color::clear(), kBlue}, {0, 1});
  auto button = plat::ui::View::make<KPGradientButton>(Rect{20, 120, 120, 80});
  button->setImageForState(plat::graphics::Image::withColor({0, 1, 0, 1}), plat::ui::ControlStateNormal);
  // The insets leave 120 - 100 by 80 - 60, a 20 by 20 image in the middle of the button. On screen
  // it covers x 70 to 90 and y 150 to 170, so the sample at (80, 160) hits its centre.
  button->setImageEdgeInsets({30, 50, 30, 50});
  button->setDiagonalGradient({kRed, kBlue});
  // The vertical gradient replaces the diagonal one. Near the bottom left a diagonal would be
  // about half red and half blue, so the strong blue expected at (30, 198) tells them apart.
  button->setVerticalGradient({kRed, kBlue});
  screen->view()->addSubview(view);
  screen->view()->addSubview(button);
  driver.advance(0.1);
  ASSERT_TRUE(driver.screenshotToPng(uikittest::screenshotPath("gradient-view-and-button")));

  const auto shot = driver.screenshot();
  EXPECT_GT(shot.pixelAt(80, 160).g, 200) << "the image over the gradient";
  EXPECT_GT(shot.pixelAt(30, 122).r, 200) << "the gradient's top behind it";
  EXPECT_GT(shot.pixelAt(30, 198).b, 200) << "and its bottom";
  // Two points into a width of 280 the blue is still almost fully transparent, so the white behind
  // it keeps red above 240.
  EXPECT_GT(shot.pixelAt(22, 50).r, 240) << "clear lets the screen show through";
  EXPECT_GT(shot.pixelAt(298, 50).b, 200);

  button->setFrame({20, 120, 200, 100});
  driver.advance(0.1);
  // The button's gradient has to follow a resize too, with no new call to set it.
  EXPECT_EQ(button->gradient()->frame(), (Rect{0, 0, 200, 100}));
}
