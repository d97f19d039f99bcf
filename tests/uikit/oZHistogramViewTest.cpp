/*
 * Checks a histogram view on a headless GPU device: how large a copy of the image is counted, what
 * lands in the bins, how bins become column heights and what reaches the screen. The counting test
 * repeats the work on the CPU from an identically scaled copy and compares bin by bin, so it
 * depends on the counted size that the first test pins down. The drawing test compares numbers of
 * painted pixels rather than exact pictures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "PaintedPixels.h"
#include "Screenshots.h"
#include "core/oZImage.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ViewController.h"
#include "support/TempDir.h"
#include "uikit/oZHistogramView.h"

using plat::Rect;
using plat::Size;
using plat::ui::View;

namespace {

// A picture with smooth ramps and a few hard blocks, so every histogram has
// shape.
std::shared_ptr<KPMetalImage> picture(int width, int height) {
  oZImage pixels(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red ramps left to right and blue top to bottom. Integer division keeps both at 254 or
      // less: at x = 3999 of 4000, 255 * 3999 / 4000 gives 254. Green alternates between 40 and
      // 200 in blocks of 97 by 61.
      uint8_t* p = pixels.getPixelY(x, y);
      p[0] = uint8_t(255 * x / width);
      p[1] = uint8_t((x / 97 + y / 61) % 2 ? 200 : 40);
      p[2] = uint8_t(255 * y / height);
      p[3] = 255;
    }
  }
  return KPMetalImage::createWithImage(pixels);
}

class oZHistogramViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Paths::setDataDirectory(dataDir.path());
    ASSERT_TRUE(KPMetalContext::defaultContext()->device()) << "no headless GPU device";
  }
  // Runs before dataDir is destroyed, so the global path stops pointing at the folder first.
  void TearDown() override { plat::Paths::setDataDirectory({}); }

  testsupport::TempDir dataDir;
};

}  // namespace

TEST_F(oZHistogramViewTest, ImagesAreCountedAt256OnTheirLongerSide) {
  struct Case {
    Size image;
    Size counted;
  };
  // The factor is single precision; the copy's sides are truncated.
  for (const auto& c : std::vector<Case>{{{4000, 3000}, {256, 192}},
                                         {{3000, 4000}, {192, 256}},
                                         {{6000, 4000}, {256, 170}},
                                         {{100, 50}, {256, 128}},
                                         {{256, 256}, {256, 256}}}) {
    // 6000 by 4000 has the factor 256 / 6000, and 4000 times that is 170.67, hence 170. Smaller
    // images are enlarged: 100 by 50 is counted at 256 by 128.
    EXPECT_EQ(KPMetalImage::createWithSize(oZHistogramView::countedSize(c.image))->size(), c.counted)
        << c.image.width << " by " << c.image.height;
  }
}

TEST_F(oZHistogramViewTest, CountsMatchAPlainCountOfTheSameScaledCopy) {
  auto view = View::make<oZHistogramView>(Rect{0, 0, 256, 100});
  auto image = picture(4000, 3000);
  view->drawHistogramForImageAndChannels(image, 2);
  EXPECT_EQ(view->drawChannel(), 2);

  // The size has to equal the counted size of a 4000 by 3000 image, otherwise the two counts would
  // cover different pixels.
  auto copy = KPMetalImage::createWithSize({256, 192});
  copy->copyImage(image);
  const auto pixels = copy->getPixelRepresentation();
  ASSERT_TRUE(pixels);
  std::array<oZHistogramView::Bins, 4> expected{};
  for (int y = 0; y < pixels->height(); ++y) {
    for (int x = 0; x < pixels->width(); ++x) {
      const uint8_t* p = pixels->getPixelY(x, y);
      // Histogram 0 holds luminance, 1 to 3 the first three bytes of the pixel. The weighted sum
      // is truncated, not rounded: bytes 10, 40, 20 give 28.75 and count in bin 28.
      ++expected[0][size_t(std::trunc(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]))];
      for (int c = 0; c < 3; ++c) ++expected[size_t(c) + 1][p[c]];
    }
  }
  for (size_t h = 0; h < 4; ++h) {
    EXPECT_EQ(view->histogram()[h], expected[h]) << h;
    uint64_t total = 0;
    for (const auto bin : view->histogram()[h]) total += bin;
    // Each pixel falls into one bin of each histogram, so every total is 256 * 192 = 49152.
    EXPECT_EQ(total, 49152u) << h;
  }

  // Without an image only the channel changes.
  view->drawHistogramForImageAndChannels(nullptr, 0);
  EXPECT_EQ(view->drawChannel(), 0);
  EXPECT_EQ(view->histogram()[2], expected[2]);
}

TEST_F(oZHistogramViewTest, ColumnsAverageNeighbouringBinsAndHoldTheUpperIndexAt255) {
  oZHistogramView::Bins bins{};
  for (size_t i = 0; i < 256; ++i) bins[i] = i * 10;
  // With 512 columns for 256 bins, column k reads position s = k / 2. Column 3 lies at 1.5 and
  // averages bins 1 and 2: (10 + 20) / 2 = 15, times the height factor 0.16. At column 511 the
  // upper neighbour would be 256, so it is held at 255 and both halves read 2550.
  const auto wide = oZHistogramView::columnHeights(bins, 512);
  ASSERT_EQ(wide.size(), 512u);
  EXPECT_FLOAT_EQ(wide[0], 0);
  EXPECT_FLOAT_EQ(wide[1], 0.16f * 10 / 2);
  EXPECT_FLOAT_EQ(wide[2], 0.16f * 10);
  EXPECT_FLOAT_EQ(wide[3], 0.16f * 30 / 2);
  EXPECT_FLOAT_EQ(wide[511], 0.16f * 2550);  // s = 255.5
  // One column per bin: s is a whole number and no averaging shows.
  const auto exact = oZHistogramView::columnHeights(bins, 256);
  for (size_t k = 0; k < 256; ++k) EXPECT_FLOAT_EQ(exact[k], 0.16f * float(bins[k])) << k;
}

TEST_F(oZHistogramViewTest, NothingIsDrawnWithoutAChannelAndTheGridFollowsHideGrid) {
  plat::ui::HeadlessDriver driver{{.size = {532, 140}}};
  auto screen = plat::ui::ViewController::make();
  screen->view()->setBackgroundColor(plat::graphics::Color{0.12, 0.12, 0.14, 1});
  auto view = View::make<oZHistogramView>(Rect{10, 10, 512, 120});
  screen->view()->addSubview(view);
  driver.window().setRootViewController(screen);

  EXPECT_EQ(uikittest::paintedPixels(view->snapshot(1)), 0);
  // Channels 0 to 3 have histograms; 5 has none, and then even the grid stays away.
  view->drawHistogramForImageAndChannels(picture(800, 600), 5);
  EXPECT_EQ(uikittest::paintedPixels(view->snapshot(1)), 0);

  view->drawHistogramForImageAndChannels(picture(800, 600), 0);
  // The columns alone give the baseline. Picture and channel stay the same for the second
  // snapshot, so the extra painted pixels can come only from the grid.
  view->setHideGrid(true);
  view->setNeedsDisplay();
  const int bare = uikittest::paintedPixels(view->snapshot(1));
  EXPECT_GT(bare, 0);
  view->setHideGrid(false);
  view->setNeedsDisplay();
  EXPECT_GT(uikittest::paintedPixels(view->snapshot(1)), bare);
  driver.advance(0.1);
  driver.screenshotToPng(uikittest::screenshotPath("histogram"));
}
