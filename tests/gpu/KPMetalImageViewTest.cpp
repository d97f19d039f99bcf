#include <gtest/gtest.h>

#include <functional>
#include <vector>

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
  // Paints `block` of the image white and sets it on `view` as a change of
  // that part, beside a fresh canvas (from `canvas`) given the whole image,
  // and draws both: what the fresh canvas shows, read back (it is then
  // taken away).
  std::vector<uint8_t> paintBesideAWholeDraw(
      HeadlessDriver& driver, KPMetalImageView& view, const std::shared_ptr<KPMetalImage>& image,
      const plat::gpu::Region& block, const std::function<std::shared_ptr<KPMetalImageView>()>& canvas) {
    const std::vector<uint8_t> painted(size_t(block.width) * block.height * 4, 255);
    EXPECT_TRUE(image->texture()->replaceRegion(block, painted.data(), size_t(block.width) * 4));
    view.setImage(image, block);
    auto whole = canvas();
    whole->setImage(image);
    driver.advance(HeadlessDriver::kFrame);
    finishGpuWork();
    const std::vector<uint8_t> shown = whole->renderView()->contentTexture()->readAll();
    whole->removeFromSuperview();
    return shown;
  }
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

namespace {

// A striped picture, so that a changed block and the sampling around it
// show in every channel.
std::shared_ptr<KPMetalImage> stripedImage(EngineTest& test, int width, int height) {
  return test.makeImage(width, height, [](int x, int y) {
    return Rgba{uint8_t(x * 7), uint8_t(y * 5), uint8_t((x + y) % 2 ? 200 : 60), 255};
  });
}

}  // namespace

// The canvas tells its render view which part of the drawable a change of
// part of the image reaches, fitted, stretched and scaled: outside that part
// the new drawable holds what the one before held. Drawing only what changed
// since a drawable of its ring was last drawn gives what drawing all of it
// gives, byte for byte.
TEST_F(KPMetalImageViewTest, ADrawableDiffersFromTheOneBeforeOnlyWhereItSaysItChanged) {
  struct Case {
    const char* what;
    int imageWidth, imageHeight;
    double scale;
  };
  const Case cases[] = {
      {"fitted with bars", 100, 50, 1},
      {"enlarged", 37, 41, 2},
      {"reduced", 260, 240, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessDriver driver({.size = {120, 120}, .scale = c.scale});
    const auto canvas = [&] {
      auto view = plat::ui::View::make<KPMetalImageView>(Rect{0, 0, 100, 100});
      driver.window().addSubview(view);
      view->setMetalContext(context_);
      view->setClearColor({0.2, 0.7, 0.4, 0.9});
      return view;
    };
    auto view = canvas();
    const auto image = stripedImage(*this, c.imageWidth, c.imageHeight);
    view->setImage(image);
    driver.advance(HeadlessDriver::kFrame);
    const auto renderView = view->renderView();
    const auto w = uint32_t(c.imageWidth);
    for (const plat::gpu::Region block : {plat::gpu::Region{9, 11, 3, 2}, plat::gpu::Region{0, 0, 2, 2},
                                          plat::gpu::Region{w - 4, 20, 4, 5}, plat::gpu::Region{20, 30, 3, 3},
                                          plat::gpu::Region{5, 3, 6, 2}, plat::gpu::Region{w / 2, 7, 3, 9}}) {
      finishGpuWork();
      const auto before = renderView->contentTexture();
      const uint64_t shown = renderView->shownCount();
      const std::vector<uint8_t> drawnWhole = paintBesideAWholeDraw(driver, *view, image, block, canvas);
      const auto after = renderView->contentTexture();
      ASSERT_NE(after, before);
      const std::vector<uint8_t> a = before->readAll(), b = after->readAll();
      EXPECT_EQ(b, drawnWhole) << "drawn in part as drawn whole";
      const auto changed = renderView->changedSince(shown);
      ASSERT_TRUE(changed);
      int differing = 0, outside = 0;
      for (uint32_t y = 0; y < after->height(); ++y)
        for (uint32_t x = 0; x < after->width(); ++x) {
          const size_t i = (size_t(y) * after->width() + x) * 4;
          if (std::equal(a.begin() + ptrdiff_t(i), a.begin() + ptrdiff_t(i + 4), b.begin() + ptrdiff_t(i)))
            continue;
          ++differing;
          const bool inside = x >= changed->x && x < changed->x + changed->width && y >= changed->y &&
                              y < changed->y + changed->height;
          if (!inside) ++outside;
        }
      EXPECT_GT(differing, 0) << "the change shows";
      EXPECT_EQ(outside, 0) << "of " << differing << " changed pixels, outside " << changed->x << ","
                            << changed->y << " " << changed->width << "x" << changed->height;
    }
    // Drawn again for a cause of its own (a layout), it may differ anywhere.
    const uint64_t shown = renderView->shownCount();
    view->setNeedsRedraw();
    driver.advance(HeadlessDriver::kFrame);
    EXPECT_GT(renderView->shownCount(), shown);
    EXPECT_FALSE(renderView->changedSince(shown));
  }
}

// After a change that may reach anywhere (an image set whole), each later
// change of a part is drawn only there, the frames right after included,
// though the drawables of the ring they are drawn into were last drawn
// before that change; each drawable is what drawing all of it gives, byte
// for byte.
TEST_F(KPMetalImageViewTest, FramesAfterAWholeChangeDrawOnlyTheirOwnChange) {
  HeadlessDriver driver({.size = {120, 120}});
  const auto canvas = [&] {
    auto view = plat::ui::View::make<KPMetalImageView>(Rect{0, 0, 100, 100});
    driver.window().addSubview(view);
    view->setMetalContext(context_);
    return view;
  };
  auto view = canvas();
  const auto image = stripedImage(*this, 100, 80);
  view->setImage(image);
  driver.advance(HeadlessDriver::kFrame);
  // Round the ring, then changed anywhere.
  for (uint32_t frame = 0; frame < 3; ++frame) {
    view->setImage(image, plat::gpu::Region{frame, 0, 1, 1});
    driver.advance(HeadlessDriver::kFrame);
  }
  view->setImage(image);
  driver.advance(HeadlessDriver::kFrame);
  EXPECT_FALSE(view->lastDrawnPart()) << "a change that may reach anywhere is drawn whole";
  for (const plat::gpu::Region block : {plat::gpu::Region{9, 11, 3, 2}, plat::gpu::Region{60, 50, 4, 4},
                                        plat::gpu::Region{30, 70, 2, 3}, plat::gpu::Region{80, 5, 5, 5}}) {
    SCOPED_TRACE(block.x);
    finishGpuWork();
    const std::vector<uint8_t> drawnWhole = paintBesideAWholeDraw(driver, *view, image, block, canvas);
    const auto part = view->lastDrawnPart();
    ASSERT_TRUE(part) << "the frame drew all of its drawable";
    EXPECT_LT(part->width * part->height, 100u * 100u / 10) << "the frame drew most of its drawable";
    EXPECT_EQ(view->renderView()->contentTexture()->readAll(), drawnWhole) << "drawn in part as drawn whole";
  }
}
