/*
 * Renders a disc drawing into images and probes single pixels: in the middle, at the corners and
 * on either side of its edge. Input that cannot give a picture must yield an empty result.
 */
#include <gtest/gtest.h>

#include <string>

#include "GraphicsTestSupport.h"
#include "platform/graphics/SvgIcon.h"

using namespace plat;
using namespace plat::graphics;

namespace {
std::filesystem::path disc() {
  return graphicstest::sourcePath("tests/platform/graphics/fixtures/disc.svg");
}
}  // namespace

TEST(SvgIcon, RendersAtSizeAndScale) {
  auto image = SvgIcon::render(disc(), {20, 20}, 2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 40);
  EXPECT_EQ(image->scale(), 2);
  EXPECT_EQ(image->size(), (Size{20, 20}));
  EXPECT_EQ(image->pixelAt(20, 20), (Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(image->pixelAt(1, 1).a, 0);
  // Of the 40 pixels across, 4 stay free on the left, so column 3 is outside the disc and column 6
  // inside.
  EXPECT_EQ(image->pixelAt(3, 20).a, 0) << "the disc leaves a tenth of the width free";
  EXPECT_EQ(image->pixelAt(6, 20).a, 255);

  // A wider box keeps the aspect ratio and centres the drawing.
  auto wide = SvgIcon::render(disc(), {40, 20}, 1);
  ASSERT_TRUE(wide);
  // The drawing takes x 10 to 30 of the 40; stretched or pushed to the left, the disc would cover
  // x = 5.
  EXPECT_EQ(wide->pixelAt(5, 10).a, 0);
  EXPECT_EQ(wide->pixelAt(20, 10).a, 255);
}

TEST(SvgIcon, TemplateTintKeepsTheShape) {
  auto tinted = SvgIcon::renderTemplate(disc(), {10, 10}, 1, {1, 0.5, 0, 1});
  ASSERT_TRUE(tinted);
  EXPECT_EQ(tinted->pixelAt(5, 5), (Rgba8{255, 128, 0, 255}));
  EXPECT_EQ(tinted->pixelAt(0, 0).a, 0);
}

TEST(SvgIcon, RefusesBadInput) {
  const std::string notSvg = "<html>hello</html";
  EXPECT_FALSE(
      SvgIcon::render(std::span(reinterpret_cast<const uint8_t*>(notSvg.data()), notSvg.size()), {10, 10}));
  EXPECT_FALSE(SvgIcon::render(std::span<const uint8_t>(), {10, 10}));
  EXPECT_FALSE(SvgIcon::render(disc(), {0, 10}));
  // At four bytes a pixel this would take 4e18 bytes.
  EXPECT_FALSE(SvgIcon::render(disc(), {1e9, 1e9}));
  EXPECT_FALSE(SvgIcon::render("/nonexistent/icon.svg", {10, 10}));
}
