#include <gtest/gtest.h>

#include "EngineTest.h"
#include "gpu/KPMTLImageView.h"
#include "gpu/KPMetalImageView.h"
#include "platform/gpu/Texture.h"
#include "platform/ui/HeadlessDriver.h"

using enginetest::EngineTest;
using enginetest::Rgba;
using plat::Rect;
using plat::Size;
using plat::ui::HeadlessDriver;

namespace {

TEST(KPImageViewGeometryTest, ScaleMatricesFollowTheModes) {
  struct Case {
    int32_t mode;
    Size texture;
    Size view;
    kpimageview::ScaleMatrix expected;
  };
  const Case cases[] = {
      {0, {2000, 1000}, {1000, 1000}, {1, 0, 0, 0.5f}}, {1, {2000, 1000}, {1000, 1000}, {2, 0, 0, 1}},
      {3, {2000, 1000}, {1000, 1000}, {2, 0, 0, 1}},    {2, {2000, 1000}, {1000, 1000}, {1, 0, 0, 1}},
      {0, {500, 1000}, {1000, 1000}, {0.5f, 0, 0, 1}},  {1, {500, 1000}, {1000, 1000}, {1, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(KPMetalImageView::scaleMatrixForScalingModeTextureSizeViewSize(c.mode, c.texture, c.view),
              c.expected);
    EXPECT_EQ(KPMTLImageView::scaleMatrixForScalingModeTextureSizeViewSize(c.mode, c.texture, c.view),
              c.expected);
  }
}

TEST(KPImageViewGeometryTest, FittedRectangleCentresTheImage) {
  EXPECT_EQ(kpimageview::fittedImageRect(200, 100, {0, 0, 400, 400}), (Rect{0, 100, 400, 200}));
  EXPECT_EQ(kpimageview::fittedImageRect(100, 200, {0, 0, 400, 400}), (Rect{100, 0, 200, 400}));
  EXPECT_EQ(plat::ui::View::make<KPMetalImageView>(Rect{0, 0, 10, 10})->getImageRect(), Rect{});
}

class KPMetalImageViewTest : public EngineTest {
 protected:
  // Red top half, blue bottom half.
  std::shared_ptr<KPMetalImage> makeSplitImage(int width, int height) {
    return makeImage(width, height, [height](int, int y) {
      return y < height / 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    });
  }
};

TEST_F(KPMetalImageViewTest, ContentScaleFollowsTheImageUpToTheScreen) {
  HeadlessDriver driver({.size = {800, 600}, .scale = 3});
  auto view = plat::ui::View::make<KPMetalImageView>(Rect{0, 0, 400, 400});
  driver.window().addSubview(view);
  view->setMetalContext(context_);
  view->setImage(makeFilled(1000, 500, {0, 0, 0, 255}));
  EXPECT_DOUBLE_EQ(view->renderView()->contentScaleFactor(), 2.5);
  view->setImage(makeFilled(200, 100, {0, 0, 0, 255}));
  EXPECT_DOUBLE_EQ(view->renderView()->contentScaleFactor(), 1.0);
  view->setImage(makeFilled(4000, 100, {0, 0, 0, 255}));
  EXPECT_DOUBLE_EQ(view->renderView()->contentScaleFactor(), 3.0);
}

TEST_F(KPMetalImageViewTest, DrawsOnlyOnRequestAndOncePerTurn) {
  HeadlessDriver driver({.size = {200, 200}});
  auto view = plat::ui::View::make<KPMetalImageView>(Rect{0, 0, 100, 100});
  driver.window().addSubview(view);
  view->setMetalContext(context_);
  driver.advance(0.1);
  const auto renderView = view->renderView();
  const int settled = renderView->drawCount();
  driver.advance(1);
  EXPECT_EQ(renderView->drawCount(), settled) << "paused: no frames of its own";

  view->setImage(makeFilled(10, 10, {0, 0, 0, 255}));
  view->setNeedsRedraw();
  view->setNeedsRedraw();
  driver.advance(HeadlessDriver::kFrame);
  EXPECT_EQ(renderView->drawCount(), settled + 1);

  view->setHidden(true);
  driver.advance(HeadlessDriver::kFrame);
  EXPECT_EQ(renderView->drawCount(), settled + 1) << "hiding a visible canvas asks for nothing";
  view->setHidden(false);
  driver.advance(HeadlessDriver::kFrame);
  EXPECT_EQ(renderView->drawCount(), settled + 2) << "unhiding asks for a draw";
}

TEST_F(KPMetalImageViewTest, ShowsTheImageUprightAndFittedOnBothPaths) {
  HeadlessDriver driver({.size = {100, 100}});
  auto view = plat::ui::View::make<KPMetalImageView>(Rect{0, 0, 100, 100});
  driver.window().addSubview(view);
  view->setMetalContext(context_);
  view->setClearColor({0, 1, 0, 1});
  view->setImage(makeSplitImage(100, 50));
  driver.advance(HeadlessDriver::kFrame);
  finishGpuWork();
  const auto composited = driver.compositedScreenshot();
  const auto cpu = driver.screenshot();
  for (const auto* image : {&composited, &cpu}) {
    ASSERT_FALSE(image->isEmpty());
    EXPECT_EQ(image->pixelAt(50, 10).g, 255) << "letterbox in the clear colour";
    EXPECT_EQ(image->pixelAt(50, 30).r, 255) << "top half of the picture at the top";
    EXPECT_EQ(image->pixelAt(50, 70).b, 255);
    EXPECT_EQ(image->pixelAt(50, 90).g, 255);
  }
}

TEST_F(KPMetalImageViewTest, TextureViewDrawsAtOnceOnASquareDrawable) {
  HeadlessDriver driver({.size = {300, 300}, .scale = 2});
  auto view = plat::ui::View::make<KPMTLImageView>(Rect{0, 0, 100, 60}, context_);
  driver.window().addSubview(view);
  driver.window().layoutIfNeeded();
  EXPECT_EQ(view->drawableSize().width, 200u);
  EXPECT_EQ(view->drawableSize().height, 200u);
  EXPECT_FALSE(view->contentTexture());
  auto image = makeSplitImage(40, 40);
  view->setTexture(image->texture());
  ASSERT_TRUE(view->contentTexture());
  finishGpuWork();
  const std::vector<uint8_t> shown = view->contentTexture()->readAll();
  // BGRA bytes; aspect fit of a square texture into 100 x 60 points leaves grey sides.
  auto pixel = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * 200 + x) * 4;
    return Rgba{shown[i + 2], shown[i + 1], shown[i], shown[i + 3]};
  };
  EXPECT_EQ(pixel(5, 100), (Rgba{38, 38, 38, 255}));
  EXPECT_EQ(pixel(100, 50), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(100, 150), (Rgba{0, 0, 255, 255}));
}

}  // namespace
