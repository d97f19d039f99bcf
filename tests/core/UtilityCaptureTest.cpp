#include <gtest/gtest.h>

#include <memory>

#include "CoreServicesFixture.h"
#include "core/oZUtility.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

using plat::Rect;
using plat::graphics::Color;
using plat::graphics::Image;
using plat::graphics::Rgba8;
using plat::ui::HeadlessDriver;

namespace {

class UtilityCaptureTest : public CoreServicesTest {
 protected:
  // A 40 x 30 point screen at scale 2 whose root view is clear but for a red
  // square of 10 points at (5, 5); the window shows green in its bottom strip,
  // below the root view.
  void showScene(HeadlessDriver& driver) {
    driver.window().setBackgroundColor(Color{0, 1, 0, 1});
    auto controller = plat::ui::ViewController::make<plat::ui::ViewController>();
    driver.window().setRootViewController(controller);
    rootView_ = controller->view();
    rootView_->setFrame({0, 0, 40, 20});
    auto square = plat::ui::View::make<plat::ui::View>(Rect{5, 5, 10, 10});
    square->setBackgroundColor(Color{1, 0, 0, 1});
    rootView_->addSubview(square);
    controller_ = controller;
  }

  static plat::ui::HeadlessScreenOptions smallScreen() { return {{40, 30}, plat::InterfaceIdiom::Phone, 2}; }

  std::shared_ptr<plat::ui::ViewController> controller_;
  std::shared_ptr<plat::ui::View> rootView_;
};

TEST_F(UtilityCaptureTest, CaptureScreenIsTheOpaqueKeyWindowAtTheScreenScale) {
  HeadlessDriver driver(smallScreen());
  showScene(driver);
  // Nothing covers the window itself: the capture is opaque there.
  driver.window().setBackgroundColor(std::nullopt);
  const Image image = oZUtility::captureScreen();
  ASSERT_EQ(image.pixelWidth(), 80);
  ASSERT_EQ(image.pixelHeight(), 60);
  EXPECT_EQ(image.scale(), 2);
  EXPECT_EQ(image.pixelAt(20, 20), (Rgba8{255, 0, 0, 255}));  // the square
  EXPECT_EQ(image.pixelAt(70, 10), (Rgba8{0, 0, 0, 255}));    // clear root view
  EXPECT_EQ(image.pixelAt(40, 50), (Rgba8{0, 0, 0, 255}));    // below the root view
  EXPECT_EQ(image.pixelAt(9, 9), (Rgba8{0, 0, 0, 255}));      // just outside the square
  EXPECT_EQ(image.pixelAt(10, 10), (Rgba8{255, 0, 0, 255}));  // its first pixel
}

TEST_F(UtilityCaptureTest, CaptureScreenMatchesTheDriversScreenshotWhereTheWindowIsOpaque) {
  HeadlessDriver driver(smallScreen());
  showScene(driver);
  const Image capture = oZUtility::captureScreen();
  const Image screenshot = driver.screenshot();
  ASSERT_EQ(capture.pixelWidth(), screenshot.pixelWidth());
  ASSERT_EQ(capture.pixelHeight(), screenshot.pixelHeight());
  for (int y = 0; y < capture.pixelHeight(); y += 3) {
    for (int x = 0; x < capture.pixelWidth(); x += 3) {
      ASSERT_EQ(capture.pixelAt(x, y), screenshot.pixelAt(x, y)) << x << ", " << y;
    }
  }
}

TEST_F(UtilityCaptureTest, CaptureScreen2IsTheTopViewKeepingTransparency) {
  HeadlessDriver driver(smallScreen());
  showScene(driver);
  const Image image = oZUtility::captureScreen2();
  // The root view's bounds only: the window's green strip is not in it.
  ASSERT_EQ(image.pixelWidth(), 80);
  ASSERT_EQ(image.pixelHeight(), 40);
  EXPECT_EQ(image.scale(), 2);
  EXPECT_EQ(image.pixelAt(20, 20), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(image.pixelAt(70, 10).a, 0);
  EXPECT_EQ(image.pixelAt(40, 39).a, 0);
}

// A part is drawn alone, views drawn as a group (faded, shadowed) included,
// and matches the same pixels of the whole capture.
TEST_F(UtilityCaptureTest, CaptureOfARectIsThatPartOfTheWholeCapture) {
  HeadlessDriver driver(smallScreen());
  showScene(driver);
  auto faded = plat::ui::View::make<plat::ui::View>(Rect{12, 8, 20, 9});
  faded->setBackgroundColor(Color{0, 0, 1, 1});
  faded->setAlpha(0.5);
  faded->setShadowOpacity(1);
  faded->setShadowRadius(2);
  faded->setShadowOffset({1, 1});
  rootView_->addSubview(faded);
  const Image whole = oZUtility::captureScreen2();
  const Rect part{7, 6, 30, 13};
  const Image image = oZUtility::captureScreen2Rect(part);
  ASSERT_EQ(image.pixelWidth(), 60);
  ASSERT_EQ(image.pixelHeight(), 26);
  EXPECT_EQ(image.scale(), 2);
  for (int y = 0; y < image.pixelHeight(); ++y)
    for (int x = 0; x < image.pixelWidth(); ++x)
      ASSERT_EQ(image.pixelAt(x, y), whole.pixelAt(x + 14, y + 12)) << x << ", " << y;
  EXPECT_TRUE(oZUtility::captureScreen2Rect({0, 0, 0, 5}).isEmpty());
}

TEST_F(UtilityCaptureTest, NothingToCaptureGivesAnEmptyImage) {
  {
    HeadlessDriver driver(smallScreen());
    // A window without a root controller has no top view.
    EXPECT_TRUE(oZUtility::captureScreen2().isEmpty());
    EXPECT_FALSE(oZUtility::captureScreen().isEmpty());
  }
  // The driver is gone, and with it the key window.
  EXPECT_TRUE(oZUtility::captureScreen().isEmpty());
  EXPECT_TRUE(oZUtility::captureScreen2().isEmpty());
}

}  // namespace
